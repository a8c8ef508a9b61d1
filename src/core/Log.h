#pragma once

#include "core/LogLevels.h"

#include <string>

// The process-wide log. Any thread may log; lines below the threshold cost
// neither formatting nor the lock.
class CLog
{
public:
  static void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
  // As Log, with "functionName: " in front when the name is not empty.
  static void LogFunction(int level, const char* functionName, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  // Opens pemtar.log in `path` (which ends with a separator), keeping the
  // previous run's file as pemtar.old.log. False when a file is already open
  // or cannot be created.
  static bool Init(const std::string& path);

  // -1 (nothing) to 2; other values are refused with an error line.
  static void SetLogLevel(int level);
  static int GetLogLevel();

  // Folds repeats and writes; unfiltered, for callers that filtered already.
  static void LogString(int level, const std::string& text);

  // The text of the last line logged at ERROR or above, "" when none was:
  // what a failed start tells the user on the terminal.
  static std::string GetLastError();

  // Closes the file and returns the log to its state at creation, so a test
  // can open a fresh file. The program itself keeps the file until exit.
  static void Close();

private:
  friend class CWin32Log;

  static bool IsLogLevelLogged(int level);
  static void WriteLogString(int level, const std::string& text);
};
