#include "core/Variant.h"
#include "filesystem/DirectoryPromptServices.h"
#include "filesystem/IDirectory.h"
#include "filesystem/IFile.h"
#include "paths/URL.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace
{

// A memory file that leaves every optional slot at its default.
class CMemoryFile : public XFILE::IFile
{
public:
  explicit CMemoryFile(std::string data) : m_data(std::move(data)) {}
  bool Open(const CURL&) override { return true; }
  bool Exists(const CURL&) override { return true; }
  int Stat(const CURL&, struct stat*) override { return -1; }
  using XFILE::IFile::Stat;
  ssize_t Read(void* buffer, size_t size) override
  {
    const size_t n = std::min(size, m_data.size() - m_position);
    std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return static_cast<ssize_t>(n);
  }
  int64_t Seek(int64_t position, int whence) override
  {
    const int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(m_position)
                         : whence == SEEK_END ? static_cast<int64_t>(m_data.size())
                                              : 0;
    if (base + position < 0)
      return -1;
    m_position = static_cast<size_t>(base + position);
    return base + position;
  }
  void Close() override {}
  int64_t GetPosition() override { return static_cast<int64_t>(m_position); }
  int64_t GetLength() override { return static_cast<int64_t>(m_data.size()); }

private:
  std::string m_data;
  size_t m_position = 0;
};

class CTestDirectory : public XFILE::IDirectory
{
public:
  bool GetDirectory(const CURL&, CFileItemList&) override { return false; }
  using XFILE::IDirectory::GetKeyboardInput;
  using XFILE::IDirectory::RequireAuthentication;
  const std::string& Mask() const { return m_strFileMask; }
};

struct Prompts
{
  static inline bool confirm = false;
  static inline std::string typed;
  static inline std::string heading;
  static inline std::string url;
  static inline int okShown = 0;
};

class DirectoryRequirements : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Prompts::confirm = false;
    Prompts::okShown = 0;
    DirectoryPromptServices services;
    services.showKeyboard = [](const CVariant& heading, std::string& input) {
      Prompts::heading = heading.asString();
      input = Prompts::typed;
      return Prompts::confirm;
    };
    services.promptForAuthentication = [](const CURL& url) {
      Prompts::url = url.Get();
      return Prompts::confirm;
    };
    services.showOK = [](const CVariant&, const CVariant&, const CVariant&, const CVariant&) {
      ++Prompts::okShown;
    };
    CServiceStore<DirectoryPromptServices>::Install(services);
  }

  testsupport::CScopedServices<DirectoryPromptServices> m_prompts;
};

} // namespace

TEST(IFileDefaults, OptionalSlots)
{
  CMemoryFile file("data");
  const CURL url("/tmp/x");
  EXPECT_FALSE(file.OpenForWrite(url, true));
  EXPECT_EQ(file.Write("x", 1), -1);
  EXPECT_EQ(file.Truncate(0), -1);
  EXPECT_EQ(file.GetChunkSize(), 0);
  EXPECT_FALSE(file.CanSkipToNext());
  EXPECT_FALSE(file.Delete(url));
  EXPECT_FALSE(file.Rename(url, url));
  EXPECT_FALSE(file.SetHidden(url, true));
  EXPECT_EQ(file.IoControl(XFILE::IoSeekPossible, nullptr), -1);
  EXPECT_EQ(file.GetContent(), "application/octet-stream");
  EXPECT_EQ(file.GetContentCharset(), "");

  struct stat record;
  std::memset(&record, 0xAB, sizeof(record));
  errno = 0;
  EXPECT_EQ(file.Stat(&record), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(record.st_size, 0);
  EXPECT_EQ(record.st_mode, 0u);
}

TEST(IFileDefaults, LineReaderKeepsTheTerminatorAndSkipsItsPair)
{
  struct Case
  {
    const char* data;
    const char* lines[4];
  };
  const Case cases[] = {
      {"ab\r\ncd", {"ab\r", "cd"}},
      {"ab\n\rcd\n", {"ab\n", "cd\n"}},
      {"a\n\nb", {"a\n", "\n", "b"}},
      {"one\rtwo", {"one\r", "two"}},
  };
  for (const Case& c : cases)
  {
    CMemoryFile file(c.data);
    char line[32];
    int n = 0;
    for (; n < 4 && c.lines[n]; ++n)
    {
      ASSERT_TRUE(file.ReadString(line, sizeof(line))) << c.data << " line " << n;
      EXPECT_STREQ(line, c.lines[n]) << c.data;
    }
    EXPECT_FALSE(file.ReadString(line, sizeof(line))) << c.data;
  }

  CMemoryFile file("ab\r\ncd");
  char line[8];
  ASSERT_TRUE(file.ReadString(line, sizeof(line)));
  EXPECT_EQ(file.GetPosition(), 4) << "the position stops at the c";

  // A line longer than the room comes in parts.
  CMemoryFile longLine("abcdefgh\n");
  char part[4];
  ASSERT_TRUE(longLine.ReadString(part, sizeof(part)));
  EXPECT_STREQ(part, "abc");
  EXPECT_FALSE(longLine.ReadString(part, 1));
}

TEST(IDirectoryMask, ExtensionAndDiscFileRules)
{
  struct Case
  {
    const char* mask;
    const char* path;
    bool allowed;
  };
  const Case cases[] = {
      {"", "/music/anything.xyz", true},
      {".mp3|", "/music/a.MP3", true},
      {".mp3|", "/music/a.ogg", false},
      {".mp3|", "/music/mp3", false},
      {".ifo|", "/dvd/VIDEO_TS/VIDEO_TS.IFO", true},
      {".ifo|", "/dvd/VIDEO_TS/vts_01_0.ifo", true},
      {".ifo|", "/dvd/VIDEO_TS/vts_01_1.ifo", false},
      {".ifo|", "/dvd/VIDEO_TS/vts_1_0.ifo", false},
      {".dat|", "/vcd/MPEGAV/AVSEQ01.DAT", true},
      {".dat|", "/vcd/MPEGAV/MUSIC001.DAT", true},
      {".dat|", "/vcd/MPEGAV/ITEM0001.DAT", true},
      {".dat|", "/vcd/MPEGAV/avseq1.dat", false},
      {".dat|", "/vcd/MPEGAV/other.dat", false},
      {".MP3|.Flac", "smb://host/share/x.flac", true},
      // Options and protocol options are no part of the file name.
      {".mp3|", "http://host/a.mp3?x=1", true},
      {".mp3|", "http://host/a.mp3|User-Agent=b.ogg", true},
      {".mp3|", "http://host/a.ogg?x=.mp3", false},
      // Without a scheme all of it is the file name, '?' and '|' too.
      {".mp3|", "/music/a.mp3?x=1", false},
      {".mp3|", "/music/a.mp3|b.ogg", false},
      {".mp3|", "://a.mp3", true},
      {".mp3|", "C:\\music\\A.Mp3", true},
      {".mp3|", "/music/a.mp3.part", false},
      {".mp3|", "/music/a.b/mp3", false},
      {".tar.gz|", "/files/a.GZ", true},
      {".mp3|.m4a|.flac|.ogg|.oga|.wav|.wma|.ape|.mpc|.aac|.ac3|.dts|.opus|.cue", "/m/b.CUE", true},
      {".mp3|.m4a|.flac|.ogg|.oga|.wav|.wma|.ape|.mpc|.aac|.ac3|.dts|.opus|.cue", "/m/b.cu", false},
      {".mp3|.m4a|.flac|.ogg|.oga|.wav|.wma|.ape|.mpc|.aac|.ac3|.dts|.opus|.cue", "/m/bmp3", false},
  };
  for (const Case& c : cases)
  {
    CTestDirectory directory;
    directory.SetMask(c.mask);
    EXPECT_EQ(directory.IsAllowed(CURL(c.path)), c.allowed) << c.mask << " " << c.path;
    // A listing tests its paths without making URLs of them.
    EXPECT_EQ(directory.IsAllowedPath(c.path), c.allowed) << c.mask << " " << c.path;
  }

  // Masks come and go on one object and across objects (more of them than
  // a thread keeps ready); each answers by its own entries.
  const std::pair<std::string, std::string> masks[] = {
      {".mp3|.ogg", "ogg"}, {".flac", "flac"}, {".OGG|.WAV", "wav"}, {".wav|.mp3", "mp3"},
      {".ape", "ape"},      {".m4a|", "m4a"},  {".mp3|.ogg", "ogg"}, {".Flac", "flac"},
  };
  CTestDirectory reused;
  for (int round = 0; round < 2; ++round)
  {
    for (const auto& [mask, kind] : masks)
    {
      CTestDirectory fresh;
      for (CTestDirectory* directory : {&reused, &fresh})
      {
        directory->SetMask(mask);
        EXPECT_TRUE(directory->IsAllowedPath("/m/a." + kind)) << mask;
        EXPECT_FALSE(directory->IsAllowedPath("/m/a.aac")) << mask;
      }
    }
  }

  CTestDirectory directory;
  directory.SetMask(".MP3|.OGG");
  EXPECT_EQ(directory.Mask(), ".mp3|.ogg|");
  directory.SetMask("");
  EXPECT_EQ(directory.Mask(), "");
  EXPECT_EQ(directory.GetCacheType(CURL("/x")), XFILE::LISTING_CACHE_ON_REQUEST);
  EXPECT_FALSE(directory.AllowAll());
  EXPECT_FALSE(directory.Create(CURL("/x")));
  EXPECT_FALSE(directory.Exists(CURL("/x")));
  EXPECT_FALSE(directory.Remove(CURL("/x")));
  EXPECT_EQ(directory.GetProgress(), 0.0f);
}

TEST_F(DirectoryRequirements, KeyboardInputIsAskedOnceAndThenFound)
{
  CTestDirectory directory;
  std::string input;
  EXPECT_FALSE(directory.GetKeyboardInput(CVariant("Search"), input));

  Prompts::confirm = true;
  Prompts::typed = "needle";
  EXPECT_TRUE(directory.ProcessRequirements());
  EXPECT_EQ(Prompts::heading, "Search");
  EXPECT_TRUE(directory.GetKeyboardInput(CVariant("Search"), input));
  EXPECT_EQ(input, "needle");

  // Cancelled: the record is cleared and the next call asks again.
  CTestDirectory other;
  EXPECT_FALSE(other.GetKeyboardInput(CVariant("Search"), input));
  Prompts::confirm = false;
  EXPECT_FALSE(other.ProcessRequirements());
  EXPECT_FALSE(other.ProcessRequirements()) << "nothing pending any more";
  input.clear();
  EXPECT_FALSE(other.GetKeyboardInput(CVariant("Search"), input));
  EXPECT_TRUE(input.empty());
}

TEST_F(DirectoryRequirements, AuthenticationAndErrors)
{
  CTestDirectory directory;
  directory.RequireAuthentication(CURL("smb://user:pass@host/share/"));
  Prompts::confirm = true;
  EXPECT_TRUE(directory.ProcessRequirements());
  EXPECT_EQ(Prompts::url, "smb://user:pass@host/share/");
  EXPECT_FALSE(directory.ProcessRequirements()) << "cleared after the prompt";

  directory.RequireAuthentication(CURL("smb://host/share/"));
  Prompts::confirm = false;
  EXPECT_FALSE(directory.ProcessRequirements());

  // Without a GUI every requirement is answered as cancelled.
  CServiceStore<DirectoryPromptServices>::Install({});
  directory.RequireAuthentication(CURL("smb://host/share/"));
  EXPECT_FALSE(directory.ProcessRequirements());
  std::string input;
  EXPECT_FALSE(directory.GetKeyboardInput(CVariant("Search"), input));
  EXPECT_FALSE(directory.ProcessRequirements());
  EXPECT_FALSE(directory.GetKeyboardInput(CVariant("Search"), input));
}
