/*
 * Reads the machine's interfaces through getifaddrs and rtnetlink and serves them from a snapshot
 * that is replaced once it is five seconds old. Rebuild fills a new snapshot under m_section and
 * publishes it with a new generation number. GetInterfaceList copies the list out under that lock,
 * while the name and subnet tests read a copy of the pointer kept per thread and take the lock
 * when generation or age says it is out of date. With the coarse clock a watcher thread raises the
 * age flag, which spares those tests the clock reading. Ping, hardware address and settings
 * queries ask the system afresh.
 */
#include "network/NetworkWin32.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "network/Wlan.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <pthread.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace
{
constexpr auto RebuildAge = std::chrono::seconds(5);
constexpr size_t MaxResolvSize = 64 * 1024;
constexpr size_t MaxNameServers = 16;

// Takes the address in network byte order, as the socket structures hold it.
std::string Dotted(const in_addr& address)
{
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof(text));
  return text;
}

// Every message of one rtnetlink dump request; false when the kernel could
// not be asked.
bool NetlinkDump(uint16_t type, unsigned char family,
                 const std::function<void(const nlmsghdr*)>& onMessage)
{
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0)
    return false;
  struct
  {
    nlmsghdr header;
    rtgenmsg body;
  } request{};
  request.header.nlmsg_len = sizeof(request);
  request.header.nlmsg_type = type;
  // NLM_F_DUMP asks for every object of the type; the kernel answers in several messages, ended by
  // NLMSG_DONE.
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.body.rtgen_family = family;
  bool ok = send(fd, &request, sizeof(request), 0) == static_cast<ssize_t>(sizeof(request));
  // The buffer is read as nlmsghdr below, so it needs that type's alignment.
  alignas(nlmsghdr) char buffer[16384];
  // A request that was not sent gets no answer, so the loop is skipped and false returned.
  bool done = !ok;
  while (!done)
  {
    pollfd entry{fd, POLLIN, 0};
    // The limit of two seconds per wait keeps a missing answer from blocking the caller for good.
    // Messages passed on before a failure are not taken back, so a caller can hold part of a dump.
    if (poll(&entry, 1, 2000) <= 0)
    {
      ok = false;
      break;
    }
    const ssize_t length = recv(fd, buffer, sizeof(buffer), 0);
    if (length <= 0)
    {
      ok = false;
      break;
    }
    int remaining = static_cast<int>(length);
    // One datagram can carry several messages; remaining counts down the bytes that are left of
    // it.
    for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(message, remaining);
         message = NLMSG_NEXT(message, remaining))
    {
      if (message->nlmsg_type == NLMSG_DONE)
      {
        done = true;
        break;
      }
      if (message->nlmsg_type == NLMSG_ERROR)
      {
        ok = false;
        done = true;
        break;
      }
      // The message lies in the buffer that the next recv overwrites, so the callback must copy
      // what it wants to keep.
      onMessage(message);
    }
  }
  close(fd);
  return ok;
}

// Gateway of each interface index from the main table's default routes.
std::map<unsigned int, std::string> ReadDefaultGateways()
{
  std::map<unsigned int, std::string> gateways;
  NetlinkDump(RTM_GETROUTE, AF_INET, [&](const nlmsghdr* message) {
    if (message->nlmsg_type != RTM_NEWROUTE)
      return;
    const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(message));
    // A destination length of 0 marks a default route. Other tables are left out, as they may hold
    // routes for special rules.
    if (route->rtm_family != AF_INET || route->rtm_dst_len != 0 ||
        route->rtm_table != RT_TABLE_MAIN)
      return;
    int length = static_cast<int>(RTM_PAYLOAD(message));
    unsigned int oif = 0;
    const in_addr* gateway = nullptr;
    for (auto* attr = RTM_RTA(route); RTA_OK(attr, length); attr = RTA_NEXT(attr, length))
    {
      if (attr->rta_type == RTA_OIF && RTA_PAYLOAD(attr) >= sizeof(uint32_t))
        memcpy(&oif, RTA_DATA(attr), sizeof(uint32_t));
      else if (attr->rta_type == RTA_GATEWAY && RTA_PAYLOAD(attr) >= sizeof(in_addr))
        gateway = static_cast<const in_addr*>(RTA_DATA(attr));
    }
    // The first default route met for an interface wins. Index 0 stands for none, since interface
    // indexes start at 1, and a route without a gateway is passed over.
    if (gateway != nullptr && oif != 0 && gateways.count(oif) == 0)
      gateways[oif] = Dotted(*gateway);
  });
  return gateways;
}

// Interface indexes whose first IPv4 address is not permanent, so came from
// a lease.
std::map<unsigned int, bool> ReadDynamicAddresses()
{
  std::map<unsigned int, bool> dynamic;
  NetlinkDump(RTM_GETADDR, AF_INET, [&](const nlmsghdr* message) {
    if (message->nlmsg_type != RTM_NEWADDR)
      return;
    const auto* address = static_cast<const ifaddrmsg*>(NLMSG_DATA(message));
    // The first address reported for an index decides; further addresses of the interface don't
    // change it.
    if (dynamic.count(address->ifa_index) == 0)
      dynamic[address->ifa_index] = (address->ifa_flags & IFA_F_PERMANENT) == 0;
  });
  return dynamic;
}

// The interface name as UTF-8, no longer than the kernel allows.
std::string AdapterName(const char* name)
{
  // strnlen bounds the read in case the name fills the field without a terminator.
  std::string text(name, strnlen(name, IFNAMSIZ));
  std::string utf8;
  CCharsetConverter::UnknownToUtf8(text, utf8);
  return utf8;
}

// The Internet checksum: the ones' complement of the sum of big-endian 16-bit words, returned in
// network byte order. Bytes 08 00 00 01 sum to 0x0801 and give 0xF7FE. The checksum field inside
// data must be zero during the call.
uint16_t Checksum(const unsigned char* data, size_t length)
{
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < length; i += 2)
    sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  // An odd last byte counts as the high half of a word whose low half is zero.
  if (length % 2 != 0)
    sum += static_cast<uint32_t>(data[length - 1] << 8);
  // Adds the carries back in until the sum fits 16 bits: 0x1FFFE becomes 0xFFFE + 1 = 0xFFFF.
  while (sum >> 16)
    sum = (sum & 0xFFFF) + (sum >> 16);
  return htons(static_cast<uint16_t>(~sum));
}
} // namespace

CNetworkInterfaceWin32::CNetworkInterfaceWin32(AdapterRecord adapter)
    : m_adapter(std::move(adapter))
{
  // Parses the dotted texts once, so later calls just copy numbers. The base class must be named:
  // a plain call would reach this class's own GetIPv4, which reads the very members being set.
  m_ipv4Valid = CNetworkInterface::GetIPv4(m_address4, m_netmask4);
}

bool CNetworkInterfaceWin32::GetIPv4(uint32_t& address, uint32_t& netmask) const
{
  address = m_address4;
  netmask = m_netmask4;
  return m_ipv4Valid;
}

std::string CNetworkInterfaceWin32::GetName() const
{
  return m_adapter.name;
}

bool CNetworkInterfaceWin32::IsConnected() const
{
  return m_adapter.up && m_adapter.address != "0.0.0.0";
}

std::string CNetworkInterfaceWin32::GetMacAddress() const
{
  const unsigned char* m = m_adapter.mac;
  return TextUtils::Format("%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
}

void CNetworkInterfaceWin32::GetMacAddressRaw(unsigned char rawMac[6]) const
{
  memcpy(rawMac, m_adapter.mac, 6);
}

// Provokes address resolution with a datagram, then reads the kernel's neighbour table up to 20
// times with pauses of 50 ms, so about a second passes before it gives up. mac is written on
// success and otherwise left alone.
bool CNetworkInterfaceWin32::GetHostMacAddress(uint32_t address, std::string& mac) const
{
  static const char* const function = "CNetworkInterfaceWin32::GetHostMacAddress";
  // One datagram makes the kernel resolve the neighbour; the table then has it.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd >= 0)
  {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(9);
    target.sin_addr.s_addr = address;
    // The result is ignored, because the table read below decides. MSG_DONTWAIT keeps the call
    // from blocking.
    sendto(fd, "", 0, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&target), sizeof(target));
    close(fd);
  }
  for (int attempt = 0; attempt < 20; ++attempt)
  {
    // -1 means no entry yet, 6 an address in found, and any other value an entry with an address
    // of another length.
    int length = -1;
    unsigned char found[6] = {};
    NetlinkDump(RTM_GETNEIGH, AF_INET, [&](const nlmsghdr* message) {
      // Once an address is found the rest of the dump is read but ignored.
      if (message->nlmsg_type != RTM_NEWNEIGH || length == 6)
        return;
      const auto* neighbour = static_cast<const ndmsg*>(NLMSG_DATA(message));
      // The same address can be known on another interface, so the index must match too. Entries
      // in these states hold no resolved address.
      if (neighbour->ndm_ifindex != static_cast<int>(m_adapter.index) ||
          (neighbour->ndm_state & (NUD_INCOMPLETE | NUD_FAILED | NUD_NOARP)) != 0)
        return;
      // RTM_PAYLOAD subtracts the size of an rtmsg; an ndmsg is 12 bytes as well, so the length is
      // right for these attributes.
      int payload = static_cast<int>(RTM_PAYLOAD(message));
      bool match = false;
      int lladdrLength = -1;
      const unsigned char* lladdr = nullptr;
      for (auto* attr = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(neighbour) +
                                                        NLMSG_ALIGN(sizeof(ndmsg)));
           RTA_OK(attr, payload); attr = RTA_NEXT(attr, payload))
      {
        if (attr->rta_type == NDA_DST && RTA_PAYLOAD(attr) == sizeof(uint32_t))
          match = memcmp(RTA_DATA(attr), &address, sizeof(uint32_t)) == 0;
        else if (attr->rta_type == NDA_LLADDR)
        {
          lladdrLength = static_cast<int>(RTA_PAYLOAD(attr));
          lladdr = static_cast<const unsigned char*>(RTA_DATA(attr));
        }
      }
      // Judged after the loop, since the two attributes may come in either order.
      if (match && lladdr != nullptr)
      {
        length = lladdrLength;
        if (length == 6)
          memcpy(found, lladdr, 6);
      }
    });
    if (length == 6)
    {
      mac = TextUtils::Format("%02X:%02X:%02X:%02X:%02X:%02X", found[0], found[1], found[2],
                              found[3], found[4], found[5]);
      return true;
    }
    // Another length won't change by waiting, so this ends the attempts at once.
    if (length >= 0)
    {
      CLog::Log(LOGERROR,
                "%s - SendArp completed successfully, but mac address has length != 6 (%d)",
                function, length);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  CLog::Log(LOGERROR, "%s - SendArp failed with error (%d)", function, EHOSTUNREACH);
  return false;
}

namespace
{
// The network this interface is connected to: the name nl80211 keeps for the
// connection, else the associated entry of the last scan. Failures are
// logged for function and leave the outputs alone.
void ConnectedNetwork(unsigned int index, const char* function, std::string& essId,
                      EncryptionMode& encryption)
{
  WLAN::CClient client;
  if (!client.IsOpen())
  {
    CLog::Log(LOGERROR, "%s: Can't open wlan handle", function);
    return;
  }
  std::vector<WLAN::InterfaceRecord> interfaces;
  std::vector<WLAN::BssRecord> entries;
  if (!client.Interfaces(interfaces))
  {
    CLog::Log(LOGERROR, "%s: Can't query wlan interface", function);
    return;
  }
  const auto record = std::find_if(
      interfaces.begin(), interfaces.end(),
      [index](const WLAN::InterfaceRecord& entry) { return entry.index == index; });
  if (record == interfaces.end())
    return;
  if (!client.ScanResults(index, entries))
  {
    CLog::Log(LOGERROR, "%s: Can't query wlan interface", function);
    return;
  }
  // Written after the last query that can fail, which is what leaves the outputs alone on failure.
  // The name kept for the connection comes first; the scan entry fills in when that is empty.
  essId = record->essId;
  for (const WLAN::BssRecord& entry : entries)
  {
    if (!entry.associated)
      continue;
    if (essId.empty())
      essId = entry.point.essId;
    encryption = entry.encryption;
    break;
  }
}
} // namespace

// Gives an empty name for an interface that isn't wireless, and also when the query fails. The
// encryption that ConnectedNetwork reports is dropped.
std::string CNetworkInterfaceWin32::GetCurrentWirelessEssId() const
{
  static const char* const function = "CNetworkInterfaceWin32::GetCurrentWirelessEssId";
  std::string essId;
  if (!IsWireless())
    return essId;
  EncryptionMode encryption = EncryptionMode::None;
  ConnectedNetwork(m_adapter.index, function, essId, encryption);
  return essId;
}

// Opens a client for each call and returns the last scan's entries for this interface. An empty
// list can mean a wired interface, a failed query or no network in sight.
std::vector<CWlanAccessPoint> CNetworkInterfaceWin32::GetAccessPoints() const
{
  std::vector<CWlanAccessPoint> points;
  if (!IsWireless())
    return points;
  WLAN::CClient client;
  if (!client.IsOpen())
  {
    CLog::Log(LOGERROR, "Could not load the client WLAN API");
    return points;
  }
  std::vector<WLAN::InterfaceRecord> interfaces;
  if (!client.Interfaces(interfaces) || interfaces.empty())
  {
    CLog::Log(LOGERROR, "Failed to get the list of interfaces");
    return points;
  }
  std::vector<WLAN::BssRecord> entries;
  for (const WLAN::InterfaceRecord& record : interfaces)
  {
    // Other interfaces are passed over by index; ScanResults runs for the matching one alone.
    if (record.index != m_adapter.index || !client.ScanResults(record.index, entries))
      continue;
    for (WLAN::BssRecord& entry : entries)
    {
      // What a scan reports of the security is not the connection's.
      entry.point.encryption = 0;
      points.push_back(std::move(entry.point));
    }
    break;
  }
  return points;
}

// Reads the adapters anew instead of answering from the snapshot in m_adapter, so a change shows
// at once. The defaults are set first: an interface that has since gone is reported as Disabled
// with zero addresses. The key stays empty, as nothing here reads it.
void CNetworkInterfaceWin32::GetSettings(NetworkAssignment& assignment, std::string& ipAddress,
                                         std::string& networkMask, std::string& defaultGateway,
                                         std::string& essId, std::string& key,
                                         EncryptionMode& encryption) const
{
  ipAddress = "0.0.0.0";
  networkMask = "0.0.0.0";
  defaultGateway = "0.0.0.0";
  essId.clear();
  key.clear();
  encryption = EncryptionMode::None;
  assignment = NetworkAssignment::Disabled;
  const auto dynamic = ReadDynamicAddresses();
  for (const AdapterRecord& adapter : CNetworkWin32::ReadAdapters())
  {
    if (adapter.index != m_adapter.index)
      continue;
    ipAddress = adapter.address;
    networkMask = adapter.netmask;
    defaultGateway = adapter.gateway;
    const auto it = dynamic.find(adapter.index);
    // Dhcp needs an entry that is marked dynamic; an adapter with any other outcome is reported as
    // Static.
    assignment = it != dynamic.end() && it->second ? NetworkAssignment::Dhcp
                                                   : NetworkAssignment::Static;
  }
  if (!IsWireless())
    return;
  static const char* const function = "CNetworkInterfaceWin32::GetSettings";
  ConnectedNetwork(m_adapter.index, function, essId, encryption);
}

// Builds the first snapshot, so m_snapshot is set before any other method runs. The order matters:
// m_coarseClock must be known before Rebuild, which reads the clock through it, and the watcher
// starts last, when m_watchedBuild holds the time of a real build.
CNetworkWin32::CNetworkWin32(Clock clock, std::string resolvConf)
    : m_clock(std::move(clock)), m_resolvConf(std::move(resolvConf))
{
  // target gives a pointer to the stored function if the clock holds a plain function of this
  // type, else null. Any clock but CoarseNow therefore runs without the watcher, and ages are then
  // taken from that clock.
  const auto* function = m_clock.target<std::chrono::steady_clock::time_point (*)()>();
  m_coarseClock = function != nullptr && *function == &CoarseNow;
  CScopedLock lock(m_section);
  Rebuild();
  if (m_coarseClock)
  {
    m_ageWatch = std::thread([this] { WatchAge(); });
    pthread_setname_np(m_ageWatch.native_handle(), "NetworkAge");
  }
}

// The flag is set under m_ageLock, so the watcher can't miss it between testing its condition and
// going to sleep. The join has to come before the members are destroyed, because the thread uses
// them; with another clock there is no thread to join.
CNetworkWin32::~CNetworkWin32()
{
  {
    std::lock_guard<std::mutex> lock(m_ageLock);
    m_stopping = true;
  }
  m_ageWake.notify_all();
  if (m_ageWatch.joinable())
    m_ageWatch.join();
  CScopedLock lock(m_section);
  m_snapshot.reset();
}

// Sleeps until the watched build is five seconds old, raises m_old, then sleeps until the next
// build. A build at 100 s raises the flag at 105 s, and without a rebuild the thread does not run
// again until it is stopped. m_ageLock is held except during the waits.
void CNetworkWin32::WatchAge()
{
  std::unique_lock<std::mutex> lock(m_ageLock);
  while (!m_stopping)
  {
    // Copied, so that a change of m_watchedBuild during a wait shows that a rebuild came in
    // between.
    const auto built = m_watchedBuild;
    // steady_clock and the coarse clock are the same clock.
    if (m_ageWake.wait_until(lock, built + RebuildAge,
                             [&] { return m_stopping || m_watchedBuild != built; }))
      continue;
    m_old.store(true, std::memory_order_release);
    m_ageWake.wait(lock, [&] { return m_stopping || m_watchedBuild != built; });
  }
}

// Works in three steps: link entries create one record per interface, address entries add the
// first IPv4 address and mask, and the routing table adds the gateway. The second step needs the
// name table that the first one fills. If getifaddrs fails the list is empty.
std::vector<AdapterRecord> CNetworkWin32::ReadAdapters()
{
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0)
    return {};
  // The link entries come with their index; the address entries are matched
  // to them by name.
  std::map<std::string, unsigned int> indexOf;
  std::map<unsigned int, AdapterRecord> byIndex;
  std::map<unsigned int, bool> haveAddress;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
  {
    if (entry->ifa_name == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0 ||
        entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET)
      continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_ifindex <= 0)
      continue;
    const unsigned int index = static_cast<unsigned int>(link->sll_ifindex);
    const std::string systemName(entry->ifa_name, strnlen(entry->ifa_name, IFNAMSIZ));
    indexOf[systemName] = index;
    AdapterRecord& adapter = byIndex[index];
    adapter.index = index;
    adapter.name = AdapterName(entry->ifa_name);
    // IFF_UP is the administrative state, IFF_RUNNING tells that the link is operational; both are
    // needed.
    adapter.up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
    // A hardware address of another length would not fit the six bytes, so mac then keeps its
    // initial value.
    if (link->sll_halen == 6)
      memcpy(adapter.mac, link->sll_addr, 6);
    struct stat info
    {};
    // The kernel shows this directory for wireless interfaces. The path needs the system's own
    // name, not the UTF-8 text made for display.
    adapter.wireless = stat(("/sys/class/net/" + systemName + "/wireless").c_str(), &info) == 0;
  }
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
  {
    if (entry->ifa_name == nullptr || entry->ifa_addr == nullptr ||
        entry->ifa_addr->sa_family != AF_INET)
      continue;
    const auto index = indexOf.find(
        std::string(entry->ifa_name, strnlen(entry->ifa_name, IFNAMSIZ)));
    // Loopback is missing from indexOf and drops out here, as does an address labelled like
    // "eth0:1", which has no link entry of that name. The map yields false for an index it hasn't
    // seen, so the first address is taken and later ones are skipped.
    if (index == indexOf.end() || haveAddress[index->second])
      continue;
    haveAddress[index->second] = true;
    AdapterRecord& adapter = byIndex[index->second];
    adapter.address = Dotted(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr);
    if (entry->ifa_netmask != nullptr)
      adapter.netmask = Dotted(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr);
  }
  freeifaddrs(list);

  const auto gateways = ReadDefaultGateways();
  std::vector<AdapterRecord> adapters;
  // The map is ordered by index, so the list comes out in ascending index order.
  for (auto& [index, adapter] : byIndex)
  {
    const auto gateway = gateways.find(index);
    if (gateway != gateways.end())
      adapter.gateway = gateway->second;
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

// Needs m_section held. A snapshot is filled completely before it is published and not changed
// afterwards, so threads that still hold the previous one can go on reading it.
void CNetworkWin32::Rebuild()
{
  // Shared by all objects of the class, so no two snapshots in the process have the same number.
  // The per-thread pointer in Current is shared by all objects too, and relies on this to tell
  // their snapshots apart.
  static std::atomic<uint64_t> generations{0};
  auto snapshot = std::make_shared<Snapshot>();
  // Taken before the system is read, so the time spent reading counts towards the age.
  snapshot->builtAt = Now();
  snapshot->hostNameValid = GetHostName(snapshot->hostName);
  for (AdapterRecord& adapter : ReadAdapters())
  {
    auto iface = std::make_shared<CNetworkInterfaceWin32>(std::move(adapter));
    Compared compared;
    compared.address = iface->GetCurrentIPAddress();
    // Prepares numbers and validity once per build, so a subnet test is just masks and
    // comparisons.
    compared.subnetValid = iface->IsConnected() &&
                           iface->GetIPv4(compared.address4, compared.netmask4);
    snapshot->compared.push_back(std::move(compared));
    snapshot->interfaces.push_back(std::move(iface));
  }
  snapshot->generation = ++generations;
  m_snapshot = std::move(snapshot);
  m_generation.store(m_snapshot->generation, std::memory_order_release);
  if (m_coarseClock)
  {
    {
      // The new build time and the cleared flag change together under m_ageLock, so the watcher
      // can't mark this build old on account of the previous one. The lock is taken inside
      // m_section; WatchAge never takes m_section, so the two can't wait for each other.
      std::lock_guard<std::mutex> lock(m_ageLock);
      m_watchedBuild = m_snapshot->builtAt;
      m_old.store(false, std::memory_order_release);
    }
    m_ageWake.notify_all();
  }
}

// Needs m_section held. Of several threads that find the snapshot old, the first one rebuilds and
// the others then see a young one. An age of exactly five seconds already counts as old.
void CNetworkWin32::RebuildWhenOld()
{
  if (Now() - m_snapshot->builtAt >= RebuildAge)
    Rebuild();
}

std::chrono::steady_clock::time_point CNetworkWin32::Now() const
{
  // Calls the coarse clock directly, which spares the indirection through std::function.
  return m_coarseClock ? CoarseNow() : m_clock();
}

std::vector<NetworkInterfacePtr> CNetworkWin32::GetInterfaceList()
{
  CScopedLock lock(m_section);
  RebuildWhenOld();
  return m_snapshot->interfaces;
}

// The reference points into this thread's own shared pointer. It stays valid until the same thread
// calls Current again, even if other threads rebuild meanwhile.
const CNetworkWin32::Snapshot& CNetworkWin32::Current()
{
  // The build this thread saw last, while it is this object's newest and
  // young enough: the tests run on every URL, so they spare the lock.
  thread_local std::shared_ptr<const Snapshot> seen;
  // Three reasons to refresh: nothing seen yet, a newer build or another object's snapshot, or
  // age. With the coarse clock the age is just the flag set by WatchAge.
  if (!seen || seen->generation != m_generation.load(std::memory_order_acquire) ||
      (m_coarseClock ? m_old.load(std::memory_order_acquire) : Now() - seen->builtAt >= RebuildAge))
  {
    CScopedLock lock(m_section);
    RebuildWhenOld();
    seen = m_snapshot;
  }
  return *seen;
}

// Gives the same answers as the base version, but from the snapshot, without copying the interface
// list or reading the host name.
bool CNetworkWin32::IsOwnName(const std::string& name)
{
  const Snapshot& snapshot = Current();
  if (snapshot.hostNameValid && TextUtils::EqualsNoCase(name, snapshot.hostName))
    return true;
  for (const Compared& iface : snapshot.compared)
  {
    if (iface.address == name)
      return true;
  }
  return false;
}

// Works on host byte order. subnetValid leaves out interfaces that were not connected or whose
// texts did not parse at the last build.
bool CNetworkWin32::IsOnOwnSubnet(uint32_t address)
{
  for (const Compared& iface : Current().compared)
  {
    if (iface.subnetValid && (iface.netmask4 & iface.address4) == (address & iface.netmask4))
      return true;
  }
  return false;
}

// May lag by up to one tick, which is little against an age of five seconds, and is cheaper to
// read than the exact clock.
std::chrono::steady_clock::time_point CNetworkWin32::CoarseNow()
{
  // steady_clock is CLOCK_MONOTONIC on Linux; this is that clock at its tick.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}

// Sends one echo request and waits until the matching reply arrives or the time is up. Replies
// that belong to others are skipped. The address is in network byte order, and the socket is
// closed on each way out after it was opened.
bool CNetworkWin32::PingHost(uint32_t address, unsigned int timeoutMs)
{
  static const char* const function = "CNetworkWin32::PingHost";
  // A datagram ICMP socket needs no privilege where the system allows it; a
  // raw one otherwise.
  bool raw = false;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0)
  {
    raw = true;
    fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  }
  if (fd < 0)
  {
    CLog::Log(LOGERROR, "%s - IcmpSendEcho failed - %s", function, strerror(errno));
    return false;
  }

  // Shared by all calls, so pings that run at the same time wait for different numbers; after
  // 65535 it goes on with 0.
  static std::atomic<uint16_t> sequence{0};
  const uint16_t identifier = static_cast<uint16_t>(getpid());
  const uint16_t seq = ++sequence;
  // Eight bytes of header and "poke" with its terminator make 13 bytes, an odd length that
  // Checksum pads.
  unsigned char request[sizeof(icmphdr) + 5] = {};
  auto* header = reinterpret_cast<icmphdr*>(request);
  header->type = ICMP_ECHO;
  header->un.echo.id = htons(identifier);
  header->un.echo.sequence = htons(seq);
  memcpy(request + sizeof(icmphdr), "poke", 5);
  // Comes last, as it covers the whole request, with the checksum field still zero from the
  // initialisation.
  header->checksum = Checksum(request, sizeof(request));

  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = address;
  bool replied = false;
  if (sendto(fd, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&target),
             sizeof(target)) < 0)
  {
    // No route to the target just means no reply, so it isn't logged.
    if (errno != EHOSTUNREACH && errno != ENETUNREACH)
      CLog::Log(LOGERROR, "%s - IcmpSendEcho failed - %s", function, strerror(errno));
    close(fd);
    return false;
  }

  // Fixed once before the loop, so neither signals nor foreign packets prolong the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!replied)
  {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      break;
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      break;
    unsigned char reply[256];
    sockaddr_in from{};
    socklen_t fromLength = sizeof(from);
    const ssize_t length = recvfrom(fd, reply, sizeof(reply), 0, reinterpret_cast<sockaddr*>(&from),
                                    &fromLength);
    if (length < 0)
      break;
    size_t offset = 0;
    // A raw socket delivers the IP header in front of the ICMP one. Its length field counts 32-bit
    // words: 5 means an offset of 20 bytes.
    if (raw)
    {
      if (length < static_cast<ssize_t>(sizeof(iphdr)))
        continue;
      offset = static_cast<size_t>(reinterpret_cast<const iphdr*>(reply)->ihl) * 4;
    }
    // The length is checked before the ICMP header is copied out. A raw socket also receives ICMP
    // packets from other hosts, so the sender must match.
    if (static_cast<size_t>(length) < offset + sizeof(icmphdr) || from.sin_addr.s_addr != address)
      continue;
    icmphdr answer;
    // Copied, because the header need not be aligned at this offset.
    memcpy(&answer, reply + offset, sizeof(answer));
    // The kernel matches a datagram socket's replies by its own identifier.
    if (answer.type == ICMP_ECHOREPLY && ntohs(answer.un.echo.sequence) == seq &&
        (!raw || ntohs(answer.un.echo.id) == identifier))
      replied = true;
  }
  close(fd);
  return replied;
}

// Collects the addresses of the nameserver lines in file order, up to 16. A file that is missing
// or empty gives an empty list.
std::vector<std::string> CNetworkWin32::GetNameServers()
{
  std::vector<std::string> servers;
  std::ifstream file(m_resolvConf, std::ios::binary);
  // Reads at most 64 KiB and then cuts the text to what was really read, so an oversized file
  // can't fill the memory.
  std::string text(MaxResolvSize, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(file.gcount()));
  std::istringstream lines(text);
  std::string line;
  while (servers.size() < MaxNameServers && std::getline(lines, line))
  {
    std::istringstream words(line);
    std::string keyword;
    std::string address;
    // The first word must be the keyword itself, so a line that starts with "#" is passed over,
    // and so is one without an address.
    if (!(words >> keyword >> address) || keyword != "nameserver")
      continue;
    // Sized for IPv6, so it has room for either form; just the success of the parse is used.
    in6_addr parsed{};
    // Only a well-formed address is passed on.
    if (inet_pton(AF_INET, address.c_str(), &parsed) == 1 ||
        inet_pton(AF_INET6, address.c_str(), &parsed) == 1)
      servers.push_back(address);
  }
  return servers;
}
