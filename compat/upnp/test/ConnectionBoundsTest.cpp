// The connections of a device's HTTP server on a kit context of the test's
// own, under a flood of silent connections from one address: the flood
// keeps a bounded share, its oldest going first; a download being sent and
// a kept connection that asked before are not cut, and other addresses
// still come in and are answered. Connections that have asked are not
// closed for a newcomer until they idled the keep-alive time: past a bound
// full of them, the newcomer goes.

#include "compat/upnp/Connections.h"
#include "compat/upnp/UPnPKit.h"
#include "testsupport/Eventually.h"
#include "testsupport/SilentConnections.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testsupport::Closed;
using upnpkit::CConnectionBounds;

namespace
{

constexpr size_t Download = 32 * 1024 * 1024;

class CPathsDevice : public PLT_DeviceHost
{
public:
  CPathsDevice() : PLT_DeviceHost("urn:schemas-upnp-org:device:Basic:1", "Bounds") {}

protected:
  int SetupServices() override { return AddHttpPath("/paths"); }
  int ProcessHttpGetRequest(const PLT_HttpRequestContext& request,
                            PLT_HttpResponse& response) override
  {
    response.body = request.path == "/paths/big" ? std::string(Download, 'x') : "ok";
    return NPT_SUCCESS;
  }
};

bool Ask(int fd, const std::string& path)
{
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: device\r\n\r\n";
  return send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(request.size());
}

// The length of the answer's body as it came.
size_t ReadAnswer(int fd)
{
  const std::string answer = testsupport::ReadHttpAnswer(fd);
  const size_t head = answer.find("\r\n\r\n");
  return head == std::string::npos ? 0 : answer.size() - head - 4;
}

class ConnectionBoundsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::AllowManyDescriptors();
    m_kit.Start();
    ASSERT_EQ(NPT_SUCCESS, m_kit.AddDevice(m_device));
    const std::string location = m_device->GetDescriptionURL();
    const size_t host = location.find("://") + 3;
    m_host = location.substr(host, location.find(':', host) - host);
    m_port = m_device->GetPort();
  }

  void TearDown() override
  {
    for (const int fd : m_open)
      close(fd);
    m_kit.RemoveDevice(m_device);
    m_kit.Stop();
    CConnectionBounds::SetKeepAlive(CConnectionBounds::DefaultKeepAlive);
  }

  int Connect(const char* from)
  {
    const int fd = testsupport::ConnectFrom(from, m_host, static_cast<int>(m_port));
    if (fd >= 0)
      m_open.push_back(fd);
    return fd;
  }

  bool AnsweredOnANewConnection(const char* from)
  {
    const int fd = Connect(from);
    return fd >= 0 && Ask(fd, "/paths/small") && ReadAnswer(fd) == 2;
  }

  PLT_UPnP m_kit;
  std::shared_ptr<CPathsDevice> m_device = std::make_shared<CPathsDevice>();
  std::string m_host;
  unsigned int m_port = 0;
  std::vector<int> m_open;
};

} // namespace

TEST_F(ConnectionBoundsTest, SilentConnectionsGoFirstAndBusyOnesStay)
{
  // A download the client does not read yet: its answer waits to be sent.
  const int downloading = Connect("127.0.0.2");
  ASSERT_GE(downloading, 0);
  ASSERT_TRUE(Ask(downloading, "/paths/big"));
  // A kept connection that asked once.
  const int asked = Connect("127.0.0.2");
  ASSERT_GE(asked, 0);
  ASSERT_TRUE(Ask(asked, "/paths/small"));
  ASSERT_EQ(2u, ReadAnswer(asked));
  // The download has begun before the flood comes.
  ASSERT_TRUE(testsupport::Eventually([&] {
    pollfd watched{downloading, POLLIN, 0};
    return poll(&watched, 1, 0) == 1;
  }));

  std::vector<int> silent;
  for (size_t i = 0; i < 3 * CConnectionBounds::MaxConnections; ++i)
  {
    silent.push_back(Connect("127.0.0.2"));
    ASSERT_GE(silent.back(), 0) << i;
  }
  const auto open = [&] { return testsupport::StillOpen(silent); };
  EXPECT_TRUE(
      testsupport::Eventually([&] { return open() == CConnectionBounds::MaxPerAddress - 2; }, 60s))
      << open();
  EXPECT_TRUE(Closed(silent.front()));
  EXPECT_FALSE(Closed(silent.back()));

  // Another address comes in and is answered; so is the flood's own, on a
  // connection that asks, and on the one that asked before.
  EXPECT_TRUE(AnsweredOnANewConnection("127.0.0.3"));
  EXPECT_TRUE(AnsweredOnANewConnection("127.0.0.2"));
  ASSERT_TRUE(Ask(asked, "/paths/small"));
  EXPECT_EQ(2u, ReadAnswer(asked));
  EXPECT_EQ(Download, ReadAnswer(downloading));
}

// In all, the flood of many addresses keeps the bound of the table: each
// address's newest stay while there is room, and the oldest go.
TEST_F(ConnectionBoundsTest, ManyAddressesShareTheTable)
{
  std::vector<int> silent;
  for (int host = 10; host < 20; ++host)
  {
    const std::string from = "127.0.1." + std::to_string(host);
    for (size_t i = 0; i < CConnectionBounds::MaxPerAddress; ++i)
    {
      silent.push_back(Connect(from.c_str()));
      ASSERT_GE(silent.back(), 0) << from << " " << i;
    }
  }
  const auto open = [&] { return testsupport::StillOpen(silent); };
  EXPECT_TRUE(
      testsupport::Eventually([&] { return open() == CConnectionBounds::MaxConnections; }, 60s))
      << open();
  EXPECT_TRUE(Closed(silent.front()));
  EXPECT_FALSE(Closed(silent.back()));
  EXPECT_TRUE(AnsweredOnANewConnection("127.0.0.3"));
}

// Kept connections that each asked once fill an address's share, then the
// whole table: a newcomer in their way is closed, and each of them still
// answers on its own connection.
TEST_F(ConnectionBoundsTest, ConnectionsThatAskedAreNeverClosedForANewcomer)
{
  std::vector<int> asked;
  const auto fill = [&](const std::string& from) {
    for (size_t i = 0; i < CConnectionBounds::MaxPerAddress; ++i)
    {
      const int fd = Connect(from.c_str());
      ASSERT_GE(fd, 0) << from << " " << i;
      ASSERT_TRUE(Ask(fd, "/paths/small"));
      ASSERT_EQ(2u, ReadAnswer(fd)) << from << " " << i;
      asked.push_back(fd);
    }
  };
  const auto stillAnswered = [&] {
    for (const int fd : asked)
    {
      ASSERT_TRUE(Ask(fd, "/paths/small"));
      ASSERT_EQ(2u, ReadAnswer(fd)) << fd;
    }
  };

  ASSERT_NO_FATAL_FAILURE(fill("127.0.2.1"));
  const int past = Connect("127.0.2.1");
  ASSERT_GE(past, 0);
  EXPECT_TRUE(testsupport::Eventually([&] { return Closed(past); }, 60s));
  ASSERT_NO_FATAL_FAILURE(stillAnswered());

  // Other addresses still come in, up to the table's bound.
  for (const char* from : {"127.0.2.2", "127.0.2.3", "127.0.2.4"})
    ASSERT_NO_FATAL_FAILURE(fill(from));
  ASSERT_EQ(CConnectionBounds::MaxConnections, asked.size());
  const int outside = Connect("127.0.2.5");
  ASSERT_GE(outside, 0);
  EXPECT_TRUE(testsupport::Eventually([&] { return Closed(outside); }, 60s));
  ASSERT_NO_FATAL_FAILURE(stillAnswered());
}

// Connections that asked and went, three shares of them: they hold no
// place and no descriptor.
TEST_F(ConnectionBoundsTest, ConnectionsThatAskedAndWentHoldNothing)
{
  const auto descriptors = [] {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
  };
  const size_t before = descriptors();
  for (size_t i = 0; i < 3 * CConnectionBounds::MaxPerAddress; ++i)
  {
    const int fd = testsupport::ConnectFrom("127.0.2.1", m_host, static_cast<int>(m_port));
    ASSERT_GE(fd, 0) << i;
    ASSERT_TRUE(Ask(fd, "/paths/small")) << i;
    ASSERT_EQ(2u, ReadAnswer(fd)) << i;
    close(fd);
  }
  EXPECT_TRUE(AnsweredOnANewConnection("127.0.2.1"));
  EXPECT_LT(descriptors(), before + CConnectionBounds::MaxPerAddress) << before;
}

// Kept connections of four addresses that each asked once hold every
// place. Once the first of them has idled the keep-alive time, a newcomer
// takes its place; the download in flight, older still, and the ones that
// asked after it stay. With every connection in the way asked lately, the
// next newcomer goes again.
TEST_F(ConnectionBoundsTest, AKeptConnectionIdlePastTheKeepAliveMakesRoom)
{
  CConnectionBounds::SetKeepAlive(5s);
  const int downloading = Connect("127.0.3.1");
  ASSERT_GE(downloading, 0);
  ASSERT_TRUE(Ask(downloading, "/paths/big"));
  ASSERT_TRUE(testsupport::Eventually([&] {
    pollfd watched{downloading, POLLIN, 0};
    return poll(&watched, 1, 0) == 1;
  }));
  // The download holds the first place, then each address its share.
  std::vector<int> asked;
  for (size_t place = 1; place < CConnectionBounds::MaxConnections; ++place)
  {
    const std::string from = "127.0.3." +
                             std::to_string(1 + place / CConnectionBounds::MaxPerAddress);
    const int fd = Connect(from.c_str());
    ASSERT_GE(fd, 0) << from;
    ASSERT_TRUE(Ask(fd, "/paths/small"));
    ASSERT_EQ(2u, ReadAnswer(fd)) << from;
    asked.push_back(fd);
  }
  const auto answered = [](int fd) { return Ask(fd, "/paths/small") && ReadAnswer(fd) == 2; };
  // A newcomer turned away is closed here at once, so that the attempts
  // hold no descriptors.
  const auto admitted = [&](const char* from) {
    const int fd = testsupport::ConnectFrom(from, m_host, static_cast<int>(m_port));
    if (fd >= 0 && answered(fd))
      return fd;
    if (fd >= 0)
      close(fd);
    return -1;
  };

  int newcomer = -1;
  ASSERT_TRUE(
      testsupport::Eventually([&] { return (newcomer = admitted("127.0.3.5")) >= 0; }, 60s));
  m_open.push_back(newcomer);
  EXPECT_TRUE(testsupport::Eventually([&] { return Closed(asked.front()); }));
  asked.erase(asked.begin());
  asked.push_back(newcomer);
  for (const int fd : asked)
    ASSERT_TRUE(answered(fd)) << fd;

  EXPECT_EQ(-1, admitted("127.0.3.6"));
  for (const int fd : asked)
    EXPECT_TRUE(answered(fd)) << fd;
  EXPECT_EQ(Download, ReadAnswer(downloading));
}
