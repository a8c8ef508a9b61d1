// The Windows network through the directory factory: two servers of one
// workgroup on hosts of their own (nmbd and smbd in network namespaces on a
// bridge), FILESRV its browse master, VAULT a server that lists its shares
// only after a login.

#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryPromptServices.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "filesystem/protocols/SMBClient.h"
#include "filesystem/protocols/Win32SMBDirectory.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/Eventually.h"
#include "testsupport/SambaNetwork.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testsupport::CSambaNetwork;
using testsupport::SambaHost;

namespace
{

// The servers are static and serve the whole suite, because starting them and waiting for the
// election is slow; the saved logins and the client's connections start afresh for each test.
class SMBBrowseTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    s_home = std::make_unique<testsupport::CTempFolder>("pemtar-smbhome");
    s_network = std::make_unique<CSambaNetwork>();
    // An empty string means started, anything else is the reason why not. It is only recorded
    // here; SetUp turns it into a skip or a failure for each test.
    s_started = s_network->AddServer({"", "", "TESTGROUP", "FILESRV", true, false});
    // Tried only after the first succeeded, so the first error is not overwritten. The order also
    // fixes the index: VAULT is Server(1) in the login test.
    if (s_started.empty())
      s_started = s_network->AddServer({"", "", "TESTGROUP", "VAULT", false, true});
    // libsmbclient reads its configuration once, from $HOME/.smb/smb.conf.
    testsupport::WriteFile(*s_home / ".smb/smb.conf", s_network->ClientConfig("TESTGROUP"));
    const char* home = std::getenv("HOME");
    // getenv returns null for an unset variable, from which a std::string must not be built.
    s_oldHome = home != nullptr ? home : "";
    // Has to happen before the first SMB call of the process, or the library would already have
    // read another configuration.
    setenv("HOME", s_home->Root().c_str(), 1);
  }
  static void TearDownTestSuite()
  {
    // The client lets go of its connections while the servers still run; the network and the home
    // folder follow.
    XFILE::CSMBClient::Get().Close();
    s_network.reset();
    s_home.reset();
    setenv("HOME", s_oldHome.c_str(), 1);
  }

  void SetUp() override
  {
    // Missing root rights skip the test; another start error fails it at the ASSERT below.
    if (s_started == CSambaNetwork::NeedsRoot)
      GTEST_SKIP() << s_started;
    ASSERT_EQ(s_started, "");
    testsupport::WireVfs();
    XFILE::CSMBClient::Get().Close();
    m_shares.Update([this](NetworkShareServices& services) {
      services.authenticateURL = [this](CURL& url) {
        // Looks up by host name alone, so one login serves the shares of a server as well as its
        // share list. Without an entry the URL stays untouched and false says that there is no
        // login.
        const auto it = m_saved.find(url.GetHostName());
        if (it == m_saved.end())
          return false;
        url.SetUserName(it->second.first);
        url.SetPassword(it->second.second);
        return true;
      };
    });
  }
  void TearDown() override { XFILE::CSMBClient::Get().Close(); }

  // Label → path, hidden ones marked with a final '*'.
  static std::map<std::string, std::string> List(const std::string& url)
  {
    CFileItemList items;
    std::map<std::string, std::string> listed;
    // The cache is bypassed because the caller polls: a stored early answer would be repeated
    // until the time runs out. A failed listing returns the same empty map as an empty folder, so
    // callers compare with a map that has entries.
    if (!XFILE::CDirectory::GetDirectory(url, items, "",
                                         XFILE::LIST_BYPASS_CACHE | XFILE::LIST_KEEP_HIDDEN))
      return listed;
    for (int i = 0; i < items.Size(); ++i)
      listed[items[i]->GetLabel() + (items[i]->GetProperty("file:hidden").asBoolean() ? "*" : "")] =
          items[i]->GetPath();
    return listed;
  }

  static CSambaNetwork& Network() { return *s_network; }

  static inline std::unique_ptr<testsupport::CTempFolder> s_home;
  static inline std::unique_ptr<CSambaNetwork> s_network;
  // Empty once both servers run, otherwise the reason why one does not.
  static inline std::string s_started;
  static inline std::string s_oldHome;

  testsupport::CScopedServices<NetworkShareServices> m_shares;
  // Host name to user and password; empty at the start of a test, so VAULT refuses at first.
  std::map<std::string, std::pair<std::string, std::string>> m_saved;
};

TEST_F(SMBBrowseTest, NetworkRootListsWorkgroupsAWorkgroupItsServersAServerItsShares)
{
  const std::map<std::string, std::string> network = {{"TESTGROUP", "smb://TESTGROUP/"}};
  const std::map<std::string, std::string> servers = {{"FILESRV", "smb://FILESRV/"},
                                                      {"VAULT", "smb://VAULT/"}};
  // The election and the first announcements take their time.
  std::map<std::string, std::string> listed;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        listed = List("smb://");
        // The servers are asked for only once the workgroup shows. listed lives outside the
        // lambda, so the check after the wait prints the last state seen if time ran out.
        if (listed == network && List("smb://TESTGROUP/") == servers)
          return true;
        std::this_thread::sleep_for(1s);
        return false;
      },
      180s))
      << Network().Logs();
  EXPECT_EQ(listed, network);
  EXPECT_EQ(List("smb://TESTGROUP/"), servers);
  // The '*' comes from List() and marks the share as hidden; its path keeps the plain "backup$".
  EXPECT_EQ(List("smb://FILESRV/"),
            (std::map<std::string, std::string>{{"guest", "smb://FILESRV/guest/"},
                                                {"private", "smb://FILESRV/private/"},
                                                {"backup$*", "smb://FILESRV/backup$/"}}));
  EXPECT_TRUE(XFILE::CDirectory::Exists(CURL("smb://TESTGROUP/"), false));

  // A workgroup opened directly, as a saved source is, before any listing of
  // the network.
  XFILE::CSMBClient::Get().Close();
  EXPECT_EQ(List("smb://TESTGROUP/"), servers);
}

TEST_F(SMBBrowseTest, AServerThatAsksForALoginListsItsSharesOnceTheUserGaveOne)
{
  std::vector<std::string> asked;
  testsupport::CScopedServices<DirectoryPromptServices> prompts;
  prompts.Update([&](DirectoryPromptServices& services) {
    services.promptForAuthentication = [&](const CURL& url) {
      asked.push_back(url.Get());
      // What the user types, as the password manager keeps it.
      m_saved["VAULT"] = {Network().Server(1).User(), Network().Server(1).Password()};
      return true;
    };
  });

  XFILE::CWin32SMBDirectory dir;
  dir.SetFlags(XFILE::LIST_ALLOW_PROMPT);
  CFileItemList items;
  // Under load the server may still be starting: a listing that fails for
  // another reason than the refused login records nothing to ask.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        items.Clear();
        // True only when the listing failed and the user then gave a login. After another kind of
        // failure nothing is asked and the loop tries again, which is why exactly one question is
        // expected however many rounds it took.
        return !dir.GetDirectory(CURL("smb://VAULT/"), items) && dir.ProcessRequirements();
      },
      30s))
      << Network().Logs();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(CURL(asked[0]).GetHostName(), "VAULT");
  // The prompt must start without a password in the URL.
  EXPECT_TRUE(CURL(asked[0]).GetPassWord().empty());

  items.Clear();
  // The same directory object lists again, now with the login saved. The labels are collected by
  // hand, without List()'s mark, so the hidden share reads "backup$" here.
  ASSERT_TRUE(dir.GetDirectory(CURL("smb://VAULT/"), items));
  std::map<std::string, std::string> listed;
  for (int i = 0; i < items.Size(); ++i)
    listed[items[i]->GetLabel()] = items[i]->GetPath();
  EXPECT_EQ(listed, (std::map<std::string, std::string>{{"guest", "smb://VAULT/guest/"},
                                                        {"private", "smb://VAULT/private/"},
                                                        {"backup$", "smb://VAULT/backup$/"}}));
}

} // namespace
