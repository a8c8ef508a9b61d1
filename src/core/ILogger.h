#pragma once

namespace VrinCommons
{

// Logging for the classes below the log itself (threads, exceptions), so that
// they do not depend on CLog.
class ILogger
{
public:
  virtual ~ILogger() = default;
  virtual void Write(int level, const char* message) = 0;

  void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

} // namespace VrinCommons
