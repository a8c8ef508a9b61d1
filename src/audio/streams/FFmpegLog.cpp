/*
 * Collects FFmpeg's log fragments per thread and passes complete lines to the program's log. The
 * callback filters by level, formats the fragment, appends it to the calling thread's buffer, then
 * cuts off finished lines and redacts each before logging. One mutex guards the buffer map for the
 * whole callback and for the clean-up, so no buffer is erased while in use.
 */
#include "audio/streams/FFmpegLog.h"

#include "core/Log.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>

extern "C"
{
#include <libavutil/log.h>
}

namespace
{

// FFmpeg's bit in the extra-logging component mask.
constexpr int FFmpegComponent = 0x80;

// Function-local statics are built on first use, so a callback finds them ready whenever it comes.
std::mutex& LogLock()
{
  static std::mutex lock;
  return lock;
}

std::map<pthread_t, std::string>& LogBuffers()
{
  static std::map<pthread_t, std::string> buffers;
  return buffers;
}

bool IsSchemeChar(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

bool EndsUrl(char c)
{
  return c == '\'' || c == '"' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool CanLog(int ffmpegLevel)
{
  const CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  // Higher FFmpeg levels are more verbose. Debug and beyond need the component bit as well as a
  // raised log level.
  if (ffmpegLevel >= AV_LOG_DEBUG &&
      !(settings.extraLogEnabled && (settings.extraLogLevels & FFmpegComponent)))
    return false;
  return settings.logLevel > LOG_LEVEL_NORMAL;
}

int ProgramLevel(int ffmpegLevel)
{
  // Exact matches only: a warning, for example, is logged as debug.
  if (ffmpegLevel == AV_LOG_ERROR)
    return LOGERROR;
  if (ffmpegLevel == AV_LOG_INFO)
    return LOGINFO;
  return LOGDEBUG;
}

std::string Prefix(void* context)
{
  char text[64];
  snprintf(text, sizeof(text), "ffmpeg[%lX]: ", static_cast<unsigned long>(pthread_self()));
  std::string prefix = text;
  // An FFmpeg logging context begins with a pointer to its AVClass, hence the double indirection.
  const AVClass* avClass = context ? *static_cast<AVClass**>(context) : nullptr;
  if (!avClass)
    return prefix;
  if (avClass->item_name)
  {
    const char* name = avClass->item_name(context);
    if (name)
      return prefix + "[" + name + "] ";
  }
  if (avClass->class_name)
    prefix += std::string("[") + avClass->class_name + "] ";
  return prefix;
}

} // namespace

std::string RedactFFmpegLogLine(const std::string& line)
{
  std::string out;
  size_t copied = 0;
  size_t search = 0;
  for (size_t pos = line.find("://"); pos != std::string::npos; pos = line.find("://", search))
  {
    // Walks back over the scheme, but not into text already copied to out.
    size_t start = pos;
    while (start > copied && IsSchemeChar(line[start - 1]))
      --start;
    size_t end = pos + 3;
    while (end < line.size() && !EndsUrl(line[end]))
      ++end;
    search = end;
    const std::string authority = line.substr(pos + 3, end - pos - 3);
    // Only URLs with user details change; the others stay as FFmpeg wrote them.
    if (start == pos || authority.substr(0, authority.find('/')).find('@') == std::string::npos)
      continue;
    out.append(line, copied, start - copied);
    out += CURL::GetRedacted(line.substr(start, end - start));
    copied = end;
  }
  out.append(line, copied, std::string::npos);
  return out;
}

void FFmpegLogCallback(void* context, int level, const char* format, va_list args)
{
  std::lock_guard<std::mutex> lock(LogLock());
  // The entry is created even for a message that is then filtered out, and stays when emptied,
  // until DropEmptyFFmpegLogBuffers removes it.
  std::string& buffer = LogBuffers()[pthread_self()];
  if (!CanLog(level))
    return;

  const int programLevel = ProgramLevel(level);
  const std::string prefix = Prefix(context);

  va_list copy;
  // Measuring consumes an argument list, so it works on a copy and leaves args for the real
  // formatting.
  va_copy(copy, args);
  const int length = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length > 0)
  {
    std::string message(static_cast<size_t>(length), '\0');
    vsnprintf(message.data(), message.size() + 1, format, args);
    buffer += message;
  }

  size_t start = 0;
  // After "ab\ncd", "ab" is logged and "cd" waits. A line gets the level and prefix of the call
  // that completes it.
  for (size_t end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n', start))
  {
    const std::string line = RedactFFmpegLogLine(buffer.substr(start, end - start));
    CLog::Log(programLevel, "%s%s", prefix.c_str(), line.c_str());
    start = end + 1;
  }
  buffer.erase(0, start);
  if (buffer.size() > FFmpegLogMaxPendingBytes)
  {
    CLog::Log(programLevel, "%s%s", prefix.c_str(), RedactFFmpegLogLine(buffer).c_str());
    buffer.clear();
  }
}

void DropEmptyFFmpegLogBuffers()
{
  std::lock_guard<std::mutex> lock(LogLock());
  std::map<pthread_t, std::string>& buffers = LogBuffers();
  for (auto it = buffers.begin(); it != buffers.end();)
    it = it->second.empty() ? buffers.erase(it) : std::next(it);
}

void RegisterFFmpegLog()
{
  av_log_set_callback(FFmpegLogCallback);
}

void UnregisterFFmpegLog()
{
  av_log_set_callback(av_log_default_callback);
}
