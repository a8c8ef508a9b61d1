/*
 * Opens an optical device and reads bytes, data sectors or raw sectors through a descriptor the
 * caller keeps and closes. The sector readers make up to five attempts and copy out only after a
 * complete read, so a failed call leaves the caller's buffer untouched. Both go through one
 * file-wide buffer, so their calls must not overlap.
 */
#include "platform/win32/IoSupport.h"

#include "core/Log.h"
#include "platform/win32/MediaManager.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int kAttempts = 5;
constexpr int kRawHeaderSize = 24; // sync, header and sub-header of a mode 2 sector

char g_transferBuffer[CIoSupport::RawSectorSize];

bool IsRegularFile(int device)
{
  struct stat status;
  return fstat(device, &status) == 0 && S_ISREG(status.st_mode);
}

bool ReadRawOnce(int device, uint32_t sector)
{
  // A regular file is read by byte offset instead of by ioctl, so it must hold full raw sectors
  // back to back.
  if (IsRegularFile(device))
  {
    const off_t offset = static_cast<off_t>(sector) * CIoSupport::RawSectorSize;
    return pread(device, g_transferBuffer, CIoSupport::RawSectorSize, offset) ==
           CIoSupport::RawSectorSize;
  }

  // CDROMREADRAW takes the address as MSF (with the 2-second lead-in) and
  // answers in the same buffer.
  const uint32_t lba = sector + CD_MSF_OFFSET;
  // Sector 16 becomes 166 with the offset of 150: minute 0, second 2, frame 16.
  cdrom_msf msf{};
  msf.cdmsf_min0 = static_cast<uint8_t>(lba / (CD_SECS * CD_FRAMES));
  msf.cdmsf_sec0 = static_cast<uint8_t>((lba / CD_FRAMES) % CD_SECS);
  msf.cdmsf_frame0 = static_cast<uint8_t>(lba % CD_FRAMES);
  memcpy(g_transferBuffer, &msf, sizeof(msf));
  return ioctl(device, CDROMREADRAW, g_transferBuffer) == 0;
}

} // namespace

int CIoSupport::OpenOpticalDevice()
{
  const std::string device = CMediaManager::GetInstance().TranslateDevicePath("", true);
  if (device.empty())
    return -1;
  return open(device.c_str(), O_RDONLY | O_CLOEXEC);
}

void CIoSupport::CloseCDROM(int device)
{
  if (device >= 0)
    close(device);
}

int64_t CIoSupport::ReadBytes(int device, int64_t offset, char* buffer, size_t size)
{
  size_t done = 0;
  while (done < size)
  {
    const ssize_t read = pread(device, buffer + done, size - done,
                               static_cast<off_t>(offset + done));
    if (read < 0 && errno == EINTR)
      continue;
    if (read <= 0)
      break;
    done += static_cast<size_t>(read);
  }
  // With 60 bytes left, a request for 100 returns 60; a request at the end returns -1, not 0. A
  // zero size returns 0.
  return done == 0 && size > 0 ? -1 : static_cast<int64_t>(done);
}

int CIoSupport::ReadSector(int device, uint32_t sector, char* buffer)
{
  const off_t offset = static_cast<off_t>(sector) * SectorSize;
  for (int attempt = 0; attempt < kAttempts; ++attempt)
  {
    const ssize_t read = pread(device, g_transferBuffer, SectorSize, offset);
    // A short read counts as a failed attempt and is repeated in full from the same offset.
    if (read != SectorSize)
      continue;
    memcpy(buffer, g_transferBuffer, SectorSize);
    return static_cast<int>(read);
  }
  CLog::Log(LOGERROR, "%s: CD Read error", "CIoSupport::ReadSector");
  return -1;
}

int CIoSupport::ReadRawSector(int device, uint32_t sector, char* buffer)
{
  for (int attempt = 0; attempt < kAttempts; ++attempt)
  {
    if (!ReadRawOnce(device, sector))
      continue;
    // The caller gets the payload without the 24 leading bytes and needs room for
    // Mode2Form2DataSize bytes.
    memcpy(buffer, g_transferBuffer + kRawHeaderSize, Mode2Form2DataSize);
    return Mode2Form2DataSize;
  }
  return -1;
}
