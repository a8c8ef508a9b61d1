/*
 * Turns printf-style arguments into finished text for log lines and exception messages; each
 * variadic entry point gathers its arguments into a va_list and leaves the formatting to
 * TextUtils::FormatV.
 */
#include "core/Exception.h"

#include "core/LogLevels.h"
#include "core/TextUtils.h"

#include <cstdarg>

namespace VrinCommons
{

ILogger* Exception::logger = nullptr;

void ILogger::Log(int level, const char* format, ...)
{
  std::string message;
  message.reserve(16384);
  va_list args;
  va_start(args, format);
  message = TextUtils::FormatV(format, args);
  va_end(args);
  Write(level, message.c_str());
}

void Exception::LogThrowMessage(const char* /*prefix*/) const
{
  if (logger)
    logger->Log(LOGERROR, "EXCEPTION Thrown (%s) : %s", m_className.c_str(), m_message.c_str());
}

void Exception::SetMessage(const char* format, va_list args)
{
  m_message = TextUtils::FormatV(format, args);
}

UncheckedException::UncheckedException(const char* format, ...) : Exception("UncheckedException")
{
  va_list args;
  va_start(args, format);
  SetMessage(format, args);
  va_end(args);
}

// Takes finished text rather than a format, so a percent sign in the message is kept as it stands.
UncheckedException::UncheckedException(const char* className, std::string message)
    : Exception(className)
{
  SetMessage(std::move(message));
}

} // namespace VrinCommons
