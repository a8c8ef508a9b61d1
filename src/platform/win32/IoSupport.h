#pragma once

#include <cstddef>
#include <cstdint>

// Sector reads for the ISO 9660 reader, over a file descriptor of the
// optical drive or of a disc image. One shared transfer buffer and no lock:
// the reader serialises its reads.
class CIoSupport
{
public:
  static constexpr int SectorSize = 2048;
  static constexpr int RawSectorSize = 2352;
  static constexpr int Mode2Form2DataSize = 2324;

  // The first optical drive, read-only; -1 when it cannot be opened.
  static int OpenOpticalDevice();
  static void CloseCDROM(int device);

  // size bytes at a byte offset, without retries: the bytes read, -1 on
  // failure.
  static int64_t ReadBytes(int device, int64_t offset, char* buffer, size_t size);
  // Bytes read (2048), or -1 after five failed attempts (logged).
  static int ReadSector(int device, uint32_t sector, char* buffer);
  // The 2324 data bytes of a mode 2 form 2 sector, or -1 after five failed
  // attempts. A regular file is read as a raw image of 2352-byte sectors.
  static int ReadRawSector(int device, uint32_t sector, char* buffer);
};
