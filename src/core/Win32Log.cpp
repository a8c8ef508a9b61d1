#include "core/Win32Log.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/TextUtils.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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

  // The log names the user's paths, hosts and media: for the user alone,
  // also when a file of the name was there before.
  m_file = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (m_file == -1)
    return false;
  fchmod(m_file, 0600);
  m_path = logFile;
  m_failureReported = false;

  static const unsigned char bom[] = {0xEF, 0xBB, 0xBF};
  if (write(m_file, bom, sizeof(bom)) != static_cast<ssize_t>(sizeof(bom)))
    ReportFailure(errno);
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
      ReportFailure(errno);
      return false;
    }
    if (written == 0)
    {
      ReportFailure(ENOSPC);
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

void CWin32Log::ReportFailure(int error)
{
  // The log cannot tell of itself; once is enough for the user to look.
  if (m_failureReported)
    return;
  m_failureReported = true;
  std::fprintf(stderr, "Writing the log file %s failed: %s; later lines may be lost\n",
               m_path.c_str(), std::strerror(error));
  std::fflush(stderr);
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
