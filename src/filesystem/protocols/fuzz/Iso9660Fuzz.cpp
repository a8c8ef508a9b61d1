// Arbitrary bytes as the disc in the drive: the input is the disc from its
// first volume descriptor (byte 0x8000) on, repeated to fill any offset
// beyond it, so that small inputs reach every extent they name. The tree is
// loaded, every folder listed and every file read to its end. Nothing may
// crash, hang or read outside its buffers; allocations stay bounded.

#include "filesystem/protocols/Iso9660.h"
#include "filesystem/protocols/OpticalDriveServices.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

std::string g_input;

void Fill(int64_t offset, char* buffer, size_t size)
{
  size_t done = 0;
  for (; done < size && offset + static_cast<int64_t>(done) < 0x8000; ++done)
    buffer[done] = 0;
  while (done < size)
  {
    const size_t at = static_cast<size_t>(offset + static_cast<int64_t>(done) - 0x8000) %
                      g_input.size();
    const size_t n = std::min(size - done, g_input.size() - at);
    memcpy(buffer + done, g_input.data() + at, n);
    done += n;
  }
}

void InstallDrive()
{
  OpticalDriveServices drive;
  drive.translateDevicePath = [](const std::string&) { return std::string("/dev/fuzz"); };
  drive.openOpticalDrive = [] { return 3; };
  drive.readBytes = [](int, int64_t offset, char* buffer, size_t size) -> int64_t {
    Fill(offset, buffer, size);
    return static_cast<int64_t>(size);
  };
  drive.readSector = [](int, uint32_t sector, char* buffer) {
    // Odd sectors fail, so that the form-2 fallback is reached too.
    if (sector % 7 == 3)
      return -1;
    Fill(static_cast<int64_t>(sector) * 2048, buffer, 2048);
    return 2048;
  };
  drive.readXaForm2Sector = [](int, uint32_t sector, char* buffer) {
    Fill(static_cast<int64_t>(sector) * 2352 + 24, buffer, 2324);
    return 2324;
  };
  CServiceStore<OpticalDriveServices>::Install(std::move(drive));
}

void Walk(const std::string& path, int depth, int& budget)
{
  if (depth > 70 || budget <= 0)
    return;
  IsoFindRecord record;
  std::vector<IsoFindRecord> entries;
  for (int more = g_iso9660Reader.FirstEntry(path, record); more != 0 && budget > 0;
       more = g_iso9660Reader.NextEntry(record))
  {
    entries.push_back(record);
    --budget;
  }
  g_iso9660Reader.EndSearch();
  for (const IsoFindRecord& entry : entries)
  {
    const std::string child = (path.size() > 1 ? path + "\\" : path) + entry.name;
    if ((entry.attributes & 0x10) != 0)
    {
      Walk(child, depth + 1, budget);
      continue;
    }
    const int handle = g_iso9660Reader.OpenEntry(child);
    if (handle < 0)
      continue;
    static uint8_t buffer[5000];
    int64_t total = 0;
    int got = 0;
    while (total < (1 << 16) && (got = g_iso9660Reader.ReadFile(handle, buffer, 3001)) > 0)
      total += got;
    g_iso9660Reader.SeekEntry(handle, 2047, 0);
    g_iso9660Reader.ReadFile(handle, buffer, sizeof(buffer));
    g_iso9660Reader.CloseEntry(handle);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  static const bool installed = (InstallDrive(), true);
  (void)installed;
  g_input.assign(reinterpret_cast<const char*>(data), size);

  CScopedLock lock(g_iso9660DriveLock);
  g_iso9660Reader.Clear();
  g_iso9660Reader.ReadVolume();
  int budget = 2000;
  Walk("\\", 0, budget);
  g_iso9660Reader.Clear();
  return 0;
}
