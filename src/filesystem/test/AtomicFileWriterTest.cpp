#include "filesystem/AtomicFileWriter.h"
#include "core/VRINTinyXML.h"
#include "testsupport/VfsWiring.h"

#include "filesystem/protocols/ProtocolRegistration.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::CTempFolder;
using testsupport::ReadFile;
using XFILE::CAtomicFileWriter;

namespace
{

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder)
{
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path)
{
  struct stat info
  {};
  EXPECT_EQ(0, stat(path.c_str(), &info)) << path;
  return info.st_mode & 07777;
}

ino_t InodeOf(const std::string& path)
{
  struct stat info
  {};
  EXPECT_EQ(0, stat(path.c_str(), &info)) << path;
  return info.st_ino;
}

// In a child process: the file-size limit makes the kernel refuse the bytes,
// even for root. Exits 0 when the write failed as it must. The child's
// fixture made folder, which _Exit would leave behind, is removed first.
void WriteUnderFileSizeLimit(const std::string& target, const fs::path& folder)
{
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = 1024;
  limit.rlim_max = 1024;
  setrlimit(RLIMIT_FSIZE, &limit);
  const bool written = CAtomicFileWriter::WriteFile(target, std::string(4096, 'n'));
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  std::_Exit(written ? 1 : 0);
}

class AtomicFileWriter : public ::testing::Test
{
protected:
  void SetUp() override { testsupport::WireVfs(); }

  CTempFolder m_tree;
};

TEST_F(AtomicFileWriter, ReplacesTheFileInOneStepAndKeepsItsPermissions)
{
  const std::string target = m_tree.Write("guisettings.xml", "old content");
  ASSERT_EQ(0, chmod(target.c_str(), 0640));
  const ino_t oldInode = InodeOf(target);
  const int reader = open(target.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);

  CAtomicFileWriter writer(target, 0600);
  ASSERT_TRUE(writer.Open());
  const std::string temp = writer.GetTemporaryPath();
  EXPECT_EQ(m_tree.Root(), fs::path(temp).parent_path());
  EXPECT_EQ('.', fs::path(temp).filename().string().front());
  ASSERT_TRUE(writer.Write(std::string("new ")));
  ASSERT_TRUE(writer.Write("content", 7));
  // Until the commit the target is the old file, whole.
  EXPECT_EQ("old content", ReadFile(target));
  ASSERT_TRUE(writer.Commit());

  EXPECT_EQ("new content", ReadFile(target));
  EXPECT_NE(oldInode, InodeOf(target));
  EXPECT_EQ(0640u, ModeOf(target));
  EXPECT_EQ((std::vector<std::string>{"guisettings.xml"}), Names(m_tree.Root()));
  // Whoever had the old file open still reads the old file.
  char buffer[32] = {};
  EXPECT_EQ(11, pread(reader, buffer, sizeof(buffer), 0));
  EXPECT_EQ("old content", std::string(buffer));
  close(reader);
}

TEST_F(AtomicFileWriter, NewFilesGetTheCallersModeWhateverTheUmask)
{
  const mode_t oldMask = umask(0077);
  EXPECT_TRUE(CAtomicFileWriter::WriteFile(m_tree.Path("sources.xml"), "<sources/>", 0644));
  umask(0);
  EXPECT_TRUE(CAtomicFileWriter::WriteFile(m_tree.Path("passwords.xml"), "<passwords/>", 0600));
  umask(oldMask);

  EXPECT_EQ(0644u, ModeOf(m_tree.Path("sources.xml")));
  EXPECT_EQ(0600u, ModeOf(m_tree.Path("passwords.xml")));
  EXPECT_EQ("<passwords/>", ReadFile(m_tree.Path("passwords.xml")));
  EXPECT_EQ((std::vector<std::string>{"passwords.xml", "sources.xml"}), Names(m_tree.Root()));
}

TEST_F(AtomicFileWriter, UncommittedOrFailedWritesKeepTheOldFileAndLeaveNothing)
{
  const std::string target = m_tree.Write("profiles.xml", "old");
  {
    CAtomicFileWriter writer(target);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.Write(std::string("half of it")));
    EXPECT_TRUE(fs::exists(writer.GetTemporaryPath()));
  } // a crash of the caller in mid-write ends the same way
  EXPECT_EQ("old", ReadFile(target));
  EXPECT_EQ((std::vector<std::string>{"profiles.xml"}), Names(m_tree.Root()));

  CAtomicFileWriter abandoned(target);
  ASSERT_TRUE(abandoned.Open());
  ASSERT_TRUE(abandoned.Write(std::string("x")));
  abandoned.Abandon();
  EXPECT_FALSE(abandoned.Commit());
  EXPECT_EQ("old", ReadFile(target));

  // A folder in place of the file, and a folder that is not there.
  fs::create_directory(m_tree.Root() / "folder.xml");
  EXPECT_FALSE(CAtomicFileWriter::WriteFile(m_tree.Path("folder.xml"), "x"));
  EXPECT_FALSE(CAtomicFileWriter::WriteFile(m_tree.Path("missing/file.xml"), "x"));
  EXPECT_EQ((std::vector<std::string>{"folder.xml", "profiles.xml"}), Names(m_tree.Root()));
  EXPECT_TRUE(fs::is_empty(m_tree.Root() / "folder.xml"));
}

TEST_F(AtomicFileWriter, WriteErrorKeepsTheOldFile)
{
  const std::string target = m_tree.Write("playlist.m3u", "old");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(WriteUnderFileSizeLimit(target, m_tree.Root()), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ("old", ReadFile(target));
  EXPECT_EQ((std::vector<std::string>{"playlist.m3u"}), Names(m_tree.Root()));
}

TEST_F(AtomicFileWriter, ReadOnlyFolderKeepsTheOldFile)
{
  if (geteuid() == 0)
    GTEST_SKIP() << "root writes into read-only folders";
  const std::string target = m_tree.Write("locked/settings.xml", "old");
  const std::string folder = m_tree.Path("locked");
  ASSERT_EQ(0, chmod(folder.c_str(), 0555));
  EXPECT_FALSE(CAtomicFileWriter::WriteFile(target, "new"));
  chmod(folder.c_str(), 0755);
  EXPECT_EQ("old", ReadFile(target));
  EXPECT_EQ((std::vector<std::string>{"settings.xml"}), Names(folder));
}

// A file its owner made read-only is not replaced, though the folder would
// allow it; as root the attempt runs as another user, whom the bits bind.
TEST_F(AtomicFileWriter, ReadOnlyFileIsNotReplaced)
{
  const struct
  {
    const char* name;
    int how; // 0 plain, 1 secret, 2 as an XML document
  } cases[] = {{"keymap.xml", 0}, {"guisettings.xml", 1}, {"sources.xml", 2}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string target = m_tree.Write(c.name, "<old/>");
    ASSERT_EQ(0, chmod(target.c_str(), 0444));
    const uid_t user = geteuid() == 0 ? 65534 : geteuid();
    ASSERT_EQ(0, chown(m_tree.Root().c_str(), user, static_cast<gid_t>(-1)));
    ASSERT_EQ(0, chown(target.c_str(), user, static_cast<gid_t>(-1)));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
      if (geteuid() == 0 && setuid(user) != 0)
        std::_Exit(2);
      bool written = false;
      if (c.how == 0)
        written = CAtomicFileWriter::WriteFile(target, "<new/>");
      else if (c.how == 1)
        written = CAtomicFileWriter::WriteSecretFile(target, "<new/>");
      else
      {
        CVRINTinyXML document;
        written = document.Parse("<new/>", TIXML_ENCODING_UTF8) && document.SaveFile(target);
      }
      std::_Exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ("<old/>", ReadFile(target));
    EXPECT_EQ(0444u, ModeOf(target));
  }
  EXPECT_EQ((std::vector<std::string>{"guisettings.xml", "keymap.xml", "sources.xml"}),
            Names(m_tree.Root()));
}

TEST_F(AtomicFileWriter, WritesThroughASymbolicLink)
{
  const std::string real = m_tree.Write("real/keymap.xml", "old");
  const std::string link = m_tree.Path("keymap.xml");
  ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));
  ASSERT_TRUE(CAtomicFileWriter::WriteFile(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ("new", ReadFile(real));
  EXPECT_EQ((std::vector<std::string>{"keymap.xml"}), Names(m_tree.Path("real")));
}

// The program's exports write nothing through a link: a target that is one
// stays as it is, and so does what it points to.
TEST_F(AtomicFileWriter, AnExportRefusesALinkInTheTargetsPlace)
{
  const std::string real = m_tree.Write("real/notes.txt", "mine");
  const std::string link = m_tree.Path("musicdb.xml");
  ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));
  EXPECT_FALSE(CAtomicFileWriter::WriteFile(link, "export", 0644,
                                            CAtomicFileWriter::ExistingMode::Keep,
                                            CAtomicFileWriter::LinkMode::Refuse));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ("mine", ReadFile(real));
  EXPECT_EQ((std::vector<std::string>{"musicdb.xml", "real"}), Names(m_tree.Root()));
  // A plain file is replaced as ever.
  const std::string plain = m_tree.Write("videodb.xml", "old");
  EXPECT_TRUE(CAtomicFileWriter::WriteFile(plain, "new", 0644,
                                           CAtomicFileWriter::ExistingMode::Keep,
                                           CAtomicFileWriter::LinkMode::Refuse));
  EXPECT_EQ("new", ReadFile(plain));
}

// Files that may hold secrets are the user's alone after every save, also
// when they were open to others before; the others keep their bits.
TEST_F(AtomicFileWriter, SecretFilesAreTheOwnersAloneAfterEverySave)
{
  struct Case
  {
    const char* name;
    mode_t before;
    bool throughDocument; // saved as an XML document, else by the writer itself
    mode_t after;
  };
  const Case cases[] = {
      {"guisettings.xml", 0644, false, 0600}, {"passwords.xml", 0666, false, 0600},
      {"sources.xml", 0644, true, 0600},      {"profiles.xml", 0640, true, 0600},
      {"guisettings.xml", 0644, true, 0600},  {"RssFeeds.xml", 0640, true, 0640},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string target = m_tree.Write(c.name, "<old/>");
    ASSERT_EQ(0, chmod(target.c_str(), c.before));
    if (c.throughDocument)
    {
      CVRINTinyXML document;
      ASSERT_TRUE(document.Parse("<new/>", TIXML_ENCODING_UTF8));
      ASSERT_TRUE(document.SaveFile(target));
    }
    else
    {
      ASSERT_TRUE(CAtomicFileWriter::WriteSecretFile(target, "<new/>"));
    }
    EXPECT_EQ(c.after, ModeOf(target));
    EXPECT_NE(std::string::npos, ReadFile(target).find("<new"));
  }
}

// A save killed midway leaves its temporary file; the next save in that
// folder removes it, but not one that a live writer still holds, a fresh
// one, or a file of the user's that only looks alike.
TEST_F(AtomicFileWriter, LeftoversOfDeadSavesGoWithTheNextSave)
{
  const auto age = [](const std::string& path) {
    const timespec old[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), old, 0));
  };
  const std::string dead = m_tree.Write(".sources.xml.atomic-Ab12Cd", "half");
  age(dead);
  const std::string fresh = m_tree.Write(".profiles.xml.atomic-Zz99Yy", "half");
  const std::string users = m_tree.Write(".bashrc.backup", "mine");
  age(users);

  CAtomicFileWriter live(m_tree.Path("favourites.xml"));
  ASSERT_TRUE(live.Open());
  ASSERT_TRUE(live.Write(std::string("being written")));
  age(live.GetTemporaryPath());

  ASSERT_TRUE(CAtomicFileWriter::WriteFile(m_tree.Path("guisettings.xml"), "<settings/>"));
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(users));
  EXPECT_TRUE(fs::exists(live.GetTemporaryPath()));
  ASSERT_TRUE(live.Commit());
  EXPECT_EQ("being written", ReadFile(m_tree.Path("favourites.xml")));
}

// Saves handed to the background writer land in the order given, and a save
// made the usual way after them is never overwritten by one of them.
TEST_F(AtomicFileWriter, CommitsHandedOverLandInOrderBeforeAnyLaterSave)
{
  const std::string target = m_tree.Path("guisettings.xml");
  const std::string other = m_tree.Path("profiles.xml");
  {
    const CAtomicFileWriter::CCommitLater later;
    for (char version = 'a'; version <= 't'; ++version)
      ASSERT_TRUE(CAtomicFileWriter::WriteFile(target, std::string(256 * 1024, version)));
    for (const char* version : {"one", "two", "three"})
      ASSERT_TRUE(CAtomicFileWriter::WriteFile(other, version));
  }
  ASSERT_TRUE(CAtomicFileWriter::WriteFile(target, "last"));
  EXPECT_EQ("last", ReadFile(target));
  CAtomicFileWriter::WaitForCommits(other);
  EXPECT_EQ("three", ReadFile(other));
  CAtomicFileWriter::WaitForCommits();
  EXPECT_EQ("last", ReadFile(target));
  EXPECT_EQ((std::vector<std::string>{"guisettings.xml", "profiles.xml"}), Names(m_tree.Root()));
}

// A process that ends with a commit still pending makes it first.
TEST_F(AtomicFileWriter, APendingCommitIsMadeBeforeTheProcessEnds)
{
  // A fresh process: a forked one would not have the writer's thread. It
  // runs this test again with a temporary folder of its own, so it is told
  // this one's file (and keeps what it was told).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string target = m_tree.Path("sources.xml");
  setenv("PEMTAR_PENDING_COMMIT_TARGET", target.c_str(), 0);
  EXPECT_EXIT(
      {
        {
          const CAtomicFileWriter::CCommitLater later;
          CAtomicFileWriter::WriteFile(std::getenv("PEMTAR_PENDING_COMMIT_TARGET"),
                                       std::string(1024 * 1024, 'x'));
        }
        // exit() skips the fixture's destructor, which would remove this.
        std::error_code ignored;
        fs::remove_all(m_tree.Root(), ignored);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  unsetenv("PEMTAR_PENDING_COMMIT_TARGET");
  EXPECT_TRUE(ReadFile(target) == std::string(1024 * 1024, 'x'));
}

} // namespace
