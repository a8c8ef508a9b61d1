// PVR.GetBroadcasts of a channel's 2,000-entry guide with "title",
// "starttime", "endtime" and "genre" through the request path, against
// reading the same guide's entries from the guide container and writing
// hand-built objects with the same members, in the same run. Live TV runs
// over File TV as the program wires it; the difference is the request
// path, the handler and the item filler. Goal: at most 1.3.

#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "application/ApplicationWiring.h"
#include "core/JsonWriter.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "pvr/PVRManager.h"
#include "pvr/PVRWiring.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "BenchMain.h"
#include "FileTvBenchProfile.h"
#include "RpcLibraryBench.h"
#include "SideBySide.h"

namespace
{

namespace fs = std::filesystem;

constexpr int Entries = 2000;
double ratio = 0.0;

long Rows(const std::string& text)
{
  return bench::CountMembers(text, "broadcastid");
}

// The guide's entries, read and written as the reply holds them.
long ReadAndWrite(const PVR::CPVRChannel& channel)
{
  const EPG::GuideRef guide = EPG::CEpgContainer::GetInstance().GetByChannel(channel);
  CVariant reply(CVariant::VariantTypeObject);
  reply["id"] = 1;
  reply["jsonrpc"] = "2.0";
  CVariant& broadcasts = reply["result"]["broadcasts"];
  const std::string& separator = CAdvancedSettings::GetInstance().videoItemSeparator;
  for (const EPG::BroadcastRef& tag : guide->Entries())
  {
    CVariant object(CVariant::VariantTypeObject);
    object["broadcastid"] = static_cast<uint64_t>(tag->UniqueBroadcastID());
    object["label"] = tag->Title();
    object["title"] = tag->Title();
    object["starttime"] = EPG::DBDateTime(tag->StartTime());
    object["endtime"] = EPG::DBDateTime(tag->EndTime());
    object["genre"] = TextUtils::Join(tag->Genre(), separator);
    broadcasts.push_back(std::move(object));
  }
  CVariant& limits = reply["result"]["limits"];
  limits["start"] = 0;
  limits["end"] = static_cast<int>(broadcasts.size());
  limits["total"] = static_cast<int>(broadcasts.size());
  return Rows(CJsonWriter::Write(reply, true));
}

void BM_GetBroadcasts(benchmark::State& state)
{
  testsupport::CTempFolder root("pemtar-bench-rpcguide");
  const fs::path base = root.Folder();
  // The file system, add-ons, live TV and the method table wired as the
  // program wires them.
  testsupport::WireVfs();
  // The program's defaults, as at start-up: compact replies among them,
  // which the plain side writes too.
  CAdvancedSettings::GetInstance().Initialize();
  WireAddons();
  WirePVR();
  WireJsonRpcMethods();
  CLog::SetLogLevel(-1);
  bench::InstallFileTvProfile(base);
  std::ofstream(base / "tv/lineup.xml")
      << "<lineup><channel id=\"c1\" name=\"Channel 1\" number=\"1\"/></lineup>";
  bench::WriteFileTvSettings(base);

  if (!bench::StartLiveTvServices())
  {
    state.SkipWithError("no settings");
    return;
  }
  ADDON::CAddonMgr::GetInstance().EnableAddon("pvr.pemtar.filetv");

  PVR::CPVRManager& manager = PVR::CPVRManager::GetInstance();
  manager.Start(false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while ((!manager.IsStarted() || !manager.GuidesCreated()) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto groups = manager.ChannelGroupsRef();
  const auto all = groups != nullptr ? groups->AllChannelsGroupTV() : nullptr;
  const PVR::ChannelRef channel = all != nullptr && all->Size() == 1
                                      ? all->SortedMembers().front().channel
                                      : nullptr;
  const EPG::GuideRef guide = channel != nullptr ? channel->GetEPG() : nullptr;
  if (guide == nullptr)
  {
    state.SkipWithError("the manager made no guide for the channel");
    manager.Stop();
    return;
  }
  // Two-minute broadcasts from now on, as a back-end hands them over.
  const std::time_t now = std::time(nullptr);
  for (int i = 0; i < Entries; ++i)
  {
    const std::string title = "Broadcast " + std::to_string(i);
    PVR_BROADCAST_INFO info{};
    info.iUniqueBroadcastId = static_cast<uint32_t>(i + 1);
    info.strTitle = title.c_str();
    info.startTime = static_cast<int32_t>(now + i * 120);
    info.endTime = static_cast<int32_t>(now + (i + 1) * 120);
    info.strGenreDescription = "News";
    info.iGenreType = 0x100;
    guide->MergeBroadcast(&info, false);
  }
  JSONRPC::CRpcCore::Initialize();
  JSONRPC::CLocalTransport transport;
  const std::string request =
      R"({"jsonrpc":"2.0","method":"PVR.GetBroadcasts","id":1,"params":{"channelid":)" +
      std::to_string(channel->ChannelID()) +
      R"(,"properties":["title","starttime","endtime","genre"]}})";
  if (Rows(transport.Handle(request)) != Entries)
  {
    state.SkipWithError("the guide does not hold every broadcast");
    manager.Stop();
    return;
  }

  ratio = bench::TimeSideBySide(
      state, [&] { return ReadAndWrite(*channel); },
      [&] { return Rows(transport.Handle(request)); }, "program/plain");
  bench::StopLiveTvServices();
}
BENCHMARK(BM_GetBroadcasts)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("PVR.GetBroadcasts of %d entries: %.2f x reading and writing them (goal <= 1.3)\n",
                Entries, ratio);
  });
}
