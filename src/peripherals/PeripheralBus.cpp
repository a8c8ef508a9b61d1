/*
 * Keeps a list of peripherals in step with the devices a derived bus finds. ScanForDevices gets
 * the present ones from PerformDeviceScan, drops peripherals whose location is gone, asks the
 * owner to create those for new locations and then reports the scan. New objects come back through
 * Register, which takes ownership. Scans run on the thread that calls Initialise, on the bus
 * thread in Process, or on the thread that brings a notice, so the recursive m_lock guards the
 * list and the start and polling flags.
 */
#include "peripherals/PeripheralBus.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"

#include <algorithm>

namespace PERIPHERALS
{
namespace
{
bool EqualsNoCase(const std::string& a, const std::string& b)
{
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// A device of no class and no features goes without a word.
bool WorthTelling(const CPeripheral& peripheral)
{
  if (peripheral.Type() != PERIPHERAL_UNKNOWN)
    return true;
  std::vector<PeripheralFeature> features;
  peripheral.GetFeatures(features);
  // A single FEATURE_UNKNOWN counts as having no feature.
  return features.size() > 1 || (features.size() == 1 && features[0] != FEATURE_UNKNOWN);
}
} // namespace

CPeripheralBus::CPeripheralBus(const char* threadName, IPeripheralBusOwner& owner,
                               PeripheralBusType type)
    : CThread(threadName), m_owner(owner), m_type(type), m_threadName(threadName)
{}

// The derived part is already gone here, and with it PerformDeviceScan, so a derived class has to
// stop the thread in its own destructor first.
CPeripheralBus::~CPeripheralBus()
{
  StopBusThread();
  Clear();
}

// The bus keeps ownership: the pointer is good only until a scan drops the device or Clear runs.
CPeripheral* CPeripheralBus::GetPeripheral(const std::string& location) const
{
  std::lock_guard lock(m_lock);
  for (const auto& peripheral : m_peripherals)
  {
    if (peripheral->Location() == location)
      return peripheral.get();
  }
  return nullptr;
}

bool CPeripheralBus::HasPeripheral(const std::string& location) const
{
  return GetPeripheral(location) != nullptr;
}

// Appends without clearing and returns only what it added: a vector that comes in with 2 entries
// and meets 3 matches leaves with 5, and the result is 3.
int CPeripheralBus::GetPeripheralsWithFeature(std::vector<CPeripheral*>& peripherals,
                                              PeripheralFeature feature) const
{
  std::lock_guard lock(m_lock);
  int found = 0;
  for (const auto& peripheral : m_peripherals)
  {
    if (peripheral->HasFeature(feature))
    {
      peripherals.push_back(peripheral.get());
      ++found;
    }
  }
  return found;
}

int CPeripheralBus::GetNumberOfPeripheralsWithId(int vendorId, int productId) const
{
  std::lock_guard lock(m_lock);
  return static_cast<int>(
      std::count_if(m_peripherals.begin(), m_peripherals.end(), [&](const auto& peripheral) {
        return peripheral->VendorId() == vendorId && peripheral->ProductId() == productId;
      }));
}

void CPeripheralBus::GetFeatures(std::vector<PeripheralFeature>& features) const
{
  std::lock_guard lock(m_lock);
  for (const auto& peripheral : m_peripherals)
    peripheral->GetFeatures(features);
}

bool CPeripheralBus::HasFeature(PeripheralFeature feature) const
{
  std::lock_guard lock(m_lock);
  return std::any_of(m_peripherals.begin(), m_peripherals.end(),
                     [feature](const auto& peripheral) { return peripheral->HasFeature(feature); });
}

CPeripheral* CPeripheralBus::GetByPath(const std::string& path) const
{
  std::lock_guard lock(m_lock);
  for (const auto& peripheral : m_peripherals)
  {
    if (EqualsNoCase(peripheral->FileLocation(), path))
      return peripheral.get();
  }
  return nullptr;
}

void CPeripheralBus::GetDirectory(const std::string&, CFileItemList& items) const
{
  const auto strings = GetServices<LocalizedStringServices>();
  std::lock_guard lock(m_lock);
  for (const auto& peripheral : m_peripherals)
  {
    auto item = std::make_shared<CFileItem>(peripheral->DeviceName());
    item->SetPath(peripheral->FileLocation());
    item->SetProperty("vendor", peripheral->VendorIdAsString());
    item->SetProperty("product", peripheral->ProductIdAsString());
    item->SetProperty("bus", BusTypeToString(peripheral->BusType()));
    item->SetProperty("location", peripheral->Location());
    item->SetProperty("class", TypeToString(peripheral->Type()));
    std::string version = peripheral->VersionInfo();
    if (version.empty())
      version = strings->getLocalizedString(13205);
    item->SetProperty("version", version);
    // A CEC adapter that is switched off shows its state here in place of the version.
    if (peripheral->BusType() == PERIPHERAL_BUS_CEC && !peripheral->GetSettingBool("enabled"))
      item->SetProperty("Addon.Summary", strings->getLocalizedString(126) + ": " +
                                             strings->getLocalizedString(13106));
    else
      item->SetProperty("Addon.Summary", strings->getLocalizedString(24051) + " " + version);
    item->SetIconImage("DefaultAddon.png");
    items.Add(item);
  }
}

// The location is not used: each of the three notices runs a full scan on the calling thread, even
// when the bus has its own thread.
void CPeripheralBus::OnDeviceAdded(const std::string&)
{
  ScanForDevices();
}

void CPeripheralBus::OnDeviceChanged(const std::string&)
{
  ScanForDevices();
}

void CPeripheralBus::OnDeviceRemoved(const std::string&)
{
  ScanForDevices();
}

bool CPeripheralBus::Initialise()
{
  std::unique_lock lock(m_lock);
  if (!m_started)
  {
    // The scan takes m_lock again on this thread, which works because the mutex is recursive. A
    // failed scan leaves m_started false, so a later call tries again.
    m_started = ScanForDevices();
    // Read after the scan, since the scan itself may turn polling off through SetNeedsPolling.
    if (m_started && m_needsPolling)
    {
      m_threadRunning = true;
      lock.unlock();
      // StopBusThread leaves the event set; without the reset a restarted thread could find an old
      // wake-up at its first wait.
      m_trigger.Reset();
      Create();
      SetPriority(-1);
      lock.lock();
    }
  }
  return m_started;
}

void CPeripheralBus::StopBusThread()
{
  bool running;
  {
    // The flag is taken and cleared in one step, so of several callers only one goes on to stop
    // the thread. The lock is released before StopThread because the ending thread needs it in
    // Process.
    std::lock_guard lock(m_lock);
    running = m_threadRunning;
    m_threadRunning = false;
  }
  if (!running)
    return;
  // Set before the event: a thread woken first could still see false, scan once more and go back
  // to waiting with no signal left.
  m_bStop = true;
  m_trigger.Set();
  StopThread(true);
}

void CPeripheralBus::Clear()
{
  // Has to come before the lock, which the thread takes on its way out.
  StopBusThread();
  std::lock_guard lock(m_lock);
  m_peripherals.clear();
  m_count = 0;
}

void CPeripheralBus::SetNeedsPolling(bool polling)
{
  std::lock_guard lock(m_lock);
  m_needsPolling = polling;
}

void CPeripheralBus::TriggerDeviceScan()
{
  bool polling;
  {
    std::lock_guard lock(m_lock);
    // Copied out so that a scan on this thread does not start with the lock held.
    polling = m_needsPolling;
  }
  if (polling)
    m_trigger.Set();
  else
    ScanForDevices();
}

void CPeripheralBus::Process()
{
  // The thread starts right after the first scan: its own first one is
  // timed. A request made before or during a scan stays set for the wait.
  bool timed = true;
  while (!m_bStop)
  {
    m_timedRescan = timed;
    const bool scanned = ScanForDevices();
    m_timedRescan = false;
    // A failed scan ends the thread's loop for good; only another Initialise can start it again.
    if (!scanned || m_bStop)
      break;
    // A wait that runs out makes the next scan a timed one, a wake-up makes it a requested one.
    // With the interval at RescanOnlyWhenWoken there is no time limit.
    timed = !(m_rescanIntervalMs == RescanOnlyWhenWoken ? m_trigger.Wait()
                                                        : m_trigger.WaitMSec(m_rescanIntervalMs));
    m_trigger.Reset();
  }
  std::lock_guard lock(m_lock);
  // Lets a later Initialise scan and start afresh.
  m_started = false;
}

bool CPeripheralBus::ScanForDevices()
{
  DeviceScanResults results;
  const bool scanned = PerformDeviceScan(results);
  // After a failed scan the results mean nothing: going on with an empty list would remove every
  // peripheral.
  if (scanned)
  {
    UnregisterRemovedDevices(results);
    RegisterNewDevices(results);
    m_owner.OnBusScanned(*this);
  }
  // Set after a failed scan too: it tells that a scan was tried, not that it worked.
  m_initialised = true;
  return scanned;
}

void CPeripheralBus::UnregisterRemovedDevices(const DeviceScanResults& results)
{
  std::vector<std::unique_ptr<CPeripheral>> removed;
  {
    std::lock_guard lock(m_lock);
    // Runs backwards so that erasing does not shift entries still to be checked: with three
    // entries, erasing index 1 moves only the one from index 2, already seen.
    for (size_t i = m_peripherals.size(); i-- > 0;)
    {
      DeviceScanResult found;
      if (results.GetDeviceOnLocation(m_peripherals[i]->Location(), found))
        continue;
      // Moved out rather than deleted, so the object outlives its place in the list until the
      // owner has been told. Lookups no longer find it from here on.
      removed.push_back(std::move(m_peripherals[i]));
      m_peripherals.erase(m_peripherals.begin() + static_cast<std::ptrdiff_t>(i));
    }
    m_count = m_peripherals.size();
  }
  // The owner is told with no bus lock held.
  for (auto& peripheral : removed)
  {
    if (WorthTelling(*peripheral))
    {
      CLog::Log(LOGNOTICE, "%s - device removed from %s/%s: %s (%s:%s)",
                "PERIPHERALS::CPeripheralBus::UnregisterRemovedDevices",
                TypeToString(peripheral->Type()).c_str(), peripheral->Location().c_str(),
                peripheral->DeviceName().c_str(), peripheral->VendorIdAsString().c_str(),
                peripheral->ProductIdAsString().c_str());
      peripheral->OnDeviceRemoved();
    }
    // Told for every removed device, also those passed over above without a log line or
    // OnDeviceRemoved.
    m_owner.OnDeviceDeleted(*this, *peripheral);
    peripheral.reset();
  }
}

void CPeripheralBus::RegisterNewDevices(const DeviceScanResults& results)
{
  // Held over both the check and the creation, so no other thread can register the same location
  // in between. HasPeripheral and Register lock again on the same thread.
  std::lock_guard lock(m_lock);
  for (const DeviceScanResult& result : results.results)
  {
    if (!HasPeripheral(result.location))
      m_owner.CreatePeripheral(*this, result);
  }
}

// Null is ignored. A peripheral for a location already in the list is deleted on return, and the
// owner hears nothing of it.
void CPeripheralBus::Register(std::unique_ptr<CPeripheral> peripheral)
{
  if (!peripheral)
    return;
  // The move into the list empties the unique_ptr, so the call to the owner needs this plain
  // pointer.
  CPeripheral* registered = peripheral.get();
  {
    std::lock_guard lock(m_lock);
    if (HasPeripheral(peripheral->Location()))
      return;
    CLog::Log(LOGNOTICE, "%s - new %s device registered on %s->%s: %s (%s:%s)",
              "PERIPHERALS::CPeripheralBus::Register", TypeToString(peripheral->Type()).c_str(),
              BusTypeToString(m_type).c_str(), peripheral->Location().c_str(),
              peripheral->DeviceName().c_str(), peripheral->VendorIdAsString().c_str(),
              peripheral->ProductIdAsString().c_str());
    m_peripherals.push_back(std::move(peripheral));
    m_count = m_peripherals.size();
  }
  m_owner.OnDeviceAdded(*this, *registered);
}

} // namespace PERIPHERALS
