#include "input/manager/RemoteControl.h"
#include "input/lib/Action.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "input/test/KeymapTestSupport.h"
#include "testsupport/Eventually.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Frame
{
  uint32_t type = 0;
  uint32_t flags = 0;
  std::string data;
};

std::string Le32(uint32_t value)
{
  std::string out;
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>(value >> shift));
  return out;
}

std::string Be32(uint32_t value)
{
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>(value >> shift));
  return out;
}

std::string Encode(uint32_t type, uint32_t flags, const std::string& data = {})
{
  const std::string body = Le32(type) + Le32(flags) + data;
  return Be32(static_cast<uint32_t>(body.size())) + body;
}

// The receiver service as far as the client sees it: one listening socket on
// loopback and the one connection the client makes.
class CFakeReceiver
{
public:
  CFakeReceiver()
  {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
  }
  ~CFakeReceiver()
  {
    if (m_peer >= 0)
      close(m_peer);
    close(m_listen);
  }

  uint16_t Port() const { return m_port; }
  // Without this the port refuses connections while nobody else takes it.
  void Listen() { listen(m_listen, 4); }

  bool Accept()
  {
    pollfd waiting{m_listen, POLLIN, 0};
    if (poll(&waiting, 1, 5000) != 1)
      return false;
    m_peer = accept(m_listen, nullptr, nullptr);
    return m_peer >= 0;
  }

  void Send(const std::string& bytes)
  {
    ASSERT_EQ(send(m_peer, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }

  // The next frame from the client; type 0 when none arrives in time.
  Frame Read()
  {
    std::string length = ReadExactly(4);
    if (length.size() < 4)
      return {};
    const uint32_t size = static_cast<uint8_t>(length[0]) << 24 |
                          static_cast<uint8_t>(length[1]) << 16 |
                          static_cast<uint8_t>(length[2]) << 8 | static_cast<uint8_t>(length[3]);
    const std::string body = ReadExactly(size);
    if (body.size() < 8)
      return {};
    const auto le = [&body](size_t at) {
      uint32_t value = 0;
      for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(body[at + i]);
      return value;
    };
    return {le(0), le(4), body.substr(8)};
  }

  // True when the client has shut the connection.
  bool Closed()
  {
    pollfd waiting{m_peer, POLLIN, 0};
    if (poll(&waiting, 1, 5000) != 1)
      return false;
    char byte = 0;
    return recv(m_peer, &byte, 1, 0) == 0;
  }

private:
  std::string ReadExactly(size_t size)
  {
    std::string out;
    while (out.size() < size)
    {
      pollfd waiting{m_peer, POLLIN, 0};
      if (poll(&waiting, 1, 5000) != 1)
        break;
      char buffer[256];
      const ssize_t got = recv(m_peer, buffer, std::min(sizeof(buffer), size - out.size()), 0);
      if (got <= 0)
        break;
      out.append(buffer, static_cast<size_t>(got));
    }
    return out;
  }

  int m_listen = -1;
  int m_peer = -1;
  uint16_t m_port = 0;
};

// The shipped remote maps behind special://vrin/system/, and a client on the
// fake receiver's port.
class RemoteControlTest : public inputtest::KeymapTreeTest
{
protected:
  void SetUp() override
  {
    KeymapTreeTest::SetUp();
    Write("vrin/system/IRSSmap.xml", ReadAll(PEMTAR_DATA_DIR "/IRSSmap.xml"));
    Write("vrin/system/keymaps/remote.xml", ReadAll(PEMTAR_DATA_DIR "/keymaps/remote.xml"));
    ASSERT_TRUE(CButtonTranslator::GetInstance().Load());
    m_client.SetPort(m_receiver.Port());
  }
  void TearDown() override
  {
    m_client.Disconnect();
    CButtonTranslator::GetInstance().Clear();
    KeymapTreeTest::TearDown();
  }

  // Connects, answers the registration with `flags` and lets the client
  // handle the answer.
  void Register(uint32_t flags)
  {
    m_receiver.Listen();
    m_client.Initialize();
    ASSERT_TRUE(m_receiver.Accept());
    const Frame registration = m_receiver.Read();
    EXPECT_EQ(registration.type, 1u);
    EXPECT_EQ(registration.flags, 1u);
    m_receiver.Send(Encode(1, flags));
    ASSERT_TRUE(testsupport::Eventually([&] {
      m_client.Update();
      return m_log.Has(flags & 8 ? "" : "failed to register") &&
             (m_client.IsInitialized() == ((flags & 8) != 0));
    }));
  }

  bool UpdateUntil(const std::function<bool()>& done)
  {
    return testsupport::Eventually([&] {
      m_client.Update();
      return done();
    });
  }

  // Updates until the client has taken a button or a line appears.
  uint16_t ButtonAfter(const std::string& bytes)
  {
    m_receiver.Send(bytes);
    uint16_t button = 0;
    testsupport::Eventually([&] {
      m_client.Update();
      button = m_client.TakeButton();
      return button != 0 || m_log.Has("invalid data");
    });
    return button;
  }

  CFakeReceiver m_receiver;
  CRemoteControl m_client;
};

TEST_F(RemoteControlTest, WithoutServiceOnlyTheFirstAttemptLogsAndDisconnectEndsTheWait)
{
  m_client.SetRetryIntervalMs(10);
  m_client.SetSlowRetryIntervalMs(10);
  m_client.Initialize();
  ASSERT_TRUE(testsupport::Eventually([&] { return m_log.Has("will keep retrying every 5"); }));
  // Every attempt is made, and then the thread ends.
  ASSERT_TRUE(testsupport::Eventually([&] { return m_client.WaitForThreadExit(0); }));
  EXPECT_EQ(1 + CRemoteControl::FastRetries + CRemoteControl::SlowRetries, m_client.Attempts());
  EXPECT_EQ(m_log.Count("CRemoteControl::Connect - connecting to: 127.0.0.1:"), 1u);
  EXPECT_EQ(m_log.Count("CRemoteControl::Connect - failed to connect"), 1u);
  EXPECT_EQ(m_log.Count("will keep retrying"), 1u);

  // After the first few, an idle program is not woken for the next try
  // before the long pause.
  m_client.SetSlowRetryIntervalMs(3600 * 1000);
  m_client.Initialize();
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return m_client.Attempts() == 1 + CRemoteControl::FastRetries; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(1 + CRemoteControl::FastRetries, m_client.Attempts());
  m_client.Disconnect();

  // At the real interval, a disconnect does not wait it out.
  m_client.SetRetryIntervalMs(5000);
  m_client.Initialize();
  ASSERT_TRUE(testsupport::Eventually([&] { return m_log.Count("will keep retrying") == 3; }));
  const auto start = std::chrono::steady_clock::now();
  m_client.Disconnect();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(RemoteControlTest, RegistersQueriesReceiversAndLogsServiceMessages)
{
  Register(8);
  // The three receiver queries, in their order, each a bare request.
  for (uint32_t type : {21u, 17u, 19u})
  {
    const Frame query = m_receiver.Read();
    EXPECT_EQ(query.type, type);
    EXPECT_EQ(query.flags, 1u);
    EXPECT_TRUE(query.data.empty());
  }
  m_receiver.Send(Encode(17, 0, "USB-UIRT") + Encode(19, 0, "MCE") +
                  Encode(21, 0, "MCE, USB-UIRT") + Encode(99, 0, "ignored") + Encode(7, 0));
  ASSERT_TRUE(UpdateUntil([&] { return m_log.Has("we got an error message"); }));
  const std::string log = m_log.Text();
  EXPECT_NE(log.find("IRServerSuite: Available receivers: USB-UIRT"), std::string::npos);
  EXPECT_NE(log.find("IRServerSuite: Active receivers: MCE"), std::string::npos);
  EXPECT_NE(log.find("IRServerSuite: Detected receivers: MCE, USB-UIRT"), std::string::npos);
  EXPECT_NE(log.find("IRServerSuite: we got an error message."), std::string::npos);

  // The service ends the connection: the client unregisters and closes.
  m_receiver.Send(Encode(8, 0));
  EXPECT_TRUE(UpdateUntil([&] { return !m_client.IsInitialized(); }));
  const Frame unregister = m_receiver.Read();
  EXPECT_EQ(unregister.type, 2u);
  EXPECT_EQ(unregister.flags, 1025u);
  EXPECT_TRUE(m_receiver.Closed());
}

TEST_F(RemoteControlTest, RefusedRegistrationCloses)
{
  Register(0);
  EXPECT_TRUE(m_log.Has("IRServerSuite: failed to register VRIN as a client."));
  // Not initialized, so nothing is unregistered.
  EXPECT_TRUE(m_receiver.Closed());
}

TEST_F(RemoteControlTest, RemoteEventsBecomeButtonsEvenWhenSplitIntoSingleBytes)
{
  const uint32_t up = CButtonTranslator::GetInstance().TranslateDeviceRemoteString("Microsoft MCE",
                                                                                   "Up");
  const uint32_t ok = CButtonTranslator::GetInstance().TranslateDeviceRemoteString("Microsoft MCE",
                                                                                   "OK");
  ASSERT_NE(up, 0u);
  ASSERT_NE(ok, 0u);
  Register(8);

  // Four bytes of payload are a key code of the MCE remote.
  EXPECT_EQ(ButtonAfter(Encode(11, 0, "Up")), up);

  // A named device, one byte per segment: the frame is kept until whole.
  const std::string named = Encode(11, 0, Le32(3) + "MCE" + Le32(2) + "OK" + "trailing");
  for (size_t i = 0; i + 1 < named.size(); ++i)
  {
    m_receiver.Send(named.substr(i, 1));
    m_client.Update();
    ASSERT_EQ(m_client.TakeButton(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(ButtonAfter(named.substr(named.size() - 1)), ok);

  // A name longer than the payload: the error, and no button.
  EXPECT_EQ(ButtonAfter(Encode(11, 0, Le32(200) + "MCEOK")), 0);
  EXPECT_TRUE(m_log.Has("IRServerSuite: invalid data in remote message (size: 9)."));
  m_receiver.Send(Encode(11, 0));
  EXPECT_TRUE(UpdateUntil([&] { return m_log.Has("IRServerSuite: no data in remote message."); }));
  EXPECT_TRUE(m_client.IsInitialized());
}

TEST_F(RemoteControlTest, BadFrameLengths)
{
  Register(8);
  for (int i = 0; i < 3; ++i)
    m_receiver.Read();

  // Shorter than type and flags: reported and skipped, the next frame read.
  m_receiver.Send(Be32(4) + "abcd" + Encode(7, 0));
  EXPECT_TRUE(UpdateUntil([&] { return m_log.Has("we got an error message"); }));
  EXPECT_TRUE(m_log.Has("IRServerSuite: invalid packet received (size: 4)."));

  // A length beyond any real frame ends the connection before it is read.
  m_receiver.Send(Be32(0x7FFFFFFF) + "x");
  EXPECT_TRUE(UpdateUntil([&] { return !m_client.IsInitialized(); }));
  EXPECT_TRUE(m_log.Has("invalid packet received (size: 2147483647)."));
}

TEST_F(RemoteControlTest, InputManagerTurnsRemotePressesIntoActionsAndObeysLircCommands)
{
  std::vector<int> actions;
  InputManagerServices services;
  services.onAction = [&actions](const CAction& action) {
    actions.push_back(action.GetID());
    return true;
  };
  testsupport::CScopedServices<InputManagerServices> scope(services);
  CInputManager manager;
  manager.SetWindowSource([] { return 10000; });
  manager.RemoteControl().SetPort(m_receiver.Port());
  m_receiver.Listen();

  EXPECT_EQ(manager.ExecuteRemoteCommand("lirc.start", {}), 0);
  ASSERT_TRUE(m_receiver.Accept());
  EXPECT_EQ(m_receiver.Read().type, 1u);
  m_receiver.Send(Encode(1, 8) + Encode(11, 0, Le32(13) + "Microsoft MCE" + Le32(4) + "Down"));
  ASSERT_TRUE(testsupport::Eventually([&] {
    manager.ProcessInput(0.016f);
    return !actions.empty();
  }));
  // Down is action 4 in the key maps' table.
  EXPECT_EQ(actions, std::vector<int>{4});

  EXPECT_EQ(manager.ExecuteRemoteCommand("lirc.stop", {}), 0);
  EXPECT_FALSE(manager.RemoteControl().IsInitialized());
  for (int i = 0; i < 3; ++i)
    m_receiver.Read();
  EXPECT_EQ(m_receiver.Read().type, 2u);
}

} // namespace
