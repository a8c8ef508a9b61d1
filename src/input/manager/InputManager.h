#pragma once

#include "input/lib/Key.h"
#include "input/manager/Joystick.h"
#include "input/manager/KeyboardStat.h"
#include "input/manager/MouseStat.h"
#include "input/manager/RemoteControl.h"
#include "settings/lib/ISettingCallback.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CAction;
union WinEvent;

// The single entry point for user input: window events and the per-frame
// polls become keys, the key maps make them actions for the window that
// receives input, and the application's action handler runs them. Main
// (GUI) thread only, apart from the joystick's re-initialisation.
class CInputManager : public ISettingCallback
{
public:
  static CInputManager& GetInstance();

  CInputManager() = default;
  CInputManager(const CInputManager&) = delete;
  CInputManager& operator=(const CInputManager&) = delete;
  ~CInputManager() override = default;

  void InitializeInputs();

  bool ProcessRemote(int windowId);
  bool ProcessJoystick(int windowId);
  bool ProcessEventServer(int windowId, float frameTime);
  bool ProcessPeripherals(float frameTime);
  // The per-frame polls in their order, for the window that receives input.
  void ProcessInput(float frameTime);

  bool OnEvent(const WinEvent& newEvent);
  bool OnKey(const CKey& key);
  bool ProcessMouse(int windowId);

  bool IsMouseActive();
  void SetMouseActive();
  // Hides the pointer until the mouse shows activity again.
  void SetMouseInactive();

  int ExecuteRemoteCommand(const std::string& command, const std::vector<std::string>& params);

  void OnSettingChanged(const CSetting* setting) override;
  void SetJoystickEnabled(bool enabled) { m_Joystick.SetEnabled(enabled); }

  CMouseStat& Mouse() { return m_Mouse; }
  CKeyboardStat& Keyboard() { return m_Keyboard; }
  CJoystick& Joystick() { return m_Joystick; }
  CRemoteControl& RemoteControl() { return m_RemoteControl; }
  // "-n": the IR remote client stays off until "lirc.start".
  void StopRemoteClient();
  bool IsRemoteClientWanted() const { return m_remoteWanted; }

  // The mouse becomes inactive after this long without activity.
  static constexpr unsigned int MouseIdleMs = 5000;

  static bool IsPowerCommand(const CAction& action);
  // The window that receives input: the top modal dialog or the active
  // window.
  int GetActiveWindowForInput() const;
  // Tests name the window that receives input without a window manager.
  using WindowSource = int (*)();
  void SetWindowSource(WindowSource source) { m_windowSource = source; }

private:
  bool ProcessJoystickEvent(int windowId, const std::string& joystickName, int id, short inputType,
                            float amount);
  bool ExecuteInputAction(const CAction& action);
  bool Wake(bool powerCommand);

  CKeyboardStat m_Keyboard;
  CMouseStat m_Mouse;
  CKey m_LastKey;
  CJoystick m_Joystick;
  CRemoteControl m_RemoteControl;
  bool m_remoteWanted = true;
  WindowSource m_windowSource = nullptr;
  // The axes a remote holds off centre, fed again on frames without a button.
  std::map<std::pair<std::string, uint32_t>, float> m_eventAxes;
};
