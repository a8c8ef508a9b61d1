// Arbitrary bytes parsed as a URL. Every writer must run clean, the whole text
// must be stable after one rebuild, and encoding must round-trip.

#include "paths/URL.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);

  const CURL url(text);
  const std::string rebuilt = url.Get();
  if (CURL(rebuilt).Get() != rebuilt)
    std::abort();

  const CURL copy = url;
  if (copy.Get() != rebuilt)
    std::abort();

  // Redacting twice changes nothing more.
  const std::string redacted = url.GetRedacted();
  if (CURL::GetRedacted(redacted) != redacted)
    std::abort();

  (void)url.GetWithoutOptions();
  (void)url.GetWithoutUserDetails(false);
  (void)url.GetWithoutFilename();
  (void)url.GetFileNameWithoutPath();
  (void)url.GetTranslatedProtocol();
  (void)url.IsLocal();
  (void)CURL::IsFullPath(text);

  if (CURL::Decode(CURL::Encode(text)) != text)
    std::abort();
  return 0;
}
