#pragma once

// A repository as a server offers it, written by each test under the
// served tree of one private nginx: addons.xml with the offered
// descriptors, addons.xml.md5, data/<id>/<id>-<version>.zip packages zipped
// by python3's zipfile with md5sum's ".md5" files beside them, and the art.
// The repository add-on pointing at it is installed in the user's add-ons,
// and the program's wiring and databases run over temporary special roots.

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/repository/AddonInstallJob.h"
#include "addons/repository/AddonInstaller.h"
#include "addons/repository/AddonRepositoryWiring.h"
#include "addons/repository/Repository.h"
#include "addons/test/AddonTestFolders.h"
#include "core/LocalizedStringServices.h"
#include "database/DatabaseManager.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/ZipManager.h"
#include "jobs/ProgressJob.h"
#include "jobs/ProgressJobServices.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <atomic>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace repotest
{

namespace fs = std::filesystem;

// The one nginx of the test binary; each test serves from a folder of its own.
inline testsupport::CNginxServer& Nginx()
{
  static testsupport::CNginxServer server(
      // A plain name served as gzip, and gzip served as plain text.
      "    location /typed/ { types { } default_type application/x-gzip; }\n"
      "    location /plain/ { types { } default_type text/plain; }\n"
      "    location /moved/ { return 302 $arg_to; }\n",
      true);
  return server;
}

// Zips members with python3's zipfile. Each member is "kind|name|value":
// tree (a folder's content under name/), text (value as content), link (a
// symbolic link to value), dir (an empty folder). forged names get a stated
// size near 4 GiB in the central directory, as a bomb states it.
inline bool Zip(const std::string& zip, const std::vector<std::string>& members,
                const std::vector<std::string>& forged = {})
{
  static const char* script = R"(
import os, struct, sys, zipfile
out = sys.argv[1]
members = [a for a in sys.argv[2:] if not a.startswith('forge|')]
forged = [a[6:] for a in sys.argv[2:] if a.startswith('forge|')]
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    for spec in members:
        kind, name, value = spec.split('|', 2)
        if kind == 'tree':
            for root, dirs, files in os.walk(value):
                dirs.sort()
                rel = os.path.relpath(root, value)
                base = name if rel == '.' else name + '/' + rel.replace(os.sep, '/')
                z.writestr(base + '/', b'')
                for f in sorted(files):
                    z.write(os.path.join(root, f), base + '/' + f)
        elif kind == 'text':
            z.writestr(name, value)
        elif kind == 'dir':
            z.writestr(name + '/', b'')
        elif kind == 'link':
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = 0o120777 << 16
            z.writestr(info, value)
data = bytearray(open(out, 'rb').read())
at = data.find(b'PK\x01\x02')
while at >= 0:
    length = struct.unpack_from('<H', data, at + 28)[0]
    if data[at + 46:at + 46 + length].decode() in forged:
        struct.pack_into('<I', data, at + 24, 0xF0000000)
    at = data.find(b'PK\x01\x02', at + 46)
open(out, 'wb').write(data)
)";
  std::vector<std::string> args = {"/usr/bin/python3", "-c", script, zip};
  args.insert(args.end(), members.begin(), members.end());
  for (const std::string& name : forged)
    args.push_back("forge|" + name);
  return testsupport::RunTool(args) == 0;
}

// "hash  name\n" beside the file, as md5sum writes it in the file's folder.
inline bool WriteMd5(const fs::path& file)
{
  return testsupport::RunTool(
             {"env", "-C", file.parent_path().string(), "md5sum", file.filename().string()}, "",
             file.string() + ".md5") == 0;
}

// As md5sum prints it: lower case.
inline std::string Md5Of(const fs::path& file)
{
  std::string output;
  testsupport::RunToolForOutput({"md5sum", file.string()}, output);
  return output.substr(0, 32);
}

inline std::string Upper(std::string text)
{
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// One add-on a repository offers or a test installs.
struct Offer
{
  explicit Offer(std::string offeredId, std::string offeredVersion = "1.0.0",
                 std::map<std::string, std::string> dependencies = {})
      : id(std::move(offeredId)), version(std::move(offeredVersion)),
        depends(std::move(dependencies))
  {}

  std::string id;
  std::string version;
  // Dependencies: id to version ("1.0.0;optional" for an optional one).
  std::map<std::string, std::string> depends;
  // Further files of its folder, by relative path.
  std::map<std::string, std::string> files;
  bool withArt = true;
  // The repository's reason for marking it broken; empty for none.
  std::string broken;
};

inline std::string DescriptorOf(const Offer& offer)
{
  std::string imports;
  for (const auto& [id, version] : offer.depends)
  {
    // "<version>;optional" for an optional one.
    const size_t mark = version.find(';');
    imports += "<import addon=\"" + id + "\" version=\"" + version.substr(0, mark) + "\"" +
               (mark != std::string::npos ? " optional=\"true\"" : "") + "/>";
  }
  return addonstest::Descriptor(
      offer.id,
      (imports.empty() ? "" : "<requires>" + imports + "</requires>") +
          "<extension point=\"vrin.python.pluginsource\" library=\"default.py\">"
          "<provides>video</provides></extension>"
          "<extension point=\"vrin.addon.metadata\"><platform>all</platform>"
          "<summary>Offered for tests</summary>" +
          (offer.broken.empty() ? "" : "<broken>" + offer.broken + "</broken>") + "</extension>",
      offer.version);
}

class CRepositoryFixture
{
public:
  static constexpr const char* RepositoryId = "repository.test";

  CRepositoryFixture() : m_name(Unique()), m_served(Nginx().Root() / m_name)
  {
    static const bool wired = (WireAddons(), WireAddonRepository(), true);
    (void)wired;
    m_strings.Update([](LocalizedStringServices& strings) {
      strings.getLocalizedString = [](uint32_t id) { return testsupport::ShippedEnglish(id); };
    });
    CSpecialPaths::SetMasterProfilePath(m_folders.Root("profile"));
    CSpecialPaths::SetTempPath(m_folders.Root("home") + "temp/");
    fs::create_directories(m_folders.Root("home") + "temp");
    fs::create_directories(m_served / "data");
    m_folders.AddAddon("vrin", "vrin.addon", addonstest::Descriptor("vrin.addon", "", "2.0.0"));
    CAdvancedSettings::GetInstance().packageFolderSize = 200;
    CDatabaseManager::GetInstance().Initialize(true);
    ADDON::CAddonMgr::GetInstance().DeInit();
    ADDON::CAddonMgr::GetInstance().Init();
  }
  ~CRepositoryFixture()
  {
    ADDON::CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
    std::error_code ignored;
    fs::remove_all(m_served, ignored);
  }

  bool ServerRunning() const { return Nginx().Running(); }
  const addonstest::CAddonFolders& Folders() const { return m_folders; }
  std::string Home() const { return m_folders.Root("home"); }
  std::string InstalledFolder(const std::string& id) const { return Home() + "addons/" + id; }
  std::string Package(const std::string& name) const { return Home() + "addons/packages/" + name; }

  // The served path of this test's tree ("" its root), over http or https.
  std::string Url(const std::string& path, bool tls = false) const
  {
    const std::string relative = m_name + "/" + path;
    return tls ? Nginx().TlsUrl(relative) : Nginx().Url(relative);
  }
  fs::path Served(const std::string& path = "") const
  {
    return path.empty() ? m_served : m_served / path;
  }
  const std::string& Name() const { return m_name; }

  // The add-on's folder as the test wrote it, ready to zip.
  fs::path WriteAddonFolder(const Offer& offer)
  {
    const fs::path folder = m_sources.Root() / offer.id;
    fs::create_directories(folder);
    testsupport::WriteFile(folder / "addon.xml", DescriptorOf(offer));
    testsupport::WriteFile(folder / "default.py", "# " + offer.id + "\n");
    for (const auto& [name, content] : offer.files)
    {
      fs::create_directories((folder / name).parent_path());
      testsupport::WriteFile(folder / name, content);
    }
    return folder;
  }

  // The package of the offer under data/<id>/, with its hash file and art.
  fs::path Publish(const Offer& offer, const std::vector<std::string>& members = {},
                   const std::vector<std::string>& forged = {})
  {
    const fs::path dir = m_served / "data" / offer.id;
    fs::create_directories(dir);
    const fs::path zip = dir / (offer.id + "-" + offer.version + ".zip");
    std::vector<std::string> specs = members;
    if (specs.empty())
      specs.push_back("tree|" + offer.id + "|" + WriteAddonFolder(offer).string());
    if (!Zip(zip.string(), specs, forged) || !WriteMd5(zip))
      return {};
    if (offer.withArt)
    {
      testsupport::WriteFile(dir / "icon.png", "png");
      testsupport::WriteFile(dir / "fanart.jpg", "jpg");
      testsupport::WriteFile(dir / ("changelog-" + offer.version + ".txt"), "changes");
    }
    m_index.push_back(DescriptorOf(offer));
    return zip;
  }

  // addons.xml of everything published, and its checksum file.
  void WriteIndex()
  {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addons>\n";
    for (const std::string& descriptor : m_index)
      text += descriptor.substr(descriptor.find("<addon ")) + "\n";
    text += "</addons>\n";
    testsupport::WriteFile(m_served / "addons.xml", text);
    WriteMd5(m_served / "addons.xml");
  }

  std::string RepositoryDescriptor(bool tls = false, bool hashes = true) const
  {
    return addonstest::Descriptor(
        RepositoryId,
        "<extension point=\"vrin.addon.repository\" name=\"Test\"><dir>"
        "<info compressed=\"false\">" +
            Url("addons.xml", tls) + "</info><checksum>" + Url("addons.xml.md5", tls) +
            "</checksum><datadir zip=\"true\">" + Url("data", tls) + "</datadir><hashes>" +
            (hashes ? "true" : "false") +
            "</hashes></dir></extension>"
            "<extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>");
  }

  // The repository add-on installed and the manager started; the index
  // fetched and stored as the updater would store it.
  bool StartRepository(bool tls = false, bool hashes = true)
  {
    WriteIndex();
    m_folders.AddAddon("home", RepositoryId, RepositoryDescriptor(tls, hashes));
    ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
    manager.DeInit();
    if (!manager.Init())
      return false;
    return StoreListing();
  }

  bool StoreListing()
  {
    ADDON::RepositoryPtr repository = Repository();
    if (!repository || repository->Dirs().empty())
      return false;
    ADDON::VECADDONS offered;
    for (const ADDON::CRepository::DirEntry& dir : repository->Dirs())
    {
      if (!ADDON::CRepository::Parse(dir, offered))
        return false;
    }
    CAddonDatabase database;
    return database.Open() &&
           database.AddRepository(RepositoryId, offered, "checksum", repository->Version()) > 0;
  }

  ADDON::RepositoryPtr Repository() const
  {
    ADDON::AddonPtr addon;
    ADDON::CAddonMgr::GetInstance().GetAddon(RepositoryId, addon, ADDON::ADDON_REPOSITORY, true);
    return std::dynamic_pointer_cast<ADDON::CRepository>(addon);
  }

  // The offered record and the hash the repository states for it.
  bool Offered(const std::string& id, ADDON::AddonPtr& addon, std::string& hash) const
  {
    return CAddonInstallJob::LookUpAddonAndHash(id, RepositoryId, addon, hash);
  }

  bool IsInstalled(const std::string& id) const
  {
    return ADDON::CAddonMgr::GetInstance().IsAddonInstalled(id);
  }

  // Runs the background installs to their ends.
  // The installs run on idle job workers, which a busy machine starves for
  // long: the limit only ends a hang.
  static bool WaitForInstalls()
  {
    return testsupport::Eventually([] { return !CAddonInstaller::GetInstance().HasAnyJobs(); },
                                   std::chrono::seconds(120));
  }

private:
  static std::string Unique()
  {
    static std::atomic<int> next{0};
    return "repo" + std::to_string(getpid()) + "-" + std::to_string(next++);
  }

  testsupport::CScopedServices<LocalizedStringServices> m_strings;
  addonstest::CAddonFolders m_folders;
  testsupport::CTempFolder m_sources{"pemtar-addon-sources"};
  std::string m_name;
  fs::path m_served;
  std::vector<std::string> m_index;
};

// The progress dialog as a modal job sees it: what it was shown, and a
// cancel button the test presses.
class CRecordingProgressDialog : public IProgressDialog
{
public:
  void SetHeading(const std::string& heading) override { Record("heading:" + heading); }
  void SetText(const std::string& text) override { Record("text:" + text); }
  void Open(const std::string&) override
  {
    m_running = true;
    ++opens;
  }
  void ShowProgressBar(bool) override {}
  void SetPercentage(int percentage) override { m_percentage = percentage; }
  int GetPercentage() const override { return m_percentage; }
  void Progress() override {}
  bool IsCanceled() const override { return cancelled.load(); }
  bool IsDialogRunning() const override { return m_running; }
  // Counted when it closes a dialog that shows.
  void Close(bool, int, bool, bool) override
  {
    if (m_running)
      ++closes;
    m_running = false;
  }

  std::vector<std::string> Shown() const
  {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_shown;
  }

  std::atomic<bool> cancelled{false};
  std::atomic<int> opens{0};
  std::atomic<int> closes{0};

private:
  void Record(const std::string& line)
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_shown.push_back(line);
  }

  mutable std::mutex m_lock;
  std::vector<std::string> m_shown;
  std::atomic<int> m_percentage{0};
  bool m_running = false;
};

// Lends modal jobs the recording dialog for the life of the object.
class CScopedProgressDialog
{
public:
  CScopedProgressDialog()
  {
    m_services.Update([this](ProgressJobServices& services) {
      services.getProgressDialog = [this]() -> IProgressDialog* { return &dialog; };
    });
  }
  CRecordingProgressDialog dialog;

private:
  testsupport::CScopedServices<ProgressJobServices> m_services;
};

} // namespace repotest
