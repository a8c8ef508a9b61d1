#pragma once

// Wireless networks through the kernel's nl80211 family (libnl-genl): the
// interfaces nl80211 knows, the network each is connected to, and the
// networks its last scan saw.

#include "network/Network.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct nlmsghdr;

namespace WLAN
{
// One wireless interface as nl80211 reports it.
struct InterfaceRecord
{
  unsigned int index = 0;
  // The network the interface is connected to; empty when none.
  std::string essId;
};

// One entry of a scan result.
struct BssRecord
{
  CWlanAccessPoint point;
  bool associated = false;
  // Of the network's security, as the connection would use it.
  EncryptionMode encryption = EncryptionMode::None;
};

// The channel of a centre frequency rounded to whole MHz; 0 for one outside
// the table.
int ChannelOfFrequency(unsigned int mhz, unsigned int offsetKhz = 0);

// Length-counted SSID bytes (at most 32 taken) as UTF-8; bytes after a zero
// byte are kept.
std::string EssIdText(const unsigned char* bytes, size_t length);

// The security a network's information elements and privacy bit announce.
EncryptionMode EncryptionOfElements(const unsigned char* elements, size_t length, bool privacy);

// One NL80211_CMD_NEW_INTERFACE message; false when it names no interface.
bool ParseInterface(const nlmsghdr* message, InterfaceRecord& record);
// One NL80211_CMD_NEW_SCAN_RESULTS message; false when it holds no BSS.
bool ParseBss(const nlmsghdr* message, BssRecord& record);

// A connection to nl80211, for the time of one call.
class CClient
{
public:
  CClient();
  ~CClient();
  CClient(const CClient&) = delete;
  CClient& operator=(const CClient&) = delete;

  // False when the kernel has no nl80211 or it cannot be reached.
  bool IsOpen() const { return m_socket != nullptr; }
  // Every wireless interface; false when the kernel did not answer.
  bool Interfaces(std::vector<InterfaceRecord>& interfaces);
  // The last scan results of one interface; false when the kernel did not
  // answer.
  bool ScanResults(unsigned int index, std::vector<BssRecord>& entries);

private:
  struct Socket;
  bool Dump(int command, unsigned int index, bool (*parse)(const nlmsghdr*, void*), void* out);

  Socket* m_socket = nullptr;
  int m_family = -1;
};
} // namespace WLAN
