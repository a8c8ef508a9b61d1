/*
 * Ordinary files stand in for discs while both sector readers are checked for offset, length and
 * failure, which the cooked reader logs and the raw one does not.
 */
#include "platform/win32/IoSupport.h"

#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{

// Closes the descriptor at the end of the test.
struct Descriptor
{
  // Owns the descriptor. Opening may fail and leave -1, so the tests check fd before reading; the
  // destructor also runs when an ASSERT returns early.
  explicit Descriptor(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Descriptor()
  {
    if (fd >= 0)
      close(fd);
  }
  int fd;
};

// Repeatable bytes to compare with: seed 1 gives 1, 32, 63 and so on, each sum cut to its low
// eight bits.
std::string Pattern(size_t size, int seed)
{
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed)) & 0xff);
  return bytes;
}

TEST(IoSupportTest, CookedSectorsOfAnImage)
{
  testsupport::CTempFolder folder("pemtar-io");
  const std::string image = Pattern(3 * CIoSupport::SectorSize, 1);
  const Descriptor disc(folder.Write("disc.iso", image));
  ASSERT_GE(disc.fd, 0);

  char buffer[CIoSupport::SectorSize];
  EXPECT_EQ(CIoSupport::ReadSector(disc.fd, 2, buffer), CIoSupport::SectorSize);
  EXPECT_EQ(std::string(buffer, sizeof(buffer)), image.substr(2 * CIoSupport::SectorSize));

  // Sectors count from 0, so 3 is the first one past the image; the next number lies near the top
  // of the 32-bit range, and -1 is no descriptor.
  const struct
  {
    int fd;
    uint32_t sector;
  } failing[] = {{disc.fd, 3}, {disc.fd, 0xFFFFFFF0u}, {-1, 0}};
  for (const auto& c : failing)
  {
    testsupport::CLogCapture log;
    EXPECT_EQ(CIoSupport::ReadSector(c.fd, c.sector, buffer), -1);
    EXPECT_EQ(log.Count("CIoSupport::ReadSector: CD Read error"), 1u) << "once, after five tries";
  }
}

TEST(IoSupportTest, RawSectorsGiveTheirMode2Data)
{
  testsupport::CTempFolder folder("pemtar-io");
  const std::string raw = Pattern(2 * CIoSupport::RawSectorSize, 7);
  const Descriptor disc(folder.Write("disc.bin", raw));
  ASSERT_GE(disc.fd, 0);

  char buffer[CIoSupport::Mode2Form2DataSize];
  EXPECT_EQ(CIoSupport::ReadRawSector(disc.fd, 1, buffer), CIoSupport::Mode2Form2DataSize);
  // In a raw Mode 2 sector the data follows 24 bytes of sync, header and subheader.
  EXPECT_EQ(std::string(buffer, sizeof(buffer)),
            raw.substr(CIoSupport::RawSectorSize + 24, CIoSupport::Mode2Form2DataSize));

  testsupport::CLogCapture log;
  EXPECT_EQ(CIoSupport::ReadRawSector(disc.fd, 2, buffer), -1);
  EXPECT_EQ(CIoSupport::ReadRawSector(-1, 0, buffer), -1);
  EXPECT_EQ(log.Count("CIoSupport"), 0u) << "raw reads fail silently";
}

} // namespace
