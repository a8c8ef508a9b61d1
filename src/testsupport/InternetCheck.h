#pragma once

// Where the system information's internet check asks in the tests that open
// that window: a loopback port nobody answers on in a test's own network, so
// the check never names an outside host and ends at once with "no internet".

#include <string>

namespace testsupport
{

inline constexpr const char* LoopbackInternetCheckUrl = "http://127.0.0.1:9/";

// The advanced settings' <network> section that points both check addresses there.
inline std::string LoopbackInternetCheckSettings()
{
  return std::string("<network><internetcheckurl>") + LoopbackInternetCheckUrl +
         "</internetcheckurl><internetcheckfallbackurl>" + LoopbackInternetCheckUrl +
         "</internetcheckfallbackurl></network>";
}

} // namespace testsupport
