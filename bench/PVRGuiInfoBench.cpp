// The skins' live-TV labels: every "pvr." label id (38 of them) read
// 100,000 times each through the info manager's GetLabel, uncached, while
// the PVR manager runs File TV over the program's wiring, against copying
// the same 38 strings out of a std::map under a std::mutex, in the same
// run. Both answer from memory; the difference is the id dispatch and the
// snapshot lock. Goal: at most 1.5.

#include "addons/AddonsWiring.h"
#include "core/Log.h"
#include "gui/info/GUIInfoManager.h"
#include "pvr/PVRGUIInfo.h"
#include "pvr/PVRManager.h"
#include "pvr/PVRWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "FileTvBenchProfile.h"
#include "SideBySide.h"

namespace
{

namespace fs = std::filesystem;

constexpr int Reads = 100000;
double ratio = 0.0;

void BM_PVRLabels(benchmark::State& state)
{
  testsupport::WireVfs();
  WireAddons();
  WirePVR();
  CLog::SetLogLevel(-1);
  testsupport::CTempFolder root("pemtar-bench-pvrguiinfo");
  const fs::path base = root.Folder();
  bench::InstallFileTvProfile(base);
  std::ofstream(base / "tv/lineup.xml")
      << "<lineup><channel id=\"c1\" name=\"One\" number=\"1\"/>"
         "<channel id=\"c2\" name=\"Two\" number=\"2\"/></lineup>";
  bench::WriteFileTvSettings(base);

  if (!bench::StartLiveTvServices())
  {
    state.SkipWithError("no settings");
    return;
  }

  PVR::CPVRManager& manager = PVR::CPVRManager::GetInstance();
  manager.Start(false);
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  std::vector<int> ids;
  for (int id = 1200; id <= 1242; ++id)
    if (!PVR::CPVRGUIInfo::IsIntInfo(id))
      ids.push_back(id);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::string fallback;
  while (info.GetLabel(1208, 0, &fallback) != "Pemtar File TV" &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (info.GetLabel(1208, 0, &fallback) != "Pemtar File TV")
  {
    state.SkipWithError("the back-end's labels did not come");
    manager.Stop();
    return;
  }
  std::map<int, std::string> plain;
  for (const int id : ids)
    plain[id] = info.GetLabel(id, 0, &fallback);
  std::mutex lock;

  ratio = bench::TimeSideBySide(
      state,
      [&] {
        long size = 0;
        for (const int id : ids)
          for (int i = 0; i < Reads; ++i)
          {
            std::lock_guard<std::mutex> guard(lock);
            const std::string copy = plain.find(id)->second;
            size += static_cast<long>(copy.size() > 0);
          }
        return size;
      },
      [&] {
        long size = 0;
        std::string unused;
        for (const int id : ids)
          for (int i = 0; i < Reads; ++i)
            size += static_cast<long>(info.GetLabel(id, 0, &unused).size() > 0);
        return size;
      },
      "program/plain");
  bench::StopLiveTvServices();
}
BENCHMARK(BM_PVRLabels)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(
      argc, argv, [] { std::printf("PVRGuiInfo: program/plain %.2f (goal <= 1.5)\n", ratio); });
}
