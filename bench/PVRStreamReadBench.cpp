// 200 MB of MPEG-TS read as the player reads a live channel: through the
// pvr:// file, the PVR manager's clients and File TV's live stream (its
// pacing off by its setting), in 64 KiB reads, against read() of the same
// file in 64 KiB reads, in the same run with a warm page cache. Same bytes,
// same read size; the difference is the live-TV path. Goal: at most 1.2.

#include "addons/AddonsWiring.h"
#include "core/Log.h"
#include "filesystem/protocols/PVRFile.h"
#include "paths/URL.h"
#include "pvr/PVRManager.h"
#include "pvr/PVRWiring.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <fcntl.h>
#include <unistd.h>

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

constexpr size_t FileSize = 200u * 1024 * 1024 / 188 * 188;
constexpr size_t ReadSize = 64 * 1024;
double ratio = 0.0;

void BM_LiveStreamRead(benchmark::State& state)
{
  testsupport::WireVfs();
  WireAddons();
  WirePVR();
  CLog::SetLogLevel(-1);
  testsupport::CTempFolder root("pemtar-bench-pvrread");
  const fs::path base = root.Folder();
  bench::InstallFileTvProfile(base);

  // Transport packets with a running continuity counter.
  const fs::path ts = base / "tv/c1.ts";
  {
    std::ofstream out(ts, std::ios::binary);
    std::vector<char> packet(188, '\xff');
    packet[0] = 0x47;
    packet[1] = 0x01;
    packet[2] = 0x00;
    for (size_t i = 0; i < FileSize / 188; ++i)
    {
      packet[3] = static_cast<char>(0x10 | (i & 0x0f));
      out.write(packet.data(), 188);
    }
  }
  std::ofstream(base / "tv/lineup.xml")
      << "<lineup><channel id=\"c1\" name=\"One\" number=\"1\" file=\"c1.ts\"/></lineup>";
  bench::WriteFileTvSettings(base, "<setting id=\"pacing\" value=\"false\"/>");

  if (!bench::StartLiveTvServices())
  {
    state.SkipWithError("no settings");
    return;
  }
  PVR::CPVRManager& manager = PVR::CPVRManager::GetInstance();
  manager.Start(false);
  const auto all = bench::WaitForAllTvChannels(manager, 1);
  if (all == nullptr)
  {
    state.SkipWithError("the manager did not load the lineup");
    manager.Stop();
    return;
  }
  const std::string path = all->SortedMembers().at(0).channel->Path();
  std::vector<char> buffer(ReadSize);

  ratio = bench::TimeSideBySide(
      state,
      [&] {
        const int fd = ::open(ts.c_str(), O_RDONLY);
        long total = 0;
        for (ssize_t got; (got = ::read(fd, buffer.data(), ReadSize)) > 0;)
          total += got;
        ::close(fd);
        return total;
      },
      [&] {
        XFILE::CPVRFile file;
        if (!file.Open(CURL(path)))
          return 0L;
        long total = 0;
        for (ssize_t got; (got = file.Read(buffer.data(), ReadSize)) > 0;)
          total += got;
        file.Close();
        return total;
      },
      "program/plain");
  bench::StopLiveTvServices();
}
BENCHMARK(BM_LiveStreamRead)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(
      argc, argv, [] { std::printf("PVRStreamRead: program/plain %.2f (goal <= 1.2)\n", ratio); });
}
