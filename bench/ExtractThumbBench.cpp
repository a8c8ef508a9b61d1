// Thumbnails of twenty 1080p H.264 files by the media file information,
// against a bare libavformat + libavcodec + swscale seek, decode and scale
// of the same pictures, in the same run.

#include "player/dvdplayer/DVDFileInfo.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

// Makes its files with the ffmpeg tool before any timing. Each iteration then goes over all of
// them twice, first with BareThumb and then with CDVDFileInfo::ExtractThumb, and adds the two
// times up separately. Any failure ends the benchmark with an error, so the counters only ever
// describe full passes. The FFmpeg headers declare C functions, and without C linkage here the
// calls wouldn't link.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

using Clock = std::chrono::steady_clock;

// Also the divisor for the times per file.
constexpr int Files = 20;

// Seeks back from a third of the length, decodes the first picture and
// scales it to width x its height in BGRA; false when any step fails.
bool BareThumb(const std::string& path, int width)
{
  AVFormatContext* format = nullptr;
  // Allocates the context itself because format is null. When it fails there is nothing to close.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0)
    return false;
  bool made = false;
  avformat_find_stream_info(format, nullptr);
  // Negative when the file has no video stream; the function then only closes the file and returns
  // false.
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index >= 0)
  {
    const AVStream* stream = format->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(context, stream->codecpar);
    // With stream -1 the seek time is in the same microsecond units as duration: a 6 second file
    // gives 6,000,000 / 3, the 2 second mark. The backward flag picks a keyframe at or before it,
    // where decoding can start.
    if (avcodec_open2(context, decoder, nullptr) == 0 &&
        av_seek_frame(format, -1, format->duration / 3, AVSEEK_FLAG_BACKWARD) >= 0)
    {
      AVPacket* packet = av_packet_alloc();
      AVFrame* frame = av_frame_alloc();
      bool got = false;
      // A decoder may want several packets before it gives a picture, so a failed receive just
      // means reading on. The loop also ends when the file does.
      while (!got && av_read_frame(format, packet) >= 0)
      {
        if (packet->stream_index == index && avcodec_send_packet(context, packet) == 0)
          got = avcodec_receive_frame(context, frame) == 0;
        // Each packet read holds a reference to its data, also one of another stream, and must
        // give it up before the next read.
        av_packet_unref(packet);
      }
      if (got)
      {
        // Keeps the picture's shape. Multiplying before dividing matters with integers: a width of
        // 640 gives 640 * 1080 / 1920 = 360.
        const int height = width * frame->height / frame->width;
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        SwsContext* scaler = sws_getContext(
            frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width, height,
            AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        // BGRA is packed in one plane of 4 bytes a pixel, so the other three planes stay empty.
        uint8_t* target[] = {pixels.data(), nullptr, nullptr, nullptr};
        int stride[] = {width * 4, 0, 0, 0};
        // sws_scale returns the number of rows it wrote, so more than 0 means a picture was made.
        made = scaler != nullptr && sws_scale(scaler, frame->data, frame->linesize, 0,
                                              frame->height, target, stride) > 0;
        sws_freeContext(scaler);
      }
      av_frame_free(&frame);
      av_packet_free(&packet);
    }
    avcodec_free_context(&context);
  }
  // Reached on each path once the file is open, so the file is closed whether or not a picture was
  // made.
  avformat_close_input(&format);
  return made;
}

void BM_ExtractThumbAgainstBareDecode(benchmark::State& state)
{
  testsupport::WireVfs();
  WireSettings();
  CAdvancedSettings::GetInstance().Initialize();
  CFFmpegRegistration::Register();
  testsupport::CScopedServices<DVDPlayerServices> services;
  // The replaced store function writes nothing and only reports whether it was given pixels, so
  // saving an image isn't part of the measured time.
  services.Update([](DVDPlayerServices& table) {
    table.cachedPathOf = [](const std::string&) { return std::string(); };
    table.storeCachedImage = [](const std::vector<uint8_t>& pixels, int, int, int,
                                const std::string&) { return !pixels.empty(); };
  });

  // Must outlive the loop, as the sample files lie in it.
  const testsupport::CTempFolder folder("pemtar-bench-thumbs");
  std::vector<std::string> paths;
  for (int i = 0; i < Files; ++i)
  {
    paths.push_back(folder.Path("movie" + std::to_string(i) + ".mkv"));
    // Six seconds at 25 frames a second are 150 pictures. A keyframe at least every 25 of them
    // leaves the seek to 2 seconds one close by.
    if (testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "testsrc2=size=1920x1080:rate=25", "-t", "6", "-c:v", "libx264",
                              "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25",
                              paths.back()},
                             "", "", false, std::chrono::seconds(300)) != 0)
    {
      state.SkipWithError("ffmpeg could not make the files");
      return;
    }
  }
  const int width = static_cast<int>(CAdvancedSettings::GetInstance().imageRes / 2);

  Clock::duration bareTime{};
  Clock::duration oursTime{};
  // Both sides run within each iteration, so a change in the machine's load tends to touch both.
  for (auto _ : state)
  {
    Clock::time_point start = Clock::now();
    for (const std::string& path : paths)
    {
      if (!BareThumb(path, width))
      {
        state.SkipWithError("the bare decode failed");
        return;
      }
    }
    // Taken once for the whole pass over the files, not for each file.
    bareTime += Clock::now() - start;
    start = Clock::now();
    for (const std::string& path : paths)
    {
      if (!CDVDFileInfo::ExtractThumb(path, path, nullptr))
      {
        state.SkipWithError("no thumbnail");
        return;
      }
    }
    oursTime += Clock::now() - start;
  }
  const double bare = std::chrono::duration<double, std::milli>(bareTime).count();
  const double ours = std::chrono::duration<double, std::milli>(oursTime).count();
  const double runs = static_cast<double>(state.iterations());
  // The sums cover all iterations: with 3 runs of 20 files, 1,200 ms in total is 20 ms a file.
  state.counters["bare_ms_per_file"] = bare / runs / Files;
  state.counters["ours_ms_per_file"] = ours / runs / Files;
  // Goal: at most 1.2.
  state.counters["ours_over_bare"] = ours / bare;
}
// Three iterations make 60 thumbnails on each side.
BENCHMARK(BM_ExtractThumbAgainstBareDecode)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
