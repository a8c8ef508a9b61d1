// The now-playing music list and the playlist editor over the playlist
// player's music queue, a library written by the music database's own
// writers and tagged files made by ffmpeg, with the program's wiring of the
// windows, the music library, the tag readers and the view states; the
// player itself is scripted.
#include "music/windows/GUIWindowMusicPlaylist.h"

#include "core/LocalizedStringServices.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIKeyboard.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseDirectory.h"
#include "music/database/MusicDatabaseWiring.h"
#include "music/tags/MusicTagsWiring.h"
#include "music/windows/GUIWindowMusicPlaylistEditor.h"
#include "music/windows/MusicViewStatesWiring.h"
#include "music/windows/MusicWindowsServices.h"
#include "music/windows/test/MusicWindowsTestProfile.h"
#include "pictures/lib/PicturesWiring.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListM3U.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistDirectory.h"
#include "playlists/PlaylistFileDirectory.h"
#include "playlists/PlaylistPlayerServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "video/database/VideoDatabaseWiring.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The using lines make inherited members callable from the tests, and the small accessors hand out
// the window's own objects. The fixture registers this very object with the window manager, so
// what a test reads or calls here is the live window, not a copy.
class CPlaylistAccess : public CGUIWindowMusicPlayList
{
public:
  using CGUIWindowMusicPlayList::GetContextButtons;
  using CGUIWindowMusicPlayList::MoveCurrentPlayListItem;
  using CGUIWindowMusicPlayList::MoveItem;
  using CGUIWindowMusicPlayList::OnContextButton;

  CFileItemList& Listing() { return *m_vecItems; }
  CGUIViewControl& View() { return m_viewControl; }
  // WaitForTags polls this. Until it turns false the labels may still be changing, so the tests
  // compare listings and labels after that wait.
  bool Loading() const { return m_musicInfoLoader.IsLoading(); }
};

// The editor holds two lists, and the tests must not mix them up: Listing is what is being
// browsed, Playlist is the list being edited. Loaded is the path of the playlist file last loaded,
// empty for a new list.
class CEditorAccess : public CGUIWindowMusicPlaylistEditor
{
public:
  using CGUIWindowMusicPlaylistEditor::GetContextButtons;
  using CGUIWindowMusicPlaylistEditor::LoadPlaylist;
  using CGUIWindowMusicPlaylistEditor::OnQueueItem;
  using CGUIWindowMusicPlaylistEditor::Update;

  CFileItemList& Listing() { return *m_vecItems; }
  CFileItemList& Playlist() { return *m_playlist; }
  const std::string& Loaded() const { return m_loadedPlaylist; }
};

// Answers with entry and remembers the text it was opened with.
class CTypingKeyboard : public CGUIDialog, public CGUIKeyboard
{
public:
  // It registers under the id of the real keyboard dialog and names no skin file, so code that
  // looks the keyboard up by that id gets this one and no layout has to be written for it.
  CTypingKeyboard() : CGUIDialog(WindowDialogKeyboard, "") {}
  ~CTypingKeyboard() override { StopIdleTimer(true); }
  // It returns at once without showing anything, so a save runs through inside a single Click.
  // With entry left empty it reports false, as when no name was given. The text offered by the
  // caller is kept in proposed, which is how the editor test sees that a second save suggests the
  // earlier name.
  bool RunInput(OnKeyTypedCallback, const std::string& initial, std::string& typed,
                const std::string&, bool) override
  {
    proposed = initial;
    typed = entry;
    return !entry.empty();
  }
  void Cancel() override {}
  int GetWindowId() const override { return GetID(); }
  bool SetText(const std::string&, bool) override { return false; }

  std::string entry;
  std::string proposed;
};

class GUIWindowMusicPlaylistTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(musicwindowstest::UseTestProfile(
        m_root, {"vrin/system", "master/Database", "master/playlists", "home", "temp", "music"}));
    musicwindowstest::WireMusicLibraryWindows();
    XFILE::CMusicDatabaseDirectory::Register();
    XFILE::CPlaylistDirectory::Register();
    XFILE::CPlaylistFileDirectory::Register();
    CDatabaseManager::GetInstance().Initialize(false);

    // One list template serves three lists: control 50 in both windows and control 100 in the
    // editor. Format puts the id in place of %d.
    const std::string list = R"(<control type="list" id="%d"><width>800</width>
        <height>600</height><itemlayout width="800" height="40"/>
        <focusedlayout width="800" height="40"/></control>)";
    // The ids are the contract with the window code and the tests. Among them 20 is shuffle, 21
    // save, 22 clear, 26 repeat, 12 the count label and 50 the list. A control dropped here makes
    // Disabled answer true and Selected answer false for it.
    WriteWindow("ZeZovodPlaylist.xml", R"(<controls>
        <control type="button" id="2"/><control type="label" id="12"/>
        <control type="togglebutton" id="20"/><control type="button" id="21"/>
        <control type="button" id="22"/><control type="button" id="23"/>
        <control type="button" id="24"/><control type="button" id="25"/>
        <control type="button" id="26"/>)" +
                                           Format(list, 50) + "</controls>");
    // List 50 shows what is browsed and list 100 the playlist being edited, with its song count in
    // label 101. Button 7 saves and button 8 clears.
    WriteWindow("ZeZovodPlaylistEditor.xml", R"(<controls>
        <control type="button" id="2"/><control type="button" id="6"/>
        <control type="button" id="7"/><control type="button" id="8"/>
        <control type="label" id="12"/><control type="label" id="101"/>)" +
                                                 Format(list, 50) + Format(list, 100) +
                                                 "</controls>");
    WriteWindow("Home.xml", "<controls/>");
    // Button 10 is the one the huge playlist test presses to stop the tag loading, so it needs a
    // size and its id must stay the same.
    WriteWindow("DialogProgress.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="label" id="2"><width>400</width><height>40</height></control>
        <control type="label" id="3"><width>400</width><height>40</height></control>
        <control type="label" id="4"><width>400</width><height>40</height></control>
        <control type="progress" id="20"><width>400</width><height>20</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
      </controls>)");
    WriteWindow("DialogYesNo.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="textbox" id="9"><width>400</width><height>200</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
        <control type="button" id="11"><width>200</width><height>40</height></control>
      </controls>)");

    // Any other string id comes back as "#" and its number, so a test can tell which string a
    // control shows without a language file: "#597" means string 597. The two real words are there
    // for the count labels, such as "3 items" and "3 songs".
    m_strings.Update([](LocalizedStringServices& s) {
      s.getLocalizedString = [](uint32_t id) -> std::string {
        switch (id)
        {
          case 127:
            return "items";
          case 134:
            return "songs";
          default:
            return "#" + std::to_string(id);
        }
      };
    });
    // No sound is played: playFile notes the path and reports success. Both state questions read
    // the one flag playing, so a test switches the player between playing and stopped by setting
    // it.
    m_playback.Update([this](PlaylistPlayerServices& s) {
      s.playFile = [this](const CFileItem& item, bool) {
        played.push_back(item.GetPath());
        return 1;
      };
      s.isPlaying = [this] { return playing; };
      s.hasAudio = [this] { return playing; };
    });

    // The manager is given the new windows and the fixture keeps plain pointers to them without
    // deleting them itself. Treat those pointers as dead once TearDown has called DestroyWindows.
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_window = new CPlaylistAccess());
    manager.Add(m_editor = new CEditorAccess());
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
    manager.Add(m_yesNo = new CGUIDialogYesNo());
    manager.Add(m_progress = new CGUIDialogProgress());
    manager.Add(m_keyboard = new CTypingKeyboard());
    // Home is opened first so that the music windows have somewhere to go back to; the playlist
    // key in the first test is expected to end up here.
    manager.ActivateWindow(WindowHome);
  }

  // The player is a singleton that outlives the fixture, so its shuffle, repeat, queue and current
  // list are put back by hand, or the next test would start with them. Windows are taken down
  // before the databases they may use, and the base class goes last because it was set up first.
  void TearDown() override
  {
    PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
    player.SetShuffle(PLAYLIST::PlaylistMusic, false);
    player.SetRepeat(PLAYLIST::PlaylistMusic, PLAYLIST::RepeatOff);
    player.Clear();
    player.Reset();
    player.SetCurrentPlaylist(PLAYLIST::PlaylistNone);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DeInitialize();
    manager.DestroyWindows();
    CDatabaseManager::GetInstance().Deinitialize();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    DialogTest::TearDown();
  }

  // Replaces the first %d and leaves the rest of the text as it is. The text must contain one.
  static std::string Format(const std::string& text, int id)
  {
    const size_t at = text.find("%d");
    return text.substr(0, at) + std::to_string(id) + text.substr(at + 2);
  }

  // Plain entries /music/0.mp3 ... that name no file.
  void Queue(int count)
  {
    // Numbering starts at 0 on each call. Two calls of Queue(1) therefore add /music/0.mp3 twice,
    // which the test of queue positions uses to have equal paths in two places.
    for (int i = 0; i < count; ++i)
    {
      auto item = std::make_shared<CFileItem>(Song(i), false);
      item->SetLabel("Song " + std::to_string(i));
      PLAYLIST::CPlayListPlayer::GetInstance().Add(PLAYLIST::PlaylistMusic, item);
    }
  }
  static std::string Song(int n) { return "/music/" + std::to_string(n) + ".mp3"; }
  // Turns song numbers into the paths Queue gives them, so an expected order reads as Songs({0, 2,
  // 1}) for /music/0.mp3, /music/2.mp3, /music/1.mp3.
  static std::vector<std::string> Songs(std::initializer_list<int> numbers)
  {
    std::vector<std::string> paths;
    for (int n : numbers)
      paths.push_back(Song(n));
    return paths;
  }

  // A tagged mp3 written by ffmpeg.
  std::string MakeTagged(const std::string& relative, const std::string& title, int track)
  {
    const std::string path = m_root.Path(relative);
    fs::create_directories(fs::path(path).parent_path());
    // The tone lasts two seconds, which is where the 00:02 in the label test comes from, and the
    // artist is fixed to Band. The check is an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    EXPECT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                       "sine=frequency=440:duration=2", "-metadata",
                                       "title=" + title, "-metadata", "artist=Band", "-metadata",
                                       "track=" + std::to_string(track), path}));
    return path;
  }

  // Library songs of one album, the files made up.
  void AddAlbum(const std::string& title, const std::vector<std::string>& files)
  {
    CMusicDatabase db;
    ASSERT_TRUE(db.Open());
    CAlbum album;
    album.strAlbum = title;
    album.artistCredits = {CArtistCredit("Band", "", "")};
    int track = 1;
    for (const std::string& file : files)
    {
      CSong song;
      song.strFileName = m_root.Path(file);
      fs::create_directories(fs::path(song.strFileName).parent_path());
      // The file exists but holds only a word of text, so what the tests see as title, track and
      // duration has to come from the library and not from a tag in the file.
      std::ofstream(song.strFileName) << "music";
      song.strTitle = title + " " + std::to_string(track);
      song.iTrack = track++;
      // The line above has already raised track, so the first song has track 1 and 120 seconds,
      // the second track 2 and 180 seconds. The save test expects exactly these durations in the
      // info lines.
      song.iDuration = 60 * track;
      song.artistCredits = album.artistCredits;
      album.songs.push_back(song);
    }
    ASSERT_TRUE(db.AddAlbum(album));
    db.Close();
  }

  // The lock is held for the activation and released on return, so frames can be drawn again while
  // a test waits for the tags. Callers wrap the call in ASSERT_NO_FATAL_FAILURE where a window
  // that did not open should end the test.
  void Open(int window = WindowMusicPlaylist)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().ActivateWindow(window);
    ASSERT_TRUE(CGUIWindowManager::GetInstance().GetWindow(window)->IsActive());
  }

  // The labels are filled in while frames go by, so the wait runs frames until the loader is done.
  // Tests call it before they take the graphics lock themselves.
  void WaitForTags()
  {
    ASSERT_TRUE(RunUntil([this] { return !m_window->Loading(); }));
  }

  // Sets the player's position without starting a file. Queue the songs first, since index counts
  // into the queue. A window that is already open is not told: the first test sends the change
  // message afterwards to bring the buttons up to date.
  void Playing(int index)
  {
    PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
    player.SetCurrentPlaylist(PLAYLIST::PlaylistMusic);
    player.SetCurrentSong(index);
    playing = true;
  }

  // The message goes straight to the window, so its effect is there on return. It is taken by
  // value so that callers can pass a temporary although OnMessage wants an object it may write to.
  bool Send(CGUIWindow& window, CGUIMessage message)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    return window.OnMessage(message);
  }

  // Reads the player's queue itself. Comparing it with Paths of the window's listing shows whether
  // the two still agree after a change.
  std::vector<std::string> MusicPlaylist() const
  {
    std::vector<std::string> paths;
    const PLAYLIST::CPlayList& list = PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(
        PLAYLIST::PlaylistMusic);
    for (int i = 0; i < list.size(); ++i)
      paths.push_back(list[i]->GetPath());
    return paths;
  }

  static std::vector<std::string> Paths(const CFileItemList& items)
  {
    std::vector<std::string> paths;
    for (int i = 0; i < items.Size(); ++i)
      paths.push_back(items.Get(i)->GetPath());
    return paths;
  }

  // Joins both labels with a bar, for example "01. Band - One|00:02". An empty second label leaves
  // the bar at the end.
  static std::vector<std::string> Labels(const CFileItemList& items)
  {
    std::vector<std::string> labels;
    for (int i = 0; i < items.Size(); ++i)
      labels.push_back(items.Get(i)->GetLabel() + "|" + items.Get(i)->GetLabel2());
    return labels;
  }

  // A missing control counts as disabled. The first test later expects each of 20 to 26 to be
  // enabled at some point, which also proves that they were built.
  bool Disabled(int control) const
  {
    const CGUIControl* found = m_window->GetControl(control);
    return found == nullptr || found->IsDisabled();
  }

  bool Selected(int control) const
  {
    const auto* button = dynamic_cast<const CGUIButtonControl*>(m_window->GetControl(control));
    return button != nullptr && button->IsSelected();
  }

  // GetContextButtons is reached through the two access classes, so the window's address decides
  // which one is asked; anything but the now-playing window is taken for the editor. Only the ids
  // are returned, in menu order, so a test fixes both the choice and the sequence.
  std::vector<unsigned int> Menu(CGUIWindow& window, int index)
  {
    CContextMenuButtons buttons;
    if (&window == m_window)
      m_window->GetContextButtons(index, buttons);
    else
      m_editor->GetContextButtons(index, buttons);
    std::vector<unsigned int> ids;
    for (const auto& [id, label] : buttons)
      ids.push_back(id);
    return ids;
  }

  int Current() const { return PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentSong(); }

  // A file that cannot be opened gives an empty string, so a search in the result fails rather
  // than the read.
  static std::string ReadText(const std::string& path)
  {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Answers the yes/no question with button 10 (no) or 11 (yes).
  void Answer(int button)
  {
    // The question blocks the code that asks it, so the answer has to come from the frame hook
    // while the dialog runs. It waits until the dialog has processed once before clicking. The
    // hook stays in place for later questions until a test replaces or clears it.
    m_frames.onFrame = [this, button](int) {
      if (m_yesNo->IsDialogRunning() && m_yesNo->HasProcessed())
        Click(m_yesNo->GetID(), button);
    };
  }

  // SetUp creates master/playlists but not this subfolder. The saving tests rely on the window to
  // make it; the loading test creates it itself.
  std::string MusicPlaylists() const { return m_root.Path("master/playlists/music"); }

  // The folder must be declared before m_databases, which is built from it. Members are destroyed
  // in reverse, so the folder also outlasts the database helper.
  testsupport::CTempFolder m_root{"pemtar-musicplaylist"};
  dbtest::CScopedDatabaseFolder m_databases{m_root};
  testsupport::CScopedServices<PlaylistPlayerServices> m_playback;
  testsupport::CScopedServices<MusicWindowsServices> m_music;
  CPlaylistAccess* m_window = nullptr;
  CEditorAccess* m_editor = nullptr;
  CGUIDialogYesNo* m_yesNo = nullptr;
  CGUIDialogProgress* m_progress = nullptr;
  CTypingKeyboard* m_keyboard = nullptr;
  std::vector<std::string> played;
  bool playing = false;
};

TEST_F(GUIWindowMusicPlaylistTest, TheButtonsFollowTheListAndThePlayer)
{
  ASSERT_NO_FATAL_FAILURE(Open());
  // With an empty queue the list has nothing to select and the focus rests on button 2, while 20
  // to 26 are all disabled.
  EXPECT_EQ(2, m_window->GetFocusedControlID());
  for (int control = 20; control <= 26; ++control)
    EXPECT_TRUE(Disabled(control)) << control;

  // Songs queued while the window is open show after the change message;
  // next and previous only while a song of this list plays.
  Queue(3);
  // Queue adds to the player behind the window's back, so the window is told by message. The
  // listing and the count are compared after the tag loading that this starts.
  Send(*m_window, CGUIMessage(GuiMsgPlaylistChanged, 0, WindowMusicPlaylist));
  WaitForTags();
  EXPECT_EQ(Songs({0, 1, 2}), Paths(m_window->Listing()));
  EXPECT_EQ("3 items", Text(*m_window, 12));
  for (int control : {20, 21, 22, 23, 26})
    EXPECT_FALSE(Disabled(control)) << control;
  EXPECT_TRUE(Disabled(24));
  Playing(1);
  Send(*m_window, CGUIMessage(GuiMsgPlaylistChanged, 0, WindowMusicPlaylist));
  EXPECT_FALSE(Disabled(24));
  EXPECT_FALSE(Disabled(25));

  // Repeat cycles off, all, one, off; only "all" is kept as the flag.
  const struct
  {
    // The rows are successive clicks on one button, each starting from the state the row before
    // left, so their order is part of the test. The player starts at off, and the third click
    // brings it back there.
    int state;
    const char* label;
    bool kept;
  } repeats[] = {{2, "#597", true}, {1, "#596", false}, {0, "#595", false}};
  for (const auto& r : repeats)
  {
    EXPECT_TRUE(Click(WindowMusicPlaylist, 26));
    EXPECT_EQ(r.state, PLAYLIST::CPlayListPlayer::GetInstance().GetRepeat(PLAYLIST::PlaylistMusic));
    EXPECT_EQ(r.label, Text(*m_window, 26));
    EXPECT_EQ(r.kept, CMediaSettings::Get().DoesMusicPlaylistRepeat());
  }

  // Shuffle toggles and is saved with the settings.
  EXPECT_TRUE(Click(WindowMusicPlaylist, 20));
  EXPECT_TRUE(PLAYLIST::CPlayListPlayer::GetInstance().IsShuffled(PLAYLIST::PlaylistMusic));
  EXPECT_TRUE(Selected(20));
  // The file is read right after the click, with the window still open, so the setting has to be
  // written at once and not when the program ends.
  EXPECT_NE(std::string::npos,
            ReadText(m_root.Path("master/guisettings.xml")).find("<shuffle>true</shuffle>"))
      << ReadText(m_root.Path("master/guisettings.xml"));
  EXPECT_TRUE(Click(WindowMusicPlaylist, 20));
  EXPECT_FALSE(PLAYLIST::CPlayListPlayer::GetInstance().IsShuffled(PLAYLIST::PlaylistMusic));

  // The playlist key goes back; "parent folder" is swallowed.
  EXPECT_TRUE(Act(WindowMusicPlaylist, ActionParentDir));
  EXPECT_TRUE(m_window->IsActive());
  EXPECT_TRUE(Act(WindowMusicPlaylist, ActionShowPlaylist));
  EXPECT_EQ(WindowHome, CGUIWindowManager::GetInstance().GetActiveWindow());
}

TEST_F(GUIWindowMusicPlaylistTest, EveryQueueEntryIsListedInItsPlace)
{
  // A file a share marks hidden and a queued playlist file stay entries of
  // their own: the list's positions are the queue's, which moves and
  // deletes go by.
  Queue(1);
  // The queue becomes song 0, the hidden file, the m3u and song 0 again. Dropping the hidden entry
  // would leave three, and opening the m3u into its two songs would give five, so the count of 4
  // rules out both. Index 2 is the m3u, which must stay a plain entry and not turn into a folder.
  auto hidden = std::make_shared<CFileItem>("/music/.secret.mp3", false);
  hidden->SetProperty("file:hidden", true);
  const std::string list = m_root.Path("mix.m3u");
  std::ofstream(list) << Song(7) << "\n" << Song(8) << "\n";
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  player.Add(PLAYLIST::PlaylistMusic, hidden);
  player.GetPlaylist(PLAYLIST::PlaylistMusic).Add(std::make_shared<CFileItem>(list, false));
  Queue(1);
  ASSERT_NO_FATAL_FAILURE(Open());
  WaitForTags();
  EXPECT_EQ(MusicPlaylist(), Paths(m_window->Listing()));
  ASSERT_EQ(4, m_window->Listing().Size());
  EXPECT_FALSE(m_window->Listing().Get(2)->m_bIsFolder);
}

TEST_F(GUIWindowMusicPlaylistTest, MovesKeepThePlayingSongPlaying)
{
  // Each case starts from songs 0 to 3 with song 2 playing at index 2. Moving song 3 up, for
  // example, swaps indexes 3 and 2, giving 0, 1, 3, 2, so current must become 3 although the
  // playing song itself was not the one moved.
  struct Case
  {
    const char* name;
    int index;
    int action;
    bool moved;
    std::vector<std::string> order;
    int current;
  };
  const Case cases[] = {
      {"the playing song up", 2, ActionMoveItemUp, true, Songs({0, 2, 1, 3}), 1},
      {"the playing song down", 2, ActionMoveItemDown, true, Songs({0, 1, 3, 2}), 3},
      {"the song below it up", 3, ActionMoveItemUp, true, Songs({0, 1, 3, 2}), 3},
      {"the song above it down", 1, ActionMoveItemDown, true, Songs({0, 2, 1, 3}), 1},
      {"a song away from it", 0, ActionMoveItemDown, true, Songs({1, 0, 2, 3}), 2},
      {"the first song up", 0, ActionMoveItemUp, false, Songs({0, 1, 2, 3}), 2},
      {"the last song down", 3, ActionMoveItemDown, false, Songs({0, 1, 2, 3}), 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The window is still open from the case before, so the queue is emptied and filled anew or
    // the moves would add up. The lock below is taken after the tags are in, because MoveItem is
    // called directly and not through Send.
    PLAYLIST::CPlayListPlayer::GetInstance().ClearPlaylist(PLAYLIST::PlaylistMusic);
    Queue(4);
    Playing(2);
    ASSERT_NO_FATAL_FAILURE(Open());
    WaitForTags();
    CScopedLock lock(CGraphicContext::GetInstance());
    EXPECT_EQ(c.moved, m_window->MoveItem(c.index, c.action, true));
    EXPECT_EQ(c.order, MusicPlaylist());
    EXPECT_EQ(c.order, Paths(m_window->Listing())) << "the listing follows the playlist";
    EXPECT_EQ(c.current, Current());
  }

  // An index the list no longer has (it changed under the window) moves
  // nothing and says so once.
  testsupport::CLogCapture log;
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_window->MoveCurrentPlayListItem(7, ActionMoveItemUp);
    m_window->MoveCurrentPlayListItem(-3, ActionMoveItemDown);
  }
  // The last case of the table moved nothing, so the queue is still 0 to 3 here. A case added
  // after it that does move something would change this expectation and the one for the move keys
  // below.
  EXPECT_EQ(Songs({0, 1, 2, 3}), MusicPlaylist());
  EXPECT_EQ(1u, log.Count("move of entry 7 ignored")) << log.Text();

  // The move keys work on the selected entry of the focused list.
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_window->View().SetSelectedItem(3);
    m_window->View().SetFocused();
  }
  EXPECT_TRUE(Act(WindowMusicPlaylist, ActionMoveItemUp));
  EXPECT_EQ(Songs({0, 1, 3, 2}), MusicPlaylist());
}

TEST_F(GUIWindowMusicPlaylistTest, DeleteAndTheContextMenu)
{
  Queue(4);
  Playing(1);
  ASSERT_NO_FATAL_FAILURE(Open());
  WaitForTags();

  // The playing song has no "remove", the first no "move up".
  EXPECT_EQ((std::vector<unsigned int>{60, 6, 35, 31, 3}), Menu(*m_window, 0));
  EXPECT_EQ((std::vector<unsigned int>{60, 6, 34, 35, 31}), Menu(*m_window, 1));
  // The last entry lacks 35 just as the first lacks 34, while the one in the middle has both. Id 3
  // is missing for entry 1 alone, because that song is playing.
  EXPECT_EQ((std::vector<unsigned int>{60, 6, 34, 31, 3}), Menu(*m_window, 3));

  // Delete on the list removes the selected entry, never the playing one.
  const auto remove = [this](int index) {
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      m_window->View().SetSelectedItem(index);
    }
    Send(*m_window, CGUIMessage(GuiMsgClicked, 50, WindowMusicPlaylist, ActionDeleteItem));
  };
  remove(1);
  EXPECT_EQ(Songs({0, 1, 2, 3}), MusicPlaylist());
  remove(2);
  EXPECT_EQ(Songs({0, 1, 3}), MusicPlaylist());
  EXPECT_EQ(Songs({0, 1, 3}), Paths(m_window->Listing()));

  // "Move item" on 3, "move item here" on 0: one step at a time, the
  // playing song following.
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // The queue is now songs 0, 1, 3 with song 1 playing at index 1. Id 31 marks song 3 at index
    // 2, and 32 on index 0 brings it there in two swaps: 0, 3, 1 and then 3, 0, 1. The first swap
    // passes the playing song and pushes it to index 2; the second does not touch it.
    ASSERT_TRUE(m_window->OnContextButton(2, 31));
    EXPECT_EQ((std::vector<unsigned int>{33}), Menu(*m_window, 2)) << "not onto itself";
    ASSERT_TRUE(m_window->OnContextButton(0, 32));
  }
  EXPECT_EQ(Songs({3, 0, 1}), MusicPlaylist());
  EXPECT_EQ(2, Current());

  // Clearing empties the player's list and the window.
  playing = false;
  EXPECT_TRUE(Click(WindowMusicPlaylist, 22));
  EXPECT_TRUE(MusicPlaylist().empty());
  EXPECT_EQ(0, m_window->Listing().Size());
  EXPECT_EQ(PLAYLIST::PlaylistNone, PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentPlaylist());
}

TEST_F(GUIWindowMusicPlaylistTest, LabelsComeFromTheTagsAndTheirCacheFile)
{
  if (!testsupport::HaveTool("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is not installed";
  const std::string first = MakeTagged("music/a/one.mp3", "One", 1);
  const std::string second = MakeTagged("music/a/two.mp3", "Two", 2);
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  for (const std::string& path : {first, second})
    player.Add(PLAYLIST::PlaylistMusic, std::make_shared<CFileItem>(path, false));
  // An entry without a tag or a label: its order number and its title.
  auto untagged = std::make_shared<CFileItem>(m_root.Path("music/a/Three.ogg"), false);
  player.Add(PLAYLIST::PlaylistMusic, untagged);

  struct Case
  {
    const char* nowPlaying;
    std::vector<std::string> labels;
  };
  // An empty setting falls back to track, artist and title; in the second format %T is the title
  // and %N the track number. The two 02s differ in origin: for Two it is the track tag, for
  // Three.ogg the place in the queue counted from 0. That entry looks the same in both cases
  // because it has no tag to format.
  const Case cases[] = {
      {"", {"01. Band - One|00:02", "02. Band - Two|00:02", "02. Three.ogg |"}},
      {"%T (%N)", {"One (01)|00:02", "Two (02)|00:02", "02. Three.ogg |"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.nowPlaying);
    CSettings::Get().SetString(CSettings::SETTING_MUSICFILES_NOWPLAYINGTRACKFORMAT, c.nowPlaying);
    ASSERT_NO_FATAL_FAILURE(Open());
    WaitForTags();
    EXPECT_EQ(c.labels, Labels(m_window->Listing()));
    // Going back to Home closes the window, so the next Open builds the labels again with the new
    // format.
    Open(WindowHome);
  }
  const std::string cache = m_root.Path("temp/MusicPlaylist.fi");
  ASSERT_TRUE(fs::exists(cache));

  // With the files gone, the next open still labels from the cache file.
  fs::remove(first);
  fs::remove(second);
  ASSERT_NO_FATAL_FAILURE(Open());
  WaitForTags();
  // The format set by the last case is still in force, hence the labels of cases[1].
  EXPECT_EQ(cases[1].labels, Labels(m_window->Listing()));
  Open(WindowHome);

  // A damaged cache is ignored and written anew.
  std::ofstream(cache, std::ios::trunc) << "\xff\xff\xff\x7f"
                                        << "damaged";
  ASSERT_NO_FATAL_FAILURE(Open());
  WaitForTags();
  // All three entries must survive, as they come from the queue. The labels of the first two are
  // not compared, because their files and their cached tags are both gone by now.
  EXPECT_EQ(3, m_window->Listing().Size());
  EXPECT_EQ("02. Three.ogg |",
            m_window->Listing().Get(2)->GetLabel() + "|" + m_window->Listing().Get(2)->GetLabel2());
  Open(WindowHome);
  EXPECT_NE(std::string::npos, ReadText(cache).find("Three.ogg"));
}

TEST_F(GUIWindowMusicPlaylistTest, SavingWritesAnM3UInTheMusicPlaylistsFolder)
{
  AddAlbum("Road", {"music/road/1.mp3", "music/road/2.mp3"});
  CFileItemList songs;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("musicdb://songs/", songs));
  ASSERT_EQ(2, songs.Size());
  for (int i = 0; i < songs.Size(); ++i)
    PLAYLIST::CPlayListPlayer::GetInstance().Add(PLAYLIST::PlaylistMusic, songs.Get(i));
  ASSERT_NO_FATAL_FAILURE(Open());
  WaitForTags();

  struct Case
  {
    const char* typed;
    const char* file;
  };
  // Each character that cannot stand in a file name becomes an underscore, so "AC/DC: best?" turns
  // into "AC_DC_ best_". In "../../x" the slashes go and the dots stay, which leaves one plain
  // name. A name made of dots alone would still mean a folder, so ".." becomes "__".
  const Case cases[] = {
      {"road trip", "road trip.m3u"},
      {"AC/DC: best?", "AC_DC_ best_.m3u"},
      {"../../x", ".._.._x.m3u"},
      {"..", "__.m3u"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.typed);
    m_keyboard->entry = c.typed;
    EXPECT_TRUE(Click(WindowMusicPlaylist, 21));
    EXPECT_TRUE(fs::exists(fs::path(MusicPlaylists()) / c.file));
  }
  std::vector<std::string> written;
  // The walk starts at master because "../../x" taken literally from master/playlists/music would
  // land there. Listing the parent folder of each file shows a stray one as a different path, and
  // a missing one as fewer than four.
  for (const auto& entry : fs::recursive_directory_iterator(m_root.Path("master")))
  {
    if (entry.path().extension() == ".m3u")
      written.push_back(entry.path().parent_path().string());
  }
  EXPECT_EQ(std::vector<std::string>(4, MusicPlaylists()), written) << "nothing outside";

  // The landed reader gets the files back; python reads the info lines.
  const std::string saved = MusicPlaylists() + "/road trip.m3u";
  PLAYLIST::CPlayListM3U reader;
  ASSERT_TRUE(reader.Load(saved));
  ASSERT_EQ(2, reader.size());
  EXPECT_EQ(m_root.Path("music/road/1.mp3"), reader[0]->GetPath());
  EXPECT_EQ(m_root.Path("music/road/2.mp3"), reader[1]->GetPath());
  std::string output;
  // Python reads the lines independently of the program's own parser. The slice at 8 cuts off
  // "#EXTINF:", leaving the duration and the label.
  ASSERT_EQ(0,
            testsupport::RunToolForOutput({"/usr/bin/python3", "-c",
                                           "import sys\nfor l in open(sys.argv[1]):\n"
                                           "  if l.startswith('#EXTINF:'): print(l[8:].strip())\n",
                                           saved},
                                          output));
  EXPECT_EQ("120,01. Band - Road 1\n180,02. Band - Road 2\n", output);

  // An existing file is replaced only after a "yes".
  std::ofstream(saved, std::ios::trunc) << "#EXTM3U\n/kept.mp3\n";
  m_keyboard->entry = "road trip";
  Answer(10);
  EXPECT_TRUE(Click(WindowMusicPlaylist, 21));
  EXPECT_EQ("#EXTM3U\n/kept.mp3\n", ReadText(saved));
  Answer(11);
  EXPECT_TRUE(Click(WindowMusicPlaylist, 21));
  m_frames.onFrame = nullptr;
  EXPECT_NE(std::string::npos, ReadText(saved).find("road/2.mp3"));
}

TEST_F(GUIWindowMusicPlaylistTest, TheEditorBuildsAPlaylistApartFromThePlayer)
{
  AddAlbum("Road", {"music/road/1.mp3", "music/road/2.mp3", "music/road/3.mp3"});
  // Neither the now-playing list nor the editor becomes the window Music
  // opens: neither leads on to the library.
  CSettings::Get().SetInt(CSettings::SETTING_ZEZOVOD_STARTWINDOW, WindowMusicLibrary);
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(WindowMusicLibrary, CSettings::Get().GetInt(CSettings::SETTING_ZEZOVOD_STARTWINDOW));
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().ActivateWindow(WindowMusicPlaylistEditor,
                                                    std::vector<std::string>{"newplaylist://"});
  }
  ASSERT_TRUE(m_editor->IsActive());
  EXPECT_EQ(WindowMusicLibrary, CSettings::Get().GetInt(CSettings::SETTING_ZEZOVOD_STARTWINDOW));
  EXPECT_EQ(0, m_editor->Playlist().Size());
  EXPECT_EQ("", m_editor->Loaded());

  // The root: files, library and music videos; nothing to add from there.
  EXPECT_EQ((std::vector<std::string>{"files://", "musicdb://", "videodb://musicvideos/"}),
            Paths(m_editor->Listing()));
  EXPECT_EQ((std::vector<unsigned int>{37}), Menu(*m_editor, 0));

  // An album queued from the library goes to the edited list only.
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    ASSERT_TRUE(m_editor->Update("musicdb://albums/", true));
    int album = -1;
    // The listing may also hold the entry for the parent folder, so that one is passed over. If no
    // album is found the index stays -1 and the ASSERT ends the test before it is used.
    for (int i = 0; i < m_editor->Listing().Size(); ++i)
    {
      if (!m_editor->Listing().Get(i)->IsParentFolder())
        album = i;
    }
    ASSERT_GE(album, 0);
    EXPECT_EQ((std::vector<unsigned int>{39, 37}), Menu(*m_editor, album));
    m_editor->OnQueueItem(album);
  }
  const std::string road = m_root.Path("music/road/");
  // One queued album arrives as its three songs, and the player's queue stays empty.
  ASSERT_EQ(3, m_editor->Playlist().Size());
  EXPECT_TRUE(MusicPlaylist().empty());
  EXPECT_EQ("3 songs", Text(*m_editor, 101));
  EXPECT_EQ("01. Band - Road 1", m_editor->Playlist().Get(0)->GetLabel());

  // Moves and deletes on control 100; the edges do nothing.
  const auto onList = [this](int index, int action) {
    // The two messages name window and control in opposite order: the selection is sent by the
    // window to control 100, the click comes from control 100 to the window. The selection has to
    // go first, because the click acts on the selected entry.
    Send(*m_editor, CGUIMessage(GuiMsgItemSelect, WindowMusicPlaylistEditor, 100, index));
    Send(*m_editor, CGUIMessage(GuiMsgClicked, 100, WindowMusicPlaylistEditor, action));
  };
  const auto titles = [this] {
    std::vector<std::string> out;
    for (int i = 0; i < m_editor->Playlist().Size(); ++i)
      out.push_back(m_editor->Playlist().Get(i)->GetMusicInfoTag()->GetTitle());
    return out;
  };
  onList(0, ActionMoveItemUp);
  onList(2, ActionMoveItemDown);
  EXPECT_EQ((std::vector<std::string>{"Road 1", "Road 2", "Road 3"}), titles());
  // Entry 0 changes places with entry 1, giving Road 2, Road 1, Road 3; deleting index 2 then
  // takes Road 3. The saved file must show this edited order, not the album's.
  onList(0, ActionMoveItemDown);
  EXPECT_EQ((std::vector<std::string>{"Road 2", "Road 1", "Road 3"}), titles());
  onList(2, ActionDeleteItem);
  EXPECT_EQ((std::vector<std::string>{"Road 2", "Road 1"}), titles());
  EXPECT_EQ("2 songs", Text(*m_editor, 101));

  // Saving proposes nothing the first time, the name just given the next.
  m_keyboard->entry = "drive";
  EXPECT_TRUE(Click(WindowMusicPlaylistEditor, 7));
  EXPECT_EQ("", m_keyboard->proposed);
  const std::string saved = MusicPlaylists() + "/drive.m3u";
  ASSERT_TRUE(fs::exists(saved));
  PLAYLIST::CPlayListM3U reader;
  ASSERT_TRUE(reader.Load(saved));
  ASSERT_EQ(2, reader.size());
  EXPECT_EQ(road + "2.mp3", reader[0]->GetPath());
  EXPECT_EQ(road + "1.mp3", reader[1]->GetPath());
  // The second save meets the drive.m3u written by the first, so the question about replacing it
  // comes up and needs a yes.
  Answer(11);
  EXPECT_TRUE(Click(WindowMusicPlaylistEditor, 7));
  m_frames.onFrame = nullptr;
  EXPECT_EQ("drive", m_keyboard->proposed);

  // Clearing empties the list; its count shows until the next change.
  EXPECT_TRUE(Click(WindowMusicPlaylistEditor, 8));
  EXPECT_EQ(0, m_editor->Playlist().Size());
  EXPECT_EQ("2 songs", Text(*m_editor, 101));

  // Loading the saved file brings its entries back; a file that cannot
  // be listed changes nothing.
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_editor->LoadPlaylist(saved);
    EXPECT_EQ((std::vector<std::string>{road + "2.mp3", road + "1.mp3"}),
              Paths(m_editor->Playlist()));
    EXPECT_EQ(saved, m_editor->Loaded());
    m_editor->LoadPlaylist(MusicPlaylists() + "/missing.m3u");
  }
  EXPECT_EQ(2, m_editor->Playlist().Size());
  EXPECT_EQ(saved, m_editor->Loaded());
  EXPECT_EQ("2 songs", Text(*m_editor, 101));
}

TEST_F(GUIWindowMusicPlaylistTest, LoadingIsBoundedForSelfNamingAndHugePlaylists)
{
  fs::create_directories(MusicPlaylists());
  const std::string self = MusicPlaylists() + "/self.m3u";
  // The file lists itself before a real song. The song must still be loaded, so the entry naming
  // the file is skipped and the rest is read on.
  std::ofstream(self) << "#EXTM3U\n" << self << "\n/music/0.mp3\n";
  const std::string huge = MusicPlaylists() + "/huge.m3u";
  {
    // The block closes the stream, so the whole file is on disk before it is loaded.
    std::ofstream out(huge);
    out << "#EXTM3U\n";
    for (int i = 0; i < 100000; ++i)
      out << "/music/" << i << ".mp3\n";
  }
  ASSERT_NO_FATAL_FAILURE(Open(WindowMusicPlaylistEditor));
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_editor->LoadPlaylist(self);
  }
  EXPECT_EQ((std::vector<std::string>{"/music/0.mp3"}), Paths(m_editor->Playlist()))
      << "never followed into itself";

  // The tags of a huge list load under the progress dialog: the screen
  // keeps drawing and the user can stop it.
  int frames = 0;
  // Frames are counted while the progress dialog is up, and the third one presses its stop button,
  // once. The hook runs in the middle of LoadPlaylist and refers to the local frames, so it must
  // be cleared before this test returns.
  m_frames.onFrame = [this, &frames](int) {
    if (m_progress->IsDialogRunning() && ++frames == 3)
      Click(m_progress->GetID(), 10);
  };
  const auto start = std::chrono::steady_clock::now();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_editor->LoadPlaylist(huge);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  m_frames.onFrame = nullptr;
  EXPECT_GE(frames, 3);
  // Stopping ends the reading of tags but not the load: the entries are all kept and counted.
  EXPECT_EQ(100000, m_editor->Playlist().Size());
  EXPECT_EQ("100000 songs", Text(*m_editor, 101));
  // The limit covers reading 100000 lines and the stopped tag loading together, measured with a
  // clock that does not jump when the system time is changed.
  EXPECT_LT(took, std::chrono::seconds(20));
}

} // namespace
