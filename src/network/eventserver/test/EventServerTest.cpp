// The remote-control protocol: datagrams parsed, messages joined and carried
// out by their client, buttons polled with their repeat timing, and the
// server's client table, expiry and socket.

#include "network/eventserver/EventServer.h"

#include "EventDatagram.h"
#include "commands/Builtins.h"
#include "input/ButtonTranslator.h"
#include "network/eventserver/EventClient.h"
#include "network/eventserver/EventPacket.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/ThreadSwitches.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace EVENTPACKET;
using estest::Datagram;
using estest::Header;
using EVENTCLIENT::CEventClient;
using EVENTCLIENT::EventClock;
using EVENTSERVER::CEventServer;

namespace
{

// The packet reads the bytes in place: they must outlive it.
CEventPacket Parsed(const std::vector<uint8_t>& bytes)
{
  CEventPacket packet;
  EXPECT_TRUE(packet.Parse(bytes.size(), bytes.data()));
  return packet;
}

TEST(EventPacketTest, OnlyWellFormedDatagramsParse)
{
  struct Case
  {
    const char* name;
    std::vector<uint8_t> bytes;
    bool valid;
  };
  // Announces a payload length that may differ from the real one: the size field sits at bytes 16
  // and 17, high byte first.
  const auto sized = [](size_t payload, uint16_t announced) {
    std::vector<uint8_t> bytes = Datagram({}, std::vector<uint8_t>(payload, 'x'));
    bytes[16] = static_cast<uint8_t>(announced >> 8);
    bytes[17] = static_cast<uint8_t>(announced);
    return bytes;
  };
  const auto typed = [](uint16_t type) {
    Header header;
    header.type = type;
    return Datagram(header, {});
  };
  const auto versioned = [](uint8_t major, uint8_t minor) {
    Header header;
    header.major = major;
    header.minor = minor;
    return Datagram(header, {});
  };
  std::vector<uint8_t> shortened = Datagram({}, {});
  shortened.pop_back();
  std::vector<uint8_t> wrongMagic = Datagram({}, {});
  wrongMagic[0] = 'X';
  // The limits are tried from both sides. The 32 header bytes and 992 of payload make 1024, the
  // longest datagram that parses; one byte more is refused. The announced size must match exactly:
  // with 10 announced, payloads of 11 and of 9 bytes both fail.
  const Case cases[] = {
      {"header only", Datagram({}, {}), true},
      {"31 bytes", shortened, false},
      {"1024 bytes", sized(992, 992), true},
      {"1025 bytes", sized(993, 993), false},
      {"43 bytes announcing 10", sized(11, 10), false},
      {"41 bytes announcing 10", sized(9, 10), false},
      {"type 0", typed(0), false},
      {"type 256", typed(256), false},
      {"type 6 parses", typed(6), true},
      {"wrong magic", wrongMagic, false},
      {"version 2.7", versioned(2, 7), true},
      {"version 3.0", versioned(3, 0), true},
      {"version 3.1", versioned(3, 1), false},
  };
  for (const Case& c : cases)
  {
    CEventPacket packet;
    EXPECT_EQ(c.valid, packet.Parse(c.bytes.size(), c.bytes.data())) << c.name;
    // IsValid has to agree with what Parse returned, after a refusal too.
    EXPECT_EQ(c.valid, packet.IsValid()) << c.name;
  }

  Header header;
  header.type = PT_HELO;
  header.token = 0x01020304;
  const std::vector<uint8_t> bytes = Datagram(header, {1, 2, 3});
  const CEventPacket packet = Parsed(bytes);
  EXPECT_EQ(PT_HELO, packet.Type());
  EXPECT_EQ(0x01020304U, packet.ClientToken());
  EXPECT_EQ(3U, packet.PayloadSize());
}

// Runs one client on a clock that the test moves by hand, so repeat delays come out exact and
// nobody has to sleep for them. Input goes in through Send or Press; results come out through
// Poll, the client's getters and the captured log.
class EventClientTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal failure in the base's SetUp only returns from that function, so it has to be looked
    // for before going on.
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(m_log.IsOpen());
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    EventClock::SetForTesting([this] { return m_millis; }, [this] { return m_seconds; });
    CSettings::Get().SetInt(CSettings::SETTING_SERVICES_ESINITIALDELAY, 500);
    CSettings::Get().SetInt(CSettings::SETTING_SERVICES_ESCONTINUOUSDELAY, 100);
    // Made last, when the clock and both delays are already the test's, so it does not matter when
    // the client reads them.
    m_client = std::make_unique<CEventClient>(estest::From("127.0.0.1"));
  }
  void TearDown() override
  {
    m_client.reset();
    // The clock's callbacks capture this fixture, so they must be taken out before it is
    // destroyed.
    EventClock::SetForTesting(nullptr, nullptr);
    LoadedSettingsTest::TearDown();
  }

  // Files one datagram, whose bytes are gone afterwards as a read buffer's
  // are, and so carries out what it completes.
  bool Send(const Header& header, const std::vector<uint8_t>& payload)
  {
    std::vector<uint8_t> bytes = Datagram(header, payload);
    CEventPacket packet = Parsed(bytes);
    const bool filed = m_client->AddPacket(packet);
    // A client that kept a pointer into the datagram instead of a copy would now join 0xEE bytes
    // into its message, and the comparisons in the tests would fail.
    std::fill(bytes.begin(), bytes.end(), 0xEE);
    return filed;
  }
  bool Press(const std::vector<uint8_t>& button)
  {
    Header header;
    header.type = PT_BUTTON;
    return Send(header, button);
  }
  // For tests that care only about the key: the joystick, axis and amount are dropped. Zero means
  // that no button is due.
  uint32_t Poll()
  {
    std::string joystick;
    bool axis = false;
    float amount = 0.0f;
    return m_client->TakeButton(joystick, axis, amount);
  }

  testsupport::CLogCapture m_log;
  // The two readings move independently: the repeat test advances the milliseconds, the expiry
  // test the seconds.
  uint32_t m_millis = 1000;
  int64_t m_seconds = 1000;
  std::unique_ptr<CEventClient> m_client;
};

TEST_F(EventClientTest, AMessageInThreePartsIsJoinedWhateverTheirOrder)
{
  // A greeting whose icon spans three datagrams, sent 2, 3, 1.
  std::vector<uint8_t> payload;
  estest::PutText(payload, "Sofa remote");
  payload.push_back(IconPng);
  estest::Put16(payload, 9777);
  estest::Put32(payload, 0);
  estest::Put32(payload, 0);
  std::vector<uint8_t> icon(2000);
  // The pattern repeats only every 256 bytes, and the slices' length is no multiple of that, so
  // parts joined in the wrong order cannot compare equal.
  for (size_t i = 0; i < icon.size(); ++i)
    icon[i] = static_cast<uint8_t>(i * 7);
  payload.insert(payload.end(), icon.begin(), icon.end());
  // Rounded up, so that three slices cover everything: 12 + 1 + 2 + 4 + 4 + 2000 = 2023 bytes are
  // cut into 675, 675 and 673.
  const size_t slice = (payload.size() + 2) / 3;
  for (uint32_t part : {2U, 3U, 1U})
  {
    Header header;
    header.type = PT_HELO;
    header.sequence = part;
    header.count = 3;
    const auto from = payload.begin() + static_cast<long>((part - 1) * slice);
    const auto to = part == 3 ? payload.end() : from + static_cast<long>(slice);
    EXPECT_TRUE(Send(header, std::vector<uint8_t>(from, to)));
    // Part 1 is sent last, so the greeting may take effect only with it; any earlier, and a
    // message would have been carried out with a part missing.
    EXPECT_EQ(part == 1, m_client->Greeted()) << "part " << part;
  }
  EXPECT_EQ("Sofa remote", m_client->Name());
  EXPECT_EQ(9777, m_client->ClientPort());
  std::ifstream written(Path("temp/helo.png"), std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(written)), {});
  EXPECT_EQ(icon, file);

  // The same part twice: the later copy wins, with one warning per client.
  Header header;
  header.type = PT_LOG;
  header.count = 2;
  // The first byte of part 1 is the log level, so round 1 joins "new-" and "one1". Round 2 sends a
  // duplicate again, yet the warning below is still counted once.
  for (const uint8_t round : {'1', '2'})
  {
    header.sequence = 1;
    Send(header, {LOGINFO, 'o', 'l', 'd'});
    Send(header, {LOGINFO, 'n', 'e', 'w', '-'});
    header.sequence = 2;
    Send(header, {'o', 'n', 'e', round, 0});
  }
  EXPECT_EQ(1U, m_log.Count("received packet with same sequence number (1)"));
  EXPECT_TRUE(m_log.Has("new-one1"));
  EXPECT_TRUE(m_log.Has("new-one2"));
  EXPECT_FALSE(m_log.Has("oldone"));
}

TEST_F(EventClientTest, PartsOutsideTheirMessageAreNeverStored)
{
  struct Case
  {
    uint32_t sequence;
    uint32_t count;
  };
  // Numbers 0 and 4 lie outside 1 to 3. The other two cases have a number within their count, but
  // announce more parts than a client accepts.
  for (const Case c :
       {Case{0, 3}, Case{4, 3}, Case{1, CEventClient::MaxParts + 1}, Case{0xFFFFFFFF, 0xFFFFFFFF}})
  {
    Header header;
    header.type = PT_PING;
    header.sequence = c.sequence;
    header.count = c.count;
    EXPECT_FALSE(Send(header, {1, 2, 3})) << c.sequence << " of " << c.count;
  }
  // Numbers 1 and 3 of two messages of 3 never make a message of 3.
  Header header;
  header.type = PT_LOG;
  header.count = 3;
  header.sequence = 1;
  Send(header, {LOGINFO, 'a'});
  header.sequence = 3;
  Send(header, {'b', 0});
  header.count = 5;
  header.sequence = 5;
  // Three parts have now arrived, as many as the first message needs, but its part 2 is not among
  // them. Going by the number of parts alone would carry out a message with a hole.
  Send(header, {'c', 0});
  EXPECT_FALSE(m_log.Has("abc"));
  header.count = 3;
  header.sequence = 2;
  // Had parts 1 and 3 outlived the datagram that announced a count of 5, this part would complete
  // them to "a-b".
  Send(header, {'-'});
  EXPECT_FALSE(m_log.Has("a-b")) << "five parts of two messages are no message of three";
}

TEST_F(EventClientTest, HeldButtonsRepeatAfterTheInitialAndThenTheContinuousDelay)
{
  const uint32_t down = CButtonTranslator::TranslateKeyboardString("down");
  // Poll also gives 0 when nothing is due, so a name that does not translate would make the
  // comparison in the loop meaningless.
  ASSERT_NE(0U, down);
  ASSERT_TRUE(Press(estest::Button(0, ButtonFlagUseName | ButtonFlagDown, 0, "KB", "down")));
  std::vector<uint32_t> deliveredAt;
  for (m_millis = 1000; m_millis <= 1800; m_millis += 10)
  {
    if (Poll() == down)
      deliveredAt.push_back(m_millis - 1000);
  }
  // The first poll delivers at once. After that a delay must be exceeded, not just reached:
  // nothing comes at 500, so the next 10 ms step delivers at 510. 100 ms later, at 610, is again
  // too early, which gives 620 and then 730; the one after would fall past the loop's end at 800.
  EXPECT_EQ((std::vector<uint32_t>{0, 510, 620, 730}), deliveredAt);
  // The same button without the down flag is its release, and ends the repeating.
  Press(estest::Button(0, ButtonFlagUseName, 0, "KB", "down"));
  EXPECT_EQ(0U, Poll());

  // Without repeat: exactly one poll.
  Press(estest::Button(0, ButtonFlagUseName | ButtonFlagDown | ButtonFlagNoRepeat, 0, "R1", "up"));
  // The map name picks the translator: "R1" is looked up among the remote's keys, "KB" among the
  // keyboard's.
  EXPECT_EQ(CButtonTranslator::TranslateRemoteString("up"), Poll());
  EXPECT_EQ(0U, Poll());

  // Queued, and released before the first poll: still delivered once.
  Press(estest::Button(0, ButtonFlagUseName | ButtonFlagDown | ButtonFlagQueue, 0, "KB", "left"));
  Press(estest::Button(0, ButtonFlagUseName | ButtonFlagQueue, 0, "KB", "left"));
  EXPECT_EQ(CButtonTranslator::TranslateKeyboardString("left"), Poll());
  EXPECT_EQ(0U, Poll());
}

TEST_F(EventClientTest, ButtonFieldsBecomeKeysAndAmounts)
{
  std::string joystick;
  bool axis = false;
  float amount = 0.0f;
  // An axis at raw 32767: just below the centre.
  Press(estest::Button(5, ButtonFlagDown | ButtonFlagUseAmount | ButtonFlagAxis, 32767, "JS1:Pad"));
  EXPECT_EQ(5U, m_client->TakeButton(joystick, axis, amount));
  // The joystick's name is what follows the colon in the map name.
  EXPECT_EQ("Pad", joystick);
  EXPECT_TRUE(axis);
  // The raw amount 0 to 65535 is spread over -1 to 1: 32767 / 65535 * 2 - 1 is about -0.0000153,
  // and 49151 further down gives about 0.5.
  EXPECT_NEAR(-0.0000153, amount, 1e-7);

  // A queued axis press without repeat comes once, after the held button's
  // release.
  Press(estest::Button(7,
                       ButtonFlagDown | ButtonFlagQueue | ButtonFlagUseAmount | ButtonFlagAxis |
                           ButtonFlagNoRepeat,
                       49151, "JS2:Stick"));
  Press(estest::Button(7, ButtonFlagUseName, 0, "KB", "x"));
  EXPECT_EQ(7U, m_client->TakeButton(joystick, axis, amount));
  EXPECT_EQ("Stick", joystick);
  EXPECT_NEAR(0.5, amount, 1e-4);
  EXPECT_EQ(0U, Poll());

  struct Case
  {
    uint16_t code;
    uint16_t flags;
    uint32_t key;
  };
  // A virtual key comes back with 0xF000 on top of its code, a character with 0x80000000. With
  // both flags set the virtual key wins.
  for (const Case c :
       {Case{0x41, ButtonFlagVirtualKey, 0xF041}, Case{0x41, ButtonFlagCharacter, 0x80000041},
        Case{0x41, ButtonFlagVirtualKey | ButtonFlagCharacter, 0xF041}})
  {
    // Without repeat a press ends with its one poll, so no case leaves a held button behind for
    // the next.
    Press(estest::Button(c.code, c.flags | ButtonFlagDown | ButtonFlagNoRepeat, 0, "KB"));
    EXPECT_EQ(c.key, Poll()) << c.flags;
  }

  // An unknown map name yields no key: the press is logged and the poll finds nothing.
  Press(estest::Button(0, ButtonFlagUseName | ButtonFlagDown, 0, "ZZ", "down"));
  EXPECT_EQ(0U, Poll());
  EXPECT_TRUE(m_log.Has("ES: Could not map ZZ : down to a key"));
  // A map name without its NUL is refused.
  Header header;
  header.type = PT_BUTTON;
  std::vector<uint8_t> open = estest::Button(0, ButtonFlagDown, 0, "KB");
  // The map name is the last text in this payload, so dropping one byte takes its NUL. Datagram
  // then writes the shorter size, so the packet still parses and the refusal has to come from the
  // client.
  open.pop_back();
  const std::vector<uint8_t> bytes = Datagram(header, open);
  CEventPacket packet = Parsed(bytes);
  EXPECT_FALSE(m_client->DispatchMessage(packet));
}

TEST_F(EventClientTest, PeerTextIsBoundedAndActionsQueue)
{
  // Calls DispatchMessage directly, past the joining of parts, so the result tells whether the
  // message itself was accepted.
  const auto message = [&](uint16_t type, const std::vector<uint8_t>& payload) {
    Header header;
    header.type = type;
    const std::vector<uint8_t> bytes = Datagram(header, payload);
    CEventPacket packet = Parsed(bytes);
    return m_client->DispatchMessage(packet);
  };
  std::vector<uint8_t> log = {200};
  estest::PutText(log, "bell\x07 and\nnewline");
  EXPECT_TRUE(message(PT_LOG, log));
  // The bell and the newline each become a space, so a peer's text stays on one log line.
  EXPECT_TRUE(m_log.Has("bell  and newline"));

  // A command, given as one or as an action name that is one, comes only
  // from a remote that said HELO; a plain action name from any.
  const BuiltinCommandMap commands = {
      {"test.command", {0, [](const std::vector<std::string>&) { return 0; }}}};
  // Registered in lower case and sent below as "Test.Command": the check whether an action name is
  // a command must ignore case.
  CBuiltins::GetInstance().RegisterCommands(commands);
  const auto action = [](uint8_t type, const std::string& text) {
    std::vector<uint8_t> payload = {type};
    estest::PutText(payload, text);
    return payload;
  };
  EXPECT_FALSE(message(PT_ACTION, action(ActionBuiltin, "ActivateWindow(videos)")));
  EXPECT_FALSE(message(PT_ACTION, action(ActionButton, "Test.Command")));
  EXPECT_TRUE(message(PT_ACTION, action(ActionButton, "select")));
  EXPECT_TRUE(m_log.Has("ES: Refused the command ActivateWindow(videos) from 127.0.0.1: it has "
                        "not said HELO"));
  EXPECT_TRUE(m_log.Has("ES: Refused the command Test.Command from 127.0.0.1"));
  std::vector<uint8_t> helo;
  estest::PutText(helo, "Sofa\n remote");
  helo.push_back(0);
  // This greeting ends after the port, without the two 32-bit numbers and the icon that the
  // three-part one carries, and is accepted all the same.
  estest::Put16(helo, 9777);
  EXPECT_TRUE(message(PT_HELO, helo));
  EXPECT_TRUE(message(PT_ACTION, action(ActionBuiltin, "ActivateWindow(videos)")));
  EXPECT_TRUE(message(PT_ACTION, action(ActionButton, "Test.Command")));
  // The registry is shared by the whole process, so the test's command must not stay in it for
  // later tests.
  CBuiltins::GetInstance().UnregisterCommands(commands);
  EXPECT_FALSE(message(PT_ACTION, action(3, "Nothing")));
  EXPECT_TRUE(m_log.Has("ES: Failed - ActionType: 3 ActionString: Nothing"));
  EVENTCLIENT::QueuedAction queued;
  // Only the accepted actions were queued, in the order they were sent. "select" came before the
  // HELO and still carries the remote's name, so the client's description is made when an action
  // is taken, not when it is queued.
  for (const char* text : {"select", "ActivateWindow(videos)", "Test.Command"})
  {
    ASSERT_TRUE(m_client->TakeAction(queued));
    EXPECT_EQ(text, queued.text);
    EXPECT_EQ("event-server remote \"Sofa  remote\" at 127.0.0.1", queued.client);
  }
  EXPECT_FALSE(m_client->TakeAction(queued));

  // A pointer moves only when it is absolute.
  float x = 0;
  float y = 0;
  // The payload is a flag byte, then x and y with the high byte first. This one is accepted as a
  // message although it moves nothing.
  EXPECT_TRUE(message(PT_MOUSE, {0, 0x80, 0x00, 0x80, 0x00}));
  EXPECT_FALSE(m_client->TakeMousePosition(x, y, 1920, 1080));
  EXPECT_TRUE(message(PT_MOUSE, {MouseFlagAbsolute, 0xFF, 0xFF, 0x80, 0x00}));
  ASSERT_TRUE(m_client->TakeMousePosition(x, y, 1920, 1080));
  EXPECT_FLOAT_EQ(1920.0f, x);
  // 0xFFFF is the full width, so 0x8000 lies a little past the middle: 32768 / 65535 * 1080 is
  // about 540.008, hence the tolerance.
  EXPECT_NEAR(540.0f, y, 0.1f);
  // The parser lets type 6 through, so it is left to the client to refuse it.
  EXPECT_FALSE(message(6, {}));
  EXPECT_TRUE(m_log.Has("ES: Got Unknown Packet"));
}

// Feeds datagrams to the process-wide server, through HandleDatagram without a socket unless a
// test sends real ones. The server outlives each test, so TearDown has to leave it stopped and its
// client table empty, or the next test's counts would be off.
class EventServerTest : public EventClientTest
{
protected:
  void Deliver(const char* from, const Header& header, const std::vector<uint8_t>& payload)
  {
    const std::vector<uint8_t> bytes = Datagram(header, payload);
    m_server.HandleDatagram(estest::From(from), bytes.data(), static_cast<int>(bytes.size()));
  }
  void TearDown() override
  {
    // The server's thread may read the clock, and m_seconds is a plain integer, so the thread has
    // to end before the time is changed.
    m_server.StopServer(true);
    m_server.ExpireClients();
    // A jump of 1000 s is far past SilentSeconds, so whatever client is left expires. It has to
    // happen before the base's TearDown takes the test clock away.
    m_seconds += 1000;
    m_server.ExpireClients();
    EventClientTest::TearDown();
  }

  CEventServer& m_server = CEventServer::GetInstance();
};

TEST_F(EventServerTest, ClientsAreKeyedByTokenOrAddressAndExpire)
{
  Header ping;
  ping.type = PT_PING;
  Deliver("127.0.0.1", ping, {});
  Deliver("127.0.0.2", ping, {});
  Deliver("127.0.0.1", ping, {});
  // With token 0 the address tells clients apart, which makes two so far. A token takes the
  // address's place: 42 adds one client, and both addresses share it.
  ping.token = 42;
  Deliver("127.0.0.1", ping, {});
  Deliver("127.0.0.2", ping, {});
  EXPECT_EQ(3, m_server.GetNumberOfClients());

  // At exactly 60 s of silence everyone stays; the limit has to be exceeded.
  m_seconds += 60;
  m_server.ExpireClients();
  EXPECT_EQ(3, m_server.GetNumberOfClients());
  Deliver("127.0.0.2", ping, {});
  m_seconds += 1;
  m_server.ExpireClients();
  EXPECT_EQ(1, m_server.GetNumberOfClients()) << "silent 61 s goes, 60 s stays";
  EXPECT_EQ(2U, m_log.Count("timed out"));
}

TEST_F(EventServerTest, TheSocketHearsLoopbackOnly)
{
  if (!testsupport::HaveTool("/usr/bin/python3"))
    GTEST_SKIP() << "needs python3";
  CSettings& settings = CSettings::Get();
  const int port = testsupport::FreeLoopbackPort();
  ASSERT_TRUE(settings.SetInt(CSettings::SETTING_SERVICES_ESPORT, port));
  m_server.StartServer();
  // UDP does not repeat a lost datagram, so nothing may be sent before the server reports that it
  // listens.
  ASSERT_TRUE(testsupport::Eventually([&] { return m_server.IsListening(); }));
  const auto send = [port](const char* address) {
    // In the order of the fields: type 5, part 1 of 1, token 0, version 2.0.
    const std::vector<uint8_t> bytes = Datagram({5, 1, 1, 0, 2, 0}, {});
    std::string hex;
    for (uint8_t b : bytes)
    {
      char two[3];
      std::snprintf(two, sizeof(two), "%02x", b);
      hex += two;
    }
    std::string out;
    return testsupport::RunToolForOutput(
        {"/usr/bin/python3", "-c",
         "import socket,sys; s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); "
         "s.sendto(bytes.fromhex(sys.argv[1]),(sys.argv[2],int(sys.argv[3])))",
         hex, address, std::to_string(port)},
        out);
  };
  // A UDP send succeeds whether or not anyone listens, so the exit status shows only that the tool
  // ran; the client count shows what was heard.
  ASSERT_EQ(0, send("127.0.0.2"));
  ASSERT_EQ(0, send("127.0.0.1"));
  EXPECT_TRUE(testsupport::Eventually([&] { return m_server.GetNumberOfClients() == 1; }));
  m_server.StopServer(true);
  EXPECT_FALSE(m_server.IsListening());
  // A stop that is waited for also empties the client table.
  EXPECT_EQ(0, m_server.GetNumberOfClients());
}

TEST_F(EventServerTest, AFullTableRefusesNewClients)
{
  ASSERT_TRUE(CSettings::Get().SetInt(CSettings::SETTING_SERVICES_ESMAXCLIENTS, 1));
  m_server.StartServer();
  ASSERT_TRUE(testsupport::Eventually([&] { return m_server.IsListening(); }));
  Header ping;
  ping.type = PT_PING;
  // The first sender takes the only place. Another address and a new token are both new clients
  // and are refused, the token even from a known address. The last datagram is the first client's
  // again and adds none.
  Deliver("127.0.0.1", ping, {});
  Deliver("127.0.0.2", ping, {});
  ping.token = 7;
  Deliver("127.0.0.1", ping, {});
  ping.token = 0;
  Deliver("127.0.0.1", ping, {});
  EXPECT_EQ(1, m_server.GetNumberOfClients());
  EXPECT_TRUE(m_log.Has("ES: Cannot accept any more clients, maximum client count reached"));
}

// With no client to expire, the thread sleeps until a datagram or the stop:
// a wait of a second at a time woke an idle program for nothing. The stop
// still ends the wait at once.
TEST_F(EventServerTest, AnIdleServerSleepsUntilADatagramOrTheStop)
{
  m_server.StartServer();
  ASSERT_TRUE(testsupport::Eventually([&] { return m_server.IsListening(); }));
  const long before = testsupport::ThreadSwitches("EventServer");
  ASSERT_GE(before, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  // A thread that woke every second would add at least two switches in 2.5 s. One is allowed, as
  // the thread may report that it listens just before it goes to sleep.
  EXPECT_LE(testsupport::ThreadSwitches("EventServer") - before, 1);
  m_server.StopServer(true);
  EXPECT_FALSE(m_server.IsListening());
}

} // namespace
