// Zapping against a fresh start, in the built program with the shipped File
// TV back-end over two channel files: a green one and a red one. From a
// client's Player.Open of the red channel to the first presented frame with
// red at its centre, once while the green channel plays (a switch of the
// running stream) and once after playback stopped (a fresh start of the
// same channel), five times each on one private X server in the same run;
// the medians and their ratio are printed. The present probe
// (bench/PresentProbe.cpp) notes each frame's centre colour. PEMTAR_BINARY
// names the program when it is not the one this build made.

#include <benchmark/benchmark.h>

#if defined(PEMTAR_PRESENT_PROBE) && defined(PEMTAR_BINARY)

#include "ProgramSpawn.h"
#include "core/JsonParser.h"
#include "core/Variant.h"
#include "testsupport/LoopbackListener.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/Xvfb.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace
{

std::int64_t MonotonicNs()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One request on a connection of its own; the parsed answer, or null.
CVariant Call(int port, const std::string& method, const std::string& params)
{
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  CVariant answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
  {
    const std::string request = R"({"jsonrpc":"2.0","id":1,"method":")" + method +
                                R"(","params":)" + params + "}";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size()))
    {
      std::string text;
      char buffer[65536];
      const auto limit = Clock::now() + 30s;
      while (Clock::now() < limit)
      {
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
          break;
        text.append(buffer, static_cast<size_t>(got));
        answer = CJsonParser::Parse(text.data(), text.size());
        if (!answer.isNull())
          break;
      }
    }
  }
  close(fd);
  return answer;
}

struct CColourFrame
{
  std::int64_t ns = 0;
  unsigned rgb = 0;
};

std::vector<CColourFrame> ReadFrames(const fs::path& file)
{
  std::vector<CColourFrame> frames;
  std::istringstream lines(testsupport::ReadFile(file));
  long long ns = 0;
  std::string rgb;
  while (lines >> ns >> rgb)
    frames.push_back({ns, static_cast<unsigned>(std::stoul(rgb, nullptr, 16))});
  return frames;
}

bool IsRed(unsigned rgb)
{
  return (rgb >> 16) > 150 && ((rgb >> 8) & 255) < 90 && (rgb & 255) < 90;
}

bool IsGreen(unsigned rgb)
{
  return (rgb >> 16) < 90 && ((rgb >> 8) & 255) > 100 && (rgb & 255) < 90;
}

// Nanoseconds from `from` to the first frame after it whose centre holds;
// negative when none came within the limit.
template<class Holds>
std::int64_t FirstFrame(const fs::path& presents, std::int64_t from, Holds holds,
                        std::chrono::seconds limit = 30s)
{
  const auto end = Clock::now() + limit;
  while (Clock::now() < end)
  {
    for (const CColourFrame& frame : ReadFrames(presents))
      if (frame.ns > from && holds(frame.rgb))
        return frame.ns - from;
    std::this_thread::sleep_for(2ms);
  }
  return -1;
}

int MakeChannel(const fs::path& file, const char* colour, int tone)
{
  return testsupport::RunTool(
      {"ffmpeg",
       "-v",
       "error",
       "-f",
       "lavfi",
       "-i",
       std::string("color=c=") + colour + ":s=640x360:r=25:d=600,noise=alls=24:allf=t",
       "-f",
       "lavfi",
       "-i",
       "sine=frequency=" + std::to_string(tone) + ":sample_rate=48000:duration=600",
       "-c:v",
       "mpeg2video",
       "-b:v",
       "1500k",
       "-g",
       "12",
       "-c:a",
       "mp2",
       "-metadata",
       std::string("service_name=") + colour,
       "-f",
       "mpegts",
       "-y",
       file.string()},
      "", "", false, 300s);
}

// A first start under root (it makes the profile and ends), then File TV
// taken off the add-ons' disabled list and live TV turned on.
bool EnableLiveTv(const fs::path& root, const fs::path& userdata)
{
  const std::vector<std::string> first = {"env",
                                          "-i",
                                          "PATH=/usr/bin:/bin",
                                          "HOME=" + (root / "home").string(),
                                          "XDG_RUNTIME_DIR=" + (root / "run").string(),
                                          bench::ProgramPath(),
                                          "--test",
                                          (root / "none.mkv").string()};
  if (testsupport::RunTool(first, "", "", true, 120s) != 0 ||
      testsupport::RunTool({"sqlite3", (userdata / "Database/Addons20.db").string(),
                            "DELETE FROM disabled WHERE addonID='pvr.pemtar.filetv'"}) != 0)
    return false;
  std::string settings = testsupport::ReadFile(userdata / "guisettings.xml");
  const size_t at = settings.find("<enabled", settings.find("<pvrmanager>"));
  if (at == std::string::npos)
    return false;
  settings.replace(at, settings.find("</enabled>", at) + 10 - at, "<enabled>true</enabled>");
  std::ofstream(userdata / "guisettings.xml") << settings;
  return true;
}

double Median(std::vector<double> values)
{
  if (values.empty())
    return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_ZapAgainstAFreshStart(benchmark::State& state)
{
  testsupport::CXvfb xvfb("1280x720x24");
  testsupport::CTempFolder root("pemtar-zap-bench");
  if (!xvfb.Running() || !root.IsValid())
  {
    state.SkipWithError("no X server or temporary folder");
    return;
  }
  const fs::path tv = root.Root() / "tv";
  fs::create_directories(tv);
  if (MakeChannel(tv / "a.ts", "green", 440) != 0 || MakeChannel(tv / "b.ts", "red", 880) != 0)
  {
    state.SkipWithError("ffmpeg could not make the channels");
    return;
  }
  // A new user's profile with File TV's folder set and a port of its own.
  const fs::path userdata = root.Root() / "home/.local/share/Mivo/userdata";
  fs::create_directories(userdata / "addon_data/pvr.pemtar.filetv");
  std::ofstream(userdata / "addon_data/pvr.pemtar.filetv/settings.xml")
      << "<settings><setting id=\"source\" value=\"" << tv.string() << "\"/></settings>";
  const int port = testsupport::FreeLoopbackPort();
  std::ofstream(userdata / "advancedsettings.xml") << "<advancedsettings><jsonrpc><tcpport>" << port
                                                   << "</tcpport></jsonrpc></advancedsettings>";
  fs::create_directories(root.Root() / "run");
  fs::permissions(root.Root() / "run", fs::perms::owner_all, fs::perm_options::replace);
  // A client on the TCP port may not enable an add-on: File TV and live TV
  // are switched on in the files a first start makes, as a user's choice
  // would leave them.
  if (!EnableLiveTv(root.Root(), userdata))
  {
    state.SkipWithError("the first start did not make a profile to enable File TV in");
    return;
  }
  const fs::path presents = root.Root() / "program.presents";
  const pid_t pid = bench::Spawn(
      {bench::ProgramPath()},
      {"DISPLAY=" + xvfb.Display(), "PATH=/usr/bin:/bin", "HOME=" + (root.Root() / "home").string(),
       "XDG_RUNTIME_DIR=" + (root.Root() / "run").string(),
       std::string("LD_PRELOAD=") + PEMTAR_PRESENT_PROBE, "PEMTAR_PRESENT_LOG=" + presents.string(),
       "PEMTAR_PRESENT_CENTRE=1", "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"},
      root.Root() / "program.out");
  const auto end = [&] {
    // A client on the TCP port may not be allowed to quit; a stop signal
    // ends the program as well.
    Call(port, "Application.Quit", "{}");
    kill(pid, SIGTERM);
    for (int i = 0; i < 300 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(100ms);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  };

  std::int64_t green = -1, red = -1;
  const auto enabled = Clock::now() + 90s;
  while (Clock::now() < enabled && (green < 0 || red < 0))
  {
    const CVariant channels = Call(port, "PVR.GetChannels",
                                   R"({"channelgroupid":"alltv"})")["result"]["channels"];
    for (unsigned i = 0; i < channels.size(); ++i)
    {
      const std::string label = channels[i]["label"].asString();
      if (label == "green")
        green = channels[i]["channelid"].asInteger();
      else if (label == "red")
        red = channels[i]["channelid"].asInteger();
    }
    std::this_thread::sleep_for(500ms);
  }
  if (green < 0 || red < 0)
  {
    end();
    state.SkipWithError("live TV did not list the two channels");
    return;
  }
  const auto open = [&](std::int64_t channel) {
    Call(port, "Player.Open", R"({"item":{"channelid":)" + std::to_string(channel) + "}}");
  };
  const auto stop = [&] {
    Call(port, "Player.Stop", R"({"playerid":1})");
    std::this_thread::sleep_for(3s);
  };

  std::vector<double> zaps, starts;
  for (auto _ : state)
  {
    // The green channel plays a while; then the red one replaces it.
    std::int64_t from = MonotonicNs();
    open(green);
    if (FirstFrame(presents, from, IsGreen) < 0)
      break;
    std::this_thread::sleep_for(3s);
    from = MonotonicNs();
    open(red);
    const std::int64_t zap = FirstFrame(presents, from, IsRed);
    stop();
    // The green channel's frame is the last one shown; the red one starts
    // from nothing.
    from = MonotonicNs();
    open(green);
    if (zap < 0 || FirstFrame(presents, from, IsGreen) < 0)
      break;
    std::this_thread::sleep_for(3s);
    stop();
    from = MonotonicNs();
    open(red);
    const std::int64_t start = FirstFrame(presents, from, IsRed);
    stop();
    if (start < 0)
      break;
    zaps.push_back(zap / 1e6);
    starts.push_back(start / 1e6);
    double load = 0.0;
    getloadavg(&load, 1);
    // Each round on its own line: a median hides the rounds that miss.
    std::fprintf(stderr, "  round %zu: zap %.1f ms, fresh start %.1f ms (%.2fx), load %.1f\n",
                 zaps.size(), zaps.back(), starts.back(), zaps.back() / starts.back(), load);
    state.SetIterationTime(zap / 1e9);
  }
  end();
  if (zaps.size() != static_cast<size_t>(state.iterations()))
  {
    state.SkipWithError("a channel's first frame did not come");
    return;
  }
  state.counters["zap_median_ms"] = Median(zaps);
  state.counters["fresh_start_median_ms"] = Median(starts);
  state.counters["zap_over_fresh_start"] = Median(zaps) / Median(starts);
  // Goal: at most 1.0 in every round.
  std::vector<double> ratios;
  for (size_t i = 0; i < zaps.size(); ++i)
    ratios.push_back(zaps[i] / starts[i]);
  state.counters["round_ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["round_ratio_median"] = Median(ratios);
  state.counters["round_ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_ZapAgainstAFreshStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

#else

namespace
{
void BM_ZapAgainstAFreshStart(benchmark::State& state)
{
  state.SkipWithError("the build has no present probe");
}
BENCHMARK(BM_ZapAgainstAFreshStart);
} // namespace

#endif
