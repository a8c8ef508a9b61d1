// A channel folder as a window lists it: "pvr://channels/tv/All channels/"
// with 2,000 channels of File TV, loaded by the PVR manager over the
// program's wiring, listed through the directory factory into a file item
// list, against a plain loop making the same 2,000 items (label, path and
// channel tag) from a vector of the same channels, in the same run. The
// difference is the path parsing, the locks and the group walk. Goal: at
// most 1.5.

#include "addons/AddonsWiring.h"
#include "core/Log.h"
#include "filesystem/Directory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/PVRWiring.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "FileTvBenchProfile.h"
#include "SideBySide.h"

namespace
{

namespace fs = std::filesystem;

constexpr int Channels = 2000;
double ratio = 0.0;

void BM_ChannelFolder(benchmark::State& state)
{
  // The file system and live TV wired as the program wires them.
  testsupport::WireVfs();
  WireAddons();
  WirePVR();
  CLog::SetLogLevel(-1);
  testsupport::CTempFolder root("pemtar-bench-pvrlist");
  const fs::path base = root.Folder();
  bench::InstallFileTvProfile(base);
  bench::WriteNumberedLineup(base, Channels);
  bench::WriteFileTvSettings(base);

  if (!bench::StartLiveTvServices())
  {
    state.SkipWithError("no settings");
    return;
  }

  PVR::CPVRManager& manager = PVR::CPVRManager::GetInstance();
  manager.Start(false);
  const auto all = bench::WaitForAllTvChannels(manager, Channels);
  if (all == nullptr)
  {
    state.SkipWithError("the manager did not load the lineup");
    manager.Stop();
    return;
  }
  const std::string url = "pvr://channels/tv/" + all->GroupName() + "/";
  std::vector<PVR::ChannelRef> channels;
  for (const auto& member : all->SortedMembers())
    channels.push_back(member.channel);

  ratio = bench::TimeSideBySide(
      state,
      [&] {
        CFileItemList items;
        for (const PVR::ChannelRef& channel : channels)
        {
          auto item = std::make_shared<CFileItem>(channel->ChannelName());
          item->SetPath(channel->Path());
          item->SetPVRChannelInfoTag(channel);
          items.Add(item);
        }
        return static_cast<long>(items.Size());
      },
      [&] {
        CFileItemList items;
        XFILE::CDirectory::GetDirectory(url, items);
        return static_cast<long>(items.Size());
      },
      "program/plain");
  bench::StopLiveTvServices();
}
BENCHMARK(BM_ChannelFolder)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(
      argc, argv, [] { std::printf("PVRChannelList: program/plain %.2f (goal <= 1.5)\n", ratio); });
}
