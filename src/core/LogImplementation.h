#pragma once

#include "core/ILogger.h"

namespace VrinThreads
{
// The logger of the thread classes; null while no application context lives.
extern VrinCommons::ILogger* threadLogger;
} // namespace VrinThreads

namespace VrinUtils
{

// Hands the lines of the thread and exception classes to CLog.
class LogImplementation : public VrinCommons::ILogger
{
public:
  void Write(int level, const char* message) override;
};

} // namespace VrinUtils
