// A server's answers as the CDDB client parses them: an xmcd entry and a
// candidate list. Nothing may be read or written past a work area.

#include "network/cddb/Xcddb.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  CDDB::Xcddb client;
  client.parseData(text);
  client.addInexactList(text);
  for (int i = 0; i <= 101; ++i)
  {
    (void)client.getTrackTitle(i).size();
    (void)client.getTrackArtist(i).size();
    (void)client.getInexactTitle(i).size();
  }
  return 0;
}
