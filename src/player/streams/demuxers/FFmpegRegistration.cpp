#include "player/streams/demuxers/FFmpegRegistration.h"

#include "core/Log.h"

extern "C"
{
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace
{

std::mutex registrationLock;
bool registered = false;

int LogLevelFor(int ffmpegLevel)
{
  if (ffmpegLevel <= AV_LOG_ERROR)
    return LOGERROR;
  if (ffmpegLevel <= AV_LOG_WARNING)
    return LOGWARNING;
  if (ffmpegLevel <= AV_LOG_INFO)
    return LOGINFO;
  return LOGDEBUG;
}

// FFmpeg hands lines in pieces; each thread collects its own until a line
// break, bounded so that a run-away producer cannot grow it.
void LogCallback(void* avcl, int level, const char* format, va_list args)
{
  if (level > AV_LOG_INFO)
    return;
  thread_local std::string pending;
  char buffer[1024];
  int prefix = 1;
  av_log_format_line(avcl, level, format, args, buffer, sizeof(buffer), &prefix);
  pending += buffer;
  if (pending.size() > 4096)
    pending.resize(4096);
  if (pending.empty() || pending.back() != '\n')
    return;
  pending.pop_back();
  CLog::Log(LogLevelFor(level), "ffmpeg: %s", pending.c_str());
  pending.clear();
}

} // namespace

void CFFmpegRegistration::Register()
{
  const std::lock_guard<std::mutex> lock(registrationLock);
  if (registered)
    return;
  av_log_set_callback(LogCallback);
  avformat_network_init();
  registered = true;
}

void CFFmpegRegistration::Unregister()
{
  const std::lock_guard<std::mutex> lock(registrationLock);
  if (!registered)
    return;
  avformat_network_deinit();
  av_log_set_callback(av_log_default_callback);
  registered = false;
}
