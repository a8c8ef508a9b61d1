#pragma once

#include "commands/AnnouncementManager.h"
#include "core/Thread.h"
#include "peripherals/CecConfiguration.h"
#include "peripherals/CecKeys.h"
#include "peripherals/PeripheralDevices.h"
#include "peripherals/Peripherals.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace PERIPHERALS
{

class CPeripheralCecAdapterUpdateThread;
struct CecCallbacks;

// An HDMI-CEC adapter through libcec: the TV remote drives the program, the
// TV and other devices follow its power and playback, a CEC amplifier takes
// the volume. libcec calls back on its own threads; those callbacks only
// queue under the adapter's lock, and only the processor thread
// ("CECAdapter") and the update thread ("CECAdapterUpdate") talk to libcec
// on the program's behalf.
class CPeripheralCecAdapter : public CPeripheralHID,
                              public ICecAdapter,
                              public ANNOUNCEMENT::IAnnouncer,
                              protected CThread
{
public:
  CPeripheralCecAdapter(const CPeripheralMappings* mappings, const DeviceScanResult& scanResult);
  ~CPeripheralCecAdapter() override;

  bool InitialiseFeature(PeripheralFeature feature) override;
  void OnSettingChanged(const std::string& key) override;
  void OnDeviceRemoved() override;

  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override;

  bool HasAudioControl() override;
  void VolumeUp() override;
  void VolumeDown() override;
  void ToggleMute() override;
  bool IsMuted() override;
  uint32_t GetButton() override;
  uint32_t GetHoldTime() override;
  void ResetButton() override;
  bool ToggleDeviceState(int mode) override;

  void ActivateSource();
  void StandbyDevices();
  void SetMenuLanguage(const std::string& code);
  bool IsRunning() const;

private:
  friend class CPeripheralCecAdapterUpdateThread;
  friend struct CecCallbacks;
  struct LibCec;

  void Process() override;
  bool OpenConnection();
  bool ReopenConnection();
  void ResetMembers();
  void ProcessVolumeChange();
  void ProcessStandbyDevices();
  void RefreshVersionInfo();
  bool StartConnection();
  void SetConfigurationFromSettingsLocked();
  void OnSourceActivated(int address, bool activated);
  void OnCommand(int initiator, int opcode, const uint8_t* parameters, int size);
  void OnAlert(int alert, const std::string& text);
  void StopProcessor(bool wait, bool leaveBus);

  mutable std::recursive_mutex m_lock;
  std::unique_ptr<LibCec> m_libCec;
  CecConfigurationRecord m_configuration;
  CCecKeyQueue m_keys;
  CCecVolumeSteps m_volume;
  std::unique_ptr<CPeripheralCecAdapterUpdateThread> m_updateThread;
  std::thread m_reconnector;
  std::string m_port;

  bool m_started = false;
  bool m_running = false;
  bool m_hasAudioControl = false;
  bool m_muted = false;
  bool m_goingToStandby = false;
  bool m_deviceRemoved = false;
  bool m_activateSourcePending = false;
  bool m_standbyPending = false;
  bool m_activeSourceBeforeStandby = false;
  bool m_playReceived = false;
  bool m_pausedByCec = false;
  bool m_announcing = false;
  bool m_reconnecting = false;
  int m_exitCode = 0;
  std::optional<std::chrono::steady_clock::time_point> m_standbySent;
  std::optional<std::chrono::steady_clock::time_point> m_preventActivateOnPlay;
};

} // namespace PERIPHERALS
