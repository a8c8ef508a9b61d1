/*
 * Runs the SFTP sessions, folders and files against a live sshd and holds their results against
 * the disk and OpenSSH's own sftp. Fixture tests share one server, so SetUp empties its home
 * folder and drops the manager's sessions, while known_hosts lies in a profile folder made anew
 * for the test. The manager hands a failed session out again, so a test that changes the server or
 * the user's answer has to drop sessions before it connects anew. Two checks need a process of
 * their own: a parent test starts this same program with an environment variable that switches the
 * child test on.
 */
#include "core/Variant.h"
#include "filesystem/File.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "filesystem/protocols/SFTPDirectory.h"
#include "filesystem/protocols/SFTPFile.h"
#include "filesystem/protocols/SFTPSession.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/SshServer.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using testsupport::CSshServer;

namespace
{

// One listed item, cut down to what the tests compare. List() fills it by position, so swapping
// the two bools would compile and silently exchange their meaning.
struct Listed
{
  bool folder;
  bool hidden;
  int64_t size;
  std::string path;
};

class SFTPTest : public ::testing::Test
{
protected:
  // A skip or a failed ASSERT in here keeps the test's body from running, but TearDown still runs,
  // so TearDown must cope with a half-done setup.
  void SetUp() override
  {
    if (!Server().Running())
      GTEST_SKIP() << "no sshd: " << Server().ErrorLog();
    testsupport::WireVfs();
    ASSERT_TRUE(m_profile.IsValid());
    // Has to come before a session connects: the accepted host keys are written to known_hosts in
    // this folder.
    CSpecialPaths::SetProfilePath(m_profile.Folder());
    CSFTPSessionManager::DropAllSessions();
    m_shares.Update([this](NetworkShareServices& services) {
      // Runs when a host key is not known yet. It holds this fixture by pointer and reads m_trust
      // at the moment of the call, so a test can change the answer between two connections.
      services.confirmHostKey = [this](const std::string& host, int port,
                                       const std::string& fingerprint) {
        m_asked.push_back(host + ":" + std::to_string(port) + " " + fingerprint);
        return m_trust;
      };
    });
    // The server outlives the single test; files left by an earlier one would show up in listings
    // that are compared name by name.
    for (const auto& entry : fs::directory_iterator(Server().Home()))
      fs::remove_all(entry.path());
  }

  void TearDown() override
  {
    CSFTPSessionManager::DropAllSessions();
    CSpecialPaths::SetProfilePath("");
  }

  static CSshServer& Server() { return CSshServer::Shared(); }

  // "sftp://user@127.0.0.1:PORT/" followed by path.
  static std::string Url(const std::string& path, const std::string& user = "")
  {
    // The path goes in as it is, without encoding. "~/a.txt" is meant from the account's home,
    // "tmp/" from the server's root. The user may also be "name:password", which is how the
    // password test logs in.
    return "sftp://" + (user.empty() ? Server().KeyUser() : user) + "@" + Server().Host() + ":" +
           std::to_string(Server().Port()) + "/" + path;
  }

  // Lists url through a directory object of its own and keys the items by label; of two equal
  // labels the later one would win. A result other than expected marks the test as failed but
  // still returns what was listed. The message prints the URL redacted, since it can hold a
  // password.
  static std::map<std::string, Listed> List(const std::string& url, bool expected = true)
  {
    XFILE::CSFTPDirectory dir;
    CFileItemList items;
    EXPECT_EQ(dir.GetDirectory(CURL(url), items), expected) << CURL::GetRedacted(url);
    std::map<std::string, Listed> byLabel;
    for (int i = 0; i < items.Size(); ++i)
      byLabel[items[i]->GetLabel()] = {items[i]->m_bIsFolder,
                                       items[i]->GetProperty("file:hidden").asBoolean(),
                                       items[i]->m_dwSize, items[i]->GetPath()};
    return byLabel;
  }

  // The names OpenSSH's sftp lists in folder, without "." and "..".
  static std::set<std::string> SftpNames(const std::string& folder)
  {
    std::string output;
    EXPECT_EQ(Server().Sftp("ls -1a " + folder + "\n", output), 0) << output;
    std::set<std::string> names;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
      // In batch mode sftp echoes its command after the prompt; that line is not a name.
      if (line.empty() || line.rfind("sftp>", 0) == 0)
        continue;
      // Drops the folder in front: "/home/x/film.avi" gives "film.avi". Without a slash rfind
      // returns npos, npos + 1 wraps to 0, and the whole line is kept.
      const std::string name = line.substr(line.rfind('/') + 1);
      if (name != "." && name != "..")
        names.insert(name);
    }
    return names;
  }

  // Fixture objects are built per test, so known_hosts does not exist when a test starts.
  testsupport::CTempFolder m_profile{"pemtar-sftp-profile"};
  testsupport::CScopedServices<NetworkShareServices> m_shares;
  // One "host:port fingerprint" string per question, in the order asked; its size is the number of
  // questions so far.
  std::vector<std::string> m_asked;
  bool m_trust = true;
};

TEST_F(SFTPTest, UnknownHostsNeedTheUsersYesAndChangedKeysAreAlwaysRefused)
{
  const std::string fingerprint = Server().HostKeyFingerprint();
  ASSERT_FALSE(fingerprint.empty());
  const std::string knownHosts = m_profile.Path("known_hosts");

  {
    m_trust = false;
    testsupport::CLogCapture log;
    EXPECT_FALSE(CSFTPSessionManager::AcquireSession(CURL(Url("")))->IsConnected());
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0], "127.0.0.1:" + std::to_string(Server().Port()) + " " + fingerprint);
    EXPECT_TRUE(log.Has(fingerprint));
    // A refused key must not be stored, or the next connection would pass without a question.
    EXPECT_FALSE(fs::exists(knownHosts));
  }

  CSFTPSessionManager::DropAllSessions();
  m_trust = true;
  EXPECT_TRUE(CSFTPSessionManager::AcquireSession(CURL(Url("")))->IsConnected());
  // One refused question and one accepted make two. The count then has to stay at two to the end:
  // a known key asks nothing, and a changed key is refused without asking.
  EXPECT_EQ(m_asked.size(), 2u);
  EXPECT_TRUE(fs::exists(knownHosts));

  // Known now: no question.
  CSFTPSessionManager::DropAllSessions();
  EXPECT_TRUE(CSFTPSessionManager::AcquireSession(CURL(Url("")))->IsConnected());
  EXPECT_EQ(m_asked.size(), 2u);

  // The same server with another key.
  Server().Stop();
  // The key is exchanged while the server is down, so the restarted one presents the new key.
  // m_trust is still true here: the refusal below has to come from the stored key, not from the
  // user's answer.
  ASSERT_TRUE(Server().ReplaceHostKey());
  ASSERT_TRUE(Server().Start()) << Server().ErrorLog();
  CSFTPSessionManager::DropAllSessions();
  {
    testsupport::CLogCapture log;
    EXPECT_FALSE(CSFTPSessionManager::AcquireSession(CURL(Url("")))->IsConnected());
    EXPECT_TRUE(log.Has("SFTPSession: Server that was known has changed"));
  }
  EXPECT_EQ(m_asked.size(), 2u);
}

TEST_F(SFTPTest, ListingsAgreeWithOpenSshSftp)
{
  const fs::path home = Server().Home();
  testsupport::WriteFile(home / "film.avi", std::string(4321, 'f'));
  testsupport::WriteFile(home / ".hidden", "h");
  fs::create_directory(home / "Season 1");
  testsupport::WriteFile(home / "Season 1" / "e01.mkv", "e");
  fs::create_symlink(home / "film.avi", home / "linked.avi");
  fs::create_symlink(home / "Season 1", home / "linked folder");
  // The target is never created, so this link cannot be resolved to a file or folder.
  fs::create_symlink(home / "gone", home / "dangling");

  // Url() puts a slash before the path, so the leading one is cut: "/a/b" becomes "a/b/" and the
  // URL ends in "/a/b/".
  const std::string absolute = home.string().substr(1) + "/";
  const struct
  {
    std::string folder;
    std::string sftpFolder;
  } cases[] = {{"~/", "."}, {"~", "."}, {absolute, home.string()}};
  // The same folder is named in three ways: home with a slash, home without one, and its absolute
  // path. The labels must be the same each time, while the item paths follow the spelling that was
  // asked for.
  for (const auto& c : cases)
  {
    const auto items = List(Url(c.folder));
    std::set<std::string> labels;
    for (const auto& [label, item] : items)
      labels.insert(label);
    std::set<std::string> expected = SftpNames(c.sftpFolder);
    // A link that leads nowhere is left out.
    ASSERT_EQ(expected.erase("dangling"), 1u) << c.folder;
    EXPECT_EQ(labels, expected) << c.folder;

    // "~" has no final slash, yet its items must come back as "~/film.avi", the same as for "~/".
    const std::string prefix = c.folder.back() == '/' ? c.folder : c.folder + "/";
    EXPECT_EQ(items.at("film.avi").size, 4321) << c.folder;
    EXPECT_EQ(items.at("film.avi").path, Url(prefix + "film.avi")) << c.folder;
    // A link counts as what it points to: 4321 is the size of film.avi, not the length of the
    // link.
    EXPECT_EQ(items.at("linked.avi").size, 4321) << c.folder;
    EXPECT_TRUE(items.at(".hidden").hidden) << c.folder;
    EXPECT_FALSE(items.at("film.avi").hidden) << c.folder;
    EXPECT_TRUE(items.at("Season 1").folder) << c.folder;
    EXPECT_TRUE(items.at("linked folder").folder) << c.folder;
    EXPECT_EQ(items.at("Season 1").path, Url(prefix + "Season 1/")) << c.folder;
  }

  // The server's root, and a folder that is not there.
  const auto root = List(Url(""));
  EXPECT_TRUE(root.count("tmp")) << "root listing";
  EXPECT_EQ(root.at("tmp").path, Url("tmp/"));
  // Only the result matters here: a folder that does not exist must fail, not list as empty.
  List(Url("~/nothing here/"), false);
}

TEST_F(SFTPTest, ReadsAreByteExactWithSeeks)
{
  std::string content(200000, '\0');
  // The byte depends on its index, so data from a wrong position shows up in the comparison: byte
  // 0 is 0, byte 1 is 2654435761 >> 13 = 324027, whose low eight bits are 187.
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>((i * 2654435761u) >> 13);
  testsupport::WriteFile(Server().Home() / "data.bin", content);
  fs::create_directory(Server().Home() / "folder");

  // Through the front object, but past the file cache it puts before streams.
  XFILE::CFile file;
  ASSERT_TRUE(file.Open(Url("~/data.bin"), XFILE::FILE_OPEN_NO_CACHE));
  EXPECT_EQ(file.GetLength(), static_cast<int64_t>(content.size()));
  const struct
  {
    int64_t offset;
    int whence;
    // Where the seek must land. The rows build on each other, since each round also reads 50
    // bytes: 5000 + 50 + 1000 = 6050, and 200000 - 50 = 199950, from where the read ends exactly
    // at the end of the file.
    int64_t position;
  } seeks[] = {{5000, SEEK_SET, 5000}, {1000, SEEK_CUR, 6050}, {-50, SEEK_END, 199950}};
  for (const auto& s : seeks)
  {
    ASSERT_EQ(file.Seek(s.offset, s.whence), s.position);
    char buffer[100];
    ASSERT_EQ(file.Read(buffer, 50), 50);
    EXPECT_EQ(std::string(buffer, 50), content.substr(static_cast<size_t>(s.position), 50));
  }
  // The last round left the position at the end; without going back the loop below would read
  // nothing.
  ASSERT_EQ(file.Seek(0, SEEK_SET), 0);
  std::string whole;
  char buffer[8192];
  for (ssize_t read; (read = file.Read(buffer, sizeof(buffer))) > 0;)
    whole.append(buffer, static_cast<size_t>(read));
  EXPECT_EQ(whole, content);
  file.Close();

  struct stat st;
  ASSERT_EQ(XFILE::CFile::Stat(Url("~/data.bin"), &st), 0);
  EXPECT_EQ(st.st_size, static_cast<off_t>(content.size()));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  const struct
  {
    std::string url;
    bool file;
    bool folder;
  } exists[] = {{Url("~/data.bin"), true, false},
                {Url("~/folder"), false, true},
                {Url("~/missing"), false, false}};
  // The file class must say no to a folder and the directory class no to a file, so an existing
  // path is true in just one column.
  for (const auto& e : exists)
  {
    EXPECT_EQ(XFILE::CSFTPFile().Exists(CURL(e.url)), e.file) << e.url;
    EXPECT_EQ(XFILE::CSFTPDirectory().Exists(CURL(e.url)), e.folder) << e.url;
  }
}

TEST_F(SFTPTest, SessionsAreSharedPerServerAndAccount)
{
  using Manager = CSFTPSessionManager;
  // Nothing listens on port 22 here: the sessions fail, and are shared all the same.
  const CSFTPSessionPtr portless = Manager::AcquireSession(CURL("sftp://someone@127.0.0.1/"));
  // A URL without a port means 22, and the path plays no part, so both give the same session. A
  // password does count, as the next two checks show: none, "a" and "b" are different accounts to
  // the manager.
  EXPECT_EQ(portless, Manager::AcquireSession(CURL("sftp://someone@127.0.0.1:22/x")));
  EXPECT_NE(portless, Manager::AcquireSession(CURL("sftp://someone:pw@127.0.0.1/")));
  EXPECT_NE(Manager::AcquireSession(CURL("sftp://someone:a@127.0.0.1/")),
            Manager::AcquireSession(CURL("sftp://someone:b@127.0.0.1/")));
  EXPECT_EQ(Manager::AcquireSession(CURL(Url(""))), Manager::AcquireSession(CURL(Url("~/"))));

  // Idle for exactly the limit survives; one millisecond more does not.
  const CSFTPSessionPtr session = Manager::AcquireSession(CURL(Url("")));
  const unsigned int last = session->GetLastActive();
  Manager::PruneIdleSessions(last + 90000);
  EXPECT_EQ(Manager::AcquireSession(CURL(Url(""))), session);
  // Both limits are counted from last, so the acquire in between must not refresh the session:
  // were its activity one millisecond later, it would be idle for exactly 90000 here and survive.
  Manager::PruneIdleSessions(last + 90001);
  // The local pointer keeps the old session alive, so a new one cannot reuse its address and look
  // equal by chance.
  EXPECT_NE(Manager::AcquireSession(CURL(Url(""))), session);

  // A file keeps its session when the manager lets it go.
  testsupport::WriteFile(Server().Home() / "a.txt", "abcdef");
  XFILE::CSFTPFile file;
  ASSERT_TRUE(file.Open(CURL(Url("~/a.txt"))));
  Manager::DropAllSessions();
  char buffer[8];
  // Eight bytes are asked for and six exist: a short read at the end of the file is no error.
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 6);
}

TEST_F(SFTPTest, PasswordLoginAndTheKeyStaysOutOfTheLog)
{
  if (!Server().HasPasswordUser())
    GTEST_SKIP() << "the password account needs root";
  testsupport::WriteFile(Server().Home() / "shared.txt", "s");
  chmod((Server().Home() / "shared.txt").c_str(), 0644);
  const std::string user = Server().PasswordUser();

  // Captures both logins, the good and the refused one. The expected message below also proves
  // that the capture works, which gives the checks for absent passwords their weight.
  testsupport::CLogCapture log;
  EXPECT_EQ(List(Url("~/", user + ":" + Server().Password())).count("shared.txt"), 1u);
  // Another password means another session, so the login that just succeeded cannot answer for
  // this one.
  List(Url("~/", user + ":wrong-password"), false);
  EXPECT_TRUE(log.Has("SFTPSession: No authentication method successful"));
  EXPECT_FALSE(log.Has(Server().Password()));
  EXPECT_FALSE(log.Has("wrong-password"));
}

TEST_F(SFTPTest, ServerFailuresAreErrorsNeverShortFiles)
{
  // 16 MiB is 256 of the buffers below, so the kill after the first one falls well inside the
  // file.
  const std::string content(16 * 1024 * 1024, 'q');
  testsupport::WriteFile(Server().Home() / "big.bin", content);

  // Unbuffered, as a copy reads.
  XFILE::CFile file;
  ASSERT_TRUE(file.Open(Url("~/big.bin"), XFILE::FILE_OPEN_NO_CACHE | XFILE::FILE_OPEN_NO_BUFFER));
  char buffer[65536];
  ASSERT_EQ(file.Read(buffer, sizeof(buffer)), static_cast<ssize_t>(sizeof(buffer)));
  // Up to the restart there are only EXPECTs: an ASSERT would leave the test with the shared
  // server down, and the fixture's later tests would be skipped.
  Server().Kill();
  ssize_t read = 0;
  size_t total = sizeof(buffer);
  // Data that was already on its way may still arrive, so it reads on until a call gives none.
  // That last result is what counts: 0 would pass for the end of the file and make a truncated
  // copy look complete.
  while ((read = file.Read(buffer, sizeof(buffer))) > 0)
    total += static_cast<size_t>(read);
  // What a copy checks: a failed read and an unknown length, never an end.
  EXPECT_EQ(read, -1);
  EXPECT_LT(total, content.size());
  EXPECT_EQ(file.GetLength(), -1);
  file.Close();

  // The broken session stays the shared one and fails until it is dropped.
  XFILE::CSFTPFile again;
  EXPECT_FALSE(again.Open(CURL(Url("~/big.bin"))));
  EXPECT_EQ(again.Read(buffer, sizeof(buffer)), -1);
  EXPECT_EQ(again.GetLength(), -1);

  ASSERT_TRUE(Server().Start()) << Server().ErrorLog();
  CSFTPSessionManager::DropAllSessions();
  ASSERT_TRUE(file.Open(Url("~/big.bin"), XFILE::FILE_OPEN_NO_CACHE));
  EXPECT_EQ(file.GetLength(), static_cast<int64_t>(content.size()));
}

TEST(SFTPErrorTextTest, KnownAndUnknownCodes)
{
  // 4 lies between codes that have a text and 14 just after the last of them; both must fall back
  // to the general text. -1 has a text of its own and is not logged as unknown, hence the count of
  // two below.
  const struct
  {
    int code;
    const char* text;
  } cases[] = {{0, "No error"},
               {2, "File doesn't exist"},
               {13, "No media in remote drive"},
               {-1, "Not a valid error code, probably called on an invalid session"},
               {4, "Unknown error code"},
               {14, "Unknown error code"}};
  testsupport::CLogCapture log;
  for (const auto& c : cases)
    EXPECT_EQ(SFTPErrorText(c.code), c.text) << c.code;
  EXPECT_TRUE(log.Has("SFTPErrorText: Unknown error code: 4"));
  EXPECT_EQ(log.Count("SFTPErrorText: Unknown error code"), 2u);
}

} // namespace

// Ends its process with a live session; run by the test below in a process
// of its own, so that the libraries start in the program's order.
TEST_F(SFTPTest, ExitsWithALiveSession)
{
  // Without the variable this is an ordinary run of the suite, which the exit() below would cut
  // short.
  if (std::getenv("PEMTAR_SFTP_EXIT_CHILD") == nullptr)
    GTEST_SKIP() << "run by SFTPTest.AProcessWithALiveSessionEndsCleanly";
  // exit() does not unwind the stack, so this pointer is never released and the session is still
  // alive while static objects are destroyed.
  const CSFTPSessionPtr session = CSFTPSessionManager::AcquireSession(CURL(Url("")));
  EXPECT_EQ(List(Url("~/")).size(), 0u);
  // exit() skips the fixture's destructor, which would remove this.
  std::error_code ignored;
  std::filesystem::remove_all(m_profile.Root(), ignored);
  // The process ends before gtest reports, so the exit code has to carry the failures.
  std::exit(::testing::Test::HasFailure() ? 3 : 0);
}

TEST_F(SFTPTest, AProcessWithALiveSessionEndsCleanly)
{
  // The link is resolved here, in the parent: if env were given "/proc/self/exe" itself, it would
  // find its own program there.
  const int result = testsupport::RunTool({"env", "PEMTAR_SFTP_EXIT_CHILD=1",
                                           std::filesystem::read_symlink("/proc/self/exe").string(),
                                           "--gtest_filter=SFTPTest.ExitsWithALiveSession"},
                                          "", "", true, std::chrono::seconds(60));
  EXPECT_EQ(result, 0);
}

// Run by the test below with libssh's name found first in a folder where it
// is no library: sessions, folders and files fail as they fail without a
// server, after one ERROR naming the library.
TEST(SFTPWithoutLibsshTest, FailsAsWithoutAServer)
{
  if (std::getenv("PEMTAR_SFTP_NO_LIBSSH_CHILD") == nullptr)
    GTEST_SKIP() << "run by SFTPWithoutLibsshTest.AProcessWithoutLibsshFailsEachCall";
  testsupport::WireVfs();
  {
    // In a block: exit() skips the destructors of locals, and the log's
    // would remove its folder.
    testsupport::CLogCapture log;
    const std::string url = "sftp://user@127.0.0.1:1/";
    EXPECT_FALSE(CSFTPSessionManager::AcquireSession(CURL(url))->IsConnected());
    // Makes the next call build a new session and so need the library again; the log must still
    // hold one ERROR at the end, not one per attempt.
    CSFTPSessionManager::DropAllSessions();
    EXPECT_FALSE(CSFTPSessionManager::AcquireSession(CURL(url))->IsConnected());
    XFILE::CSFTPDirectory dir;
    CFileItemList items;
    EXPECT_FALSE(dir.GetDirectory(CURL(url), items));
    XFILE::CSFTPFile file;
    EXPECT_FALSE(file.Open(CURL(url + "film.avi")));
    EXPECT_EQ(log.Count("ERROR: SFTP: cannot load libssh.so."), 1u) << log.Text();
    CSFTPSessionManager::DropAllSessions();
  }
  std::exit(::testing::Test::HasFailure() ? 3 : 0);
}

TEST(SFTPWithoutLibsshTest, AProcessWithoutLibsshFailsEachCall)
{
  std::string cache;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"/sbin/ldconfig", "-p"}, cache, true));
  std::string name;
  std::istringstream lines(cache);
  // Takes the first word of each ldconfig line and stops at the first name that fits.
  for (std::string line; std::getline(lines, line) && name.empty();)
  {
    std::istringstream words(line);
    std::string word;
    words >> word;
    // "libssh.so." has 10 characters, so the search for a further dot starts right behind it:
    // "libssh.so.N" is taken, "libssh.so.N.M" is not.
    if (word.rfind("libssh.so.", 0) == 0 && word.find('.', 10) == std::string::npos)
      name = word;
  }
  ASSERT_FALSE(name.empty()) << cache;
  const testsupport::CTempFolder broken("pemtar-no-libssh");
  ASSERT_TRUE(broken.IsValid());
  testsupport::WriteFile(broken.Path(name), "not a library");
  // The loader reads LD_LIBRARY_PATH when a process starts, so setting it in this one would come
  // too late.
  const int result = testsupport::RunTool(
      {"env", "PEMTAR_SFTP_NO_LIBSSH_CHILD=1", "LD_LIBRARY_PATH=" + broken.Folder(),
       std::filesystem::read_symlink("/proc/self/exe").string(),
       "--gtest_filter=SFTPWithoutLibsshTest.FailsAsWithoutAServer"},
      "", "", false, std::chrono::seconds(60));
  EXPECT_EQ(result, 0);
}
