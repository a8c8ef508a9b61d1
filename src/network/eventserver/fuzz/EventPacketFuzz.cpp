// Datagrams a remote sends to the event port, each behind a two-byte length:
// parsed, filed with one client, carried out and polled. Nothing read may lie
// past a datagram, and no message may grow without bound.

#include "filesystem/protocols/SpecialProtocol.h"
#include "network/eventserver/EventClient.h"
#include "network/eventserver/EventPacket.h"
#include "testsupport/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void Once()
{
  // Removed by its destructor when libFuzzer ends the process with exit().
  static const testsupport::CTempFolder folder("pemtar-esfuzz");
  static bool done = false;
  if (done)
    return;
  done = true;
  if (!folder.IsValid())
    std::abort();
  CSpecialPaths::SetTempPath(folder.Folder());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Once();
  sockaddr_in from{};
  from.sin_family = AF_INET;
  EVENTCLIENT::CEventClient client(from);
  size_t at = 0;
  while (at + 2 <= size)
  {
    const size_t length = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
    at += 2;
    if (length > size - at)
      break;
    // A copy of exactly the datagram, so a read past it is seen.
    const std::vector<uint8_t> datagram(data + at, data + at + length);
    at += length;
    EVENTPACKET::CEventPacket packet;
    if (!packet.Parse(datagram.size(), datagram.data()))
      continue;
    client.AddPacket(packet);
    std::string joystick;
    bool axis = false;
    float amount = 0.0f;
    client.TakeButton(joystick, axis, amount);
    float x = 0;
    float y = 0;
    client.TakeMousePosition(x, y, 1920, 1080);
    EVENTCLIENT::QueuedAction action;
    client.TakeAction(action);
  }
  return 0;
}
