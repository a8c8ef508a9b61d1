// The path form of a zeroconf:// folder, from any URL the program is handed:
// parsed, written back and parsed again. Malformed text is refused with
// std::invalid_argument only, and a parsed service reads back equal.

#include "network/zeroconf/ZeroconfBrowser.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using Service = CZeroconfBrowser::ZeroconfService;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try
  {
    const Service service = Service::fromPath(text);
    if (!(Service::fromPath(Service::toPath(service)) == service))
      std::abort();
  }
  catch (const std::invalid_argument&)
  {}
  return 0;
}
