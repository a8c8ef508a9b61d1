/*
 * Runs UDP sockets and the listener that waits on them over loopback, with real datagrams. The
 * test framework builds a new fixture for each test, so each gets its own network namespace and
 * can use the same ports from FirstPort up. The socket objects are locals of the test body,
 * destroyed before the fixture puts the thread back. Expected failures are looked up in the
 * captured log.
 */
#include "network/Socket.h"
#include "network/test/PrivateNetwork.h"
#include "testsupport/LogCapture.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using SOCKETS::CAddress;
using SOCKETS::CPosixUDPSocket;
using SOCKETS::CSocketListener;

namespace
{
constexpr int FirstPort = 34560;

// A plain UDP socket holding a port of 127.0.0.1.
int TakePort(int port)
{
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  CAddress address("127.0.0.1", port);
  // On success the caller owns the descriptor and has to close it; -1 marks a port that could not
  // be bound.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address.saddr), address.size) != 0)
  {
    close(fd);
    return -1;
  }
  return fd;
}

class SocketTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A namespace of its own, so that every port is known to be free.
    if (!m_net.Ready())
      GTEST_SKIP() << m_net.Error();
  }
  CPrivateNetwork m_net;
};
} // namespace

// Bind takes the first free port of the range; with the whole range taken
// it names every failure and gives up.
TEST_F(SocketTest, BindTakesTheFirstFreePortOfItsRange)
{
  testsupport::CLogCapture log;
  std::vector<int> taken;
  // Ports 34560 to 34569 are held, which leaves 34570 as the first free one. Bind's range includes
  // its last port: 34560 with 10 covers eleven ports, so ten failures come before the success.
  for (int port = FirstPort; port < FirstPort + 10; ++port)
    taken.push_back(TakePort(port));
  ASSERT_EQ(taken.end(), std::find(taken.begin(), taken.end(), -1));

  CPosixUDPSocket socket;
  ASSERT_TRUE(socket.Bind(CAddress("127.0.0.1"), FirstPort, 10));
  EXPECT_EQ(FirstPort + 10, socket.Port());
  EXPECT_TRUE(socket.Bound());
  EXPECT_TRUE(socket.Ready());
  EXPECT_TRUE(log.Has("UDP: Listening on port " + std::to_string(FirstPort + 10)));
  EXPECT_EQ(10u, log.Count("UDP: Error binding socket on port"));

  // Bind again: the socket is closed first and takes the same free port.
  ASSERT_TRUE(socket.Bind(CAddress("127.0.0.1"), FirstPort + 10, 0));
  EXPECT_EQ(FirstPort + 10, socket.Port());

  socket.Close();
  EXPECT_FALSE(socket.Bound());
  taken.push_back(TakePort(FirstPort + 10));
  // Drops the ten failures logged so far, so that the next take holds only the eleven of the fully
  // taken range.
  log.TakeText();
  CPosixUDPSocket other;
  EXPECT_FALSE(other.Bind(CAddress("127.0.0.1"), FirstPort, 10));
  const std::string text = log.TakeText();
  EXPECT_EQ(11u, testsupport::CountOf(text, "UDP: Error binding socket on port")) << text;
  EXPECT_TRUE(text.find("UDP: No suitable port found") != std::string::npos) << text;
  EXPECT_FALSE(other.Bound());
  EXPECT_EQ(-1, other.GetSocket());
  for (int fd : taken)
    close(fd);
}

// A datagram larger than the buffer is cut to it and said to be cut.
TEST_F(SocketTest, ReadNeverOverrunsTheBuffer)
{
  CPosixUDPSocket receiver;
  ASSERT_TRUE(receiver.Bind(CAddress("127.0.0.1"), FirstPort, 0));
  CPosixUDPSocket sender;
  ASSERT_TRUE(sender.Bind(CAddress("127.0.0.1"), FirstPort + 1, 0));
  const CAddress target("127.0.0.1", FirstPort);

  ASSERT_EQ(5, sender.SendTo(target, 5, "hello"));
  char buffer[16] = {};
  CAddress from;
  EXPECT_EQ(5, receiver.Read(from, 8, buffer));
  EXPECT_FALSE(receiver.LastReadTruncated());
  EXPECT_EQ(FirstPort + 1, ntohs(from.saddr.sin_port));

  ASSERT_EQ(12, sender.SendTo(target, 12, "0123456789AB"));
  char guarded[16];
  // Read is told 8 although the array has 16, so a write past the limit would replace an x. The
  // first 8 of the 12 bytes are stored, yet the result is -1.
  memset(guarded, 'x', sizeof(guarded));
  EXPECT_EQ(-1, receiver.Read(from, 8, guarded));
  EXPECT_TRUE(receiver.LastReadTruncated());
  EXPECT_EQ(0, memcmp(guarded, "01234567xxxxxxxx", 16));
}

TEST_F(SocketTest, TheListenerWaitsForReadableSockets)
{
  testsupport::CLogCapture log;
  CSocketListener listener;
  // EXPECT_THROW checks only the type, so the inner catch compares the value and throws again for
  // the outer check.
  EXPECT_THROW(
      {
        try
        {
          listener.Listen(10);
        }
        catch (int code)
        {
          EXPECT_EQ(2, code);
          throw;
        }
      },
      int);
  EXPECT_TRUE(log.Has("SOCK: No sockets to listen for"));

  CPosixUDPSocket unbound;
  listener.AddSocket(&unbound);
  listener.AddSocket(nullptr);
  EXPECT_EQ(0u, listener.SocketCount());

  CPosixUDPSocket socket;
  ASSERT_TRUE(socket.Bind(CAddress("127.0.0.1"), FirstPort, 0));
  // Sockets are counted per call but handles once: adding the same socket twice gives two sockets
  // and one handle.
  listener.AddSocket(&socket);
  listener.AddSocket(&socket);
  EXPECT_EQ(2u, listener.SocketCount());
  EXPECT_EQ(1u, listener.HandleCount());

  EXPECT_FALSE(listener.Listen(50));
  CPosixUDPSocket sender;
  ASSERT_TRUE(sender.Bind(CAddress("127.0.0.1"), FirstPort + 1, 0));
  ASSERT_EQ(2, sender.SendTo(CAddress("127.0.0.1", FirstPort), 2, "hi"));
  EXPECT_TRUE(listener.Listen(1000));
  EXPECT_EQ(&socket, listener.GetFirstReadySocket());
}
