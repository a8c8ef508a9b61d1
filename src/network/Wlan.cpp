#include "network/Wlan.h"

#include "core/CharsetConverter.h"
#include "core/TextUtils.h"

#include <cstring>
#include <linux/nl80211.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>

namespace WLAN
{
namespace
{
constexpr size_t MaxSsidLength = 32;
constexpr unsigned char SsidElement = 0;
constexpr unsigned char RsnElement = 48;
constexpr unsigned char VendorElement = 221;
constexpr uint16_t PrivacyCapability = 0x0010;

struct Channel
{
  int number;
  unsigned int mhz;
};

constexpr Channel FiveGhzChannels[] = {
    {36, 5180},  {40, 5200},  {42, 5210},  {44, 5220},  {48, 5240},  {50, 5250},
    {52, 5260},  {56, 5280},  {58, 5290},  {60, 5300},  {64, 5320},  {149, 5745},
    {152, 5760}, {153, 5765}, {157, 5785}, {160, 5800}, {161, 5805}, {165, 5825},
};

// Calls visit with each well-formed element; an element whose length runs
// past the end stops the walk.
template<typename Visit>
void ForEachElement(const unsigned char* elements, size_t length, Visit visit)
{
  size_t position = 0;
  while (elements != nullptr && position + 2 <= length)
  {
    const unsigned char id = elements[position];
    const size_t size = elements[position + 1];
    if (position + 2 + size > length)
      return;
    if (!visit(id, elements + position + 2, size))
      return;
    position += 2 + size;
  }
}

// Appends what one dump message parses to; out is the records' vector.
template<typename Record, bool (*Parse)(const nlmsghdr*, Record&)>
bool ParseInto(const nlmsghdr* message, void* out)
{
  Record record;
  if (!Parse(message, record))
    return false;
  static_cast<std::vector<Record>*>(out)->push_back(std::move(record));
  return true;
}

// The message's attributes; false unless it parses and holds the required one.
bool ParseAttributes(const nlmsghdr* message, int required, uint16_t requiredType,
                     nlattr* (&attributes)[NL80211_ATTR_MAX + 1])
{
  nla_policy policy[NL80211_ATTR_MAX + 1] = {};
  policy[required].type = requiredType;
  if (message == nullptr ||
      genlmsg_parse(const_cast<nlmsghdr*>(message), 0, attributes, NL80211_ATTR_MAX, policy) < 0)
    return false;
  return attributes[required] != nullptr;
}

struct DumpState
{
  bool (*parse)(const nlmsghdr*, void*);
  void* out;
  bool failed = false;
};

int OnValid(nl_msg* message, void* argument)
{
  auto* state = static_cast<DumpState*>(argument);
  state->parse(nlmsg_hdr(message), state->out);
  return NL_OK;
}

int OnError(sockaddr_nl*, nlmsgerr*, void* argument)
{
  static_cast<DumpState*>(argument)->failed = true;
  return NL_STOP;
}
} // namespace

int ChannelOfFrequency(unsigned int mhz, unsigned int offsetKhz)
{
  const unsigned int rounded = mhz + (offsetKhz + 500) / 1000;
  if (rounded == 2484)
    return 14;
  if (rounded >= 2412 && rounded <= 2472 && (rounded - 2412) % 5 == 0)
    return static_cast<int>((rounded - 2412) / 5 + 1);
  for (const Channel& channel : FiveGhzChannels)
  {
    if (channel.mhz == rounded)
      return channel.number;
  }
  return 0;
}

std::string EssIdText(const unsigned char* bytes, size_t length)
{
  if (bytes == nullptr)
    return "";
  const std::string raw(reinterpret_cast<const char*>(bytes), std::min(length, MaxSsidLength));
  std::string utf8;
  CCharsetConverter::UnknownToUtf8(raw, utf8);
  return utf8;
}

EncryptionMode EncryptionOfElements(const unsigned char* elements, size_t length, bool privacy)
{
  EncryptionMode mode = privacy ? EncryptionMode::Wep : EncryptionMode::None;
  ForEachElement(elements, length, [&](unsigned char id, const unsigned char* data, size_t size) {
    static const unsigned char wpaVendor[] = {0x00, 0x50, 0xF2, 0x01};
    if (id == RsnElement)
      mode = EncryptionMode::Wpa2;
    else if (id == VendorElement && size >= sizeof(wpaVendor) &&
             memcmp(data, wpaVendor, sizeof(wpaVendor)) == 0 && mode != EncryptionMode::Wpa2)
      mode = EncryptionMode::Wpa;
    return true;
  });
  return mode;
}

bool ParseInterface(const nlmsghdr* message, InterfaceRecord& record)
{
  nlattr* attributes[NL80211_ATTR_MAX + 1] = {};
  if (!ParseAttributes(message, NL80211_ATTR_IFINDEX, NLA_U32, attributes))
    return false;
  record.index = nla_get_u32(attributes[NL80211_ATTR_IFINDEX]);
  record.essId.clear();
  if (const nlattr* ssid = attributes[NL80211_ATTR_SSID])
    record.essId = EssIdText(static_cast<const unsigned char*>(nla_data(ssid)),
                             static_cast<size_t>(nla_len(ssid)));
  return true;
}

bool ParseBss(const nlmsghdr* message, BssRecord& record)
{
  nlattr* attributes[NL80211_ATTR_MAX + 1] = {};
  if (!ParseAttributes(message, NL80211_ATTR_BSS, NLA_NESTED, attributes))
    return false;

  nla_policy bssPolicy[NL80211_BSS_MAX + 1] = {};
  bssPolicy[NL80211_BSS_FREQUENCY].type = NLA_U32;
  bssPolicy[NL80211_BSS_FREQUENCY_OFFSET].type = NLA_U32;
  bssPolicy[NL80211_BSS_SIGNAL_MBM].type = NLA_U32;
  bssPolicy[NL80211_BSS_CAPABILITY].type = NLA_U16;
  bssPolicy[NL80211_BSS_STATUS].type = NLA_U32;
  nlattr* bss[NL80211_BSS_MAX + 1] = {};
  if (nla_parse_nested(bss, NL80211_BSS_MAX, attributes[NL80211_ATTR_BSS], bssPolicy) < 0 ||
      bss[NL80211_BSS_BSSID] == nullptr || nla_len(bss[NL80211_BSS_BSSID]) != 6)
    return false;

  record = BssRecord{};
  const auto* bssid = static_cast<const unsigned char*>(nla_data(bss[NL80211_BSS_BSSID]));
  record.point.macAddress = TextUtils::Format("%02x-%02x-%02x-%02x-%02x-%02x", bssid[0], bssid[1],
                                              bssid[2], bssid[3], bssid[4], bssid[5]);
  if (bss[NL80211_BSS_FREQUENCY] != nullptr)
    record.point.channel = ChannelOfFrequency(
        nla_get_u32(bss[NL80211_BSS_FREQUENCY]),
        bss[NL80211_BSS_FREQUENCY_OFFSET] ? nla_get_u32(bss[NL80211_BSS_FREQUENCY_OFFSET]) : 0);
  if (bss[NL80211_BSS_SIGNAL_MBM] != nullptr)
    record.point.signal = static_cast<int32_t>(nla_get_u32(bss[NL80211_BSS_SIGNAL_MBM])) / 100;
  record.associated = bss[NL80211_BSS_STATUS] != nullptr &&
                      nla_get_u32(bss[NL80211_BSS_STATUS]) == NL80211_BSS_STATUS_ASSOCIATED;

  // The probe response's elements, else the beacon's.
  const nlattr* elements = bss[NL80211_BSS_INFORMATION_ELEMENTS];
  if (elements == nullptr)
    elements = bss[NL80211_BSS_BEACON_IES];
  const unsigned char* data = nullptr;
  size_t length = 0;
  if (elements != nullptr)
  {
    data = static_cast<const unsigned char*>(nla_data(elements));
    length = static_cast<size_t>(nla_len(elements));
  }
  ForEachElement(data, length, [&](unsigned char id, const unsigned char* value, size_t size) {
    if (id != SsidElement)
      return true;
    record.point.essId = EssIdText(value, size);
    return false;
  });
  const bool privacy = bss[NL80211_BSS_CAPABILITY] != nullptr &&
                       (nla_get_u16(bss[NL80211_BSS_CAPABILITY]) & PrivacyCapability) != 0;
  record.encryption = EncryptionOfElements(data, length, privacy);
  return true;
}

struct CClient::Socket
{
  nl_sock* handle = nullptr;
};

CClient::CClient()
{
  nl_sock* handle = nl_socket_alloc();
  if (handle == nullptr)
    return;
  if (genl_connect(handle) != 0 || (m_family = genl_ctrl_resolve(handle, NL80211_GENL_NAME)) < 0)
  {
    nl_socket_free(handle);
    return;
  }
  m_socket = new Socket{handle};
}

CClient::~CClient()
{
  if (m_socket != nullptr)
  {
    nl_socket_free(m_socket->handle);
    delete m_socket;
  }
}

bool CClient::Dump(int command, unsigned int index, bool (*parse)(const nlmsghdr*, void*),
                   void* out)
{
  if (m_socket == nullptr)
    return false;
  std::unique_ptr<nl_msg, void (*)(nl_msg*)> request(nlmsg_alloc(), nlmsg_free);
  if (!request ||
      genlmsg_put(request.get(), NL_AUTO_PORT, NL_AUTO_SEQ, m_family, 0, NLM_F_DUMP,
                  static_cast<uint8_t>(command), 0) == nullptr ||
      (index != 0 && nla_put_u32(request.get(), NL80211_ATTR_IFINDEX, index) != 0))
    return false;
  DumpState state{parse, out};
  std::unique_ptr<nl_cb, void (*)(nl_cb*)> callbacks(nl_cb_alloc(NL_CB_DEFAULT), nl_cb_put);
  if (!callbacks)
    return false;
  nl_cb_set(callbacks.get(), NL_CB_VALID, NL_CB_CUSTOM, OnValid, &state);
  nl_cb_err(callbacks.get(), NL_CB_CUSTOM, OnError, &state);
  if (nl_send_auto(m_socket->handle, request.get()) < 0)
    return false;
  // Ends at the dump's last message or its error; a receive failure too.
  if (nl_recvmsgs(m_socket->handle, callbacks.get()) < 0)
    return false;
  return !state.failed;
}

bool CClient::Interfaces(std::vector<InterfaceRecord>& interfaces)
{
  interfaces.clear();
  return Dump(NL80211_CMD_GET_INTERFACE, 0, ParseInto<InterfaceRecord, ParseInterface>,
              &interfaces);
}

bool CClient::ScanResults(unsigned int index, std::vector<BssRecord>& entries)
{
  entries.clear();
  return Dump(NL80211_CMD_GET_SCAN, index, ParseInto<BssRecord, ParseBss>, &entries);
}
} // namespace WLAN
