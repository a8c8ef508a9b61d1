// Browses that wait, on a kit context of the test's own, past the bound of
// actions a device lets wait at once: the bound's number wait, each on its
// thread; the rest are answered 720 at once, with one warning for the
// burst, and never reach the device. Once the waits end, every waiting
// call has its real answer and new ones are taken again.

#include "compat/upnp/MediaServer.h"
#include "compat/upnp/UPnPKit.h"
#include "testsupport/Eventually.h"
#include "testsupport/SilentConnections.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace
{

constexpr size_t Beyond = 4;

// A server whose listings wait until the test opens its latch, as one of a
// frozen share does.
class CLatchedServer : public PLT_MediaServer
{
public:
  CLatchedServer() : PLT_MediaServer("Waiting", "", 0) {}

  bool ActionMayWait(const PLT_Action& action) const override
  {
    ++m_asked;
    return action.GetName() == "Browse";
  }

  void Shut()
  {
    std::lock_guard lock(m_lock);
    m_open = false;
  }
  void Open()
  {
    {
      std::lock_guard lock(m_lock);
      m_open = true;
    }
    m_opened.notify_all();
  }

  mutable std::atomic<size_t> m_asked{0};
  std::atomic<size_t> m_entered{0};

protected:
  int OnBrowseDirectChildren(PLT_Action& action, const std::string& objectId, const std::string&,
                             uint32_t, uint32_t, const std::string&,
                             const PLT_HttpRequestContext&) override
  {
    ++m_entered;
    {
      std::unique_lock lock(m_lock);
      m_opened.wait(lock, [this] { return m_open; });
    }
    action.SetArgumentValue("Result", "listed " + objectId);
    action.SetArgumentValue("NumberReturned", "0");
    action.SetArgumentValue("TotalMatches", "0");
    action.SetArgumentValue("UpdateID", "1");
    return NPT_SUCCESS;
  }

private:
  std::mutex m_lock;
  std::condition_variable m_opened;
  bool m_open = true;
};

bool SendBrowse(int fd, const std::string& host, const std::string& objectId)
{
  const std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
      "<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">"
      "<ObjectID>" +
      objectId +
      "</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>"
      "<StartingIndex>0</StartingIndex><RequestedCount>0</RequestedCount>"
      "<SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>";
  const std::string request =
      "POST /ContentDirectory/control HTTP/1.1\r\nHost: " + host +
      "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n"
      "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  return send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(request.size());
}

bool Answered(int fd)
{
  pollfd watched{fd, POLLIN, 0};
  return poll(&watched, 1, 0) == 1;
}

bool Refused(const std::string& answer)
{
  return answer.rfind("HTTP/1.1 500", 0) == 0 &&
         answer.find("<errorCode>720</errorCode>") != std::string::npos;
}

bool Listed(const std::string& answer, const std::string& objectId)
{
  return answer.rfind("HTTP/1.1 200", 0) == 0 &&
         answer.find("<Result>listed " + objectId + "</Result>") != std::string::npos;
}

class WaitingActionsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    NPT_LogManager::Configure("plist:.level=FINE;.handlers=CustomHandler;");
    NPT_LogManager::SetCustomHandler([this](const NPT_LogRecord& record) {
      if (record.m_Level == NPT_LOG_LEVEL_WARNING &&
          record.m_Message.find("refused") != std::string::npos)
        ++m_warnings;
    });
    m_kit.Start();
    ASSERT_EQ(NPT_SUCCESS, m_kit.AddDevice(m_device));
    const std::string location = m_device->GetDescriptionURL();
    const size_t host = location.find("://") + 3;
    m_host = location.substr(host, location.find(':', host) - host);
    m_hostField = location.substr(host, location.find('/', host) - host);
  }

  void TearDown() override
  {
    m_device->Open();
    for (const int fd : m_open)
      close(fd);
    m_kit.RemoveDevice(m_device);
    m_kit.Stop();
    NPT_LogManager::SetCustomHandler({});
  }

  // A Browse from a client of its own address, so that no address's share
  // of connections is in the way; -1 when it cannot be sent.
  int Browse(size_t client, const std::string& objectId)
  {
    const std::string from = "127.0.5." + std::to_string(1 + client);
    const int fd = testsupport::ConnectFrom(from, m_host, static_cast<int>(m_device->GetPort()));
    if (fd < 0)
      return -1;
    if (!SendBrowse(fd, m_hostField, objectId))
    {
      close(fd);
      return -1;
    }
    m_open.push_back(fd);
    return fd;
  }

  // A Browse on a connection of its own, answered with its listing.
  bool Served(size_t client, const std::string& objectId)
  {
    const int fd = Browse(client, objectId);
    const bool listed = fd >= 0 && Listed(testsupport::ReadHttpAnswer(fd), objectId);
    if (fd >= 0)
    {
      close(fd);
      m_open.pop_back();
    }
    return listed;
  }

  PLT_UPnP m_kit;
  std::shared_ptr<CLatchedServer> m_device = std::make_shared<CLatchedServer>();
  std::string m_host;
  std::string m_hostField;
  std::vector<int> m_open;
  std::atomic<size_t> m_warnings{0};
};

} // namespace

// A burst of clients that wait for their answers, then one of clients that
// close their connections at once, as a flood would: in each, the bound's
// number reach the device and wait, the rest are refused, with one warning.
// Once the latch opens, the waiting have their listings and a new call is
// served.
TEST_F(WaitingActionsTest, ActionsPastTheBoundAreRefusedAtOnce)
{
  struct Burst
  {
    const char* name;
    bool closeAtOnce;
  };
  const Burst bursts[] = {{"clients that wait", false}, {"clients that go at once", true}};
  constexpr size_t calls = PLT_DeviceHost::MaxWaitingActions + Beyond;
  size_t burstsSeen = 0;
  for (const Burst& burst : bursts)
  {
    SCOPED_TRACE(burst.name);
    const size_t asked = m_device->m_asked;
    const size_t entered = m_device->m_entered;
    m_device->Shut();
    std::vector<int> fds;
    for (size_t client = 0; client < calls; ++client)
    {
      fds.push_back(Browse(client, std::to_string(client)));
      ASSERT_GE(fds.back(), 0) << client;
      if (burst.closeAtOnce)
        shutdown(fds.back(), SHUT_RDWR);
    }
    ASSERT_TRUE(testsupport::Eventually([&] { return m_device->m_asked == asked + calls; }));
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return m_device->m_entered == entered + PLT_DeviceHost::MaxWaitingActions; }));
    ++burstsSeen;

    std::vector<size_t> waiting;
    if (!burst.closeAtOnce)
    {
      // The refused are answered while the others still wait.
      const auto answered = [&] {
        return static_cast<size_t>(std::count_if(fds.begin(), fds.end(), Answered));
      };
      EXPECT_TRUE(testsupport::Eventually([&] { return answered() == Beyond; })) << answered();
      for (size_t client = 0; client < calls; ++client)
      {
        if (!Answered(fds[client]))
          waiting.push_back(client);
        else
          EXPECT_TRUE(Refused(testsupport::ReadHttpAnswer(fds[client]))) << client;
      }
      EXPECT_EQ(PLT_DeviceHost::MaxWaitingActions, waiting.size());
    }
    EXPECT_EQ(entered + PLT_DeviceHost::MaxWaitingActions, m_device->m_entered);
    EXPECT_TRUE(testsupport::Eventually([&] { return m_warnings == burstsSeen; }));

    m_device->Open();
    for (const size_t client : waiting)
      EXPECT_TRUE(Listed(testsupport::ReadHttpAnswer(fds[client]), std::to_string(client)))
          << client;
    // The kit takes new ones once it has heard the waits end.
    EXPECT_TRUE(testsupport::Eventually([&] { return Served(calls, "next"); }));
  }
  EXPECT_EQ(burstsSeen, m_warnings);
}
