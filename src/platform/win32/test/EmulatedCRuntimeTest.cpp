/*
 * Drives the C library calls that emulated libraries make: streams, descriptors, console output,
 * file status, full paths, directory searches, folders and signals. A file opened by dll_fopen or
 * dll_open takes one of MaxFiles slots, and its stream and descriptor are two handles on that slot
 * with one shared position. Descriptors outside the emulated range belong to the system, except
 * that the console's are refused for input and output and console text goes to the log. The slots
 * outlive a single test, so each test has to close what it opens, and the fixture checks this at
 * the end.
 */
#include "platform/win32/EmulatedCRuntime.h"
#include "testsupport/VfsWiring.h"

#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using testsupport::CTempFolder;
using testsupport::ReadFile;

// Builds an expected log line at run time, because the values of the O_ flags differ between
// platforms. Text beyond 127 characters would be cut.
std::string Formatted(const char* format, int value)
{
  char text[128];
  snprintf(text, sizeof(text), format, value);
  return text;
}

class EmulatedCRuntimeTest : public ::testing::Test
{
protected:
  // Done once for the suite, before the first test opens a file.
  static void SetUpTestSuite() { testsupport::WireVfs(); }
  void SetUp() override
  {
    ASSERT_TRUE(m_temp.IsValid());
    CSpecialPaths::SetTempPath(m_temp.Folder());
  }
  void TearDown() override
  {
    CSpecialPaths::SetTempPath("");
    // A slot left taken would reduce what later tests can open, so the leak is reported in the
    // test that caused it.
    EXPECT_EQ(EmulatedCRuntime::OpenFileCount(), 0) << "a test left a file open";
  }

  CTempFolder m_temp{"pemtar-crt"};
};

TEST_F(EmulatedCRuntimeTest, FopenModesReadWriteTruncateAndAppend)
{
  // Each row gives a mode, whether it creates a missing file, and what "old\n" becomes once "new"
  // is written. "r" refuses the write; "r+" overwrites three bytes and keeps the newline, giving
  // "new\n"; "w" empties the file first; "a" adds after the newline.
  const struct
  {
    const char* mode;
    bool opensMissing;
    const char* afterWrite;
  } cases[] = {
      {"r", false, "old\n"},   {"rb", false, "old\n"},   {"r+", false, "new\n"},
      {"w", true, "new"},      {"wb", true, "new"},      {"w+", true, "new"},
      {"a", true, "old\nnew"}, {"ab", true, "old\nnew"}, {"a+", true, "old\nnew"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.mode);
    const std::string path = m_temp.Write("file.txt", "old\n");
    FILE* stream = dll_fopen(path.c_str(), c.mode);
    ASSERT_NE(stream, nullptr);
    // The result is not checked, since the write fails by design in the read-only modes; the
    // file's content decides.
    dll_fputs("new", stream);
    EXPECT_EQ(dll_fclose(stream), 0);
    EXPECT_EQ(ReadFile(path), c.afterWrite);

    const std::string missing = m_temp.Path("missing.txt");
    // The "w" and "a" rows create this file, so it must go before the next mode is tried.
    std::filesystem::remove(missing);
    FILE* created = dll_fopen(missing.c_str(), c.mode);
    EXPECT_EQ(created != nullptr, c.opensMissing);
    if (created)
      dll_fclose(created);
  }
}

TEST_F(EmulatedCRuntimeTest, AppendWritesAtTheEndAfterReadingAnywhere)
{
  const std::string path = m_temp.Write("log.txt", "one\n");
  FILE* stream = dll_fopen(path.c_str(), "a+");
  ASSERT_NE(stream, nullptr);
  dll_rewind(stream);
  char line[16] = {};
  ASSERT_NE(dll_fgets(line, sizeof(line), stream), nullptr);
  EXPECT_STREQ(line, "one\n");
  // The position is moved to 1 on purpose: a write landing there would leave "otwo\n", while
  // append mode must add at the end whatever the position. C also asks for a seek between reading
  // and writing one stream.
  dll_fseek(stream, 1, SEEK_SET);
  EXPECT_EQ(dll_fwrite("two\n", 1, 4, stream), 4u);
  dll_fclose(stream);
  EXPECT_EQ(ReadFile(path), "one\ntwo\n");
}

TEST_F(EmulatedCRuntimeTest, StreamReadingAndPositions)
{
  const std::string path = m_temp.Write("data.txt", "ab\ncd\n");
  FILE* stream = dll_fopen(path.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  const int fd = dll_fileno(stream);
  EXPECT_GE(fd, EmulatedCRuntime::FirstDescriptor);
  EXPECT_LT(fd, EmulatedCRuntime::FirstDescriptor + EmulatedCRuntime::MaxFiles);
  // The descriptor already has a stream, so the same one comes back and no second slot is used.
  EXPECT_EQ(dll_fdopen(fd, "r"), stream);

  EXPECT_EQ(dll_getc(stream), 'a');
  EXPECT_EQ(dll_ftell64(stream), 1);
  EXPECT_EQ(dll_ungetc('a', stream), 'a');
  EXPECT_EQ(dll_getc(stream), 'a');
  // One byte has been read, so pushing back moves the position from 1 to 0. The next three bytes
  // are then the pushed 'X' followed by "b\n" from the file, which leaves the position at 3.
  EXPECT_EQ(dll_ungetc('X', stream), 'X') << "a different character comes back on the next read";
  char buffer[8] = {};
  EXPECT_EQ(dll_fread(buffer, 1, 3, stream), 3u);
  EXPECT_EQ(std::string(buffer, 3), "Xb\n");

  int64_t position = 0;
  EXPECT_EQ(dll_fgetpos(stream, &position), 0);
  EXPECT_EQ(position, 3);
  char line[8] = {};
  EXPECT_STREQ(dll_fgets(line, sizeof(line), stream), "cd\n");
  // The end is reported as soon as the last byte has been read. The C library would still answer 0
  // here, because fgets stopped at the newline without trying to read further.
  EXPECT_EQ(dll_feof(stream), 1);
  EXPECT_EQ(dll_fgets(line, sizeof(line), stream), nullptr);
  EXPECT_EQ(dll_getc(stream), EOF);
  // Going back to 3 clears the end state and leaves "cd\n" to read: three bytes hold one whole
  // item of two.
  EXPECT_EQ(dll_fsetpos(stream, &position), 0);
  EXPECT_EQ(dll_feof(stream), 0);
  EXPECT_EQ(dll_fread(buffer, 2, 4, stream), 1u) << "whole items only";
  EXPECT_EQ(dll_fread(buffer, 0, 4, stream), 0u);
  EXPECT_EQ(dll_ferror(stream), 0);
  EXPECT_EQ(dll_fseek(stream, -2, SEEK_END), 0);
  // Two before the end of six bytes is 4, and the descriptor calls see the position that was set
  // through the stream.
  EXPECT_EQ(dll_lseek(fd, 0, SEEK_CUR), 4);
  EXPECT_EQ(dll_telli64(fd), 4);
  dll_rewind(stream);
  EXPECT_EQ(dll_tell(fd), 0);

  EmulatedStat32 status;
  EXPECT_EQ(dll_fstat(fd, &status), 0);
  EXPECT_EQ(status.size, 6);
  EXPECT_EQ(dll_fclose(stream), 0);
  EXPECT_EQ(ReadFile(path), "ab\ncd\n") << "a pushed-back character never reaches the file";
  EXPECT_EQ(dll_fclose(stream), -1) << "closed already";
}

TEST_F(EmulatedCRuntimeTest, ReopeningAndStreamsOfDescriptors)
{
  testsupport::CLogCapture log;
  const std::string first = m_temp.Write("first.txt", "1");
  const std::string second = m_temp.Path("second.txt");

  FILE* stream = nullptr;
  EXPECT_EQ(dll_fopen_s(nullptr, first.c_str(), "r"), EINVAL);
  EXPECT_EQ(dll_fopen_s(&stream, first.c_str(), nullptr), EINVAL);
  ASSERT_EQ(dll_fopen_s(&stream, first.c_str(), "r"), 0);

  const int fd = dll_fileno(stream);
  // Asking for another mode does not reopen anything: the same stream comes back and the mismatch
  // is only logged. 0x0 is O_RDONLY, from the "r" it was opened with.
  EXPECT_EQ(dll_fdopen(fd, "w"), stream);
  EXPECT_TRUE(log.Has(
      Formatted("dll_fdopen - mode 0x%x differs from fd mode 0x0", O_WRONLY | O_CREAT | O_TRUNC)));

  // The old slot is released as part of reopening, so only the returned stream has to be closed
  // afterwards.
  FILE* reopened = dll_freopen(second.c_str(), "w", stream);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(EmulatedCRuntime::OpenFileCount(), 1) << "the first file was closed";
  dll_fputs("2", reopened);
  EXPECT_EQ(dll_fclose(reopened), 0);
  EXPECT_EQ(ReadFile(second), "2");

  // Reopening starts by closing the old stream. The console's cannot be closed, so the failure is
  // logged under dll_fclose and the result is null.
  EXPECT_EQ(dll_freopen(second.c_str(), "r", stdout), nullptr);
  EXPECT_TRUE(log.Has("dll_fclose emulated function failed"));
  EXPECT_EQ(dll_fdopen(1, "w"), nullptr);
  EXPECT_TRUE(log.Has("msvcrt.dll incomplete function _fdopen(...) called"));
  EXPECT_EQ(dll_fileno(stdout), 1);
  EXPECT_EQ(dll_fclose(nullptr), EOF) << "refused, not handed on to crash";
  // &errno merely supplies the address of an int for %d.
  EXPECT_EQ(dll_fscanf(stdin, "%d", &errno), -1);
  EXPECT_TRUE(log.Has("dll_fscanf is not implemented"));
}

TEST_F(EmulatedCRuntimeTest, TheFiftyFirstFileIsRefusedAndLeavesNothingOpen)
{
  const std::string path = m_temp.Write("shared.txt", "x");
  std::vector<FILE*> streams;
  // Slots are counted per open and not per path, so opening one file repeatedly is enough to fill
  // the table.
  for (int i = 0; i < EmulatedCRuntime::MaxFiles; ++i)
  {
    streams.push_back(dll_fopen(path.c_str(), "r"));
    ASSERT_NE(streams.back(), nullptr) << i;
  }
  EXPECT_EQ(dll_fopen(path.c_str(), "r"), nullptr);
  EXPECT_EQ(dll_open(path.c_str(), O_RDONLY), -1);
  // Both refused opens must give back whatever they had begun to take, or the count would be off.
  EXPECT_EQ(EmulatedCRuntime::OpenFileCount(), EmulatedCRuntime::MaxFiles);
  for (FILE* stream : streams)
    EXPECT_EQ(dll_fclose(stream), 0);
}

TEST_F(EmulatedCRuntimeTest, DescriptorsOfTheConsoleFreeSlotsAndTheSystem)
{
  testsupport::CLogCapture log;
  char byte = 0;
  // Cleared first, so that EBADF can only come from the call below.
  errno = 0;
  EXPECT_EQ(dll_read(0, &byte, 1), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(log.Has("dll_read emulated function failed"));
  EXPECT_EQ(dll_write(1, "x", 1), -1);
  EXPECT_EQ(dll_close(2), -1);
  EXPECT_EQ(dll_lseeki64(0, 0, SEEK_SET), -1);

  // A free emulated descriptor never reaches the system, and is not logged.
  log.TakeText();
  // No file is open in this test, so the last slot's descriptor lies in the emulated range but
  // belongs to nothing.
  const int freeDescriptor = EmulatedCRuntime::FirstDescriptor + EmulatedCRuntime::MaxFiles - 1;
  EXPECT_EQ(dll_read(freeDescriptor, &byte, 1), -1);
  EXPECT_EQ(dll_close(freeDescriptor), -1);
  // The console failures above logged this same phrase, so only text captured since the previous
  // TakeText may count.
  EXPECT_EQ(log.TakeText().find("emulated function failed"), std::string::npos);

  // These descriptors come from the system itself, so reading, writing and closing are handed on
  // to it.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_EQ(dll_write(pipeEnds[1], "hi", 2), 2);
  char text[2] = {};
  EXPECT_EQ(dll_read(pipeEnds[0], text, 2), 2);
  EXPECT_EQ(std::string(text, 2), "hi");
  EXPECT_EQ(dll_close(pipeEnds[0]), 0);
  EXPECT_EQ(dll_close(pipeEnds[1]), 0);

  const std::string written = m_temp.Path("by-descriptor.bin");
  const int fd = dll_open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
  ASSERT_GE(fd, EmulatedCRuntime::FirstDescriptor);
  EXPECT_EQ(dll_write(fd, "abc", 3), 3);
  EXPECT_EQ(dll_close(fd), 0);
  EXPECT_EQ(ReadFile(written), "abc");
  EXPECT_EQ(dll_open(m_temp.Path("absent").c_str(), O_RDONLY), -1);
}

TEST_F(EmulatedCRuntimeTest, ConsoleOutputGoesToTheLog)
{
  testsupport::CLogCapture log;
  const char* seven = "a\nbc\r\nd";
  EXPECT_EQ(dll_fprintf(stdout, "%s", seven), 7);
  EXPECT_TRUE(log.Has("  msg: a"));

  EXPECT_EQ(dll_puts(""), -1);
  EXPECT_EQ(dll_puts("line\n"), 0);
  EXPECT_TRUE(log.Has("  msg: line"));
  EXPECT_EQ(dll_fputs("put", stderr), 0);
  EXPECT_TRUE(log.Has("  msg: put"));
  EXPECT_EQ(dll_fwrite("raw", 1, 3, stdout), 3u);
  EXPECT_EQ(dll_putchar('Q'), 'Q');
  EXPECT_TRUE(log.Has("  msg: Q"));
  dll_perror("broken");
  EXPECT_TRUE(log.Has("perror: broken"));

  const std::string longText(3000, 'x');
  // The formatted text is cut at 2047 characters, and the returned length is that of the cut text,
  // not 3000. Finding a run of 2047 but none of 2048 pins the limit from both sides.
  EXPECT_EQ(dll_printf("%s", longText.c_str()), 2047);
  const std::string logged = log.Text();
  EXPECT_NE(logged.find(std::string(2047, 'x')), std::string::npos);
  EXPECT_EQ(logged.find(std::string(2048, 'x')), std::string::npos);

  // The return value is still the length of "12345", so the log is the one sign that the text went
  // nowhere.
  EXPECT_EQ(dll_fprintf(nullptr, "%d", 12345), 5);
  EXPECT_TRUE(log.Has("dll_vfprintf emulated function failed"));
  EXPECT_EQ(dll_fwrite("in", 1, 2, stdin), 0u);
  EXPECT_TRUE(log.Has("dll_fwrite emulated function failed"));
}

TEST_F(EmulatedCRuntimeTest, FprintfToAFileEndsLinesWithCarriageReturns)
{
  const std::string path = m_temp.Path("printed.txt");
  FILE* stream = dll_fopen(path.c_str(), "w");
  ASSERT_NE(stream, nullptr);
  // Seven characters become eight: the lone "\n" after 'a' gains a "\r", while the existing "\r\n"
  // is not doubled.
  EXPECT_EQ(dll_fprintf(stream, "%s", "a\nbc\r\nd"), 8);
  // A newline at the very start of the text is converted too, so "\n5" counts as three.
  EXPECT_EQ(dll_fprintf(stream, "\n%d", 5), 3);
  dll_fclose(stream);
  EXPECT_EQ(ReadFile(path), "a\r\nbc\r\nd\r\n5");

  // A stream of the system gets the text unchanged.
  FILE* plain = tmpfile();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(dll_fprintf(plain, "x\n%d", 7), 3);
  EXPECT_EQ(dll_ftell64(plain), 3);
  EXPECT_EQ(dll_fclose(plain), 0);
}

TEST_F(EmulatedCRuntimeTest, FileStatusAndItsThirtyTwoBitForm)
{
  testsupport::CLogCapture log;
  const std::string small = m_temp.Write("small.bin", "12345");
  struct stat full = {};
  // The 64-bit calls fill the system's own struct stat; the plain ones fill a smaller record whose
  // size field has 32 bits.
  EXPECT_EQ(dll_stat64(small.c_str(), &full), 0);
  EXPECT_EQ(full.st_size, 5);
  EmulatedStat32 status;
  EXPECT_EQ(dll_stat(small.c_str(), &status), 0);
  EXPECT_EQ(status.size, 5);
  EXPECT_TRUE(S_ISREG(status.mode));
  EXPECT_EQ(dll_stat(m_temp.Path("absent").c_str(), &status), -1);

  // Streams are never asked for; the record stays as it was.
  status.size = 77;
  // The upper-case HTTPS shows that schemes are matched without regard to case, and the 77 set
  // above shows that a refused address writes nothing.
  for (const char* url : {"http://host/x", "HTTPS://host/x", "shout://host/x", "mms://host/x"})
    EXPECT_EQ(dll_stat(url, &status), -1) << url;
  EXPECT_EQ(status.size, 77);

  const std::string large = m_temp.Path("large.bin");
  {
    // resize_file needs an existing file, so one byte is written first.
    std::ofstream(large, std::ios::binary).put('x');
  }
  // 2^31 is 2147483648, one more than a signed 32-bit size can hold, so the narrow forms report 0
  // and log a warning while the 64-bit ones give the full size.
  std::filesystem::resize_file(large, uint64_t(1) << 31);
  EXPECT_EQ(dll_stat64(large.c_str(), &full), 0);
  EXPECT_EQ(full.st_size, int64_t(1) << 31);
  EXPECT_EQ(dll_stat(large.c_str(), &status), 0);
  EXPECT_EQ(status.size, 0);
  EXPECT_TRUE(log.Has(
      "WARNING: File is larger than 32bit stat can handle, file size will be reported as 0 bytes"));

  EmulatedStat64i32 wideTimes;
  EXPECT_EQ(dll_stat64i32(large.c_str(), &wideTimes), 0);
  EXPECT_EQ(wideTimes.size, 0);
  EXPECT_EQ(wideTimes.modifyTime, full.st_mtim.tv_sec);
  EXPECT_EQ(dll_stati64(large.c_str(), &full), 0);
  EXPECT_EQ(full.st_size, int64_t(1) << 31);

  FILE* stream = dll_fopen(small.c_str(), "r");
  ASSERT_NE(stream, nullptr);
  struct stat open = {};
  EXPECT_EQ(dll_fstati64(dll_fileno(stream), &open), 0);
  EXPECT_EQ(open.st_size, 5);
  // For an open emulated file only the file type is filled in, without permission bits, so the
  // mode equals S_IFREG exactly.
  EXPECT_EQ(open.st_mode, static_cast<mode_t>(S_IFREG));
  EXPECT_TRUE(log.Has("Stating open file"));
  EXPECT_EQ(dll_fstat64(dll_fileno(stream), &open), 0);
  EXPECT_EQ(dll_fstat64i32(dll_fileno(stream), &wideTimes), 0);
  EXPECT_EQ(wideTimes.size, 5);
  dll_fclose(stream);
  // Descriptor 1 is the console, which has no status to give.
  EXPECT_EQ(dll_fstati64(1, &open), -1);
}

TEST(EmulatedFullPathName, UrlsStayAsTheyAreAndLocalPathsBecomeAbsolute)
{
  // The file part starts after the last slash or backslash, so "b\\c" yields "c". A name ending in
  // a slash yields an empty part that points at the terminator, not null.
  const struct
  {
    const char* name;
    const char* filePart;
  } urls[] = {
      {"smb://host/share/dir/file.mkv", "file.mkv"},
      {"http://host/a\\b/c.txt", "c.txt"},
      {"nfs://host/a/b\\c", "c"},
      {"dav://host/", ""},
  };
  for (const auto& c : urls)
  {
    char buffer[128] = {};
    char* filePart = nullptr;
    const uint32_t length = static_cast<uint32_t>(strlen(c.name));
    EXPECT_EQ(dll_GetFullPathNameA(c.name, sizeof(buffer), buffer, &filePart), length) << c.name;
    EXPECT_STREQ(buffer, c.name);
    ASSERT_NE(filePart, nullptr);
    EXPECT_STREQ(filePart, c.filePart);

    char small[4] = {'k', 'e', 'p', 't'};
    EXPECT_EQ(dll_GetFullPathNameA(c.name, sizeof(small), small, &filePart), length + 1);
    EXPECT_EQ(small[0], 'k') << "nothing copied into a short buffer";
  }
  EXPECT_EQ(dll_GetFullPathNameA(nullptr, 10, nullptr, nullptr), 0u);

  wchar_t wide[64] = {};
  wchar_t* widePart = nullptr;
  // The size is given in characters, not bytes: 64 for wchar_t[64].
  EXPECT_EQ(dll_GetFullPathNameW(L"ftp://h/dir/x.bin", 64, wide, &widePart), 17u);
  EXPECT_EQ(std::wstring(widePart), L"x.bin");

  char local[4096] = {};
  char* part = nullptr;
  // A local name is resolved against the current folder, and "a/.." cancels out without a folder
  // "a" being created here.
  ASSERT_GT(dll_GetFullPathNameA("a/../b.txt", sizeof(local), local, &part), 0u);
  EXPECT_EQ(std::string(local), (std::filesystem::current_path() / "b.txt").string());
  EXPECT_STREQ(part, "b.txt");
}

TEST_F(EmulatedCRuntimeTest, DirectorySearchesByMask)
{
  // Each file holds two bytes, which is the size the searches must report.
  for (const char* name : {"a.txt", "b.txt", "c.log"})
    m_temp.Write(std::string("dir/") + name, "12");

  const struct
  {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"special://temp/dir/*.txt", {"a.txt", "b.txt"}},
      {"special://temp/dir/*.*", {"a.txt", "b.txt", "c.log"}},
      {"special://temp/dir/*", {"a.txt", "b.txt", "c.log"}},
      {"special://temp/dir/*.none", {}},
      {"special://temp/absent/*.*", {}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.pattern);
    EmulatedFindData found;
    const intptr_t handle = dll_findfirst64i32(c.pattern, &found);
    // A mask without matches and a folder that does not exist look alike to the caller: -1, with
    // nothing to close.
    if (c.names.empty())
    {
      EXPECT_EQ(handle, -1);
      continue;
    }
    ASSERT_NE(handle, -1);
    // The first match arrives together with the handle, so it has to be kept before
    // dll_findnext64i32 overwrites the record.
    std::vector<std::string> names{found.name};
    EXPECT_EQ(found.size, 2u);
    while (dll_findnext64i32(handle, &found) == 0)
      names.push_back(found.name);
    // Matches may come in any order, so they are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(dll_findnext64i32(handle, &found), -1) << "the slot stays taken until closed";
    EXPECT_EQ(dll_findclose(handle), 0);
    EXPECT_EQ(dll_findclose(handle), -1);
  }

  // Ten at once; misses above never kept a slot.
  std::vector<intptr_t> handles;
  EmulatedFindData32 found32;
  for (int i = 0; i < EmulatedCRuntime::MaxSearches; ++i)
  {
    handles.push_back(dll_findfirst("special://temp/dir/*.log", &found32));
    ASSERT_NE(handles.back(), -1) << i;
    EXPECT_STREQ(found32.name, "c.log");
  }
  EXPECT_EQ(dll_findfirst("special://temp/dir/*.log", &found32), -1);
  EXPECT_EQ(dll_findnext(handles.front(), &found32), -1);
  // TearDown counts open files, not searches, so the handles must be released here.
  for (intptr_t handle : handles)
    EXPECT_EQ(dll_findclose(handle), 0);
}

TEST_F(EmulatedCRuntimeTest, FoldersAndSignals)
{
  EXPECT_EQ(dll_mkdir(nullptr), -1);
  EXPECT_EQ(dll_mkdir("special://temp/made"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(m_temp / "made"));

  for (int refused : {5, 7, 9, 10, 12, 14, 18, 19, 20})
    EXPECT_EQ(dll_signal(refused, SIG_IGN), SIG_ERR) << refused;
  const dll_signal_handler previous = dll_signal(SIGPIPE, SIG_IGN);
  EXPECT_NE(previous, SIG_ERR);
  // Puts the earlier handler back, since it applies to the whole process; getting SIG_IGN in
  // return proves that the first call took effect.
  EXPECT_EQ(dll_signal(SIGPIPE, previous), SIG_IGN);
}

} // namespace
