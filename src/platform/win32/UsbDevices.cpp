/*
 * Lists the USB devices through libudev and takes in hot-plug events. Enumerate scans sysfs and
 * folds interfaces and hidraw nodes into the record of the device above them. ReceiveChanges
 * drains the monitor and notes announced removals in m_removed, which Enumerate then uses to leave
 * out devices that sysfs still shows. A caller waits on MonitorFd, calls ReceiveChanges, and scans
 * again when it returns true.
 */
#include "platform/win32/UsbDevices.h"

#include <libudev.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>

namespace
{

// libudev returns null for a missing value, and a std::string must not be built from null.
std::string Text(const char* value)
{
  return value != nullptr ? value : "";
}

std::string Attribute(udev_device* device, const char* name)
{
  return Text(udev_device_get_sysattr_value(device, name));
}

// Owns one reference to the context and, if there is one, to the monitor. m_lock guards m_removed,
// the state that scans and events share.
class CUdevUsbSource : public IUsbDeviceSource
{
public:
  CUdevUsbSource(udev* context, udev_monitor* monitor) : m_udev(context), m_monitor(monitor) {}
  ~CUdevUsbSource() override
  {
    if (m_monitor != nullptr)
      udev_monitor_unref(m_monitor);
    udev_unref(m_udev);
  }

  // Appends to the caller's list without clearing it, and adds nothing when it fails.
  bool Enumerate(std::vector<UsbDeviceRecord>& devices) override
  {
    udev_enumerate* enumerate = udev_enumerate_new(m_udev);
    if (enumerate == nullptr)
      return false;
    udev_enumerate_add_match_subsystem(enumerate, "usb");
    // Matches on subsystem add up, so the scan returns entries of either one.
    udev_enumerate_add_match_subsystem(enumerate, "hidraw");
    if (udev_enumerate_scan_devices(enumerate) < 0)
    {
      udev_enumerate_unref(enumerate);
      return false;
    }
    // Devices first, then what hangs below them, whatever order udev gives.
    std::map<std::string, UsbDeviceRecord> bySysPath;
    // The map sorts by path, so the order udev gave is kept apart.
    std::vector<std::string> order;
    std::vector<std::pair<std::string, std::string>> interfaces;
    std::vector<std::string> hidraws;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
      udev_device* device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
      // A device can vanish between the scan and this lookup; it is skipped.
      if (device == nullptr)
        continue;
      // Copied into strings, because libudev's pointers die with the device's last reference.
      const std::string subsystem = Text(udev_device_get_subsystem(device));
      const std::string type = Text(udev_device_get_devtype(device));
      // The parent is borrowed from the child: it needs no unref of its own and must not be used
      // after the child is released.
      udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device, "usb",
                                                                          "usb_device");
      if (subsystem == "usb" && type == "usb_device")
      {
        UsbDeviceRecord record;
        record.sysPath = Text(udev_device_get_syspath(device));
        record.idVendor = Attribute(device, "idVendor");
        record.idProduct = Attribute(device, "idProduct");
        record.bcdDevice = Attribute(device, "bcdDevice");
        record.product = Attribute(device, "product");
        order.push_back(record.sysPath);
        bySysPath[record.sysPath] = std::move(record);
      }
      else if (subsystem == "usb" && type == "usb_interface" && parent != nullptr)
        interfaces.emplace_back(Text(udev_device_get_syspath(parent)),
                                Attribute(device, "bInterfaceClass"));
      else if (subsystem == "hidraw" && parent != nullptr)
        hidraws.push_back(Text(udev_device_get_syspath(parent)));
      udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);

    for (const auto& [parent, interfaceClass] : interfaces)
    {
      auto it = bySysPath.find(parent);
      // A child whose device was not picked up by the scan has no record to fill and is dropped.
      if (it != bySysPath.end())
        it->second.interfaceClasses.push_back(interfaceClass);
    }
    for (const std::string& parent : hidraws)
    {
      auto it = bySysPath.find(parent);
      if (it != bySysPath.end())
        it->second.hasHidraw = true;
    }
    // Taken only after the slow sysfs work, so an event thread is not held up, and a removal noted
    // during the scan still counts.
    std::lock_guard lock(m_lock);
    // A path that sysfs no longer lists is forgotten, which keeps the set from growing and lets a
    // later device at that path appear.
    for (auto it = m_removed.begin(); it != m_removed.end();)
      it = bySysPath.count(*it) != 0 ? std::next(it) : m_removed.erase(it);
    for (const std::string& sysPath : order)
      if (m_removed.count(sysPath) == 0)
        devices.push_back(std::move(bySysPath[sysPath]));
    return true;
  }

  int MonitorFd() const override
  {
    return m_monitor != nullptr ? udev_monitor_get_fd(m_monitor) : -1;
  }

  bool ReceiveChanges() override
  {
    if (m_monitor == nullptr)
      return false;
    bool usb = false;
    pollfd ready{udev_monitor_get_fd(m_monitor), POLLIN, 0};
    // The zero timeout makes the poll return at once, so the loop empties the queue without
    // blocking. One unplugging can bring several events, for the device and its interfaces, and
    // they end in a single true.
    while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0)
    {
      udev_device* device = udev_monitor_receive_device(m_monitor);
      if (device == nullptr)
        break;
      if (Text(udev_device_get_subsystem(device)) == "usb")
      {
        usb = true;
        // Interface events also call for a rescan, but only whole devices are remembered as
        // removed, since m_removed is compared with device paths.
        if (Text(udev_device_get_devtype(device)) == "usb_device")
          Note(Text(udev_device_get_action(device)), Text(udev_device_get_syspath(device)));
      }
      udev_device_unref(device);
    }
    return usb;
  }

private:
  // The kernel announces a removal before the device leaves sysfs: a scan
  // made on the event may still list it, and would keep it until the next
  // timed scan. What was announced gone stays gone until it is announced
  // again or sysfs no longer lists it.
  void Note(const std::string& action, const std::string& sysPath)
  {
    std::lock_guard lock(m_lock);
    // Other actions, such as "bind" or "change", say nothing about presence and leave the set as
    // it is.
    if (action == "remove")
      m_removed.insert(sysPath);
    else if (action == "add")
      m_removed.erase(sysPath);
  }

  udev* m_udev;
  udev_monitor* m_monitor;
  std::mutex m_lock;
  std::set<std::string> m_removed;
};

} // namespace

std::unique_ptr<IUsbDeviceSource> OpenUdevUsbSource()
{
  udev* context = udev_new();
  if (context == nullptr)
    return nullptr;
  // Events after udev's rules have run; where no udev daemon runs (a
  // container) none would ever come, and the kernel's own events tell the
  // same comings and goings. Without a monitor the bus still rescans on its
  // interval.
  udev_queue* queue = udev_queue_new(context);
  const bool daemon = queue != nullptr && udev_queue_get_udev_is_active(queue) != 0;
  if (queue != nullptr)
    udev_queue_unref(queue);
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, daemon ? "udev" : "kernel");
  // The filter has to be in place before receiving is enabled. The null device type lets interface
  // events through as well as device events.
  if (monitor != nullptr &&
      (udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", nullptr) < 0 ||
       udev_monitor_enable_receiving(monitor) < 0))
  {
    // A monitor that cannot be set up is given up, not the source: MonitorFd then returns -1 and
    // Enumerate still works.
    udev_monitor_unref(monitor);
    monitor = nullptr;
  }
  // Both references pass to the source, which releases them in its destructor.
  return std::make_unique<CUdevUsbSource>(context, monitor);
}
