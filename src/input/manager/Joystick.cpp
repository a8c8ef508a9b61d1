/*
 * Polls the game controllers through compatjoystick and reduces each sample to one held button,
 * one held hat and the axes that are off their rest position. Initialize fills parallel
 * per-controller lists, Update takes a sample, and GetButton, GetHat, GetAxes and GetAmount answer
 * from the last one. Buttons and hats are held as global indices counted across the controllers in
 * list order, and the getters turn them back into a controller name and a local number. The lists
 * share one index, so they are filled and cleared together under m_critSection.
 */
#include "input/manager/Joystick.h"

#include "compat/joystick/Joysticks.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "input/ButtonTranslator.h"
#include "input/lib/HiddenEntry.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace
{
constexpr int AxisMax = 32768;
}

CJoystick::CJoystick() : m_clock(&VrinThreads::SystemClockMillis) {}

CJoystick::~CJoystick()
{
  ReleaseJoysticks();
}

void CJoystick::SetEnabled(bool enabled)
{
  // Only a change of state acts, so repeating the same value does not enumerate again. The flag is
  // set before Initialize, which returns at once while it is off.
  if (enabled && !m_joystickEnabled)
  {
    m_joystickEnabled = true;
    Initialize();
  }
  else if (!enabled && m_joystickEnabled)
  {
    ReleaseJoysticks();
    m_joystickEnabled = false;
  }
}

void CJoystick::Initialize()
{
  if (!m_joystickEnabled)
    return;
  // ReleaseJoysticks takes the lock itself, so it runs before the guard below.
  ReleaseJoysticks();

  std::lock_guard lock(m_critSection);
  if (!compatjoystick::Init())
  {
    CLog::Log(LOGDEBUG, "CJoystick::Initialize : Failed to create DirectInput");
    return;
  }
  for (auto& device : compatjoystick::Enumerate())
  {
    const std::string name = device->Name();
    CLog::Log(LOGNOTICE, "CJoystick::EnumJoysticksCallback : Enabled Joystick: %s", name.c_str());
    CLog::Log(LOGNOTICE,
              "CJoystick::EnumJoysticksCallback : Total Axis: %d Total Hats: %d Total Buttons: %d",
              device->Axes(), device->Hats(), device->Buttons());
    const size_t axisBase = m_Axes.size();
    // Every controller gets the same number of records however many axes it has, so axis a of
    // controller c is always at c * AxesPerController + a.
    m_Axes.resize(axisBase + AxesPerController);
    for (const AxisConfig& config : CButtonTranslator::GetInstance().GetAxesConfig(name))
    {
      // The key maps count axes from 1; axes beyond the records are unread.
      if (config.axis < 1 || config.axis > AxesPerController)
        continue;
      Axis& axis = m_Axes[axisBase + config.axis - 1];
      axis.trigger = config.isTrigger;
      axis.rest = config.rest;
      // Starting at rest keeps an axis that rests off centre, such as a trigger, from counting as
      // deflected before the first Update.
      axis.val = config.rest;
    }
    m_names.push_back(name);
    m_buttonCounts.push_back(device->Buttons());
    m_hatCounts.push_back(device->Hats());
    m_pJoysticks.push_back(std::move(device));
  }
  if (m_pJoysticks.empty())
    CLog::Log(LOGDEBUG, "CJoystick::Initialize : No Joystick found");

  const float zone = std::clamp(CAdvancedSettings::GetInstance().controllerDeadzone, 0.0f, 1.0f);
  // A setting of 0.25 gives 8192.
  m_deadZone = static_cast<int>(zone * AxisMax);
}

void CJoystick::ReleaseJoysticks()
{
  std::lock_guard lock(m_critSection);
  m_pJoysticks.clear();
  m_names.clear();
  m_buttonCounts.clear();
  m_hatCounts.clear();
  m_Axes.clear();
  m_AxisIdx = m_ButtonIdx = m_HatIdx = -1;
  m_HatState = 0;
  m_pressTicksButton = m_pressTicksHat = 0;
}

void CJoystick::Reset()
{
  std::lock_guard lock(m_critSection);
  ResetLocked();
}

// The caller holds m_critSection. The devices stay open, and a button still held at the next
// Update counts as a new press because the index is back at -1.
void CJoystick::ResetLocked()
{
  for (Axis& axis : m_Axes)
    axis.val = axis.rest;
  m_AxisIdx = m_ButtonIdx = m_HatIdx = -1;
  m_HatState = 0;
}

int CJoystick::ControllerCount()
{
  std::lock_guard lock(m_critSection);
  return static_cast<int>(m_pJoysticks.size());
}

// Walks the counts until the global index falls inside one controller's share: with counts 10 and
// 12, index 13 becomes controller 1, local 3. Both results stay -1 for a negative index or one
// past the last controller.
void CJoystick::MapByCounts(int global, const std::vector<int>& counts, int& controller, int& local)
{
  controller = -1;
  local = -1;
  if (global < 0)
    return;
  int base = 0;
  for (size_t i = 0; i < counts.size(); ++i)
  {
    if (global < base + counts[i])
    {
      controller = static_cast<int>(i);
      local = global - base;
      return;
    }
    base += counts[i];
  }
}

void CJoystick::MapButton(int global, int& controller, int& local) const
{
  MapByCounts(global, m_buttonCounts, controller, local);
}

void CJoystick::MapHat(int global, int& controller, int& local) const
{
  MapByCounts(global, m_hatCounts, controller, local);
}

// Returns -1 for an unknown name, and the first in list order when names repeat.
int CJoystick::ControllerByName(const std::string& name) const
{
  auto it = std::find(m_names.begin(), m_names.end(), name);
  return it == m_names.end() ? -1 : static_cast<int>(it - m_names.begin());
}

void CJoystick::Update()
{
  std::lock_guard lock(m_critSection);
  if (!m_joystickEnabled)
    return;

  int buttonId = -1;
  int hatId = -1;
  uint8_t hatState = 0;
  int buttonBase = 0;
  int hatBase = 0;
  compatjoystick::Update();
  compatjoystick::DeviceState state;
  for (size_t c = 0; c < m_pJoysticks.size(); ++c)
  {
    if (!m_pJoysticks[c]->Read(state))
    {
      // One failed read drops the whole sample, so nothing stays held on stale data.
      ResetLocked();
      return;
    }
    bool found = false;
    // Bounded by both the enumerated count and the state just read, as the two may differ.
    const int buttons = std::min<int>(m_buttonCounts[c], state.buttons.size());
    for (int b = 0; b < buttons; ++b)
    {
      if (state.buttons[b])
      {
        buttonId = buttonBase + b;
        found = true;
        break;
      }
    }
    // Unlike the button scan this one does not stop at the first hit, so the last hat held on the
    // controller wins.
    const int hats = std::min<int>({m_hatCounts[c], static_cast<int>(state.hats.size()), 4});
    for (int h = 0; h < hats; ++h)
    {
      if (state.hats[h] & 0x0F)
      {
        hatId = hatBase + h;
        hatState = state.hats[h] & 0x0F;
        found = true;
      }
    }
    const size_t axisBase = c * AxesPerController;
    const int axes = std::min<int>(AxesPerController, state.axes.size());
    for (int a = 0; a < axes; ++a)
      m_Axes[axisBase + a].val = state.axes[a];
    // The first controller with a button or hat held ends the scan; the axis records of those
    // after it keep their earlier values.
    if (found)
      break;
    buttonBase += m_buttonCounts[c];
    hatBase += m_hatCounts[c];
  }

  // The strict comparison below keeps the lower index when two axes are deflected equally.
  m_AxisIdx = -1;
  int largest = 0;
  for (size_t i = 0; i < m_Axes.size(); ++i)
  {
    const int deflection = std::abs(m_Axes[i].val - m_Axes[i].rest);
    if (deflection > DeadZoneOf(m_Axes[i]) && deflection > largest)
    {
      largest = deflection;
      m_AxisIdx = static_cast<int>(i);
    }
  }

  int controller = -1;
  int local = -1;
  if (hatId == -1 && m_HatIdx != -1)
  {
    MapHat(m_HatIdx, controller, local);
    CLog::Log(LOGDEBUG, "Joystick %d hat %u hat centered", controller, local + 1);
    m_pressTicksHat = 0;
  }
  else if (hatId != -1 && (hatId != m_HatIdx || hatState != m_HatState))
  {
    // A new direction on the same hat also restarts the press time, so it is reported without
    // waiting for the repeat delay.
    MapHat(hatId, controller, local);
    CLog::Log(LOGDEBUG, "Joystick %d hat %u value %d", controller, local + 1, hatState);
    m_pressTicksHat = m_clock();
  }
  m_HatIdx = hatId;
  m_HatState = hatState;

  if (buttonId == -1 && m_ButtonIdx != -1)
  {
    MapButton(m_ButtonIdx, controller, local);
    // Button numbers stay out of the log while a hidden entry is active.
    if (!CHiddenEntry::Active())
      CLog::Log(LOGDEBUG, "Joystick %d button %d Up", controller, local + 1);
    m_pressTicksButton = 0;
  }
  else if (buttonId != -1 && buttonId != m_ButtonIdx)
  {
    MapButton(buttonId, controller, local);
    if (!CHiddenEntry::Active())
      CLog::Log(LOGDEBUG, "Joystick %d button %d Down", controller, local + 1);
    m_pressTicksButton = m_clock();
  }
  m_ButtonIdx = buttonId;
}

// Reports a press once, then repeats it. For a press at 1000, the first call moves lastTime up to
// 1000 and returns true; later calls return true only once RepeatDelayMs has passed since 1000 and
// RepeatIntervalMs since the last report.
bool CJoystick::Repeat(unsigned int pressTime, unsigned int& lastTime) const
{
  if (lastTime < pressTime)
  {
    lastTime = pressTime;
    return true;
  }
  const unsigned int now = m_clock();
  if (now - pressTime < RepeatDelayMs || now - lastTime < RepeatIntervalMs)
    return false;
  lastTime = now;
  return true;
}

// False means either nothing is held or no repeat is due yet, and the name and id may be written
// in the second case. The id counts from 0.
bool CJoystick::GetButton(std::string& joystickName, int& id)
{
  std::lock_guard lock(m_critSection);
  if (!m_joystickEnabled || m_ButtonIdx == -1)
    return false;
  int controller = -1;
  MapButton(m_ButtonIdx, controller, id);
  if (controller < 0)
    return false;
  joystickName = m_names[controller];
  return Repeat(m_pressTicksButton, m_lastButtonReport);
}

bool CJoystick::GetHat(std::string& joystickName, int& id, int& position)
{
  std::lock_guard lock(m_critSection);
  if (!m_joystickEnabled || m_HatIdx == -1)
    return false;
  int controller = -1;
  MapHat(m_HatIdx, controller, id);
  if (controller < 0)
    return false;
  joystickName = m_names[controller];
  position = m_HatState;
  return Repeat(m_pressTicksHat, m_lastHatReport);
}

bool CJoystick::GetAxes(std::vector<std::pair<std::string, int>>& axes)
{
  std::lock_guard lock(m_critSection);
  if (!m_joystickEnabled || m_AxisIdx == -1)
    return false;
  // Cleared only past the check above, so the caller's list is untouched when the result is false.
  axes.clear();
  for (size_t i = 0; i < m_Axes.size(); ++i)
  {
    if (std::abs(m_Axes[i].val - m_Axes[i].rest) > DeadZoneOf(m_Axes[i]))
      axes.emplace_back(m_names[i / AxesPerController], static_cast<int>(i % AxesPerController));
  }
  return true;
}

// Scales the travel beyond the dead zone to -1..1, so the value grows from 0 at the zone's edge.
// With rest 0 and a dead zone of 8192, a reading of 20480 gives 12288 / 24576 = 0.5. An unknown
// name or axis gives 0.
float CJoystick::GetAmount(const std::string& joystickName, int axis)
{
  std::lock_guard lock(m_critSection);
  const int controller = ControllerByName(joystickName);
  if (controller < 0 || axis < 0 || axis >= AxesPerController)
    return 0.0f;
  const Axis& record = m_Axes[controller * AxesPerController + axis];
  const int amount = record.val - record.rest;
  const int d = DeadZoneOf(record);
  // Each side has its own range, so an axis resting off centre still
  // reaches -1 and 1 at its ends.
  if (amount > d)
  {
    const int range = AxisMax - record.rest - d;
    // An axis resting at or near this end has no travel left here; the check avoids dividing by
    // zero or a negative range.
    return range > 0 ? std::min(1.0f, static_cast<float>(amount - d) / range) : 0.0f;
  }
  if (amount < -d)
  {
    const int range = record.rest + AxisMax - d;
    return range > 0 ? std::max(-1.0f, static_cast<float>(amount + d) / range) : 0.0f;
  }
  return 0.0f;
}
