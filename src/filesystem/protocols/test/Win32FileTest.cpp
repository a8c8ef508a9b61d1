/*
 * Drives CWin32File through real files, a FIFO and a second file system, and checks return values,
 * positions, log messages and the resulting bytes. One object handles one open file at a time:
 * Open or OpenForWrite starts a session, Close ends it, and the same object can then be used
 * again. Calls that take a URL, such as Stat, Exists, Rename and Delete, work without an open
 * file. Content is mostly read back through a separate helper, so a mistake in the class cannot
 * hide itself.
 */
#include "filesystem/protocols/Win32File.h"

#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testsupport::CLogCapture;
using testsupport::CTempFolder;
using testsupport::ReadFile;
using XFILE::CWin32File;

namespace
{

// Gives each test its own temporary tree, so file names can repeat between tests without clashing.
class Win32FileTest : public ::testing::Test
{
protected:
  CTempFolder m_tree;
};

} // namespace

TEST_F(Win32FileTest, LocalPathForm)
{
  struct Case
  {
    const char* url;
    const char* path;
  };
  // Repeated separators merge, "." vanishes, ".." takes away the component before it, and a final
  // separator goes unless it is the root itself. In "/a/b/../../../c" the third ".." finds nothing
  // left and stays at the root, giving "/c", while a relative "../up" keeps its "..". Names that
  // merely begin with dots, such as "..c", are ordinary. An empty result means that the URL has no
  // local path.
  const Case cases[] = {
      {"/a//b/./c/../d", "/a/b/d"},
      {"/a/b/../../../c", "/c"},
      {"/", "/"},
      {"relative/./x/../y", "relative/y"},
      {"../up", "../up"},
      {"/media/clip.mkv", "/media/clip.mkv"},
      {"/a/.b/..c", "/a/.b/..c"},
      {"/a/b/", "/a/b"},
      {"/media/Film 1/", "/media/Film 1"},
      {"a/", "a"},
      {"/a/./", "/a"},
      {"/a//", "/a"},
      {"a/.", "a"},
      {"./x", "x"},
      {"//", "/"},
      {".", "."},
      {"file:///tmp/x", "/tmp/x"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"file://otherhost/tmp/x", ""},
      {"smb://host/share/x", ""},
      {"http://host/x", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CWin32File::ToLocalPath(CURL(c.url)), c.path) << c.url;
}

TEST_F(Win32FileTest, OneFileAtATime)
{
  const std::string first = m_tree.Write("first", "11111");
  const std::string second = m_tree.Write("second", "22222");
  CLogCapture log;

  CWin32File file;
  ASSERT_TRUE(file.Open(CURL(first)));
  // Refused without touching the session in progress; the read below still gets '1' from the first
  // file rather than '2' from the second.
  EXPECT_FALSE(file.Open(CURL(second)));
  EXPECT_TRUE(log.Has(
      "XFILE::CWin32File::Open: Attempt to open file without closing opened file object first"));
  EXPECT_FALSE(file.OpenForWrite(CURL(second), true));
  char c = 0;
  EXPECT_EQ(file.Read(&c, 1), 1);
  EXPECT_EQ(c, '1') << "the first file stays open";

  EXPECT_EQ(file.Write("x", 1), -1);
  EXPECT_TRUE(log.Has("XFILE::CWin32File::Write: Attempt to write file opened for reading"));
  file.Flush();
  EXPECT_TRUE(log.Has("XFILE::CWin32File::Flush: Attempt to flush file opened for reading"));
  file.Close();
  // Once closed, position and length are both -1, which cannot be mistaken for an empty file at
  // its start.
  EXPECT_EQ(file.GetPosition(), -1);
  EXPECT_EQ(file.GetLength(), -1);

  EXPECT_FALSE(file.Open(CURL(m_tree.Root().string()))) << "a folder is not a file";
  EXPECT_FALSE(file.Open(CURL(m_tree.Path("missing"))));
  // The object is usable again after Close and after failed opens, which must not leave it half
  // open.
  ASSERT_TRUE(file.Open(CURL("file://" + second)));
}

TEST_F(Win32FileTest, WritingWithAndWithoutOverwrite)
{
  const std::string path = m_tree.Write("ten", "0123456789");
  {
    CWin32File file;
    // Without overwrite the old content stays and writing starts at position 0, so three bytes
    // replace only the first three: "0123456789" becomes "abc3456789".
    ASSERT_TRUE(file.OpenForWrite(CURL(path), false));
    EXPECT_EQ(file.GetPosition(), 0);
    EXPECT_EQ(file.Write("abc", 3), 3);
    EXPECT_EQ(file.GetPosition(), 3);
    file.Flush();
  }
  EXPECT_EQ(ReadFile(path), "abc3456789");
  {
    CWin32File file;
    // With overwrite the file is emptied on opening; otherwise "xyz3456789" would be left.
    ASSERT_TRUE(file.OpenForWrite(CURL(path), true));
    EXPECT_EQ(file.Write("xyz", 3), 3);
    EXPECT_EQ(file.Write("ignored", 0), 0);
    // A null buffer with a length is an error, while a length of 0 above succeeds and writes
    // nothing. Neither may change the file, as the content check below confirms.
    EXPECT_EQ(file.Write(nullptr, 4), -1);
  }
  EXPECT_EQ(ReadFile(path), "xyz");

  const std::string fresh = m_tree.Path("new-file");
  CWin32File file;
  // A missing file is created even without overwrite. Missing parent folders are not, as the last
  // call of this test shows.
  ASSERT_TRUE(file.OpenForWrite(CURL(fresh), false));
  EXPECT_EQ(file.Write("n", 1), 1);
  char back = 0;
  EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
  EXPECT_EQ(file.Read(&back, 1), 1) << "opened for reading and writing";
  EXPECT_EQ(back, 'n');
  EXPECT_FALSE(file.OpenForWrite(CURL(fresh), true)) << "already open";
  file.Close();
  EXPECT_FALSE(file.OpenForWrite(CURL(m_tree.Path("no/such/folder/file")), true));
}

TEST_F(Win32FileTest, ReadSeekAndTruncate)
{
  const std::string path = m_tree.Write("data", "0123456789");
  CWin32File file;
  ASSERT_TRUE(file.Open(CURL(path)));
  char buffer[16];
  EXPECT_EQ(file.Read(buffer, 0), 0);
  // A null buffer is accepted as long as no bytes are asked for.
  EXPECT_EQ(file.Read(nullptr, 0), 0);
  EXPECT_EQ(file.Read(nullptr, 3), -1);
  EXPECT_EQ(file.Seek(4, SEEK_SET), 4);
  // The steps build on each other: 4 + 2 gives 6, then the length 10 - 1 gives 9. From there -20
  // would land before the start and is refused, as is the unknown origin 7.
  EXPECT_EQ(file.Seek(2, SEEK_CUR), 6);
  EXPECT_EQ(file.Seek(-1, SEEK_END), 9);
  EXPECT_EQ(file.Seek(-20, SEEK_CUR), -1);
  EXPECT_EQ(file.Seek(0, 7), -1);
  EXPECT_EQ(file.GetPosition(), 9) << "failed seeks leave the position";
  EXPECT_EQ(file.Seek(20, SEEK_SET), 20) << "beyond the end is allowed";
  // Reading past the end reports 0, the normal end of file, and not an error.
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(file.Truncate(5), -1) << "opened for reading";
  file.Close();
  EXPECT_EQ(file.Seek(0, SEEK_SET), -1);
  EXPECT_EQ(file.Truncate(5), -1);

  ASSERT_TRUE(file.OpenForWrite(CURL(path), false));
  EXPECT_EQ(file.Seek(8, SEEK_SET), 8);
  EXPECT_EQ(file.Truncate(5), 0);
  // Truncate changes the length only. The position stays at 8 although the file now ends at 5.
  EXPECT_EQ(file.GetPosition(), 8);
  EXPECT_EQ(file.GetLength(), 5);
  file.Close();
  EXPECT_EQ(ReadFile(path), "01234");
}

// A FIFO has no positions: it is read in order, to its end.
TEST_F(Win32FileTest, FifosAreReadInOrder)
{
  const std::string path = m_tree.Path("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // More than a Linux pipe holds by default (65536 bytes), so the writer cannot finish before the
  // reader has taken some of it.
  const std::string text(100000, 'f');
  std::thread writer([&] {
    // Opening a FIFO for writing waits until someone opens it for reading, and the other way
    // round. Both ends therefore need their own thread.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    for (size_t sent = 0; fd >= 0 && sent < text.size();)
    {
      // A write may take only part of the data, so the loop goes on from what was sent.
      const ssize_t count = write(fd, text.data() + sent, text.size() - sent);
      if (count <= 0)
        break;
      sent += static_cast<size_t>(count);
    }
    // The reader sees the end of the file only when the write end is closed; without this its loop
    // would wait forever.
    close(fd);
  });
  CWin32File file;
  ASSERT_TRUE(file.Open(CURL(path)));
  std::string read;
  char buffer[4096];
  EXPECT_EQ(file.Read(buffer, 0), 0);
  for (ssize_t count = 0; (count = file.Read(buffer, sizeof(buffer))) > 0;)
    read.append(buffer, static_cast<size_t>(count));
  // The thread uses path and text by reference, so it has to end before they go out of scope.
  writer.join();
  // Compared with == inside EXPECT_TRUE so that a failure prints the size and not 100000
  // characters.
  EXPECT_TRUE(read == text) << read.size();
}

TEST_F(Win32FileTest, LargeFilesBeyondFourGiB)
{
  const std::string path = m_tree.Path("large");
  // 5 GiB + 3 is 5368709123, above the 4294967296 that 32 bits can count. An offset cut to 32 bits
  // anywhere on the way would give a different position or length.
  const int64_t size = (int64_t(5) << 30) + 3;
  CWin32File file;
  ASSERT_TRUE(file.OpenForWrite(CURL(path), true));
  // Extends the empty file to 5 GiB without writing data, so the test needs hardly any disk space
  // where sparse files are supported.
  ASSERT_EQ(file.Truncate(size - 3), 0) << "sparse";
  ASSERT_EQ(file.Seek(0, SEEK_END), size - 3);
  ASSERT_EQ(file.Write("end", 3), 3);
  EXPECT_EQ(file.GetLength(), size);
  file.Close();

  ASSERT_TRUE(file.Open(CURL(path)));
  EXPECT_EQ(file.Seek(-3, SEEK_END), size - 3);
  // Zeroed, so the three bytes read are followed by a terminator for the string comparison.
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 3);
  EXPECT_STREQ(buffer, "end");
  struct stat st;
  ASSERT_EQ(file.Stat(&st), 0);
  EXPECT_EQ(st.st_size, size);
}

TEST_F(Win32FileTest, StatusAndExistence)
{
  const std::string path = m_tree.Write("status", "12345");
  CWin32File file;

  struct stat st;
  ASSERT_EQ(file.Stat(CURL(path), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 5);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_GT(st.st_mtime, 0);

  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(file.Stat(CURL(path), &st), 0);
  EXPECT_FALSE(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) << "read-only";

  ASSERT_EQ(file.Stat(CURL(m_tree.Root().string()), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(file.Exists(CURL(m_tree.Root().string()))) << "a folder is not a file";
  EXPECT_TRUE(file.Exists(CURL(path)));
  EXPECT_FALSE(file.Exists(CURL(m_tree.Path("missing"))));

  EXPECT_EQ(file.Stat(CURL(path), nullptr), -1);
  // This form asks about the open file. The Stat calls above took a URL and left nothing open.
  EXPECT_EQ(file.Stat(&st), -1) << "nothing open";
  ASSERT_TRUE(file.Open(CURL(path)));
  ASSERT_EQ(file.Stat(&st), 0);
  EXPECT_EQ(st.st_size, 5);

  // Other protocols have no local form.
  for (const char* url : {"smb://host/share/status", "http://host/status"})
  {
    CWin32File other;
    // Cleared first, so the ENOENT below must come from this call and not from an earlier one.
    errno = 0;
    EXPECT_EQ(other.Stat(CURL(url), &st), -1) << url;
    EXPECT_EQ(errno, ENOENT) << url;
    EXPECT_FALSE(other.Exists(CURL(url))) << url;
    EXPECT_FALSE(other.Open(CURL(url))) << url;
    EXPECT_FALSE(other.Delete(CURL(url))) << url;
  }
}

TEST_F(Win32FileTest, DeleteRenameAndHidden)
{
  const std::string a = m_tree.Write("a.txt", "A");
  const std::string b = m_tree.Write("b.txt", "B");
  CWin32File file;

  // POSIX rename would silently replace the target, so the class has to refuse an existing one
  // itself.
  EXPECT_FALSE(file.Rename(CURL(a), CURL(b))) << "never replaces";
  EXPECT_EQ(ReadFile(a), "A");
  EXPECT_EQ(ReadFile(b), "B");
  EXPECT_TRUE(file.Rename(CURL(a), CURL(m_tree.Path("c.txt"))));
  EXPECT_EQ(ReadFile(m_tree.Path("c.txt")), "A");
  EXPECT_FALSE(file.Rename(CURL(a), CURL(m_tree.Path("d.txt")))) << "gone";
  EXPECT_FALSE(file.Rename(CURL(b), CURL("smb://host/share/b.txt")));

  EXPECT_TRUE(file.Delete(CURL(b)));
  EXPECT_FALSE(std::filesystem::exists(b));
  EXPECT_FALSE(file.Delete(CURL(b)));

  const std::string dot = m_tree.Write(".state", "s");
  // Hidden here means a leading dot in the name. The call changes nothing and succeeds only when
  // the file is already in the state asked for: ".state" can be "made" hidden, "c.txt" can be
  // "made" visible, and the opposite requests fail.
  EXPECT_TRUE(file.SetHidden(CURL(dot), true));
  EXPECT_FALSE(file.SetHidden(CURL(dot), false)) << "only renaming would show it";
  EXPECT_TRUE(file.SetHidden(CURL(m_tree.Path("c.txt")), false));
  EXPECT_FALSE(file.SetHidden(CURL(m_tree.Path("c.txt")), true));
  EXPECT_FALSE(file.SetHidden(CURL(m_tree.Root().string()), true)) << "folders are refused";
  EXPECT_FALSE(file.SetHidden(CURL(m_tree.Path("missing")), true));
}

TEST_F(Win32FileTest, RenameAcrossFileSystemsCopiesAndDeletes)
{
  struct stat here;
  struct stat there;
  const std::string other = "/dev/shm";
  // Equal device numbers mean one file system, where a plain rename would do and the copying path
  // would not be reached.
  if (stat(m_tree.Root().c_str(), &here) != 0 || stat(other.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev || access(other.c_str(), W_OK) != 0)
    GTEST_SKIP() << "no second writable file system";

  const std::string from = m_tree.Write("moving.bin", std::string(300000, 'm'));
  // The process id keeps test runs at the same time from using the same target.
  const std::string to = other + "/pemtar-vfs-moved-" + std::to_string(getpid());
  CWin32File file;
  EXPECT_TRUE(file.Rename(CURL(from), CURL(to)));
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(ReadFile(to), std::string(300000, 'm'));
  // The target lies outside the fixture's tree, so it is removed by hand.
  unlink(to.c_str());
}

TEST_F(Win32FileTest, SmbModeRecordsTheLastError)
{
  // The constructor argument switches on the recording of errors; the default-constructed object
  // at the end keeps reporting 0 even after a failure.
  CWin32File smb(true);
  EXPECT_EQ(smb.GetLastSMBError(), 0u);
  EXPECT_FALSE(smb.Exists(CURL(m_tree.Path("missing"))));
  EXPECT_EQ(smb.GetLastSMBError(), static_cast<uint32_t>(ENOENT));
  EXPECT_FALSE(smb.Exists(CURL("http://host/x")));
  EXPECT_EQ(smb.GetLastSMBError(), static_cast<uint32_t>(EINVAL)) << "refused before any call";
  const std::string path = m_tree.Write("x", "x");
  EXPECT_TRUE(smb.Open(CURL(path)));
  // A successful call resets the value, so the EINVAL from before does not linger.
  EXPECT_EQ(smb.GetLastSMBError(), 0u);
  smb.Close();
  EXPECT_EQ(smb.GetLastSMBError(), 0u);

  CWin32File local;
  EXPECT_FALSE(local.Exists(CURL(m_tree.Path("missing"))));
  EXPECT_EQ(local.GetLastSMBError(), 0u);
}
