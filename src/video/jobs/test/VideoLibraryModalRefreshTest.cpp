// A modal refresh on the GUI thread: the progress dialog while the scraper
// searches, then the select dialog with the matches, answered by the frame
// hook as a user would.
#include "core/TextUtils.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/scrapers/NfoServices.h"
#include "gui/engine/GUIKeyboard.h"
#include "gui/engine/GUIWindow.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/ScraperUrl.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/jobs/VideoLibraryQueue.h"
#include "video/jobs/test/StandInScraper.h"
#include "video/scanner/VideoScraperServices.h"

#include <atomic>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using dialogtest::DialogTest;

// The on-screen keyboard as a user answers it: the next text typed and
// confirmed, or cancelled when there is none.
class CTypingKeyboard : public CGUIWindow, public CGUIKeyboard
{
public:
  // The window id puts this object where the on-screen keyboard is looked up.
  CTypingKeyboard() : CGUIWindow(WindowDialogKeyboard, "DialogKeyboard.xml") {}
  bool RunInput(OnKeyTypedCallback, const std::string& initial, std::string& typed,
                const std::string& heading, bool) override
  {
    (void)heading;
    // Noted before the answer is chosen, so a cancelled input is recorded too.
    initials.push_back(initial);
    if (answers.empty())
      return false;
    // Each answer serves one input. With none left the function has already returned false,
    // leaving typed untouched, which the caller sees as a cancel.
    typed = answers.front();
    answers.erase(answers.begin());
    return true;
  }
  void Cancel() override {}
  int GetWindowId() const override { return GetID(); }
  bool SetText(const std::string&, bool) override { return false; }

  std::vector<std::string> answers;
  std::vector<std::string> initials;
};

// The select dialog, counting its openings: a reopening can fall between two
// frames, so that no frame ever sees it closed.
class CCountingSelect : public CGUIDialogSelect
{
public:
  bool OnMessage(CGUIMessage& message) override
  {
    // Counted before the base class handles the message, so the number is up to date by the time
    // the dialog has filled itself.
    if (message.GetMessage() == GuiMsgWindowInit)
      ++openings;
    return CGUIDialogSelect::OnMessage(message);
  }
  std::atomic<int> openings{0};
};

// Drives a modal refresh from start to stored movie. RefreshModally does not return until the
// dialogs are answered, so the tests act from m_frames.onFrame while it runs. The dialogs come
// from small window files written here, and the scraper calls are answered by functions that read
// m_scraper, which each test fills with matches or a failure.
class ModalRefreshTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    WriteWindow("DialogProgress.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="label" id="2"><width>400</width><height>40</height></control>
        <control type="label" id="3"><width>400</width><height>40</height></control>
        <control type="label" id="4"><width>400</width><height>40</height></control>
        <control type="progress" id="20"><width>400</width><height>20</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
      </controls>)");
    // A template for two lists: TextUtils::Format puts in the id, first 3 and then 6. ChooseRow
    // works on list 3, and button 5 of the same window asks for another title.
    const char* list = R"(<control type="list" id="%d"><width>400</width><height>300</height>
        <itemlayout width="400" height="30"><control type="label"><width>400</width><height>30</height>
          <label>$INFO[ListItem.Label]</label></control></itemlayout>
        <focusedlayout width="400" height="30"><control type="label"><width>400</width><height>30</height>
          <label>$INFO[ListItem.Label]</label></control></focusedlayout></control>)";
    WriteWindow("DialogSelect.xml",
                std::string(R"(<defaultcontrol>3</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="label" id="2"><width>400</width><height>40</height></control>)") +
                    TextUtils::Format(list, 3) + TextUtils::Format(list, 6) +
                    R"(<control type="button" id="5"><width>200</width><height>40</height></control>
      </controls>)");
    // The fixture keeps plain pointers to the dialogs it drives and never deletes them itself.
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIDialogProgress());
    manager.Add(m_select = new CCountingSelect());
    manager.Add(m_keyboard = new CTypingKeyboard());
    WriteWindow("DialogOK.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="label" id="2"><width>400</width><height>40</height></control>
        <control type="label" id="3"><width>400</width><height>40</height></control>
        <control type="label" id="4"><width>400</width><height>40</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
      </controls>)");
    manager.Add(m_ok = new CGUIDialogOK());
    WriteWindow("DialogYesNo.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="textbox" id="9"><width>400</width><height>200</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
        <control type="button" id="11"><width>200</width><height>40</height></control>
      </controls>)");
    manager.Add(m_yesNo = new CGUIDialogYesNo());
    // Comes after the last Add, so that the restart takes in all the dialogs added above.
    manager.DeInitialize();
    manager.Initialize();

    WireVideo();
    WireVideoDatabase();
    // Has to come before the Open further down, which needs the library the manager makes.
    CDatabaseManager::GetInstance().Initialize(false);
    // Only this id counts as enabled. It is the one assigned to the films folder at the end of
    // SetUp.
    m_database.Update([](VideoDatabaseServices& database) {
      database.isScraperEnabled = [](const std::string& id) { return id == "metadata.test"; };
    });
    // Local copies let the functions below hold the scrapers themselves; naming the members would
    // capture the fixture instead.
    auto scraper = m_scraper;
    auto nfoScraper = m_nfoScraper;
    m_nfo.Update([nfoScraper](NfoServices& table) {
      // An NFO file naming the test site gives its URL, for the NFO's own
      // scraper.
      table.nfoUrl = [nfoScraper](const std::shared_ptr<ADDON::CScraper>&,
                                  const std::string& text) {
        NfoUrlMatch match;
        // Without the test site's address the match stays empty, so the file names no scraper.
        if (text.find("http://nfo.test/") == std::string::npos)
          return match;
        match.url.m_title = "From The File";
        match.url.ParseString("<url>http://nfo.test/42</url>");
        match.scraper = nfoScraper;
        return match;
      };
    });
    // Whatever path is asked about gets m_scraper. That keeps its searches apart from those of
    // m_nfoScraper, which is reachable only through an NFO file.
    m_scrapers.Update([scraper](VideoScraperServices& scrapers) {
      scrapers.scraperFor = [scraper](const PathScraper&) { return scraper; };
      scrapers.scraperContent = [](const ADDON::CScraper& s) {
        return static_cast<int>(s.content);
      };
      scrapers.findMovie = [](ADDON::CScraper& s, XFILE::CCurlFile&, const std::string& title,
                              bool) {
        {
          // The lock covers just the list of searches, which a job worker may be writing; matches
          // and fails are set before a refresh starts.
          std::lock_guard<std::mutex> guard(s.lock);
          s.searches.push_back(title);
        }
        ScraperSearchResult result;
        result.failed = s.fails;
        for (const std::string& match : s.matches)
        {
          CScraperUrl url;
          url.m_title = match;
          // The address is only a filler: getVideoDetails below fetches nothing and reads the
          // title from the URL object.
          url.ParseString("<url>http://127.0.0.1:1/" + match + "</url>");
          result.matches.push_back(url);
        }
        return result;
      };
      scrapers.getVideoDetails = [](ADDON::CScraper&, XFILE::CCurlFile&, const CScraperUrl& url,
                                    bool, CVideoInfoTag& details) {
        // The title of the chosen match becomes the title of the movie, so the stored title tells
        // which row was taken.
        details.m_strTitle = url.m_title;
        return true;
      };
    });
    // The trailing slash lets the tests append a file name directly, and the scraper is assigned
    // to the folder under the same spelling.
    m_films = m_library.Path("films") + "/";
    std::filesystem::create_directories(m_films);
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    PathScraper assignment;
    assignment.addonId = "metadata.test";
    assignment.content = ScraperContentMovies;
    db.SetScraperForPath(m_films, std::make_shared<PathScraper>(assignment), ScanSettings());
  }
  void TearDown() override
  {
    CDatabaseManager::GetInstance().Deinitialize();
    DialogTest::TearDown();
  }

  // Refreshes the item modally; each time the select dialog shows the
  // matches, the next of `users` answers it.
  bool Refresh(const std::shared_ptr<CFileItem>& item,
               std::vector<std::function<void(CGUIDialogSelect&)>> users)
  {
    // Starts from the openings so far, so that a dialog shown by an earlier Refresh of the same
    // test does not count as new.
    int answered = m_select->openings;
    m_frames.onFrame = [&](int) {
      // An answer needs a new opening, not just a running dialog. After the first user asks for
      // another title, the second waits until the count has gone up once more, and so cannot act
      // on the old list.
      if (m_select->IsDialogRunning() && m_select->openings > answered && !users.empty())
      {
        answered = m_select->openings;
        shown = m_select->GetItemCount();
        // Taken off the list before it is called, so a frame drawn during the call cannot run the
        // same answer twice.
        const auto user = users.front();
        users.erase(users.begin());
        user(*m_select);
      }
    };
    const bool result = CVideoLibraryQueue::GetInstance().RefreshModally(item);
    // The hook refers to locals of this function and must not outlive it.
    m_frames.onFrame = nullptr;
    return result;
  }

  // Picks a row, counted from 0, as a user would: the first message moves the selection in list 3,
  // the second reports a click on that list. Without the first, the click would act on whatever
  // row was selected before.
  static void ChooseRow(CGUIDialogSelect& dialog, int row)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    dialog.SendMessage(GuiMsgItemSelect, 3, row);
    CGUIMessage click(GuiMsgClicked, 3, dialog.GetID(), ActionSelectItem);
    dialog.OnMessage(click);
  }

  // Read from the database file with the sqlite3 tool, not through the classes under test. Each
  // row has one column, the title, so an empty result means that no movie was stored.
  std::vector<std::vector<std::string>> Movies() const
  {
    return dbtest::Sqlite3Rows(m_library.Path("ZeVozora100.db"), "SELECT c00 FROM movie");
  }

  // Declared before m_databases, which is built from it, and therefore also destroyed after it.
  testsupport::CTempFolder m_library{"pemtar-modalrefresh"};
  dbtest::CScopedDatabaseFolder m_databases{m_library};
  testsupport::CScopedServices<VideoDatabaseServices> m_database;
  testsupport::CScopedServices<VideoScraperServices> m_scrapers;
  testsupport::CScopedServices<NfoServices> m_nfo;
  std::shared_ptr<ADDON::CScraper> m_scraper = std::make_shared<ADDON::CScraper>();
  CCountingSelect* m_select = nullptr;
  CTypingKeyboard* m_keyboard = nullptr;
  CGUIDialogOK* m_ok = nullptr;
  CGUIDialogYesNo* m_yesNo = nullptr;
  // The scraper an NFO file names.
  std::shared_ptr<ADDON::CScraper> m_nfoScraper = std::make_shared<ADDON::CScraper>();
  std::string m_films;
  int shown = 0;
};

TEST_F(ModalRefreshTest, TheUsersChoiceAmongTheMatchesIsStored)
{
  m_scraper->matches = {"First Try", "Second Coming", "Third Time"};
  std::ofstream(m_films + "coming.mkv") << "x";
  const auto item = std::make_shared<CFileItem>(m_films + "coming.mkv", false);
  // Row 1 is the middle one of three, so a refresh that took the first or the last match
  // regardless of the choice would store another title.
  EXPECT_TRUE(Refresh(item, {[](CGUIDialogSelect& dialog) { ChooseRow(dialog, 1); }}));
  // The second row is the scraper's second match.
  EXPECT_EQ(shown, 3);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"Second Coming"}}), Movies());
  // The item passed in is filled as well, not only the library.
  EXPECT_EQ(item->GetVideoInfoTag()->m_strTitle, "Second Coming");
}

TEST_F(ModalRefreshTest, ClosingTheChoiceOrTheKeyboardAbandonsTheRefresh)
{
  m_scraper->matches = {"First Try", "Second Coming"};
  std::ofstream(m_films + "coming.mkv") << "x";
  struct Case
  {
    const char* what;
    std::function<void(CGUIDialogSelect&)> user;
  };
  // Both ways lead out of the refresh without a choice: going back closes the list, and the extra
  // button opens a keyboard that has no answers and therefore cancels.
  const Case cases[] = {
      {"back", [](CGUIDialogSelect& dialog) { Act(dialog.GetID(), ActionNavBack); }},
      // A new title is asked for, and the keyboard is cancelled.
      {"extra button", [](CGUIDialogSelect& dialog) { Click(dialog.GetID(), 5); }},
  };
  for (const Case& c : cases)
  {
    const auto item = std::make_shared<CFileItem>(m_films + "coming.mkv", false);
    // Abandoning gives false, whereas a search that failed gives true, as the next test shows.
    EXPECT_FALSE(Refresh(item, {c.user})) << c.what;
    EXPECT_EQ(shown, 2) << c.what;
    EXPECT_TRUE(Movies().empty()) << c.what;
  }
}

TEST_F(ModalRefreshTest, AFailedSearchIsToldAndStillCountsAsDone)
{
  m_scraper->fails = true;
  std::ofstream(m_films + "coming.mkv") << "x";
  std::string heading;
  std::string text;
  int frames = 0;
  // Sets its own hook instead of using Refresh, because the dialog to answer here is the message
  // box and not the list of matches.
  m_frames.onFrame = [&](int) {
    if (!m_ok->IsDialogRunning())
      return;
    // The labels are filled by the dialog's first frames.
    heading = Text(*m_ok, 1);
    text = Text(*m_ok, 2);
    // The texts are read again in each frame, so the values kept are those of the third, when the
    // box is closed with its button.
    if (++frames == 3)
      Click(m_ok->GetID(), 10);
  };
  const auto item = std::make_shared<CFileItem>(m_films + "coming.mkv", false);
  EXPECT_TRUE(CVideoLibraryQueue::GetInstance().RefreshModally(item));
  m_frames.onFrame = nullptr;
  EXPECT_EQ(heading, "#195");
  // A fatal check, since the next line reads the first element. It also shows that the failed
  // search is not repeated.
  ASSERT_EQ(m_scraper->searches.size(), 1u);
  EXPECT_EQ(text, m_scraper->searches[0]);
  EXPECT_TRUE(Movies().empty());
}

TEST_F(ModalRefreshTest, TheNfoQuestionDecidesBetweenTheFileAndASearch)
{
  m_scraper->matches = {"First Try", "Second Coming"};
  std::ofstream(m_films + "coming.mkv") << "x";
  // Shares its base name with the film and holds the address that the nfoUrl function looks for,
  // which is what brings up the question.
  std::ofstream(m_films + "coming.nfo") << "http://nfo.test/42\n";
  struct Case
  {
    const char* what;
    int button;
    size_t searches;
    std::vector<std::vector<std::string>> stored;
  };
  // Button 11 ignores the file: one search follows, and row 0 of its matches is stored. Button 10
  // keeps it: nothing is searched, and the title comes from the URL that nfoUrl filled in.
  const Case cases[] = {
      // Yes: the file's URL and scraper are dropped, the folder's scraper
      // searches.
      {"ignore the file", 11, 1, {{"First Try"}}},
      {"keep the file", 10, 0, {{"From The File"}}},
  };
  for (const Case& c : cases)
  {
    m_scraper->searches.clear();
    bool asked = false;
    int frames = 0;
    m_frames.onFrame = [&](int) {
      // The frame count goes up only while the question is open, and the click comes at exactly 2,
      // so it is sent once.
      if (m_yesNo->IsDialogRunning() && ++frames == 2)
      {
        asked = true;
        Click(m_yesNo->GetID(), c.button);
      }
      // Reached only when the file is ignored, since keeping it leaves no matches to choose from.
      if (m_select->IsDialogRunning())
        ChooseRow(*m_select, 0);
    };
    const auto item = std::make_shared<CFileItem>(m_films + "coming.mkv", false);
    EXPECT_TRUE(CVideoLibraryQueue::GetInstance().RefreshModally(item)) << c.what;
    m_frames.onFrame = nullptr;
    EXPECT_TRUE(asked) << c.what;
    EXPECT_EQ(m_scraper->searches.size(), c.searches) << c.what;
    // In neither case is the file's scraper searched: its URL is either used directly or dropped.
    EXPECT_TRUE(m_nfoScraper->searches.empty()) << c.what;
    EXPECT_EQ(c.stored, Movies()) << c.what;
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    // Takes the movie out again, as the next case expects its own title to be the only one in the
    // library.
    db.DeleteMovie(item->GetVideoInfoTag()->m_iDbId);
  }
}

TEST_F(ModalRefreshTest, TheExtraButtonSearchesAgainForATypedTitle)
{
  m_scraper->matches = {"First Try", "Second Coming"};
  std::ofstream(m_films + "coming.mkv") << "x";
  m_keyboard->answers = {"Coming Back"};
  const auto item = std::make_shared<CFileItem>(m_films + "coming.mkv", false);
  // Two answers for two openings: the first asks for a new title, which the keyboard supplies, and
  // the second takes row 0 of the new list.
  EXPECT_TRUE(Refresh(item, {[](CGUIDialogSelect& dialog) { Click(dialog.GetID(), 5); },
                             [](CGUIDialogSelect& dialog) { ChooseRow(dialog, 0); }}));
  ASSERT_EQ(m_scraper->searches.size(), 2u);
  // The scraper gives the same matches to both searches, so the stored title cannot show that the
  // typed text was used; the recorded search does.
  EXPECT_EQ(m_scraper->searches[1], "Coming Back");
  // The keyboard starts from the title searched.
  ASSERT_EQ(m_keyboard->initials.size(), 1u);
  EXPECT_EQ(m_keyboard->initials[0], m_scraper->searches[0]);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"First Try"}}), Movies());
}

} // namespace
