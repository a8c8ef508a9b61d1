/*
 * Checks how netlink replies about wireless networks turn into records, and how adapters answer
 * when there is no wireless support. NewMessage starts a reply, Elements packs the information
 * elements and ScanResult puts both together from a Bss; the parsers then read the finished
 * message through its header, with no socket involved. The last test goes through
 * CNetworkInterfaceWin32 instead and depends on the running kernel, so it skips itself where the
 * family exists.
 */
#include "network/Wlan.h"
#include "network/NetworkWin32.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>
#include <linux/nl80211.h>
#include <memory>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>

// The kernel's replies are built here as nl80211 would send them: this
// machine's kernel has no wireless devices and no nl80211 family to ask.

namespace
{
using Message = std::unique_ptr<nl_msg, void (*)(nl_msg*)>;

Message NewMessage(uint8_t command)
{
  // The pointer frees the message with nlmsg_free. Callers append their attributes after the
  // generic header, which is marked as one part of a multipart dump, as replies to a dump request
  // are.
  Message message(nlmsg_alloc(), nlmsg_free);
  genlmsg_put(message.get(), 0, 1, 0x1c, 0, NLM_F_MULTI, command, 1);
  return message;
}

std::string Elements(std::initializer_list<std::pair<int, std::string>> elements)
{
  // Each element is one byte of id, one byte of length and then the value: {0, "home"} becomes 00
  // 04 followed by the four letters. A value has to stay within 255 bytes for its length to fit;
  // the longest used here has 33.
  std::string bytes;
  for (const auto& [id, value] : elements)
  {
    bytes += static_cast<char>(id);
    bytes += static_cast<char>(value.size());
    bytes += value;
  }
  return bytes;
}

// The defaults describe an entry that parses: a six-byte BSSID, channel 6 and -55 dBm. A test
// names only the fields it changes, in the order they are declared here. An empty string or the
// default status leaves the attribute out of the message altogether, which is not the same as
// sending it empty.
struct Bss
{
  // Only labels a failing case; it is not put into the message.
  const char* what;
  std::string bssid = std::string("\x02\x11\x22\xAA\xBB\x0C", 6);
  uint32_t mhz = 2437;
  uint32_t offsetKhz = 0;
  // Hundredths of a dBm, so -5500 stands for -55 dBm.
  int32_t mbm = -5500;
  uint16_t capability = 0;
  uint32_t status = 0xFFFFFFFF; // none sent
  std::string probeElements{};
  std::string beaconElements{};
};

Message ScanResult(const Bss& bss)
{
  Message message = NewMessage(NL80211_CMD_NEW_SCAN_RESULTS);
  nl_msg* m = message.get();
  nla_put_u32(m, NL80211_ATTR_IFINDEX, 7);
  // The interface index stays outside the nest and everything about the network goes inside it.
  // The nest's length is written by nla_nest_end, so that call has to come after the last inner
  // attribute.
  nlattr* nest = nla_nest_start(m, NL80211_ATTR_BSS);
  if (!bss.bssid.empty())
    nla_put(m, NL80211_BSS_BSSID, static_cast<int>(bss.bssid.size()), bss.bssid.data());
  nla_put_u32(m, NL80211_BSS_FREQUENCY, bss.mhz);
  if (bss.offsetKhz != 0)
    nla_put_u32(m, NL80211_BSS_FREQUENCY_OFFSET, bss.offsetKhz);
  // The signal is signed but travels as its 32-bit pattern: -5500 is put as 4294961796.
  nla_put_u32(m, NL80211_BSS_SIGNAL_MBM, static_cast<uint32_t>(bss.mbm));
  nla_put_u16(m, NL80211_BSS_CAPABILITY, bss.capability);
  if (bss.status != 0xFFFFFFFF)
    nla_put_u32(m, NL80211_BSS_STATUS, bss.status);
  if (!bss.probeElements.empty())
    nla_put(m, NL80211_BSS_INFORMATION_ELEMENTS, static_cast<int>(bss.probeElements.size()),
            bss.probeElements.data());
  if (!bss.beaconElements.empty())
    nla_put(m, NL80211_BSS_BEACON_IES, static_cast<int>(bss.beaconElements.size()),
            bss.beaconElements.data());
  nla_nest_end(m, nest);
  return message;
}

// These strings contain zero bytes, so the lengths are given explicitly; without them each would
// end at its first zero. The two vendor values share their first three bytes and differ from the
// fourth on.
const std::string Rsn("\x01\x00\x00\x0f\xac\x04\x01\x00\x00\x0f\xac\x04\x01\x00\x00\x0f\xac\x02",
                      18);
const std::string WpaVendor("\x00\x50\xf2\x01\x01\x00", 6);
const std::string OtherVendor("\x00\x50\xf2\x04\x10\x4a", 6);
} // namespace

// Channels of the table only; the frequency is rounded to whole MHz first.
TEST(WlanTest, ChannelsComeFromTheCentreFrequency)
{
  // Channel 0 means the frequency is not in the table, even where it fits the 5 MHz spacing, as
  // 5170 and 5830 do. The offset decides the rounding: 2411 MHz and 600 kHz becomes 2412, channel
  // 1, while 400 kHz leaves 2411, channel 0. Exactly half rounds up, so 5179 and 500 kHz gives
  // 5180, channel 36.
  const struct
  {
    unsigned int mhz;
    unsigned int offsetKhz;
    int channel;
  } cases[] = {
      {2412, 0, 1},  {2437, 0, 6},   {2472, 0, 13},  {2467, 0, 12},   {2477, 0, 0},
      {2484, 0, 14}, {2413, 0, 0},   {5170, 0, 0},   {5180, 0, 36},   {5210, 0, 42},
      {5250, 0, 50}, {5320, 0, 64},  {5745, 0, 149}, {5760, 0, 152},  {5825, 0, 165},
      {5830, 0, 0},  {2411, 600, 1}, {2411, 400, 0}, {5179, 500, 36}, {0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.channel, WLAN::ChannelOfFrequency(c.mhz, c.offsetKhz))
        << c.mhz << "+" << c.offsetKhz;
}

// One scan entry as an access point: the name from its elements, the BSSID
// in lower case with dashes, dBm, channel, and the security announced.
TEST(WlanTest, ScanEntriesBecomeAccessPoints)
{
  const struct
  {
    Bss bss;
    // The name is cut at 32 bytes, so 33 give 32. In the truncated element the length says 32 but
    // five bytes follow, which leaves the name empty. When a later element is the broken one, the
    // name already read is kept.
    std::string essId;
    int channel;
    // The fraction is dropped towards zero: -4250 gives -42, not -43.
    int signal;
    // Being authenticated is not enough, and an entry without a status counts as not connected.
    bool associated;
    // RSN wins over WPA even when the WPA element comes first, and either wins over the privacy
    // bit 0x0010. That bit alone means WEP; without any of them the network is open. An RSN
    // element cut short counts as absent.
    EncryptionMode encryption;
  } cases[] = {
      {{.what = "WPA2, connected",
        .mhz = 2412,
        .mbm = -4250,
        .capability = 0x0411,
        .status = NL80211_BSS_STATUS_ASSOCIATED,
        .probeElements = Elements({{0, "home"}, {1, "\x82\x84"}, {48, Rsn}})},
       "home",
       1,
       -42,
       true,
       EncryptionMode::Wpa2},
      {{.what = "WPA, beacon only",
        .mhz = 2484,
        .capability = 0x0010,
        .beaconElements = Elements({{0, "cafe"}, {221, OtherVendor}, {221, WpaVendor}})},
       "cafe",
       14,
       -55,
       false,
       EncryptionMode::Wpa},
      {{.what = "WPA and RSN",
        .mhz = 5180,
        .probeElements = Elements({{0, "both"}, {221, WpaVendor}, {48, Rsn}})},
       "both",
       36,
       -55,
       false,
       EncryptionMode::Wpa2},
      {{.what = "privacy bit alone",
        .mhz = 5170,
        .capability = 0x0010,
        .probeElements = Elements({{0, "old"}})},
       "old",
       0,
       -55,
       false,
       EncryptionMode::Wep},
      {{.what = "open",
        .mbm = -9000,
        .status = NL80211_BSS_STATUS_AUTHENTICATED,
        .probeElements = Elements({{0, "open"}, {3, "\x06"}})},
       "open",
       6,
       -90,
       false,
       EncryptionMode::None},
      {{.what = "probe elements before the beacon's",
        .probeElements = Elements({{0, "probe"}}),
        .beaconElements = Elements({{0, "beacon"}})},
       "probe",
       6,
       -55,
       false,
       EncryptionMode::None},
      {{.what = "hidden network", .probeElements = Elements({{0, ""}})},
       "",
       6,
       -55,
       false,
       EncryptionMode::None},
      {{.what = "the SSID element is not first",
        .probeElements = Elements({{1, "\x82"}, {0, "later"}})},
       "later",
       6,
       -55,
       false,
       EncryptionMode::None},
      // Length-counted bytes: a zero byte does not end the name.
      {{.what = "zero byte inside", .probeElements = Elements({{0, std::string("a\0b", 3)}})},
       std::string("a\0b", 3),
       6,
       -55,
       false,
       EncryptionMode::None},
      {{.what = "33 bytes", .probeElements = Elements({{0, std::string(33, 'x')}})},
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
       6,
       -55,
       false,
       EncryptionMode::None},
      // An element running past the end is never read.
      {{.what = "truncated element", .probeElements = std::string("\x00\x20short", 7)},
       "",
       6,
       -55,
       false,
       EncryptionMode::None},
      {{.what = "truncated RSN after the name",
        .probeElements = Elements({{0, "cut"}}) + std::string("\x30\x14\x01\x00", 4)},
       "cut",
       6,
       -55,
       false,
       EncryptionMode::None},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.bss.what);
    // The header points into the message, so the message has to outlive the parsing.
    const Message message = ScanResult(c.bss);
    WLAN::BssRecord record;
    ASSERT_TRUE(WLAN::ParseBss(nlmsg_hdr(message.get()), record));
    EXPECT_EQ(c.essId, record.point.essId);
    EXPECT_EQ("02-11-22-aa-bb-0c", record.point.macAddress);
    EXPECT_EQ(c.channel, record.point.channel);
    EXPECT_EQ(c.signal, record.point.signal);
    // The mode is reported in record.encryption; the field of the same name inside point stays 0.
    EXPECT_EQ(0, record.point.encryption);
    EXPECT_EQ(c.associated, record.associated);
    EXPECT_EQ(c.encryption, record.encryption);
  }
}

// A name that is not UTF-8 is converted, never passed on raw; an entry
// without a six-byte BSSID is no access point.
TEST(WlanTest, BadNamesAndEntriesAreRefused)
{
  Bss latin{.what = "Latin-1", .probeElements = Elements({{0, "caf\xE9"}})};
  WLAN::BssRecord record;
  // The temporary message lives until the end of the whole expression, long enough for ParseBss to
  // read it.
  ASSERT_TRUE(WLAN::ParseBss(nlmsg_hdr(ScanResult(latin).get()), record));
  EXPECT_EQ("caf\xC3\xA9", record.point.essId);

  // Zero, five and seven bytes surround the only valid length, six. For the empty one ScanResult
  // sends no BSSID attribute.
  for (const std::string& bssid : {std::string(), std::string("\x02\x11\x22\xAA\xBB", 5),
                                   std::string("\x02\x11\x22\xAA\xBB\x0C\x0D", 7)})
  {
    Bss bss{.what = "bssid", .bssid = bssid, .probeElements = Elements({{0, "x"}})};
    EXPECT_FALSE(WLAN::ParseBss(nlmsg_hdr(ScanResult(bss).get()), record)) << bssid.size();
  }
  Message noBss = NewMessage(NL80211_CMD_NEW_SCAN_RESULTS);
  nla_put_u32(noBss.get(), NL80211_ATTR_IFINDEX, 7);
  EXPECT_FALSE(WLAN::ParseBss(nlmsg_hdr(noBss.get()), record));
  // A frequency too short for its type makes the entry unreadable.
  Message shortFrequency = NewMessage(NL80211_CMD_NEW_SCAN_RESULTS);
  nlattr* nest = nla_nest_start(shortFrequency.get(), NL80211_ATTR_BSS);
  nla_put(shortFrequency.get(), NL80211_BSS_BSSID, 6, "\x02\x11\x22\xAA\xBB\x0C");
  // Two bytes where the attribute needs four. The BSSID is valid, so the frequency alone causes
  // the refusal.
  nla_put_u16(shortFrequency.get(), NL80211_BSS_FREQUENCY, 2412);
  nla_nest_end(shortFrequency.get(), nest);
  EXPECT_FALSE(WLAN::ParseBss(nlmsg_hdr(shortFrequency.get()), record));
}

// The interface dump names each interface by index, with the network it is
// connected to.
TEST(WlanTest, InterfaceMessagesGiveIndexAndNetwork)
{
  Message connected = NewMessage(NL80211_CMD_NEW_INTERFACE);
  nla_put_u32(connected.get(), NL80211_ATTR_IFINDEX, 7);
  nla_put_string(connected.get(), NL80211_ATTR_IFNAME, "wlan0");
  nla_put(connected.get(), NL80211_ATTR_SSID, 5, "ho\0me");
  WLAN::InterfaceRecord record;
  ASSERT_TRUE(WLAN::ParseInterface(nlmsg_hdr(connected.get()), record));
  EXPECT_EQ(7u, record.index);
  EXPECT_EQ(std::string("ho\0me", 5), record.essId);

  Message idle = NewMessage(NL80211_CMD_NEW_INTERFACE);
  nla_put_u32(idle.get(), NL80211_ATTR_IFINDEX, 9);
  // The record still holds the first network's name, so the empty name expected below shows that
  // parsing clears it.
  ASSERT_TRUE(WLAN::ParseInterface(nlmsg_hdr(idle.get()), record));
  EXPECT_EQ(9u, record.index);
  EXPECT_EQ("", record.essId);

  // A name does not replace the index: without one, or with one of two bytes as below, the message
  // is refused.
  Message nameless = NewMessage(NL80211_CMD_NEW_INTERFACE);
  nla_put_string(nameless.get(), NL80211_ATTR_IFNAME, "wlan1");
  EXPECT_FALSE(WLAN::ParseInterface(nlmsg_hdr(nameless.get()), record));
  Message shortIndex = NewMessage(NL80211_CMD_NEW_INTERFACE);
  nla_put_u16(shortIndex.get(), NL80211_ATTR_IFINDEX, 7);
  EXPECT_FALSE(WLAN::ParseInterface(nlmsg_hdr(shortIndex.get()), record));
}

// A wired adapter answers without asking nl80211 and logs nothing; a
// wireless one on a kernel without nl80211 logs each failure and answers
// empty.
TEST(WlanTest, AdaptersWithoutTheWirelessFamily)
{
  if (WLAN::CClient().IsOpen())
    GTEST_SKIP() << "this kernel has nl80211";
  testsupport::CLogCapture log;
  AdapterRecord adapter;
  adapter.name = "wl0";
  adapter.index = 3;
  adapter.up = true;
  adapter.address = "192.0.2.20";
  CNetworkInterfaceWin32 wired(adapter);
  NetworkAssignment assignment{};
  // The stale name and the WPA mode show that GetSettings overwrites both even when it has nothing
  // to report.
  std::string address, mask, gateway, essId = "stale", key;
  EncryptionMode encryption = EncryptionMode::Wpa;
  EXPECT_EQ("", wired.GetCurrentWirelessEssId());
  EXPECT_TRUE(wired.GetAccessPoints().empty());
  wired.GetSettings(assignment, address, mask, gateway, essId, key, encryption);
  EXPECT_EQ("", essId);
  EXPECT_EQ(EncryptionMode::None, encryption);
  // Has to come before the wireless adapter is asked, because its failures go to the same log.
  EXPECT_FALSE(log.Has("ERROR"));

  adapter.wireless = true;
  CNetworkInterfaceWin32 wireless(adapter);
  EXPECT_EQ("", wireless.GetCurrentWirelessEssId());
  EXPECT_TRUE(log.Has("CNetworkInterfaceWin32::GetCurrentWirelessEssId: Can't open wlan handle"));
  EXPECT_TRUE(wireless.GetAccessPoints().empty());
  EXPECT_TRUE(log.Has("Could not load the client WLAN API"));
  // The wired call emptied the name, so it is set again to show that the failing path clears it
  // too.
  essId = "stale";
  wireless.GetSettings(assignment, address, mask, gateway, essId, key, encryption);
  EXPECT_EQ("", essId);
  EXPECT_EQ(EncryptionMode::None, encryption);
  EXPECT_TRUE(log.Has("CNetworkInterfaceWin32::GetSettings: Can't open wlan handle"));
}
