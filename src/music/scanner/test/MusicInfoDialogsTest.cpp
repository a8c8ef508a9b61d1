// The album look-up with the user asked, on the GUI thread: the choice
// among weak results, sorted by relevance, and the extra button's keyboard
// that corrects the names and searches again. The scraper's requests are
// the test's own, recorded.

#include "addons/scrapers/Scraper.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/engine/GUIKeyboard.h"
#include "gui/engine/GUIWindow.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "music/database/MusicAlbumInfo.h"
#include "music/database/MusicArtistInfo.h"
#include "music/database/MusicScraperServices.h"
#include "music/scanner/MusicInfoScanner.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using MUSIC_GRABBER::CMusicAlbumInfo;
using MUSIC_INFO::CMusicInfoScanner;

// The on-screen keyboard as a user answers it: the next text typed and
// confirmed, or cancelled when there is none.
class CTypingKeyboard : public CGUIWindow, public CGUIKeyboard
{
public:
  CTypingKeyboard() : CGUIWindow(WindowDialogKeyboard, "DialogKeyboard.xml") {}
  bool RunInput(OnKeyTypedCallback, const std::string& initial, std::string& typed,
                const std::string&, bool) override
  {
    // Recorded before the answer is decided, so a cancelled keyboard leaves its initial text here
    // too.
    initials.push_back(initial);
    if (answers.empty())
      return false;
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

// Counts how often the dialog opens. IsDialogRunning alone could not tell a second opening from
// the first one still being on screen.
class CCountingSelect : public CGUIDialogSelect
{
public:
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() == GuiMsgWindowInit)
      ++openings;
    return CGUIDialogSelect::OnMessage(message);
  }
  std::atomic<int> openings{0};
};

// Sets up the dialogs with minimal windows and replaces the scraper's requests, so that a whole
// look-up runs without a network.
class MusicInfoDialogsTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    CAdvancedSettings::GetInstance().Initialize();
    WriteWindow("DialogProgress.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="label" id="2"><width>400</width><height>40</height></control>
        <control type="label" id="3"><width>400</width><height>40</height></control>
        <control type="label" id="4"><width>400</width><height>40</height></control>
        <control type="progress" id="20"><width>400</width><height>20</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
      </controls>)");
    // A template for TextUtils::Format, whose one conversion is the control id; it is used for
    // lists 3 and 6. ChooseRow sends its messages to list 3.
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
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    // The window manager gets the three windows; the fixture keeps plain pointers to them and
    // deletes none.
    manager.Add(m_progress = new CGUIDialogProgress());
    manager.Add(m_select = new CCountingSelect());
    manager.Add(m_keyboard = new CTypingKeyboard());

    // Each search answers with the hits listed for its album name; a
    // details load names the URL it read.
    m_scrapers.Update([this](MusicScraperServices& table) {
      table.findAlbum = [this](ADDON::CScraper&, XFILE::CCurlFile&, const std::string& album,
                               const std::string& artist) {
        std::vector<CMusicAlbumInfo> found;
        // CMusicInfoScraper calls this on its own thread while the test runs on another. The lock
        // also covers m_hits, because operator[] adds an empty entry for an unknown album, which
        // then gives no hits.
        std::lock_guard<std::mutex> guard(m_lock);
        m_searches.push_back(album + " / " + artist);
        for (const auto& [title, relevance] : m_hits[album])
        {
          CScraperUrl url;
          // The URL ends in the title, so the text a details load copies from it tells which hit
          // was taken.
          url.ParseString("<url>http://127.0.0.1/" + title + "</url>");
          CMusicAlbumInfo hit(title, artist, title, url);
          hit.SetRelevance(relevance);
          found.push_back(hit);
        }
        return found;
      };
      table.findArtist = [](ADDON::CScraper&, XFILE::CCurlFile&, const std::string& name) {
        std::vector<MUSIC_GRABBER::CMusicArtistInfo> found;
        // Both hits have the searched name and differ in their URL; only the second has a birth
        // year and genres, so their labels can be told apart.
        for (const char* page : {"first", "second"})
        {
          CScraperUrl url;
          url.ParseString(std::string("<url>http://127.0.0.1/") + page + "</url>");
          MUSIC_GRABBER::CMusicArtistInfo hit(name, url);
          if (std::string(page) == "second")
          {
            hit.GetArtist().strBorn = "1970";
            hit.GetArtist().genre = {"Folk", "Rock"};
          }
          found.push_back(hit);
        }
        return found;
      };
      table.getArtistDetails = [](ADDON::CScraper&, XFILE::CCurlFile&, const CScraperUrl& url,
                                  const std::string&, CArtist& artist) {
        // front() relies on the URL having been parsed from a text with one entry, as the search
        // above makes it.
        artist.strBiography = url.m_url.front().m_url;
        return true;
      };
      table.getAlbumDetails = [](ADDON::CScraper&, XFILE::CCurlFile&, const CScraperUrl& url,
                                 CAlbum& album) {
        album.strReview = url.m_url.front().m_url;
        return true;
      };
    });
    // An album scraper serves the artist test as well, since the replaced slots ignore which
    // scraper they are given.
    m_scraper = std::make_shared<ADDON::CScraper>(
        ADDON::AddonProps("metadata.albums.asked", ADDON::ADDON_SCRAPER_ALBUMS, "1.0.0", "1.0.0"));
    m_album.strAlbum = "Tide";
    m_album.strArtistDesc = "Harbour";
    m_album.strPath = m_folder.Folder();
  }

  // The download with the dialogs; each opening of the choice is answered
  // by the next of `users`.
  CMusicInfoScanner::InfoRet Download(std::vector<std::function<void(CGUIDialogSelect&)>> users,
                                      CMusicAlbumInfo& info)
  {
    // Starts from the current count, so openings from an earlier Download are not answered again.
    // With the count at 1, frames do nothing until it reaches 2, then one user acts, and later
    // frames wait for 3.
    int answered = m_select->openings;
    m_frames.onFrame = [&](int) {
      if (m_select->IsDialogRunning() && m_select->openings > answered && !users.empty())
      {
        // The count, and the user taken off the list below, are settled before the user acts: the
        // action may draw further frames and so enter this hook again, which must not answer the
        // same opening twice.
        answered = m_select->openings;
        // Holds the number of rows at the last answered opening.
        m_shown = m_select->GetItemCount();
        const auto user = users.front();
        users.erase(users.begin());
        user(*m_select);
      }
    };
    CMusicInfoScanner scanner;
    const CMusicInfoScanner::InfoRet result = scanner.DownloadAlbumInfo(m_album, m_scraper, info,
                                                                        m_progress);
    // The hook refers to locals of this call, so it must be gone before they are.
    m_frames.onFrame = nullptr;
    return result;
  }

  // Picks a row, counted from 0, as a user would. The row is selected first because the click
  // carries no row of its own and acts on the selected one.
  static void ChooseRow(CGUIDialogSelect& dialog, int row)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    dialog.SendMessage(GuiMsgItemSelect, 3, row);
    CGUIMessage click(GuiMsgClicked, 3, dialog.GetID(), ActionSelectItem);
    dialog.OnMessage(click);
  }

  testsupport::CTempFolder m_folder{"pemtar-musicdialogs"};
  testsupport::CScopedServices<MusicScraperServices> m_scrapers;
  std::mutex m_lock;
  // Album name to its hits, each a title and a relevance, in the order the scraper returns them.
  std::map<std::string, std::vector<std::pair<std::string, float>>> m_hits;
  // The searches made, in order, each as "album / artist".
  std::vector<std::string> m_searches;
  ADDON::ScraperPtr m_scraper;
  CAlbum m_album;
  CGUIDialogProgress* m_progress = nullptr;
  CCountingSelect* m_select = nullptr;
  CTypingKeyboard* m_keyboard = nullptr;
  int m_shown = 0;
};

TEST_F(MusicInfoDialogsTest, WeakResultsAreOfferedBestFirst)
{
  // Listed out of order on purpose: sorted by relevance they are B, A, C, so row 0 must be Tide B
  // and not the first hit returned. Even 0.94 is not taken without asking.
  m_hits["Tide"] = {{"Tide A", 0.93f}, {"Tide B", 0.94f}, {"Tide C", 0.90f}};
  std::string chosen;
  CMusicAlbumInfo info;
  EXPECT_EQ(Download({[&](CGUIDialogSelect& dialog) {
                       ChooseRow(dialog, 0);
                       // The label shows the relevance with two decimals before the title, so
                       // 0.94f reads as "[0.94]".
                       chosen = dialog.GetSelectedFileItem()->GetLabel();
                     }},
                     info),
            CMusicInfoScanner::InfoAdded);
  EXPECT_EQ(m_shown, 3);
  EXPECT_EQ(chosen, "[0.94]  Tide B");
  // The details were loaded from the chosen hit's URL, not merely its row marked.
  EXPECT_EQ(info.GetAlbum().strReview, "http://127.0.0.1/Tide B");
}

TEST_F(MusicInfoDialogsTest, TheExtraButtonCorrectsTheNamesAndSearchesAgain)
{
  m_hits["Tide"] = {{"Tide A", 0.5f}, {"Tide B", 0.6f}};
  // At 0.99 the hit is taken without a second choice; only one user is supplied, so another
  // opening would find nobody to answer it.
  m_hits["Tides"] = {{"Tides", 0.99f}};
  m_keyboard->answers = {"Tides", "The Harbour"};
  CMusicAlbumInfo info;
  EXPECT_EQ(Download({[](CGUIDialogSelect& dialog) { Click(dialog.GetID(), 5); }}, info),
            CMusicInfoScanner::InfoAdded);
  // The album is asked for first and then the artist, and each keyboard starts with the name used
  // so far.
  EXPECT_EQ(m_keyboard->initials, (std::vector<std::string>{"Tide", "Harbour"}));
  EXPECT_EQ(m_searches, (std::vector<std::string>{"Tide / Harbour", "Tides / The Harbour"}));
  EXPECT_EQ(info.GetAlbum().strReview, "http://127.0.0.1/Tides");
}

TEST_F(MusicInfoDialogsTest, SeveralArtistsAreOfferedWithTheirGenresAndBirth)
{
  CArtist artist;
  artist.strArtist = "Harbour";
  artist.strPath = m_folder.Folder();
  std::vector<std::string> labels;
  // The label is read after the choice, because the dialog reports the selected item only then.
  const auto read = [&](CGUIDialogSelect& dialog, int row) {
    ChooseRow(dialog, row);
    labels.push_back(dialog.GetSelectedFileItem()->GetLabel());
  };
  int answered = m_select->openings;
  // The same hook as in Download, written out because that helper calls DownloadAlbumInfo. The
  // count again ensures one answer for each opening.
  m_frames.onFrame = [&](int) {
    if (m_select->IsDialogRunning() && m_select->openings > answered)
    {
      answered = m_select->openings;
      // Row 1 is the second hit, the one with genres and a birth year.
      read(*m_select, 1);
    }
  };
  MUSIC_GRABBER::CMusicArtistInfo info;
  CMusicInfoScanner scanner;
  EXPECT_EQ(scanner.DownloadArtistInfo(artist, m_scraper, info, m_progress),
            CMusicInfoScanner::InfoAdded);
  m_frames.onFrame = nullptr;
  // In the scraper's order; the second hit names its genres and birth.
  EXPECT_EQ(labels, (std::vector<std::string>{"[Folk / Rock] Harbour (1970)"}));
  EXPECT_EQ(info.GetArtist().strBiography, "http://127.0.0.1/second");
}

TEST_F(MusicInfoDialogsTest, ClosingTheChoiceOrAKeyboardCancels)
{
  struct Case
  {
    const char* what;
    std::function<void(CGUIDialogSelect&)> user;
    std::vector<std::string> typed;
  };
  // The keyboard cancels once its answers run out. With none typed the album keyboard is
  // cancelled; with "Tides" typed that one is confirmed and the artist keyboard after it is
  // cancelled.
  const std::vector<Case> cases = {
      {"back", [](CGUIDialogSelect& dialog) { Act(dialog.GetID(), ActionNavBack); }, {}},
      {"album keyboard", [](CGUIDialogSelect& dialog) { Click(dialog.GetID(), 5); }, {}},
      {"artist keyboard", [](CGUIDialogSelect& dialog) { Click(dialog.GetID(), 5); }, {"Tides"}},
  };
  m_hits["Tide"] = {{"Tide A", 0.5f}, {"Tide B", 0.6f}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    m_keyboard->answers = c.typed;
    // The cases share one fixture, so the searches of the case before must not be counted.
    m_searches.clear();
    CMusicAlbumInfo info;
    EXPECT_EQ(Download({c.user}, info), CMusicInfoScanner::InfoCancelled);
    // Only the first search was made: an album name already corrected to "Tides" is not searched
    // for once the artist keyboard is cancelled.
    EXPECT_EQ(m_searches.size(), 1u);
    EXPECT_FALSE(info.Loaded());
  }
}

} // namespace
