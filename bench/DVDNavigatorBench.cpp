// Reading a 60 s DVD title through the navigator input stream (events
// turned into holds, blocks copied out) against a bare libdvdnav loop over
// the same disc, in the same run. The ratio is libdvdnav's time over ours:
// 1.0 is as fast as the library alone.

#include "player/streams/inputs/DVDInputStreamNavigator.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <benchmark/benchmark.h>
#include <dvdnav/dvdnav.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;

// Fractional milliseconds since start. The clock is steady, so a change of the system time during
// a run cannot distort the result.
double Milliseconds(Clock::time_point start)
{
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ThroughNavigator(const std::string& disc, int64_t& bytes)
{
  const auto start = Clock::now();
  // Starts from zero so the count covers one pass. If Open fails it stays 0, which BM_ReadDvdTitle
  // reports as an error.
  bytes = 0;
  CDVDInputStreamNavigator stream(nullptr);
  if (!stream.Open(disc.c_str(), "", false))
    return Milliseconds(start);
  // One DVD sector, which is also the size of the blocks libdvdnav hands out.
  uint8_t buffer[2048];
  while (!stream.IsEOF())
  {
    const int read = stream.Read(buffer, sizeof(buffer));
    if (read < 0)
      break;
    // A read of 0 bytes is not yet the end: the loop goes on as long as NextStream returns
    // something other than 0.
    if (read == 0 && stream.NextStream() == 0)
      break;
    bytes += read;
  }
  return Milliseconds(start);
}

double ThroughLibdvdnav(const std::string& disc, int64_t& bytes)
{
  const auto start = Clock::now();
  bytes = 0;
  dvdnav_t* nav = nullptr;
  if (dvdnav_open(&nav, disc.c_str()) != DVDNAV_STATUS_OK)
    return Milliseconds(start);
  dvdnav_set_readahead_flag(nav, 1);
  dvdnav_set_PGC_positioning_flag(nav, 1);
  uint8_t own[2048];
  uint8_t copy[2048];
  for (bool done = false; !done;)
  {
    // Reset on every turn, because the call below may point block at a buffer inside the library's
    // cache instead of at own.
    uint8_t* block = own;
    int event = 0;
    int length = 0;
    if (dvdnav_get_next_cache_block(nav, &block, &event, &length) != DVDNAV_STATUS_OK)
      break;
    switch (event)
    {
      case DVDNAV_BLOCK_OK:
        // Stands for the copy that Read makes into the caller's buffer, so both sides pay for
        // moving the data.
        std::copy(block, block + length, copy);
        bytes += length;
        break;
      case DVDNAV_STILL_FRAME:
        // Stills and waits have to be acknowledged. Otherwise libdvdnav keeps returning the same
        // event and the loop never reaches DVDNAV_STOP.
        dvdnav_still_skip(nav);
        break;
      case DVDNAV_WAIT:
        dvdnav_wait_skip(nav);
        break;
      case DVDNAV_NAV_PACKET:
        dvdnav_get_current_nav_pci(nav);
        break;
      case DVDNAV_STOP:
        done = true;
        break;
      default:
        break;
    }
    // A block from the library's cache has to be handed back, while own lives on the stack and
    // must not be.
    if (block != own)
      dvdnav_free_cache_block(nav, block);
  }
  dvdnav_close(nav);
  return Milliseconds(start);
}

void BM_ReadDvdTitle(benchmark::State& state)
{
  testsupport::CTempFolder folder("pemtar-dvdbench");
  const std::string f = folder.Folder();
  // Folder and file names are joined without a separator, so Folder() has to end in one. The three
  // chapters start at 0, 20 and 40 seconds of the 60 second film.
  const std::string xml = folder.Write("dvd.xml", "<dvdauthor dest=\"" + f +
                                                      "disc\"><vmgm /><titleset><titles><pgc>"
                                                      "<vob file=\"" +
                                                      f +
                                                      "movie.mpg\" chapters=\"0,0:20,0:40\"/>"
                                                      "</pgc></titles></titleset></dvdauthor>");
  const std::chrono::seconds limit(120);
  // dvdauthor runs only if ffmpeg returned 0, since it needs the finished movie.mpg. Each tool
  // gets its own limit of 120 seconds.
  if (testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                            "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
                            "sine=f=440:sample_rate=48000", "-t", "60", "-target", "pal-dvd",
                            f + "movie.mpg"},
                           "", "", false, limit) != 0 ||
      testsupport::RunTool({"env", "VIDEO_FORMAT=PAL", "dvdauthor", "-x", xml}, "", "", true,
                           limit) != 0)
  {
    state.SkipWithError("the disc could not be authored");
    return;
  }
  testsupport::WireVfs();
  const std::string disc = f + "disc";

  int64_t bytes = 0;
  int64_t plainBytes = 0;
  // An untimed pass of each reader, so that the first timed iteration does not pay for loading the
  // disc files from storage.
  ThroughNavigator(disc, bytes);
  ThroughLibdvdnav(disc, plainBytes);
  double ours = 0;
  double theirs = 0;
  for (auto _ : state)
  {
    theirs += ThroughLibdvdnav(disc, plainBytes);
    ours += ThroughNavigator(disc, bytes);
  }
  // Compares the counts of the last pass. The test for 0 is needed as well: if neither side could
  // open the disc, the counts would be equal.
  if (bytes == 0 || plainBytes != bytes)
    state.SkipWithError("the navigator and libdvdnav read different amounts");
  const double runs = static_cast<double>(state.iterations());
  state.counters["navigator_ms"] = ours / runs;
  state.counters["libdvdnav_ms"] = theirs / runs;
  state.SetBytesProcessed(state.iterations() * bytes);
  // With 100 ms for the navigator and 80 ms for libdvdnav the ratio is 80 / 100 = 0.800, just at
  // the goal.
  std::printf("%.0f MB of a DVD title: navigator %.1f ms, libdvdnav %.1f ms; ratio "
              "libdvdnav/navigator %.3f (goal: at least 0.8)\n",
              static_cast<double>(bytes) / 1e6, ours / runs, theirs / runs, theirs / ours);
}

} // namespace

BENCHMARK(BM_ReadDvdTitle)->Unit(benchmark::kMillisecond)->Iterations(3);
