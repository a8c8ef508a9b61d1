/*
 * Checks that one copy of the program holds a lock file in a private runtime folder, and that a
 * later copy finds it taken and has the first one's Listen callback run through a socket. Acquire
 * must succeed before Listen is called, and the lock lasts as long as the object that took it. The
 * folder tests go through the places tried in turn: XDG_RUNTIME_DIR, a per-user folder under a
 * shared one, then the user's cache. Environment variables belong to the whole process, so each
 * changed one is put back afterwards.
 */
#include "application/SingleInstance.h"
#include "testsupport/Eventually.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Points XDG_RUNTIME_DIR at a private folder for the test's lifetime.
class SingleInstanceTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    m_hadRuntime = previous != nullptr;
    // Copied into a string at once, as the pointer from getenv may become invalid when setenv
    // runs.
    m_previousRuntime = previous != nullptr ? previous : "";
    setenv("XDG_RUNTIME_DIR", m_folder.Path("run").c_str(), 1);
    fs::create_directory(m_folder / "run");
    // The mode a new folder gets depends on the umask; replacing it with 0700 makes the folder
    // private in any environment.
    fs::permissions(m_folder / "run", fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override
  {
    // An unset variable is not the same as an empty one, so m_hadRuntime decides between setting
    // and removing it.
    if (m_hadRuntime)
      setenv("XDG_RUNTIME_DIR", m_previousRuntime.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }

  testsupport::CTempFolder m_folder{"pemtar-single"};
  bool m_hadRuntime = false;
  std::string m_previousRuntime;
};

TEST_F(SingleInstanceTest, TheSecondCopyFindsTheLockAndAsksTheFirstToComeForward)
{
  // Atomic because the callback may run on another thread while this one waits in Acquire.
  std::atomic<int> raised{0};
  CSingleInstance first("Pemtar Media Center");
  ASSERT_EQ(CSingleInstance::Result::First, first.Acquire());
  EXPECT_EQ(m_folder.Path("run") + "/Pemtar Media Center.lock", first.LockPath());
  ASSERT_TRUE(first.Listen([&] { ++raised; }));

  struct stat info
  {};
  ASSERT_EQ(0, stat(first.SocketPath().c_str(), &info));
  // The mask drops the file type bits, leaving read and write for the owner alone.
  EXPECT_EQ(0600u, info.st_mode & 0777);

  // Each later copy is destroyed before the next is made, and raised grows by exactly one per
  // copy: 1, then 2.
  for (int copy = 1; copy <= 2; ++copy)
  {
    CSingleInstance later("Pemtar Media Center");
    EXPECT_EQ(CSingleInstance::Result::AlreadyRunning, later.Acquire());
    // The request is answered only after the first copy acted on it.
    EXPECT_EQ(copy, raised.load());
  }

  // Another name is another program.
  CSingleInstance other("Other");
  EXPECT_EQ(CSingleInstance::Result::First, other.Acquire());
}

TEST_F(SingleInstanceTest, ALaterCopyEndsEvenWhenTheFirstDoesNotListenYet)
{
  CSingleInstance first("Pemtar Media Center");
  ASSERT_EQ(CSingleInstance::Result::First, first.Acquire());
  CSingleInstance later("Pemtar Media Center");
  // Nobody answers the request yet, so Acquire must come back by itself instead of waiting for a
  // reply.
  EXPECT_EQ(CSingleInstance::Result::AlreadyRunning, later.Acquire());

  // A socket file left behind by a copy that died does not stop listening.
  std::atomic<int> raised{0};
  ASSERT_TRUE(first.Listen([&] { ++raised; }));
  first.StopListening();
  EXPECT_FALSE(fs::exists(first.SocketPath()));
  // Puts a plain file where the socket was. Listen has to clear the name first, as binding to an
  // existing path fails.
  testsupport::WriteFile(first.SocketPath(), "");
  ASSERT_TRUE(first.Listen([&] { ++raised; }));
  CSingleInstance again("Pemtar Media Center");
  EXPECT_EQ(CSingleInstance::Result::AlreadyRunning, again.Acquire());
  // Only the last copy was answered; the earlier one asked before anybody listened, and its
  // request is not made up for.
  EXPECT_EQ(1, raised.load());
}

TEST_F(SingleInstanceTest, TheLockGoesWithTheCopyThatHeldIt)
{
  {
    CSingleInstance first("Pemtar Media Center");
    ASSERT_EQ(CSingleInstance::Result::First, first.Acquire());
  }
  // The inner block destroyed the first object, and with it the lock, so the same name is free
  // again within one process.
  CSingleInstance next("Pemtar Media Center");
  EXPECT_EQ(CSingleInstance::Result::First, next.Acquire());
}

TEST_F(SingleInstanceTest, RuntimeFolderIsTheUsersOwnAndClosedToOthers)
{
  EXPECT_EQ(m_folder.Path("run") + "/", CSingleInstance::RuntimeFolder());

  // Without a usable XDG_RUNTIME_DIR: a private folder under /tmp.
  for (const char* runtime : {"", "relative/path", "/no/such/folder"})
  {
    SCOPED_TRACE(runtime);
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    const std::string folder = CSingleInstance::RuntimeFolder();
    ASSERT_EQ("/tmp/pemtar-runtime-" + std::to_string(getuid()) + "/", folder);
    struct stat info
    {};
    // lstat does not follow a symbolic link, so a link in the folder's place would fail the
    // directory check.
    ASSERT_EQ(0, lstat(folder.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(0u, info.st_mode & 077);
    EXPECT_EQ(getuid(), info.st_uid);
  }
}

// When the shared folder's name is taken by someone else, the user's own
// cache folder holds the lock; when no private folder can be had at all,
// there is no lock and the program must not run unlocked.
TEST_F(SingleInstanceTest, WithoutAPrivateSharedFolderTheLockMovesToTheCacheOrFailsClosed)
{
  const std::string shared = m_folder.Path("shared");
  // Must match the name the class builds itself: for user id 1000 it is pemtar-runtime-1000.
  const fs::path taken = m_folder / "shared" / ("pemtar-runtime-" + std::to_string(getuid()));
  fs::create_directories(taken);
  // What another user's folder looks like to the checks: open to others.
  fs::permissions(taken, fs::perms(0777));
  setenv("XDG_RUNTIME_DIR", "", 1);
  const char* home = std::getenv("HOME");
  const std::string previousHome = home != nullptr ? home : "";
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string previousCache = cache != nullptr ? cache : "";

  struct Case
  {
    const char* name;
    std::string home;
    std::string cacheHome;
    std::string expected; // "" for no folder
  };
  // XDG_CACHE_HOME wins over the home folder in the second row. In the last one the folder exists
  // with mode 0755, and read access for others is enough to turn it down.
  const Case cases[] = {
      {"home's cache", m_folder.Path("home"), "",
       m_folder.Path("home") + "/.cache/pemtar-runtime/"},
      {"XDG_CACHE_HOME", m_folder.Path("home"), m_folder.Path("xdgcache"),
       m_folder.Path("xdgcache") + "/pemtar-runtime/"},
      {"no home", "", "", ""},
      {"cache folder open to others", m_folder.Path("open"), "", ""},
  };
  // Only the home folder itself is made; .cache and what lies below it must be created by
  // RuntimeFolder.
  fs::create_directories(m_folder / "home");
  fs::create_directories(m_folder / "open/.cache/pemtar-runtime");
  fs::permissions(m_folder / "open/.cache/pemtar-runtime", fs::perms(0755));
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    setenv("HOME", c.home.c_str(), 1);
    setenv("XDG_CACHE_HOME", c.cacheHome.c_str(), 1);
    EXPECT_EQ(c.expected, CSingleInstance::RuntimeFolder(shared));
    // Made anew in each round, so the lock of one row is released before the next begins.
    CSingleInstance instance("Pemtar Media Center", shared);
    const CSingleInstance::Result result = instance.Acquire();
    EXPECT_EQ(c.expected.empty() ? CSingleInstance::Result::Unavailable
                                 : CSingleInstance::Result::First,
              result);
    if (!c.expected.empty())
    {
      EXPECT_EQ(c.expected + "Pemtar Media Center.lock", instance.LockPath());
      struct stat info
      {};
      ASSERT_EQ(0, lstat(c.expected.c_str(), &info));
      EXPECT_EQ(0u, info.st_mode & 077);
    }
  }
  // The open folder was passed over in all rows, not used and then left.
  EXPECT_FALSE(fs::exists(taken / "Pemtar Media Center.lock"));

  setenv("HOME", previousHome.c_str(), 1);
  if (cache != nullptr)
    setenv("XDG_CACHE_HOME", previousCache.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}

} // namespace
