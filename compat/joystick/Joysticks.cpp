/*
 * Wraps the controllers SDL reports as CDevice objects, each owning its SDL handle until
 * destroyed, and drives simulated joysticks for tests. Init comes first, then Enumerate opens the
 * devices; from there Update refreshes SDL's state and Read copies it into a DeviceState. Virtual
 * joysticks sit in a process-wide map from instance id to open handle. SDL counts opens, so that
 * handle and one from Enumerate for the same joystick are closed independently.
 */
#include "compat/joystick/Joysticks.h"

#include <SDL.h>
#include <algorithm>
#include <map>

namespace compatjoystick
{
namespace
{
class CRawDevice : public CDevice
{
public:
  explicit CRawDevice(SDL_Joystick* joystick) : m_joystick(joystick)
  {
    const char* name = SDL_JoystickName(joystick);
    m_name = name ? name : "";
  }
  ~CRawDevice() override { SDL_JoystickClose(m_joystick); }

  const std::string& Name() const override { return m_name; }
  // SDL reports errors as negative counts; raised to 0 they cannot turn into a huge size in Read's
  // resize calls.
  int Axes() const override { return std::max(SDL_JoystickNumAxes(m_joystick), 0); }
  int Buttons() const override { return std::max(SDL_JoystickNumButtons(m_joystick), 0); }
  int Hats() const override { return std::max(SDL_JoystickNumHats(m_joystick), 0); }

  bool Read(DeviceState& state) override
  {
    // Checked before anything is written, so a false result leaves the caller's state as it was.
    if (!SDL_JoystickGetAttached(m_joystick))
      return false;
    state.buttons.resize(Buttons());
    for (size_t i = 0; i < state.buttons.size(); ++i)
      state.buttons[i] = SDL_JoystickGetButton(m_joystick, static_cast<int>(i));
    state.axes.resize(Axes());
    for (size_t i = 0; i < state.axes.size(); ++i)
      state.axes[i] = SDL_JoystickGetAxis(m_joystick, static_cast<int>(i));
    state.hats.resize(Hats());
    for (size_t i = 0; i < state.hats.size(); ++i)
      state.hats[i] = SDL_JoystickGetHat(m_joystick, static_cast<int>(i));
    return true;
  }

private:
  SDL_Joystick* m_joystick;
  std::string m_name;
};

class CControllerDevice : public CDevice
{
public:
  explicit CControllerDevice(SDL_GameController* controller) : m_controller(controller)
  {
    const char* name = SDL_GameControllerName(controller);
    m_name = name ? name : "";
  }
  ~CControllerDevice() override { SDL_GameControllerClose(m_controller); }

  const std::string& Name() const override { return m_name; }
  // Fixed counts, whatever the controller has: SDL reads 0 for an axis or button that it lacks.
  int Axes() const override { return SDL_CONTROLLER_AXIS_MAX; }
  int Buttons() const override { return SDL_CONTROLLER_BUTTON_MAX; }
  // SDL's standard layout carries the directional pad as four buttons, so there is no hat to
  // report.
  int Hats() const override { return 0; }

  bool Read(DeviceState& state) override
  {
    if (!SDL_GameControllerGetAttached(m_controller))
      return false;
    state.buttons.resize(Buttons());
    for (int i = 0; i < Buttons(); ++i)
      state.buttons[i] = SDL_GameControllerGetButton(m_controller,
                                                     static_cast<SDL_GameControllerButton>(i));
    state.axes.resize(Axes());
    for (int i = 0; i < Axes(); ++i)
      state.axes[i] = SDL_GameControllerGetAxis(m_controller,
                                                static_cast<SDL_GameControllerAxis>(i));
    // A state last filled by a raw device would otherwise keep its old hat values.
    state.hats.clear();
    return true;
  }

private:
  SDL_GameController* m_controller;
  std::string m_name;
};

// Null unless the joystick is open, which turns the setters below into no-ops for an unknown or
// detached id.
SDL_Joystick* VirtualJoystick(int id)
{
  return SDL_JoystickFromInstanceID(id);
}
} // namespace

bool Init()
{
  // SDL_WasInit returns the subset already running, so one subsystem alone does not count as
  // started.
  if (SDL_WasInit(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) ==
      (SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER))
    return true;
  // Controllers keep reporting while another window has the focus; the
  // input manager decides whether to listen.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  return SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
}

std::vector<std::unique_ptr<CDevice>> Enumerate()
{
  std::vector<std::unique_ptr<CDevice>> devices;
  // Lets SDL notice devices plugged in or removed before they are counted.
  SDL_JoystickUpdate();
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i)
  {
    // A controller that fails to open as such falls through and is tried as a raw joystick.
    if (SDL_IsGameController(i))
    {
      if (SDL_GameController* controller = SDL_GameControllerOpen(i))
      {
        devices.push_back(std::make_unique<CControllerDevice>(controller));
        continue;
      }
    }
    if (SDL_Joystick* joystick = SDL_JoystickOpen(i))
      devices.push_back(std::make_unique<CRawDevice>(joystick));
  }
  return devices;
}

void Update()
{
  SDL_JoystickUpdate();
}

namespace
{
// Virtual devices stay open while attached so that their instance ids
// resolve.
std::map<int, SDL_Joystick*>& OpenVirtuals()
{
  static std::map<int, SDL_Joystick*> open;
  return open;
}
} // namespace

int AttachVirtual(const std::string& name, int axes, int buttons, int hats)
{
  if (!Init())
    return -1;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
  desc.naxes = static_cast<Uint16>(axes);
  desc.nbuttons = static_cast<Uint16>(buttons);
  desc.nhats = static_cast<Uint16>(hats);
  desc.name = name.c_str();
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0)
    return -1;
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  if (!joystick)
    return -1;
  // The device index shifts as devices come and go; the instance id stays with this attachment.
  const int id = SDL_JoystickInstanceID(joystick);
  OpenVirtuals()[id] = joystick;
  return id;
}

void DetachVirtual(int id)
{
  auto& open = OpenVirtuals();
  auto it = open.find(id);
  if (it == open.end())
    return;
  // Detaching takes a device index, so the id is looked up afresh; the loop must stop there
  // because removal renumbers the devices.
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
  {
    if (SDL_JoystickGetDeviceInstanceID(i) == id)
    {
      SDL_JoystickDetachVirtual(i);
      break;
    }
  }
  SDL_JoystickClose(it->second);
  open.erase(it);
}

// The setters only store a value; readers see it after the next Update.
void SetVirtualButton(int id, int button, bool down)
{
  if (SDL_Joystick* joystick = VirtualJoystick(id))
    SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0);
}

void SetVirtualAxis(int id, int axis, int value)
{
  // Clamped before narrowing: 40000 becomes 32767, where the bare cast would wrap it to -25536.
  if (SDL_Joystick* joystick = VirtualJoystick(id))
    SDL_JoystickSetVirtualAxis(joystick, axis,
                               static_cast<Sint16>(std::clamp(value, -32768, 32767)));
}

void SetVirtualHat(int id, int hat, uint8_t bits)
{
  if (SDL_Joystick* joystick = VirtualJoystick(id))
    SDL_JoystickSetVirtualHat(joystick, hat, bits);
}

} // namespace compatjoystick
