#include "network/eventserver/EventClient.h"

#include "commands/Builtins.h"
#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "core/SystemClock.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "filesystem/File.h"
#include "gui/LocalizeStrings.h"
#include "input/ButtonTranslator.h"
#include "settings/Settings.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <vector>

using namespace EVENTPACKET;

namespace EVENTCLIENT
{
namespace
{
std::mutex clockLock;
// Read on every datagram: the lock is taken only once a test set a clock.
std::atomic<bool> testClockSet{false};
std::function<uint32_t()> testMillis;
std::function<int64_t()> testSeconds;

// Reads the fields of a payload front to back; every read checks what is
// left first.
class CPayloadReader
{
public:
  explicit CPayloadReader(std::span<const uint8_t> payload)
      : m_at(payload.data()), m_left(payload.size())
  {}

  bool U8(uint8_t& value)
  {
    if (m_left < 1)
      return false;
    value = *m_at;
    Skip(1);
    return true;
  }
  bool U16(uint16_t& value)
  {
    if (m_left < 2)
      return false;
    value = static_cast<uint16_t>((m_at[0] << 8) | m_at[1]);
    Skip(2);
    return true;
  }
  // A reserved word, skipped only when it is there.
  void SkipWord()
  {
    if (m_left >= 4)
      Skip(4);
  }
  // A text ended by a NUL inside the payload.
  bool Text(std::string_view& value)
  {
    // Map and button names are a few bytes: a plain scan beats a call.
    size_t length = 0;
    while (length < m_left && m_at[length] != 0)
      ++length;
    if (length == m_left)
      return false;
    value = std::string_view(reinterpret_cast<const char*>(m_at), length);
    Skip(length + 1);
    return true;
  }
  bool Text(std::string& value)
  {
    std::string_view view;
    if (!Text(view))
      return false;
    value.assign(view);
    return true;
  }
  const uint8_t* Rest() const { return m_at; }
  size_t Left() const { return m_left; }

private:
  void Skip(size_t count)
  {
    m_at += count;
    m_left -= count;
  }

  const uint8_t* m_at;
  size_t m_left;
};

// Peer text bound for the log and the screen: cut at a character boundary,
// control characters shown as blanks.
std::string Clean(std::string text, size_t limit)
{
  if (text.size() > limit)
  {
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
      --cut;
    text.resize(cut);
  }
  for (char& c : text)
  {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      c = ' ';
  }
  return text;
}

// Map and button names are a few bytes, the button name mostly none: they
// are compared in place rather than by two library calls per button.
bool SameText(const std::string& held, std::string_view sent)
{
  if (held.size() != sent.size())
    return false;
  for (size_t i = 0; i < sent.size(); ++i)
  {
    if (held[i] != sent[i])
      return false;
  }
  return true;
}

const char* IconSuffix(int type)
{
  switch (type)
  {
    case IconJpeg:
      return ".jpg";
    case IconGif:
      return ".gif";
    default:
      return ".png";
  }
}

std::string Localized(int id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

int Setting(const char* id)
{
  return CSettings::Get().GetInt(id);
}
} // namespace

uint32_t EventClock::Millis()
{
  if (testClockSet.load(std::memory_order_acquire))
  {
    std::lock_guard<std::mutex> lock(clockLock);
    if (testMillis)
      return testMillis();
  }
  static const uint32_t first = VrinThreads::SystemClockMillis();
  return VrinThreads::SystemClockMillis() - first;
}

int64_t EventClock::Seconds()
{
  if (testClockSet.load(std::memory_order_acquire))
  {
    std::lock_guard<std::mutex> lock(clockLock);
    if (testSeconds)
      return testSeconds();
  }
  // Whole seconds only: time() reads the kernel's seconds in place, with no
  // clock to pick and nothing to convert.
  return static_cast<int64_t>(time(nullptr));
}

void EventClock::SetForTesting(std::function<uint32_t()> millis, std::function<int64_t()> seconds)
{
  std::lock_guard<std::mutex> lock(clockLock);
  testMillis = std::move(millis);
  testSeconds = std::move(seconds);
  testClockSet.store(testMillis || testSeconds, std::memory_order_release);
}

ButtonEventRecord::ButtonEventRecord(uint32_t keyCode, bool axis, bool repeat, bool useAmount,
                                     const std::string& mapName, const std::string& buttonName,
                                     float amount)
    : keyCode(keyCode), buttonName(buttonName), mapName(mapName), amount(amount),
      useAmount(useAmount), repeat(repeat), active(true), axis(axis)
{
  ResolveKey();
}

bool ButtonEventRecord::operator==(const ButtonEventRecord& other) const
{
  return static_cast<uint16_t>(keyCode) == static_cast<uint16_t>(other.keyCode) &&
         mapName == other.mapName && buttonName == other.buttonName;
}

void ButtonEventRecord::ResolveNamedKey()
{
  if (keyCode == 0)
  {
    if (mapName.empty() || buttonName.empty())
      return;
    if (mapName == "KB")
      keyCode = CButtonTranslator::TranslateKeyboardString(buttonName);
    else if (mapName == "XG")
      keyCode = CButtonTranslator::TranslateGamepadString(buttonName);
    else if (mapName == "R1")
      keyCode = CButtonTranslator::TranslateRemoteString(buttonName);
    else if (mapName == "R2")
      keyCode = CButtonTranslator::TranslateUniversalRemoteString(buttonName);
    else if (mapName.size() > 3 && mapName.compare(0, 3, "LI:") == 0)
      keyCode = CButtonTranslator::GetInstance().TranslateDeviceRemoteString(mapName.substr(3),
                                                                             buttonName);
    else
    {
      active = false;
      CLog::Log(LOGERROR, "ES: Could not map %s : %s to a key",
                Clean(mapName, CEventClient::MaxText).c_str(),
                Clean(buttonName, CEventClient::MaxText).c_str());
    }
    return;
  }
  if (mapName.size() > 3 && mapName.compare(0, 2, "JS") == 0)
  {
    // "JS1:Pad": joystick 1, named "Pad".
    joystickName = mapName.substr(2);
    joystickNumber = static_cast<uint16_t>(joystickName[0] - '0');
    joystickName = joystickName.substr(2);
  }
}

CEventClient::CEventClient(const sockaddr_in& address) : m_address(address)
{
  m_lastContact = EventClock::Seconds();
  ReloadRepeatDelays();
}

CEventClient::~CEventClient()
{
  DropPackets();
}

std::string CEventClient::Address() const
{
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &m_address.sin_addr, text, sizeof(text));
  return text;
}

std::string CEventClient::Description() const
{
  return "event-server remote \"" + Clean(m_deviceName, MaxDeviceName) + "\" at " + Address();
}

void CEventClient::ReloadRepeatDelays()
{
  m_initialDelay = Setting(CSettings::SETTING_SERVICES_ESINITIALDELAY);
  m_continuousDelay = Setting(CSettings::SETTING_SERVICES_ESCONTINUOUSDELAY);
}

bool CEventClient::AddPacket(CEventPacket& packet)
{
  m_lastContact = EventClock::Seconds();
  const uint32_t count = packet.Size();
  if (count <= 1)
    return DispatchMessage(packet);

  // The count and the numbers come from the peer: a message of more parts
  // than any real one, or a number outside its own count, is never stored.
  const uint32_t sequence = packet.Sequence();
  if (count > MaxParts || sequence == 0 || sequence > count)
  {
    CLog::Log(LOGDEBUG, "ES: Refused part %u of %u from %s", sequence, count,
              Clean(m_deviceName, MaxDeviceName).c_str());
    return false;
  }
  auto stored = m_partial.find(sequence);
  if (stored != m_partial.end())
  {
    if (!m_sequenceWarned)
    {
      CLog::Log(LOGWARNING,
                "CEventClient::AddPacket - received packet with same sequence number (%d) as "
                "previous packet from eventclient %s",
                static_cast<int>(sequence), Clean(m_deviceName, MaxDeviceName).c_str());
      m_sequenceWarned = true;
    }
    stored->second = packet;
  }
  else
    stored = m_partial.emplace(sequence, packet).first;
  stored->second.Keep();

  // Complete once parts 1 to the count are all there (the keys are unique
  // and at least 1).
  if (m_partial.size() != count || m_partial.rbegin()->first != count)
    return true;

  size_t total = 0;
  for (const auto& [number, part] : m_partial)
    total += part.PayloadSize();
  std::vector<uint8_t> joined;
  joined.reserve(total);
  for (const auto& [number, part] : m_partial)
    joined.insert(joined.end(), part.Payload().begin(), part.Payload().end());
  CEventPacket first = std::move(m_partial.begin()->second);
  m_partial.clear();
  first.SetPayload(std::move(joined));
  return DispatchMessage(first);
}

bool CEventClient::DispatchMessage(CEventPacket& packet)
{
  bool handled = false;
  switch (packet.Type())
  {
    case PT_HELO:
      handled = HandleHelo(packet);
      break;
    case PT_BYE:
      handled = HandleBye(packet);
      break;
    case PT_BUTTON:
      handled = HandleButton(packet);
      break;
    case PT_MOUSE:
      handled = HandleMouse(packet);
      break;
    case PT_PING:
      handled = true;
      break;
    case PT_NOTIFICATION:
      handled = HandleNotification(packet);
      break;
    case PT_LOG:
      handled = HandleLog(packet);
      break;
    case PT_ACTION:
      handled = HandleAction(packet);
      break;
    default:
      CLog::Log(LOGDEBUG, "ES: Got Unknown Packet");
      return false;
  }
  return handled;
}

std::string CEventClient::WriteIcon(const std::string& base, const uint8_t* data, size_t size)
{
  if (m_iconType == IconNone || size == 0)
    return "";
  const std::string file = base + IconSuffix(m_iconType);
  XFILE::CFile out;
  if (!out.OpenForWrite(file, true) || out.Write(data, size) != static_cast<ssize_t>(size))
  {
    CLog::Log(LOGERROR, "ES: Could not write icon file");
    m_iconType = IconNone;
    return "";
  }
  return file;
}

bool CEventClient::HandleHelo(CEventPacket& packet)
{
  if (m_greeted)
    return false;
  CPayloadReader reader(packet.Payload());
  std::string name;
  if (!reader.Text(name))
    return false;
  m_deviceName = Clean(name, MaxDeviceName);
  CLog::Log(LOGNOTICE, "ES: Incoming connection from %s", m_deviceName.c_str());

  uint8_t iconType = 0;
  if (!reader.U8(iconType) || !reader.U16(m_port))
    return false;
  m_iconType = iconType;
  reader.SkipWord();
  reader.SkipWord();
  const std::string icon = WriteIcon("special://temp/helo", reader.Rest(), reader.Left());
  m_greeted = true;
  if (!icon.empty())
    CGUIDialogKaiToast::QueueNotification(icon, CGUIDialogKaiToast::Default, Localized(33200),
                                          m_deviceName, 5000, true, 1000);
  else
    CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Default, Localized(33200),
                                          m_deviceName, 5000, true, 1000);
  return true;
}

bool CEventClient::HandleBye(CEventPacket&)
{
  if (!m_greeted)
    return false;
  m_greeted = false;
  DropPackets();
  m_currentButton.active = false;
  return true;
}

bool CEventClient::HandleButton(CEventPacket& packet)
{
  CPayloadReader reader(packet.Payload());
  uint16_t code = 0;
  uint16_t flags = 0;
  uint16_t raw = 0;
  std::string_view mapName;
  std::string_view buttonName;
  if (!reader.U16(code) || !reader.U16(flags) || !reader.U16(raw) || !reader.Text(mapName))
    return false;
  if ((flags & ButtonFlagUseName) != 0 && !reader.Text(buttonName))
    return false;

  uint32_t keyCode = 0;
  if ((flags & ButtonFlagUseName) == 0)
  {
    keyCode = code;
    if ((flags & ButtonFlagVirtualKey) != 0)
      keyCode |= 0xF000;
    else if ((flags & ButtonFlagCharacter) != 0)
      keyCode |= 0x80000000;
  }
  const bool down = (flags & ButtonFlagDown) != 0;
  float amount = down ? 1.0f : 0.0f;
  if ((flags & ButtonFlagUseAmount) != 0)
  {
    amount = static_cast<float>(raw) / 65535.0f;
    if ((flags & ButtonFlagAxis) != 0)
      amount = amount * 2.0f - 1.0f;
  }

  if ((flags & ButtonFlagQueue) != 0)
  {
    ButtonEventRecord event(keyCode, (flags & (ButtonFlagAxis | ButtonFlagAxisUnsigned)) != 0,
                            (flags & ButtonFlagNoRepeat) == 0, (flags & ButtonFlagUseAmount) != 0,
                            std::string(mapName), std::string(buttonName), amount);
    if (!down)
    {
      event.amount = 0.0f;
      event.repeat = false;
      event.active = false;
    }
    auto found = std::find(m_buttonQueue.begin(), m_buttonQueue.end(), event);
    if (found == m_buttonQueue.end())
    {
      if (down)
        m_buttonQueue.push_back(event);
    }
    else if (!down)
    {
      if (!found->active)
        found->amount = event.amount;
      else
      {
        if (found->useAmount && found->amount != 0.0f)
          m_buttonQueue.push_back(event);
        if (found->repeat)
        {
          if (found->nextRepeat != 0)
            m_buttonQueue.erase(found);
          else
            found->repeat = false;
        }
      }
    }
    else if (found->active)
      found->amount = event.amount;
    else
    {
      m_buttonQueue.push_back(event);
      if (!event.repeat && event.axis && event.amount != 0.0f)
      {
        ButtonEventRecord zero = event;
        zero.amount = 0.0f;
        zero.repeat = false;
        zero.active = false;
        m_buttonQueue.push_back(zero);
      }
    }
    return true;
  }

  if (down)
  {
    m_currentButton.keyCode = keyCode;
    // A held key is pressed again and again with the same names.
    if (!SameText(m_currentButton.mapName, mapName))
      m_currentButton.mapName.assign(mapName);
    if (!SameText(m_currentButton.buttonName, buttonName))
      m_currentButton.buttonName.assign(buttonName);
    m_currentButton.joystickName.clear();
    m_currentButton.joystickNumber = 0;
    m_currentButton.amount = amount;
    m_currentButton.nextRepeat = 0;
    m_currentButton.repeat = (flags & ButtonFlagNoRepeat) == 0;
    m_currentButton.axis = (flags & ButtonFlagAxis) != 0;
    m_currentButton.useAmount = (flags & ButtonFlagUseAmount) != 0;
    m_currentButton.active = true;
    m_currentButton.ResolveKey();
  }
  else
  {
    if ((flags & ButtonFlagUseAmount) != 0 && m_currentButton.amount > 0.0f)
      m_buttonQueue.push_back(ButtonEventRecord(m_currentButton.keyCode, m_currentButton.axis,
                                                false, true, m_currentButton.mapName,
                                                m_currentButton.buttonName, 0.0f));
    m_currentButton.active = false;
  }
  return true;
}

bool CEventClient::RepeatDue(uint32_t& nextRepeat) const
{
  const uint32_t now = EventClock::Millis();
  if (nextRepeat == 0)
  {
    nextRepeat = now + static_cast<uint32_t>(m_initialDelay);
    return true;
  }
  if (now > nextRepeat)
  {
    nextRepeat = now + static_cast<uint32_t>(m_continuousDelay);
    return true;
  }
  return false;
}

void CEventClient::PassByRepeat(uint32_t nextRepeat) const
{
  const uint32_t now = EventClock::Millis();
  const uint32_t wait = static_cast<int32_t>(nextRepeat - now) > 0 ? nextRepeat - now : 0;
  // RepeatDue wants the clock past the repeat time.
  VrinThreads::CMainLoopWake::PassBy(VrinThreads::SystemClockMillis() + wait + 1);
}

uint32_t CEventClient::TakeButton(std::string& joystickName, bool& isAxis, float& amount)
{
  if (m_currentButton.active)
  {
    uint32_t code = m_currentButton.keyCode;
    joystickName = m_currentButton.joystickName;
    isAxis = m_currentButton.axis;
    amount = m_currentButton.amount;
    if (!m_currentButton.repeat)
      m_currentButton.active = false;
    else if (!RepeatDue(m_currentButton.nextRepeat))
      code = 0;
    // A held button acts again at its repeat, also on a still screen.
    if (m_currentButton.active)
      PassByRepeat(m_currentButton.nextRepeat);
    return code;
  }
  if (m_buttonQueue.empty())
    return 0;

  uint32_t code = 0;
  std::list<ButtonEventRecord> kept;
  while (!m_buttonQueue.empty())
  {
    ButtonEventRecord event = std::move(m_buttonQueue.front());
    m_buttonQueue.pop_front();
    code = event.keyCode;
    joystickName = event.joystickName;
    isAxis = event.axis;
    amount = event.amount;
    if (event.repeat)
    {
      const bool due = RepeatDue(event.nextRepeat);
      if (!event.axis && !due)
        code = 0;
      // A held axis acts on every pass, a held button at its repeat.
      PassByRepeat(event.axis ? EventClock::Millis() + HeldAxisPassMs : event.nextRepeat);
      kept.push_back(std::move(event));
    }
    if (code != 0)
      break;
  }
  m_buttonQueue.splice(m_buttonQueue.end(), kept);
  return code;
}

bool CEventClient::HandleMouse(CEventPacket& packet)
{
  CPayloadReader reader(packet.Payload());
  uint8_t flags = 0;
  uint16_t x = 0;
  uint16_t y = 0;
  if (!reader.U8(flags) || !reader.U16(x) || !reader.U16(y))
    return false;
  if ((flags & MouseFlagAbsolute) != 0)
  {
    m_mouseX = x;
    m_mouseY = y;
    m_mouseMoved = true;
  }
  return true;
}

bool CEventClient::TakeMousePosition(float& x, float& y, int screenWidth, int screenHeight)
{
  if (!m_mouseMoved)
    return false;
  x = static_cast<float>(m_mouseX) / 65535.0f * static_cast<float>(screenWidth);
  y = static_cast<float>(m_mouseY) / 65535.0f * static_cast<float>(screenHeight);
  m_mouseMoved = false;
  return true;
}

bool CEventClient::HandleNotification(CEventPacket& packet)
{
  CPayloadReader reader(packet.Payload());
  std::string caption;
  std::string message;
  uint8_t iconType = 0;
  if (!reader.Text(caption) || !reader.Text(message) || !reader.U8(iconType))
    return false;
  m_iconType = iconType;
  reader.SkipWord();
  caption = Clean(caption, MaxText);
  message = Clean(message, MaxText);
  const std::string icon = WriteIcon("special://temp/notification", reader.Rest(), reader.Left());
  if (!icon.empty())
    CGUIDialogKaiToast::QueueNotification(icon, CGUIDialogKaiToast::Default, caption, message, 5000,
                                          true, 1000);
  else
    CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Default, caption, message, 5000, true,
                                          1000);
  return true;
}

bool CEventClient::HandleLog(CEventPacket& packet)
{
  CPayloadReader reader(packet.Payload());
  uint8_t level = 0;
  std::string message;
  if (!reader.U8(level) || !reader.Text(message))
    return false;
  // The log knows levels 0 to 7; a higher byte takes the highest.
  const int logLevel = level > LOGNONE ? LOGNONE : level;
  CLog::Log(logLevel, "%s", Clean(message, MaxText).c_str());
  return true;
}

bool CEventClient::HandleAction(CEventPacket& packet)
{
  CPayloadReader reader(packet.Payload());
  uint8_t type = 0;
  std::string text;
  if (!reader.U8(type) || !reader.Text(text))
    return false;
  if (type != ActionBuiltin && type != ActionButton)
  {
    CLog::Log(LOGDEBUG, "ES: Failed - ActionType: %i ActionString: %s", type,
              Clean(text, MaxText).c_str());
    return false;
  }
  // A command (an action name that is one too) may run code or open any
  // window: it comes only from a remote that said who it is, never from
  // whatever sent one datagram.
  if (!m_greeted && (type == ActionBuiltin || CBuiltins::GetInstance().HasCommand(text)))
  {
    CLog::Log(LOGWARNING, "ES: Refused the command %s from %s: it has not said HELO",
              Clean(text, MaxText).c_str(), Address().c_str());
    return false;
  }
  m_actions.push_back({text, type, {}});
  return true;
}

bool CEventClient::TakeAction(QueuedAction& action)
{
  if (m_actions.empty())
    return false;
  action = std::move(m_actions.front());
  m_actions.pop_front();
  action.client = Description();
  return true;
}

void CEventClient::DropPackets()
{
  m_partial.clear();
}

} // namespace EVENTCLIENT
