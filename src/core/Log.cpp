#include "core/Log.h"

#include "core/CriticalSection.h"
#include "core/TextUtils.h"
#include "core/Win32Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <iterator>

#include <unistd.h>

namespace
{

constexpr int SEVERITY_MASK = 0x1F;
constexpr const char* APP_NAME = "Pemtar";

const char* const levelNames[] = {"DEBUG", "INFO",   "NOTICE", "WARNING",
                                  "ERROR", "SEVERE", "FATAL",  "NONE"};
const char* const logLevelNames[] = {"LOG_LEVEL_NONE", "LOG_LEVEL_NORMAL", "LOG_LEVEL_DEBUG",
                                     "LOG_LEVEL_DEBUG_FREEMEM"};

constexpr size_t CONTINUATION_INDENT = 44;

// Set once the state is destroyed at exit, so that destructors of other
// static objects that still log find no lock or string that is gone.
std::atomic<bool> stateGone{false};

} // namespace

class CLogGlobals
{
public:
  CLogGlobals() = default;
  ~CLogGlobals() { stateGone.store(true, std::memory_order_release); }

  void ResetRepeat()
  {
    m_repeatCount = 0;
    m_repeatLogLevel = -1;
    m_repeatLine.clear();
  }

  CWin32Log m_platform;
  std::string m_lastError;
  int m_repeatCount = 0;
  int m_repeatLogLevel = -1;
  std::string m_repeatLine;
  // Read by the filter without the lock.
  std::atomic<int> m_logLevel{LOG_LEVEL_DEBUG};
  std::atomic<int> m_extraLogLevels{0};
  // Set while m_platform has its file open; read without the lock.
  std::atomic<bool> m_fileOpen{false};
  CCriticalSection critSec;
};

namespace
{

CLogGlobals* State()
{
  static CLogGlobals state;
  if (stateGone.load(std::memory_order_acquire))
    return nullptr;
  return &state;
}

bool IsError(int level)
{
  return (level & SEVERITY_MASK) >= LOGERROR && (level & SEVERITY_MASK) <= LOGFATAL;
}

// Before the file is open (or with none at all, as in tests and tools) a
// line goes nowhere, unless it is an error kept for GetLastError(): it is
// not formatted, and it is no repeat of the first line the file gets.
bool HasSink(const CLogGlobals& state, int level)
{
  return state.m_fileOpen.load(std::memory_order_relaxed) || IsError(level);
}

} // namespace

bool CLog::IsLogLevelLogged(int level)
{
  const CLogGlobals* state = State();
  if (state == nullptr)
    return false;

  const int components = level & ~SEVERITY_MASK;
  if (components != 0 &&
      (components & state->m_extraLogLevels.load(std::memory_order_relaxed)) == 0)
    return false;

  const int threshold = state->m_logLevel.load(std::memory_order_relaxed);
  if (threshold > LOG_LEVEL_NORMAL)
    return true;
  if (threshold < LOG_LEVEL_NORMAL)
    return false;
  return (level & SEVERITY_MASK) >= LOGNOTICE;
}

void CLog::Log(int level, const char* format, ...)
{
  const CLogGlobals* state = State();
  if (state == nullptr || !HasSink(*state, level) || !IsLogLevelLogged(level))
    return;

  va_list args;
  va_start(args, format);
  const std::string text = TextUtils::FormatV(format, args);
  va_end(args);
  LogString(level, text);
}

void CLog::LogFunction(int level, const char* functionName, const char* format, ...)
{
  const CLogGlobals* state = State();
  if (state == nullptr || !HasSink(*state, level) || !IsLogLevelLogged(level))
    return;

  std::string text;
  if (functionName != nullptr && functionName[0] != '\0')
  {
    text = functionName;
    text += ": ";
  }
  va_list args;
  va_start(args, format);
  text += TextUtils::FormatV(format, args);
  va_end(args);
  LogString(level, text);
}

std::string CLog::GetLastError()
{
  CLogGlobals* state = State();
  if (state == nullptr)
    return "";
  CScopedLock lock(state->critSec);
  return state->m_lastError;
}

void CLog::LogString(int level, const std::string& text)
{
  CLogGlobals* state = State();
  if (state == nullptr || !HasSink(*state, level))
    return;

  std::string line(text);
  TextUtils::TrimRight(line);
  if (line.empty())
    return;

  CScopedLock lock(state->critSec);
  if (IsError(level))
    state->m_lastError = line;
  if (level == state->m_repeatLogLevel && line == state->m_repeatLine)
  {
    ++state->m_repeatCount;
    return;
  }

  if (state->m_repeatCount > 0)
  {
    WriteLogString(state->m_repeatLogLevel,
                   TextUtils::Format("Previous line repeats %d times.", state->m_repeatCount));
    state->m_repeatCount = 0;
  }

  state->m_repeatLine = line;
  state->m_repeatLogLevel = level;
  WriteLogString(level, line);
}

// Called with the log lock held.
void CLog::WriteLogString(int level, const std::string& text)
{
  CLogGlobals* state = State();
  if (state == nullptr)
    return;

  const time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);

  // Levels outside the table (only reachable through LogString) must not
  // read past it.
  const int severity = level & SEVERITY_MASK;
  const char* name = severity < static_cast<int>(std::size(levelNames)) ? levelNames[severity]
                                                                        : levelNames[LOGNONE];

  char header[96];
#pragma GCC diagnostic push
  // The compilers flag a zero flag beside a precision; the output is the same two digits.
#pragma GCC diagnostic ignored "-Wformat"
  snprintf(header, sizeof(header), "%02.2d:%02.2d:%02.2d T:%llu %7s: ", local.tm_hour, local.tm_min,
           local.tm_sec, static_cast<unsigned long long>(gettid()), name);
#pragma GCC diagnostic pop

  std::string line(header);
  line.reserve(line.size() + text.size() + 16);
  for (char c : text)
  {
    line += c;
    if (c == '\n')
      line.append(CONTINUATION_INDENT, ' ');
  }

  // A lost line is told once on standard error by the file side.
  state->m_platform.WriteStringToLog(line);
}

bool CLog::Init(const std::string& path)
{
  CLogGlobals* state = State();
  if (state == nullptr)
    return false;

  CScopedLock lock(state->critSec);
  std::string name(APP_NAME);
  TextUtils::ToLower(name);

  if (!state->m_platform.OpenLogFile(path + name + ".log", path + name + ".old.log"))
    return false;
  state->m_fileOpen.store(true, std::memory_order_relaxed);
  return true;
}

void CLog::SetLogLevel(int level)
{
  CLogGlobals* state = State();
  if (state == nullptr)
    return;

  CScopedLock lock(state->critSec);
  if (static_cast<unsigned>(level) + 1u > static_cast<unsigned>(LOG_LEVEL_MAX) + 1u)
  {
    Log(LOGERROR, "%s: Invalid log level requested: %d", "CLog::SetLogLevel", level);
    return;
  }

  state->m_logLevel.store(level, std::memory_order_relaxed);
  Log(LOGNOTICE, "Log level changed to \"%s\"", logLevelNames[level + 1]);
}

int CLog::GetLogLevel()
{
  const CLogGlobals* state = State();
  if (state == nullptr)
    return LOG_LEVEL_NONE;
  return state->m_logLevel.load(std::memory_order_relaxed);
}

void CLog::Close()
{
  CLogGlobals* state = State();
  if (state == nullptr)
    return;

  CScopedLock lock(state->critSec);
  state->m_platform.CloseLogFile();
  state->m_fileOpen.store(false, std::memory_order_relaxed);
  state->ResetRepeat();
  state->m_lastError.clear();
  state->m_logLevel.store(LOG_LEVEL_DEBUG, std::memory_order_relaxed);
  state->m_extraLogLevels.store(0, std::memory_order_relaxed);
}
