#include "core/Win32Log.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/TextUtils.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

CWin32Log::~CWin32Log()
{
  CloseLogFile();
}

bool CWin32Log::OpenLogFile(const std::string& logFile, const std::string& oldLogFile)
{
  if (m_file != -1)
    return false;
  if (logFile.empty())
    return false;

  if (!oldLogFile.empty())
  {
    // Either may be missing on a first run.
    unlink(oldLogFile.c_str());
    rename(logFile.c_str(), oldLogFile.c_str());
  }

  m_file = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (m_file == -1)
    return false;

  // A failed mark leaves a readable log; a full disk shows in the next write.
  static const unsigned char bom[] = {0xEF, 0xBB, 0xBF};
  [[maybe_unused]] const ssize_t marked = write(m_file, bom, sizeof(bom));
  fsync(m_file);
  return true;
}

void CWin32Log::CloseLogFile()
{
  if (m_file == -1)
    return;
  close(m_file);
  m_file = -1;
}

bool CWin32Log::WriteStringToLog(const std::string& line)
{
  if (m_file == -1)
    return false;

  std::string out;
  out.reserve(line.size() + 16);
  for (char c : line)
  {
    if (c == '\n')
      out += "\r\n";
    else
      out += c;
  }
  out += "\r\n";

  // One call normally; the loop only covers interrupted or short writes.
  const char* data = out.data();
  size_t left = out.size();
  while (left > 0)
  {
    const ssize_t written = write(m_file, data, left);
    if (written < 0)
    {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (written == 0)
      return false;
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

void CWin32Log::LogFunctionW(int level, const char* functionName, const wchar_t* format, ...)
{
  if (!CLog::IsLogLevelLogged(level))
    return;

  va_list args;
  va_start(args, format);
  const std::wstring text = TextUtils::FormatV(format, args);
  va_end(args);
  if (text.empty())
    return;

  std::string prefix;
  if (functionName != nullptr && functionName[0] != '\0')
  {
    prefix = functionName;
    prefix += ": ";
  }

  std::string utf8;
  if (CCharsetConverter::GetInstance().WideToUtf8(text, utf8, false) && !utf8.empty())
    CLog::LogString(level, prefix + utf8);
  else
    CLog::LogString(level, "CWin32Log::LogFunctionW: Can't convert log wide string to UTF-8");
}
