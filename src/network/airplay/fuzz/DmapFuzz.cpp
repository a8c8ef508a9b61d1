// The DMAP metadata an AirTunes sender hands over, decoded from any bytes:
// every value read lies inside the buffer, so the values together with
// their 8-byte item heads never exceed what came after the container head.

#include "network/airplay/AirTunesServer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const auto items = AIRTUNES::DecodeDmap(data, size);
  size_t total = 0;
  for (const auto& [tag, value] : items)
  {
    if (tag.size() != 4)
      std::abort();
    total += 8 + value.size();
  }
  if (!items.empty() && total > size - 8)
    std::abort();
  return 0;
}
