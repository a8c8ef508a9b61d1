/*
 * Drives the global g_passwordManager through source, master, profile, start-up, client and menu
 * locks, while lambdas over the fixture's fields stand in for the profile store, the numeric
 * prompt and the message box. A test queues codes with Enter, calls a lock check, then compares
 * the prompts asked, the messages shown and the code or count stored. An empty queue acts as the
 * user cancelling, so a check that asks too often is refused instead of hanging. Text codes go
 * through a keyboard window added to the window manager. The manager and the other singletons
 * outlive a test, so SetUp and TearDown reset them.
 */
#include "gui/windows/lib/GUIPassword.h"

#include "application/lib/MessengerServices.h"
#include "core/MD5.h"
#include "core/PasswordHash.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIKeyboard.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/lib/GUIMessage.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "items/FileItem.h"
#include "settings/MediaSourceSettings.h"
#include "testsupport/BareWindow.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ShippedStrings.h"

#include <chrono>
#include <deque>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using OK = std::tuple<std::string, std::string, std::string>;

using testsupport::CBareWindow;

// The on-screen keyboard, typing the given entries in turn.
class CTypingKeyboard : public CGUIDialog, public CGUIKeyboard
{
public:
  CTypingKeyboard() : CGUIDialog(10103, "") {}
  ~CTypingKeyboard() override { StopIdleTimer(true); }
  bool RunInput(OnKeyTypedCallback, const std::string&, std::string& typed,
                const std::string& heading, bool hidden) override
  {
    // Recorded before the entry is decided, so a cancelled prompt still counts as asked.
    headings.push_back(heading);
    // Refusing a visible entry makes a code prompt that forgets to hide its input fail the test.
    if (entries.empty() || !hidden)
      return false;
    typed = entries.front();
    entries.pop_front();
    return true;
  }
  void Cancel() override {}
  int GetWindowId() const override { return GetID(); }
  bool SetText(const std::string&, bool) override { return false; }

  // Taken from the front, one for each prompt that succeeds; a refused prompt leaves the queue as
  // it was.
  std::deque<std::string> entries;
  std::vector<std::string> headings;
};

// One entry of the profile store; its position in m_profiles is the profile's index.
struct StoredProfile
{
  ProfileLocks locks;
  // Filled by default, because an empty value marks a profile that has not logged in yet and
  // brings up its settings, as ProfileLocks checks.
  std::string lastLogin = "2026-01-01";
};

// Every test starts with one profile, index 0, whose numeric code 0000 is the master lock, and
// with a limit of three tries. Profiles that a test appends get the indexes from 1 up.
class GUIPasswordTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so the rest has to be skipped
    // here by hand.
    if (HasFatalFailure())
      return;
    // Short texts that tell the string ids apart, so an expected message shows which ids were
    // used. The text "left" follows a number, as in "2 left".
    Write("strings.po", R"(msgid ""
msgstr ""

msgctxt "#12325"
msgid "Locked folder"
msgstr ""

msgctxt "#12343"
msgid "left"
msgstr ""

msgctxt "#12345"
msgid "Locked out"
msgstr ""

msgctxt "#12346"
msgid "Too many"
msgstr ""

msgctxt "#12360"
msgid "Master lock"
msgstr ""

msgctxt "#12367"
msgid "Start-up failed"
msgstr ""

msgctxt "#20075"
msgid "Master code"
msgstr ""

msgctxt "#20095"
msgid "Profile code"
msgstr ""
)");
    ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadPoFile(Path("strings.po"), true));
    g_passwordManager.bMasterUser = false;
    // -1 makes the next check take its count from masterlock.maxretries. Tests set it again after
    // they change that setting or use up the tries.
    g_passwordManager.iMasterLockRetriesLeft = -1;
    // A right master code at the screen also lifts lock-outs left by client codes, here those of
    // an earlier test. Ending the sitting afterwards makes the first check of the test ask.
    g_passwordManager.ScreenCodeEntered(0, true);
    g_passwordManager.EndSitting();
    CSettings::Get().SetInt("masterlock.maxretries", 3);

    m_profiles = {StoredProfile{}};
    m_profiles[0].locks.lockMode = LockModeNumeric;
    m_profiles[0].locks.lockCode = CPasswordHash::Create("0000");
    // The test's thread is the GUI thread, so window activation runs at once.
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    m_services.Update([this](GUIPasswordServices& table) {
      table.getProfile = [this](int index, ProfileLocks& locks, std::string& lastLogin) {
        // An index outside the list is reported as no profile and leaves both outputs alone;
        // ProfileLocks uses index 9 for this.
        if (index < 0 || index >= static_cast<int>(m_profiles.size()))
          return false;
        locks = m_profiles[index].locks;
        lastLogin = m_profiles[index].lastLogin;
        return true;
      };
      table.getCurrentProfileIndex = [this] { return m_current; };
      table.setProfileLocks = [this](int index, const ProfileLocks& locks) {
        // at() throws on an unknown index, so a stray write fails the test instead of passing
        // unseen.
        m_profiles.at(index).locks = locks;
        return true;
      };
      // As the numeric dialog would: checks the entry and hands back the
      // current form of an older code.
      table.verifyNumericPassword = [this](std::string& stored, const std::string& heading) {
        // Noted before the queue is looked at, so m_asked counts prompts and not codes: four
        // queued codes and a cancel make five.
        m_asked.push_back(heading);
        // The result is -1 for cancelled, 0 for a right code and 1 for a wrong one.
        if (m_entries.empty())
          return -1;
        const std::string entry = m_entries.front();
        m_entries.pop_front();
        const auto verification = CPasswordHash::Verify(stored, entry);
        // Only a right entry may replace the stored code, and only when it is in an older form.
        // The new code goes back through the reference, so the caller still has to save it with
        // setProfileLocks or in the sources file.
        if (verification.matches && verification.rewrite)
          stored = CPasswordHash::Create(entry);
        return verification.matches ? 0 : 1;
      };
      table.showOK = [this](const std::string& heading, const std::string& line1,
                            const std::string& line2) { m_ok.emplace_back(heading, line1, line2); };
      table.showProfileSettings = [this](int index) { m_firstLogins.push_back(index); };
      table.getSettingLevel = [this] { return m_settingLevel; };
      table.setSettingLevel = [this](int level) { m_settingLevel = level; };
    });
  }

  // Windows, window history, sources and strings live in singletons, so whatever a test added
  // would otherwise be there for the next one.
  void TearDown() override
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DestroyWindows();
    manager.ClearWindowHistory();
    CMediaSourceSettings::Get().Clear();
    CLocalizeStrings::GetApplicationStrings().RemoveAll();
    LoadedSettingsTest::TearDown();
  }

  // Replaces the queue instead of adding to it, so codes left over from an earlier step cannot
  // answer a later prompt.
  void Enter(std::vector<std::string> codes) { m_entries.assign(codes.begin(), codes.end()); }

  // The code is written as given, so callers pass a digest or a hash and not the plain code. A
  // failed load only leaves this helper; the calling test runs on.
  void WriteSources(const std::string& code, int badCount)
  {
    Write("master/sources.xml", "<sources><video><source><name>Films</name><path>/films/</path>"
                                "<lockmode>1</lockmode><lockcode>" +
                                    code + "</lockcode><badpwdcount>" + std::to_string(badCount) +
                                    "</badpwdcount></source></video></sources>");
    ASSERT_TRUE(CMediaSourceSettings::Get().Load());
  }

  // The item holds copies of the source's lock fields, so it has to be built again after
  // WriteSources. at(0) throws when no source is loaded.
  CFileItem LockedItem() const
  {
    const CMediaSource& source = CMediaSourceSettings::Get().GetSources("video")->at(0);
    CFileItem item(source.path, true);
    item.SetLabel(source.name);
    item.SetLockMode(source.lockMode);
    item.SetLockCode(source.lockCode);
    // Despite its name, hasLock holds a lock state such as LockStateOpen, not a yes or no.
    item.SetLockState(source.hasLock);
    item.SetBadPasswordCount(source.badPasswordCount);
    return item;
  }

  // Reads the file and not the loaded sources, so it shows that a count was really saved. It finds
  // the first count only, which is enough for the one source written here.
  std::string StoredBadCount() const
  {
    const std::string file = Read("master/sources.xml");
    const auto start = file.find("<badpwdcount>");
    if (start == std::string::npos)
      return "none";
    const auto end = file.find("</badpwdcount>", start);
    // 13 is the length of the opening tag. With the tag at 100 and the closing one at 114, the
    // text starts at 113 and is 114 - 100 - 13 = 1 character long.
    return file.substr(start + 13, end - start - 13);
  }

  // Adds a window only for an id seen for the first time, since the menu table starts from the
  // same window in several cases.
  static void Activate(int id)
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    if (manager.GetWindow(id) == nullptr)
      manager.Add(new CBareWindow(id, ""));
    manager.ActivateWindow(id);
  }

  std::vector<StoredProfile> m_profiles;
  int m_current = 0;
  int m_settingLevel = 1;
  std::deque<std::string> m_entries;
  std::vector<std::string> m_asked;
  // One entry for each message box: heading, first line, second line.
  std::vector<OK> m_ok;
  std::vector<int> m_firstLogins;
  // Declared after the fields its lambdas use, and so destroyed before them.
  testsupport::CScopedServices<GUIPasswordServices> m_services;
  // The windows open without the program's menu-lock check, which tests
  // before this one may have wired.
  testsupport::CScopedServices<GUIWindowManagerServices> m_windowServices;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
};

TEST_F(GUIPasswordTest, SourceLocksCountWrongCodesInTheSourcesFile)
{
  const std::string legacy = CMD5::GetMD5("1234");
  WriteSources(legacy, 0);
  CFileItem item = LockedItem();
  // A source check asks again by itself after a wrong code, so a single call uses up all three.
  Enter({"1", "2", "3"});
  EXPECT_FALSE(g_passwordManager.IsItemUnlocked(&item, "video"));
  EXPECT_EQ(m_asked, (std::vector<std::string>(3, "Locked folder")));
  EXPECT_EQ(StoredBadCount(), "3");
  EXPECT_EQ(m_ok, (std::vector<OK>{{"Locked out", "Too many", ""}}));
  // Locked out: the message, without asking.
  Enter({"1234"});
  EXPECT_FALSE(g_passwordManager.IsItemUnlocked(&item, "video"));
  // Still three prompts although the right code was queued, while the second message shows that
  // the refusal was announced again.
  EXPECT_EQ(m_asked.size(), 3u);
  EXPECT_EQ(m_ok.size(), 2u);

  // A correct code before the third wrong one resets the count and stores
  // the code in the salted form.
  WriteSources(legacy, 0);
  item = LockedItem();
  Enter({"9", "1234"});
  EXPECT_TRUE(g_passwordManager.IsItemUnlocked(&item, "video"));
  EXPECT_EQ(StoredBadCount(), "0");
  EXPECT_EQ(item.GetLockState(), CMediaSource::LockStateOpen);
  // Looks at the shared source list, to show that the source itself was opened and given the new
  // code, not just the item.
  const CMediaSource& source = CMediaSourceSettings::Get().GetSources("video")->at(0);
  EXPECT_EQ(source.hasLock, CMediaSource::LockStateOpen);
  EXPECT_TRUE(CPasswordHash::Verify(source.lockCode, "1234").matches);
  EXPECT_EQ(Read("master/sources.xml").find(legacy), std::string::npos) << "the old digest is gone";
  EXPECT_NE(Read("master/sources.xml").find("$argon2id$"), std::string::npos);
}

TEST_F(GUIPasswordTest, NoRetryLimitAndMasterModeForSources)
{
  // 0 means no limit, so the seven wrong codes already on file do not lock the source.
  CSettings::Get().SetInt("masterlock.maxretries", 0);
  WriteSources(CPasswordHash::Create("1234"), 7);
  CFileItem item = LockedItem();
  Enter({"1", "2", "3", "4"});
  EXPECT_FALSE(g_passwordManager.IsItemUnlocked(&item, "video")) << "cancelled at the fifth ask";
  // Four wrong codes, then a fifth prompt that finds the queue empty. The stored count stays at 7,
  // as wrong codes are not counted without a limit.
  EXPECT_EQ(m_asked.size(), 5u);
  EXPECT_EQ(StoredBadCount(), "7");

  g_passwordManager.bMasterUser = true;
  m_asked.clear();
  EXPECT_TRUE(g_passwordManager.IsItemUnlocked(&item, "video"));
  EXPECT_TRUE(m_asked.empty());
  // Opening as master user also clears the count of wrong codes, from 7 to 0.
  EXPECT_EQ(StoredBadCount(), "0");

  // Without a master lock, source locks do not apply.
  g_passwordManager.bMasterUser = false;
  m_profiles[0].locks.lockMode = LockModeNone;
  // Locked again by hand, so that an item left open by the check above cannot be the reason the
  // next one passes.
  item.SetLockState(CMediaSource::LockStateLocked);
  EXPECT_TRUE(g_passwordManager.IsItemUnlocked(&item, "video"));
  EXPECT_TRUE(m_asked.empty());
}

TEST_F(GUIPasswordTest, MasterLockCountsDownAndLocksOut)
{
  EXPECT_FALSE(g_passwordManager.IsMasterLockUnlocked(false));
  EXPECT_TRUE(m_asked.empty()) << "no prompt, no question";

  bool cancelled = false;
  // Unlike a source check, each master check asks once, hence the loop. The fourth code stays
  // unread, because the lock-out comes before the prompt.
  Enter({"1", "2", "3", "0000"});
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_FALSE(g_passwordManager.IsMasterLockUnlocked(true, cancelled));
    // Set after a wrong code too, so a caller cannot take it to mean that the user backed out.
    EXPECT_TRUE(cancelled);
  }
  EXPECT_EQ(m_ok, (std::vector<OK>{{"Master code", "Locked out", "2 left"},
                                   {"Master code", "Locked out", "1 left"},
                                   {"Locked out", "Too many", ""}}));
  EXPECT_FALSE(g_passwordManager.IsMasterLockUnlocked(true, cancelled)) << "locked out";
  EXPECT_EQ(m_asked, (std::vector<std::string>(3, "Master code")));

  // 0 retries: no limit; a correct older code is stored anew.
  CSettings::Get().SetInt("masterlock.maxretries", 0);
  // The tries were used up above, and without this the lock-out would still hold under the new
  // setting.
  g_passwordManager.iMasterLockRetriesLeft = -1;
  m_profiles[0].locks.lockCode = CMD5::GetMD5("0000");
  // Five wrong codes go past the earlier limit of three, and the sixth entry must still be
  // accepted.
  Enter({"1", "2", "3", "4", "5", "0000"});
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(g_passwordManager.IsMasterLockUnlocked(true));
  EXPECT_TRUE(g_passwordManager.IsMasterLockUnlocked(true));
  EXPECT_TRUE(CPasswordHash::Verify(m_profiles[0].locks.lockCode, "0000").matches);
  EXPECT_FALSE(CPasswordHash::IsLegacyDigest(m_profiles[0].locks.lockCode));

  g_passwordManager.bMasterUser = true;
  EXPECT_TRUE(g_passwordManager.IsMasterLockUnlocked(false));
}

// The master code entered at the screen holds until the sitting ends; a
// call from another thread (a client's prompt) still asks.
TEST_F(GUIPasswordTest, TheMasterCodeHoldsForASitting)
{
  Enter({"0000"});
  EXPECT_TRUE(g_passwordManager.IsMasterLockUnlocked(true));
  // The queue is empty by now, so a second prompt would be cancelled and return false; only the
  // sitting can make this true.
  EXPECT_TRUE(g_passwordManager.IsMasterLockUnlocked(true));
  EXPECT_TRUE(g_passwordManager.IsMasterLockUnlocked(false));
  EXPECT_EQ(1u, m_asked.size());
  m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
    // The test's own thread now passes for a client's, so the sitting no longer answers and the
    // prompt is cancelled.
    table.isApplicationThread = [] { return false; };
  });
  EXPECT_FALSE(g_passwordManager.IsMasterLockUnlocked(true));
  EXPECT_EQ(2u, m_asked.size());
  m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
    table.isApplicationThread = [] { return true; };
  });
  g_passwordManager.EndSitting();
  // Not allowed to prompt, this call adds nothing to m_asked; the next one makes the third prompt.
  EXPECT_FALSE(g_passwordManager.IsMasterLockUnlocked(false));
  EXPECT_FALSE(g_passwordManager.IsMasterLockUnlocked(true)) << "asked again, and cancelled";
  EXPECT_EQ(3u, m_asked.size());
}

// A client's codes count with the screen's: once they reach the limit every
// client is refused, the right code too, until the screen gets the master
// code; each client's try waits longer than the last, and only one is
// checked at a time.
TEST_F(GUIPasswordTest, ClientCodesCountWithTheScreensAndWaitLonger)
{
  using Code = CGUIPassword::ClientCode;
  // The wait step belongs to the global manager, so it is put back at the end for later tests.
  const auto restore = g_passwordManager.clientWaitStep;
  g_passwordManager.clientWaitStep = std::chrono::milliseconds(100);
  // Counts how often the code is really compared, which tells a refusal before the check from a
  // wrong code.
  int checked = 0;
  const auto tryCode = [&](int profile, bool right, std::chrono::milliseconds* took = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    const Code result = g_passwordManager.TryClientCode(profile, [&] {
      ++checked;
      return right;
    });
    if (took != nullptr)
      *took = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
    return result;
  };

  std::chrono::milliseconds took[2]{};
  EXPECT_EQ(Code::Wrong, tryCode(0, false, &took[0]));
  EXPECT_EQ(Code::Wrong, tryCode(0, false, &took[1]));
  EXPECT_GE(took[1].count(), 100) << "the second try waits for the first wrong one";
  // Two wrong client codes and this one at the screen make three, the limit for clients.
  Enter({"1"});
  EXPECT_FALSE(g_passwordManager.IsMasterLockUnlocked(true));
  EXPECT_EQ(Code::LockedOut, tryCode(0, true));
  EXPECT_EQ(Code::LockedOut, tryCode(0, false));
  EXPECT_EQ(2, checked) << "a locked-out code is not looked at";
  // The screen still asks: only its own wrong codes lock it out.
  Enter({"0000"});
  EXPECT_TRUE(g_passwordManager.IsMasterLockUnlocked(true));
  // The right master code at the screen has cleared the shared count, so clients are let in again.
  EXPECT_EQ(Code::Opened, tryCode(0, true));

  // A profile's own lock-out, which the master code at the screen lifts
  // too.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Code::Wrong, tryCode(1, false));
  // No profile 1 is stored in this test, so its wrong codes are counted by number alone.
  EXPECT_EQ(Code::LockedOut, tryCode(1, true));
  g_passwordManager.ScreenCodeEntered(0, true);
  EXPECT_EQ(Code::Opened, tryCode(1, true));

  // One try at a time: another that comes meanwhile is not checked.
  std::promise<void> inside;
  std::promise<void> release;
  std::thread first([&] {
    g_passwordManager.TryClientCode(2, [&] {
      // Signals that the first try is inside its check. Without that wait the second try could get
      // there first and be compared.
      inside.set_value();
      release.get_future().wait();
      return false;
    });
  });
  inside.get_future().wait();
  // Busy has to come back at once: if this call waited for the first try, release would never be
  // set and the test would hang.
  EXPECT_EQ(Code::Busy, tryCode(2, true));
  // Must come before join, as the thread waits for it inside its check.
  release.set_value();
  first.join();
  g_passwordManager.clientWaitStep = restore;
}

// In the shipped words, a wrong code with tries left says so; only the last
// one locks out.
TEST_F(GUIPasswordTest, AWrongCodeWithTriesLeftIsNotCalledALockOut)
{
  // The short test texts are removed first, so that the shipped ones are what the messages show.
  CLocalizeStrings::GetApplicationStrings().RemoveAll();
  ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadPoFile(
      testsupport::ShippedEnglishFile(), true));
  bool cancelled = false;
  Enter({"1", "2", "3"});
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(g_passwordManager.IsMasterLockUnlocked(true, cancelled));
  EXPECT_EQ(m_ok, (std::vector<OK>{{"Enter the master code", "Wrong code", "2 tries left"},
                                   {"Enter the master code", "Wrong code", "1 tries left"},
                                   {"Wrong code", "Too many wrong codes were entered", ""}}));
}

TEST_F(GUIPasswordTest, StartUpLockAsksTheRetriesAndThenRefuses)
{
  // One call asks for all the tries and reports after each, down to "0 left", where the master
  // check shows its lock-out message instead.
  Enter({"1", "2", "3"});
  EXPECT_FALSE(g_passwordManager.CheckStartUpLock());
  EXPECT_EQ(m_ok, (std::vector<OK>{{"Master lock", "Start-up failed", "2 left"},
                                   {"Master lock", "Start-up failed", "1 left"},
                                   {"Master lock", "Start-up failed", "0 left"}}));

  g_passwordManager.iMasterLockRetriesLeft = -1;
  Enter({"1", "0000"});
  EXPECT_TRUE(g_passwordManager.CheckStartUpLock());
  // The right code puts the count back to the full limit, although one try had been wrong.
  EXPECT_EQ(g_passwordManager.iMasterLockRetriesLeft, 3);

  CSettings::Get().SetInt("masterlock.maxretries", 0);
  g_passwordManager.iMasterLockRetriesLeft = -1;
  m_asked.clear();
  Enter({"1", "0000"});
  // Here a limit of 0 gives a single attempt, not unlimited ones as in the source and master
  // checks, so the queued right code is never asked for.
  EXPECT_FALSE(g_passwordManager.CheckStartUpLock()) << "one attempt";
  EXPECT_EQ(m_asked.size(), 1u);
}

// In the shipped words, a wrong code at start-up with tries left does not
// say that the program is closing.
TEST_F(GUIPasswordTest, AStartUpTryWithTriesLeftDoesNotSayTheProgramCloses)
{
  CLocalizeStrings::GetApplicationStrings().RemoveAll();
  ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadPoFile(
      testsupport::ShippedEnglishFile(), true));
  Enter({"1", "0000"});
  EXPECT_TRUE(g_passwordManager.CheckStartUpLock());
  EXPECT_EQ(m_ok, (std::vector<OK>{{"Master lock",
                                    "Wrong master code; the program closes when no tries are left",
                                    "2 tries left"}}));
}

TEST_F(GUIPasswordTest, ProfileLocks)
{
  StoredProfile coded;
  coded.locks.lockMode = LockModeNumeric;
  coded.locks.lockCode = CPasswordHash::Create("42");
  StoredProfile dash;
  dash.locks.lockMode = LockModeNumeric;
  // A lone dash stands for no code: case 2 below opens without a prompt despite its lock mode.
  dash.locks.lockCode = "-";
  StoredProfile fresh;
  fresh.lastLogin = "";
  m_profiles.insert(m_profiles.end(), {coded, dash, fresh});

  const struct
  {
    int index;
    std::vector<std::string> entries;
    bool prompt;
    bool result;
    // The number of prompts expected, which separates an open lock from one that was opened with a
    // code.
    std::size_t asked;
  } cases[] = {
      {1, {"42"}, true, true, 1},  {1, {"41"}, true, false, 1},  {1, {}, false, false, 0},
      {2, {}, true, true, 0},      {3, {}, true, true, 0},       {3, {}, false, true, 0},
      {9, {"42"}, true, false, 0}, {0, {"0000"}, true, true, 1},
  };
  for (const auto& c : cases)
  {
    m_asked.clear();
    Enter(c.entries);
    bool cancelled = false;
    EXPECT_EQ(g_passwordManager.IsProfileLockUnlocked(c.index, cancelled, c.prompt), c.result)
        << c.index;
    EXPECT_EQ(m_asked.size(), c.asked) << c.index;
  }
  // Profile 3 is checked twice, with and without prompting, but its settings come up once.
  EXPECT_EQ(m_firstLogins, std::vector<int>{3});
  // Holds the last case only, since m_asked is cleared in each round; profile 0 has to stay at the
  // end of the table for this.
  EXPECT_EQ(m_asked.back(), "Master code");

  // A lock mode with no code at all opens nothing and asks nothing.
  m_asked.clear();
  EXPECT_FALSE(g_passwordManager.CheckLock(LockModeNumeric, "", 20095));
  EXPECT_TRUE(m_asked.empty());
}

TEST_F(GUIPasswordTest, TextCodesAskThroughTheKeyboard)
{
  // The pointer is kept after Add to queue entries and read the headings back; the lock check is
  // not given it.
  auto* keyboard = new CTypingKeyboard();
  CGUIWindowManager::GetInstance().Add(keyboard);
  StoredProfile text;
  text.locks.lockMode = LockModeText;
  text.locks.lockCode = CMD5::GetMD5("open sesame");
  m_profiles.push_back(text);

  // A profile check asks once per call, so the wrong code answers the first call and the right one
  // the second.
  keyboard->entries = {"wrong", "open sesame"};
  EXPECT_FALSE(g_passwordManager.IsProfileLockUnlocked(1));
  EXPECT_TRUE(g_passwordManager.IsProfileLockUnlocked(1));
  EXPECT_EQ(keyboard->headings, (std::vector<std::string>(2, "Profile code")));
  const std::string stored = m_profiles[1].locks.lockCode;
  EXPECT_TRUE(CPasswordHash::Verify(stored, "open sesame").matches);
  EXPECT_FALSE(CPasswordHash::IsLegacyDigest(stored)) << "stored again, salted";

  // A text lock without a code opens nothing, and asks nothing.
  m_profiles[1].locks.lockCode.clear();
  // An entry is queued so that a prompt, if one came, would succeed and show up in both the
  // headings and the stored code.
  keyboard->entries = {"anything"};
  EXPECT_FALSE(g_passwordManager.IsProfileLockUnlocked(1));
  EXPECT_EQ(keyboard->headings.size(), 2u);
  EXPECT_EQ(m_profiles[1].locks.lockCode, "") << "no code is set from a check";
}

// A locked library asks from any window but its own.
TEST_F(GUIPasswordTest, MenuLocksFollowTheWindowTable)
{
  m_profiles[0].locks.music = true;
  m_profiles[0].locks.settingsLevel = 1;
  const struct
  {
    int from;
    int to;
    // Whether the move needs the master code. From 10000 to 10502 it does, while from 10501 to
    // 10502 it does not.
    bool asks;
  } cases[] = {
      {10000, 10502, true},  {10502, 10501, false}, {10000, 10501, true},  {10000, 10025, false},
      {10000, 10012, true},  {10004, 10012, false}, {10013, 10035, false}, {10000, 10034, true},
      {10000, 10040, false}, {10002, 10502, true},  {10004, 10502, true},  {10501, 10502, false},
      {10025, 10501, true},
  };
  for (const auto& c : cases)
  {
    Activate(c.from);
    // Without this the code entered in one case would hold for the next, and later cases would not
    // ask.
    g_passwordManager.EndSitting();
    m_asked.clear();
    // The right code is queued in every case, so the check passes either way and only the number
    // of prompts tells the cases apart.
    Enter({"0000"});
    EXPECT_TRUE(g_passwordManager.CheckMenuLock(c.to)) << c.from << " -> " << c.to;
    EXPECT_EQ(m_asked.size(), c.asks ? 1u : 0u) << c.from << " -> " << c.to;
  }
}

TEST_F(GUIPasswordTest, LockingSourcesAndLibraryPaths)
{
  WriteSources(CPasswordHash::Create("1"), 0);
  // A reference to the live list, so the changes made by LockSource and LockSources show in it.
  MediaSourceList& sources = *CMediaSourceSettings::Get().GetSources("video");
  EXPECT_TRUE(g_passwordManager.LockSource("video", "Films", false));
  EXPECT_EQ(sources[0].hasLock, CMediaSource::LockStateOpen);
  EXPECT_TRUE(g_passwordManager.IsDatabasePathUnlocked("/films/a.mkv", sources));
  g_passwordManager.LockSources(true);
  EXPECT_EQ(sources[0].hasLock, CMediaSource::LockStateLocked);
  EXPECT_FALSE(g_passwordManager.IsDatabasePathUnlocked("/films/a.mkv", sources));
  // A path in no source is refused as long as there is a master lock; the last check shows that it
  // opens without one.
  EXPECT_FALSE(g_passwordManager.IsDatabasePathUnlocked("/elsewhere/a.mkv", sources));
  // A name that matches no source returns false.
  EXPECT_FALSE(g_passwordManager.LockSource("video", "Nothing", true));
  m_profiles[0].locks.lockMode = LockModeNone;
  EXPECT_TRUE(g_passwordManager.IsDatabasePathUnlocked("/elsewhere/a.mkv", sources));
}
} // namespace
