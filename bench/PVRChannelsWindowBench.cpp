// The TV channels window from activation to a listed view: 2,000 channels
// of File TV, each with a broadcast running now, loaded by the PVR manager
// over the program's wiring and listed by the window (directory, view
// state, labels, sort, the running broadcast of each), against the Videos
// window listing a folder of 2,000 files with the same label masks, in the
// same run. Both are headless media windows; the difference is the PVR
// listing and the guide look-ups. Goal: at most 1.5.

#include "addons/AddonsWiring.h"
#include "core/Log.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/PVRWiring.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/windows/GUIWindowPVRChannels.h"
#include "pvr/windows/PVRWindowsWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/windows/GUIWindowVideoNav.h"
#include "video/windows/VideoViewStatesWiring.h"
#include "windows/WindowsWiring.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "BenchMain.h"
#include "FileTvBenchProfile.h"
#include "SideBySide.h"

namespace
{

namespace fs = std::filesystem;

// Counts both the channels and the video files, so the two windows list equally long folders.
constexpr int Channels = 2000;
double ratio = 0.0;

// A subclass can call the window's Update and read its item list directly, so a round is one
// listing and its count.
class CBenchChannels : public PVR::CGUIWindowPVRChannels
{
public:
  CBenchChannels() : CGUIWindowPVRChannels(false) {}
  long List(const std::string& path)
  {
    Update(path, true);
    return m_vecItems->GetObjectCount();
  }
};

class CBenchVideos : public CGUIWindowVideoNav
{
public:
  long List(const std::string& path)
  {
    Update(path, true);
    return m_vecItems->GetObjectCount();
  }
};

// The offset is fixed text, which is right because gmtime_r splits the time in UTC: 1700000000
// becomes "20231114221320 +0000".
std::string XmltvTime(std::time_t utc)
{
  char text[32];
  std::tm parts{};
  gmtime_r(&utc, &parts);
  std::strftime(text, sizeof(text), "%Y%m%d%H%M%S +0000", &parts);
  return text;
}

// A channel without a guide counts as not ready. An empty group would pass, so callers compare the
// size first.
bool AllHaveABroadcastNow(const PVR::CPVRChannelGroupInternal& all)
{
  for (const auto& member : all.SortedMembers())
  {
    const auto guide = member.channel->GetEPG();
    if (guide == nullptr || guide->BroadcastNow() == nullptr)
      return false;
  }
  return true;
}

void BM_ChannelsWindow(benchmark::State& state)
{
  testsupport::WireVfs();
  WireAddons();
  WirePVR();
  WireWindows();
  WireVideoViewStates();
  WirePVRWindows();
  CLog::SetLogLevel(-1);
  testsupport::CTempFolder root("pemtar-bench-pvrwindow");
  const fs::path base = root.Folder();
  bench::InstallFileTvProfile(base);
  // Read once, so all programmes share the same start and stop.
  const std::time_t now = std::time(nullptr);
  {
    // The block closes both streams, which puts the whole files on disk before the manager reads
    // them.
    std::ofstream lineup(base / "tv/lineup.xml");
    std::ofstream guide(base / "tv/guide.xml");
    lineup << "<lineup>\n";
    guide << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (int i = 0; i < Channels; ++i)
    {
      lineup << "<channel id=\"c" << i << "\" name=\"Channel " << i << "\" number=\"" << i + 1
             << "\"/>\n";
      guide << "<channel id=\"c" << i << "\"><display-name>Channel " << i
            << "</display-name></channel>\n";
    }
    // Each show runs from one hour ago to two hours ahead, so it is still on after the wait of up
    // to 180 seconds and during the rounds.
    for (int i = 0; i < Channels; ++i)
      guide << "<programme start=\"" << XmltvTime(now - 3600) << "\" stop=\""
            << XmltvTime(now + 7200) << "\" channel=\"c" << i << "\"><title>Show " << i
            << "</title></programme>\n";
    lineup << "</lineup>\n";
    guide << "</tv>\n";
  }
  const fs::path files = base / "files";
  fs::create_directories(files);
  // The temporary stream closes at the end of its statement, so no more than one of these files is
  // open at a time.
  for (int i = 0; i < Channels; ++i)
    std::ofstream(files / ("Film " + std::to_string(i) + ".mkv")) << "x";
  bench::WriteFileTvSettings(base);

  if (!bench::StartLiveTvServices())
  {
    state.SkipWithError("no settings");
    return;
  }

  PVR::CPVRManager& manager = PVR::CPVRManager::GetInstance();
  manager.Start(false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  std::shared_ptr<PVR::CPVRChannelGroupInternal> all;
  while (std::chrono::steady_clock::now() < deadline)
  {
    const auto groups = manager.IsStarted() ? manager.ChannelGroupsRef() : nullptr;
    // Set anew on each pass, so after the loop it holds what the last pass saw, null included.
    all = groups != nullptr ? groups->AllChannelsGroupTV() : nullptr;
    if (all != nullptr && all->Size() == Channels && AllHaveABroadcastNow(*all))
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // The loop also ends at the deadline, so its conditions are tested again to tell a full load
  // from a timeout.
  if (all == nullptr || all->Size() != Channels || !AllHaveABroadcastNow(*all))
  {
    state.SkipWithError("the manager did not load the lineup and its guide");
    manager.Stop();
    return;
  }
  // The group's name is taken from the loaded group, as it is part of the directory path.
  const std::string channels = "pvr://channels/tv/" + all->GroupName() + "/";
  const std::string folder = files.string() + "/";

  {
    // The inner block destroys both windows before the services they list from are stopped.
    CBenchChannels tv;
    CBenchVideos videos;
    // The Videos listing comes first as the baseline: a result of 1.2 means the channels took a
    // fifth longer.
    ratio = bench::TimeSideBySide(
        state, [&] { return videos.List(folder); }, [&] { return tv.List(channels); },
        "pvr/videos");
  }
  bench::StopLiveTvServices();
}
// With a fixed count the library need not call the function again to find one, so the lineup is
// loaded once.
BENCHMARK(BM_ChannelsWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
  // The ratio is read when the summary runs; it is still 0 if the benchmark was skipped before
  // timing.
  return bench::RunThenSummarise(
      argc, argv, [] { std::printf("PVRChannelsWindow: pvr/videos %.2f (goal <= 1.5)\n", ratio); });
}
