#pragma once

#include "application/lib/IMessageTarget.h"
#include "core/Observer.h"
#include "peripherals/PeripheralBus.h"
#include "peripherals/PeripheralMappings.h"
#include "peripherals/PeripheralTypes.h"
#include "settings/lib/ISettingCallback.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CAction;
struct SettingsComponents;
class CFileItemList;
struct WinKeySym;

namespace PERIPHERALS
{

// What the manager asks of an HDMI-CEC adapter: every peripheral with the
// cec feature answers these.
class ICecAdapter
{
public:
  virtual ~ICecAdapter() = default;
  virtual bool HasAudioControl() = 0;
  virtual void VolumeUp() = 0;
  virtual void VolumeDown() = 0;
  virtual void ToggleMute() = 0;
  virtual bool IsMuted() = 0;
  // 0 when no button is pending.
  virtual uint32_t GetButton() = 0;
  virtual uint32_t GetHoldTime() = 0;
  virtual void ResetButton() = 0;
  // mode: 0 toggle, 1 activate, 2 standby; true when activation was asked.
  virtual bool ToggleDeviceState(int mode) = 0;
};

// The one entry point of the peripherals: makes the buses, turns mapped
// devices into peripherals, answers look-ups, routes actions and CEC
// requests, lists devices under "peripherals://".
class CPeripherals : public ISettingCallback,
                     public Observable,
                     public MIVO::MESSAGING::IMessageTarget,
                     private IPeripheralBusOwner
{
public:
  // The buses in the order they are kept; Initialise starts them last first.
  using BusFactory =
      std::function<std::vector<std::unique_ptr<CPeripheralBus>>(IPeripheralBusOwner& owner)>;

  // Made on first use, at the latest when the application registers it with
  // the settings.
  static CPeripherals& GetInstance();
  // The instance when it was made; null before.
  static CPeripherals* Existing();
  // null: the USB bus over udev.
  explicit CPeripherals(BusFactory buses = nullptr);
  ~CPeripherals() override;

  void Initialise();
  void Clear();
  bool IsStarted() const;

  CPeripheral* GetPeripheralAtLocation(const std::string& location, int busType = 0) const;
  bool HasPeripheralAtLocation(const std::string& location, int busType = 0) const;
  CPeripheralBus* GetBusWithDevice(const std::string& location) const;
  int GetPeripheralsWithFeature(std::vector<CPeripheral*>& peripherals, PeripheralFeature feature,
                                int busType = 0) const;
  bool HasPeripheralWithFeature(PeripheralFeature feature, int busType = 0) const;
  size_t GetNumberOfPeripherals() const;
  void TriggerDeviceScan(int busType = 0);
  CPeripheralBus* GetBusByType(int busType) const;

  void GetDirectory(const std::string& path, CFileItemList& items) const;
  CPeripheral* GetByPath(const std::string& path) const;

  bool OnAction(const CAction& action);
  bool IsMuted();
  bool ToggleMute();
  bool Mute() { return ToggleMute(); }
  bool UnMute() { return ToggleMute(); }
  bool ToggleDeviceState(int mode = 0, unsigned index = 0);
  bool GetNextKeypress(float frameTime, uint32_t& buttonCode, uint32_t& holdTime);
  // Offers a keyboard key to every HID peripheral in order; true when one
  // consumed it.
  bool LookupSymAndUnicode(const WinKeySym& keysym, uint8_t& key, uint16_t& unicode);

  const CPeripheralMappings& Mappings() const { return m_mappings; }
  // Registers with the settings for "input.peripherals" and "locale.language".
  static void AddToComponents(SettingsComponents& components);

  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingAction(const CSetting* setting) override;

  int GetMessageMask() override;
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override;

private:
  void CreatePeripheral(CPeripheralBus& bus, const DeviceScanResult& result) override;
  void OnDeviceAdded(CPeripheralBus& bus, CPeripheral& peripheral) override;
  void OnDeviceDeleted(CPeripheralBus& bus, CPeripheral& peripheral) override;
  void OnBusScanned(CPeripheralBus& bus) override;

  void AnnounceDeviceChange();
  std::vector<ICecAdapter*> CecAdapters() const;
  void FlushNotifications();

  BusFactory m_busFactory;
  mutable std::recursive_mutex m_lock;
  bool m_started = false;
  bool m_registeredTarget = false;
  std::vector<std::unique_ptr<CPeripheralBus>> m_buses;
  CPeripheralMappings m_mappings;

  // Filled under a bus lock, shown once it is released.
  std::mutex m_pendingLock;
  std::vector<std::pair<uint32_t, std::string>> m_pendingNotifications;
};

} // namespace PERIPHERALS
