#pragma once

// Attached game controllers. Controllers SDL knows as game controllers give
// its standard button and axis order (so that one joystick map fits them
// all); others give their raw numbers. Hat bits: 1 up, 2 right, 4 down,
// 8 left. Main (GUI) thread only, like SDL's joystick API.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace compatjoystick
{

struct DeviceState
{
  std::vector<uint8_t> buttons; // 1 pressed
  std::vector<int> axes; // -32768..32767
  std::vector<uint8_t> hats; // direction bits
};

class CDevice
{
public:
  virtual ~CDevice() = default;
  virtual const std::string& Name() const = 0;
  virtual int Axes() const = 0;
  virtual int Buttons() const = 0;
  virtual int Hats() const = 0;
  // The state as of the last Update; false when the device is gone.
  virtual bool Read(DeviceState& state) = 0;
};

// Starts SDL's joystick subsystem once; false when it cannot start.
bool Init();
// Opens every attached controller, in SDL's device order.
std::vector<std::unique_ptr<CDevice>> Enumerate();
// Pulls new device states in; call once before reading a frame's states.
void Update();

// SDL's virtual joysticks, for tests: id of the attached device (-1 on
// failure).
int AttachVirtual(const std::string& name, int axes, int buttons, int hats);
void DetachVirtual(int id);
void SetVirtualButton(int id, int button, bool down);
void SetVirtualAxis(int id, int axis, int value);
void SetVirtualHat(int id, int hat, uint8_t bits);

} // namespace compatjoystick
