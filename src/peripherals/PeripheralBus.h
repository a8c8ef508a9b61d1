#pragma once

#include "core/Event.h"
#include "core/Thread.h"
#include "peripherals/Peripheral.h"
#include "peripherals/PeripheralTypes.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CFileItemList;

namespace PERIPHERALS
{

class CPeripheralBus;

// What a bus tells the one that owns it. Called without the owner's lock;
// CreatePeripheral runs under the bus lock.
class IPeripheralBusOwner
{
public:
  virtual ~IPeripheralBusOwner() = default;
  // Maps the result, creates and initialises the peripheral and registers
  // it on the bus; nothing for an unmapped device.
  virtual void CreatePeripheral(CPeripheralBus& bus, const DeviceScanResult& result) = 0;
  virtual void OnDeviceAdded(CPeripheralBus& bus, CPeripheral& peripheral) = 0;
  // Before the peripheral is deleted.
  virtual void OnDeviceDeleted(CPeripheralBus& bus, CPeripheral& peripheral) = 0;
  // After every successful scan.
  virtual void OnBusScanned(CPeripheralBus& bus) = 0;
};

// The devices of one kind of connection: a thread rescans every few
// seconds or when woken, and the peripherals follow what it finds.
class CPeripheralBus : protected CThread
{
public:
  // The rescan interval of a bus that is told of every coming and going of
  // its devices: it rescans only when woken.
  static constexpr unsigned RescanOnlyWhenWoken = 0;
  // A bus told of only some of its devices' changes rescans on its own this
  // seldom.
  static constexpr unsigned HotPlugRescanIntervalMs = 60000;

  CPeripheralBus(const char* threadName, IPeripheralBusOwner& owner, PeripheralBusType type);
  ~CPeripheralBus() override;

  PeripheralBusType Type() const { return m_type; }

  CPeripheral* GetPeripheral(const std::string& location) const;
  bool HasPeripheral(const std::string& location) const;
  int GetPeripheralsWithFeature(std::vector<CPeripheral*>& peripherals,
                                PeripheralFeature feature) const;
  size_t GetNumberOfPeripherals() const { return m_count.load(); }
  int GetNumberOfPeripheralsWithId(int vendorId, int productId) const;
  void GetFeatures(std::vector<PeripheralFeature>& features) const;
  bool HasFeature(PeripheralFeature feature) const;
  // Case ignored.
  CPeripheral* GetByPath(const std::string& path) const;
  // An item a registered peripheral, leading back to it by its path; the
  // owner chooses the buses, so the path is not looked at.
  void GetDirectory(const std::string& path, CFileItemList& items) const;

  void OnDeviceAdded(const std::string& location);
  void OnDeviceChanged(const std::string& location);
  void OnDeviceRemoved(const std::string& location);

  // The first scan on the calling thread, then the thread when it polls.
  virtual bool Initialise();
  // Ends the thread and deletes every peripheral without telling the owner.
  virtual void Clear();
  void TriggerDeviceScan();
  void Register(std::unique_ptr<CPeripheral> peripheral);
  bool IsInitialised() const { return m_initialised; }
  bool ScanForDevices();

protected:
  virtual bool PerformDeviceScan(DeviceScanResults& results) = 0;
  void Process() override;
  void StopBusThread();
  void SetNeedsPolling(bool polling);
  void SetRescanInterval(unsigned milliseconds) { m_rescanIntervalMs = milliseconds; }
  // True while the thread scans because its interval ran out (or right
  // after the first scan), not because a scan was asked for.
  bool IsTimedRescan() const { return m_timedRescan; }

  IPeripheralBusOwner& m_owner;

private:
  void UnregisterRemovedDevices(const DeviceScanResults& results);
  void RegisterNewDevices(const DeviceScanResults& results);

  const PeripheralBusType m_type;
  const char* m_threadName;
  mutable std::recursive_mutex m_lock;
  std::vector<std::unique_ptr<CPeripheral>> m_peripherals;
  std::atomic<size_t> m_count{0};
  unsigned m_rescanIntervalMs = 5000;
  std::atomic<bool> m_initialised{false};
  bool m_started = false;
  bool m_needsPolling = true;
  bool m_threadRunning = false;
  std::atomic<bool> m_timedRescan{false};
  CEvent m_trigger{true, false};
};

} // namespace PERIPHERALS
