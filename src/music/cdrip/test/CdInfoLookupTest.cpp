// The CD information look-up against the test CDDB server, with the
// progress, select and OK dialogs answered as a user would.

#include "music/cdrip/CdInfoLookup.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/controls/GUIBaseContainer.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/lib/WindowIDs.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "network/cddb/test/CddbServer.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/MediaManager.h"
#include "profiles/ProfilesManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/DiscImages.h"
#include "testsupport/DiscInDrive.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Bytes in one CD audio sector: 588 stereo samples of 4 bytes, 75 sectors to the second.
constexpr int kSector = 2352;

// Counts the places where part starts, overlapping ones included, since the search resumes one
// character after the last hit. part must not be empty.
size_t Count(const std::string& text, const std::string& part)
{
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Quotes text as a JSON string. Newline, quote and backslash are the characters escaped, which is
// enough for the entries built below; other control characters would pass through raw.
std::string Json(const std::string& text)
{
  std::string out = "\"";
  for (const char c : text)
  {
    if (c == '\n')
      out += "\\n";
    else if (c == '"' || c == '\\')
      out += std::string("\\") + c;
    else
      out += c;
  }
  return out + "\"";
}

// Gives each test its own network, settings, CDDB cache folder and dialogs. A test inserts the
// disc, starts a server from Config and calls the look-up, which runs on the test's own thread;
// the dialogs it opens are answered from the frame hook, steered by m_pick and recorded in
// m_entries and m_okLines.
class CdInfoLookupTest : public dialogtest::DialogTest
{
protected:
  // The order matters: the network comes before the look-up's settings, the special paths before
  // anything that resolves a path through them, and the window files before the dialogs that use
  // them. GoogleTest calls TearDown even when this stops early by a failed assertion or a skip.
  void SetUp() override
  {
    DialogTest::SetUp();
    ASSERT_TRUE(testsupport::HaveTool("sox"));
    m_network = std::make_unique<cddbtest::CThreadNetwork>();
    if (!m_network->Ready())
      GTEST_SKIP() << m_network->Error();
    // An interface besides the loopback one: the look-up asks for one.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"ip", "link", "add", "v0", "type", "veth", "peer", "name", "v1"},
          {"ip", "addr", "add", "10.9.9.9/24", "dev", "v0"},
          {"ip", "link", "set", "v0", "up"},
          {"ip", "link", "set", "v1", "up"}})
      ASSERT_EQ(testsupport::RunTool(command, "", "", true), 0);
    NETWORK::CreateNetwork();
    // The kernel lists the new link a moment later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 20 ms and gives up after ten seconds, so a link that stays down fails the test
    // instead of hanging it.
    while (NETWORK::GetNetwork()->GetInterfaceList().empty())
    {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the link never came up";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Points the look-up at the loopback address, where the test's own server answers.
    CAdvancedSettings::GetInstance().cddbAddress = "127.0.0.1";

    // The shipped settings, behind special roots of the test's own.
    for (const char* dir : {"vrin/system", "master", "profile", "home", "temp"})
      std::filesystem::create_directories(m_roots / dir);
    // A link rather than a copy: the settings definitions are read in place, while what the test
    // writes lands in its own folders.
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              m_roots / "vrin/system/settings");
    CSpecialPaths::SetVrinPath(m_roots.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(m_roots.Path("master") + "/");
    CSpecialPaths::SetProfilePath(m_roots.Path("profile") + "/");
    CSpecialPaths::SetHomePath(m_roots.Path("home") + "/");
    CSpecialPaths::SetTempPath(m_roots.Path("temp") + "/");
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    CProfilesManager::GetInstance().Load();
    // The folder is a special path, so it can be translated only now that the roots above are set.
    // CacheFile builds its name below it.
    m_cache = CSpecialPaths::TranslatePath(CProfilesManager::GetInstance().GetCDDBFolder());
    std::filesystem::create_directories(m_cache);

    // The control ids are the contract with the dialog classes and with Answer, which reads labels
    // 2 to 4 and clicks button 10 of the OK dialog and works on list 3 of the select dialog.
    WriteWindow("DialogProgress.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="label" id="2"><width>400</width><height>40</height></control>
        <control type="label" id="3"><width>400</width><height>40</height></control>
        <control type="label" id="4"><width>400</width><height>40</height></control>
        <control type="progress" id="20"><width>400</width><height>20</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
      </controls>)");
    WriteWindow("DialogSelect.xml", R"(<controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="list" id="3"><width>400</width><height>300</height>
          <itemlayout width="400" height="30"/><focusedlayout width="400" height="30"/></control>
        <control type="list" id="6"><width>400</width><height>300</height>
          <itemlayout width="400" height="30"/><focusedlayout width="400" height="30"/></control>
      </controls>)");
    WriteWindow("DialogOK.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="label" id="2"><width>400</width><height>40</height></control>
        <control type="label" id="3"><width>400</width><height>40</height></control>
        <control type="label" id="4"><width>400</width><height>40</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
        <control type="button" id="11"><width>200</width><height>40</height></control>
      </controls>)");
    // The select and OK dialogs are also kept as plain pointers, because Answer has to ask them
    // whether they are running.
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIDialogProgress());
    manager.Add(m_select = new CGUIDialogSelect());
    manager.Add(m_ok = new CGUIDialogOK());
    // A dialog holds up the look-up until it is answered, so the answer has to come from inside
    // the frame loop; code after the call in a test would run too late.
    m_frames.onFrame = [this](int) { Answer(); };
  }

  // Undoes SetUp roughly in reverse.
  void TearDown() override
  {
    // The hook captures this fixture, so it goes first; no later frame may call into a
    // half-destroyed test.
    m_frames.onFrame = nullptr;
    m_disc.reset();
    NETWORK::DeleteNetwork();
    // A SetUp that skipped or failed early may not have reached the settings.
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    m_network.reset();
    DialogTest::TearDown();
  }

  // Two tones as a BIN/CUE image in the drive.
  void InsertDisc()
  {
    // The tracks last 3 and 4 seconds. At 75 sectors a second the first fills 225 sectors, so the
    // second one's INDEX 01 is sector 225, three seconds into the image.
    std::string bin;
    std::string cue = "FILE \"album.bin\" BINARY\n";
    int lsn = 0;
    for (int track = 1; track <= 2; ++track)
    {
      const std::string raw = m_image.Path("t" + std::to_string(track) + ".raw");
      ASSERT_EQ(testsupport::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e",
                                      "signed-integer", "-t", "raw", raw, "synth",
                                      std::to_string(track + 2), "sine", "440"},
                                     "", "", true),
                0);
      std::string audio = testsupport::ReadFile(raw);
      // Rounds up to whole sectors with silence. A partial sector would shift the following track
      // against the position the cue sheet gives for it.
      audio.resize((audio.size() + kSector - 1) / kSector * kSector, '\0');
      cue += TextUtils::Format("  TRACK %02d AUDIO\n    INDEX 01 %s\n", track,
                               testsupport::Msf(lsn).c_str());
      lsn += static_cast<int>(audio.size() / kSector);
      bin += audio;
    }
    m_image.Write("album.bin", bin);
    const std::string image = m_image.Write("album.cue", cue);
    // The image must be complete on disk before it goes into the drive.
    m_disc = std::make_unique<testsupport::CDiscInDrive>(image);
    const auto info = CMediaManager::GetInstance().GetCdInfo();
    ASSERT_NE(info, nullptr);
    // Eight digits with leading zeros, the form in which the server's configuration and the read
    // command carry the id. It exists only after the disc is inserted, so Config, Entry and
    // CacheFile need InsertDisc first.
    m_id = TextUtils::Format("%08x", info->GetCddbDiscId());
  }

  std::string Entry(const std::string& album) const
  {
    // An xmcd record. DTITLE holds artist and album around " / ", and TTITLE counts from 0, so
    // TTITLE0 is track 1.
    return "# xmcd\n#\nDISCID=" + m_id + "\nDTITLE=The Artist / " + album +
           "\nDYEAR=2001\nDGENRE=Rock\nTTITLE0=First\nTTITLE1=Second\nEXTD=\nPLAYORDER=";
  }

  // A server answering the disc's query with that status and matches, and
  // the entries under "rock <id>" and "jazz <id>".
  std::string Config(int status, const std::string& matches, int greeting = 200) const
  {
    // An empty matches stands for one match, the rock entry. Otherwise it must already be a JSON
    // list of category, id and title, as it is pasted in unescaped.
    const std::string list = matches.empty()
                                 ? "[[\"rock\", \"" + m_id + "\", \"The Artist / Rock Album\"]]"
                                 : matches;
    // Both entries are served whatever the matches say, so the category in the read command
    // decides which album comes back.
    return "{\"greeting\": " + std::to_string(greeting) + ", \"queries\": {\"" + m_id +
           "\": {\"status\": " + std::to_string(status) + ", \"matches\": " + list +
           "}}, \"entries\": {\"rock " + m_id + "\": " + Json(Entry("Rock Album")) + ", \"jazz " +
           m_id + "\": " + Json(Entry("Jazz Album")) + "}}";
  }

  // "%x.cddb": no leading zeros.
  std::string CacheFile() const
  {
    // Parsing the hexadecimal text and printing it again drops the zeros: an id of 07000702 is
    // cached as "7000702.cddb".
    return m_cache + "/" +
           TextUtils::Format("%x", static_cast<unsigned>(std::stoul(m_id, nullptr, 16))) + ".cddb";
  }

  // The select dialog: its entries noted, then the entry m_pick chosen (-1
  // goes back). The OK dialog: its lines noted, then confirmed.
  void Answer()
  {
    // HasProcessed holds the answer back until the dialog has been through a frame; before that
    // its list need not be filled.
    if (m_select->IsDialogRunning() && m_select->HasProcessed())
    {
      // The plain list (3): the look-up asks for no details.
      auto* list = dynamic_cast<CGUIBaseContainer*>(m_select->GetControl(3));
      // Cleared on every pass, so a dialog seen in several frames does not add its entries twice.
      m_entries.clear();
      for (std::size_t i = 0; list != nullptr && i < list->GetItems().size(); ++i)
        m_entries.push_back(list->GetItems()[i]->GetLabel());
      if (m_pick < 0)
      {
        Act(m_select->GetID(), ActionPreviousMenu);
        return;
      }
      // Two steps, as with a user: the first message moves the list's selection to the entry, the
      // click then acts on whatever is selected.
      m_select->SendMessage(GuiMsgItemSelect, 3, m_pick);
      CGUIMessage click(GuiMsgClicked, 3, m_select->GetID(), ActionSelectItem);
      m_select->OnMessage(click);
    }
    if (m_ok->IsDialogRunning() && m_ok->HasProcessed())
    {
      // Joined with "|" so that one string shows which label held which text. The lines outlive
      // the dialog, and an empty m_okLines means that no OK dialog was seen.
      m_okLines = Text(*m_ok, 2) + "|" + Text(*m_ok, 3) + "|" + Text(*m_ok, 4);
      Click(m_ok->GetID(), 10);
    }
  }

  std::unique_ptr<cddbtest::CThreadNetwork> m_network;
  testsupport::CTempFolder m_roots{"pemtar-cdinfo"};
  testsupport::CTempFolder m_image{"pemtar-cdinfo-disc"};
  std::unique_ptr<testsupport::CDiscInDrive> m_disc;
  // The CDDB cache folder as a real path, set by SetUp.
  std::string m_cache;
  // The disc id as eight hexadecimal digits, set by InsertDisc.
  std::string m_id;
  CGUIDialogSelect* m_select = nullptr;
  CGUIDialogOK* m_ok = nullptr;
  // The index of the entry to choose; negative backs out of the dialog. Tests set it before the
  // look-up.
  int m_pick = 0;
  std::vector<std::string> m_entries;
  std::string m_okLines;
};

// Without the setting, a disc, or with a server that is never asked: no
// dialog, no connection.
TEST_F(CdInfoLookupTest, NothingIsAskedWithoutTheSettingOrADisc)
{
  // The server runs through all three cases, so its empty command log at the end proves that none
  // of them reached it.
  cddbtest::CCddbServer server("{\"queries\": {}, \"entries\": {}}");
  ASSERT_TRUE(server.Running());
  EXPECT_FALSE(MUSIC_CDRIP::FindDiscInfo(false)) << "no disc";
  InsertDisc();
  CSettings::Get().SetBool(CSettings::SETTING_AUDIOCDS_USECDDB, false);
  EXPECT_FALSE(MUSIC_CDRIP::FindDiscInfo(false)) << "setting off";
  NETWORK::DeleteNetwork();
  // Switched on again so that the missing network is the one reason left for the refusal.
  CSettings::Get().SetBool(CSettings::SETTING_AUDIOCDS_USECDDB, true);
  EXPECT_FALSE(MUSIC_CDRIP::FindDiscInfo(false)) << "no network";
  EXPECT_EQ(server.Commands(), "");
  EXPECT_TRUE(m_okLines.empty());
  EXPECT_TRUE(m_entries.empty());
}

// An exact match is read and cached; the cached disc asks nothing; a
// requery forgets the cache and asks again.
TEST_F(CdInfoLookupTest, ACachedDiscAsksNothingUntilItIsQueriedAgain)
{
  // The connection count tells cache from server: 1 after the first look-up, still 1 after the
  // second, 2 after the requery.
  InsertDisc();
  cddbtest::CCddbServer server(Config(200, ""));
  ASSERT_TRUE(server.Running()) << server.ServerLog();
  EXPECT_TRUE(MUSIC_CDRIP::FindDiscInfo(false)) << server.Commands();
  EXPECT_TRUE(std::filesystem::exists(CacheFile()));
  EXPECT_EQ(Count(server.Commands(), "connect"), 1u);

  EXPECT_TRUE(MUSIC_CDRIP::FindDiscInfo(false));
  EXPECT_EQ(Count(server.Commands(), "connect"), 1u) << "answered from the cache";

  // Emptied but left in place, so that a size above zero afterwards can come only from the requery
  // writing a new answer.
  std::filesystem::resize_file(CacheFile(), 0);
  EXPECT_TRUE(MUSIC_CDRIP::FindDiscInfo(true));
  EXPECT_EQ(Count(server.Commands(), "connect"), 2u);
  EXPECT_GT(std::filesystem::file_size(CacheFile()), 0u) << "the answer cached anew";
  EXPECT_TRUE(m_okLines.empty());
}

// Several inexact matches: the user picks one and it is read; going back
// leaves the disc without CDDB information.
TEST_F(CdInfoLookupTest, TheUserChoosesAmongInexactMatches)
{
  InsertDisc();
  // Both matches carry the disc's id and differ in category and title, so the read command shows
  // which one was taken.
  const std::string matches = "[[\"rock\", \"" + m_id +
                              "\", \"Band A / Rock Album\"], [\"jazz\", \"" + m_id +
                              "\", \"Band B / Jazz Album\"]]";
  cddbtest::CCddbServer server(Config(211, matches));
  ASSERT_TRUE(server.Running()) << server.ServerLog();
  // The second entry, the jazz one. A look-up that ignored the choice and took the first match
  // would read rock.
  m_pick = 1;
  EXPECT_TRUE(MUSIC_CDRIP::FindDiscInfo(false));
  // The dialog shows album before artist, the reverse of the server's "Band A / Rock Album".
  EXPECT_EQ(m_entries, (std::vector<std::string>{"Rock Album - Band A", "Jazz Album - Band B"}));
  EXPECT_NE(server.Commands().find("cddb read jazz " + m_id), std::string::npos)
      << server.Commands();

  // The first answer is cached by now, hence the requery; a plain look-up could be answered
  // without a dialog.
  m_pick = -1;
  EXPECT_FALSE(MUSIC_CDRIP::FindDiscInfo(true));
  // The album chosen a moment ago must be gone from the disc's record too, not merely missing from
  // the return value.
  EXPECT_FALSE(CMediaManager::GetInstance().GetCdInfo()->HasCDDBInfo());
  EXPECT_TRUE(m_okLines.empty());
}

// "No match" is no error to show; another error is shown as its number and
// the server's text, on one line.
TEST_F(CdInfoLookupTest, OnlyRealErrorsAreShown)
{
  InsertDisc();
  {
    // The inner scope stops this server before the next one starts with another greeting.
    cddbtest::CCddbServer server(Config(202, ""));
    ASSERT_TRUE(server.Running());
    EXPECT_FALSE(MUSIC_CDRIP::FindDiscInfo(false));
    EXPECT_TRUE(m_okLines.empty()) << m_okLines;
  }
  // The same disc again, its record made anew.
  CMediaManager::GetInstance().RemoveCdInfo();
  m_disc->Insert(m_image.Path("album.cue"));
  ASSERT_NE(CMediaManager::GetInstance().GetCdInfo(), nullptr);
  // A server that refuses the connection in its greeting.
  cddbtest::CCddbServer server(Config(200, "", 432));
  ASSERT_TRUE(server.Running());
  EXPECT_FALSE(MUSIC_CDRIP::FindDiscInfo(false));
  // Position 0 means that the lines start with this text: label 2 holds "#257" and label 3 the
  // number in brackets with the server's words. What follows is left open.
  EXPECT_EQ(m_okLines.find("#257|[432] No connections allowed"), 0u) << m_okLines;
  EXPECT_EQ(m_okLines.find('\n'), std::string::npos);
  EXPECT_EQ(m_okLines.find('\r'), std::string::npos);
}

// The text ends at the first line break, and other control characters are dropped one by one. The
// escape character goes but the printable "[31m" after it stays, so "a\tb\x1b[31mc" becomes
// "ab[31mc".
TEST(CdInfoTextTest, TheServersTextIsOneLineWithoutControls)
{
  EXPECT_EQ(MUSIC_CDRIP::OneLine("401 rock 0a No such entry\r\nsecond line"),
            "401 rock 0a No such entry");
  EXPECT_EQ(MUSIC_CDRIP::OneLine("a\tb\x1b[31mc"), "ab[31mc");
}

} // namespace
