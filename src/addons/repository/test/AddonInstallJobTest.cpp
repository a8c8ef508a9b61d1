// Installs through real jobs from a repository a private nginx serves: the
// placed folder against the served zip (python3's zipfile), the package row
// (sqlite3), the refused packages, the dependency installs, cancelling and
// the bounds on what a server may send.
#include "addons/repository/AddonInstallJob.h"

#include "RepositoryFixture.h"
#include "addons/repository/AddonEvents.h"
#include "core/TextUtils.h"
#include "database/test/SqliteTool.h"
#include "filesystem/CurlServices.h"
#include "testsupport/LogCapture.h"
#include "testsupport/StalledServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <thread>

using namespace ADDON;
using repotest::CRepositoryFixture;
namespace fs = std::filesystem;
using repotest::Offer;

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// Bytes that do not compress, so that a package takes its time on a slow line.
std::string Noise(size_t size)
{
  std::string text(size, '\0');
  uint32_t state = 2463534242u;
  for (char& c : text)
  {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state);
  }
  return text;
}

// Whether the folder holds exactly the files the zip holds under root/.
bool SameAsZip(const std::string& folder, const std::string& zip, const std::string& root)
{
  static const char* script = R"(
import os, sys, zipfile
folder, zip, root = sys.argv[1:4]
expected = {}
with zipfile.ZipFile(zip) as z:
    for info in z.infolist():
        if not info.is_dir():
            expected[info.filename[len(root) + 1:]] = z.read(info)
found = {}
for base, dirs, files in os.walk(folder):
    for f in files:
        path = os.path.join(base, f)
        found[os.path.relpath(path, folder)] = open(path, 'rb').read()
sys.exit(0 if expected == found and expected else 1)
)";
  return testsupport::RunTool({"/usr/bin/python3", "-c", script, folder, zip, root}) == 0;
}

class AddonInstallJobTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(m_repo.ServerRunning()) << "nginx did not start"; }

  std::string Database() const { return m_repo.Folders().Root("profile") + "Database/Addons20.db"; }
  Rows Packages() const
  {
    return dbtest::Sqlite3Rows(Database(), "SELECT addonID, filename, hash FROM package");
  }

  // The offered record installed on this thread, not modal.
  bool Install(const std::string& id, const std::string& hashOverride = "\x01")
  {
    AddonPtr addon;
    std::string hash;
    if (!m_repo.Offered(id, addon, hash))
      return false;
    if (hashOverride != "\x01")
      hash = hashOverride;
    return CAddonInstaller::GetInstance().ExecuteInstall(addon, m_repo.Repository(), hash, false,
                                                         false);
  }

  CRepositoryFixture m_repo;
};

TEST_F(AddonInstallJobTest, FreshInstallFromTheRepository)
{
  Offer offer{"plugin.video.fresh"};
  offer.files = {{"resources/lib/tool.py", "print(1)\n"},
                 {"resources/settings.xml", "<settings/>"}};
  const fs::path zip = m_repo.Publish(offer);
  ASSERT_TRUE(m_repo.StartRepository());

  ASSERT_TRUE(CAddonInstaller::GetInstance().InstallLatest(offer.id));
  ASSERT_TRUE(CRepositoryFixture::WaitForInstalls());

  EXPECT_TRUE(SameAsZip(m_repo.InstalledFolder(offer.id), zip.string(), offer.id));
  const std::string package = std::string(CAddonInstallJob::PackageFolder) + offer.id +
                              "-1.0.0.zip";
  const Rows expected = {{offer.id, package, repotest::Upper(repotest::Md5Of(zip))}};
  EXPECT_EQ(expected, Packages());
  AddonPtr installed;
  EXPECT_TRUE(CAddonMgr::GetInstance().GetAddon(offer.id, installed, ADDON_PLUGIN, true));
  EXPECT_TRUE(fs::exists(m_repo.Package(offer.id + "-1.0.0.zip")));
}

TEST_F(AddonInstallJobTest, UnpackedFolderIsCopiedWithoutAPackage)
{
  ASSERT_TRUE(m_repo.StartRepository());
  Offer offer{"plugin.video.unpacked"};
  const fs::path folder = m_repo.WriteAddonFolder(offer);
  AddonPtr addon;
  ASSERT_TRUE(CAddonMgr::GetInstance().LoadAddonDescription(folder.string(), addon));
  addon->Props().path = folder.string() + "/";

  EXPECT_TRUE(
      CAddonInstaller::GetInstance().ExecuteInstall(addon, nullptr, "ignored", false, false));
  EXPECT_TRUE(fs::exists(m_repo.InstalledFolder(offer.id) + "/default.py"));
  EXPECT_FALSE(fs::exists(m_repo.Package("")));
  EXPECT_TRUE(Packages().empty());
  EXPECT_TRUE(m_repo.IsInstalled(offer.id));
}

TEST_F(AddonInstallJobTest, CachedPackagesAndExpectedHashes)
{
  const Offer offer{"plugin.video.cached"};
  const fs::path zip = m_repo.Publish(offer);
  ASSERT_TRUE(m_repo.StartRepository());
  const std::string served = repotest::Md5Of(zip);
  const std::string package = m_repo.Package("plugin.video.cached-1.0.0.zip");
  const std::string row = std::string(CAddonInstallJob::PackageFolder) +
                          "plugin.video.cached-1.0.0.zip";

  struct Case
  {
    const char* name;
    bool cached; // a stale file in the cache first
    const char* recorded; // its package row; null: none
    std::string hash; // "\x01": the repository's
    bool installed;
    bool fetched;
    bool rowAfter;
  } cases[] = {
      {"fresh", false, nullptr, "\x01", true, true, true},
      {"recorded under another hash", true, "0000", "\x01", true, true, true},
      {"recorded in upper case, stated in lower", true, "upper", "\x01", true, true, true},
      {"recorded as stated", true, "stated", "\x01", false, false, false},
      {"stale without a row", true, nullptr, "\x01", false, false, false},
      {"no hash expected", false, nullptr, "", true, true, false},
      {"hash stated in upper case", false, nullptr, "upper", true, true, true},
  };
  for (const Case& c : cases)
  {
    std::error_code ignored;
    fs::remove_all(m_repo.InstalledFolder(offer.id), ignored);
    fs::remove(package, ignored);
    CAddonMgr::GetInstance().FindAddons();
    {
      CAddonDatabase database;
      ASSERT_TRUE(database.Open());
      database.RemovePackage(row);
      if (c.cached)
      {
        fs::create_directories(fs::path(package).parent_path());
        ASSERT_TRUE(repotest::Zip(package, {"text|" + offer.id + "/addon.xml|stale"}));
      }
      if (c.recorded != nullptr)
      {
        const std::string kind = c.recorded;
        database.AddPackage(offer.id, row,
                            kind == "upper"    ? repotest::Upper(served)
                            : kind == "stated" ? served
                                               : kind);
      }
    }
    std::string hash = c.hash;
    if (hash == "upper")
      hash = repotest::Upper(served);
    const size_t before = testsupport::CountOf(repotest::Nginx().AccessLog(), "-1.0.0.zip ");
    EXPECT_EQ(c.installed, Install(offer.id, hash)) << c.name;
    const size_t after = testsupport::CountOf(repotest::Nginx().AccessLog(), "-1.0.0.zip ");
    EXPECT_EQ(c.fetched, after > before) << c.name;
    EXPECT_EQ(c.installed, fs::exists(m_repo.InstalledFolder(offer.id))) << c.name;
    EXPECT_EQ(c.installed, fs::exists(package)) << c.name;
    const Rows rows = Packages();
    EXPECT_EQ(c.rowAfter, (rows == Rows{{offer.id, row, repotest::Upper(served)}})) << c.name;
  }
}

TEST_F(AddonInstallJobTest, RefusedPackagesInstallNothing)
{
  // Another add-on the refused packages aim at.
  m_repo.Folders().AddAddon("home", "skin.pemtar",
                            addonstest::Descriptor("skin.pemtar", addonstest::AllPlatforms()));
  const std::string skinFile = m_repo.InstalledFolder("skin.pemtar") + "/addon.xml";
  const std::string skinBefore = testsupport::ReadFile(skinFile);

  struct Case
  {
    std::string id;
    std::vector<std::string> members; // after the add-on's own folder, or instead with "only"
    bool only;
    std::vector<std::string> forged;
    const char* line;
  } cases[] = {
      {"plugin.two.roots", {"dir|other|"}, false, {}, "invalid package"},
      {"plugin.single.file", {"text|plugin.single.file|just a file"}, true, {}, "invalid package"},
      {"plugin.other.root", {"text|skin.pemtar/addon.xml|taken"}, true, {}, "invalid package"},
      {"plugin.climbs",
       {"text|plugin.climbs/../skin.pemtar/addon.xml|taken"},
       false,
       {},
       "invalid package"},
      {"plugin.absolute", {"text|/tmp/pemtar-absolute-member|taken"}, false, {}, "invalid package"},
      {"plugin.drive", {"text|C:/pemtar/drive|taken"}, false, {}, "invalid package"},
      {"plugin.link",
       {"link|plugin.link/escape|../../skin.pemtar/addon.xml"},
       false,
       {},
       "invalid package"},
      {"plugin.bomb",
       {"text|plugin.bomb/zero1|0", "text|plugin.bomb/zero2|0", "text|plugin.bomb/zero3|0"},
       false,
       {"plugin.bomb/zero1", "plugin.bomb/zero2", "plugin.bomb/zero3"},
       "invalid package"},
  };
  for (const Case& c : cases)
  {
    Offer offer{c.id};
    std::vector<std::string> members;
    if (!c.only)
      members.push_back("tree|" + c.id + "|" + m_repo.WriteAddonFolder(offer).string());
    members.insert(members.end(), c.members.begin(), c.members.end());
    ASSERT_FALSE(m_repo.Publish(offer, members, c.forged).empty()) << c.id;
  }
  ASSERT_TRUE(m_repo.StartRepository());

  for (const Case& c : cases)
  {
    testsupport::CLogCapture log;
    EXPECT_FALSE(Install(c.id)) << c.id;
    EXPECT_TRUE(log.Has("CAddonInstallJob[" + c.id + "]: " + c.line)) << c.id << "\n" << log.Text();
    EXPECT_FALSE(fs::exists(m_repo.InstalledFolder(c.id))) << c.id;
    EXPECT_FALSE(fs::exists(m_repo.Package(c.id + "-1.0.0.zip"))) << c.id;
    EXPECT_FALSE(m_repo.IsInstalled(c.id)) << c.id;
  }
  EXPECT_EQ(skinBefore, testsupport::ReadFile(skinFile));
  EXPECT_FALSE(fs::exists("/tmp/pemtar-absolute-member"));
  EXPECT_TRUE(Packages().empty());
}

TEST_F(AddonInstallJobTest, ChecksumAndSizeFailures)
{
  const Offer mismatched{"plugin.mismatch"};
  const fs::path zip = m_repo.Publish(mismatched);
  testsupport::WriteFile(zip.string() + ".md5", "0123456789abcdef0123456789abcdef  x\n");
  const Offer huge{"plugin.huge"};
  const fs::path hugeZip = m_repo.Publish(huge);
  ASSERT_EQ(0, testsupport::RunTool({"truncate", "-s", "1100M", hugeZip.string()}));
  ASSERT_TRUE(repotest::WriteMd5(hugeZip));
  ASSERT_TRUE(m_repo.StartRepository());

  struct Case
  {
    std::string id;
    std::string line;
  } cases[] = {
      {"plugin.mismatch", "MD5 mismatch after download "},
      {"plugin.huge", "failed to download "},
  };
  for (const Case& c : cases)
  {
    testsupport::CLogCapture log;
    EXPECT_FALSE(Install(c.id)) << c.id;
    EXPECT_TRUE(log.Has("CAddonInstallJob[" + c.id + "]: " + c.line +
                        std::string(CAddonInstallJob::PackageFolder) + c.id + "-1.0.0.zip"))
        << log.Text();
    EXPECT_FALSE(fs::exists(m_repo.Package(c.id + "-1.0.0.zip"))) << c.id;
    EXPECT_FALSE(fs::exists(m_repo.InstalledFolder(c.id))) << c.id;
  }
}

TEST_F(AddonInstallJobTest, FailedPlacementLeavesNoFolder)
{
  const Offer offer{"plugin.broken.descriptor"};
  const fs::path folder = m_repo.WriteAddonFolder(offer);
  m_repo.Publish(offer, {"tree|" + offer.id + "|" + folder.string()});
  // The package's own descriptor does not read, whatever the index says.
  const fs::path zip = m_repo.Served("data/" + offer.id + "/" + offer.id + "-1.0.0.zip");
  testsupport::WriteFile(folder / "addon.xml", "<addon id=\"broken\"");
  ASSERT_TRUE(repotest::Zip(zip.string(), {"tree|" + offer.id + "|" + folder.string()}));
  ASSERT_TRUE(repotest::WriteMd5(zip));
  ASSERT_TRUE(m_repo.StartRepository());

  testsupport::CLogCapture log;
  EXPECT_FALSE(Install(offer.id));
  EXPECT_TRUE(log.Has("CAddonInstallJob[" + offer.id + "]: could not read addon description of "))
      << log.Text();
  EXPECT_FALSE(fs::exists(m_repo.InstalledFolder(offer.id)));
  EXPECT_FALSE(m_repo.IsInstalled(offer.id));
}

TEST_F(AddonInstallJobTest, DependencyChainOnOneWorker)
{
  m_repo.Publish(Offer{"plugin.chain.a", "1.0.0", {{"script.chain.b", "1.0.0"}}});
  m_repo.Publish(Offer{"script.chain.b", "1.0.0", {{"script.chain.c", "1.0.0"}}});
  m_repo.Publish(Offer{"script.chain.c"});
  // Never installed by a job, though the repository offers a newer one.
  m_repo.Folders().AddAddon("vrin", "vrin.metadata",
                            addonstest::Descriptor("vrin.metadata", "", "1.0.0"));
  m_repo.Publish(Offer{"plugin.chain.meta", "1.0.0", {{"vrin.metadata", "2.0.0"}}});
  m_repo.Publish(Offer{"vrin.metadata", "2.0.0"});
  ASSERT_TRUE(m_repo.StartRepository());

  testsupport::CLogCapture log;
  ASSERT_TRUE(CAddonInstaller::GetInstance().InstallLatest("plugin.chain.a"));
  ASSERT_TRUE(CAddonInstaller::GetInstance().InstallLatest("plugin.chain.meta"));
  ASSERT_TRUE(CRepositoryFixture::WaitForInstalls());

  for (const char* id : {"plugin.chain.a", "script.chain.b", "script.chain.c", "plugin.chain.meta"})
    EXPECT_TRUE(m_repo.IsInstalled(id)) << id;
  const std::string text = log.Text();
  const std::string installed = ": " + ADDON::Localized(24064);
  ASSERT_FALSE(ADDON::Localized(24064).empty());
  const size_t c = text.find("Event: script.chain.c" + installed);
  const size_t b = text.find("Event: script.chain.b" + installed);
  const size_t a = text.find("Event: plugin.chain.a" + installed);
  ASSERT_NE(std::string::npos, a) << text;
  EXPECT_LT(c, b);
  EXPECT_LT(b, a);
  EXPECT_FALSE(fs::exists(m_repo.InstalledFolder("vrin.metadata")));
  EXPECT_EQ(0u, testsupport::CountOf(repotest::Nginx().AccessLog(), "vrin.metadata-2.0.0.zip"));
}

// Sends each file of its folder in small pieces, slowly, and marks in the
// folder that a transfer began.
const char* SlowServer = R"(
import http.server, os, sys, time
root = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = os.path.join(root, os.path.basename(self.path))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        data = open(path, 'rb').read()
        self.send_response(200)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        open(os.path.join(root, 'started'), 'w').close()
        try:
            for at in range(0, len(data), 512):
                self.wfile.write(data[at:at + 512])
                self.wfile.flush()
                time.sleep(float(sys.argv[2]))
        except OSError:
            pass
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print('PORT', server.server_address[1], flush=True)
server.serve_forever()
)";

class SlowDownloadTest : public AddonInstallJobTest
{
protected:
  void SetUp() override
  {
    AddonInstallJobTest::SetUp();
    testsupport::WriteFile(m_scripts.Path("slow.py"), SlowServer);
  }

  // An offered record whose package comes from the slow server.
  AddonPtr SlowOffer(const std::string& id, testsupport::CPythonServer& server)
  {
    AddonPtr addon;
    std::string hash;
    if (!m_repo.Offered(id, addon, hash))
      return nullptr;
    fs::copy_file(m_repo.Served("data/" + id + "/" + id + "-1.0.0.zip"),
                  m_slow.Root() / (id + "-1.0.0.zip"), fs::copy_options::overwrite_existing);
    addon->Props().path = server.Url(id + "-1.0.0.zip");
    return addon;
  }

  testsupport::CTempFolder m_scripts{"pemtar-slow-script"};
  testsupport::CTempFolder m_slow{"pemtar-slow-files"};
};

TEST_F(SlowDownloadTest, CancelDuringTheFetch)
{
  Offer offer{"plugin.cancelled"};
  offer.files = {{"resources/big.bin", Noise(256 * 1024)}};
  m_repo.Publish(offer);
  ASSERT_TRUE(m_repo.StartRepository());
  testsupport::CPythonServer server(m_scripts.Path("slow.py"), {m_slow.Folder(), "0.02"});
  ASSERT_TRUE(server.Running());
  const AddonPtr addon = SlowOffer(offer.id, server);
  ASSERT_NE(nullptr, addon);

  repotest::CScopedProgressDialog progress;
  std::thread canceller([&] {
    testsupport::Eventually([&] { return fs::exists(m_slow.Root() / "started"); },
                            std::chrono::seconds(120));
    progress.dialog.cancelled = true;
  });
  const bool installed = CAddonInstaller::GetInstance().ExecuteInstall(addon, m_repo.Repository(),
                                                                       "", false, true);
  canceller.join();
  EXPECT_FALSE(installed);
  EXPECT_FALSE(fs::exists(m_repo.InstalledFolder(offer.id)));
  EXPECT_FALSE(fs::exists(m_repo.Package(offer.id + "-1.0.0.zip")));
  EXPECT_FALSE(CAddonInstaller::GetInstance().HasJobFor(offer.id));
  const std::vector<std::string> shown = progress.dialog.Shown();
  EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "text:" + Localized(24078)));
}

TEST_F(SlowDownloadTest, DependencyInstalledByAnotherJobIsWaitedFor)
{
  m_repo.Publish(Offer{"plugin.waits", "1.0.0", {{"script.awaited", "1.0.0"}}});
  Offer awaited{"script.awaited"};
  awaited.files = {{"resources/big.bin", Noise(64 * 1024)}};
  m_repo.Publish(awaited);
  ASSERT_TRUE(m_repo.StartRepository());
  testsupport::CPythonServer server(m_scripts.Path("slow.py"), {m_slow.Folder(), "0.005"});
  ASSERT_TRUE(server.Running());

  struct Case
  {
    const char* name;
    bool awaitedSucceeds;
  } cases[] = {{"installed meanwhile", true}, {"failed meanwhile", false}};
  for (const Case& c : cases)
  {
    std::error_code ignored;
    for (const char* id : {"plugin.waits", "script.awaited"})
      fs::remove_all(m_repo.InstalledFolder(id), ignored);
    fs::remove_all(m_repo.Package(""), ignored);
    fs::remove(m_slow.Root() / "started", ignored);
    CAddonMgr::GetInstance().FindAddons();
    const AddonPtr dependency = SlowOffer("script.awaited", server);
    ASSERT_NE(nullptr, dependency);
    std::string hash;
    AddonPtr unused;
    ASSERT_TRUE(m_repo.Offered("script.awaited", unused, hash));
    if (!c.awaitedSucceeds)
      hash = "0123456789abcdef0123456789abcdef";

    bool dependencyResult = !c.awaitedSucceeds;
    std::thread other([&] {
      dependencyResult = CAddonInstaller::GetInstance().ExecuteInstall(
          dependency, m_repo.Repository(), hash, false, false);
    });
    ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(m_slow.Root() / "started"); },
                                        std::chrono::seconds(120)));
    ASSERT_TRUE(CAddonInstaller::GetInstance().HasJobFor("script.awaited"));
    testsupport::CLogCapture log;
    const size_t fetchesBefore = testsupport::CountOf(repotest::Nginx().AccessLog(),
                                                      "script.awaited-");
    EXPECT_EQ(c.awaitedSucceeds, Install("plugin.waits")) << c.name;
    other.join();
    EXPECT_EQ(c.awaitedSucceeds, dependencyResult) << c.name;
    EXPECT_EQ(c.awaitedSucceeds, m_repo.IsInstalled("plugin.waits")) << c.name;
    EXPECT_EQ(fetchesBefore, testsupport::CountOf(repotest::Nginx().AccessLog(), "script.awaited-"))
        << c.name;
    if (!c.awaitedSucceeds)
    {
      EXPECT_TRUE(log.Has("CAddonInstallJob[plugin.waits]: failed to install dependency "
                          "script.awaited"))
          << log.Text();
    }
  }
}

TEST_F(SlowDownloadTest, OneInstallOfAnAddonAtATime)
{
  for (const char* id : {"plugin.background", "plugin.foreground"})
  {
    Offer offer{id};
    offer.files = {{"resources/big.bin", Noise(64 * 1024)}};
    m_repo.Publish(offer);
  }
  ASSERT_TRUE(m_repo.StartRepository());
  testsupport::CPythonServer server(m_scripts.Path("slow.py"), {m_slow.Folder(), "0.01"});
  ASSERT_TRUE(server.Running());
  const AddonPtr background = SlowOffer("plugin.background", server);
  const AddonPtr foreground = SlowOffer("plugin.foreground", server);
  ASSERT_TRUE(background && foreground);
  CAddonInstaller& installer = CAddonInstaller::GetInstance();

  ASSERT_TRUE(installer.ExecuteInstall(background, m_repo.Repository(), "", true, false));
  bool foregroundResult = false;
  std::thread caller([&] {
    foregroundResult = installer.ExecuteInstall(foreground, m_repo.Repository(), "", false, false);
  });
  ASSERT_TRUE(testsupport::Eventually([&] { return installer.HasJobFor("plugin.foreground"); }));

  // Both have their entry, which refuses a second install; only the
  // background one is queued.
  EXPECT_FALSE(installer.ExecuteInstall(background, m_repo.Repository(), "", true, false));
  EXPECT_FALSE(installer.ExecuteInstall(foreground, m_repo.Repository(), "", true, false));
  VECADDONS queued;
  installer.GetQueuedAddons(queued);
  ASSERT_EQ(1u, queued.size());
  EXPECT_EQ("plugin.background", queued[0]->ID());
  unsigned int progress = 100;
  EXPECT_TRUE(installer.GetJobProgress("plugin.foreground", progress));
  EXPECT_EQ(0u, progress);

  caller.join();
  ASSERT_TRUE(CRepositoryFixture::WaitForInstalls());
  EXPECT_TRUE(foregroundResult);
  EXPECT_TRUE(m_repo.IsInstalled("plugin.background"));
  EXPECT_TRUE(m_repo.IsInstalled("plugin.foreground"));
  EXPECT_FALSE(installer.GetJobProgress("plugin.background", progress));
}

// A background install whose package server takes the request and never
// answers ends once it is cancelled, as the program's stop cancels it, and
// tells of no failure: it was asked to stop. libcurl alone would wait ten
// minutes for the answer.
TEST_F(AddonInstallJobTest, ACancelledDownloadEndsAtOnceWithoutAFailure)
{
  testsupport::CScopedServices<CurlServices> curl(*CServiceStore<CurlServices>::Get());
  curl.Update([](CurlServices& services) { services.getLowSpeedTime = [] { return 600; }; });
  const Offer offer{"plugin.video.unanswered"};
  m_repo.Publish(offer);
  ASSERT_TRUE(m_repo.StartRepository());
  const testsupport::CStalledServer stalled(std::chrono::minutes(30));
  AddonPtr addon;
  std::string hash;
  ASSERT_TRUE(m_repo.Offered(offer.id, addon, hash));
  addon->Props().path = stalled.Url() + offer.id + "-1.0.0.zip";

  testsupport::CLogCapture log;
  CAddonInstaller& installer = CAddonInstaller::GetInstance();
  ASSERT_TRUE(installer.ExecuteInstall(addon, m_repo.Repository(), "", true, false));
  const std::string job = "CAddonInstallJob[" + offer.id + "]: ";
  ASSERT_TRUE(testsupport::Eventually([&] { return log.Has(job + "downloading"); },
                                      std::chrono::seconds(60)))
      << log.Text();
  ASSERT_TRUE(installer.CancelInstall(offer.id));
  EXPECT_TRUE(
      testsupport::Eventually([&] { return log.Has(job + "stopped"); }, std::chrono::seconds(60)))
      << log.Text();
  EXPECT_FALSE(log.Has("Event (error)")) << log.Text();
  EXPECT_FALSE(fs::exists(m_repo.InstalledFolder(offer.id)));
  EXPECT_FALSE(fs::exists(m_repo.Package(offer.id + "-1.0.0.zip")));
}

TEST_F(AddonInstallJobTest, TlsRepositoryAndRedactedPasswords)
{
  testsupport::CScopedServices<CurlServices> curl(*CServiceStore<CurlServices>::Get());
  curl.Update([](CurlServices& services) {
    services.getCaInfo = [] { return repotest::Nginx().CaFile(); };
  });
  const Offer offer{"plugin.video.tls"};
  m_repo.Publish(offer);
  ASSERT_TRUE(m_repo.StartRepository(true));
  AddonPtr addon;
  std::string hash;
  ASSERT_TRUE(m_repo.Offered(offer.id, addon, hash));
  EXPECT_EQ(0u, addon->Path().rfind("https://", 0)) << addon->Path();
  EXPECT_FALSE(hash.empty());
  EXPECT_TRUE(Install(offer.id));
  EXPECT_TRUE(m_repo.IsInstalled(offer.id));

  // A package behind a redirect to plain HTTP is not fetched.
  const std::string path = m_repo.Served().filename().string() + "/data/" + offer.id + "/" +
                           offer.id + "-1.0.0.zip";
  std::error_code ignored;
  fs::remove_all(m_repo.InstalledFolder(offer.id), ignored);
  fs::remove_all(m_repo.Package(""), ignored);
  CAddonMgr::GetInstance().FindAddons();
  addon->Props().path = repotest::Nginx().TlsUrl("moved/?to=" + repotest::Nginx().Url(path));
  testsupport::CLogCapture log;
  EXPECT_FALSE(CAddonInstaller::GetInstance().ExecuteInstall(addon, m_repo.Repository(), hash,
                                                             false, false));
  EXPECT_TRUE(log.Has("failed to download")) << log.Text();
  EXPECT_FALSE(m_repo.IsInstalled(offer.id));

  // A password in the repository's address never reaches the log.
  addon->Props().path = "http://tester:s3cr3t@127.0.0.1:" +
                        std::to_string(repotest::Nginx().Port()) + "/missing/" + offer.id +
                        "-1.0.0.zip";
  EXPECT_FALSE(CAddonInstaller::GetInstance().ExecuteInstall(addon, m_repo.Repository(), hash,
                                                             false, false));
  EXPECT_FALSE(log.Has("s3cr3t")) << log.Text();
}

} // namespace
