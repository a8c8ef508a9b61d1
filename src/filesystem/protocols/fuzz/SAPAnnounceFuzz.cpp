// Arbitrary bytes as a SAP datagram from any host: applied to a session list
// as the listener applies what it receives, zero put after the bytes, then
// listed as the sap:// directory would. Nothing may crash or read outside
// the datagram; the list stays within its bound.

#include "filesystem/protocols/SAPSessions.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static CSAPSessions sessions;
  std::string datagram(reinterpret_cast<const char*>(data), size);
  datagram += '\0';
  sessions.ParseAnnounce(datagram.data(), static_cast<int>(size));

  CScopedLock lock(sessions.m_section);
  if (sessions.m_sessions.size() > CSAPSessions::MaxSessions)
    abort();
  for (const CSAPSessions::CSession& session : sessions.m_sessions)
  {
    SDP::sdp_desc desc;
    SDP::parse_sdp(session.payload.c_str(), desc);
  }
  return 0;
}
