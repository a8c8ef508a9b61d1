#include "core/TextUtils.h"
#include "network/NetworkWin32.h"
#include "network/test/PrivateNetwork.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

using namespace std::chrono_literals;

namespace
{
uint32_t NetworkOrder(const char* dotted)
{
  in_addr address{};
  inet_pton(AF_INET, dotted, &address);
  return address.s_addr;
}

uint32_t HostOrder(const char* dotted)
{
  return ntohl(NetworkOrder(dotted));
}

size_t OpenDescriptors()
{
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// A TCP socket listening on 127.0.0.1 at a free port; it never accepts, so a
// connect completes and nothing is ever sent.
struct SilentListener
{
  int fd = -1;
  uint16_t port = 0;
  SilentListener()
  {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 16) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
  }
  ~SilentListener() { close(fd); }
};

// The interfaces as ip(8) reports them: name, MAC, first IPv4 address and
// prefix, default gateway; one line each, loopback left out.
std::string IpReport()
{
  const std::string script = R"(
import json, subprocess
links = json.loads(subprocess.run(["ip", "-j", "addr"], capture_output=True).stdout)
routes = json.loads(subprocess.run(["ip", "-j", "route"], capture_output=True).stdout)
for link in sorted(links, key=lambda l: l["ifindex"]):
    if "LOOPBACK" in link["flags"]:
        continue
    inet = [a for a in link["addr_info"] if a["family"] == "inet"]
    address = inet[0]["local"] if inet else "0.0.0.0"
    prefix = inet[0]["prefixlen"] if inet else 0
    gateway = next((r["gateway"] for r in routes
                    if r["dst"] == "default" and r.get("dev") == link["ifname"]), "0.0.0.0")
    print(link["ifname"], link["address"].upper(), address, prefix, gateway)
)";
  std::string output;
  testsupport::RunToolForOutput({"python3", "-c", script}, output);
  return output;
}

int PrefixLength(const std::string& netmask)
{
  in_addr mask{};
  inet_pton(AF_INET, netmask.c_str(), &mask);
  return __builtin_popcount(mask.s_addr);
}

std::string OurReport(CNetwork& network)
{
  std::string report;
  for (const auto& iface : network.GetInterfaceList())
    report += iface->GetName() + " " + iface->GetMacAddress() + " " + iface->GetCurrentIPAddress() +
              " " +
              std::to_string(iface->GetCurrentIPAddress() == "0.0.0.0"
                                 ? 0
                                 : PrefixLength(iface->GetCurrentNetmask())) +
              " " + iface->GetCurrentDefaultGateway() + "\n";
  return report;
}

class NetworkTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!m_net.Ready())
      GTEST_SKIP() << m_net.Error();
  }

  std::chrono::steady_clock::time_point m_now{};
  CNetworkWin32 MakeNetwork()
  {
    return CNetworkWin32([this] { return m_now; });
  }

  CPrivateNetwork m_net;
};
} // namespace

// The list matches what ip(8) reports; an interface without an address is
// listed but not connected, and the first connected one is pt0.
TEST_F(NetworkTest, TheInterfaceTableIsTheKernels)
{
  CNetworkWin32 network = MakeNetwork();
  EXPECT_EQ(IpReport(), OurReport(network));
  const auto list = network.GetInterfaceList();
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ("pt0", list[0]->GetName());
  EXPECT_EQ("192.0.2.10", list[0]->GetCurrentIPAddress());
  EXPECT_EQ("192.0.2.1", list[0]->GetCurrentDefaultGateway());
  EXPECT_EQ("pt1", list[1]->GetName());
  EXPECT_EQ("0.0.0.0", list[1]->GetCurrentIPAddress());
  EXPECT_TRUE(list[0]->IsConnected());
  EXPECT_FALSE(list[1]->IsConnected());
  EXPECT_EQ("255.255.255.0", list[0]->GetCurrentNetmask());
  EXPECT_FALSE(list[0]->IsWireless());
  EXPECT_EQ("", list[0]->GetCurrentWirelessEssId());
  EXPECT_TRUE(list[0]->GetAccessPoints().empty());
  unsigned char raw[6];
  list[0]->GetMacAddressRaw(raw);
  EXPECT_EQ(TextUtils::Format("%02X:%02X:%02X:%02X:%02X:%02X", raw[0], raw[1], raw[2], raw[3],
                              raw[4], raw[5]),
            list[0]->GetMacAddress());
  EXPECT_EQ(list[0], network.GetFirstConnectedInterface());
  EXPECT_TRUE(network.IsAvailable());

  NetworkAssignment assignment{};
  std::string address, mask, gateway, essId, key;
  EncryptionMode encryption{};
  list[0]->GetSettings(assignment, address, mask, gateway, essId, key, encryption);
  EXPECT_EQ(NetworkAssignment::Static, assignment);
  EXPECT_EQ("192.0.2.10", address);
  EXPECT_EQ("192.0.2.1", gateway);

  // Gone since the last rebuild: the defaults.
  ASSERT_TRUE(m_net.Ip({"ip", "link", "del", "pt1"}));
  list[1]->GetSettings(assignment, address, mask, gateway, essId, key, encryption);
  EXPECT_EQ(NetworkAssignment::Disabled, assignment);
  EXPECT_EQ("0.0.0.0", address);
  EXPECT_EQ("0.0.0.0", mask);
}

// On the system's clock the local-host test sees a new address once the
// list turns 5 seconds old, and not before.
TEST_F(NetworkTest, TheSystemClockAgesTheListToo)
{
  CNetworkWin32 network;
  const auto built = std::chrono::steady_clock::now();
  EXPECT_FALSE(network.IsLocalHost("198.51.100.7"));
  ASSERT_TRUE(m_net.Ip({"ip", "addr", "add", "198.51.100.7/24", "dev", "pt1"}));
  EXPECT_FALSE(network.IsLocalHost("198.51.100.7"));
  while (!network.IsLocalHost("198.51.100.7") && std::chrono::steady_clock::now() - built < 10s)
    std::this_thread::sleep_for(10ms);
  const auto seenAfter = std::chrono::steady_clock::now() - built;
  EXPECT_TRUE(network.IsLocalHost("198.51.100.7"));
  EXPECT_GE(seenAfter, 4990ms);
  EXPECT_TRUE(network.HasInterfaceForIP(HostOrder("198.51.100.20")));
}
// Within 5 seconds the same interface objects come back and a new address
// stays unseen, by the list and by the local-host and subnet tests on any
// thread; at 5 seconds the list is built anew.
TEST_F(NetworkTest, TheListIsRebuiltAfterFiveSeconds)
{
  CNetworkWin32 network = MakeNetwork();
  const auto first = network.GetInterfaceList();
  ASSERT_EQ(2u, first.size());
  ASSERT_TRUE(m_net.Ip({"ip", "addr", "add", "198.51.100.7/24", "dev", "pt1"}));

  // Another thread asks before and after the rebuild; what it saw first must
  // not outlive the rebuild.
  std::promise<void> askedOnce, rebuilt;
  std::atomic<int> before{-1}, after{-1};
  std::thread other([&] {
    before = network.IsLocalHost("198.51.100.7") ? 1 : 0;
    askedOnce.set_value();
    rebuilt.get_future().wait();
    after = network.IsLocalHost("198.51.100.7") ? 1 : 0;
  });
  askedOnce.get_future().wait();

  m_now += 4999ms;
  const auto second = network.GetInterfaceList();
  EXPECT_EQ(first, second);
  EXPECT_FALSE(second[1]->IsConnected());
  EXPECT_FALSE(network.IsLocalHost("198.51.100.7"));
  EXPECT_FALSE(network.HasInterfaceForIP(HostOrder("198.51.100.20")));
  // A network object made now sees the address at once, on the same thread.
  CNetworkWin32 fresh = MakeNetwork();
  EXPECT_TRUE(fresh.IsLocalHost("198.51.100.7"));
  EXPECT_FALSE(network.IsLocalHost("198.51.100.7"));

  m_now += 1ms;
  const auto third = network.GetInterfaceList();
  ASSERT_EQ(2u, third.size());
  EXPECT_NE(first[0], third[0]);
  EXPECT_TRUE(third[1]->IsConnected());
  EXPECT_EQ("198.51.100.7", third[1]->GetCurrentIPAddress());
  EXPECT_TRUE(network.IsLocalHost("198.51.100.7"));
  EXPECT_TRUE(network.HasInterfaceForIP(HostOrder("198.51.100.20")));
  rebuilt.set_value();
  other.join();
  EXPECT_EQ(0, before);
  EXPECT_EQ(1, after);
  // The old snapshot is still whole for a caller that holds it.
  EXPECT_EQ("pt0", first[0]->GetName());
}

TEST_F(NetworkTest, LocalHostsAndTheLocalSubnet)
{
  CNetworkWin32 network = MakeNetwork();
  std::string hostName;
  ASSERT_TRUE(network.GetHostName(hostName));
  ASSERT_FALSE(hostName.empty());
  std::string otherCase = hostName;
  for (char& c : otherCase)
    c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c)
                                                                      : std::toupper(c));

  const struct
  {
    std::string name;
    bool local;
  } cases[] = {
      {"127.0.0.5", true},  {"::1", true},         {"LOCALHOST", true}, {otherCase, true},
      {"192.0.2.10", true}, {"192.0.2.11", false}, {"::1 ", false},     {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.local, network.IsLocalHost(c.name)) << "'" << c.name << "'";

  EXPECT_TRUE(network.HasInterfaceForIP(HostOrder("192.0.2.200")));
  EXPECT_FALSE(network.HasInterfaceForIP(HostOrder("192.0.3.200")));
  // pt1 has no address, so its (empty) subnet matches nothing.
  EXPECT_FALSE(network.HasInterfaceForIP(HostOrder("0.0.0.1")));
}

// Loopback answers the echo; a silent address on pt0's link times out
// without a log line; no descriptor is left behind.
TEST_F(NetworkTest, AnIcmpPingAnswersAndClosesItsSocket)
{
  testsupport::CLogCapture log;
  CNetworkWin32 network = MakeNetwork();
  EXPECT_TRUE(network.PingHost(NetworkOrder("127.0.0.1"), 1000));
  EXPECT_FALSE(network.PingHost(NetworkOrder("192.0.2.20"), 200));
  EXPECT_FALSE(log.Has("PingHost")) << log.Text();

  const size_t before = OpenDescriptors();
  for (int i = 0; i < 1000; ++i)
    network.PingHost(NetworkOrder("127.0.0.1"), 1000);
  EXPECT_EQ(before, OpenDescriptors());
}

TEST_F(NetworkTest, ATcpPingTellsAnswerFromSilence)
{
  testsupport::CLogCapture log;
  SilentListener silent;
  ASSERT_NE(0, silent.port);
  SilentListener closed;
  const uint16_t closedPort = closed.port;
  close(closed.fd);
  closed.fd = -1;

  const uint32_t loopback = NetworkOrder("127.0.0.1");
  EXPECT_FALSE(CNetwork::PingHost(loopback, closedPort, 1000, false));
  EXPECT_TRUE(CNetwork::PingHost(loopback, silent.port, 1000, false));
  EXPECT_FALSE(CNetwork::PingHost(loopback, silent.port, 200, true));
  // pt0's link drops everything: the connect times out.
  EXPECT_FALSE(CNetwork::PingHost(NetworkOrder("192.0.2.20"), 80, 200, false));
  EXPECT_FALSE(log.Has("PingHost")) << log.Text();

  // A peer that says something within the time-out counts.
  SilentListener talking;
  std::thread talker([&] {
    const int client = accept(talking.fd, nullptr, nullptr);
    if (client >= 0)
    {
      send(client, "hello", 5, 0);
      std::this_thread::sleep_for(200ms);
      close(client);
    }
  });
  EXPECT_TRUE(CNetwork::PingHost(loopback, talking.port, 2000, true));
  talker.join();

  const size_t before = OpenDescriptors();
  for (int i = 0; i < 1000; ++i)
    CNetwork::PingHost(loopback, closedPort, 100, false);
  EXPECT_EQ(before, OpenDescriptors());
}

// The three spellings give the packet Debian's wakeonlan sends, on the same
// broadcast port; a wrong text is named in the log and sends nothing.
TEST_F(NetworkTest, WakeOnLanSendsTheMagicPacket)
{
  testsupport::CLogCapture log;
  const int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(receiver, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(9);
  ASSERT_EQ(0, bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof(address)));

  const auto receive = [&](unsigned char* buffer, size_t size) -> ssize_t {
    pollfd entry{receiver, POLLIN, 0};
    if (poll(&entry, 1, 300) <= 0)
      return -1;
    return recv(receiver, buffer, size, 0);
  };
  // Debian's tool sends the same address to the same broadcast port.
  ASSERT_EQ(0, testsupport::RunTool({"wakeonlan", "00:11:22:33:44:55"}));
  unsigned char expected[200];
  ASSERT_EQ(102, receive(expected, sizeof(expected)));
  unsigned char byHand[102];
  memset(byHand, 0xFF, 6);
  const unsigned char mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  for (int i = 0; i < 16; ++i)
    memcpy(byHand + 6 + i * 6, mac, 6);
  EXPECT_EQ(0, memcmp(byHand, expected, 102));

  for (const char* text : {"00:11:22:33:44:55", "00-11-22-33-44-55", "00:11-22:33-44:55"})
  {
    SCOPED_TRACE(text);
    ASSERT_TRUE(CNetwork::WakeOnLan(text));
    unsigned char packet[200];
    ASSERT_EQ(102, receive(packet, sizeof(packet)));
    EXPECT_EQ(0, memcmp(expected, packet, 102));
    EXPECT_TRUE(log.Has(std::string("CNetwork::WakeOnLan - Magic packet send to '") + text + "'"));
  }
  for (const char* text : {"00:11:22:33:44:5", "00:11:22:33:44:5G", "0011223344556677889"})
  {
    SCOPED_TRACE(text);
    EXPECT_FALSE(CNetwork::WakeOnLan(text));
    EXPECT_TRUE(log.Has(std::string("CNetwork::WakeOnLan - Invalid hardware address specified (") +
                        text + ")"));
    unsigned char packet[200];
    EXPECT_EQ(-1, receive(packet, sizeof(packet)));
  }
  close(receiver);
}

// Dual stack where it can; IPv4 on the same port when IPv6 holds it; the
// local-only socket is on loopback.
TEST_F(NetworkTest, ServerSocketsServeIpv4)
{
  const auto family = [](int fd, std::string* text = nullptr) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (text != nullptr)
    {
      char buffer[INET6_ADDRSTRLEN] = {};
      if (address.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, buffer,
                  sizeof(buffer));
      else
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, buffer,
                  sizeof(buffer));
      *text = buffer;
    }
    return static_cast<int>(address.ss_family);
  };
  SilentListener probe; // a free port
  const int port = probe.port;
  close(probe.fd);
  probe.fd = -1;

  const int server = CNetwork::CreateTCPServerSocket(port, false, "TEST");
  ASSERT_GE(server, 0);
  EXPECT_EQ(AF_INET6, family(server));
  EXPECT_TRUE(
      CNetwork::PingHost(NetworkOrder("127.0.0.1"), static_cast<uint16_t>(port), 1000, false));
  close(server);

  const int onFlag = 1;
  const int v6only = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  setsockopt(v6only, IPPROTO_IPV6, IPV6_V6ONLY, &onFlag, sizeof(onFlag));
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(0, bind(v6only, reinterpret_cast<sockaddr*>(&any), sizeof(any)));
  ASSERT_EQ(0, listen(v6only, 1));
  const int fallback = CNetwork::CreateTCPServerSocket(port, false, "TEST");
  ASSERT_GE(fallback, 0);
  EXPECT_EQ(AF_INET, family(fallback));
  close(fallback);
  close(v6only);

  const int local = CNetwork::CreateTCPServerSocket(port, true, "TEST");
  ASSERT_GE(local, 0);
  std::string where;
  family(local, &where);
  EXPECT_EQ("::1", where);
  close(local);
}

// Only well-formed addresses of "nameserver" lines are passed on, in order;
// an overlong line or a damaged one is not.
TEST(NetworkNameServersTest, TheResolverFileIsReadSafely)
{
  testsupport::CTempFolder folder("pemtar-resolv");
  const std::string path = folder.Path("resolv.conf");
  std::ofstream(path) << "# nameserver 198.51.100.9\n"
                      << "nameserver 192.0.2.53\n"
                      << "search example.org\n"
                      << "nameserver bogus;touch\n"
                      << "nameserver\t2001:db8::53  \n"
                      << "nameserver " << std::string(100000, '1') << "\n"
                      << "nameserver 192.0.2.54\n";
  CNetworkWin32 network(std::chrono::steady_clock::now, path);
  const std::vector<std::string> expected = {"192.0.2.53", "2001:db8::53"};
  // The file is read up to a bound, so the overlong line ends the list.
  EXPECT_EQ(expected, network.GetNameServers());
  CNetworkWin32 missing(std::chrono::steady_clock::now, folder.Path("none"));
  EXPECT_TRUE(missing.GetNameServers().empty());
}

// The hardware address of a neighbour comes from the kernel's table; one
// that never answers is logged and gives false.
TEST_F(NetworkTest, AHostsHardwareAddressComesFromTheNeighbourTable)
{
  ASSERT_TRUE(m_net.Ip({"ip", "link", "add", "pt2", "type", "veth", "peer", "name", "pt2p"}));
  ASSERT_TRUE(m_net.Ip({"ip", "link", "set", "pt2p", "up"}));
  ASSERT_TRUE(m_net.Ip({"ip", "addr", "add", "203.0.113.1/24", "dev", "pt2"}));
  ASSERT_TRUE(m_net.Ip({"ip", "link", "set", "pt2", "up"}));
  ASSERT_TRUE(m_net.Ip({"ip", "neigh", "add", "203.0.113.9", "lladdr", "02:00:5e:00:53:09", "dev",
                        "pt2", "nud", "permanent"}));
  testsupport::CLogCapture log;
  CNetworkWin32 network = MakeNetwork();
  NetworkInterfacePtr pt2;
  for (const auto& iface : network.GetInterfaceList())
  {
    if (iface->GetName() == "pt2")
      pt2 = iface;
  }
  ASSERT_NE(nullptr, pt2);
  std::string mac;
  EXPECT_TRUE(pt2->GetHostMacAddress(NetworkOrder("203.0.113.9"), mac));
  EXPECT_EQ("02:00:5E:00:53:09", mac);
  EXPECT_FALSE(log.Has("GetHostMacAddress")) << log.Text();

  mac.clear();
  EXPECT_FALSE(pt2->GetHostMacAddress(NetworkOrder("203.0.113.10"), mac));
  EXPECT_EQ("", mac);
  EXPECT_TRUE(log.Has("CNetworkInterfaceWin32::GetHostMacAddress - SendArp failed with error"))
      << log.Text();
}
