/*
 * Runs the SMB client, directory and file classes against a real Samba server and holds the
 * results against its disk and smbclient. The client object is shared by the whole process, so the
 * fixture closes it before and after a test; otherwise a login made by one would open the shares
 * of the next. Logins come from a callback that counts its lookups, which lets tests check how
 * often one was tried. The later tests kill or freeze the server and check how calls end, some by
 * the clock; they must leave it answering, since the next test uses it too.
 */
#include "core/Event.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryPromptServices.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "filesystem/protocols/SMBClient.h"
#include "filesystem/protocols/Win32SMBDirectory.h"
#include "filesystem/protocols/Win32SMBFile.h"
#include "items/FileItemList.h"
#include "jobs/CancelScope.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/SambaServer.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::CSambaServer;
using XFILE::CWin32SMBDirectory;

namespace
{

// The values of an item that the tests compare. List() sets them by position, so the order of the
// members matters.
struct Listed
{
  bool folder;
  bool hidden;
  int64_t size;
  std::string path;
};

class SMBTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!Server().Running())
      GTEST_SKIP() << "no Samba server (it needs root): " << Server().ErrorLog();
    testsupport::WireVfs();
    XFILE::CSMBClient::Get().Close();
    // The saved credentials, as the password manager keys them.
    m_shares.Update([this](NetworkShareServices& services) {
      services.authenticateURL = [this](CURL& url) {
        std::string key = "smb://" + url.GetHostName();
        if (url.HasPort())
          key += ":" + std::to_string(url.GetPort());
        key += "/" + url.GetShareName();
        // Counted before the search, so a lookup that finds nothing counts as well.
        ++m_lookups[key];
        const auto it = m_saved.find(key);
        if (it == m_saved.end())
          return false;
        url.SetUserName(it->second.first);
        url.SetPassword(it->second.second);
        return true;
      };
    });
    // Only the guest folder is emptied. Files in the user's folder stay, so tests there look for a
    // name and not for a number of items.
    for (const auto& entry : fs::directory_iterator(Server().GuestFolder()))
      fs::remove_all(entry.path());
  }

  void TearDown() override { XFILE::CSMBClient::Get().Close(); }

  static CSambaServer& Server() { return CSambaServer::Shared(); }

  void Save(const std::string& share, const std::string& user, const std::string& password)
  {
    m_saved["smb://" + Server().Host() + ":" + std::to_string(Server().Port()) + "/" + share] = {
        user, password};
  }
  // A share that was never looked up gives 0, since operator[] adds a missing entry with that
  // value.
  int Lookups(const std::string& share)
  {
    return m_lookups["smb://" + Server().Host() + ":" + std::to_string(Server().Port()) + "/" +
                     share];
  }

  // Lists url with a new directory object and returns the items by label. The result is checked
  // against expected without ending the test; flags go to the directory before it lists.
  static std::map<std::string, Listed> List(const std::string& url, bool expected = true,
                                            int flags = 0)
  {
    CWin32SMBDirectory dir;
    dir.SetFlags(flags);
    CFileItemList items;
    EXPECT_EQ(dir.GetDirectory(CURL(url), items), expected) << url;
    std::map<std::string, Listed> byLabel;
    for (int i = 0; i < items.Size(); ++i)
      byLabel[items[i]->GetLabel()] = {items[i]->m_bIsFolder,
                                       items[i]->GetProperty("file:hidden").asBoolean(),
                                       items[i]->m_dwSize, items[i]->GetPath()};
    return byLabel;
  }

  static std::string ReadAll(const std::string& url)
  {
    XFILE::CFile file;
    if (!file.Open(url))
      return "<not opened>";
    std::string content;
    char buffer[4096];
    for (ssize_t read; (read = file.Read(buffer, sizeof(buffer))) > 0;)
      content.append(buffer, static_cast<size_t>(read));
    return content;
  }

  testsupport::CScopedServices<NetworkShareServices> m_shares;
  // Key to user and password; what the user is taken to have saved. Empty unless the test calls
  // Save().
  std::map<std::string, std::pair<std::string, std::string>> m_saved;
  std::map<std::string, int> m_lookups;
};

TEST_F(SMBTest, ServerListsItsDiskSharesAsSmbclientDoes)
{
  std::string output;
  ASSERT_EQ(Server().Client({"--grepable", "--list=" + Server().Host()}, output), 0) << output;
  std::set<std::string> disk;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
  {
    // Lines look like "Disk|guest|comment". The name starts at 5; the next bar is at 10, so 10 - 5
    // = 5 characters give "guest".
    if (line.rfind("Disk|", 0) == 0)
      disk.insert(line.substr(5, line.find('|', 5) - 5));
  }
  ASSERT_TRUE(disk.count("guest")) << output;

  // The server's URL with and without its final slash must list the same shares.
  for (const std::string& url :
       {Server().Url(), Server().Url().substr(0, Server().Url().size() - 1)})
  {
    const auto shares = List(url);
    std::set<std::string> labels;
    for (const auto& [label, item] : shares)
    {
      labels.insert(label);
      EXPECT_TRUE(item.folder) << label;
      EXPECT_EQ(item.path, Server().Url(label + "/")) << label;
      // A final '$' is what makes a share hidden; it is still listed.
      EXPECT_EQ(item.hidden, label.back() == '$') << label;
    }
    // IPC$ and printers are no folders to browse.
    EXPECT_EQ(labels, disk) << url;
    EXPECT_TRUE(shares.at("backup$").hidden);
  }
}

TEST_F(SMBTest, NetworkWithoutBrowsingIsEmpty)
{
  // List() expects success by default, so a network where nothing is found must be an empty
  // listing and not an error.
  EXPECT_TRUE(List("smb://").empty());
  EXPECT_TRUE(XFILE::CDirectory::Exists(CURL("smb://"), false));
}

TEST_F(SMBTest, GuestShareAgreesWithTheDisk)
{
  const fs::path disk = Server().GuestFolder();
  testsupport::WriteFile(disk / "film.avi", std::string(1234, 'x'));
  testsupport::WriteFile(disk / ".hidden.nfo", "n");
  fs::create_directory(disk / "Season 1");
  // "%41" would turn into "A" if the name were decoded once too often, and "?" would begin a
  // query; either way the file would not be found again.
  testsupport::WriteFile(disk / "Season 1" / "odd %41 name?.txt", "odd");

  const std::string share = Server().Url("guest/");
  auto items = List(share);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items["film.avi"].size, 1234);
  EXPECT_FALSE(items["film.avi"].folder);
  EXPECT_FALSE(items["film.avi"].hidden);
  EXPECT_TRUE(items[".hidden.nfo"].hidden);
  EXPECT_TRUE(items["Season 1"].folder);
  EXPECT_EQ(items["Season 1"].path, share + "Season 1/");
  // Names that look like URL syntax stay names.
  auto inner = List(items["Season 1"].path);
  // ASSERT, because the next line dereferences the first entry.
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(ReadAll(inner.begin()->second.path), "odd");

  // Writing, renaming and deleting show on the disk.
  {
    // The block's end destroys the file object and so closes it before the disk is read.
    XFILE::CFile file;
    ASSERT_TRUE(file.OpenForWrite(share + "new.txt", true));
    ASSERT_EQ(file.Write("written over smb", 16), 16);
  }
  EXPECT_EQ(testsupport::ReadFile(disk / "new.txt"), "written over smb");
  EXPECT_EQ(ReadAll(share + "new.txt"), "written over smb");
  EXPECT_TRUE(XFILE::CFile::Rename(share + "new.txt", share + "renamed.txt"));
  EXPECT_TRUE(fs::exists(disk / "renamed.txt"));
  EXPECT_FALSE(fs::exists(disk / "new.txt"));
  // A rename never replaces a file.
  EXPECT_FALSE(XFILE::CFile::Rename(share + "renamed.txt", share + "film.avi"));
  // The size is still that of the old film.avi, so the refused rename did not touch its target.
  EXPECT_EQ(fs::file_size(disk / "film.avi"), 1234u);
  EXPECT_TRUE(XFILE::CFile::Delete(share + "renamed.txt"));
  EXPECT_FALSE(fs::exists(disk / "renamed.txt"));

  // Folders: a dot name comes hidden; the share itself cannot be made.
  EXPECT_TRUE(XFILE::CDirectory::Create(share + ".cache/"));
  EXPECT_TRUE(fs::is_directory(disk / ".cache"));
  EXPECT_TRUE(List(share)[".cache"].hidden);
  // Creating a folder that already exists counts as success.
  EXPECT_TRUE(XFILE::CDirectory::Create(share + ".cache/"));
  EXPECT_FALSE(CWin32SMBDirectory().Create(CURL(share)));
  EXPECT_TRUE(XFILE::CDirectory::Remove(share + ".cache/"));
  EXPECT_FALSE(fs::exists(disk / ".cache"));
  // An existing empty folder lists as empty.
  fs::create_directory(disk / "empty");
  EXPECT_TRUE(List(share + "empty/").empty());
}

TEST_F(SMBTest, ExistenceOfServersSharesFoldersAndFiles)
{
  testsupport::WriteFile(Server().GuestFolder() / "file.txt", "x");
  fs::create_directory(Server().GuestFolder() / "folder");
  const struct
  {
    std::string url;
    bool folder;
    bool file;
  } cases[] = {
      {Server().Url(), true, false},
      {Server().Url("guest"), true, false},
      {Server().Url("guest/"), true, false},
      {Server().Url("nosuchshare/"), false, false},
      {Server().Url("guest/folder/"), true, false},
      {Server().Url("guest/file.txt"), false, true},
      {Server().Url("guest/missing"), false, false},
      {Server().Url("guest/folder/../file.txt"), false, true},
      // Never above the server.
      {Server().Url("guest/../../etc"), false, false},
  };
  // A path may exist as a folder or as a file, not as both, so each class is asked about each URL.
  for (const auto& c : cases)
  {
    EXPECT_EQ(CWin32SMBDirectory().Exists(CURL(c.url)), c.folder) << c.url;
    EXPECT_EQ(XFILE::CWin32SMBFile().Exists(CURL(c.url)), c.file) << c.url;
  }
  struct stat st;
  ASSERT_EQ(XFILE::CFile::Stat(Server().Url("guest/file.txt"), &st), 0);
  EXPECT_EQ(st.st_size, 1);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_dev, 0u);
}

TEST_F(SMBTest, UserShareNeedsItsOwnCredentials)
{
  testsupport::WriteFile(Server().UserFolder() / "secret.txt", "for the user only");
  const std::string share = Server().Url("private/");

  struct Case
  {
    // Names the row in failure messages.
    const char* what;
    std::string savedShare;
    std::string password;
    bool lists;
  };
  const Case cases[] = {
      {"nothing saved", "", "", false},
      {"saved for another share", "guest", Server().Password(), false},
      {"a wrong password", "private", "wrong", false},
      {"the right password", "private", Server().Password(), true},
  };
  for (const Case& c : cases)
  {
    // Rows must not help each other: a connection left open would list without a login, and
    // lookups would add up across rows.
    XFILE::CSMBClient::Get().Close();
    m_saved.clear();
    m_lookups.clear();
    // The first row saves nothing. The second saves the right password under "guest", which must
    // not open "private".
    if (!c.savedShare.empty())
      Save(c.savedShare, Server().User(), c.password);

    testsupport::CLogCapture log;
    const auto items = List(share, c.lists);
    EXPECT_EQ(items.count("secret.txt"), c.lists ? 1u : 0u) << c.what;
    // One login at most: the share's credentials, then the server's.
    EXPECT_EQ(Lookups("private"), 1) << c.what;
    EXPECT_EQ(log.Count("CWin32SMBDirectory::ConnectAndAuthenticate: Connected"), c.lists ? 1u : 0u)
        << c.what;
    // The two messages are the ways a refusal is logged; their sum is held at one, so a second
    // attempt with the same login would show.
    EXPECT_LE(log.Count("not accepted") + log.Count("Doesn't have permissions"), 1u) << c.what;
    EXPECT_FALSE(log.Has(Server().Password())) << c.what;
  }

  // Once connected, files of the share open without a further login.
  EXPECT_EQ(ReadAll(share + "secret.txt"), "for the user only");
  // Relies on the right password being the last row: its connection is still open and its single
  // lookup still counted, so reading the file must not add another.
  EXPECT_EQ(Lookups("private"), 1);
}

TEST_F(SMBTest, RefusedListingRecordsTheAuthenticationRequirementOnlyWhenPromptingIsAllowed)
{
  const std::string share = Server().Url("private/");
  for (const bool prompt : {false, true})
  {
    // Declared before prompts, so it is destroyed after it and the callback never holds a dead
    // vector.
    std::vector<std::string> asked;
    testsupport::CScopedServices<DirectoryPromptServices> prompts;
    prompts.Update([&](DirectoryPromptServices& services) {
      services.promptForAuthentication = [&](const CURL& url) {
        asked.push_back(url.Get());
        // The user cancels, so ProcessRequirements() returns false in both rounds. What tells them
        // apart is whether the question was asked at all.
        return false;
      };
    });
    // A wrong password is saved, so the refusal comes after an attempt; the prompt can then show
    // the user name that was tried.
    Save("private", Server().User(), "wrong");

    CWin32SMBDirectory dir;
    dir.SetFlags(prompt ? XFILE::LIST_ALLOW_PROMPT : 0);
    CFileItemList items;
    EXPECT_FALSE(dir.GetDirectory(CURL(share), items));
    EXPECT_FALSE(dir.ProcessRequirements());
    ASSERT_EQ(asked.size(), prompt ? 1u : 0u);
    if (prompt)
    {
      // The user's name comes along; the refused password does not.
      const CURL url(asked[0]);
      EXPECT_EQ(url.GetUserName(), Server().User());
      EXPECT_TRUE(url.GetPassWord().empty());
      EXPECT_EQ(url.GetShareName(), "private");
    }
  }
}

TEST_F(SMBTest, CredentialsReachOnlyTheShareAndPortTheyWereAddedFor)
{
  // A connection made for the guest share (with the user's real password)
  // and one for another port of the host lend nothing to the private share.
  const CURL guest(Server().Url("guest/"));
  ASSERT_EQ(XFILE::CSMBClient::Get().AddConnection(guest, "", Server().User(), Server().Password()),
            0);
  CURL otherPort(Server().Url("private/"));
  // Same host, share and login, but the next port: a client that kept logins by host and share
  // alone would use this one for the private share below.
  otherPort.SetPort(Server().Port() + 1);
  XFILE::CSMBClient::Get().AddConnection(otherPort, "", Server().User(), Server().Password());

  std::vector<XFILE::SMBEntry> entries;
  // The real password was given twice by now, but for other targets, so the listing must still be
  // refused.
  EXPECT_EQ(XFILE::CSMBClient::Get().List(CURL(Server().Url("private/")), entries), EACCES);
  // An attempt that did not connect must not be remembered as a connection.
  EXPECT_FALSE(XFILE::CSMBClient::Get().HasConnection(otherPort));
}

TEST_F(SMBTest, FilesMakeOneLoginAttemptAndNoneForMissingFiles)
{
  testsupport::WriteFile(Server().UserFolder() / "a.txt", "a");
  Save("private", Server().User(), "wrong");

  XFILE::CWin32SMBFile file;
  EXPECT_FALSE(file.Open(CURL(Server().Url("private/a.txt"))));
  // The refused login is not tried a second time by the same open.
  EXPECT_EQ(Lookups("private"), 1);
  EXPECT_FALSE(file.Open(CURL(Server().Url("guest/missing.txt"))));
  // A missing file is no login problem, so no credentials are looked up for it, and the error
  // stays ENOENT.
  EXPECT_EQ(Lookups("guest"), 0);
  EXPECT_EQ(file.GetLastSMBError(), static_cast<uint32_t>(ENOENT));
}

TEST_F(SMBTest, SeeksAndReadsAreByteExact)
{
  std::string content(300000, '\0');
  // The bytes follow from their index, which makes a wrong offset visible: byte 1 is 7919 >> 3 =
  // 989, whose low eight bits are 221.
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>((i * 7919) >> 3);
  testsupport::WriteFile(Server().GuestFolder() / "data.bin", content);

  XFILE::CFile file;
  ASSERT_TRUE(file.Open(Server().Url("guest/data.bin")));
  EXPECT_EQ(file.GetLength(), static_cast<int64_t>(content.size()));
  const struct
  {
    int64_t offset;
    int whence;
    // The expected position counts the 100 bytes read in the round before: 1000 + 100 + 500 =
    // 1600. The last row is 300000 - 100 = 299900, where the read ends exactly at the end of the
    // file.
    int64_t position;
  } seeks[] = {{1000, SEEK_SET, 1000}, {500, SEEK_CUR, 1600}, {-100, SEEK_END, 299900}};
  for (const auto& s : seeks)
  {
    ASSERT_EQ(file.Seek(s.offset, s.whence), s.position);
    char buffer[100];
    ASSERT_EQ(file.Read(buffer, sizeof(buffer)), 100);
    EXPECT_EQ(std::string(buffer, 100), content.substr(static_cast<size_t>(s.position), 100));
  }
  file.Close();
  EXPECT_EQ(ReadAll(Server().Url("guest/data.bin")), content);
}

TEST_F(SMBTest, ServerFailuresAreErrorsNeverShortFiles)
{
  // 8 MiB makes 128 buffers of 64 KiB, so one read leaves most of the file still to come when the
  // server dies.
  const std::string content(8 * 1024 * 1024, 'k');
  testsupport::WriteFile(Server().GuestFolder() / "big.bin", content);
  const testsupport::CTempFolder local("pemtar-smbcopy");

  // Unbuffered, as a copy reads.
  XFILE::CFile file;
  ASSERT_TRUE(file.Open(Server().Url("guest/big.bin"), XFILE::FILE_OPEN_NO_BUFFER));
  char buffer[65536];
  ASSERT_EQ(file.Read(buffer, sizeof(buffer)), static_cast<ssize_t>(sizeof(buffer)));
  // No ASSERT until the restart below: it would end the test with the shared server still down.
  Server().Kill();
  ssize_t read = 0;
  size_t total = sizeof(buffer);
  while ((read = file.Read(buffer, sizeof(buffer))) > 0)
    total += static_cast<size_t>(read);
  // 0 would mean the end of the file, and a copy would take the part it has for the whole.
  EXPECT_EQ(read, -1);
  EXPECT_LT(total, content.size());
  file.Close();

  // A stopped server: nothing opens, lists or copies.
  XFILE::CSMBClient::Get().Close();
  EXPECT_FALSE(XFILE::CFile::Copy(Server().Url("guest/big.bin"), local.Path("copy.bin")));
  // The failed copy must not leave an empty or partial target behind.
  EXPECT_FALSE(fs::exists(local.Path("copy.bin")));
  List(Server().Url("guest/"), false);
  EXPECT_FALSE(XFILE::CFile::Exists(Server().Url("guest/big.bin"), false));

  ASSERT_TRUE(Server().Start()) << Server().ErrorLog();
  EXPECT_TRUE(XFILE::CFile::Copy(Server().Url("guest/big.bin"), local.Path("copy.bin")));
  EXPECT_EQ(fs::file_size(local.Path("copy.bin")), content.size());
}

TEST_F(SMBTest, ClosingTheSharesInvalidatesOpenFiles)
{
  testsupport::WriteFile(Server().GuestFolder() / "a.txt", "abc");
  XFILE::CFile file;
  ASSERT_TRUE(file.Open(Server().Url("guest/a.txt"), XFILE::FILE_OPEN_NO_BUFFER));
  XFILE::CSMBClient::Get().Close();
  char buffer[4];
  // Three bytes were there to read, but the handle went with the connections. The file object has
  // to notice that and report an error, not an end.
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), -1);
  EXPECT_EQ(file.GetLength(), -1);
}

// What a frozen server's tests leave: the server answering again.
struct ThawAfter
{
  // Runs on a failed ASSERT too, so the shared server does not stay frozen for the next test.
  // After a normal run it thaws a server that already answers.
  ~ThawAfter() { CSambaServer::Shared().Thaw(); }
};

// Uses the steady clock, which does not jump when the system time is set.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A server that stops answering (smbd frozen, its connections open) holds
// only what waits for it: a read given up (its flag, or its thread's
// cancel scope) returns at once, and one that nobody gives up gives way to
// a call of another server within a second or two of its server's silence;
// the next use of the other server is not held, the hung server's next
// calls fail at once, and closing its file and the client's shares return
// at once.
TEST_F(SMBTest, AHungServerHoldsOnlyWhatWaitsForIt)
{
  // The library's own limit is 20 seconds, far above the 1 and 3 seconds allowed below; a call
  // that merely ran into that limit would fail the test.
  m_shares.Update(
      [](NetworkShareServices& services) { services.getClientTimeout = [] { return 20; }; });
  CSambaServer other;
  if (!other.Running())
    GTEST_SKIP() << "no second Samba server: " << other.ErrorLog();
  testsupport::WriteFile(other.GuestFolder() / "b.txt", "b");
  testsupport::WriteFile(Server().GuestFolder() / "a.bin", std::string(1 << 20, 'a'));
  const ThawAfter thaw;
  // What ends the waiting read: a cancel request to the file, the flag of the thread's scope, or,
  // with nobody giving it up, a call to another server.
  enum class Way
  {
    FileCancel,
    CancelScope,
    OtherServer,
  };
  for (const Way way : {Way::FileCancel, Way::CancelScope, Way::OtherServer})
  {
    SCOPED_TRACE(static_cast<int>(way));
    XFILE::CWin32SMBFile file;
    ASSERT_TRUE(file.Open(CURL(Server().Url("guest/a.bin"))));
    char buffer[4096];
    // Read once before the freeze, so the file and its connection are known to work and the next
    // read hangs on the server alone.
    ASSERT_EQ(file.Read(buffer, sizeof(buffer)), static_cast<ssize_t>(sizeof(buffer)));
    Server().Freeze();

    // The read waits (its scope hears of the wait) for more than a second of
    // the server's silence before anything gives it up, well before the
    // library's own time-out.
    std::atomic<bool> cancelled{false};
    std::atomic<int> looks{0};
    CEvent waiting;
    ssize_t read = 0;
    auto givenUp = std::chrono::steady_clock::now();
    std::thread reader([&] {
      // The scope belongs to the reader's thread and covers the read below. Its callback is called
      // again and again during the wait, which makes it a clock for how long the read has hung.
      const CCancelScope cancel(cancelled, [&] {
        // Acts on the 30th call only; earlier and later ones return at once, so givenUp is set a
        // single time.
        if (++looks != 30)
          return;
        // Written by the reader and read by the main thread only after join(), so it needs no
        // lock.
        givenUp = std::chrono::steady_clock::now();
        if (way == Way::CancelScope)
          cancelled = true;
        else if (way == Way::FileCancel)
          file.IoControl(XFILE::IoCancelRead, nullptr);
        waiting.Set();
      });
      read = file.Read(buffer, sizeof(buffer));
      // Also set when the read returns before the 30th look, so the main thread does not sit out
      // its 30 seconds for nothing.
      waiting.Set();
    });
    ASSERT_TRUE(waiting.WaitMSec(30000));

    // Another server answers at once, or once the hung one has been silent
    // for a second.
    const auto listing = std::chrono::steady_clock::now();
    std::vector<XFILE::SMBEntry> entries;
    EXPECT_EQ(XFILE::CSMBClient::Get().List(CURL(other.Url("guest/")), entries), 0);
    // A read given up frees the client at once. In the third way the call first has to wait until
    // the hung server has been silent long enough, hence the larger limit.
    EXPECT_LT(SecondsSince(listing), way == Way::OtherServer ? 3.0 : 1.0);
    EXPECT_EQ(entries.size(), 1u);
    reader.join();
    EXPECT_EQ(read, -1);
    EXPECT_LT(SecondsSince(givenUp), way == Way::OtherServer ? 3.0 : 1.0);

    // The hung one fails at once, and nothing of it is waited for.
    const auto rest = std::chrono::steady_clock::now();
    struct stat st;
    // The client remembers that this server hung and answers without asking it; asking would take
    // the full 20 seconds. The limit below covers this call and both closes together.
    EXPECT_EQ(XFILE::CSMBClient::Get().Stat(CURL(Server().Url("guest/a.bin")), st), ETIMEDOUT);
    file.Close();
    XFILE::CSMBClient::Get().Close();
    EXPECT_LT(SecondsSince(rest), 1.0);
    // The next round opens the file again and needs an answering server; the guard above would act
    // only after the loop.
    Server().Thaw();
  }
}

// A read given up while a server that answers still sends it finishes on
// its own: nothing is cut, and the server's next call is served.
TEST_F(SMBTest, AGivenUpReadOfAServerThatAnswersCostsNothing)
{
  testsupport::WriteFile(Server().GuestFolder() / "big.bin", std::string(64 << 20, 'b'));
  XFILE::CWin32SMBFile file;
  ASSERT_TRUE(file.Open(CURL(Server().Url("guest/big.bin"))));
  // As large as the file, so a single read has 64 MiB to fetch and is likely to be still under way
  // when it is given up.
  std::vector<char> buffer(64 << 20);
  std::atomic<bool> cancelled{false};
  std::atomic<int> looks{0};
  ssize_t read = 0;
  std::thread reader([&] {
    const CCancelScope cancel(cancelled, [&] {
      // The second look gives the read up. If the read ends before that, nothing is cancelled,
      // which the check at the end allows for.
      if (++looks == 2)
        cancelled = true;
    });
    read = file.Read(buffer.data(), buffer.size());
  });
  reader.join();
  struct stat st;
  // 0 and not ETIMEDOUT: giving up a read must not mark a server that answers as hung.
  EXPECT_EQ(XFILE::CSMBClient::Get().Stat(CURL(Server().Url("guest/big.bin")), st), 0);
  EXPECT_EQ(st.st_size, 64 << 20);
  // Which of the two comes depends on timing: -1 if the read was given up, a count if it finished
  // first. Only 0, an end of file that is not there, is wrong.
  EXPECT_TRUE(read == -1 || read > 0);
}

// Nobody gives the call up: the library's time-out (the setting) ends it
// with an error, and the server's next calls fail at once.
TEST_F(SMBTest, TheClientTimeOutEndsACallOfAHungServer)
{
  // constexpr lets the lambda below use it without a capture.
  constexpr int timeout = 5;
  m_shares.Update(
      [](NetworkShareServices& services) { services.getClientTimeout = [] { return timeout; }; });
  testsupport::WriteFile(Server().GuestFolder() / "a.bin", std::string(1 << 20, 'a'));
  // Declared before the file, so the file is closed first, with the server still frozen, and the
  // thaw follows.
  const ThawAfter thaw;
  XFILE::CWin32SMBFile file;
  ASSERT_TRUE(file.Open(CURL(Server().Url("guest/a.bin"))));
  char buffer[4096];
  ASSERT_EQ(file.Read(buffer, sizeof(buffer)), static_cast<ssize_t>(sizeof(buffer)));
  Server().Freeze();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), -1);
  const double waited = SecondsSince(start);
  // With the limit of 5 the read must take between 4 and 8 seconds: a quicker end would mean that
  // something else stopped it, a slower one that the setting was not used.
  EXPECT_GE(waited, timeout - 1.0);
  EXPECT_LT(waited, timeout + 3.0);
  const auto again = std::chrono::steady_clock::now();
  struct stat st;
  EXPECT_EQ(XFILE::CSMBClient::Get().Stat(CURL(Server().Url("guest/a.bin")), st), ETIMEDOUT);
  // Under a second, not another 5: the time-out above has already marked the server as hung.
  EXPECT_LT(SecondsSince(again), 1.0);
}

} // namespace
