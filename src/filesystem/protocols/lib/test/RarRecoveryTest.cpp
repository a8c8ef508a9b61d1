// Recovery volumes: a set of ".rev" files is made here by an independent
// Reed-Solomon encoder (libfec: GF(256), polynomial 0x11D, first root
// alpha) over the stored ten-volume fixture; missing and damaged volumes
// are then rebuilt byte for byte when extraction needs them.

#include "filesystem/protocols/lib/RarCrc.h"
#include "filesystem/protocols/lib/RarPort.h"
#include "filesystem/protocols/lib/test/RarFixtures.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

// The header declares no C linkage of its own.
extern "C"
{
#include <fec.h>
}
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::CTempFolder;
using testsupport::ReadFile;

namespace
{

constexpr int VOLUMES = 10;
const char* const STEM = "rar_multivolume_uncompressed_files.part";

std::string VolumeName(int i)
{
  char name[16];
  std::snprintf(name, sizeof(name), "%02d", i + 1);
  return std::string(STEM) + name + ".rar";
}

class RarRecoveryTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    m_dir = rartest::FixtureDir();
    if (m_dir.empty())
      GTEST_SKIP() << "RAR fixtures not found: set PEMTAR_FIXTURES";
    for (int i = 0; i < VOLUMES; ++i)
    {
      m_originals.push_back(ReadFile(m_dir + "/" + VolumeName(i)));
      m_temp.Write(VolumeName(i), m_originals.back());
    }
  }

  // Writes parity volumes 1..parity (all of them unless some are left out)
  // in the new style (numbers in a checked tail) or the old (in the name).
  void MakeRecoverySet(int parity, bool oldStyle)
  {
    size_t longest = 0;
    for (const std::string& volume : m_originals)
      longest = std::max(longest, volume.size());
    void* rs = init_rs_char(8, 0x11D, 1, 1, parity, 255 - (VOLUMES + parity));
    ASSERT_NE(rs, nullptr);
    std::vector<std::string> revs(static_cast<size_t>(parity), std::string(longest, '\0'));
    std::vector<unsigned char> data(VOLUMES);
    std::vector<unsigned char> check(static_cast<size_t>(parity));
    for (size_t o = 0; o < longest; ++o)
    {
      for (int i = 0; i < VOLUMES; ++i)
      {
        const std::string& volume = m_originals[static_cast<size_t>(i)];
        data[static_cast<size_t>(i)] = o < volume.size() ? static_cast<unsigned char>(volume[o])
                                                         : 0;
      }
      encode_rs_char(rs, data.data(), check.data());
      for (int k = 0; k < parity; ++k)
        revs[static_cast<size_t>(k)][o] = static_cast<char>(check[static_cast<size_t>(k)]);
    }
    free_rs_char(rs);
    for (int k = 0; k < parity; ++k)
    {
      std::string& rev = revs[static_cast<size_t>(k)];
      char name[128];
      if (oldStyle)
      {
        std::snprintf(name, sizeof(name), "%s10_%d_%d.rev", STEM, parity, k + 1);
      }
      else
      {
        std::snprintf(name, sizeof(name), "%s%02d.rev", STEM, k + 1);
        rev[longest - 7] = static_cast<char>(VOLUMES - 1);
        rev[longest - 6] = static_cast<char>(parity - 1);
        rev[longest - 5] = static_cast<char>(k);
        const uint32_t crc = ~RarPort::RarCrc32(0xFFFFFFFF, rev.data(), longest - 4);
        for (int b = 0; b < 4; ++b)
          rev[longest - 4 + static_cast<size_t>(b)] = static_cast<char>(crc >> (8 * b));
      }
      m_temp.Write(name, rev);
    }
  }

  int Extract()
  {
    const std::string first = m_temp.Path(VolumeName(0));
    const std::string out = m_temp.Path("out");
    return RarPortExtract(first.c_str(), out.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  std::string m_dir;
  CTempFolder m_temp{"pemtar-rarrev"};
  std::vector<std::string> m_originals;
};

} // namespace

TEST_F(RarRecoveryTest, RebuildsMissingAndDamagedVolumes)
{
  struct Case
  {
    const char* label;
    int parity;
    bool oldStyle;
    std::vector<int> missing;
    std::vector<int> damaged;
  };
  const Case cases[] = {
      {"one missing, new style", 2, false, {2}, {}},
      // The shorter last volume comes out at its own length.
      {"the last missing", 2, false, {9}, {}},
      // A damaged volume is looked at when a missing one is rebuilt.
      {"one missing and a later one damaged", 2, false, {2}, {7}},
      {"one missing, old style", 1, true, {6}, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.label);
    SetUp();
    MakeRecoverySet(c.parity, c.oldStyle);
    if (c.oldStyle)
    {
      // Numbers out of range: skipped, the set is still read.
      m_temp.Write(std::string(STEM) + "200_100_1.rev", std::string(100, 'x'));
    }
    for (int i : c.missing)
      std::filesystem::remove(m_temp.Path(VolumeName(i)));
    std::string damagedBytes;
    for (int i : c.damaged)
    {
      damagedBytes = m_originals[static_cast<size_t>(i)];
      // Its marker: it no longer reads as a volume. (Its data is not
      // checked: a member that goes on in the next volume vouches for a
      // volume of these versions.)
      damagedBytes[1] = 'X';
      m_temp.Write(VolumeName(i), damagedBytes);
    }
    EXPECT_EQ(Extract(), 1);
    for (int i = 0; i < VOLUMES; ++i)
      EXPECT_TRUE(ReadFile(m_temp.Path(VolumeName(i))) == m_originals[static_cast<size_t>(i)])
          << VolumeName(i) << " is not the original";
    for (int i : c.damaged)
      EXPECT_TRUE(ReadFile(m_temp.Path(VolumeName(i) + ".bad")) == damagedBytes)
          << "the damaged volume is kept aside";
    for (const auto& entry : std::filesystem::directory_iterator(m_temp.Root()))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

TEST_F(RarRecoveryTest, RebuildsNothingWithoutParityEnough)
{
  // One parity volume for two missing ones: nothing is written, and the
  // extraction fails as without recovery volumes.
  MakeRecoverySet(1, false);
  std::filesystem::remove(m_temp.Path(VolumeName(2)));
  std::filesystem::remove(m_temp.Path(VolumeName(3)));
  EXPECT_EQ(Extract(), 0);
  EXPECT_FALSE(std::filesystem::exists(m_temp.Path(VolumeName(2))));
  EXPECT_FALSE(std::filesystem::exists(m_temp.Path(VolumeName(3))));
  for (const auto& entry : std::filesystem::directory_iterator(m_temp.Root()))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}
