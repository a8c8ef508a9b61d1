#pragma once

#include "core/CriticalSection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace compatjoystick
{
class CDevice;
}

// The attached game controllers reduced to what the input manager asks:
// the pressed button, the active hat with its direction and the axes
// outside their dead zone, each named by the controller's name and a local
// index. Buttons and hats repeat while held: at once, then after 500 ms
// every 100 ms. Update and the queries run on the GUI thread; Initialize
// and ReleaseJoysticks may come from other threads, so all take the lock.
class CJoystick
{
public:
  using Clock = unsigned int (*)();

  // Axis records per controller: X, Y, Z and the three rotations. Further
  // axes a controller reports are not read.
  static constexpr int AxesPerController = 6;
  static constexpr unsigned int RepeatDelayMs = 500;
  static constexpr unsigned int RepeatIntervalMs = 100;

  CJoystick();
  ~CJoystick();
  CJoystick(const CJoystick&) = delete;
  CJoystick& operator=(const CJoystick&) = delete;

  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_joystickEnabled; }
  void Initialize();
  void ReleaseJoysticks();
  void Reset();
  void Update();

  bool GetButton(std::string& joystickName, int& id);
  bool GetHat(std::string& joystickName, int& id, int& position);
  bool GetAxes(std::vector<std::pair<std::string, int>>& axes);
  float GetAmount(const std::string& joystickName, int axis);

  int ControllerCount();

  // The program clock unless a test sets its own.
  void SetClock(Clock clock) { m_clock = clock; }

private:
  struct Axis
  {
    int val = 0;
    int rest = 0;
    bool trigger = false;
  };

  void ResetLocked();
  // Controller and local index of a global button, hat or axis number.
  void MapButton(int global, int& controller, int& local) const;
  void MapHat(int global, int& controller, int& local) const;
  static void MapByCounts(int global, const std::vector<int>& counts, int& controller, int& local);
  int ControllerByName(const std::string& name) const;
  int DeadZoneOf(const Axis& axis) const { return axis.trigger ? 0 : m_deadZone; }
  bool Repeat(unsigned int pressTime, unsigned int& lastTime) const;

  std::vector<Axis> m_Axes;
  int m_AxisIdx = -1;
  int m_ButtonIdx = -1;
  uint8_t m_HatState = 0;
  int m_HatIdx = -1;
  int m_deadZone = 0;
  bool m_joystickEnabled = false;
  unsigned int m_pressTicksButton = 0;
  unsigned int m_pressTicksHat = 0;
  unsigned int m_lastButtonReport = 0;
  unsigned int m_lastHatReport = 0;
  CCriticalSection m_critSection;
  std::vector<std::unique_ptr<compatjoystick::CDevice>> m_pJoysticks;
  std::vector<std::string> m_names;
  std::vector<int> m_buttonCounts;
  std::vector<int> m_hatCounts;
  Clock m_clock;
};
