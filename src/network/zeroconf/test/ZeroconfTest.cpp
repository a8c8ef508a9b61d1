// Zeroconf publishing and browsing against a private avahi-daemon, through
// the program's own wiring; avahi-browse and avahi-publish are the other
// side of the link.

#include "network/zeroconf/Zeroconf.h"
#include "application/ApplicationServices.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "filesystem/Directory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "network/NetworkInstance.h"
#include "network/services/NetworkServices.h"
#include "network/services/NetworkServicesServices.h"
#include "network/zeroconf/ZeroconfBrowser.h"
#include "network/zeroconf/ZeroconfMDNS.h"
#include "paths/URL.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ZeroconfLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Service = CZeroconfBrowser::ZeroconfService;

namespace
{

// The test thread is the main thread: it takes the results the library
// handed over while it waits.
bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20))
{
  return testsupport::Eventually(
      [&] {
        MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
        return condition();
      },
      limit);
}

CZeroconfMDNS& Publisher()
{
  return *static_cast<CZeroconfMDNS*>(CZeroconf::GetInstance());
}

bool HasService(const std::string& name, const std::string& type)
{
  for (const Service& service : CZeroconfBrowser::GetInstance()->GetFoundServices())
    if (service.GetName() == name && service.GetType() == type)
      return true;
  return false;
}

// The resolved line ("=") of avahi-browse -rpt for the name, "" when none.
// avahi-browse writes a blank as "\032".
std::string ResolvedLine(const std::string& browse, const std::string& plainName)
{
  std::string name;
  for (const char c : plainName)
    name += c == ' ' ? std::string("\\032") : std::string(1, c);
  size_t start = 0;
  while (start < browse.size())
  {
    size_t end = browse.find('\n', start);
    if (end == std::string::npos)
      end = browse.size();
    const std::string line = browse.substr(start, end - start);
    if (line.rfind("=;", 0) == 0 && line.find(";" + name + ";") != std::string::npos)
      return line;
    start = end + 1;
  }
  return "";
}

class ZeroconfTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    m_link = std::make_unique<testsupport::CZeroconfLink>(WithDaemon());
    if (!m_link->Running())
      GTEST_SKIP() << "no private link: " << m_link->Error();
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              Path("vrin/system/settings"));
    SettingsComponents components;
    CNetworkServices::AddToComponents(components);
    CSettings::SetComponents(components);
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    WireServices();
  }

  void TearDown() override
  {
    if (CZeroconfBrowser::HasInstance())
    {
      CZeroconfBrowser::GetInstance()->Stop();
      CZeroconfBrowser::DestroyInstance();
    }
    CZeroconf::GetInstance()->Stop();
    if (CSettings::Get().IsInitialized())
    {
      CNetworkServices::NetworkMessage(1);
      NETWORK::DeleteNetwork();
      CSettings::Get().Uninitialize();
    }
    CSettings::SetComponents({});
    m_link.reset();
    SpecialRootsTest::TearDown();
  }

  virtual bool WithDaemon() const { return true; }

  std::unique_ptr<testsupport::CZeroconfLink> m_link;
};

class ZeroconfWithoutDaemonTest : public ZeroconfTest
{
protected:
  bool WithDaemon() const override { return false; }
};

} // namespace

// The web server's two records carry the device name, its port and the
// link's address; switching the server off withdraws both.
TEST_F(ZeroconfTest, TheWebServerIsAnnouncedAndWithdrawn)
{
  CSettings& settings = CSettings::Get();
  NETWORK::CreateNetwork();
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_SERVICES_DEVICENAME, "Living Room"));
  const int port = testsupport::FreeLoopbackPort();
  ASSERT_TRUE(settings.SetInt(CSettings::SETTING_SERVICES_WEBSERVERPORT, port));
  // With a password the server goes on without asking.
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_SERVICES_WEBSERVERPASSWORD, "secret"));
  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_ZEROCONF, true));
  CNetworkServices::GetInstance().Start();
  ASSERT_TRUE(CZeroconf::GetInstance()->IsStarted());

  // Watch the removals as they happen.
  testsupport::CServerProcess watcher;
  const std::string watched = m_link->Path("watch.log");
  ASSERT_TRUE(watcher.Spawn({"/usr/bin/avahi-browse", "-p", "_http._tcp"}, watched));

  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_WEBSERVER, true));
  ASSERT_TRUE(PumpUntil([] {
    return Publisher().IsEstablished("servers.webserver") &&
           Publisher().IsEstablished("servers.jsonrpc-http");
  }));
  for (const char* type : {"_http._tcp", "_vrin-jsonrpc-h._tcp"})
  {
    const std::string browse = m_link->Browse(type);
    EXPECT_FALSE(ResolvedLine(browse, "Living Room").empty()) << type << ": " << browse;
    EXPECT_NE(std::string::npos, browse.find(";" + testsupport::CZeroconfLink::Address() + ";" +
                                             std::to_string(port) + ";"))
        << type << ": " << browse;
  }

  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_WEBSERVER, false));
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return testsupport::ReadFile(watched).find("-;") != std::string::npos; }));
  EXPECT_TRUE(ResolvedLine(m_link->Browse("_vrin-jsonrpc-h._tcp"), "Living Room").empty());
}

// The registry: records published before Start are announced on Start, an
// identifier registered twice keeps its first record, a refresh changes the
// TXT data each time, and a TXT string that fills its length byte arrives
// whole while a longer one is refused.
TEST_F(ZeroconfTest, TheRegistryAnnouncesWhatItHolds)
{
  testsupport::CLogCapture log;
  CZeroconf& zeroconf = *CZeroconf::GetInstance();
  const std::string longest(255 - 2, 'v');
  ASSERT_TRUE(zeroconf.PublishService("test.one", "_pemtar-test._tcp", "First", 1001,
                                      {{"k", longest}, {"big", std::string(300, 'x')}}));
  EXPECT_FALSE(zeroconf.PublishService("test.one", "_pemtar-test._tcp", "Second", 1002, {}));
  EXPECT_TRUE(ResolvedLine(m_link->Browse("_pemtar-test._tcp"), "First").empty());

  ASSERT_TRUE(zeroconf.Start());
  ASSERT_TRUE(PumpUntil([] { return Publisher().IsEstablished("test.one"); }));
  std::string line = ResolvedLine(m_link->Browse("_pemtar-test._tcp"), "First");
  EXPECT_NE(std::string::npos, line.find(";1001;")) << line;
  EXPECT_NE(std::string::npos, line.find("\"k=" + longest + "\"")) << line;
  EXPECT_EQ(std::string::npos, line.find("big=")) << line;
  EXPECT_TRUE(log.Has("TXT entry big of test.one refused"));
  EXPECT_TRUE(ResolvedLine(m_link->Browse("_pemtar-test._tcp"), "Second").empty());

  for (const char* expected : {"vrindummy=evendummy", "vrindummy=odddummy"})
  {
    ASSERT_TRUE(zeroconf.RefreshService("test.one"));
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          line = ResolvedLine(m_link->Browse("_pemtar-test._tcp"), "First");
          return line.find(expected) != std::string::npos;
        },
        std::chrono::seconds(10)))
        << expected << ": " << line;
  }

  EXPECT_TRUE(zeroconf.RemoveService("test.one"));
  EXPECT_FALSE(zeroconf.RemoveService("test.one"));
  EXPECT_FALSE(zeroconf.RefreshService("test.one"));
}

// A name another host already owns: Avahi's alternative is taken and
// logged.
TEST_F(ZeroconfTest, ATakenNameMovesToTheAlternative)
{
  testsupport::CLogCapture log;
  const size_t other = m_link->Publish({"Kitchen", "_pemtar-test._tcp", "2000"});
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return m_link->PublisherLog(other).find("Established") != std::string::npos; }));

  CZeroconf& zeroconf = *CZeroconf::GetInstance();
  ASSERT_TRUE(zeroconf.Start());
  ASSERT_TRUE(zeroconf.PublishService("test.kitchen", "_pemtar-test._tcp", "Kitchen", 2001, {}));
  ASSERT_TRUE(PumpUntil([] { return Publisher().IsEstablished("test.kitchen"); }));
  EXPECT_EQ("Kitchen #2", Publisher().AnnouncedName("test.kitchen"));
  EXPECT_TRUE(log.Has("Kitchen._pemtar-test._tcp Name in use, now announced as Kitchen #2"));
  // avahi-browse escapes the name: the port tells the two records apart.
  const std::string browse = m_link->Browse("_pemtar-test._tcp");
  EXPECT_NE(std::string::npos, browse.find(";2001;")) << browse;
  EXPECT_NE(std::string::npos, browse.find(";2000;")) << browse;
}

// Without a daemon announcing cannot start: the start says so in the log
// once and leaves the settings as they are; a switch on is refused and the
// setting stays off.
TEST_F(ZeroconfWithoutDaemonTest, StartFailsAndASwitchOnIsRefused)
{
  testsupport::CLogCapture log;
  CSettings& settings = CSettings::Get();
  ASSERT_TRUE(settings.GetBool(CSettings::SETTING_SERVICES_ZEROCONF));
  EXPECT_FALSE(CZeroconf::GetInstance()->Start());
  EXPECT_FALSE(CZeroconf::GetInstance()->IsStarted());
  EXPECT_TRUE(settings.GetBool(CSettings::SETTING_SERVICES_ZEROCONF));
  EXPECT_EQ(1u, log.Count("WARNING: ZeroconfMDNS: Zeroconf can't be started"));

  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_ZEROCONF, false));
  EXPECT_FALSE(settings.SetBool(CSettings::SETTING_SERVICES_ZEROCONF, true));
  EXPECT_FALSE(settings.GetBool(CSettings::SETTING_SERVICES_ZEROCONF));
  EXPECT_FALSE(CZeroconf::GetInstance()->IsStarted());
  EXPECT_EQ(2u, log.Count("Zeroconf can't be started"));
}

// The path form of a service, and the texts that are not one.
TEST(ZeroconfServicePath, ReadsAndWritesThePathForm)
{
  struct Case
  {
    const char* path;
    const char* type;
    const char* domain;
    const char* name;
  };
  const Case cases[] = {
      {"_smb._tcp@local.@Share", "_smb._tcp.", "local.", "Share"},
      {"_smb._tcp.@local.@Share", "_smb._tcp.", "local.", "Share"},
      {"_ftp._tcp.@local.@a@b", "_ftp._tcp.", "local.", "a@b"},
      {"_ftp._tcp.@local.@50%25 off", "_ftp._tcp.", "local.", "50% off"},
  };
  for (const Case& c : cases)
  {
    const Service service = Service::fromPath(c.path);
    EXPECT_EQ(c.type, service.GetType()) << c.path;
    EXPECT_EQ(c.domain, service.GetDomain()) << c.path;
    EXPECT_EQ(c.name, service.GetName()) << c.path;
    EXPECT_EQ(service, Service::fromPath(Service::toPath(service))) << c.path;
  }
  EXPECT_EQ("_smb._tcp.@local.@Share", Service::toPath(Service("Share", "_smb._tcp", "local.")));
  // A name holding "@" is escaped, so a domain never swallows it.
  EXPECT_EQ("_smb._tcp.@local.@a%40b", Service::toPath(Service("a@b", "_smb._tcp.", "local.")));

  const std::pair<const char*, const char*> bad[] = {
      {"", "CZeroconfBrowser::ZeroconfService::fromPath input string empty!"},
      {"_smb._tcp", "CZeroconfBrowser::ZeroconfService::fromPath invalid input path"},
      {"_smb._tcp@local.", "CZeroconfBrowser::ZeroconfService::fromPath invalid input path"},
  };
  for (const auto& [path, message] : bad)
  {
    try
    {
      Service::fromPath(path);
      ADD_FAILURE() << path;
    }
    catch (const std::invalid_argument& error)
    {
      EXPECT_STREQ(message, error.what()) << path;
    }
  }
  EXPECT_THROW(Service("x", "", "local."), std::invalid_argument);
}

// The browser's own type set and its state before Start.
TEST_F(ZeroconfTest, TheBrowserKeepsItsTypesAndAnswersNothingBeforeStart)
{
  testsupport::CLogCapture log;
  CZeroconfBrowser& browser = *CZeroconfBrowser::GetInstance();
  EXPECT_FALSE(browser.AddServiceType("_smb._tcp."));
  EXPECT_TRUE(browser.GetFoundServices().empty());
  EXPECT_TRUE(
      log.Has("CZeroconfBrowser::GetFoundServices asked for services without browser running"));
  Service service("Share", "_smb._tcp.", "local.");
  EXPECT_FALSE(browser.ResolveService(service));
}

// Shares announced on the link appear and leave; one seen on two links
// stays while it is on one of them; a name with control characters is
// never kept.
TEST_F(ZeroconfTest, BrowsingFollowsTheLink)
{
  const std::vector<std::pair<std::string, std::string>> shares = {
      {"Share", "_smb._tcp"},   {"Files", "_ftp._tcp"},      {"Dav", "_webdav._tcp"},
      {"Exports", "_nfs._tcp"}, {"Shell", "_sftp-ssh._tcp"},
  };
  std::vector<size_t> publishers;
  for (const auto& [name, type] : shares)
    publishers.push_back(m_link->Publish({name, type, "445", "path=/music/"}));
  m_link->Publish({"Bad\tName", "_smb._tcp", "445"});

  CZeroconfBrowser& browser = *CZeroconfBrowser::GetInstance();
  browser.Start();
  for (const auto& [name, type] : shares)
    EXPECT_TRUE(PumpUntil([&] { return HasService(name, type + "."); })) << name;
  for (const Service& service : browser.GetFoundServices())
    EXPECT_EQ(std::string::npos, service.GetName().find('\t'));

  m_link->Withdraw(publishers[1]);
  EXPECT_TRUE(PumpUntil([] { return !HasService("Files", "_ftp._tcp."); }));

  // Share is seen on pt0 and pt1; pt1 going away leaves pt0's.
  ASSERT_EQ(0, m_link->RunInLink({"ip", "link", "set", "pt1", "down"}));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
  EXPECT_TRUE(HasService("Share", "_smb._tcp."));

  browser.Stop();
  EXPECT_TRUE(browser.GetFoundServices().empty());
}

// Resolution gives host, address, port and TXT records (the first of a key
// wins) within the callers' second; a service nobody answers for fails in
// that second too.
TEST_F(ZeroconfTest, ResolutionAnswersWithinTheBound)
{
  m_link->Publish({"Share", "_smb._tcp", "4455", "path=/music/", "u=first", "u=second"});
  CZeroconfBrowser& browser = *CZeroconfBrowser::GetInstance();
  browser.Start();
  ASSERT_TRUE(PumpUntil([] { return HasService("Share", "_smb._tcp."); }));

  Service service("Share", "_smb._tcp.", "local.");
  ASSERT_TRUE(browser.ResolveService(service, 1.0));
  EXPECT_EQ(testsupport::CZeroconfLink::Address() == service.GetIP() ||
                service.GetIP() == "198.51.100.10",
            true)
      << service.GetIP();
  EXPECT_EQ("pemtar-link.local", service.GetHostname());
  EXPECT_EQ(4455, service.GetPort());
  // avahi-publish sends its TXT arguments last first, as avahi-browse shows
  // them: "u=second" is the first item of its key on the link.
  const Service::tTxtRecordMap expected = {{"path", "/music/"}, {"u", "second"}};
  EXPECT_EQ(expected, service.GetTxtRecords());

  Service nobody("Nobody", "_smb._tcp.", "local.");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(browser.ResolveService(nobody, 1.0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

// Stopping while another thread waits for a resolution: the resolution
// ends within its bound and nothing touches freed state afterwards.
TEST_F(ZeroconfTest, StopWhileAResolutionWaits)
{
  CZeroconfBrowser& browser = *CZeroconfBrowser::GetInstance();
  browser.Start();
  bool resolved = true;
  std::thread resolver([&] {
    Service nobody("Nobody", "_smb._tcp.", "local.");
    resolved = browser.ResolveService(nobody, 1.0);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  browser.Stop();
  resolver.join();
  EXPECT_FALSE(resolved);
  CZeroconfBrowser::DestroyInstance();
  // Reports still queued for the freed browser find nobody.
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
}

// zeroconf:// lists the announced shares of the known types, labelled with
// the type's display name; a share's TXT path gives its one folder, which
// carries the user and ends in the path. Every listing asks the browser.
TEST_F(ZeroconfTest, TheZeroconfFolderListsTheShares)
{
  m_link->Publish({"Share", "_smb._tcp", "445", "path=/music/", "u=guest", "p=secret"});
  m_link->Publish({"Files", "_ftp._tcp", "21"});
  m_link->Publish({"Dav", "_webdav._tcp", "80"});
  m_link->Publish({"Web", "_http._tcp", "80"});
  const auto labels = [] {
    CFileItemList items;
    std::vector<std::string> found;
    if (XFILE::CDirectory::GetDirectory("zeroconf://", items))
      for (int i = 0; i < items.Size(); ++i)
        found.push_back(items[i]->GetLabel());
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::vector<std::string> expected = {"Dav (WebDAV)", "Files (FTP)", "Share (SAMBA)"};
  EXPECT_TRUE(PumpUntil([&] { return labels() == expected; }));
  EXPECT_TRUE(HasService("Share", "_smb._tcp."));

  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(
      "zeroconf://" + CURL::Encode("_smb._tcp.@local.@Share"), items));
  ASSERT_EQ(1, items.Size());
  EXPECT_EQ("music", items[0]->GetLabel());
  const std::string path = items[0]->GetPath();
  EXPECT_EQ(0u, path.rfind("smb://guest:secret@", 0)) << path;
  EXPECT_TRUE(path.size() > 7 && path.compare(path.size() - 7, 7, "/music/") == 0) << path;

  // Gone from the link, gone from the next listing: nothing was cached.
  CZeroconfBrowser::GetInstance()->Stop();
  CFileItemList after;
  EXPECT_TRUE(XFILE::CDirectory::GetDirectory("zeroconf://", after));
  EXPECT_EQ(0, after.Size());
}

// The application's stop step ends browsing and frees the browser; with no
// browser it does and logs nothing.
TEST_F(ZeroconfTest, TheApplicationsStopEndsBrowsing)
{
  testsupport::CLogCapture log;
  const auto app = GetServices<ApplicationServices>();
  app->stopZeroconfBrowser();
  EXPECT_FALSE(log.Has("stop zeroconf browser"));

  m_link->Publish({"Share", "_smb._tcp", "445"});
  CZeroconfBrowser::GetInstance()->Start();
  ASSERT_TRUE(PumpUntil([] { return HasService("Share", "_smb._tcp."); }));
  app->stopZeroconfBrowser();
  EXPECT_TRUE(log.Has("stop zeroconf browser"));
  EXPECT_FALSE(CZeroconfBrowser::HasInstance());
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
}

// A WebDAV share announced for a host at 127.0.0.1 with "path", "u" and "p":
// its one folder carries the user and ends in the path, and listing it
// lists the server's files. The password shows in no label and no log.
TEST_F(ZeroconfTest, AnAnnouncedWebDavShareOpens)
{
  testsupport::CNginxServer nginx(
      "    location /dav/ { dav_methods PUT; dav_ext_methods PROPFIND OPTIONS; }\n", false,
      "load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;\n");
  ASSERT_TRUE(nginx.Running());
  std::filesystem::create_directories(nginx.Root() / "dav" / "films");
  testsupport::WriteFile(nginx.Root() / "dav" / "films" / "clip.mkv", "not a film");
  testsupport::WriteFile(nginx.Root() / "dav" / "films" / "notes.txt", "notes");

  testsupport::CLogCapture log;
  m_link->PublishAddress("dav-host.local", "127.0.0.1");
  m_link->Publish({"-H", "dav-host.local", "Dav", "_webdav._tcp", std::to_string(nginx.Port()),
                   "path=/dav/films/", "u=viewer", "p=hunter2"});
  CZeroconfBrowser::GetInstance()->Start();
  ASSERT_TRUE(PumpUntil([] { return HasService("Dav", "_webdav._tcp."); }));

  CFileItemList share;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(
      "zeroconf://" + CURL::Encode("_webdav._tcp.@local@Dav"), share));
  ASSERT_EQ(1, share.Size());
  EXPECT_EQ("films", share[0]->GetLabel());
  const std::string path = share[0]->GetPath();
  EXPECT_EQ(0u, path.rfind("dav://viewer:hunter2@127.0.0.1:" + std::to_string(nginx.Port()), 0))
      << path;
  EXPECT_TRUE(path.ends_with("/dav/films/")) << path;

  CFileItemList files;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(path, files));
  std::vector<std::string> names;
  for (int i = 0; i < files.Size(); ++i)
    names.push_back(files[i]->GetLabel());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"clip.mkv", "notes.txt"}), names);
  EXPECT_FALSE(log.Has("hunter2"));
  EXPECT_FALSE(log.Has("viewer"));
}

// A "path" record is a folder on the announced server: one with a way up, a
// scheme or a host part is refused and gives no folder.
TEST_F(ZeroconfTest, APathRecordLeavesNoWayOut)
{
  testsupport::CLogCapture log;
  const int port = testsupport::FreeLoopbackPort();
  m_link->PublishAddress("dav-host.local", "127.0.0.1");
  const std::vector<std::pair<std::string, std::string>> shares = {
      {"Up", "path=/films/../../etc/"},
      {"Scheme", "path=smb://elsewhere/share/"},
      {"Host", "path=//elsewhere/share/"},
      {"Back", "path=films\\..\\..\\etc"}};
  for (const auto& [name, record] : shares)
    m_link->Publish({"-H", "dav-host.local", name, "_webdav._tcp", std::to_string(port), record});
  CZeroconfBrowser::GetInstance()->Start();
  for (const auto& [name, record] : shares)
  {
    ASSERT_TRUE(PumpUntil([&] { return HasService(name, "_webdav._tcp."); })) << name;
    CFileItemList items;
    XFILE::CDirectory::GetDirectory("zeroconf://" + CURL::Encode("_webdav._tcp.@local@" + name),
                                    items);
    for (int i = 0; i < items.Size(); ++i)
      ADD_FAILURE() << name << ": " << items[i]->GetPath();
    EXPECT_TRUE(log.Has("path record of " + name + " refused")) << name;
  }
}
