/*
 * Feeds arbitrary bytes to SetNavigatorStateXml and writes each accepted record out again, so the
 * writer also meets unusual values.
 */
#include "player/streams/inputs/DVDNavigatorState.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  DVDNavigatorStateRecord state;
  if (SetNavigatorStateXml(state, std::string(reinterpret_cast<const char*>(data), size)))
  {
    std::string xml;
    GetNavigatorStateXml(xml, state);
  }
  return 0;
}
