// A 10-minute 5.1 AC-3 file (made by ffmpeg) demuxed and decoded through the
// player's input stream, demuxer and FFmpeg audio decoder into the frame
// records the engine takes, against `ffmpeg -i f -f f32le -y /dev/null` in
// the same run.

#include "bench/FFmpegSample.h"
#include "player/audiooutput/DecodedAudioFrame.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/codecs/DVDAudioCodecFFmpeg.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/demuxers/DVDDemux.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

using Clock = std::chrono::steady_clock;

using Fixture = bench::SampleFile;

// Builds one AC-3 sample on first use, then times two full decodes of it one after the other:
// DecodeThroughPlayer in this process and the ffmpeg tool as a child process. The benchmark checks
// the fixture's ok flag before it uses the path. Both timings start from a closed file, so opening
// and probing count on either side, and for ffmpeg the process start as well.
const Fixture& File()
{
  static const Fixture fixture = bench::MakeSampleFile(
      "pemtar-audiobench", "5.1.ac3",
      {"sine=f=440:r=48000:d=600", "-ac", "6", "-c:a", "ac3", "-b:a", "448k"});
  return fixture;
}

// Sample frames decoded, or -1 on a failure.
long DecodeThroughPlayer(const std::string& path)
{
  std::unique_ptr<CDVDInputStream> input(
      CDVDInputStreamFactory::CreateInputStream(nullptr, path, "", false));
  if (!input || !input->Open(path.c_str(), "", false))
    return -1;
  // The demuxer is given a raw pointer to the input, so it is declared after it: locals are
  // destroyed in reverse order and the demuxer goes first.
  std::unique_ptr<CDVDDemux> demux(CDVDFactoryDemuxer::CreateDemuxer(input.get(), false));
  if (!demux || demux->GetNrOfStreams() < 1)
    return -1;
  // Stream 0 supplies both the id that packets are matched against and the hints the codec opens
  // with, so the two must come from the same stream.
  const int stream = demux->GetStream(0)->id;
  CDVDStreamHints hints(*demux->GetStream(0));
  CDVDDecoderOptions options;
  CDVDAudioCodecFFmpeg codec;
  if (!codec.Open(hints, options))
    return -1;

  long frames = 0;
  DecodedAudioFrame frame;
  while (DemuxPacket* packet = demux->Read())
  {
    uint8_t* data = packet->pData;
    // A packet of another stream gets a length of 0, which skips the decode loop but still reaches
    // the free below.
    int left = packet->iStreamId == stream ? packet->iSize : 0;
    while (left > 0)
    {
      const int used = codec.Decode(data, left);
      // An error gives up the rest of this packet only; reading goes on with the next one.
      if (used < 0)
        break;
      // Decode may take part of a packet, so pointer and remainder move on by what it used, and
      // the output is collected after each step.
      data += used;
      left -= used;
      codec.GetData(frame);
      frames += frame.frameCount;
    }
    CDVDDemuxUtils::FreeDemuxPacket(packet);
  }
  return frames;
}

void BM_DecodeAc3AgainstFFmpeg(benchmark::State& state)
{
  const Fixture& file = File();
  if (!file.ok)
  {
    state.SkipWithError("ffmpeg could not make the AC-3 file");
    return;
  }
  double ours = 0;
  double bare = 0;
  long frames = 0;
  for (auto _ : state)
  {
    auto start = Clock::now();
    frames = DecodeThroughPlayer(file.path);
    ours += std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    const int rc = testsupport::RunTool(
        {"ffmpeg", "-v", "error", "-i", file.path, "-f", "f32le", "-y", "/dev/null"}, "", "", false,
        std::chrono::minutes(5));
    bare += std::chrono::duration<double>(Clock::now() - start).count();
    if (frames <= 0 || rc != 0)
    {
      state.SkipWithError("a decode failed");
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  // The frame count is that of one run while the times are sums over the runs, hence the factor.
  // 28,800,000 frames are 600 s of sound; decoded once in 2 s, that gives 300x.
  const double speed = static_cast<double>(frames) / 48000.0 * runs / ours;
  const double bareSpeed = static_cast<double>(frames) / 48000.0 * runs / bare;
  state.counters["x_realtime"] = speed;
  state.counters["ffmpeg_x_realtime"] = bareSpeed;
  state.counters["ratio"] = speed / bareSpeed;
  std::printf("5.1 AC-3: decoder %.1fx real time, ffmpeg %.1fx, ratio %.3f (goal >= 0.9)\n", speed,
              bareSpeed, speed / bareSpeed);
}
BENCHMARK(BM_DecodeAc3AgainstFFmpeg)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
