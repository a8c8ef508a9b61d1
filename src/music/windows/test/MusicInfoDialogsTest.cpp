// The album, artist and song information dialogs and the library window's
// information request, over a music library written by the database's own
// writers in a folder of the test's own and read back with sqlite3; the
// choosers are answered by steps as a user would.
#include "core/TextUtils.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/test/PlaceDialogsFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/ArtistCredit.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseDirectory.h"
#include "music/database/MusicDatabaseWiring.h"
#include "music/tags/MusicTagsWiring.h"
#include "music/windows/GUIDialogMusicInfo.h"
#include "music/windows/GUIDialogSongInfo.h"
#include "music/windows/GUIWindowMusicNav.h"
#include "music/windows/MusicInfoWiring.h"
#include "music/windows/MusicViewStatesWiring.h"
#include "music/windows/MusicWindowsServices.h"
#include "music/windows/test/MusicWindowsTestProfile.h"
#include "pictures/lib/PicturesWiring.h"
#include "pictures/lib/TextureDatabase.h"
#include "playlists/PlaylistPlayerServices.h"
#include "profiles/ProfilesManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/MessageWindow.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "video/database/VideoDatabaseWiring.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Drives the song dialog, the album and artist dialog and the library window through queued steps.
// A test hands an item to a dialog, queues what shall happen once a given window is up, runs the
// dialog modally, and then compares the dialog's state with the rows found in the database file.
// The steps have to be queued before the dialog opens, because control comes back to the test only
// after one of them has closed it. The fixture supplies the layouts, the windows and one album,
// "Arrival" by ABBA with two songs, which the tests share through m_idAlbum.
class CLibraryWindow : public CGUIWindowMusicNav
{
public:
  using CGUIWindowMusicNav::OnInfo;
  using CGUIWindowMusicNav::Update;
  using CGUIWindowMusicNav::UpdateThumb;
  // Hands out the window's own list and not a copy, so an index found in it is the one OnInfo
  // takes.
  CFileItemList& Listing() { return *m_vecItems; }
};

class MusicInfoDialogsTest : public placetest::PlaceTest
{
protected:
  // Goes from the profile's folders to the wiring, the databases, the layouts and last the
  // windows. The layout files have to be on disk before a window is loaded from them, and the
  // album in the library before the window lists it.
  void SetUp() override
  {
    PlaceTest::SetUp();
    // A failed ASSERT inside the helper only leaves the helper; the wrapper makes SetUp stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(musicwindowstest::UseTestProfile(
        m_root, {"vrin/system", "master/Database", "master/Thumbnails", "home", "temp", "music/a",
                 "music/loose"}));
    musicwindowstest::WireMusicLibraryWindows();
    WireMusicInfoDialogs();
    XFILE::CMusicDatabaseDirectory::Register();
    CDatabaseManager::GetInstance().Initialize(false);

    WriteWindow("ZeZovodNav.xml", R"(<controls>
        <control type="list" id="50"><width>800</width><height>600</height>
          <itemlayout width="800" height="40"/><focusedlayout width="800" height="40"/>
        </control></controls>)");
    // List 3 is the one the rating test reads its selected row from and clicks in.
    WriteWindow("DialogSelect.xml", "<defaultcontrol>3</defaultcontrol><controls>" + Labels({1}) +
                                        TextUtils::Format(List, 3) + TextUtils::Format(List, 6) +
                                        Buttons({5}) + "</controls>");
    WriteWindow("DialogProgress.xml",
                "<controls>" + Labels({1, 2, 3, 4}) + Buttons({10}) + "</controls>");
    // The ids are what the tests press and read: 4 is the text, 50 the list that takes its place,
    // 5 the button that swaps the two, 6 refresh, 10 the thumbnail and 12 the fanart.
    WriteWindow("DialogAlbumInfo.xml", "<controls>" + Labels({4}) + TextUtils::Format(List, 50) +
                                           Buttons({5, 6, 10, 12}) + "</controls>");
    // Here 7 opens the rating chooser, 12 is the album button and 13 opens the thumbnail chooser.
    // Id 12 thus means something else than in the album dialog.
    WriteWindow("DialogSongInfo.xml", "<controls>" + Buttons({7, 12, 13}) + "</controls>");

    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    // The fixture keeps plain pointers to the three windows the tests call directly and never
    // deletes them itself.
    manager.Add(m_library = new CLibraryWindow());
    manager.Add(new CGUIDialogSelect());
    manager.Add(new CGUIDialogProgress());
    manager.Add(m_albumDialog = new CGUIDialogMusicInfo());
    manager.Add(m_songDialog = new CGUIDialogSongInfo());

    // Makes "music/a/" the folder of a known album; the song tests rely on that when they look up
    // an album by folder.
    m_idAlbum = AddAlbum("Arrival", "ABBA", {"music/a/1.mp3", "music/a/2.mp3"});
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.ActivateWindow(WindowMusicLibrary, std::vector<std::string>{"musicdb://albums/"});
    ASSERT_TRUE(m_library->IsActive());
  }

  // The databases are shut down before the base class takes its part of the set-up away. The
  // settings are asked first whether they are still up, so a tear-down that already ended them
  // does no harm here.
  void TearDown() override
  {
    CDatabaseManager::GetInstance().Deinitialize();
    PlaceTest::TearDown();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
  }

  // Creates the folders on the way and replaces a file already there. The default bytes are no
  // real audio: the tests need the file's path and presence, not its sound.
  std::string MakeFile(const std::string& relative, const std::string& bytes = "music")
  {
    const std::string path = m_root.Path(relative);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << bytes;
    return path;
  }

  // Returns the id that the database writes into the album object. With an empty artist the album
  // gets no credit, but its songs are credited to "Someone", so each song still has an artist.
  int AddAlbum(const std::string& title, const std::string& artist,
               const std::vector<std::string>& files, const std::string& review = "")
  {
    CMusicDatabase db;
    EXPECT_TRUE(db.Open());
    CAlbum album;
    album.strAlbum = title;
    album.strReview = review;
    if (!artist.empty())
      album.artistCredits = {CArtistCredit(artist, "", "")};
    int track = 1;
    for (const std::string& file : files)
    {
      CSong song;
      song.strFileName = MakeFile(file);
      // The title takes the number before it is raised below: the two files of "Arrival" become
      // "Arrival 1" with track 1 and "Arrival 2" with track 2.
      song.strTitle = title + " " + std::to_string(track);
      song.iTrack = track++;
      song.artistCredits = {CArtistCredit(artist.empty() ? "Someone" : artist, "", "")};
      album.songs.push_back(song);
    }
    EXPECT_TRUE(db.AddAlbum(album));
    return album.idAlbum;
  }

  // Reads the album afresh at every call, so a test may alter the result without touching the
  // library or another test step.
  CAlbum Album(int id)
  {
    CMusicDatabase db;
    CAlbum album;
    EXPECT_TRUE(db.Open());
    EXPECT_TRUE(db.GetAlbum(id, album, true));
    return album;
  }

  // The song item as the library lists it.
  CFileItem SongItem(int index = 0)
  {
    CMusicDatabase db;
    EXPECT_TRUE(db.Open());
    CFileItemList songs;
    EXPECT_TRUE(db.GetSongsNav(TextUtils::Format("musicdb://albums/%i/", m_idAlbum), songs, -1, -1,
                               m_idAlbum, SortRequest()));
    EXPECT_GT(songs.Size(), index);
    // An index past the end gives an empty item; the expectation above has then already recorded
    // the failure, and the list is not read out of bounds.
    return songs.Size() > index ? *songs.Get(index) : CFileItem();
  }

  // Asks the database file itself, so that a check does not depend on the CMusicDatabase code that
  // wrote the value.
  Rows Sql(const std::string& sql) const
  {
    return dbtest::Sqlite3Rows(m_root.Path("ZeZovod56.db"), sql);
  }
  std::string One(const std::string& sql) const
  {
    const Rows rows = Sql(sql);
    return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
  }

  // Runs the dialog modally; the queued steps act in it.
  void RunModal(CGUIDialog& dialog)
  {
    // The lock is taken before Open and let go after it returns. Some queued step has to close the
    // dialog; what a test reads after this call is the state the dialog was left in.
    CScopedLock lock(CGraphicContext::GetInstance());
    dialog.Open();
  }
  // Closes the top-most dialog once it is the one named.
  void CloseWhen(int window)
  {
    // The cast is unchecked, so the id has to be that of a dialog.
    When(window, [](CGUIWindow& w) { static_cast<CGUIDialog&>(w).Close(true); });
  }
  // Queues one action for that window. Actions queued one after another arrive in that order,
  // which the rating cases build on.
  void ActWhen(int window, int action)
  {
    When(window, [action](CGUIWindow& w) { w.OnAction(CAction(action)); });
  }

  // A control missing from the layout counts as not enabled, so a false result says something only
  // for an id the layout contains.
  bool Enabled(CGUIWindow& window, int id) const
  {
    const CGUIControl* control = window.GetControl(id);
    return control != nullptr && !control->IsDisabled();
  }
  // As with Enabled, a missing control gives false.
  bool Visible(CGUIWindow& window, int id) const
  {
    const CGUIControl* control = window.GetControl(id);
    return control != nullptr && control->IsVisible();
  }

  // Picks the image chooser's candidate of that path.
  void ChooseImage(const std::string& path)
  {
    // The path is captured by value, because the step runs long after ChooseImage has returned.
    // Rows are selected one by one and compared by path, as the order of the candidates is not
    // fixed here; only the matching row is clicked, since a click answers the chooser.
    When(WindowDialogFileBrowser, [path](CGUIWindow& w) {
      auto& browser = static_cast<CGUIDialogFileBrowser&>(w);
      const int list = browser.GetViewContainerID();
      // A fixed bound in place of the list's length: a candidate beyond the 64th row would not be
      // found.
      for (int i = 0; i < 64; ++i)
      {
        SelectRow(w, list, i);
        if (browser.GetCurrentListItem() && browser.GetCurrentListItem()->GetPath() == path)
        {
          ClickRow(w, list, i);
          return;
        }
      }
      // Records the failure and still cancels the chooser, since otherwise the modal run beneath
      // it would go on waiting.
      ADD_FAILURE() << "no candidate " << path;
      Press(w, 414);
    });
  }
  void CancelImage()
  {
    // Button 414 is the chooser's cancel button.
    When(WindowDialogFileBrowser, [](CGUIWindow& w) { Press(w, 414); });
  }

  // The folder is declared first because m_databases is built from it; members are destroyed in
  // reverse, so the folder also outlives what uses it.
  testsupport::CTempFolder m_root{"pemtar-musicinfo"};
  dbtest::CScopedDatabaseFolder m_databases{m_root};
  testsupport::CScopedServices<PlaylistPlayerServices> m_playback;
  testsupport::CScopedServices<MusicWindowsServices> m_music;
  CLibraryWindow* m_library = nullptr;
  CGUIDialogMusicInfo* m_albumDialog = nullptr;
  CGUIDialogSongInfo* m_songDialog = nullptr;
  // The same -1 is what the song dialog reports for a song without an album.
  int m_idAlbum = -1;
};

// Tells three things apart: every real change is announced, the final rating is stored, and
// NeedsUpdate compares the final rating with the one the dialog began with. From '3', up and down
// gives two announcements but no update. From '4', two steps up give '5' and a single
// announcement, as the second step is held at the top and changes nothing.
TEST_F(MusicInfoDialogsTest, RatingChangesAreClampedAndStoredOnClose)
{
  struct Case
  {
    // Ratings are the characters '0' to '5', not the numbers 0 to 5.
    char start;
    std::vector<int> actions;
    char stored;
    bool needsUpdate;
    int announced;
  };
  const Case cases[] = {
      {'5', {ActionIncreaseRating}, '5', false, 0},
      {'0', {ActionDecreaseRating}, '0', false, 0},
      {'3', {ActionIncreaseRating, ActionDecreaseRating}, '3', false, 2},
      {'2', {ActionIncreaseRating}, '3', true, 1},
      {'4', {ActionIncreaseRating, ActionIncreaseRating}, '5', true, 1},
  };
  int announced = 0;
  // Counts item updates sent to all windows by listening under the home window's id. Returning
  // false leaves the message unhandled.
  testsupport::CMessageWindow listener(WindowHome, [&announced](CGUIMessage& message) {
    if (message.GetMessage() == GuiMsgNotifyAll && message.GetParam1() == GuiMsgUpdateItem &&
        message.GetItem() != nullptr)
      ++announced;
    return false;
  });
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(1, c.start));
    const CFileItem song = SongItem();
    CMusicDatabase db;
    ASSERT_TRUE(db.Open());
    // The library and the item start from the same rating, so a stored value that differs from it
    // can only come from the dialog. This also wipes out what the previous case stored.
    ASSERT_TRUE(db.SetSongUserrating(song.GetMusicInfoTag()->GetURL(), c.start));
    CFileItem item = song;
    item.GetMusicInfoTag()->SetRating(c.start);
    // Reset right before the dialog is used, so that only its own messages are counted.
    announced = 0;
    m_songDialog->SetSong(item);
    for (int action : c.actions)
      ActWhen(WindowDialogSongInfo, action);
    CloseWhen(WindowDialogSongInfo);
    RunModal(*m_songDialog);
    EXPECT_TRUE(AllStepsRan());
    EXPECT_EQ(One("SELECT rating FROM song WHERE idSong = " +
                  std::to_string(song.GetMusicInfoTag()->GetDatabaseId())),
              std::string(1, c.stored));
    EXPECT_EQ(m_songDialog->NeedsUpdate(), c.needsUpdate);
    EXPECT_EQ(announced, c.announced);
  }
  // Values from outside the range are held to it.
  m_songDialog->SetSong(SongItem());
  // '9' lies above '5', and '0' - 3 is 45, below the 48 of '0'. The rating is set directly here,
  // with no dialog open.
  for (const auto& [given, held] : std::vector<std::pair<int, char>>{{'9', '5'}, {'0' - 3, '0'}})
  {
    m_songDialog->SetRating(given);
    EXPECT_EQ(m_songDialog->GetCurrentListItem()->GetMusicInfoTag()->GetRating(), held);
  }
}

// The rows of the chooser run from rating 0 upwards, so the row number is the rating: clicking row
// 4 stores "4".
TEST_F(MusicInfoDialogsTest, TheRatingChooserStoresTheEntryPicked)
{
  m_songDialog->SetSong(SongItem());
  When(WindowDialogSongInfo, [](CGUIWindow& w) { Press(w, 7); });
  std::vector<std::string> labels;
  When(WindowDialogSelect, [&labels](CGUIWindow& w) {
    // Asks list 3 for its selected row, which comes back in the message's first parameter. A fresh
    // song is unrated, so the chooser has to open on row 0.
    CGUIMessage selected(GuiMsgItemSelected, w.GetID(), 3);
    w.OnMessage(selected);
    labels.push_back(std::to_string(selected.GetParam1()));
    ClickRow(w, 3, 4);
  });
  CloseWhen(WindowDialogSongInfo);
  RunModal(*m_songDialog);
  EXPECT_TRUE(AllStepsRan());
  // Compares the whole vector, so a chooser that never opened fails as well.
  EXPECT_EQ(labels, std::vector<std::string>{"0"});
  EXPECT_EQ(One("SELECT rating FROM song ORDER BY idSong LIMIT 1"), "4");
  EXPECT_TRUE(m_songDialog->NeedsUpdate());
}

// The album id is known only once the dialog has run, so the button is checked in a step while it
// is open and the id afterwards.
TEST_F(MusicInfoDialogsTest, ASongFindsItsAlbumByIdOrByItsFolder)
{
  // In the library: by the song's album.
  m_songDialog->SetSong(SongItem());
  When(WindowDialogSongInfo, [this](CGUIWindow& w) {
    EXPECT_TRUE(Enabled(w, 12));
    static_cast<CGUIDialog&>(w).Close(true);
  });
  RunModal(*m_songDialog);
  EXPECT_EQ(m_songDialog->GetAlbumId(), m_idAlbum);

  // Outside it (id -1): the album of its folder; a folder of no album
  // leaves the button disabled.
  struct Case
  {
    std::string file;
    int album;
  };
  // "3.mp3" lies beside the two songs of the album but was never added to the library, so only its
  // folder can lead to the album. The folder "loose" holds no library song.
  const Case cases[] = {{MakeFile("music/a/3.mp3"), m_idAlbum},
                        {MakeFile("music/loose/x.mp3"), -1}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    CFileItem loose(c.file, false);
    loose.GetMusicInfoTag()->SetTitle("Loose");
    // The bytes on disk hold no tag, so the tag is given by hand and marked as loaded.
    loose.GetMusicInfoTag()->SetLoaded(true);
    m_songDialog->SetSong(loose);
    // Taking the case by reference is fine because the step runs inside RunModal, within the same
    // round of the loop.
    When(WindowDialogSongInfo, [this, &c](CGUIWindow& w) {
      EXPECT_EQ(Enabled(w, 12), c.album >= 0);
      static_cast<CGUIDialog&>(w).Close(true);
    });
    RunModal(*m_songDialog);
    EXPECT_EQ(m_songDialog->GetAlbumId(), c.album);
  }
}

// Three steps work in turn: button 13 opens the chooser over the song dialog, the chooser is
// answered, and the song dialog, now on top again, is closed. The close step therefore has to be
// queued last.
TEST_F(MusicInfoDialogsTest, SongThumbnailChoices)
{
  const CFileItem song = SongItem();
  const std::string id = std::to_string(song.GetMusicInfoTag()->GetDatabaseId());
  const std::string art = "SELECT url FROM art WHERE media_type = 'song' AND type = 'thumb' AND "
                          "media_id = " +
                          id;
  int refreshes = 0;
  testsupport::CMessageWindow listener(WindowHome, [&refreshes](CGUIMessage& message) {
    if (message.GetMessage() == GuiMsgNotifyAll && message.GetParam1() == GuiMsgRefreshThumbs)
      ++refreshes;
    return false;
  });

  // Cancelled: nothing stored, nothing announced.
  m_songDialog->SetSong(song);
  When(WindowDialogSongInfo, [](CGUIWindow& w) { Press(w, 13); });
  CancelImage();
  CloseWhen(WindowDialogSongInfo);
  RunModal(*m_songDialog);
  EXPECT_EQ(One(art), "<none>");
  EXPECT_EQ(refreshes, 0);

  // "No thumbnail" stores "-" and tells every window; the rating is left.
  When(WindowDialogSongInfo, [](CGUIWindow& w) { Press(w, 13); });
  // The dialog still holds the song of the cancelled run, so SetSong is not called again.
  ChooseImage("thumb://None");
  CloseWhen(WindowDialogSongInfo);
  RunModal(*m_songDialog);
  EXPECT_TRUE(AllStepsRan());
  EXPECT_EQ(One(art), "-");
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(m_songDialog->NeedsUpdate());
}

// The name alone is not enough: "cover.jpg" with text in it is refused, and the user is told in a
// message box and the log in a line.
TEST_F(MusicInfoDialogsTest, APickedFileIsTakenOnlyWhenItLoadsAsAPicture)
{
  const std::string text = MakeFile("music/a/cover.jpg", "no picture at all");
  bool told = false;
  When(WindowDialogOk, [&told](CGUIWindow& w) {
    told = true;
    static_cast<CGUIDialog&>(w).Close(true);
  });
  // The message box is modal, so the step that closes it has to be queued before this call.
  EXPECT_FALSE(CGUIDialogMusicInfo::AcceptLocalImage(text));
  EXPECT_TRUE(AllStepsRan());
  EXPECT_TRUE(told);
  EXPECT_NE(m_log.Text().find("is no picture that loads"), std::string::npos);

  const std::string picture = m_root.Path("music/a/real.png");
  // The refusal has been checked by now; only the accepting half needs a real picture and is
  // skipped without the tool.
  if (!testsupport::HaveTool("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is not installed";
  // Draws a single red frame of 32 by 32 pixels, so no picture has to be kept with the tests.
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "color=c=red:s=32x32", "-frames:v", "1", "-y", picture},
                                    "", "", false));
  EXPECT_TRUE(CGUIDialogMusicInfo::AcceptLocalImage(picture));
}

// An empty review shows "#414" and an empty biography "#547" in place of the text. The fanart
// button is enabled for artists only, whatever the profile allows, while the thumbnail button
// follows the right to write databases.
TEST_F(MusicInfoDialogsTest, AlbumAndArtistTextsButtonsAndViews)
{
  // The manager hands out its current profile as const; the cast lets the test switch the write
  // permission on the very object the dialog asks.
  CProfile& profile = const_cast<CProfile&>(CProfilesManager::GetInstance().GetCurrentProfile());
  struct Case
  {
    bool artist;
    std::string text;
    bool canWrite;
    std::string shown;
    bool fanart;
  };
  const Case cases[] = {
      {false, "", true, "#414", false},
      {false, "Grand.", true, "Grand.", false},
      {true, "", true, "#547", true},
      {true, "Born.", false, "Born.", true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.artist ? "artist " : "album ") + c.text);
    profile.setWriteDatabases(c.canWrite);
    if (c.artist)
    {
      CArtist artist;
      artist.idArtist = 1;
      artist.strArtist = "ABBA";
      artist.strBiography = c.text;
      m_albumDialog->SetArtist(artist, m_root.Path("music/a/"));
    }
    else
    {
      CAlbum album = Album(m_idAlbum);
      album.strReview = c.text;
      m_albumDialog->SetAlbum(album, m_root.Path("music/a/"));
    }
    When(WindowDialogMusicInfo, [this, &c](CGUIWindow& w) {
      EXPECT_EQ(Text(w, 4), c.shown);
      EXPECT_EQ(Enabled(w, 12), c.fanart);
      EXPECT_EQ(Enabled(w, 10), c.canWrite);
      EXPECT_TRUE(Visible(w, 4));
      EXPECT_FALSE(Visible(w, 50));
      // The swap button is labelled for the view it leads to, so its label changes with each
      // press: for an album from "#182" to "#183".
      EXPECT_EQ(Text(w, 5), c.artist ? "#21888" : "#182");
      Press(w, 5);
      EXPECT_FALSE(Visible(w, 4));
      EXPECT_TRUE(Visible(w, 50));
      EXPECT_EQ(Text(w, 5), c.artist ? "#21887" : "#183");
      static_cast<CGUIDialog&>(w).Close(true);
    });
    RunModal(*m_albumDialog);
    EXPECT_TRUE(AllStepsRan());
    EXPECT_FALSE(m_albumDialog->NeedsRefresh());
  }
  // The last case leaves writing forbidden, and the profile is shared, so the permission is given
  // back before the rest goes on.
  profile.setWriteDatabases(true);

  // No album artists: no artist thumbnail.
  CAlbum anonymous = Album(AddAlbum("Nobody", "", {"music/n/1.mp3"}));
  // The songs of this album are credited to "Someone", so the album's own credits are emptied
  // again after reading.
  anonymous.artistCredits.clear();
  m_albumDialog->SetAlbum(anonymous, m_root.Path("music/n/"));
  // SetAlbum alone fills the item; the dialog need not be open for this.
  EXPECT_FALSE(m_albumDialog->GetCurrentListItem()->HasArt("artistthumb"));

  // The refresh button closes the dialog asking for a refresh.
  m_albumDialog->SetAlbum(Album(m_idAlbum), m_root.Path("music/a/"));
  When(WindowDialogMusicInfo, [](CGUIWindow& w) { Press(w, 6); });
  RunModal(*m_albumDialog);
  EXPECT_TRUE(m_albumDialog->NeedsRefresh());
}

// The first entry is in no library album, the second differs from "Arrival" only in case.
TEST_F(MusicInfoDialogsTest, ADiscographyEntryOfTheLibraryOpensItsAlbum)
{
  CArtist artist;
  artist.idArtist = std::stoi(One("SELECT idArtist FROM artist WHERE strArtist = 'ABBA'"));
  artist.strArtist = "ABBA";
  artist.strBiography = "Born.";
  artist.discography = {{"Lost Tapes", "1999"}, {"arrival", "1976"}};
  m_albumDialog->SetArtist(artist, m_root.Path("music/a/"));
  When(WindowDialogMusicInfo, [this](CGUIWindow& w) {
    // The discography is hidden behind the biography at first; the rows can be clicked after the
    // swap.
    Press(w, 5);
    // An entry the library does not hold changes nothing.
    ClickRow(w, 50, 0);
    EXPECT_EQ(Text(w, 4), "Born.");
    EXPECT_TRUE(Enabled(w, 12));
    // The library's album, whatever the case of its name, takes the
    // artist's place.
    ClickRow(w, 50, 1);
    // "Arrival" has no review, so the placeholder for an album's text appears, and the fanart
    // button goes off as for any album.
    EXPECT_EQ(Text(w, 4), "#414");
    EXPECT_FALSE(Enabled(w, 12));
    static_cast<CGUIDialog&>(w).Close(true);
  });
  RunModal(*m_albumDialog);
  EXPECT_TRUE(AllStepsRan());
  // The dialog has taken the library's record, with its id and its spelling, and not the entry
  // "arrival" that was clicked.
  EXPECT_EQ(m_idAlbum, m_albumDialog->GetAlbum().idAlbum);
  EXPECT_EQ("Arrival", m_albumDialog->GetAlbum().strAlbum);
}

// A refused thumbnail is stored as "-", but a refused fanart as an empty string, and both leave a
// row behind. Code that reads the art table has to tell these from having no row.
TEST_F(MusicInfoDialogsTest, AlbumArtChoicesAreStoredAndAnnounced)
{
  const std::string art = TextUtils::Format(
      "SELECT type, url FROM art WHERE media_type = 'album' AND media_id = %i ORDER BY type",
      m_idAlbum);
  int refreshes = 0;
  testsupport::CMessageWindow listener(WindowHome, [&refreshes](CGUIMessage& message) {
    if (message.GetMessage() == GuiMsgNotifyAll && message.GetParam1() == GuiMsgRefreshThumbs)
      ++refreshes;
    return false;
  });
  // The cancelled run is compared with whatever art was there before, so the test does not depend
  // on what adding the album stored.
  const Rows before = Sql(art);

  // Cancel changes nothing.
  m_albumDialog->SetAlbum(Album(m_idAlbum), m_root.Path("music/a/"));
  When(WindowDialogMusicInfo, [](CGUIWindow& w) { Press(w, 10); });
  CancelImage();
  CloseWhen(WindowDialogMusicInfo);
  RunModal(*m_albumDialog);
  EXPECT_TRUE(AllStepsRan());
  EXPECT_FALSE(m_albumDialog->HasUpdatedThumb());
  EXPECT_EQ(Sql(art), before);
  EXPECT_EQ(refreshes, 0);

  // "No thumbnail" stores "-".
  When(WindowDialogMusicInfo, [](CGUIWindow& w) { Press(w, 10); });
  ChooseImage("thumb://None");
  CloseWhen(WindowDialogMusicInfo);
  RunModal(*m_albumDialog);
  EXPECT_TRUE(AllStepsRan());
  EXPECT_TRUE(m_albumDialog->HasUpdatedThumb());
  // Exactly one row is expected: the choice takes the place of an album thumb and does not add to
  // it.
  EXPECT_EQ(Sql(art), (Rows{{"thumb", "-"}}));
  EXPECT_EQ(refreshes, 1);

  // An artist's "no fanart" stores an empty fanart.
  CArtist artist;
  CMusicDatabase db;
  ASSERT_TRUE(db.Open());
  const int idArtist = db.GetArtistByName("ABBA");
  ASSERT_TRUE(db.GetArtist(idArtist, artist));
  m_albumDialog->SetArtist(artist, m_root.Path("music/a/"));
  When(WindowDialogMusicInfo, [](CGUIWindow& w) { Press(w, 12); });
  ChooseImage("fanart://None");
  CloseWhen(WindowDialogMusicInfo);
  RunModal(*m_albumDialog);
  EXPECT_TRUE(AllStepsRan());
  EXPECT_TRUE(m_albumDialog->HasUpdatedThumb());
  EXPECT_EQ(
      Sql(TextUtils::Format(
          "SELECT type, url FROM art WHERE media_type = 'artist' AND media_id = %i", idArtist)),
      (Rows{{"fanart", ""}}));
}

// UpdateThumb compares the playing song's tag with the album and gives it the new thumb only on a
// match. It also records the thumb for the album's folder in the texture database.
TEST_F(MusicInfoDialogsTest, ANewAlbumThumbReachesThePlayingSongAndTheFolder)
{
  // Only the path is passed on and compared, so the bytes need not be a picture.
  const std::string cover = MakeFile("art/cover.png", "image");
  {
    CMusicDatabase db;
    ASSERT_TRUE(db.Open());
    db.SetArtForItem(m_idAlbum, "album", "thumb", cover);
  }
  // Makes the player appear to play audio without starting any playback.
  m_playback.Update([](PlaylistPlayerServices& p) {
    p.isPlaying = [] { return true; };
    p.hasAudio = [] { return true; };
    p.hasVideo = [] { return false; };
  });
  const auto playingSong = [](const std::string& album) {
    // The path lies outside the library, so only the tag's album and artist can link the song to
    // "Arrival".
    CFileItem song("/elsewhere/song.mp3", false);
    song.GetMusicInfoTag()->SetAlbum(album);
    song.GetMusicInfoTag()->SetArtist(std::string("ABBA"));
    song.GetMusicInfoTag()->SetLoaded(true);
    return song;
  };
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();

  // Another album's song keeps its art.
  info.SetCurrentItem(playingSong("Waterloo"));
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_library->UpdateThumb(Album(m_idAlbum), m_root.Path("music/a/"));
  }
  EXPECT_FALSE(info.GetCurrentItem().HasArt("thumb"));

  info.SetCurrentItem(playingSong("Arrival"));
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_library->UpdateThumb(Album(m_idAlbum), m_root.Path("music/a/"));
  }
  EXPECT_EQ(cover, info.GetCurrentItem().GetArt("thumb"));
  CTextureDatabase textures;
  ASSERT_TRUE(textures.Open());
  EXPECT_EQ(cover, textures.GetTextureForPath(m_root.Path("music/a/"), "thumb"));
  // The info manager is a single shared object; without this the next test would find a song still
  // playing.
  info.ResetCurrentItem();
}

TEST_F(MusicInfoDialogsTest, InformationOnItemsWithoutAnyShowsNothing)
{
  const auto opened = [this] {
    return m_albumDialog->IsDialogRunning() || m_songDialog->IsDialogRunning();
  };
  std::vector<CFileItem> items;
  items.emplace_back("musicsearch://abba/", true);
  items.emplace_back("MusicSearch://abba/", true);
  items.emplace_back("special://temp/", true);
  items.emplace_back("special://temp/a.mp3", false);
  CFileItem parent("musicdb://albums/", true);
  parent.SetLabel("..");
  items.push_back(parent);
  // The vector holds a copy of the item, so the flag is set on that copy.
  items.back().m_bIsParentFolder = true;
  for (const CFileItem& item : items)
  {
    SCOPED_TRACE(item.GetPath());
    m_library->OnItemInfo(item);
    EXPECT_FALSE(opened());
  }

  // A plain folder of no library songs only says so.
  m_library->OnItemInfo(CFileItem(m_root.Path("music/loose/"), true));
  EXPECT_FALSE(opened());
  // The log line is the only trace of this case. The text has to match the message in the window's
  // code word for word.
  EXPECT_NE(m_log.Text().find("CGUIWindowMusicBase::OnItemInfo called on a folder containing no "
                              "songs in the library - nothing can be done"),
            std::string::npos);
}

TEST_F(MusicInfoDialogsTest, TheInfoActionOnASongOpensItsDialog)
{
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_library->Update(TextUtils::Format("musicdb://albums/%i/", m_idAlbum), true);
  }
  int index = -1;
  // Takes the last entry that is not a folder, so a parent entry in the listing is passed over.
  // The index stays -1 if there is no song.
  for (int i = 0; i < m_library->Listing().Size(); ++i)
    if (!m_library->Listing()[i]->m_bIsFolder)
      index = i;
  ASSERT_GE(index, 0);
  std::string shown;
  When(WindowDialogSongInfo, [&shown](CGUIWindow& w) {
    // The title is noted while the dialog is open and compared with the listing after it has
    // closed.
    shown = w.GetCurrentListItem()->GetMusicInfoTag()->GetTitle();
    static_cast<CGUIDialog&>(w).Close(true);
  });
  CScopedLock lock(CGraphicContext::GetInstance());
  m_library->OnInfo(index);
  EXPECT_TRUE(AllStepsRan());
  EXPECT_EQ(shown, m_library->Listing()[index]->GetMusicInfoTag()->GetTitle());
}

} // namespace
