#pragma once

#include <string>

// The file side of the log: one descriptor, opened once, written a whole line
// at a time. Callers serialise access (CLog holds its lock around every call).
class CWin32Log
{
public:
  CWin32Log() = default;
  ~CWin32Log();
  CWin32Log(const CWin32Log&) = delete;
  CWin32Log& operator=(const CWin32Log&) = delete;

  // Keeps the previous file under oldLogFile (when given), creates logFile
  // anew and writes the UTF-8 byte-order mark. False when a file is already
  // open, the name is empty or the file cannot be created.
  bool OpenLogFile(const std::string& logFile, const std::string& oldLogFile);
  void CloseLogFile();
  // Writes the line with CR LF line ends; true when every byte was written.
  // The first failure after opening is told on standard error.
  bool WriteStringToLog(const std::string& line);

  static void LogFunctionW(int level, const char* functionName, const wchar_t* format, ...);

private:
  void ReportFailure(int error);

  int m_file = -1;
  std::string m_path;
  bool m_failureReported = false;
};
