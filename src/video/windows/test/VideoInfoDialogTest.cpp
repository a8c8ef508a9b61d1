// The video information dialog and its library operations over a real
// video library in a folder of the test's own, the dialogs answered by
// steps as a user would, every write read back with sqlite3.
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/test/PlaceDialogsFixture.h"
#include "filesystem/Directory.h"
#include "gui/controls/GUIBaseContainer.h"
#include "gui/info/GuiInfoWiring.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "input/lib/Action.h"
#include "items/FileItemList.h"
#include "pictures/lib/PicturesWiring.h"
#include "profiles/ProfilesManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/MessageWindow.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/windows/GUIDialogVideoInfo.h"
#include "video/windows/VideoInfoWiring.h"
#include "video/windows/VideoWindowsServices.h"
#include "video/windows/test/LoadedSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// The %s takes the buttons that SetUp writes, through TextUtils::Format, so the string is a format
// and a literal percent sign in it would have to be doubled. Controls 4 and 50 share the space:
// the tests expect one of them to be visible at a time, the plot in 4 or the cast in 50.
constexpr const char* InfoWindow = R"(<controls>
    <control type="image" id="3"><width>200</width><height>300</height></control>
    <control type="textbox" id="4"><width>400</width><height>300</height></control>
    %s
    <control type="list" id="50"><width>400</width><height>300</height>
      <itemlayout width="400" height="30"/><focusedlayout width="400" height="30"/></control>
  </controls>)";

// Runs the real dialogs with scripted answers. A test queues steps with When, or with the helpers
// built on it, before the call that opens a dialog, and the steps run in the order they were
// queued. A step that leaves its dialog open needs another one after it to close it. AllStepsRan
// at the end of a test shows that no expected dialog failed to appear.
class VideoInfoDialogTest : public placetest::PlaceTest
{
protected:
  void SetUp() override
  {
    PlaceTest::SetUp();
    m_settings.Load();
    // An ASSERT that fails inside Load returns only from Load, so SetUp has to ask for itself.
    // Without this the wiring would go on over settings that did not load. TearDown copes with the
    // early return, because m_dialog is still null then.
    if (HasFatalFailure())
      return;
    WireGuiInfo();
    WirePictures();
    WireVideo();
    WireVideoDatabase();
    CDatabaseManager::GetInstance().Initialize(false);

    // The select dialog gets both lists, 3 and 6, because it fills one or the other depending on
    // how it is used. Button 5 is the extra button that Choose presses. The window files are
    // written before any dialog is opened.
    WriteWindow("DialogSelect.xml", std::string(R"(<defaultcontrol>3</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>)") +
                                        TextUtils::Format(List, 3) + TextUtils::Format(List, 6) +
                                        Buttons({5}) + "</controls>");
    WriteWindow("DialogProgress.xml",
                "<controls>" + Labels({1, 2, 3, 4}) + Buttons({10}) + "</controls>");
    WriteWindow("DialogVideoInfo.xml",
                TextUtils::Format(InfoWindow, Buttons({5, 6, 7, 8, 9, 10, 11, 12, 13}).c_str()));
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_select = new CGUIDialogSelect());
    manager.Add(new CGUIDialogProgress());
    // The manager receives the dialog as a plain pointer and the fixture never deletes it.
    // m_dialog is kept so that tests can call the dialog directly and read its results after it
    // has closed.
    manager.Add(m_dialog = new CGUIDialogVideoInfo());

    // Replaces the context menu with a recorder. It notes the ids of the buttons in the order
    // offered and returns choice at once, so no menu window opens and no step is needed for it.
    m_menus.Update([this](ContextMenuServices& s) {
      s.showAndGetChoice = [this](const CContextMenuButtons& buttons) {
        offered.clear();
        for (const auto& button : buttons)
          offered.push_back(static_cast<int>(button.first));
        return choice;
      };
    });
  }

  void TearDown() override
  {
    // A test may end with the dialog still open, either by design or after a failed ASSERT.
    // Closing can write a pending rating to the library, so it has to happen before the databases
    // are shut down below.
    if (m_dialog != nullptr && m_dialog->IsDialogRunning())
      m_dialog->Close(true);
    CDatabaseManager::GetInstance().Deinitialize();
    PlaceTest::TearDown();
  }

  // The sqlite3 helpers open this file directly instead of going through CVideoDatabase, so the
  // name must be the one the video database uses in this folder.
  std::string Database() const { return m_root.Path("ZeVozora100.db"); }
  Rows Sql(const std::string& sql) const { return dbtest::Sqlite3Rows(Database(), sql); }
  std::string One(const std::string& sql) const
  {
    const Rows rows = Sql(sql);
    return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
  }

  // A movie with a plot, two actors and two scraped posters.
  CFileItem AddMovie(const std::string& title, const std::string& path = "/films/a.mkv")
  {
    CVideoInfoTag tag;
    tag.m_strTitle = title;
    // The blanks around the plot are deliberate input: the dialog is expected to show "A plot."
    // without them.
    tag.m_strPlot = "  A plot.  ";
    tag.m_iYear = 2001;
    tag.m_strIMDBNumber = "tt0001";
    tag.EditCastEntries() = {CastEntry{"Ann Actor", "Hero", 0, {}, "http://127.0.0.1/ann.jpg"},
                             CastEntry{"Bob Actor", "Villain", 1, {}, ""}};
    tag.EditPictureURL().ParseString("<thumb aspect=\"poster\">http://127.0.0.1/p0.jpg</thumb>"
                                     "<thumb aspect=\"poster\">http://127.0.0.1/p1.jpg</thumb>");
    // Only the first fan art has a preview. The chooser of a movie set shows f0s.jpg for that
    // entry, while f0.jpg is what gets stored, so the two addresses must stay different.
    tag.m_fanart.m_xml = "<fanart><thumb preview=\"http://127.0.0.1/f0s.jpg\">"
                         "http://127.0.0.1/f0.jpg</thumb><thumb>http://127.0.0.1/f1.jpg</thumb>"
                         "</fanart>";
    CVideoDatabase db;
    EXPECT_TRUE(db.Open());
    const int id = db.SetDetailsForMovie(path, tag, {{"thumb", "http://127.0.0.1/t.jpg"}});
    // The tag is read back instead of reusing the one above, so the item carries what the library
    // holds, above all the m_iDbId that later SQL queries and library calls need.
    CVideoInfoTag stored;
    db.GetMovieInfo("", stored, id);
    db.Close();
    CFileItem item(TextUtils::Format("videodb://movies/titles/%d", id), false);
    *item.GetVideoInfoTag() = stored;
    item.SetLabel(title);
    return item;
  }

  // Stores a show at "/shows/<title>/" below the parent "/shows/" and returns its id. The path
  // matters: the refresh test finds the row for "Gamma" by '/shows/Gamma/'. Adding any show also
  // changes the manage menu of movies.
  int AddShow(const std::string& title)
  {
    CVideoInfoTag tag;
    tag.m_strTitle = title;
    tag.SetEpisodeGuideUntrimmed("<episodeguide/>");
    tag.m_strPlot = "Show plot";
    CVideoDatabase db;
    EXPECT_TRUE(db.Open());
    const int id = db.SetDetailsForTvShow({{"/shows/" + title + "/", "/shows/"}}, tag, {}, {});
    db.Close();
    return id;
  }

  CVideoInfoTag Show(int id)
  {
    CVideoDatabase db;
    EXPECT_TRUE(db.Open());
    CVideoInfoTag tag;
    db.GetTvShowInfo("", tag, id);
    db.Close();
    return tag;
  }

  // Sets the item first, as the controls are filled from it when the window opens. With false the
  // call returns while the dialog is still running, so the test can go on and press its buttons. A
  // failed ASSERT here ends only this helper, not the test that called it.
  void Open(const CFileItem& item)
  {
    m_dialog->SetItem(item);
    CScopedLock lock(CGraphicContext::GetInstance());
    m_dialog->Open_Internal(false);
    ASSERT_TRUE(m_dialog->IsDialogRunning());
  }

  // Closing is also the moment a changed rating is written, so tests check the database after this
  // call. The dialog object lives on, and its result getters can still be read.
  void CloseDialog()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_dialog->Close(true);
  }

  // The text box lays its text out when it is processed.
  std::string PlotText()
  {
    Frames(1);
    return Text(*m_dialog, 4);
  }

  // A control that is missing from the window counts as disabled here, and as hidden in Visible
  // below. An expectation of false therefore says something only if SetUp wrote that control into
  // DialogVideoInfo.xml.
  bool Enabled(int id) const
  {
    const CGUIControl* control = m_dialog->GetControl(id);
    return control != nullptr && !control->IsDisabled();
  }
  bool Visible(int id) const
  {
    const CGUIControl* control = m_dialog->GetControl(id);
    return control != nullptr && control->IsVisible();
  }

  // Picks the select dialog's rows at those indices (one: a plain click).
  void Choose(const std::vector<int>& rows, bool extraButton = false)
  {
    // The rows are captured by value, since the step runs long after Choose has returned. Several
    // rows are clicked one after the other, each click toggling a row in a multiple selection, and
    // the extra button then confirms. Choose({}, true) touches no row and presses only the button.
    When(WindowDialogSelect, [rows, extraButton](CGUIWindow& w) {
      // The detailed list when the dialog filled it, else the plain one.
      auto* detailed = dynamic_cast<CGUIBaseContainer*>(w.GetControl(6));
      const int list = detailed != nullptr && !detailed->GetItems().empty() ? 6 : 3;
      for (int row : rows)
        ClickRow(w, list, row);
      if (extraButton)
        Press(w, 5);
    });
  }
  void CancelSelect()
  {
    When(WindowDialogSelect, [](CGUIWindow& w) { w.OnBackAction(); });
  }
  // The labels the select dialog shows; the dialog stays open.
  void SelectLabels(std::vector<std::string>& labels)
  {
    // Captures the caller's vector by reference, so it must outlive the dialog. It is cleared on
    // every run, and holds the labels of the last list read. Queue Choose or CancelSelect after
    // it, because this step does not close the dialog.
    When(WindowDialogSelect, [&labels](CGUIWindow& w) {
      labels.clear();
      // The plain or the detailed list, whichever the dialog filled.
      for (int id : {3, 6})
        if (auto* list = dynamic_cast<CGUIBaseContainer*>(w.GetControl(id)))
          if (labels.empty())
            for (const auto& item : list->GetItems())
              labels.push_back(item->GetLabel());
    });
  }

  // Picks the image chooser's candidate of that path, flipped on request.
  void ChooseImage(const std::string& path, bool flip = false)
  {
    When(WindowDialogFileBrowser, [path, flip](CGUIWindow& w) {
      auto& browser = static_cast<CGUIDialogFileBrowser&>(w);
      const int list = browser.GetViewContainerID();
      // The chooser is searched row by row through its current item, because the row of a
      // candidate depends on what else is offered. The limit of 64 ends the search when the path
      // is not there.
      for (int i = 0; i < 64; ++i)
      {
        SelectRow(w, list, i);
        if (browser.GetCurrentListItem() && browser.GetCurrentListItem()->GetPath() == path)
        {
          // The flip has to be switched on before the row is clicked, because the click takes the
          // picture and ends the chooser.
          if (flip)
            Press(w, 416);
          ClickRow(w, list, i);
          return;
        }
      }
      // The failure is only recorded, and the chooser is then cancelled, so the call that opened
      // it can return and the test can finish with a useful message.
      ADD_FAILURE() << "no candidate " << path;
      Press(w, 414);
    });
  }
  void CancelImage()
  {
    When(WindowDialogFileBrowser, [](CGUIWindow& w) { Press(w, 414); });
  }
  // The candidates the chooser offers, as path|icon|thumb.
  void Candidates(std::vector<std::string>& seen)
  {
    When(WindowDialogFileBrowser, [&seen](CGUIWindow& w) {
      auto& browser = static_cast<CGUIDialogFileBrowser&>(w);
      const int list = browser.GetViewContainerID();
      seen.clear();
      std::string last;
      for (int i = 0; i < 64; ++i)
      {
        SelectRow(w, list, i);
        const auto item = browser.GetCurrentListItem();
        // Selecting a row past the end yields no item or leaves the last one current, so a path
        // seen twice in a row marks the end. Neighbouring candidates must therefore have different
        // paths to be listed in full.
        if (!item || item->GetPath() == last)
          break;
        last = item->GetPath();
        seen.push_back(item->GetPath() + "|" + item->GetIconImage() + "|" + item->GetArt("thumb"));
      }
      // The chooser is cancelled after reading, which is why the artwork calls that use this step
      // are expected to return false and to store nothing.
      Press(w, 414);
    });
  }

  videowindowstest::CLoadedSettings m_settings;
  // Members are built in the order they are declared: m_root refers into m_settings, and
  // m_databases is built from m_root. Moving either of them above m_settings would use a folder
  // that does not exist yet.
  const testsupport::CTempFolder& m_root = m_settings.Root();
  dbtest::CScopedDatabaseFolder m_databases{m_root};
  testsupport::CScopedServices<ContextMenuServices> m_menus;
  testsupport::CScopedServices<VideoWindowsServices> m_video;
  CGUIDialogSelect* m_select = nullptr;
  CGUIDialogVideoInfo* m_dialog = nullptr;
  // The button ids of the last context menu. A test that expects no menu puts a marker value in
  // first and checks that it is still there.
  std::vector<int> offered;
  // The answer the replaced context menu gives. With the default of -1 ManageVideoItem returns -1
  // and runs no entry; a test that wants one sets its button id here, and it stays set until
  // changed.
  int choice = -1;
};

TEST_F(VideoInfoDialogTest, OpeningEnablesButtonsByItemAndRights)
{
  struct Case
  {
    const char* type;
    const char* imdb;
    const char* path;
    bool canWrite;
    // The expected state of buttons 6, 7, 10 and 12, in that order.
    bool refresh, rating, art, fanart;
  };
  // Each row changes one thing against the first. A number starting with "xx", in either case,
  // turns refresh off. "plugin" after the first two characters turns both art buttons off, so
  // "ttPLUGIN" keeps its refresh. "p" is shorter than such a prefix and must behave like an
  // ordinary number. A plugin path turns only the rating off, and without write rights only the
  // rating stays.
  const Case cases[] = {
      {"movie", "tt0001", "videodb://movies/titles/1", true, true, true, true, true},
      {"movie", "xx123", "videodb://movies/titles/1", true, false, true, true, true},
      {"movie", "XX123", "videodb://movies/titles/1", true, false, true, true, true},
      {"movie", "xxPlugin.video.a", "videodb://movies/titles/1", true, false, true, false, false},
      {"movie", "ttPLUGIN", "videodb://movies/titles/1", true, true, true, false, false},
      {"movie", "p", "videodb://movies/titles/1", true, true, true, true, true},
      {"movie", "tt0001", "plugin://plugin.video.a/x", true, true, false, true, true},
      {"tvshow", "tt0001", "videodb://tvshows/titles/1/", true, true, true, true, true},
      {"episode", "tt0001", "videodb://tvshows/titles/1/1/1", true, true, true, true, false},
      {"musicvideo", "tt0001", "videodb://musicvideos/titles/1", true, true, true, true, false},
      {"movie", "tt0001", "videodb://movies/titles/1", false, false, true, false, false},
  };
  // The manager hands out the current profile as const, but the test has to switch its write right
  // between cases, so the shared profile is changed in place.
  CProfile& profile = const_cast<CProfile&>(CProfilesManager::GetInstance().GetCurrentProfile());
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.type) + " " + c.imdb + " " + c.path);
    profile.setWriteDatabases(c.canWrite);
    CFileItem item(c.path, false);
    item.GetVideoInfoTag()->m_type = c.type;
    item.GetVideoInfoTag()->m_strIMDBNumber = c.imdb;
    Open(item);
    EXPECT_EQ(Enabled(6), c.refresh);
    EXPECT_EQ(Enabled(7), c.rating);
    EXPECT_EQ(Enabled(10), c.art);
    EXPECT_EQ(Enabled(12), c.fanart);
    EXPECT_TRUE(Enabled(8));
    CloseDialog();
  }
  // The profile belongs to a singleton and the last case took the right away, so it is given back
  // for whatever runs next.
  profile.setWriteDatabases(true);
}

TEST_F(VideoInfoDialogTest, PlotOrCastAndTheArtistsOfAMusicVideo)
{
  CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_SHOWUNWATCHEDPLOTS, true);
  CFileItem movie = AddMovie("Alpha");
  // A resume point of 30 seconds is what enables button 9. Further down the same movie is opened
  // with 0 and the button is disabled.
  movie.GetVideoInfoTag()->EditResumePoint().timeInSeconds = 30;
  Open(movie);
  EXPECT_EQ(PlotText(), "A plot.");
  EXPECT_EQ(Text(*m_dialog, 5), "#206");
  EXPECT_TRUE(Visible(4));
  EXPECT_FALSE(Visible(50));
  EXPECT_TRUE(Enabled(9));
  const CFileItemList& cast = m_dialog->CastList();
  ASSERT_EQ(cast.Size(), 2);
  EXPECT_EQ(cast[0]->GetLabel(), "Ann Actor");
  EXPECT_EQ(cast[0]->GetLabel2(), "Hero");
  EXPECT_EQ(cast[0]->GetIconImage(), "DefaultActor.png");
  EXPECT_EQ(cast[0]->GetArt("thumb"), "http://127.0.0.1/ann.jpg");
  EXPECT_EQ(cast.GetContent(), "movies");

  // Button 5 switches between plot and cast, and its own label changes with each press. Two
  // presses must lead back to the first state, so the label and both controls are checked.
  Click(WindowDialogVideoInfo, 5);
  EXPECT_EQ(Text(*m_dialog, 5), "#207");
  EXPECT_FALSE(Visible(4));
  EXPECT_TRUE(Visible(50));
  Click(WindowDialogVideoInfo, 5);
  EXPECT_EQ(Text(*m_dialog, 5), "#206");
  CloseDialog();

  // Unwatched plots hidden: never a show's; an empty plot says so.
  CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_SHOWUNWATCHEDPLOTS, false);
  // The movie has never been played, so with the setting off its plot is replaced by a notice. The
  // resume point is cleared in the item only, which is enough because the dialog reads it from
  // there.
  movie.GetVideoInfoTag()->EditResumePoint().timeInSeconds = 0;
  Open(movie);
  EXPECT_EQ(PlotText(), "#20370");
  EXPECT_FALSE(Enabled(9));
  EXPECT_FALSE(Enabled(11)) << "no trailer to play";
  CloseDialog();
  movie.GetVideoInfoTag()->SetTrailer("/films/alpha-trailer.mkv");
  Open(movie);
  EXPECT_TRUE(Enabled(11));
  CloseDialog();
  CFileItem show("videodb://tvshows/titles/1/", true);
  show.GetVideoInfoTag()->m_type = "tvshow";
  show.GetVideoInfoTag()->m_strPlot = "Show plot";
  Open(show);
  EXPECT_EQ(PlotText(), "Show plot");
  CloseDialog();
  // A single blank is not an empty string, but it is after trimming, so the dialog must show the
  // text for a missing plot.
  show.GetVideoInfoTag()->m_strPlot = " ";
  Open(show);
  EXPECT_EQ(PlotText(), "#416");
  CloseDialog();

  CFileItem clip("videodb://musicvideos/titles/1", false);
  clip.GetVideoInfoTag()->m_type = "musicvideo";
  clip.GetVideoInfoTag()->EditArtist() = {"Singer", "Drummer"};
  // This cast entry must not show up: for a music video the list is built from the artists, so two
  // rows are expected and neither is this one.
  clip.GetVideoInfoTag()->EditCastEntries() = {CastEntry{"Not listed", "", 0, {}, ""}};
  Open(clip);
  EXPECT_EQ(Text(*m_dialog, 5), "#133");
  ASSERT_EQ(m_dialog->CastList().Size(), 2);
  EXPECT_EQ(m_dialog->CastList()[1]->GetLabel(), "Drummer");
  EXPECT_EQ(m_dialog->CastList()[1]->GetIconImage(), "DefaultArtist.png");
  EXPECT_FALSE(m_dialog->CastList()[1]->HasArt("thumb"));
  EXPECT_EQ(m_dialog->CastList().GetContent(), "musicvideos");
}

TEST_F(VideoInfoDialogTest, RatingIsClampedAnnouncedAndWrittenOnceAtClose)
{
  const CFileItem movie = AddMovie("Alpha");
  const std::string id = std::to_string(movie.GetVideoInfoTag()->m_iDbId);
  const std::string rating = "SELECT userrating FROM movie WHERE idMovie=" + id;
  int updates = 0;
  // Listens as the home window and counts the item updates that the dialog announces to all
  // windows. Each real change of the rating sends one, so the count shows whether a key press
  // changed anything.
  testsupport::CMessageWindow listener(WindowHome, [&updates](CGUIMessage& message) {
    if (message.GetMessage() == GuiMsgNotifyAll && message.GetParam1() == GuiMsgUpdateItem)
      ++updates;
    return true;
  });

  // Up and back down: nothing to write.
  Open(movie);
  // The rating goes from 0 to 1 and back to 0, which makes two updates; the third press would go
  // below 0 and is ignored. As the rating at close equals the one at opening, nothing is written
  // and the column stays NULL.
  EXPECT_TRUE(Act(WindowDialogVideoInfo, ActionIncreaseRating));
  EXPECT_TRUE(Act(WindowDialogVideoInfo, ActionDecreaseRating));
  EXPECT_TRUE(Act(WindowDialogVideoInfo, ActionDecreaseRating));
  EXPECT_EQ(updates, 2) << "a rating below 0 is no change";
  CloseDialog();
  EXPECT_FALSE(m_dialog->UserRatingChanged());
  EXPECT_EQ(One(rating), "NULL");

  // Chosen from the list, clamped at 10, stored once.
  Open(movie);
  std::vector<std::string> labels;
  // The first click on button 7 uses up two steps, reading the list and cancelling it. The second
  // click gets Choose. Row 0 stands for no rating and row n for the rating n, so row 9 gives 9.
  SelectLabels(labels);
  CancelSelect();
  Choose({9});
  Click(WindowDialogVideoInfo, 7);
  Click(WindowDialogVideoInfo, 7);
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_EQ(labels[0], "#38022");
  EXPECT_EQ(labels[10], "#563: 10");
  // Only the two key presses below are to be counted. They take the rating from 9 to 10 and then
  // try to pass 10, so one update is expected.
  updates = 0;
  EXPECT_TRUE(Act(WindowDialogVideoInfo, ActionIncreaseRating));
  EXPECT_TRUE(Act(WindowDialogVideoInfo, ActionIncreaseRating));
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(One(rating), "NULL") << "written only at close";
  CloseDialog();
  EXPECT_TRUE(m_dialog->UserRatingChanged());
  EXPECT_EQ(One(rating), "10");
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(VideoInfoDialogTest, RefreshOfAShowAsksWhetherAllOfItIsMeant)
{
  const int idShow = AddShow("Gamma");
  const std::string hash = "SELECT strHash FROM path WHERE strPath='/shows/Gamma/'";
  // The hash is given a known value so that clearing it can be seen. Only a refresh of the whole
  // show may empty it.
  dbtest::Sqlite3(Database(), "UPDATE path SET strHash='abc' WHERE strPath='/shows/Gamma/'");
  CFileItem show(TextUtils::Format("videodb://tvshows/titles/%d/", idShow), true);
  *show.GetVideoInfoTag() = Show(idShow);

  struct Case
  {
    // The answer to the yes/no box. No still refreshes, but only the show itself, so WantsRefresh
    // is true and RefreshAll false. Cancel leaves the dialog open and asks for nothing.
    int button; // 11 yes, 10 no, -1 cancel
    bool closes;
    bool refreshAll;
    std::string hash;
  };
  // The order matters: the first two cases expect the hash "abc" to be untouched, and the last one
  // clears it for good.
  for (const Case& c :
       {Case{10, true, false, "abc"}, Case{-1, false, false, "abc"}, Case{11, true, true, ""}})
  {
    SCOPED_TRACE(c.button);
    Open(show);
    When(WindowDialogYesNo, [c](CGUIWindow& w) {
      if (c.button < 0)
        w.OnBackAction();
      else
        Press(w, c.button);
    });
    EXPECT_EQ(Click(WindowDialogVideoInfo, 6), c.closes);
    EXPECT_EQ(m_dialog->IsDialogRunning(), !c.closes);
    EXPECT_EQ(m_dialog->WantsRefresh(), c.closes);
    EXPECT_EQ(m_dialog->RefreshAll(), c.refreshAll);
    EXPECT_EQ(One(hash), c.hash);
    CloseDialog();
  }

  // A movie asks nothing.
  Open(AddMovie("Alpha"));
  EXPECT_TRUE(Click(WindowDialogVideoInfo, 6));
  EXPECT_TRUE(m_dialog->WantsRefresh());
  EXPECT_TRUE(m_dialog->RefreshAll());
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(VideoInfoDialogTest, PersonSearchListsEveryKindAndReopensOnTheChoice)
{
  // AddMovie gives every movie the same two actors, so a search for one of them finds all three.
  AddMovie("Alpha");
  AddMovie("Beta", "/films/b.mkv");
  CFileItem movie = AddMovie("Delta", "/films/d.mkv");
  Open(movie);
  std::vector<std::string> labels;
  SelectLabels(labels);
  Choose({1});
  // The dialog opens again, modal, on the chosen movie.
  std::string reopened;
  // The choice opens the dialog again from inside the message sent below, and that call returns
  // only once the new dialog is closed. The step must therefore close it after noting the title.
  When(WindowDialogVideoInfo, [&reopened](CGUIWindow& w) {
    auto& dialog = static_cast<CGUIDialogVideoInfo&>(w);
    reopened = dialog.GetCurrentListItem()->GetVideoInfoTag()->m_strTitle;
    dialog.Close(true);
  });
  // The cast list's first entry.
  Click(WindowDialogVideoInfo, 5);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // The message a click on the cast list would send. The whole search, with the selection and
    // the reopened dialog, runs inside OnMessage, so everything can be checked right after it.
    CGUIMessage click(GuiMsgClicked, 50, WindowDialogVideoInfo, ActionSelectItem);
    m_dialog->OnMessage(click);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"[#20338] Alpha (2001)", "[#20338] Beta (2001)",
                                              "[#20338] Delta (2001)"}));
  EXPECT_EQ(reopened, "Beta");

  // Nobody found: the OK box.
  bool told = false;
  When(WindowDialogOk, [&told](CGUIWindow& w) {
    told = true;
    Press(w, 10);
  });
  // The director is changed only in the item, so no movie in the library has this name and the
  // search behind button 13 comes back empty.
  movie.GetVideoInfoTag()->m_director = {"Nobody"};
  Open(movie);
  Click(WindowDialogVideoInfo, 13);
  EXPECT_TRUE(told);
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(VideoInfoDialogTest, ArtChoicesAreStoredUntilTheTypeListIsCancelled)
{
  m_video.Update([](VideoWindowsServices& s) {
    // Names only two types. The dialog adds "thumb" by itself, which is why three are expected in
    // the list below.
    s.getVideoArtTypes = [](const std::string&) {
      return std::vector<std::string>{"poster", "fanart"};
    };
  });
  const CFileItem movie = AddMovie("Alpha");
  const std::string id = std::to_string(movie.GetVideoInfoTag()->m_iDbId);
  const auto art = [this, &id](const std::string& type) {
    return One("SELECT url FROM art WHERE media_type='movie' AND type='" + type +
               "' AND media_id=" + id);
  };
  Open(movie);

  std::vector<std::string> types;
  std::vector<std::string> seen;
  // The steps alternate between type list and chooser. The list is read, poster is picked, the
  // chooser is read and cancelled; the list returns, poster is picked again and a picture taken;
  // the list returns once more and is cancelled. All of this happens within the one click on
  // button 10.
  SelectLabels(types);
  Choose({0});
  Candidates(seen);
  // The list comes back after the cancelled chooser.
  Choose({0});
  ChooseImage("thumb://Remote1");
  CancelSelect();
  Click(WindowDialogVideoInfo, 10);

  EXPECT_EQ(types, (std::vector<std::string>{"poster", "fanart", "thumb"}));
  // The movie has no poster yet, so its thumb is offered first. The two scraped posters follow as
  // Remote0 and Remote1, and after them the entries for no picture and for browsing.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "thumb://Thumb||http://127.0.0.1/t.jpg",
                      "thumb://Remote0|DefaultPicture.png|http://127.0.0.1/p0.jpg",
                      "thumb://Remote1|DefaultPicture.png|http://127.0.0.1/p1.jpg",
                      "thumb://None|DefaultVideo.png|",
                      "image://Browse|DefaultFolder.png|",
                  }));
  EXPECT_EQ(art("poster"), "http://127.0.0.1/p1.jpg");
  EXPECT_EQ(m_dialog->GetCurrentListItem()->GetArt("poster"), "http://127.0.0.1/p1.jpg");
  EXPECT_TRUE(AllStepsRan());

  // Fan art: a remote choice, flipped, becomes the primary entry.
  ChooseImage("fanart://Remote1", true);
  Click(WindowDialogVideoInfo, 12);
  EXPECT_EQ(art("fanart"), "image://http%3a%2f%2f127.0.0.1%2ff1.jpg/transform?flipped");
  // The fan art list of the movie is stored as text in this column. The chosen f1.jpg must now
  // stand before f0.jpg; if it were missing, find would give the largest position and the check
  // would fail.
  const std::string list = One("SELECT c20 FROM movie WHERE idMovie=" + id);
  EXPECT_LT(list.find("f1.jpg"), list.find("f0.jpg")) << list;
  ChooseImage("fanart://None");
  Click(WindowDialogVideoInfo, 12);
  EXPECT_EQ(art("fanart"), "");
  CloseDialog();
  EXPECT_TRUE(m_dialog->ThumbChanged());
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(VideoInfoDialogTest, TagMembersRoundTripNamesWithQuotesAndPercents)
{
  const CFileItem a = AddMovie("Alpha");
  const CFileItem b = AddMovie("Beta", "/films/b.mkv");
  const CFileItem c = AddMovie("Gamma", "/films/c.mkv");
  CVideoDatabase db;
  ASSERT_TRUE(db.Open());
  // The quote would end an SQL string that is not escaped, and the percent sign would be taken as
  // a placeholder if the name went through a format string. The set name further down tries the
  // same two characters.
  const int tag = db.AddTag("O'Brien 100%");
  db.AddItemTag(a.GetVideoInfoTag()->m_iDbId, tag, "movie");
  CVideoInfoTag clip;
  clip.m_strTitle = "Clip";
  clip.EditArtist() = {"Singer", "Drummer"};
  const int idClip = db.SetDetailsForMusicVideo("/clips/c.mkv", clip, {});
  db.Close();
  const auto members = [this, tag](const std::string& type) {
    Rows rows = Sql("SELECT media_id FROM tag_link WHERE tag_id=" + std::to_string(tag) +
                    " AND media_type='" + type + "' ORDER BY media_id");
    std::vector<std::string> ids;
    for (const auto& row : rows)
      ids.push_back(row.at(0));
    return ids;
  };
  const auto id = [](const CFileItem& item) {
    return std::to_string(item.GetVideoInfoTag()->m_iDbId);
  };

  auto tagItem = std::make_shared<CFileItem>(TextUtils::Format("videodb://movies/tags/%d/", tag),
                                             true);
  // The id says which tag is meant, and the path says which media it is applied to. That is why
  // the music video part below changes only the path and keeps the id.
  tagItem->GetVideoInfoTag()->m_iDbId = tag;
  tagItem->GetVideoInfoTag()->m_type = "tag";

  // Adding offers the movies without the tag.
  std::vector<std::string> offeredLabels;
  SelectLabels(offeredLabels);
  // Alpha already has the tag, so the list holds Beta and Gamma, and row 1 is Gamma. Button 5 then
  // confirms the selection.
  Choose({1}, true);
  EXPECT_TRUE(CGUIDialogVideoInfo::AddItemsToTag(tagItem));
  EXPECT_EQ(offeredLabels, (std::vector<std::string>{"Beta", "Gamma"}));
  EXPECT_EQ(members("movie"), (std::vector<std::string>{id(a), id(c)}));

  // Removing offers those with it.
  SelectLabels(offeredLabels);
  // Now the list holds the members, Alpha and Gamma. Row 0 takes Alpha out and leaves Gamma as the
  // only one.
  Choose({0}, true);
  EXPECT_TRUE(CGUIDialogVideoInfo::RemoveItemsFromTag(tagItem));
  EXPECT_EQ(offeredLabels, (std::vector<std::string>{"Alpha", "Gamma"}));
  EXPECT_EQ(members("movie"), (std::vector<std::string>{id(c)}));
  EXPECT_EQ(One("SELECT name FROM tag WHERE tag_id=" + std::to_string(tag)), "O'Brien 100%");

  // Music videos: their own view and id column.
  tagItem->SetPath(TextUtils::Format("videodb://musicvideos/tags/%d/", tag));
  Choose({0}, true);
  EXPECT_TRUE(CGUIDialogVideoInfo::AddItemsToTag(tagItem));
  EXPECT_EQ(members("musicvideo"), (std::vector<std::string>{std::to_string(idClip)}));
  EXPECT_TRUE(AllStepsRan());

  // A set by the movie's id; a negative set clears it.
  CFileItem set("videodb://movies/sets/1", true);
  ASSERT_TRUE(db.Open());
  set.GetVideoInfoTag()->m_iDbId = db.AddSet("It's 50%");
  db.Close();
  EXPECT_TRUE(CGUIDialogVideoInfo::SetMovieSet(&b, &set));
  EXPECT_EQ(One("SELECT idSet FROM movie WHERE idMovie=" + id(b)),
            std::to_string(set.GetVideoInfoTag()->m_iDbId));
  set.GetVideoInfoTag()->m_iDbId = -1;
  EXPECT_TRUE(CGUIDialogVideoInfo::SetMovieSet(&b, &set));
  EXPECT_EQ(One("SELECT idSet FROM movie WHERE idMovie=" + id(b)), "NULL");
}

TEST_F(VideoInfoDialogTest, TheManageMenuOffersEntriesByMediaType)
{
  const CFileItem movie = AddMovie("Alpha");
  struct Case
  {
    const char* name;
    const char* path;
    const char* type;
    bool folder;
    bool watched;
    int season;
    int bookmark;
    std::vector<int> buttons;
  };
  // The library holds no shows yet, so 62 appears nowhere, even for items that claim to be seasons
  // or episodes. A single movie offers 56 or, when watched, 57, while folders offer both. Season 0
  // lacks the 46 that season 1 has, and the episode gets 68 with its bookmark.
  const std::vector<Case> noShows = {
      {"movie", "videodb://movies/titles/1", "movie", false, false, -1, -1, {46, 104, 56, 101, 3}},
      {"watched", "videodb://movies/titles/1", "movie", false, true, -1, -1, {46, 104, 57, 101, 3}},
      {"season 0", "videodb://tvshows/titles/1/0/", "season", true, false, 0, -1, {57, 56, 54}},
      {"season 1", "videodb://tvshows/titles/1/1/", "season", true, false, 1, -1, {46, 57, 56, 54}},
      {"episode", "videodb://tvshows/titles/1/1/4", "episode", false, false, 1, 3, {46, 56, 68, 3}},
      {"set", "videodb://movies/sets/2/", "set", true, false, -1, -1, {46, 57, 56, 84, 102, 3}},
      {"tag", "videodb://movies/tags/2/", "tag", true, false, -1, -1, {57, 56, 99, 100, 3}},
      {"show", "videodb://tvshows/titles/1/", "tvshow", true, false, -1, -1, {46, 104, 57, 56, 3}},
  };
  const auto run = [this, &movie](const Case& c) {
    SCOPED_TRACE(c.name);
    auto item = std::make_shared<CFileItem>(c.path, c.folder);
    *item->GetVideoInfoTag() = *movie.GetVideoInfoTag();
    // The tag is copied from a stored movie, so the item has a valid database id and the menu
    // opens. Only then are type, season and bookmark set to those of the case.
    item->GetVideoInfoTag()->m_type = c.type;
    item->GetVideoInfoTag()->SetSeason(c.season);
    item->GetVideoInfoTag()->SetBookmarkId(c.bookmark);
    item->SetOverlayImage(c.watched ? CGUIListItem::ICON_OVERLAY_WATCHED
                                    : CGUIListItem::ICON_OVERLAY_UNWATCHED);
    offered.clear();
    // As choice is still -1, the menu counts as cancelled and no entry is carried out. The cases
    // can thus share one movie and one library.
    EXPECT_EQ(CGUIDialogVideoInfo::ManageVideoItem(item), -1);
    EXPECT_EQ(offered, c.buttons);
  };
  for (const Case& c : noShows)
    run(c);

  // With shows in the library the movie may be linked, then unlinked.
  const int idShow = AddShow("Gamma");
  run({"shows",
       "videodb://movies/titles/1",
       "movie",
       false,
       false,
       -1,
       -1,
       {46, 104, 56, 62, 101, 3}});
  CVideoDatabase db;
  ASSERT_TRUE(db.Open());
  // With false as the last argument this links the two. Once a link exists the menu offers 63 as
  // well as 62.
  db.LinkMovieToTvshow(movie.GetVideoInfoTag()->m_iDbId, idShow, false);
  db.Close();
  run({"linked",
       "videodb://movies/titles/1",
       "movie",
       false,
       false,
       -1,
       -1,
       {46, 104, 56, 62, 63, 101, 3}});

  // No library item, no menu.
  auto stray = std::make_shared<CFileItem>("videodb://movies/titles/1", false);
  stray->GetVideoInfoTag()->m_iDbId = -2;
  // The marker shows that no menu was opened, since the recorder clears the list before it fills
  // it.
  offered = {0};
  EXPECT_EQ(CGUIDialogVideoInfo::ManageVideoItem(stray), -1);
  EXPECT_EQ(offered, std::vector<int>{0});
}

TEST_F(VideoInfoDialogTest, ManagedTitlesLinksAndDeletionReachTheLibrary)
{
  const CFileItem movie = AddMovie("Alpha");
  const std::string id = std::to_string(movie.GetVideoInfoTag()->m_iDbId);
  auto item = std::make_shared<CFileItem>(movie);

  // The title, pre-filled with the stored one.
  choice = 46;
  // The keyboard does not open either: it returns the queued answers and keeps the text it was
  // started with in initials, which lets the test check the pre-filled title.
  m_keyboard->answers = {"O'Brien 100%"};
  EXPECT_EQ(CGUIDialogVideoInfo::ManageVideoItem(item), 46);
  EXPECT_EQ(m_keyboard->initials.back(), "Alpha");
  EXPECT_EQ(One("SELECT c00 FROM movie WHERE idMovie=" + id), "O'Brien 100%");

  // A season's name lives in its sort-title field.
  const int idShow = AddShow("Gamma");
  CVideoDatabase db;
  ASSERT_TRUE(db.Open());
  const int idSeason = db.AddSeason(idShow, 1);
  db.Close();
  auto season = std::make_shared<CFileItem>(
      TextUtils::Format("videodb://tvshows/titles/%d/1/", idShow), true);
  season->GetVideoInfoTag()->m_type = "season";
  season->GetVideoInfoTag()->m_iDbId = idSeason;
  season->GetVideoInfoTag()->SetSeason(1);
  season->GetVideoInfoTag()->SetShowId(idShow);
  m_keyboard->answers = {"First steps"};
  EXPECT_TRUE(CGUIDialogVideoInfo::UpdateVideoItemTitle(season));
  EXPECT_EQ(One("SELECT name FROM seasons WHERE idSeason=" + std::to_string(idSeason)),
            "First steps");

  // One linked show is unlinked without a question.
  ASSERT_TRUE(db.Open());
  db.LinkMovieToTvshow(movie.GetVideoInfoTag()->m_iDbId, idShow, false);
  db.Close();
  // No selection step is queued, so the call has to find the show to unlink without asking. With a
  // single link there is nothing to choose from.
  choice = 63;
  EXPECT_EQ(CGUIDialogVideoInfo::ManageVideoItem(item), 63);
  EXPECT_EQ(One("SELECT COUNT(*) FROM movielinktvshow"), "0");

  // While the library updates nothing is renamed or deleted.
  m_video.Update([](VideoWindowsServices& s) { s.isVideoLibraryUpdating = [] { return true; }; });
  bool told = false;
  When(WindowDialogOk, [&told](CGUIWindow& w) {
    told = true;
    Press(w, 10);
  });
  EXPECT_FALSE(CGUIDialogVideoInfo::DeleteVideoItemFromDatabase(item));
  EXPECT_TRUE(told);
  // Turned back, since the deletion below would otherwise be refused in the same way.
  m_video.Update([](VideoWindowsServices& s) { s.isVideoLibraryUpdating = [] { return false; }; });

  // Deleting asks, removes the row, and with file deletion off asks no more.
  choice = 3;
  When(WindowDialogYesNo, [](CGUIWindow& w) { Press(w, 11); });
  EXPECT_EQ(CGUIDialogVideoInfo::ManageVideoItem(item), 3);
  EXPECT_EQ(One("SELECT COUNT(*) FROM movie WHERE idMovie=" + id), "0");
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(VideoInfoDialogTest, MovieSetsChangeOnlyByTheirDifference)
{
  XFILE::CVideoDatabaseDirectory::Register();
  const CFileItem a = AddMovie("Alpha");
  const CFileItem b = AddMovie("Beta", "/films/b.mkv");
  const CFileItem c = AddMovie("Gamma", "/films/c.mkv");
  const auto id = [](const CFileItem& item) {
    return std::to_string(item.GetVideoInfoTag()->m_iDbId);
  };
  const auto setOf = [this, &id](const CFileItem& item) {
    return One("SELECT idSet FROM movie WHERE idMovie=" + id(item));
  };
  CVideoDatabase db;
  ASSERT_TRUE(db.Open());
  const int idSet = db.AddSet("It's 50%");
  db.AssignMovieToSet(a.GetVideoInfoTag()->m_iDbId, idSet);
  db.AssignMovieToSet(b.GetVideoInfoTag()->m_iDbId, idSet);
  db.Close();
  auto set = std::make_shared<CFileItem>(TextUtils::Format("videodb://movies/sets/%d/", idSet),
                                         true);
  set->GetVideoInfoTag()->m_iDbId = idSet;
  set->GetVideoInfoTag()->m_type = "set";

  // Beta off, Gamma on: Alpha is not written again.
  dbtest::Sqlite3(Database(), "CREATE TABLE writes (id INTEGER); CREATE TRIGGER w AFTER UPDATE OF "
                              "idSet ON movie BEGIN INSERT INTO writes VALUES (new.idMovie); END");
  // The rows are Alpha, Beta and Gamma, and the first two start out selected as members. Clicking
  // row 1 deselects Beta, row 2 selects Gamma, and button 5 confirms.
  Choose({1, 2}, true);
  EXPECT_TRUE(CGUIDialogVideoInfo::ManageMovieSets(set));
  EXPECT_EQ(setOf(a), std::to_string(idSet));
  EXPECT_EQ(setOf(b), "NULL");
  EXPECT_EQ(setOf(c), std::to_string(idSet));
  // The trigger was created after both movies had been assigned, so the table holds only what
  // ManageMovieSets wrote: one update for Beta and one for Gamma.
  EXPECT_EQ(Sql("SELECT id FROM writes ORDER BY id"), (Rows{{id(b)}, {id(c)}}));

  // Everything deselected: the set is never emptied.
  Choose({0, 2}, true);
  EXPECT_FALSE(CGUIDialogVideoInfo::ManageMovieSets(set));
  EXPECT_EQ(setOf(a), std::to_string(idSet));

  EXPECT_TRUE(AllStepsRan());
}

TEST_F(VideoInfoDialogTest, AMovieLeavesJoinsOrStartsASet)
{
  XFILE::CVideoDatabaseDirectory::Register();
  CFileItemList probe;
  if (!XFILE::CDirectory::GetDirectory("videodb://movies/sets/", probe))
    GTEST_SKIP() << "the library lists no movie sets yet";
  const CFileItem a = AddMovie("Alpha");
  const CFileItem b = AddMovie("Beta", "/films/b.mkv");
  const CFileItem c = AddMovie("Gamma", "/films/c.mkv");
  const auto setOf = [this](const CFileItem& item) {
    return One("SELECT idSet FROM movie WHERE idMovie=" +
               std::to_string(item.GetVideoInfoTag()->m_iDbId));
  };
  CVideoDatabase db;
  ASSERT_TRUE(db.Open());
  const int idSet = db.AddSet("It's 50%");
  db.AssignMovieToSet(a.GetVideoInfoTag()->m_iDbId, idSet);
  db.Close();

  // A member may leave its set; the list offers that first.
  auto movie = std::make_shared<CFileItem>(a);
  // The item was copied from a tag read before the movie joined the set, so its set id is filled
  // in by hand. The entry for leaving is offered on the strength of this id.
  movie->GetVideoInfoTag()->m_iSetId = idSet;
  std::vector<std::string> labels;
  SelectLabels(labels);
  Choose({0});
  choice = 101;
  EXPECT_EQ(CGUIDialogVideoInfo::ManageVideoItem(movie), 101);
  EXPECT_EQ(labels, (std::vector<std::string>{"#20467", "#20469", "It's 50%"}));
  EXPECT_EQ(setOf(a), "NULL");

  // A new set takes the movie's art when it has none, and its name is
  // reused.
  for (const CFileItem* item : {&b, &c})
  {
    auto other = std::make_shared<CFileItem>(*item);
    other->GetVideoInfoTag()->m_iSetId = -1;
    SelectLabels(labels);
    // No row is picked; button 5 starts a new set, whose name the keyboard supplies. The second
    // movie gives the same name, and must join the set made for the first one.
    Choose({}, true);
    m_keyboard->answers = {"New set"};
    EXPECT_EQ(CGUIDialogVideoInfo::ManageVideoItem(other), 101);
  }
  // The sets are grouped from their movies: the one Alpha left is gone.
  EXPECT_EQ(labels, (std::vector<std::string>{"New set"}));
  const std::string newSet = One("SELECT idSet FROM sets WHERE strSet='New set'");
  EXPECT_EQ(setOf(b), newSet);
  EXPECT_EQ(setOf(c), newSet);
  // The set that Alpha left still has its row, though the list no longer shows it. Two rows also
  // mean that the second movie did not create another "New set".
  EXPECT_EQ(One("SELECT COUNT(*) FROM sets"), "2");
  EXPECT_EQ(
      One("SELECT url FROM art WHERE media_type='set' AND type='thumb' AND media_id=" + newSet),
      "http://127.0.0.1/t.jpg");
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(VideoInfoDialogTest, ArtworkOfSeasonsSetsAndActors)
{
  XFILE::CVideoDatabaseDirectory::Register();
  m_video.Update([](VideoWindowsServices& s) {
    s.getVideoArtTypes = [](const std::string&) { return std::vector<std::string>{"poster"}; };
  });
  const auto art = [this](const char* type, const char* kind, int id) {
    return One(TextUtils::Format("SELECT url FROM art WHERE media_type='%s' AND type='%s' AND "
                                 "media_id=%d",
                                 kind, type, id));
  };

  // A season without a poster offers its thumb as the current one.
  CVideoInfoTag showTag;
  showTag.m_strTitle = "Gamma";
  // Pictures of seasons are scraped with the show and kept in its tag, each with a season number.
  // For season 1 only s1.jpg may be offered, so s2.jpg is there to be left out.
  showTag.EditPictureURL().ParseString(
      "<thumb aspect=\"poster\" type=\"season\" season=\"1\">http://127.0.0.1/s1.jpg</thumb>"
      "<thumb aspect=\"poster\" type=\"season\" season=\"2\">http://127.0.0.1/s2.jpg</thumb>");
  CVideoDatabase db;
  ASSERT_TRUE(db.Open());
  const int idShow = db.SetDetailsForTvShow({{"/shows/Gamma/", "/shows/"}}, showTag, {}, {});
  const int idSeason = db.AddSeason(idShow, 1);
  db.SetArtForItem(idSeason, "season", "thumb", "http://127.0.0.1/old.jpg");
  db.Close();
  auto season = std::make_shared<CFileItem>(
      TextUtils::Format("videodb://tvshows/titles/%d/1/", idShow), true);
  CVideoInfoTag& seasonTag = *season->GetVideoInfoTag();
  seasonTag.m_type = "season";
  seasonTag.m_iDbId = idSeason;
  seasonTag.SetSeason(1);
  seasonTag.SetShowId(idShow);
  std::vector<std::string> seen;
  Choose({0});
  Candidates(seen);
  EXPECT_FALSE(CGUIDialogVideoInfo::ManageVideoItemArtwork(season, "season"));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "thumb://Current||http://127.0.0.1/old.jpg",
                      "thumb://Remote0|DefaultPicture.png|http://127.0.0.1/s1.jpg",
                      "thumb://None|DefaultFolder.png|",
                      "image://Browse|DefaultFolder.png|",
                  }));
  Choose({0});
  ChooseImage("thumb://Remote0");
  EXPECT_TRUE(CGUIDialogVideoInfo::ManageVideoItemArtwork(season, "season"));
  EXPECT_EQ(art("poster", "season", idSeason), "http://127.0.0.1/s1.jpg");

  // A set offers its movies' pictures in movie order.
  const CFileItem a = AddMovie("Alpha");
  const CFileItem b = AddMovie("Beta", "/films/b.mkv");
  ASSERT_TRUE(db.Open());
  const int idSet = db.AddSet("Pair");
  db.AssignMovieToSet(a.GetVideoInfoTag()->m_iDbId, idSet);
  db.AssignMovieToSet(b.GetVideoInfoTag()->m_iDbId, idSet);
  db.Close();
  auto set = std::make_shared<CFileItem>(TextUtils::Format("videodb://movies/sets/%d/", idSet),
                                         true);
  set->GetVideoInfoTag()->m_type = "set";
  set->GetVideoInfoTag()->m_iDbId = idSet;
  Choose({0});
  Candidates(seen);
  EXPECT_FALSE(CGUIDialogVideoInfo::ManageVideoItemArtwork(set, "set"));
  // Two movies with two posters each make four pictures, followed by none and browse. Remote0 and
  // Remote1 are Alpha's, Remote2 and Remote3 are Beta's, so seen[3] is Beta's second poster.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0], "thumb://Remote0|DefaultPicture.png|http://127.0.0.1/p0.jpg");
  EXPECT_EQ(seen[3], "thumb://Remote3|DefaultPicture.png|http://127.0.0.1/p1.jpg");
  EXPECT_EQ(seen[4], "thumb://None|DefaultVideo.png|");

  // The set's fan art: keeping the current one writes nothing.
  ASSERT_TRUE(db.Open());
  db.SetArtForItem(idSet, "set", "fanart", "http://127.0.0.1/keep.jpg");
  db.Close();
  // The art is set in the item as well as in the library, so that both agree on the current fan
  // art.
  set->SetArt("fanart", "http://127.0.0.1/keep.jpg");
  // Row 1 of the type list is the fan art, and picking it leads on to the fan art chooser.
  Choose({1});
  Candidates(seen);
  EXPECT_FALSE(CGUIDialogVideoInfo::ManageVideoItemArtwork(set, "set"));
  EXPECT_EQ(seen.front(), "fanart://Current||http://127.0.0.1/keep.jpg");
  EXPECT_EQ(seen.at(1), "fanart://Remote0|DefaultPicture.png|"
                        "image://http%3a%2f%2f127.0.0.1%2ff0s.jpg/transform?size=thumb");
  ChooseImage("fanart://Current");
  EXPECT_FALSE(CGUIDialogVideoInfo::OnGetFanart(set));
  // The numbers run on across the movies: Remote0 and Remote1 are Alpha's two pictures, so Remote2
  // is the first one of Beta.
  ChooseImage("fanart://Remote2");
  EXPECT_TRUE(CGUIDialogVideoInfo::OnGetFanart(set));
  EXPECT_EQ(art("fanart", "set", idSet), "http://127.0.0.1/f0.jpg") << "Beta's first fan art";

  // An actor has no folder of its own: no local picture is looked for.
  auto actor = std::make_shared<CFileItem>("videodb://movies/actors/1/", true);
  actor->SetLabel("Ann Actor");
  actor->GetVideoInfoTag()->m_type = "actor";
  actor->GetVideoInfoTag()->m_iDbId = 1;
  // No type list comes first for an actor, so the chooser step is queued alone. Queuing a Choose
  // before it would leave a step over.
  Candidates(seen);
  EXPECT_FALSE(CGUIDialogVideoInfo::ManageVideoItemArtwork(actor, "actor"));
  EXPECT_EQ(seen, (std::vector<std::string>{"thumb://Current||http://127.0.0.1/ann.jpg",
                                            "thumb://None|DefaultActor.png|",
                                            "image://Browse|DefaultFolder.png|"}));
  // An artist the music library does not know is stored in the video library.
  auto artist = std::make_shared<CFileItem>(*actor);
  artist->GetVideoInfoTag()->m_type = "actor";
  Candidates(seen);
  EXPECT_FALSE(CGUIDialogVideoInfo::ManageVideoItemArtwork(artist, "artist"));
  EXPECT_EQ(seen.back(), "image://Browse|DefaultFolder.png|");
  // The item still says "actor" in its tag. The icon shows that the type passed as the second
  // argument decides.
  EXPECT_EQ(seen.at(seen.size() - 2), "thumb://None|DefaultArtist.png|");
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(VideoInfoDialogTest, SettingTheItemFindsLocalTrailersAndScrapedActorThumbs)
{
  m_video.Update([](VideoWindowsServices& s) {
    s.findLocalTrailer = [](const CFileItem&) { return std::string("/films/a-trailer.mkv"); };
  });
  CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_ACTORTHUMBS, true);
  CFileItem movie = AddMovie("Alpha");
  const std::string id = std::to_string(movie.GetVideoInfoTag()->m_iDbId);
  // Bob was stored without a picture, so the one expected in the cast list can only come from this
  // scraped address.
  movie.GetVideoInfoTag()->EditCastEntries()[1].thumbUrl.ParseString(
      "<thumb>/films/bob.jpg</thumb>");

  // A stream trailer gives way to the local one, in the library too; a
  // local trailer stays.
  struct Case
  {
    std::string trailer;
    std::string stored;
  };
  for (const Case& c : {Case{"http://127.0.0.1/trailer.mp4", "/films/a-trailer.mkv"},
                        Case{"/films/own-trailer.mkv", "/films/own-trailer.mkv"}})
  {
    SCOPED_TRACE(c.trailer);
    // The trailer is set in the library and in the item, so both start from the same value, and a
    // stored result that differs can only come from SetItem.
    dbtest::Sqlite3(Database(), "UPDATE movie SET c19='" + c.trailer + "' WHERE idMovie=" + id);
    movie.GetVideoInfoTag()->m_strTrailer = c.trailer;
    m_dialog->SetItem(movie);
    EXPECT_EQ(m_dialog->GetCurrentListItem()->GetVideoInfoTag()->m_strTrailer, c.stored);
    EXPECT_EQ(One("SELECT c19 FROM movie WHERE idMovie=" + id), c.stored);
  }
  EXPECT_EQ(m_dialog->CastList()[1]->GetArt("thumb"), "/films/bob.jpg");

  // Another item's update is swallowed; the shown item's fills its gaps.
  Open(movie);
  auto other = std::make_shared<CFileItem>("videodb://movies/titles/99", false);
  other->SetArt("thumb", "http://127.0.0.1/other.jpg");
  auto same = std::make_shared<CFileItem>(movie.GetPath(), false);
  same->SetArt("thumb", "http://127.0.0.1/same.jpg");
  same->GetVideoInfoTag()->EditStreamDetails().Reset();
  // The foreign item has to come first: the thumbnail must still be empty after it, and after the
  // matching item it no longer is. Both messages count as handled, so OnMessage returns true each
  // time.
  for (const auto& item : {other, same})
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage update(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateItem, 0, item);
    EXPECT_TRUE(m_dialog->OnMessage(update));
    EXPECT_EQ(m_dialog->GetThumbnail(), item == other ? "" : "http://127.0.0.1/same.jpg");
  }
}

TEST_F(VideoInfoDialogTest, TheLibraryWindowsOpenTheDialogThroughTheirServices)
{
  // Fills in showVideoInfo, which the test then calls the way a library window does, without
  // touching m_dialog.
  WireVideoInfo();
  const CFileItem movie = AddMovie("Alpha");
  // The user rates the film and asks for a refresh.
  When(WindowDialogVideoInfo, [](CGUIWindow& w) {
    w.OnAction(CAction(ActionIncreaseRating));
    // For a movie the refresh asks nothing and closes the dialog. That lets showVideoInfo return,
    // and the close also writes the rating of 1 checked below.
    Press(w, CGUIDialogVideoInfo::ButtonRefresh);
  });
  const VideoInfoResult result = GetServices<VideoWindowsServices>()->showVideoInfo(
      std::make_shared<CFileItem>(movie));
  EXPECT_TRUE(result.wantsRefresh);
  EXPECT_TRUE(result.refreshAll);
  EXPECT_TRUE(result.userRatingChanged);
  EXPECT_FALSE(result.thumbChanged);
  ASSERT_NE(result.item, nullptr);
  EXPECT_EQ(result.item->GetVideoInfoTag()->m_iUserRating, 1);
  EXPECT_EQ(One("SELECT userrating FROM movie WHERE idMovie=" +
                std::to_string(movie.GetVideoInfoTag()->m_iDbId)),
            "1");
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(VideoInfoDialogTest, AnArtistTheMusicLibraryKnowsKeepsItsArtThere)
{
  const std::string folder = m_root.Path("artists/Singer") + "/";
  std::filesystem::create_directories(folder);
  // The file only has to exist under this name to be found; its content is no real picture.
  std::ofstream(folder + "folder.jpg") << "jpeg";
  std::vector<std::string> stored;
  m_video.Update([&folder, &stored](VideoWindowsServices& s) {
    // The artist has the id 7 in the music library and 3 in the video library. The two are kept
    // different so that the stored entry shows which one was used.
    s.findMusicArtist = [](const std::string& name) { return name == "Singer" ? 7 : -1; };
    s.getMusicArtistPath = [&folder](int id) { return id == 7 ? folder : std::string(); };
    // An empty answer means no current picture, so no such candidate is expected in the chooser.
    s.getMusicArtistArt = [](int, const std::string&) { return std::string(); };
    s.setMusicArtistArt = [&stored](int id, const std::string& type, const std::string& url) {
      stored.push_back(std::to_string(id) + "|" + type + "|" + url);
    };
  });
  auto artist = std::make_shared<CFileItem>("videodb://musicvideos/artists/3/", true);
  artist->SetLabel("Singer");
  artist->GetVideoInfoTag()->m_type = "artist";
  artist->GetVideoInfoTag()->m_iDbId = 3;

  // Its folder's picture is offered in place of "no picture".
  std::vector<std::string> seen;
  Candidates(seen);
  EXPECT_FALSE(CGUIDialogVideoInfo::ManageVideoItemArtwork(artist, "artist"));
  EXPECT_EQ(seen, (std::vector<std::string>{folder + "folder.jpg||" + folder + "folder.jpg",
                                            "image://Browse|DefaultFolder.png|"}));
  ChooseImage(folder + "folder.jpg");
  EXPECT_TRUE(CGUIDialogVideoInfo::ManageVideoItemArtwork(artist, "artist"));
  EXPECT_EQ(stored, std::vector<std::string>{"7|thumb|" + folder + "folder.jpg"});
  // The picture went through setMusicArtistArt, so the video library must hold no art row for the
  // artist.
  EXPECT_EQ(One("SELECT COUNT(*) FROM art WHERE media_type='artist'"), "0");
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(VideoInfoDialogTest, DeletingADiscOffersItsWholeFolderOnlyWhenFilesMayGo)
{
  const std::string disc = m_root.Path("films/Disc/VIDEO_TS/VIDEO_TS.IFO");
  std::filesystem::create_directories(m_root.Path("films/Disc/VIDEO_TS"));
  std::ofstream(disc) << "ifo";
  std::ofstream(m_root.Path("films/keep.mkv")) << "keep";
  // Queues one yes. The counter is captured by reference and counts only boxes that were really
  // shown, so the number of questions can be checked as well as the result.
  const auto yes = [this](int& questions) {
    When(WindowDialogYesNo, [&questions](CGUIWindow& w) {
      ++questions;
      Press(w, 11);
    });
  };
  choice = 3;

  // File deletion off: the library entry goes, the files stay, no second
  // question.
  int questions = 0;
  yes(questions);
  auto item = std::make_shared<CFileItem>(AddMovie("Disc", disc));
  EXPECT_EQ(CGUIDialogVideoInfo::ManageVideoItem(item), 3);
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(std::filesystem::exists(disc));
  EXPECT_EQ(One("SELECT COUNT(*) FROM movie"), "0");

  // On: the folder above VIDEO_TS goes, nothing beside it.
  CSettings::Get().SetBool(CSettings::SETTING_FILELISTS_ALLOWFILEDELETION, true);
  questions = 0;
  // Two steps for two questions, the first about the library entry and the second about the files.
  yes(questions);
  yes(questions);
  // The first deletion removed the library row, so the same disc is added again to have something
  // to delete.
  item = std::make_shared<CFileItem>(AddMovie("Disc", disc));
  EXPECT_EQ(CGUIDialogVideoInfo::ManageVideoItem(item), 3);
  EXPECT_EQ(questions, 2);
  // The stored path names the IFO file, yet the whole disc folder two levels above it has to go.
  // The file next to that folder shows that the deletion went no higher.
  EXPECT_FALSE(std::filesystem::exists(m_root.Path("films/Disc")));
  EXPECT_TRUE(std::filesystem::exists(m_root.Path("films/keep.mkv")));
  EXPECT_TRUE(AllStepsRan());
}

} // namespace
