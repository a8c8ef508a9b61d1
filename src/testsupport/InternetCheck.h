#pragma once

// Where the system information's internet check asks in the tests that open
// that window: a loopback port nobody answers on in a test's own network, so
// the check never names an outside host and ends at once with "no internet".

#include "testsupport/AdvancedSettingsFile.h"

#include <filesystem>
#include <string>

namespace testsupport
{

inline constexpr const char* LoopbackInternetCheckUrl = "http://127.0.0.1:9/";

// Both check addresses pointed there in the program's advancedsettings.xml.
inline void CheckInternetOnLoopback(const std::filesystem::path& userdata)
{
  AddToAdvancedSettings(userdata, "<network>",
                        std::string("<network><internetcheckurl>") + LoopbackInternetCheckUrl +
                            "</internetcheckurl><internetcheckfallbackurl>" +
                            LoopbackInternetCheckUrl + "</internetcheckfallbackurl></network>");
}

} // namespace testsupport
