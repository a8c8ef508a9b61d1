// The kit's files over the file system, as WireServices hands them to the
// kit: real files in a local folder, under special:// and inside a ZIP
// archive made by zip.

#include "network/upnp/VrinFile.h"
#include "application/ServiceWiring.h"
#include "compat/upnp/UPnPKit.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace
{
class VrinFileTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    WireServices();
    m_local = Write("temp/movie.txt", m_content);
    const std::string archive = Path("temp/pack.zip");
    // zip reads the file from disk, so it has to be written before this. The -j option drops the
    // directories, which makes the member plain "movie.txt", the name the archive path below asks
    // for. A failing zip ends the set-up here.
    ASSERT_EQ(testsupport::RunTool({"zip", "-q", "-j", archive, m_local}), 0);
    m_zipped = PathUtils::CreateArchivePath("zip", CURL(archive), "movie.txt").Get();
  }

  // Twenty different characters, so a read from a wrong offset cannot match by chance.
  const std::string m_content = "0123456789abcdefghij";
  std::string m_local;
  std::string m_zipped;
};

// Reads on from the stream's current position. Whatever code other than success comes back ends
// the loop, so a caller that cares how the stream ended has to ask once more itself.
std::string ReadAll(NPT_InputStream& stream)
{
  std::string data;
  // Smaller than the content on purpose: the 8 bytes left after a seek to 12 need at least two
  // reads.
  char buffer[7];
  size_t read = 0;
  while (stream.Read(buffer, sizeof(buffer), &read) == NPT_SUCCESS)
    data.append(buffer, read);
  return data;
}
} // namespace

// The same bytes from each kind of path, and the stream's size, seek,
// position, what is left, and the end answered as NPT_ERROR_EOS with 0 bytes.
TEST_F(VrinFileTest, EachPathKindReadsThroughTheFileSystem)
{
  for (const std::string& path : {m_local, std::string("special://temp/movie.txt"), m_zipped})
  {
    SCOPED_TRACE(path);
    std::string loaded;
    EXPECT_EQ(NPT_File::Load(path, loaded), NPT_SUCCESS);
    EXPECT_EQ(loaded, m_content);

    NPT_InputStreamReference stream;
    {
      NPT_File file(path);
      ASSERT_EQ(file.Open(NPT_FILE_OPEN_MODE_READ), NPT_SUCCESS);
      ASSERT_EQ(file.GetInputStream(stream), NPT_SUCCESS);
    }
    // The stream keeps the file open after the NPT_File is gone.
    uint64_t value = 0;
    EXPECT_EQ(stream->GetSize(value), NPT_SUCCESS);
    EXPECT_EQ(value, m_content.size());
    // Offset 12 is the letter c, so Tell must answer 12, GetAvailable 20 - 12 = 8, and the rest
    // must read "cdefghij".
    ASSERT_EQ(stream->Seek(12), NPT_SUCCESS);
    EXPECT_EQ(stream->Tell(value), NPT_SUCCESS);
    EXPECT_EQ(value, 12u);
    EXPECT_EQ(stream->GetAvailable(value), NPT_SUCCESS);
    EXPECT_EQ(value, m_content.size() - 12);
    EXPECT_EQ(ReadAll(*stream), m_content.substr(12));
    char byte = 0;
    // Starts at a value no one-byte read can give, so the 0 expected below proves that the call
    // sets the count at the end too.
    size_t read = 99;
    EXPECT_EQ(stream->Read(&byte, 1, &read), NPT_ERROR_EOS);
    EXPECT_EQ(read, 0u);
    // A null buffer is told apart from the end: the stream is already used up here, yet the answer
    // is about the parameter.
    EXPECT_EQ(stream->Read(nullptr, 1, &read), NPT_ERROR_INVALID_PARAMETERS);
  }
}

// What Open and the stream requests answer when they cannot serve.
TEST_F(VrinFileTest, RefusalsAnswerTheKitsCodes)
{
  // One row per refusal, with the codes expected from Open, GetInputStream and GetOutputStream in
  // that order. When Open fails, both requests must say that the file is not open; when it
  // succeeds, only the direction left out of the mode is refused.
  struct
  {
    const char* name;
    std::string path;
    unsigned int mode;
    int open;
    int input;
    int output;
  } cases[] = {
      {"no file system for it", "nosuchprotocol://host/file", NPT_FILE_OPEN_MODE_READ,
       NPT_ERROR_NO_SUCH_FILE, NPT_ERROR_FILE_NOT_OPEN, NPT_ERROR_FILE_NOT_OPEN},
      {"missing", Path("temp/missing.txt"), NPT_FILE_OPEN_MODE_READ, NPT_ERROR_NO_SUCH_FILE,
       NPT_ERROR_FILE_NOT_OPEN, NPT_ERROR_FILE_NOT_OPEN},
      {"standard input", "@STDIN", NPT_FILE_OPEN_MODE_READ, NPT_ERROR_FILE_NOT_READABLE,
       NPT_ERROR_FILE_NOT_OPEN, NPT_ERROR_FILE_NOT_OPEN},
      {"standard output", "@STDOUT", NPT_FILE_OPEN_MODE_WRITE, NPT_ERROR_FILE_NOT_WRITABLE,
       NPT_ERROR_FILE_NOT_OPEN, NPT_ERROR_FILE_NOT_OPEN},
      {"standard error", "@STDERR", NPT_FILE_OPEN_MODE_WRITE, NPT_ERROR_FILE_NOT_WRITABLE,
       NPT_ERROR_FILE_NOT_OPEN, NPT_ERROR_FILE_NOT_OPEN},
      {"read only", m_local, NPT_FILE_OPEN_MODE_READ, NPT_SUCCESS, NPT_SUCCESS,
       NPT_ERROR_FILE_NOT_WRITABLE},
      {"write only", Path("temp/out.txt"), NPT_FILE_OPEN_MODE_WRITE, NPT_SUCCESS,
       NPT_ERROR_FILE_NOT_READABLE, NPT_SUCCESS},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    NPT_File file(c.path);
    EXPECT_EQ(file.Open(c.mode), c.open);
    NPT_InputStreamReference input;
    NPT_OutputStreamReference output;
    EXPECT_EQ(file.GetInputStream(input), c.input);
    // A refused request must leave the reference null, not half set.
    EXPECT_EQ(input != nullptr, c.input == NPT_SUCCESS);
    EXPECT_EQ(file.GetOutputStream(output), c.output);
    if (c.open == NPT_SUCCESS)
    {
      // Only a file that did open can refuse a second Open in this way.
      EXPECT_EQ(file.Open(c.mode), NPT_ERROR_FILE_ALREADY_OPEN);
    }
    // Close is expected to succeed in the rows where Open failed as well.
    EXPECT_EQ(file.Close(), NPT_SUCCESS);
  }
}

// Write with truncate empties the file first; without it (the kit's
// appending log) nothing is overwritten by the open itself.
TEST_F(VrinFileTest, WritingGoesThroughOpenForWrite)
{
  // Longer than what is written next: without the truncation the result would be "newold and long
  // line".
  const std::string path = Write("temp/log.txt", "an old and long line");
  {
    NPT_File file(path);
    ASSERT_EQ(file.Open(NPT_FILE_OPEN_MODE_READ | NPT_FILE_OPEN_MODE_WRITE |
                        NPT_FILE_OPEN_MODE_CREATE | NPT_FILE_OPEN_MODE_TRUNCATE),
              NPT_SUCCESS);
    NPT_OutputStreamReference output;
    ASSERT_EQ(file.GetOutputStream(output), NPT_SUCCESS);
    size_t written = 0;
    EXPECT_EQ(output->Write("new", 3, &written), NPT_SUCCESS);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(output->Flush(), NPT_SUCCESS);
  }
  // Read only after the block has ended, when both the stream and the file object are gone.
  EXPECT_EQ(testsupport::ReadFile(path), "new");
  const std::string created = Path("temp/fresh.txt");
  {
    NPT_File file(created);
    // This test has not made the file before, and the mode carries no create flag, yet the open is
    // expected to succeed and make it.
    ASSERT_EQ(file.Open(NPT_FILE_OPEN_MODE_WRITE | NPT_FILE_OPEN_MODE_TRUNCATE), NPT_SUCCESS);
    NPT_OutputStreamReference output;
    ASSERT_EQ(file.GetOutputStream(output), NPT_SUCCESS);
    // The count of written bytes is optional; null is accepted.
    EXPECT_EQ(output->Write("made", 4, nullptr), NPT_SUCCESS);
  }
  EXPECT_EQ(testsupport::ReadFile(created), "made");
}

// Compares the kit's answers with what stat says about the same file, then asks about a directory,
// a missing path and a null result.
TEST_F(VrinFileTest, GetInfoTellsTypeSizeAndTime)
{
  struct stat status = {};
  ASSERT_EQ(stat(m_local.c_str(), &status), 0);
  NPT_FileInfo info;
  ASSERT_EQ(NPT_File::GetInfo(m_local, &info), NPT_SUCCESS);
  EXPECT_EQ(info.m_Type, NPT_FileInfo::FILE_TYPE_REGULAR);
  EXPECT_EQ(info.m_Size, m_content.size());
  // The kit's time is in nanoseconds and built from whole seconds: 1700000000 s becomes
  // 1700000000000000000. The cast comes before the multiplication so that it is done in 64 bits.
  EXPECT_EQ(info.m_ModificationTime, static_cast<uint64_t>(status.st_mtime) * 1000000000ULL);

  ASSERT_EQ(NPT_File::GetInfo(Path("temp"), &info), NPT_SUCCESS);
  EXPECT_EQ(info.m_Type, NPT_FileInfo::FILE_TYPE_DIRECTORY);
  EXPECT_EQ(NPT_File::GetInfo(Path("temp/missing.txt"), &info), NPT_ERROR_NO_SUCH_FILE);
  // The file exists, so the failure comes from the null result pointer alone.
  EXPECT_EQ(NPT_File::GetInfo(m_local, nullptr), NPT_FAILURE);
}
