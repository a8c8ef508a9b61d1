// SAP announcements into the session list, the sap:// listing of it and
// its session files, with datagrams from python3 on a loopback port for the
// listener thread.

#include "core/SystemClock.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SAPDirectory.h"
#include "filesystem/protocols/SAPFile.h"
#include "filesystem/protocols/SAPServices.h"
#include "filesystem/protocols/SAPSessions.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The i= line stands after the m= line on purpose: the session's info is still taken from there,
// as the listing test checks with "media section info".
const char* const Sdp = "v=0\r\no=- 123 1 IN IP4 10.0.0.1\r\ns=News channel\r\n"
                        "c=IN IP4 239.255.1.1/1\r\nm=video 5004 RTP/AVP 33\r\n"
                        "i=media section info\r\n";

// A SAP datagram: header byte 0 flags, the hash, the origin 192.0.2.7, auth
// words of zeros, the optional type and the payload.
std::string Datagram(const std::string& payload, bool deletion = false, int hashHigh = 0x12,
                     int hashLow = 0x80, int authWords = 0, const char* type = "application/sdp",
                     int first = 0x20)
{
  std::string packet;
  // The top three bits carry the version, so 0x20 is version 1. A deletion sets 0x04, giving 0x24,
  // and a first byte of 0x30 adds the IPv6 address flag.
  packet += static_cast<char>(first | (deletion ? 0x04 : 0));
  packet += static_cast<char>(authWords);
  packet += static_cast<char>(hashHigh);
  packet += static_cast<char>(hashLow);
  // The length is given because the second byte is zero; without it the string would end after
  // 0xc0. The bytes read as 192.0.2.7.
  packet += std::string("\xc0\x00\x02\x07", 4);
  // The header counts authentication data in words of four bytes, so authWords = 2 adds 8 bytes.
  // They are filled with 0x55, which makes them stand out if a parser fails to skip them.
  packet += std::string(static_cast<size_t>(4 * authWords), '\x55');
  // A null type leaves out the type and its closing zero together, so the payload follows the
  // header directly.
  if (type != nullptr)
  {
    packet += type;
    packet += '\0';
  }
  packet += payload;
  return packet;
}

bool Feed(CSAPSessions& sessions, const std::string& packet)
{
  // The listener puts a zero after the received bytes.
  std::string buffer = packet;
  buffer += '\0';
  // The size leaves out the added zero. The parser may rely on that byte as a terminator but must
  // not count it as part of the datagram.
  return sessions.ParseAnnounce(buffer.data(), static_cast<int>(packet.size()));
}

class SAPTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Reset before and after each test, because the expiry test moves the clock and the offset
    // would otherwise carry over into the next one.
    VrinThreads::test::SetSystemClockOffset(0);
    m_services.Update([this](SAPServices& sap) {
      sap.notifyPathUpdated = [this](const std::string& path) { m_notified.push_back(path); };
    });
  }
  void TearDown() override { VrinThreads::test::SetSystemClockOffset(0); }

  testsupport::CScopedServices<SAPServices> m_services;
  std::vector<std::string> m_notified;
  // A list of the test's own, apart from the one CSAPSessions::Get() returns. Declared last, it is
  // destroyed first, while the callback and m_notified still exist.
  CSAPSessions m_sessions;
};

TEST_F(SAPTest, AnnouncementRepeatAndDeletion)
{
  ASSERT_TRUE(Feed(m_sessions, Datagram(Sdp)));
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(Feed(m_sessions, Datagram(Sdp)));
  ASSERT_EQ(m_sessions.m_sessions.size(), 1u);
  EXPECT_EQ(m_notified, std::vector<std::string>{"sap://"});
  // A reference into the vector, used only up to the next Feed, which may add or remove sessions
  // and so invalidate it.
  const CSAPSessions::CSession& session = m_sessions.m_sessions[0];
  EXPECT_EQ(session.origin, "192.0.2.7");
  // The two hash bytes are joined high byte first: 0x12 and 0x80 give 0x1280.
  EXPECT_EQ(session.msgid, 0x1280);
  EXPECT_EQ(session.origin_line, "- 123 1 IN IP4 10.0.0.1");
  EXPECT_EQ(session.path, "sap://192.0.2.7/- 123 1 IN IP4 10.0.0.1/0x1280.sdp");
  EXPECT_EQ(session.payload, Sdp);

  // Another hash is another session; a deletion of an unknown one is a no-op.
  ASSERT_TRUE(Feed(m_sessions, Datagram(Sdp, false, 0x00, 0x05)));
  ASSERT_TRUE(Feed(m_sessions, Datagram(Sdp, true, 0x00, 0x06)));
  EXPECT_EQ(m_sessions.m_sessions.size(), 2u);
  // The path writes the hash in hex without padding, so 0x0005 becomes 0x5.
  EXPECT_EQ(m_sessions.m_sessions[1].path, "sap://192.0.2.7/- 123 1 IN IP4 10.0.0.1/0x5.sdp");
  // The defaults repeat the hash 0x1280, so this removes the first session and the one with hash 5
  // moves to index 0.
  ASSERT_TRUE(Feed(m_sessions, Datagram(Sdp, true)));
  ASSERT_EQ(m_sessions.m_sessions.size(), 1u);
  EXPECT_EQ(m_sessions.m_sessions[0].msgid, 5);
  // One for each change of the list: 0x1280 added, 0x5 added, 0x1280 removed. The five repeats and
  // the deletion of the unknown session notify nobody.
  EXPECT_EQ(m_notified.size(), 3u);
}

TEST_F(SAPTest, PayloadTypeAndAuthentication)
{
  // "v=0" right after the header needs no type; two words of authentication are skipped.
  ASSERT_TRUE(Feed(m_sessions, Datagram(Sdp, false, 0, 1, 0, nullptr)));
  ASSERT_TRUE(Feed(m_sessions, Datagram(Sdp, false, 0, 2, 2)));
  ASSERT_EQ(m_sessions.m_sessions.size(), 2u);
  for (const auto& session : m_sessions.m_sessions)
  {
    EXPECT_EQ(session.payload_type, "application/sdp");
    EXPECT_EQ(session.payload, Sdp);
  }

  SDP::sap_desc header;
  const std::string packet = Datagram(Sdp, false, 0, 2, 2);
  // The result is the offset of what follows the type: 8 bytes of fixed header, 8 of
  // authentication and 16 for "application/sdp" with its zero, 32 in all.
  EXPECT_EQ(SDP::parse_sap(packet.data(), static_cast<int>(packet.size()), header),
            8 + 8 + static_cast<int>(sizeof("application/sdp")));
  EXPECT_EQ(header.authlen, 2);
  EXPECT_EQ(header.version, 1);
}

TEST_F(SAPTest, MalformedDatagramsChangeNothing)
{
  // The truncated rows stop at the parser's limits. The fixed header with an IPv4 origin takes 8
  // bytes, so 7 are one short. Ten authentication words claim 40 bytes where 12 are left after the
  // header. The type without its zero ends exactly at the datagram's end, and the zero that Feed
  // adds behind it must not complete it.
  const std::string good = Datagram(Sdp);
  const struct
  {
    const char* what;
    std::string packet;
  } cases[] = {
      {"empty", ""},
      {"three bytes", good.substr(0, 3)},
      {"no whole origin", good.substr(0, 7)},
      {"IPv6", Datagram(Sdp, false, 0x12, 0x80, 0, "application/sdp", 0x30)},
      {"IPv6, short", Datagram("", false, 0x12, 0x80, 0, nullptr, 0x30).substr(0, 10)},
      {"authentication past the end", Datagram("", false, 0x12, 0x80, 10, nullptr).substr(0, 20)},
      {"type without its zero", good.substr(0, 8) + "application/sdp"},
      {"other type", Datagram(Sdp, false, 0x12, 0x80, 0, "text/plain")},
      {"no s line", Datagram("v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\n")},
      {"no o line", Datagram("v=0\r\ns=x\r\n")},
      {"empty origin", Datagram("v=0\r\no=\r\ns=x\r\n")},
  };
  for (const auto& c : cases)
  {
    EXPECT_FALSE(Feed(m_sessions, c.packet)) << c.what;
    // The rows share one list, so a session let in by one of them would fail here under that row's
    // name.
    EXPECT_TRUE(m_sessions.m_sessions.empty()) << c.what;
  }
  EXPECT_TRUE(m_notified.empty());
}

TEST_F(SAPTest, SilentSessionsExpireAndTheListIsBounded)
{
  ASSERT_TRUE(Feed(m_sessions, Datagram(Sdp)));
  // The first session was heard at time 0 and the second one second before the lifetime ends. At
  // lifetime + 1000 ms the first has been silent for too long, while the second is only 2000 ms
  // old.
  VrinThreads::test::SetSystemClockOffset(CSAPSessions::SessionLifetimeMs - 1000);
  ASSERT_TRUE(Feed(m_sessions, Datagram(Sdp, false, 0, 9)));
  VrinThreads::test::SetSystemClockOffset(CSAPSessions::SessionLifetimeMs + 1000);
  {
    // Pruning changes the list, so it is called with the list's lock held.
    CScopedLock lock(m_sessions.m_section);
    m_sessions.PruneExpired();
  }
  ASSERT_EQ(m_sessions.m_sessions.size(), 1u);
  EXPECT_EQ(m_sessions.m_sessions[0].msgid, 9);

  // Flooding fills the list up to its bound; sessions already known still refresh.
  for (size_t i = 1; i < CSAPSessions::MaxSessions; ++i)
  {
    const std::string sdp = "v=0\r\no=- " + std::to_string(i) + " 1 IN IP4 10.0.0.1\r\ns=x\r\n";
    ASSERT_TRUE(Feed(m_sessions, Datagram(sdp))) << i;
  }
  EXPECT_EQ(m_sessions.m_sessions.size(), CSAPSessions::MaxSessions);
  // A new o= line needs a new entry, which the full list refuses. The next call names a known
  // session and succeeds, since it takes no further room.
  EXPECT_FALSE(Feed(m_sessions, Datagram("v=0\r\no=- late 1 IN IP4 10.0.0.1\r\ns=x\r\n")));
  EXPECT_TRUE(Feed(m_sessions, Datagram(Sdp, false, 0, 9)));
  EXPECT_EQ(m_sessions.m_sessions.size(), CSAPSessions::MaxSessions);
}

TEST_F(SAPTest, SdpLines)
{
  const struct
  {
    const char* text;
    // How far parsing got, without the last line's ending: the first text has 22 characters and
    // gives 21, the second has 20, ends in \r\n and gives 18. Zero means the text was rejected,
    // here for want of an s= line or of any text.
    int consumed;
    const char* name;
    const char* info;
  } cases[] = {
      {"v=0\no=o\ns=Name\ni=Info\n", 21, "Name", "Info"},
      {"v=0\r\n\r\no=o\r\ns=Name\r\n", 18, "Name", ""},
      {"x=1\nv=0\nq=2\no=o\ns=Name\nm=audio\ni=late\n", 37, "Name", "late"},
      {"v=0\no=o\n", 0, "", ""},
      {"", 0, "", ""},
  };
  for (const auto& c : cases)
  {
    SDP::sdp_desc desc;
    EXPECT_EQ(SDP::parse_sdp(c.text, desc), c.consumed) << c.text;
    // After a rejection the descriptor isn't looked at; the empty name and info in those rows only
    // fill the columns.
    if (c.consumed == 0)
      continue;
    EXPECT_EQ(desc.name, c.name) << c.text;
    EXPECT_EQ(desc.info, c.info) << c.text;
  }
}

// The process's listener, started by the first listing, on a loopback port.
TEST(SAPListenerTest, ListsAnnouncedSessions)
{
  const int port = testsupport::FreeLoopbackPort();
  ASSERT_GT(port, 0);
  testsupport::CScopedServices<SAPServices> services;
  services.Update([port](SAPServices& sap) {
    sap.getListenerSettings = [port] {
      SAPListenerSettings settings;
      settings.address = "127.0.0.1";
      settings.port = port;
      // With no groups there is no multicast to join; the datagrams are sent straight to the
      // loopback address.
      settings.groups.clear();
      return std::optional<SAPListenerSettings>(settings);
    };
  });
  CSAPSessions& sessions = CSAPSessions::Get();
  {
    CScopedLock lock(sessions.m_section);
    // The process-wide list outlives single tests, so sessions left by an earlier one would upset
    // the counts below.
    sessions.m_sessions.clear();
  }

  XFILE::CSAPDirectory dir;
  CFileItemList items;
  EXPECT_FALSE(dir.GetDirectory(CURL("smb://host/"), items));
  ASSERT_TRUE(dir.GetDirectory(CURL("sap://"), items));
  EXPECT_EQ(items.Size(), 0);
  // The listing that starts the listener doesn't wait for it. UDP doesn't resend what nobody
  // received, so sending is held back until the thread runs.
  ASSERT_TRUE(testsupport::Eventually([&] { return sessions.IsRunning(); }));

  const std::string withInfo = Datagram(Sdp);
  // Its info is "N/A", which the listing has to show as an empty second label.
  const std::string na = Datagram("v=0\r\no=- 7 1 IN IP4 10.0.0.2\r\ns=Radio\r\ni=N/A\r\n", false,
                                  0, 0x2a);
  std::string hex;
  for (const std::string* packet : {&withInfo, &na})
  {
    char byte[3];
    // Read as unsigned char, because a negative char would be widened with its sign: 0xc0 would
    // print as ffffffc0 and be cut to "ff" in the small buffer.
    for (const unsigned char c : *packet)
    {
      snprintf(byte, sizeof(byte), "%02x", c);
      hex += byte;
    }
    hex += ' ';
  }
  // The packets travel as hex since a program argument can't contain the zero bytes they hold. The
  // first argument is the port, and each one after it becomes a datagram.
  const std::string script =
      "import socket, sys\n"
      "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
      "for packet in sys.argv[2:]:\n"
      "    s.sendto(bytes.fromhex(packet), ('127.0.0.1', int(sys.argv[1])))\n";
  std::vector<std::string> args = {"/usr/bin/python3", "-c", script, std::to_string(port)};
  args.push_back(hex.substr(0, hex.find(' ')));
  // Every packet is followed by a space, so the length drops both the separator and the trailing
  // one. For "aa bbb " that is 7 - 2 - 2 = 3, which leaves "bbb".
  args.push_back(hex.substr(hex.find(' ') + 1, hex.size() - hex.find(' ') - 2));
  ASSERT_EQ(testsupport::RunTool(args), 0);

  CFileItemList listed;
  ASSERT_TRUE(testsupport::Eventually([&] {
    // Each attempt starts from an empty list, so entries found by an earlier try aren't counted
    // twice while the second datagram is on its way.
    listed.Clear();
    return dir.GetDirectory(CURL("sap://"), listed) && listed.Size() == 2;
  }));
  EXPECT_EQ(listed[0]->GetLabel(), "News channel");
  EXPECT_EQ(listed[0]->GetTitle(), "News channel");
  EXPECT_EQ(listed[0]->GetLabel2(), "media section info");
  EXPECT_TRUE(listed[0]->IsLabelPreformatted());
  EXPECT_FALSE(listed[0]->m_bIsFolder);
  EXPECT_EQ(listed[0]->GetPath(), "sap://192.0.2.7/- 123 1 IN IP4 10.0.0.1/0x1280.sdp");
  EXPECT_EQ(listed[1]->GetLabel(), "Radio");
  EXPECT_EQ(listed[1]->GetLabel2(), "");

  sessions.StopThread(true);
  EXPECT_FALSE(sessions.IsRunning());
  // A later listing starts it again.
  ASSERT_TRUE(dir.GetDirectory(CURL("sap://"), listed));
  ASSERT_TRUE(testsupport::Eventually([&] { return sessions.IsRunning(); }));
  // Stopped again so that the thread doesn't run on into later tests, which use the same
  // process-wide sessions.
  sessions.StopThread(true);
}

// The sessions of the process's listener, as the sap:// files see them.
class SAPFileTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }

  // Runs before and after each test, because the sessions belong to the process and not to the
  // fixture.
  static void Clear()
  {
    CSAPSessions& sessions = CSAPSessions::Get();
    CScopedLock lock(sessions.m_section);
    sessions.m_sessions.clear();
  }
  // Puts a session straight into the list without a datagram, so neither the parser nor its
  // duplicate check is involved. The hash and origin stay unset, as the files are found by path.
  static void Insert(const std::string& path, const std::string& payload)
  {
    CSAPSessions::CSession session;
    session.payload_type = "application/sdp";
    session.payload = payload;
    session.path = path;
    CSAPSessions& sessions = CSAPSessions::Get();
    CScopedLock lock(sessions.m_section);
    sessions.m_sessions.push_back(session);
  }
  static size_t Count()
  {
    CSAPSessions& sessions = CSAPSessions::Get();
    CScopedLock lock(sessions.m_section);
    return sessions.m_sessions.size();
  }
};

const char* const FirstPath = "sap://192.0.2.7/- 123 1 IN IP4 10.0.0.1/0x1280.sdp";
const char* const SecondPath = "sap://192.0.2.7/- 7 1 IN IP4 10.0.0.2/0x2a.sdp";

TEST_F(SAPFileTest, ServesTheTextAndSeeks)
{
  Insert(FirstPath, Sdp);
  Insert(SecondPath, "v=0\r\n");
  const std::string text = Sdp;

  XFILE::CSAPFile file;
  EXPECT_EQ(file.GetLength(), 0);
  ASSERT_TRUE(file.Open(CURL(FirstPath)));
  EXPECT_EQ(file.GetLength(), static_cast<int64_t>(text.size()));
  EXPECT_EQ(file.IoControl(XFILE::IoSeekPossible, nullptr), 1);
  EXPECT_EQ(file.IoControl(XFILE::IoSetCache, nullptr), -1);

  std::string read;
  // Smaller than the text on purpose: its 119 bytes take at least 17 reads, so the position has to
  // advance correctly between them.
  char buffer[7];
  ssize_t n;
  while ((n = file.Read(buffer, sizeof(buffer))) > 0)
    read.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(read, text);
  EXPECT_EQ(file.GetPosition(), static_cast<int64_t>(text.size()));

  // The rows run in order on one file, each starting where the last one ended: 4, then 4 + 3 = 7,
  // then two before the end. The other three must fail: an unknown whence, a position before the
  // start and one past the end.
  struct Case
  {
    int64_t offset;
    int whence;
    int64_t result;
  } cases[] = {
      {4, SEEK_SET, 4}, {3, SEEK_CUR, 7},   {-2, SEEK_END, static_cast<int64_t>(text.size()) - 2},
      {0, 7, -1},       {-1, SEEK_SET, -1}, {1, SEEK_END, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(file.Seek(c.offset, c.whence), c.result) << c.offset << " " << c.whence;
  // A failed seek keeps the position.
  EXPECT_EQ(file.GetPosition(), static_cast<int64_t>(text.size()) - 2);
  // Seven bytes are asked for and two are left, so the read comes back short instead of failing.
  ASSERT_EQ(file.Read(buffer, sizeof(buffer)), 2);
  EXPECT_EQ(std::string(buffer, 2), "\r\n");

  struct stat st;
  ASSERT_EQ(file.Stat(CURL(FirstPath), &st), 0);
  EXPECT_EQ(st.st_mode, static_cast<mode_t>(S_IFREG));
  EXPECT_EQ(st.st_size, static_cast<off_t>(text.size()));
  // Stat goes by the URL it is given and not by the open file: the bare root is a folder, and an
  // unknown session is an error.
  ASSERT_EQ(file.Stat(CURL("sap://"), &st), 0);
  EXPECT_EQ(st.st_mode, static_cast<mode_t>(S_IFDIR));
  EXPECT_EQ(file.Stat(CURL("sap://192.0.2.7/other/0x1.sdp"), &st), -1);

  // An unknown path or an empty text opens nothing.
  XFILE::CSAPFile other;
  EXPECT_FALSE(other.Open(CURL("sap://192.0.2.7/other/0x1.sdp")));
  Insert("sap://192.0.2.7/empty/0x3.sdp", "");
  EXPECT_FALSE(other.Open(CURL("sap://192.0.2.7/empty/0x3.sdp")));
}

TEST_F(SAPFileTest, DeletingDropsTheSessionAndOpenFilesKeepTheirCopy)
{
  Insert(FirstPath, Sdp);
  Insert(SecondPath, "v=0\r\n");

  // Through the file factory, as the player opens it.
  XFILE::CFile open;
  // Opened before the deletion and read only at the end of the test, so the text must come from
  // the file's own copy and not from the list.
  ASSERT_TRUE(open.Open(FirstPath));
  EXPECT_TRUE(XFILE::CFile::Exists(FirstPath));
  ASSERT_TRUE(XFILE::CFile::Delete(FirstPath));
  EXPECT_FALSE(XFILE::CFile::Exists(FirstPath));
  // The session is already gone, so a second deletion reports failure, unlike a repeated SAP
  // deletion, which ParseAnnounce accepts.
  EXPECT_FALSE(XFILE::CFile::Delete(FirstPath));
  ASSERT_EQ(Count(), 1u);
  {
    CSAPSessions& sessions = CSAPSessions::Get();
    CScopedLock lock(sessions.m_section);
    EXPECT_EQ(sessions.m_sessions[0].path, SecondPath);
  }

  XFILE::CSAPFile reopened;
  EXPECT_FALSE(reopened.Open(CURL(FirstPath)));
  std::string read;
  char buffer[64];
  ssize_t n;
  while ((n = open.Read(buffer, sizeof(buffer))) > 0)
    read.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(read, Sdp);
}

} // namespace
