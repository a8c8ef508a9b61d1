/*
 * Gives USB code under test a device list that the test can swap while it runs, even from another
 * thread. Set stores the list and can then write a byte to a pipe; a caller waiting on MonitorFd
 * wakes, takes the byte with ReceiveChanges and fetches the list with Enumerate.
 */
#pragma once

// USB devices a peripherals test plugs and unplugs; a pipe stands for
// udev's monitor (none when not monitored).

#include "platform/win32/UsbDevices.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace PERIPHERALS
{
class CPluggedDevices : public IUsbDeviceSource
{
public:
  explicit CPluggedDevices(bool monitored = true) : m_monitored(monitored)
  {
    EXPECT_EQ(0, pipe(m_pipe));
  }
  ~CPluggedDevices() override
  {
    close(m_pipe[0]);
    close(m_pipe[1]);
  }
  bool Enumerate(std::vector<UsbDeviceRecord>& devices) override
  {
    std::lock_guard lock(m_lock);
    ++scans;
    devices = m_devices;
    return works;
  }
  int MonitorFd() const override { return m_monitored ? m_pipe[0] : -1; }
  // Takes one announcement per call and blocks while the pipe is empty, so wait until MonitorFd is
  // readable.
  bool ReceiveChanges() override
  {
    char byte;
    return read(m_pipe[0], &byte, 1) == 1;
  }

  void Set(std::vector<UsbDeviceRecord> devices, bool announce)
  {
    {
      std::lock_guard lock(m_lock);
      m_devices = std::move(devices);
    }
    // The list is stored first, so a reader woken by the byte cannot find the old one.
    if (announce)
    {
      EXPECT_EQ(1, write(m_pipe[1], "x", 1));
    }
  }

  std::atomic<int> scans{0};
  std::atomic<bool> works{true};

private:
  std::mutex m_lock;
  std::vector<UsbDeviceRecord> m_devices;
  const bool m_monitored;
  int m_pipe[2] = {-1, -1};
};

inline UsbDeviceRecord Usb(const std::string& port, const std::string& vendor,
                           const std::string& product)
{
  UsbDeviceRecord record;
  record.sysPath = "/sys/devices/usb1/" + port;
  record.idVendor = vendor;
  record.idProduct = product;
  record.interfaceClasses = {"03"};
  return record;
}

} // namespace PERIPHERALS
