#include "core/LazyFFmpeg.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>

extern "C"
{
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace
{

std::mutex logLock;
std::string logged;

void Capture(void*, int level, const char* format, va_list args)
{
  if (level > AV_LOG_ERROR)
    return;
  char line[512];
  std::vsnprintf(line, sizeof(line), format, args);
  const std::lock_guard<std::mutex> lock(logLock);
  logged += line;
}

bool Mapped(const char* library)
{
  return testsupport::ReadFile("/proc/self/maps").find(library) != std::string::npos;
}

} // namespace

// Nothing else in this binary touches FFmpeg, so the steps run in the order a
// start makes them: the log callback and the network set-up load nothing and
// take effect once their library opens; the first real call opens only the
// library it needs.
TEST(LazyFFmpegTest, SetUpWaitsForTheLibraryAndACallOpensOnlyItsOwn)
{
  ASSERT_FALSE(Mapped("/libavutil.so"));
  av_log_set_callback(Capture);
  EXPECT_EQ(0, avformat_network_init());
  EXPECT_FALSE(Mapped("/libavutil.so"));
  EXPECT_FALSE(Mapped("/libavformat.so"));

  EXPECT_EQ(2, av_get_bytes_per_sample(AV_SAMPLE_FMT_S16));
  EXPECT_TRUE(Mapped("/libavutil.so"));
  EXPECT_FALSE(Mapped("/libavcodec.so"));

  // The resampler refuses a rate of 0 in an error line, which reaches the
  // callback set before the library was there.
  SwrContext* resampler = nullptr;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  ASSERT_EQ(0, swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, 48000, &stereo,
                                   AV_SAMPLE_FMT_S16, 0, 0, nullptr));
  EXPECT_LT(swr_init(resampler), 0);
  swr_free(&resampler);
  {
    const std::lock_guard<std::mutex> lock(logLock);
    EXPECT_NE(std::string::npos, logged.find("sample rate")) << logged;
  }
  EXPECT_FALSE(Mapped("/libavformat.so"));

  EXPECT_TRUE(OpenFFmpegLibraries());
  for (const char* library : {"/libavcodec.so", "/libavformat.so", "/libswscale.so"})
    EXPECT_TRUE(Mapped(library)) << library;
  EXPECT_EQ(0, avformat_network_deinit());
  av_log_set_callback(av_log_default_callback);
}
