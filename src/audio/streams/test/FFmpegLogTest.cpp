#include "audio/streams/FFmpegLog.h"
#include "core/LogLevels.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

extern "C"
{
#include <libavutil/log.h>
}

namespace
{

struct Named
{
  const AVClass* avClass;
};

const AVClass* DemuxerClass()
{
  static const AVClass avClass = [] {
    AVClass made{};
    made.class_name = "matroska,webm";
    made.item_name = av_default_item_name;
    made.version = LIBAVUTIL_VERSION_INT;
    return made;
  }();
  return &avClass;
}

class FFmpegLogTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
    settings.Initialize();
    settings.logLevel = LOG_LEVEL_DEBUG;
    settings.extraLogEnabled = false;
    settings.extraLogLevels = 0;
    RegisterFFmpegLog();
  }
  void TearDown() override
  {
    UnregisterFFmpegLog();
    CAdvancedSettings::GetInstance().logLevel = LOG_LEVEL_NORMAL;
  }

  testsupport::CLogCapture m_log;
};

TEST_F(FFmpegLogTest, LinesAreLoggedWhenComplete)
{
  Named demuxer{DemuxerClass()};
  av_log(&demuxer, AV_LOG_ERROR, "stream %d ", 3);
  EXPECT_FALSE(m_log.Has("stream 3"));
  av_log(&demuxer, AV_LOG_ERROR, "has no codec\nand a second ");
  av_log(&demuxer, AV_LOG_ERROR, "line\n");
  const std::string text = m_log.Text();
  EXPECT_NE(text.find("ERROR"), std::string::npos) << text;
  EXPECT_NE(text.find("]: [matroska,webm] stream 3 has no codec"), std::string::npos) << text;
  EXPECT_NE(text.find("]: [matroska,webm] and a second line"), std::string::npos) << text;
  EXPECT_NE(text.find("ffmpeg["), std::string::npos) << text;

  // A thread's unfinished text is not completed by another thread's line.
  av_log(nullptr, AV_LOG_INFO, "left open by the main thread ");
  std::thread([] { av_log(nullptr, AV_LOG_INFO, "other thread\n"); }).join();
  EXPECT_TRUE(m_log.Has("]: other thread"));
  EXPECT_FALSE(m_log.Has("left open by the main thread"));
  av_log(nullptr, AV_LOG_INFO, "closed\n");
  EXPECT_TRUE(m_log.Has("left open by the main thread closed"));
  DropEmptyFFmpegLogBuffers();
}

TEST_F(FFmpegLogTest, UserDetailsOfEveryUrlAreRedacted)
{
  av_log(nullptr, AV_LOG_INFO, "[http @ 0x1] Opening 'http://joe:s3cret@host/a.mkv' for reading\n");
  av_log(nullptr, AV_LOG_ERROR, "Input #0, matroska, from 'smb://joe:s3cret@nas/b.mkv':\n");
  av_log(nullptr, AV_LOG_INFO, "redirect to https://anna:pw9@cdn/x and ftp://bo:k@h/y\n");
  av_log(nullptr, AV_LOG_INFO, "plain http://host/c.mkv stays\n");
  const std::string text = m_log.Text();
  for (const char* secret : {"s3cret", "joe", "pw9", "anna", "bo:k"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
  EXPECT_NE(text.find("host/a.mkv' for reading"), std::string::npos) << text;
  EXPECT_NE(text.find("nas/b.mkv':"), std::string::npos) << text;
  EXPECT_NE(text.find("plain http://host/c.mkv stays"), std::string::npos) << text;
}

TEST_F(FFmpegLogTest, LevelsAndBounds)
{
  CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  av_log(nullptr, AV_LOG_DEBUG, "debug without extra logging\n");
  settings.extraLogEnabled = true;
  settings.extraLogLevels = 0x80;
  av_log(nullptr, AV_LOG_DEBUG, "debug with extra logging\n");
  settings.logLevel = LOG_LEVEL_NORMAL;
  av_log(nullptr, AV_LOG_ERROR, "error at the normal level\n");
  settings.logLevel = LOG_LEVEL_DEBUG;
  EXPECT_FALSE(m_log.Has("debug without extra logging"));
  EXPECT_TRUE(m_log.Has("debug with extra logging"));
  EXPECT_FALSE(m_log.Has("error at the normal level"));

  // Text without line feeds is logged once it passes the bound, not kept.
  const std::string chunk(1000, 'x');
  for (int i = 0; i < 5; ++i)
    av_log(nullptr, AV_LOG_INFO, "%s", chunk.c_str());
  EXPECT_TRUE(m_log.Has(std::string(FFmpegLogMaxPendingBytes, 'x')));
  av_log(nullptr, AV_LOG_INFO, "after\n");
  EXPECT_TRUE(m_log.Has("]: after"));
}

} // namespace
