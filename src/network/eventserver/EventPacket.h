#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace EVENTPACKET
{

// The numbers that travel in a datagram's type field.
enum PacketType
{
  PT_HELO = 1,
  PT_BYE = 2,
  PT_BUTTON = 3,
  PT_MOUSE = 4,
  PT_PING = 5,
  PT_NOTIFICATION = 7,
  PT_LOG = 9,
  PT_ACTION = 10,
  PT_LAST = 256, // a packet not parsed yet
};

enum ButtonFlags : uint16_t
{
  ButtonFlagUseName = 0x0001,
  ButtonFlagDown = 0x0002,
  ButtonFlagUseAmount = 0x0008,
  ButtonFlagQueue = 0x0010,
  ButtonFlagNoRepeat = 0x0020,
  ButtonFlagVirtualKey = 0x0040,
  ButtonFlagAxis = 0x0080,
  ButtonFlagAxisUnsigned = 0x0100,
  ButtonFlagCharacter = 0x0200,
};

enum MouseFlags : uint8_t
{
  MouseFlagAbsolute = 0x01,
};

enum ActionType : uint8_t
{
  ActionBuiltin = 1,
  ActionButton = 2,
};

enum IconType : uint8_t
{
  IconNone = 0,
  IconJpeg = 1,
  IconPng = 2,
  IconGif = 3,
};

// One received datagram of the remote-control protocol: a 32-byte header in
// network order and the payload it announces.
class CEventPacket
{
public:
  static constexpr size_t HeaderSize = 32;
  static constexpr size_t MaxDatagram = 1024;

  CEventPacket() = default;
  virtual ~CEventPacket() = default;

  // Fills the packet from one datagram; false leaves it invalid.
  virtual bool Parse(size_t length, const void* data);

  bool IsValid() const { return m_valid; }
  uint32_t Sequence() const { return m_sequence; }
  uint32_t Size() const { return m_packetCount; }
  uint32_t ClientToken() const { return m_token; }
  uint8_t MajorVersion() const { return m_major; }
  uint8_t MinorVersion() const { return m_minor; }
  int Type() const { return m_type; }
  // A parsed payload is the caller's datagram until Keep(): a packet filed
  // for later must keep its own copy first.
  std::span<const uint8_t> Payload() const
  {
    return m_owned.empty() ? m_view : std::span<const uint8_t>(m_owned);
  }
  uint32_t PayloadSize() const { return static_cast<uint32_t>(Payload().size()); }
  void Keep()
  {
    m_owned.assign(m_view.begin(), m_view.end());
    m_view = {};
  }
  // The joined payload of a message sent in several datagrams.
  void SetPayload(std::vector<uint8_t> payload)
  {
    m_owned = std::move(payload);
    m_view = {};
  }

private:
  bool m_valid = false;
  uint32_t m_sequence = 0;
  uint32_t m_packetCount = 0;
  // Most messages are one datagram, carried out while it is still in the
  // read buffer: only the parts of a longer one are copied.
  std::span<const uint8_t> m_view;
  std::vector<uint8_t> m_owned;
  uint32_t m_token = 0;
  uint8_t m_major = '0';
  uint8_t m_minor = '0';
  int m_type = PT_LAST;
};

} // namespace EVENTPACKET
