/*
 * Passes messages on to CLog through a fixed "%s", so a '%' in one is printed as is.
 */
#include "core/LogImplementation.h"

#include "core/Log.h"

namespace VrinThreads
{
VrinCommons::ILogger* threadLogger = nullptr;
} // namespace VrinThreads

namespace VrinUtils
{

void LogImplementation::Write(int level, const char* message)
{
  CLog::Log(level, "%s", message != nullptr ? message : "");
}

} // namespace VrinUtils
