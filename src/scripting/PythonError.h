#pragma once

#include "core/Exception.h"

#include <string>

// The pending Python error of the calling thread (which holds the GIL), as
// texts: its type, its value and the traceback as the traceback module
// formats it. Fetching clears the error. False when none was pending.
bool ParseScriptError(std::string& type, std::string& value, std::string& traceback);

// The one report the log shows for a failed script or script callback.
std::string ScriptErrorReport(const std::string& type, const std::string& value,
                              const std::string& traceback);

namespace PythonBindings
{

class PythonToCppException : public VrinCommons::UncheckedException
{
public:
  // From the pending Python error, which it clears (GIL held).
  PythonToCppException();
  PythonToCppException(const std::string& type, const std::string& value,
                       const std::string& traceback);
};

} // namespace PythonBindings
