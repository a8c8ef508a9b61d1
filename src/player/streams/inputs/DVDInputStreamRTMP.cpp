/*
 * Streams RTMP through librtmp, from a handle allocated in the constructor and kept until
 * destruction, so Close ends only the connection. Open parses the URL, adds options from the
 * item's properties and connects; Read then pulls bytes until librtmp reports a negative result.
 * Positions are times, not byte offsets, so seeking goes through SeekTime. Open, Close, SeekTime
 * and Pause use the handle under m_section. Library messages reach the player's log through one
 * process-wide callback and level.
 */
#include "player/streams/inputs/DVDInputStreamRTMP.h"

#include "core/Log.h"
#include "core/Variant.h"
#include "items/FileItem.h"
#include "settings/AdvancedSettings.h"

#include <librtmp/log.h>
#include <librtmp/rtmp.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// The component bit of RTMP lines in the extra logging mask.
constexpr int RtmpLogComponent = 0x100;

// The library's level is process-wide; so is what the callback lets through.
std::atomic<int> s_libraryLevel{RTMP_LOGINFO};

// Higher librtmp levels are more verbose, so anything above the stored level is dropped. Messages
// longer than 2047 characters are cut by vsnprintf.
void LogCallback(int level, const char* format, va_list args)
{
  if (level > s_libraryLevel.load())
    return;
  char text[2048];
  std::vsnprintf(text, sizeof(text), format, args);
  // The default covers RTMP_LOGCRIT, which has no case of its own. Info is logged as a notice and
  // debug as info, which leaves LOGDEBUG for RTMP_LOGDEBUG2.
  int ours = LOGFATAL;
  switch (level)
  {
    case RTMP_LOGERROR:
      ours = LOGERROR;
      break;
    case RTMP_LOGWARNING:
      ours = LOGWARNING;
      break;
    case RTMP_LOGINFO:
      ours = LOGNOTICE;
      break;
    case RTMP_LOGDEBUG:
      ours = LOGINFO;
      break;
    case RTMP_LOGDEBUG2:
      ours = LOGDEBUG;
      break;
    default:
      break;
  }
  // The text goes in as an argument because a percent sign in a finished message would otherwise
  // be read as a format.
  CLog::Log(ours, "%s", text);
}

struct OptionRow
{
  const char* property;
  const char* option;
};

constexpr OptionRow OptionRows[] = {
    {"SWFPlayer", "swfUrl"}, {"PageURL", "pageUrl"}, {"PlayPath", "playpath"},
    {"TcUrl", "tcUrl"},      {"IsLive", "live"},
};

// Copies nothing: the AVal points into the string, which must stay alive and unchanged for as long
// as the library uses it.
AVal ToAVal(const std::string& text)
{
  return AVal{const_cast<char*>(text.c_str()), static_cast<int>(text.size())};
}

} // namespace

// The component bit is tested last and overrides the general level: with logLevel 0 the result is
// RTMP_LOGINFO, but with extra logging on and a mask of 0x180 it's RTMP_LOGDEBUG2.
int CDVDInputStreamRTMP::LibraryLogLevel()
{
  const auto& settings = CAdvancedSettings::GetInstance();
  int level = RTMP_LOGCRIT;
  if (settings.logLevel == 0)
    level = RTMP_LOGINFO;
  else if (settings.logLevel == 1 || settings.logLevel == 2)
    level = RTMP_LOGDEBUG;
  if (settings.extraLogEnabled && (settings.extraLogLevels & RtmpLogComponent) != 0)
    level = RTMP_LOGDEBUG2;
  return level;
}

CDVDInputStreamRTMP::CDVDInputStreamRTMP() : CDVDInputStream(INPUT_TYPE_RTMP)
{
  CLog::Log(LOGINFO, "%s: Using external libRTMP", "CDVDInputStreamRTMP::CDVDInputStreamRTMP");
  RTMP_LogSetCallback(LogCallback);
  // Callback and level are shared by the whole process, so the most recently constructed stream
  // sets them for all.
  s_libraryLevel = LibraryLogLevel();
  RTMP_LogSetLevel(static_cast<RTMP_LogLevel>(s_libraryLevel.load()));
  m_rtmp = RTMP_Alloc();
  if (m_rtmp != nullptr)
    RTMP_Init(m_rtmp);
}

CDVDInputStreamRTMP::~CDVDInputStreamRTMP()
{
  std::free(m_url);
  m_url = nullptr;
  Close();
  if (m_rtmp != nullptr)
    RTMP_Free(m_rtmp);
  m_rtmp = nullptr;
}

bool CDVDInputStreamRTMP::Open(const char* file, const std::string& content, bool contentLookup)
{
  (void)content;
  std::free(m_url);
  m_url = nullptr;
  if (m_rtmp == nullptr || file == nullptr)
    return false;
  // The caller's content type is ignored, as RTMP_Read delivers the stream in FLV form.
  if (!CDVDInputStream::Open(file, "video/x-flv", contentLookup))
    return false;

  CScopedLock lock(m_section);
  // RTMP_SetupURL needs a writable string and keeps pointers into it, hence a copy owned by this
  // object.
  m_url = strdup(file);
  if (m_url == nullptr || !RTMP_SetupURL(m_rtmp, m_url))
    return false;

  // Scans the caller's string, since parsing may have altered m_url. Only text after the first
  // blank counts as options, so "live=1" inside the address itself doesn't turn off seeking and
  // pausing.
  const std::string path = file;
  const size_t blank = path.find(' ');
  if (blank != std::string::npos && (path.find("live=true", blank) != std::string::npos ||
                                     path.find("live=1", blank) != std::string::npos))
  {
    m_canSeek = false;
    m_canPause = false;
  }
  CLog::Log(LOGDEBUG, "RTMP canseek: %s", m_canSeek ? "true" : "false");

  m_options.clear();
  for (const OptionRow& row : OptionRows)
  {
    const std::string value = GetItem().GetProperty(row.property).asString();
    if (value.empty())
      continue;
    // Name and value are stored in m_options before an AVal is made, because value is gone at the
    // end of each pass.
    m_options.push_back(row.option);
    AVal name = ToAVal(m_options.back());
    m_options.push_back(value);
    AVal arg = ToAVal(m_options.back());
    RTMP_SetOpt(m_rtmp, &name, &arg);
  }

  if (!RTMP_Connect(m_rtmp, nullptr) || !RTMP_ConnectStream(m_rtmp, 0))
    return false;
  m_eof = false;
  return true;
}

void CDVDInputStreamRTMP::Close()
{
  CScopedLock lock(m_section);
  CDVDInputStream::Close();
  if (m_rtmp != nullptr)
    RTMP_Close(m_rtmp);
  m_options.clear();
  m_eof = true;
}

int CDVDInputStreamRTMP::Read(uint8_t* buf, int bufSize)
{
  if (m_rtmp == nullptr)
    return -1;
  // Only a negative result marks the end; zero bytes leave m_eof as it is.
  const int read = RTMP_Read(m_rtmp, reinterpret_cast<char*>(buf), bufSize);
  if (read < 0)
    m_eof = true;
  return read;
}

// Answers 0, not possible, to the SEEK_POSSIBLE question and refuses every byte seek with -1.
int64_t CDVDInputStreamRTMP::Seek(int64_t offset, int whence)
{
  (void)offset;
  return whence == SEEK_POSSIBLE ? 0 : -1;
}

bool CDVDInputStreamRTMP::SeekTime(int milliseconds)
{
  CLog::Log(LOGNOTICE, "RTMP Seek to %i requested", milliseconds);
  CScopedLock lock(m_section);
  return m_rtmp != nullptr && RTMP_SendSeek(m_rtmp, milliseconds);
}

// Works as a toggle: the first call sends 1 to pause, the next sends 0 to resume.
bool CDVDInputStreamRTMP::Pause(double time)
{
  (void)time;
  CScopedLock lock(m_section);
  m_paused = !m_paused;
  CLog::Log(LOGNOTICE, "RTMP Pause %s requested", m_paused ? "TRUE" : "FALSE");
  if (m_rtmp != nullptr)
    RTMP_Pause(m_rtmp, m_paused ? 1 : 0);
  return true;
}
