#include "network/eventserver/EventPacket.h"

#include <cstring>

namespace EVENTPACKET
{
namespace
{
uint16_t Read16(const uint8_t* at)
{
  return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

uint32_t Read32(const uint8_t* at)
{
  return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
         (static_cast<uint32_t>(at[2]) << 8) | at[3];
}
} // namespace

bool CEventPacket::Parse(size_t length, const void* data)
{
  m_valid = false;
  if (data == nullptr || length < HeaderSize || length > MaxDatagram)
    return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (std::memcmp(bytes, "VRIN", 4) != 0)
    return false;

  m_major = bytes[4];
  m_minor = bytes[5];
  if (m_major != 2 && m_minor != 0)
    return false;

  const int type = Read16(bytes + 6);
  if (type < 1 || type > 255)
    return false;
  m_type = type;
  m_sequence = Read32(bytes + 8);
  m_packetCount = Read32(bytes + 12);
  const uint16_t payloadSize = Read16(bytes + 16);
  if (payloadSize + HeaderSize != length)
    return false;
  m_token = Read32(bytes + 18);
  m_owned.clear();
  m_view = std::span<const uint8_t>(bytes + HeaderSize, length - HeaderSize);
  m_valid = true;
  return true;
}

} // namespace EVENTPACKET
