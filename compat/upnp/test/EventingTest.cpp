// The GENA eventing of a hosted service on a kit context of the test's own:
// a subscriber from 127.0.0.2 names callbacks at its own address, at
// another, both, or by a name, and only callbacks at its own address ever
// hear an event.

#include "compat/upnp/MediaServer.h"
#include "compat/upnp/UPnPKit.h"
#include "testsupport/LoopbackListener.h"
#include "testsupport/SilentConnections.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr const char* Subscriber = "127.0.0.2";
constexpr const char* Elsewhere = "127.0.0.3";

// Reads up to the end of the head (or of the connection); what came.
std::string ReadHead(int fd)
{
  const timeval limit{60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  std::string heard;
  char buffer[4096];
  while (heard.find("\r\n\r\n") == std::string::npos)
  {
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got <= 0)
      break;
    heard.append(buffer, static_cast<size_t>(got));
  }
  return heard;
}

std::string Field(const std::string& head, const std::string& name)
{
  const size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos)
    return "";
  const size_t start = at + name.size() + 4;
  return head.substr(start, head.find("\r\n", start) - start);
}

bool Pending(int listening)
{
  pollfd watched{listening, POLLIN, 0};
  return poll(&watched, 1, 0) == 1;
}

class EventingTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    NPT_LogManager::Configure("plist:.level=FINE;.handlers=CustomHandler;");
    NPT_LogManager::SetCustomHandler([this](const NPT_LogRecord& record) {
      std::lock_guard lock(m_lock);
      if (record.m_Message.find("subscription") != std::string::npos)
        m_lines.push_back({record.m_Level, record.m_Message});
    });
    m_kit.Start();
    ASSERT_EQ(NPT_SUCCESS, m_kit.AddDevice(m_device));
    const std::string location = m_device->GetDescriptionURL();
    const size_t host = location.find("://") + 3;
    m_host = location.substr(host, location.find(':', host) - host);
    m_own = testsupport::ListenOnLoopback(m_ownPort, Subscriber);
    m_other = testsupport::ListenOnLoopback(m_otherPort, Elsewhere);
    ASSERT_GE(m_own, 0);
    ASSERT_GE(m_other, 0);
  }

  void TearDown() override
  {
    m_kit.RemoveDevice(m_device);
    m_kit.Stop();
    NPT_LogManager::SetCustomHandler({});
    close(m_own);
    close(m_other);
  }

  // The answer's head to one GENA request from the subscriber's address.
  std::string Send(const std::string& fields)
  {
    const int fd = testsupport::ConnectFrom(Subscriber, m_host,
                                            static_cast<int>(m_device->GetPort()));
    if (fd < 0)
      return "";
    const std::string request = "SUBSCRIBE /ConnectionManager/event HTTP/1.1\r\nHost: " + m_host +
                                "\r\n" + fields + "Content-Length: 0\r\n\r\n";
    std::string head;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size()))
      head = ReadHead(fd);
    close(fd);
    return head;
  }

  std::string Own(const std::string& path = "/") const
  {
    return "<http://" + std::string(Subscriber) + ":" + std::to_string(m_ownPort) + path + ">";
  }
  std::string Other() const
  {
    return "<http://" + std::string(Elsewhere) + ":" + std::to_string(m_otherPort) + "/>";
  }

  // The kit's lines about subscriptions.
  std::vector<std::pair<int, std::string>> Lines()
  {
    std::lock_guard lock(m_lock);
    return m_lines;
  }

  PLT_UPnP m_kit;
  std::shared_ptr<PLT_MediaServer> m_device = std::make_shared<PLT_MediaServer>("Eventing", "", 0);
  std::string m_host;
  int m_own = -1;
  int m_ownPort = 0;
  int m_other = -1;
  int m_otherPort = 0;
  std::mutex m_lock;
  std::vector<std::pair<int, std::string>> m_lines;
};

} // namespace

// Each row subscribes anew. A kept subscription's first event reaches the
// callback at the subscriber's own address, and nothing ever connects to
// the other; a refusal is logged once at INFO.
TEST_F(EventingTest, EventsGoOnlyToTheSubscribersOwnAddress)
{
  struct Row
  {
    const char* what;
    std::string callback;
    bool kept;
  };
  const Row rows[] = {
      {"its own address", Own(), true},
      {"another address", Other(), false},
      {"another address, then its own", Other() + Own("/second"), true},
      {"a name, not an address", "<http://subscriber.local:" + std::to_string(m_ownPort) + "/>",
       false},
      {"a name, then another address", "<http://localhost:1/>" + Other(), false},
  };
  size_t refusals = 0;
  for (const Row& row : rows)
  {
    const std::string answer = Send("CALLBACK: " + row.callback + "\r\nNT: upnp:event\r\n");
    if (!row.kept)
    {
      EXPECT_EQ(0u, answer.rfind("HTTP/1.1 412", 0)) << row.what << "\n" << answer;
      ++refusals;
      EXPECT_EQ(refusals, Lines().size()) << row.what;
      continue;
    }
    ASSERT_EQ(0u, answer.rfind("HTTP/1.1 200", 0)) << row.what << "\n" << answer;
    const std::string sid = Field(answer, "SID");
    ASSERT_FALSE(sid.empty()) << row.what << "\n" << answer;

    pollfd watched{m_own, POLLIN, 0};
    ASSERT_EQ(1, poll(&watched, 1, 60000)) << row.what;
    // Callbacks are tried in their order: had the other address been kept,
    // it would have been asked first.
    EXPECT_FALSE(Pending(m_other)) << row.what;
    const int notify = accept4(m_own, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(notify, 0);
    const std::string head = ReadHead(notify);
    EXPECT_EQ(0u, head.rfind("NOTIFY /", 0)) << row.what << "\n" << head;
    EXPECT_EQ(sid, Field(head, "SID")) << row.what;
    EXPECT_EQ("0", Field(head, "SEQ")) << row.what;
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(static_cast<ssize_t>(ok.size()), send(notify, ok.data(), ok.size(), MSG_NOSIGNAL));
    close(notify);

    // A renewal keeps the subscription.
    const std::string renewed = Send("SID: " + sid + "\r\nTIMEOUT: Second-300\r\n");
    EXPECT_EQ(0u, renewed.rfind("HTTP/1.1 200", 0)) << row.what << "\n" << renewed;
    EXPECT_EQ(sid, Field(renewed, "SID")) << row.what;
  }
  EXPECT_FALSE(Pending(m_other));
  for (const auto& [level, line] : Lines())
  {
    EXPECT_EQ(NPT_LOG_LEVEL_INFO, level) << line;
    EXPECT_NE(std::string::npos,
              line.find("/ConnectionManager/event: refused a subscription of 127.0.0.2"))
        << line;
  }
}
