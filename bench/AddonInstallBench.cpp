// Installing one add-on package of 2,000 small files (4 KiB each, zipped)
// from a local package file through the install job, against, in the same
// run, the zip:// folder listing with a CFile::Copy of every member into a
// fresh folder: the copying the job must do anyway (goal: at most 1.5 times).

#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/repository/AddonInstallJob.h"
#include "addons/repository/AddonRepositoryWiring.h"
#include "bench/BenchMain.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The success checks look for file-1999.txt, the last file of 2,000, so they must change together
// with this number.
constexpr int Files = 2000;
constexpr size_t FileBytes = 4096;
constexpr const char* Id = "plugin.bench.install";

// Seconds taken by the latest iteration, not a mean: each iteration overwrites the value. The same
// goes for g_plain, and main divides the two.
double g_job = 0.0;
double g_plain = 0.0;

struct Setup
{
  testsupport::CTempFolder root{"pemtar-install-bench"};
  std::string package;

  Setup()
  {
    // Creates the folders first, since the paths set below point into them. The source folder is
    // where the package's contents are written before zipping.
    for (const std::string& folder :
         {std::string("home/addons/packages"), std::string("vrin/addons"),
          std::string("vrinbin/addons"), std::string("profile/Database"),
          "source/" + std::string(Id) + "/resources"})
      fs::create_directories(root / folder);
    CSpecialPaths::SetHomePath(root.Path("home") + "/");
    CSpecialPaths::SetVrinPath(root.Path("vrin") + "/");
    CSpecialPaths::SetVrinBinPath(root.Path("vrinbin") + "/");
    CSpecialPaths::SetProfilePath(root.Path("profile") + "/");
    CSpecialPaths::SetMasterProfilePath(root.Path("profile") + "/");
    // The file system and the add-on services are wired before the database and add-on managers
    // start at the end of this constructor.
    testsupport::WireVfs();
    WireAddons();
    WireAddonRepository();

    const fs::path source = root / "source" / Id;
    testsupport::WriteFile(
        source / "addon.xml",
        std::string("<addon id=\"") + Id +
            "\" version=\"1.0.0\" name=\"Bench\" provider-name=\"Bench\">"
            "<extension point=\"vrin.python.pluginsource\" library=\"default.py\">"
            "<provides>video</provides></extension>"
            "<extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>"
            "</addon>");
    // Fills a file with lower-case letters: 'a' at 0, 'h' at 1, and 'o' at 13, where 91 + 1 = 92
    // leaves 14. The i / 13 term shifts the pattern, so it repeats after 169 characters and not
    // already after 26. All the files get the same text.
    std::string bytes(FileBytes, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    for (int i = 0; i < Files; ++i)
    {
      char name[48];
      std::snprintf(name, sizeof(name), "resources/file-%04d.txt", i);
      testsupport::WriteFile(source / name, bytes);
    }
    package = root.Path("home/addons/packages/") + Id + "-1.0.0.zip";
    // Stores the files under paths relative to the parent of the source folder, so members start
    // with the add-on's id, as in plugin.bench.install/resources/file-0000.txt. Sorting folders
    // and files gives the same member order on each run. Folders get no entries of their own.
    testsupport::RunTool({"/usr/bin/python3", "-c",
                          "import os,sys,zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:\n"
                          "  for b,d,f in os.walk(sys.argv[2]):\n"
                          "    d.sort()\n"
                          "    for n in sorted(f):\n"
                          "      p=os.path.join(b,n)\n"
                          "      z.write(p,os.path.relpath(p,os.path.dirname(sys.argv[2])))\n",
                          package, source.string()});
    CDatabaseManager::GetInstance().Initialize(true);
    ADDON::CAddonMgr::GetInstance().Init();
  }
};

// Built by whichever benchmark runs first and then shared, so both read the same package.
Setup& TheSetup()
{
  static Setup setup;
  return setup;
}

// Creates the target, copies the files of one folder into it and calls itself for subfolders, so a
// folder exists before its contents arrive.
void CopyMembers(const std::string& folder, const std::string& target)
{
  XFILE::CDirectory::Create(target);
  CFileItemList items;
  XFILE::CDirectory::GetDirectory(folder, items, "", XFILE::LIST_NO_FILE_FOLDERS);
  for (int i = 0; i < items.Size(); ++i)
  {
    std::string name = items[i]->GetPath();
    // A folder's path may end in a slash, and GetFileName would then find no name after it.
    PathUtils::RemoveSlashAtEnd(name);
    name = PathUtils::GetFileName(name);
    if (items[i]->m_bIsFolder)
      CopyMembers(items[i]->GetPath(), PathUtils::AddFileToFolder(target, name) + "/");
    else
      XFILE::CFile::Copy(items[i]->GetPath(), PathUtils::AddFileToFolder(target, name));
  }
}

void BM_InstallJob(benchmark::State& state)
{
  Setup& setup = TheSetup();
  const std::string installed = setup.root.Path("home/addons/") + Id;
  for (auto _ : state)
  {
    // Removes the result of the previous iteration and has the manager look again, so each install
    // starts without the add-on. Both steps lie before the clock reading and are not in g_job,
    // although the library's own timer includes them.
    fs::remove_all(installed);
    ADDON::CAddonMgr::GetInstance().FindAddons();
    ADDON::AddonProps props(Id, ADDON::ADDON_PLUGIN, "1.0.0", "1.0.0");
    props.name = "Bench";
    // The add-on's path is the local package, so no download is part of the job.
    props.path = setup.package;
    const auto start = Clock::now();
    CAddonInstallJob job(ADDON::CAddonMgr::GetInstance().AddonFromProps(props), nullptr, "");
    // Asks for the last file as well as the job's own result, so an install that stopped halfway
    // does not pass as a fast one.
    if (!job.DoWork() || !fs::exists(installed + "/resources/file-1999.txt"))
      state.SkipWithError("the install failed");
    g_job = std::chrono::duration<double>(Clock::now() - start).count();
  }
}
BENCHMARK(BM_InstallJob)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainZipCopy(benchmark::State& state)
{
  Setup& setup = TheSetup();
  const std::string target = setup.root.Path("plain/");
  const std::string folder =
      PathUtils::CreateArchivePath("zip", CURL(setup.package), std::string(Id) + "/").Get();
  for (auto _ : state)
  {
    // As in the install, the old copy is cleared before the clock starts.
    fs::remove_all(target);
    const auto start = Clock::now();
    CopyMembers(folder, target + Id + "/");
    if (!fs::exists(target + Id + "/resources/file-1999.txt"))
      state.SkipWithError("the copy failed");
    g_plain = std::chrono::duration<double>(Clock::now() - start).count();
  }
}
// The same fixed count of iterations as for the job, so both last values come after four earlier
// rounds.
BENCHMARK(BM_PlainZipCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    // The plain copy may have been left out by a filter, and g_plain is then still 0; the test
    // avoids dividing by it. Times of 0.6 s and 0.4 s would print 1.50x.
    if (g_plain > 0.0)
      std::printf("install job / zip:// copy: %.2fx (goal <= 1.5x)\n", g_job / g_plain);
  });
}
