// A channel folder as a window lists it: "pvr://channels/tv/All channels/"
// with 2,000 channels of File TV, loaded by the PVR manager over the
// program's wiring, listed through the directory factory into a file item
// list, against a plain loop making the same 2,000 items (label, path and
// channel tag) from a vector of the same channels, in the same run. The
// difference is the path parsing, the locks and the group walk. Goal: at
// most 1.5.

#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/PVRWiring.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "settings/Settings.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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
  {
    std::ofstream lineup(base / "tv/lineup.xml");
    lineup << "<lineup>\n";
    for (int i = 0; i < Channels; ++i)
      lineup << "<channel id=\"c" << i << "\" name=\"Channel " << i << "\" number=\"" << i + 1
             << "\"/>\n";
    lineup << "</lineup>\n";
  }
  fs::create_directories(base / "profile/addon_data/pvr.pemtar.filetv");
  std::ofstream(base / "profile/addon_data/pvr.pemtar.filetv/settings.xml")
      << "<settings><setting id=\"source\" value=\"" << (base / "tv").string() << "\"/></settings>";

  CSettings::SetComponents({});
  if (!CSettings::Get().Initialize())
  {
    state.SkipWithError("no settings");
    return;
  }
  CSettings::Get().SetLoaded();
  CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_ENABLED, true);
  CDatabaseManager::GetInstance().Initialize(false);
  ADDON::CAddonMgr::GetInstance().Init();

  PVR::CPVRManager& manager = PVR::CPVRManager::GetInstance();
  manager.Start(false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!manager.IsStarted() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto groups = manager.ChannelGroupsRef();
  const auto all = groups != nullptr ? groups->AllChannelsGroupTV() : nullptr;
  if (!manager.IsStarted() || all == nullptr || all->Size() != Channels)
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
  manager.Stop();
  ADDON::CAddonMgr::GetInstance().DeInit();
  CDatabaseManager::GetInstance().Deinitialize();
  CSettings::Get().Uninitialize();
}
BENCHMARK(BM_ChannelFolder)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(
      argc, argv, [] { std::printf("PVRChannelList: program/plain %.2f (goal <= 1.5)\n", ratio); });
}
