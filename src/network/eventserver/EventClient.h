#pragma once

#include "network/eventserver/EventPacket.h"

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace EVENTCLIENT
{

// The clocks the clients read: repeat timing in milliseconds from the first
// reading, contact times in whole wall-clock seconds. Tests set their own.
struct EventClock
{
  static uint32_t Millis();
  static int64_t Seconds();
  static void SetForTesting(std::function<uint32_t()> millis, std::function<int64_t()> seconds);
};

// One button event, or the button being held.
struct ButtonEventRecord
{
  ButtonEventRecord() = default;
  ButtonEventRecord(uint32_t keyCode, bool axis, bool repeat, bool useAmount,
                    const std::string& mapName, const std::string& buttonName, float amount);

  // Same key code (as 16 bits), map name and button name.
  bool operator==(const ButtonEventRecord& other) const;
  // A key given by its code needs nothing unless the map names a joystick:
  // that much is decided here, on every button.
  void ResolveKey()
  {
    if (keyCode == 0 || mapName.size() > 3)
      ResolveNamedKey();
  }

  uint32_t keyCode = 0;
  uint16_t joystickNumber = 0;
  std::string buttonName;
  std::string mapName;
  std::string joystickName;
  float amount = 0.0f;
  bool useAmount = false;
  bool repeat = false;
  bool active = false;
  bool axis = false;
  uint32_t nextRepeat = 0;

private:
  void ResolveNamedKey();
};

struct QueuedAction
{
  std::string text;
  int type = 0;
  // The remote that sent it, as the log names it.
  std::string client;
};

// The server's record of one remote: it joins messages sent in several
// datagrams, carries each message out by its type and keeps what the input
// manager polls through the server. Packets are filed and handled on the
// server thread, the Take* calls come from the main thread: every call is
// made under the server's lock, so the client takes none of its own.
class CEventClient
{
public:
  // At most this many datagrams make one message (about 250 KB).
  static constexpr uint32_t MaxParts = 256;
  static constexpr size_t MaxDeviceName = 128;
  static constexpr size_t MaxText = 4096;
  // How often a held axis acts while nothing is drawn: about a frame.
  static constexpr uint32_t HeldAxisPassMs = 15;

  explicit CEventClient(const sockaddr_in& address);
  virtual ~CEventClient();
  CEventClient(const CEventClient&) = delete;
  CEventClient& operator=(const CEventClient&) = delete;

  // Files one datagram and carries out the message it completes at once,
  // while a single datagram's payload is still the caller's. False for a
  // refused part or a message its handler refused.
  bool AddPacket(EVENTPACKET::CEventPacket& packet);
  bool DispatchMessage(EVENTPACKET::CEventPacket& packet);

  virtual bool HandleHelo(EVENTPACKET::CEventPacket& packet);
  virtual bool HandleBye(EVENTPACKET::CEventPacket& packet);
  virtual bool HandleButton(EVENTPACKET::CEventPacket& packet);
  virtual bool HandleMouse(EVENTPACKET::CEventPacket& packet);
  virtual bool HandleNotification(EVENTPACKET::CEventPacket& packet);
  virtual bool HandleLog(EVENTPACKET::CEventPacket& packet);
  virtual bool HandleAction(EVENTPACKET::CEventPacket& packet);

  uint32_t TakeButton(std::string& joystickName, bool& isAxis, float& amount);
  // The pointer scaled to a screen of that size.
  bool TakeMousePosition(float& x, float& y, int screenWidth, int screenHeight);
  bool TakeAction(QueuedAction& action);
  void ReloadRepeatDelays();
  void DropPackets();
  bool RepeatDue(uint32_t& nextRepeat) const;

  const std::string& Name() const { return m_deviceName; }
  std::string Address() const;
  // The remote as the log and the commands it sends name it.
  std::string Description() const;
  int64_t LastContact() const { return m_lastContact; }
  bool Greeted() const { return m_greeted; }
  uint16_t ClientPort() const { return m_port; }

private:
  // Asks the main loop, sleeping or not, to pass by the repeat time.
  void PassByRepeat(uint32_t nextRepeat) const;
  std::string WriteIcon(const std::string& base, const uint8_t* data, size_t size);

  std::string m_deviceName;
  int64_t m_lastContact = 0;
  uint16_t m_port = 0;
  bool m_greeted = false;
  int m_initialDelay = 0;
  int m_continuousDelay = 0;
  uint16_t m_mouseX = 0;
  uint16_t m_mouseY = 0;
  bool m_mouseMoved = false;
  bool m_sequenceWarned = false;
  sockaddr_in m_address{};
  int m_iconType = EVENTPACKET::IconNone;
  std::map<uint32_t, EVENTPACKET::CEventPacket> m_partial;
  std::list<ButtonEventRecord> m_buttonQueue;
  std::deque<QueuedAction> m_actions;
  ButtonEventRecord m_currentButton;
};

} // namespace EVENTCLIENT
