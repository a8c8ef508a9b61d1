// A 1080p H.264 file (30 s, made by ffmpeg) demuxed and decoded through the
// player's input stream, demuxer and FFmpeg video decoder with N frame
// threads, against `ffmpeg -threads N -i f -f null -` in the same run. The
// second line adds the plane copy of every picture into a render image.

#include "bench/FFmpegSample.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/codecs/DVDCodecUtils.h"
#include "player/streams/codecs/DVDVideoCodecFFmpeg.h"
#include "player/streams/codecs/RenderBufferImage.h"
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
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

using Clock = std::chrono::steady_clock;

using Fixture = bench::SampleFile;

// The file is encoded on the first call and kept in a static, so both thread counts measure the
// same bytes and the encoding stays outside the timed passes.
const Fixture& File()
{
  static const Fixture fixture = bench::MakeSampleFile(
      "pemtar-videobench", "1080p.mp4",
      {"testsrc2=size=1920x1080:rate=25", "-t", "30", "-c:v", "libx264", "-preset", "veryfast",
       "-bf", "3", "-pix_fmt", "yuv420p"});
  return fixture;
}

// Pictures decoded, or -1 on a failure.
long DecodeThroughPlayer(const std::string& path, int threads, bool copy)
{
  // The demuxer gets this input as a plain pointer, so the input is declared first and is
  // destroyed after the demuxer.
  std::unique_ptr<CDVDInputStream> input(
      CDVDInputStreamFactory::CreateInputStream(nullptr, path, "", false));
  if (!input || !input->Open(path.c_str(), "", false))
    return -1;
  std::unique_ptr<CDVDDemux> demux(CDVDFactoryDemuxer::CreateDemuxer(input.get(), false));
  if (!demux)
    return -1;
  int stream = -1;
  // The first video stream wins: the loop stops as soon as an id is stored. The -1 start value
  // means none was found, so an id of 0 still counts as a stream.
  for (int i = 0; i < demux->GetNrOfStreams() && stream < 0; ++i)
  {
    if (demux->GetStream(i) && demux->GetStream(i)->type == STREAMTYPE_VIDEO)
      stream = demux->GetStream(i)->id;
  }
  if (stream < 0)
    return -1;
  CDVDStreamHints hints(*demux->GetStream(stream));
  CDVDDecoderOptions options;
  options.formats = {RENDER_FMT_YUV420P};
  options.keys = {{"threads", std::to_string(threads)}};
  CDVDVideoCodecFFmpeg codec;
  if (!codec.Open(hints, options))
    return -1;

  // These vectors own the pixels and the image only points into them, so they must not be resized
  // once the pointers are taken.
  std::vector<uint8_t> planes[3];
  RenderBufferImage image;
  image.width = 1920;
  image.height = 1080;
  // A shift of 1 halves each chroma side: 1920 becomes 960 and 1080 becomes 540.
  image.cshift_x = 1;
  image.cshift_y = 1;
  for (int p = 0; p < 3; ++p)
  {
    image.stride[p] = p ? 960 : 1920;
    // Plane 0 takes 1920 x 1080 = 2,073,600 bytes, and planes 1 and 2 take 960 x 540 = 518,400
    // bytes each.
    planes[p].resize(static_cast<size_t>(image.stride[p]) * (p ? 540 : 1080));
    image.plane[p] = planes[p].data();
    image.planesize[p] = static_cast<int>(planes[p].size());
  }

  long pictures = 0;
  // Takes the flags of one Decode call and keeps asking the codec until it wants data, wants
  // reopening or fails. One packet can therefore yield no picture, one or several.
  auto run = [&](int result) {
    for (;;)
    {
      if (result & DECODE_REOPEN)
      {
        codec.Reopen();
        return;
      }
      if (result & DECODE_ERROR)
        return;
      // Tested before DECODE_WANTS_DATA, because one result can carry both flags and the picture
      // would otherwise be left uncounted.
      if (result & DECODE_PICTURE)
      {
        DecodedPicture picture;
        codec.ClearPicture(&picture);
        if (codec.GetPicture(&picture))
        {
          ++pictures;
          if (copy)
            CDVDCodecUtils::CopyPlanarToImage(&image, &picture);
        }
      }
      if (result & DECODE_WANTS_DATA)
        return;
      // A null packet brings no new data; it only asks the codec for what it can still deliver
      // from earlier packets.
      result = codec.Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE);
    }
  };
  while (DemuxPacket* packet = demux->Read())
  {
    if (packet->iSize > 0 && packet->iStreamId == stream)
      run(codec.Decode(packet->pData, packet->iSize, packet->dts, packet->pts));
    // Packets of other streams are freed here too, since Read hands over each packet whatever its
    // stream.
    CDVDDemuxUtils::FreeDemuxPacket(packet);
  }
  // The last pictures are still inside the codec when the packets run out, held back by B-frame
  // reordering and frame threads. This empty call starts draining them.
  run(codec.Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE));
  return pictures;
}

void BM_Decode1080pAgainstFFmpeg(benchmark::State& state)
{
  const Fixture& file = File();
  if (!file.ok)
  {
    state.SkipWithError("ffmpeg could not make the 1080p file");
    return;
  }
  const int threads = static_cast<int>(state.range(0));
  const std::string n = std::to_string(threads);
  double ours = 0;
  double copied = 0;
  double bare = 0;
  long pictures = 0;
  for (auto _ : state)
  {
    // Each pass covers opening the file as well as decoding it, as the ffmpeg process does with
    // its own start and probing.
    auto start = Clock::now();
    pictures = DecodeThroughPlayer(file.path, threads, false);
    ours += std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    const long copiedPictures = DecodeThroughPlayer(file.path, threads, true);
    copied += std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    const int rc = testsupport::RunTool(
        {"ffmpeg", "-v", "error", "-threads", n, "-i", file.path, "-f", "null", "-"}, "", "", false,
        std::chrono::minutes(5));
    bare += std::chrono::duration<double>(Clock::now() - start).count();
    // The rates are worth comparing only if both player passes gave the same number of pictures
    // and ffmpeg ended with 0. A count of 0 is treated as a failure, like -1.
    if (pictures <= 0 || copiedPictures != pictures || rc != 0)
    {
      state.SkipWithError("a decode failed");
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  // The count is from one pass while the seconds are summed over all passes, hence the factor.
  // With 750 pictures and one run of 2.5 s this gives 300 fps.
  const double oursFps = static_cast<double>(pictures) * runs / ours;
  const double copiedFps = static_cast<double>(pictures) * runs / copied;
  const double bareFps = static_cast<double>(pictures) * runs / bare;
  state.counters["fps"] = oursFps;
  state.counters["ffmpeg_fps"] = bareFps;
  state.counters["ratio"] = oursFps / bareFps;
  std::printf("%d threads: decoder %.1f fps, ffmpeg %.1f fps, ratio %.3f (goal >= 0.9)\n", threads,
              oursFps, bareFps, oursFps / bareFps);
  std::printf("%d threads: with the plane copy %.1f fps, ratio %.3f\n", threads, copiedFps,
              copiedFps / bareFps);
}
// One iteration is enough because it decodes the whole file three times. Real time is needed since
// work in decoder threads and in the ffmpeg process is missing from the main thread's CPU time.
BENCHMARK(BM_Decode1080pAgainstFFmpeg)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
