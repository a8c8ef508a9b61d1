// 1,000 scans of a udev testbed of 50 USB devices through the USB bus
// (enumerate, map, compare with the devices registered), against a bare
// libudev enumeration of the same testbed reading the same attributes.
// Both walk the same sysfs tree through the same library; the benchmark
// runs itself again under umockdev's preload, which must start with it.

#include "filesystem/protocols/SpecialProtocol.h"
#include "peripherals/PeripheralBus.h"
#include "peripherals/Peripherals.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <libudev.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

// Plays two roles in one executable, chosen in main by the UMOCKDEV_DIR variable. Without it, main
// writes Testbed's text to a temporary file and starts itself again through umockdev-run; with it,
// the benchmark runs. BM_Scans then points the special paths into a temporary folder, initialises
// the peripherals manager and times PlainScans against the bus's ScanForDevices. The ratio reaches
// the closing printout through g_ratio, which stays 0 if BM_Scans stops before the timing.
constexpr int Devices = 50;
constexpr int Scans = 1000;
double g_ratio = 0;

// Two records per device: the device and one interface whose path lies below it, which makes the
// device its parent. For i = 0 the device is 1-1 with idProduct 1000 and name "Device 0"; for i =
// 49 it is 1-50 with 1031. A pair takes about 250 characters, so it fits the 512-byte buffer;
// snprintf would cut a longer one off.
std::string Testbed()
{
  std::string text;
  for (int i = 0; i < Devices; ++i)
  {
    char device[512];
    std::snprintf(device, sizeof(device),
                  "P: /devices/pci0000:00/usb1/1-%d\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
                  "A: idVendor=046d\nA: idProduct=%04x\nA: bcdDevice=0100\nA: product=Device %d\n\n"
                  "P: /devices/pci0000:00/usb1/1-%d/1-%d:1.0\nE: SUBSYSTEM=usb\n"
                  "E: DEVTYPE=usb_interface\nA: bInterfaceClass=03\n\n",
                  i + 1, 0x1000 + i, i, i + 1, i + 1);
    text += device;
  }
  return text;
}

// libudev answers null for a missing attribute or devtype, and a std::string must not be built
// from null.
std::string Text(const char* value)
{
  return value != nullptr ? value : "";
}

// What the platform layer reads of each device, with libudev alone.
long PlainScans()
{
  udev* context = udev_new();
  long found = 0;
  for (int scan = 0; scan < Scans; ++scan)
  {
    udev_enumerate* enumerate = udev_enumerate_new(context);
    udev_enumerate_add_match_subsystem(enumerate, "usb");
    udev_enumerate_add_match_subsystem(enumerate, "hidraw");
    udev_enumerate_scan_devices(enumerate);
    std::vector<std::string> ids;
    std::vector<std::string> classes;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
      udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
      if (device == nullptr)
        continue;
      const std::string subsystem = Text(udev_device_get_subsystem(device));
      const std::string type = Text(udev_device_get_devtype(device));
      // The parent is borrowed from the child device: it gets no unref of its own and is valid
      // only until device is released, so its path is copied into a string before that.
      udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device, "usb",
                                                                          "usb_device");
      if (subsystem == "usb" && type == "usb_device")
        ids.push_back(Text(udev_device_get_syspath(device)) +
                      Text(udev_device_get_sysattr_value(device, "idVendor")) +
                      Text(udev_device_get_sysattr_value(device, "idProduct")) +
                      Text(udev_device_get_sysattr_value(device, "bcdDevice")) +
                      Text(udev_device_get_sysattr_value(device, "product")));
      else if (subsystem == "usb" && type == "usb_interface" && parent != nullptr)
        classes.push_back(Text(udev_device_get_syspath(parent)) +
                          Text(udev_device_get_sysattr_value(device, "bInterfaceClass")));
      udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    // The testbed does not change between scans, so the first count, 50 here, stands for the run.
    if (scan == 0)
      found = static_cast<long>(ids.size());
  }
  udev_unref(context);
  return found;
}

void BM_Scans(benchmark::State& state)
{
  testsupport::CTempFolder folder("pemtar-scanbench");
  std::filesystem::create_directories(folder / "profile");
  std::filesystem::create_directories(folder / "vrin/system");
  std::filesystem::copy_file(std::filesystem::path(PEMTAR_SOURCE_DIR) / "data/peripherals.xml",
                             folder / "vrin/system/peripherals.xml");
  testsupport::WireVfs();
  CSpecialPaths::SetProfilePath(folder.Path("profile") + "/");
  CSpecialPaths::SetMasterProfilePath(folder.Path("profile") + "/");
  CSpecialPaths::SetVrinPath(folder.Path("vrin") + "/");

  PERIPHERALS::CPeripherals manager;
  manager.Initialise();
  PERIPHERALS::CPeripheralBus* bus = manager.GetBusByType(PERIPHERALS::PERIPHERAL_BUS_USB);
  if (bus == nullptr)
  {
    state.SkipWithError("no USB bus");
    return;
  }
  g_ratio = bench::TimeSideBySide(
      state, PlainScans,
      [&] {
        for (int scan = 0; scan < Scans; ++scan)
          bus->ScanForDevices();
        return static_cast<long>(manager.GetNumberOfPeripherals());
      },
      "usb_bus_over_libudev");
  manager.Clear();
}
BENCHMARK(BM_Scans)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  // umockdev-run sets this variable for the program it starts, so the second start skips this
  // branch instead of launching itself again.
  if (std::getenv("UMOCKDEV_DIR") == nullptr)
  {
    testsupport::CTempFolder folder("pemtar-scanbed");
    const std::string description = folder.Write("devices.umockdev", Testbed());
    // Resolved here because the link names whichever process reads it; passed on as it stands, it
    // would no longer mean this benchmark.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string command = "umockdev-run -d " + description + " -- " + self;
    for (int i = 1; i < argc; ++i)
      command += std::string(" '") + argv[i] + "'";
    // system() answers a wait status, not an exit code: a child leaving with 1 gives 256, whose
    // low byte is 0 and would read as success if returned directly.
    return std::system(command.c_str()) == 0 ? 0 : 1;
  }
  return bench::RunThenSummarise(
      argc, argv, [] { std::printf("USB scans: %.2f x bare libudev (goal <= 2)\n", g_ratio); });
}
