// The video playlist window over the playlist player's video queue, listed
// through playlistvideo://.
#include "video/windows/GUIWindowVideoPlaylist.h"

#include "gui/controls/GUIButtonControl.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIKeyboard.h"
#include "gui/engine/GUIWindowManager.h"
#include "input/lib/Action.h"
#include "playlists/PlaylistDirectory.h"
#include "playlists/smart/SmartPlaylistsWiring.h"
#include "settings/MediaSettings.h"
#include "video/VideoInfoTag.h"
#include "video/windows/test/VideoWindowTestFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using videowindowstest::CTypingKeyboard;
using videowindowstest::VideoWindowTest;

// Opens up the window's menu, move, remove and play methods so that tests can call them with exact
// indices, including ones no click could produce.
class CVideoPlaylistAccess : public CGUIWindowVideoPlaylist
{
public:
  using CGUIWindowVideoPlaylist::GetContextButtons;
  using CGUIWindowVideoPlaylist::MoveEntry;
  using CGUIWindowVideoPlaylist::MovePlaylistEntry;
  using CGUIWindowVideoPlaylist::OnContextButton;
  using CGUIWindowVideoPlaylist::OnPlayMedia;
  using CGUIWindowVideoPlaylist::RemovePlaylistEntry;

  CFileItemList& Listing() { return *m_vecItems; }
  CGUIViewControl& View() { return m_viewControl; }
  // Holds the index of the entry picked for a move, or -1 when no move is under way.
  int MoveSource() const { return m_moveSourceIndex; }
};

// The player's video queue is the source and the window lists it. Most tests therefore change one
// side and compare both, VideoPlaylist() for the queue and ListedPaths() for the window.
class GUIWindowVideoPlaylistTest : public VideoWindowTest
{
protected:
  void SetUp() override
  {
    VideoWindowTest::SetUp();
    if (HasFatalFailure())
      return;
    XFILE::CPlaylistDirectory::Register();
    // A minimal skin with just the controls the tests use, written before the window is first
    // activated. Control 50 is the list; its 600 high area holds 15 rows of 40, more than the
    // longest queue made by Queue().
    WriteWindow("MyVideoPlaylist.xml", R"(<controls>
        <control type="button" id="2"/><control type="button" id="3"/>
        <control type="button" id="4"/><control type="label" id="12"/>
        <control type="togglebutton" id="20"/><control type="button" id="21"/>
        <control type="button" id="22"/><control type="button" id="23"/>
        <control type="button" id="24"/><control type="button" id="25"/>
        <control type="button" id="26"/>
        <control type="list" id="50"><width>800</width><height>600</height>
          <itemlayout width="800" height="40"/><focusedlayout width="800" height="40"/>
        </control>
      </controls>)");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_window = new CVideoPlaylistAccess());
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
    manager.Add(m_keyboard = new CTypingKeyboard());
    manager.ActivateWindow(WindowHome);
  }

  void TearDown() override
  {
    PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
    // The player is a singleton, so shuffle and repeat set by one test would otherwise still be on
    // in the next.
    player.SetShuffle(PLAYLIST::PlaylistVideo, false);
    player.SetRepeat(PLAYLIST::PlaylistVideo, PLAYLIST::RepeatOff);
    VideoWindowTest::TearDown();
  }

  // Films /films/0.mkv ... labelled "Film 0" ...
  void Queue(int count)
  {
    // Entries are appended and numbered from 0 on each call, so a second call without clearing
    // first would repeat the same paths. An open window does not show them until it gets the
    // change message.
    for (int i = 0; i < count; ++i)
    {
      auto item = std::make_shared<CFileItem>("/films/" + std::to_string(i) + ".mkv", false);
      item->SetLabel("Film " + std::to_string(i));
      PLAYLIST::CPlayListPlayer::GetInstance().Add(PLAYLIST::PlaylistVideo, item);
    }
  }

  void Open()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().ActivateWindow(WindowVideoPlaylist);
    ASSERT_TRUE(m_window->IsActive());
  }

  // The entry at index plays from the video playlist.
  void Playing(int index)
  {
    // Sets up the state of playback without starting anything: the current playlist, its current
    // index and the flag that a video is playing.
    PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
    player.SetCurrentPlaylist(PLAYLIST::PlaylistVideo);
    player.SetCurrentSong(index);
    playingVideo = true;
  }

  void Send(int message)
  {
    // The message goes straight to the window under the graphics lock, so its effect can be
    // checked as soon as this returns.
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage msg(message, 0, WindowVideoPlaylist);
    m_window->OnMessage(msg);
  }

  // Films({0, 2, 1}) stands for the paths of those three films in that order, which keeps expected
  // orders short.
  std::vector<std::string> Films(std::initializer_list<int> numbers) const
  {
    std::vector<std::string> paths;
    for (int n : numbers)
      paths.push_back("/films/" + std::to_string(n) + ".mkv");
    return paths;
  }

  std::vector<std::string> ListedPaths() const
  {
    std::vector<std::string> paths;
    for (int i = 0; i < m_window->Listing().Size(); ++i)
      paths.push_back(m_window->Listing().Get(i)->GetPath());
    return paths;
  }

  // A control that does not exist counts as disabled. A check that expects false therefore also
  // proves that the control is there.
  bool Disabled(int control) const
  {
    const CGUIControl* found = m_window->GetControl(control);
    return found == nullptr || found->IsDisabled();
  }

  // The cast gives null both for a missing control and for one that is not a button, and either
  // counts as not selected.
  bool Selected(int control) const
  {
    const auto* button = dynamic_cast<const CGUIButtonControl*>(m_window->GetControl(control));
    return button != nullptr && button->IsSelected();
  }

  // Returns the button ids in the order the window added them, so the tests check the order of the
  // menu as well as its content.
  std::vector<unsigned int> Menu(int index)
  {
    CContextMenuButtons buttons;
    m_window->GetContextButtons(index, buttons);
    return Ids(buttons);
  }

  int Current() const { return PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentSong(); }

  // Reads the settings file from disk rather than from memory, to prove that a change was saved. A
  // missing file gives an empty string, so the search for a value in it fails.
  std::string SavedSettings() const
  {
    std::ifstream in(m_root.Path("master/guisettings.xml"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  CVideoPlaylistAccess* m_window = nullptr;
  CTypingKeyboard* m_keyboard = nullptr;
};

TEST_F(GUIWindowVideoPlaylistTest, AnEmptyPlaylistFocusesViewAsAndDisablesItsButtons)
{
  Open();
  // With nothing to list, focus goes to control 2, which stays usable while buttons 20 to 26 are
  // disabled.
  EXPECT_EQ(2, m_window->GetFocusedControlID());
  for (int control = 20; control <= 26; ++control)
    EXPECT_TRUE(Disabled(control)) << control;

  // Entries queued while the window is open show after the change message;
  // next and previous only while a video of this playlist plays.
  Queue(3);
  Send(GuiMsgPlaylistChanged);
  EXPECT_EQ(Films({0, 1, 2}), ListedPaths());
  for (int control : {20, 21, 22, 23, 26})
    EXPECT_FALSE(Disabled(control)) << control;
  EXPECT_TRUE(Disabled(24));
  EXPECT_TRUE(Disabled(25));
  Playing(0);
  // The buttons are worked out again when the message arrives, so the new playing state needs a
  // second one.
  Send(GuiMsgPlaylistChanged);
  EXPECT_FALSE(Disabled(24));
  EXPECT_FALSE(Disabled(25));
}

// A file a share marks hidden and a queued playlist file stay entries of
// their own: the list's positions are the queue's, which moves and deletes
// go by.
TEST_F(GUIWindowVideoPlaylistTest, EveryQueueEntryIsListedInItsPlace)
{
  Queue(1);
  auto hidden = std::make_shared<CFileItem>("/films/.secret.mkv", false);
  hidden->SetProperty("file:hidden", true);
  const std::string list = m_root.Path("mix.m3u");
  // The temporary stream is closed at the end of this statement, so the playlist file is complete
  // on disk before the window lists the queue.
  std::ofstream(list) << "/films/7.mkv\n/films/8.mkv\n";
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  player.Add(PLAYLIST::PlaylistVideo, hidden);
  player.GetPlaylist(PLAYLIST::PlaylistVideo).Add(std::make_shared<CFileItem>(list, false));
  Open();
  EXPECT_EQ((std::vector<std::string>{"/films/0.mkv", "/films/.secret.mkv", list}), ListedPaths());
  ASSERT_EQ(3, m_window->Listing().Size());
  // The playlist file must stay a plain entry. As a folder, or expanded into its two films, it
  // would shift the positions behind it.
  EXPECT_FALSE(m_window->Listing().Get(2)->m_bIsFolder);
}

TEST_F(GUIWindowVideoPlaylistTest, OpeningSelectsThePlayingEntry)
{
  Queue(4);
  // Playback is set up before opening, because the selection under test is the one made when the
  // window opens.
  Playing(2);
  Open();
  EXPECT_EQ(2, m_window->View().GetSelectedItem());
}

TEST_F(GUIWindowVideoPlaylistTest, MovesKeepThePlayingEntryCurrent)
{
  struct Case
  {
    const char* name;
    int index;
    int action;
    bool moved;
    std::vector<std::string> order;
    int current;
  };
  // Film 2 plays at index 2. Moving entry 1 down swaps it with film 2, which then sits at index 1,
  // so the current index must follow. A swap of entries 0 and 1 leaves it at 2. Moves past either
  // end and a negative index are refused and change nothing.
  const Case cases[] = {
      {"the entry above the playing one down", 1, ActionMoveItemDown, true, Films({0, 2, 1, 3}), 1},
      {"the playing entry up", 2, ActionMoveItemUp, true, Films({0, 2, 1, 3}), 1},
      {"the playing entry down", 2, ActionMoveItemDown, true, Films({0, 1, 3, 2}), 3},
      {"an entry away from it", 0, ActionMoveItemDown, true, Films({1, 0, 2, 3}), 2},
      {"the first entry up", 0, ActionMoveItemUp, false, Films({0, 1, 2, 3}), 2},
      {"the last entry down", 3, ActionMoveItemDown, false, Films({0, 1, 2, 3}), 2},
      {"a negative index", -1, ActionMoveItemDown, false, Films({0, 1, 2, 3}), 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Queue() appends, so the queue is emptied first to start each case from the same four films.
    PLAYLIST::CPlayListPlayer::GetInstance().ClearPlaylist(PLAYLIST::PlaylistVideo);
    Queue(4);
    Playing(2);
    Open();
    CScopedLock lock(CGraphicContext::GetInstance());
    EXPECT_EQ(c.moved, m_window->MovePlaylistEntry(c.index, c.action, true));
    EXPECT_EQ(c.order, VideoPlaylist());
    EXPECT_EQ(c.order, ListedPaths()) << "the listing follows the playlist";
    EXPECT_EQ(c.current, Current());
  }
}

TEST_F(GUIWindowVideoPlaylistTest, TheMoveKeysAndAMultiStepMove)
{
  Queue(4);
  Open();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_window->View().SetSelectedItem(3);
    // The key acts on the focused list's selected row, so the view needs both the selection and
    // the focus.
    m_window->View().SetFocused();
  }
  EXPECT_TRUE(Act(WindowVideoPlaylist, ActionMoveItemUp));
  EXPECT_EQ(Films({0, 1, 3, 2}), VideoPlaylist());
  EXPECT_TRUE(Act(WindowVideoPlaylist, ActionParentDir)) << "swallowed";

  // "Move item" on 3, then "move item here" on 0: one step at a time.
  ASSERT_TRUE(m_window->OnContextButton(2, 31));
  EXPECT_EQ(2, m_window->MoveSource());
  // While a move is under way the menu shrinks to 32 and 33. On the picked entry itself 32 is
  // missing, since dropping it there would do nothing.
  EXPECT_EQ((std::vector<unsigned int>{32, 33}), Menu(0));
  EXPECT_EQ((std::vector<unsigned int>{33}), Menu(2)) << "not onto itself";
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // Film 3 travels from index 2 to 0 in two swaps: {0, 1, 3, 2}, {0, 3, 1, 2}, {3, 0, 1, 2}. One
    // direct swap of the two ends would give {3, 1, 0, 2} instead.
    ASSERT_TRUE(m_window->OnContextButton(0, 32));
  }
  EXPECT_EQ(Films({3, 0, 1, 2}), VideoPlaylist());
  // Finishing the move clears the picked index, so the next menu is the normal one again.
  EXPECT_EQ(-1, m_window->MoveSource());
}

TEST_F(GUIWindowVideoPlaylistTest, ThePlayingEntryStays)
{
  Queue(3);
  Playing(1);
  Open();
  // Button 34 is missing on the first entry and 35 on the last, as there is nowhere to move to.
  // Button 3 is missing on the playing entry alone.
  EXPECT_EQ((std::vector<unsigned int>{6, 34, 35, 31}), Menu(1)) << "no remove";
  EXPECT_EQ((std::vector<unsigned int>{6, 35, 31, 3}), Menu(0));
  EXPECT_EQ((std::vector<unsigned int>{6, 34, 31, 3}), Menu(2));

  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_window->View().SetSelectedItem(1);
    // The delete key reaches the window as a click from list 50 with the action as its parameter,
    // so this takes the same way in as the user's key.
    CGUIMessage del(GuiMsgClicked, 50, WindowVideoPlaylist, ActionDeleteItem);
    m_window->OnMessage(del);
  }
  EXPECT_EQ(Films({0, 1, 2}), VideoPlaylist()) << "delete on the playing entry does nothing";

  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // The removed entry lies below the playing one, so both the selection and the current index
    // stay at 1.
    m_window->RemovePlaylistEntry(2);
  }
  EXPECT_EQ(Films({0, 1}), VideoPlaylist());
  EXPECT_EQ(1, m_window->View().GetSelectedItem());
  EXPECT_EQ(1, Current());
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // Two entries are left, so valid indices are 0 and 1, and 5 must be ignored.
    m_window->RemovePlaylistEntry(5);
  }
  EXPECT_EQ(Films({0, 1}), VideoPlaylist()) << "out of range";
}

TEST_F(GUIWindowVideoPlaylistTest, RepeatCyclesOffAllOne)
{
  Queue(2);
  Open();
  EXPECT_EQ("#595", Text(*m_window, 26));
  struct Step
  {
    PLAYLIST::RepeatState mode;
    const char* label;
    bool saved;
  };
  // Each click goes one step on: off, all, one, and back to off. The saved setting is a plain yes
  // or no, and only "all" counts as yes, so repeating one entry is stored as false.
  for (const Step& s :
       {Step{PLAYLIST::RepeatAll, "#597", true}, Step{PLAYLIST::RepeatOne, "#596", false},
        Step{PLAYLIST::RepeatOff, "#595", false}})
  {
    SCOPED_TRACE(s.label);
    Click(WindowVideoPlaylist, 26);
    EXPECT_EQ(s.mode, PLAYLIST::CPlayListPlayer::GetInstance().GetRepeat(PLAYLIST::PlaylistVideo));
    EXPECT_EQ(s.label, Text(*m_window, 26));
    EXPECT_EQ(s.saved, CMediaSettings::Get().DoesVideoPlaylistRepeat());
    // The file is read again after every click, so the setting has to be written at once and not
    // only at exit.
    const std::string settings = SavedSettings();
    EXPECT_NE(std::string::npos,
              settings.find(s.saved ? "<repeat>true</repeat>" : "<repeat>false</repeat>"))
        << settings;
  }
}

TEST_F(GUIWindowVideoPlaylistTest, ShuffleOnAndOffRestoresTheOrder)
{
  // Twelve entries make the check for a changed order meaningful: an even shuffle would leave them
  // as they were about once in 479 million times.
  Queue(12);
  Playing(5);
  Open();
  const std::vector<std::string> inOrder = VideoPlaylist();

  Click(WindowVideoPlaylist, 20);
  EXPECT_TRUE(PLAYLIST::CPlayListPlayer::GetInstance().IsShuffled(PLAYLIST::PlaylistVideo));
  EXPECT_TRUE(Selected(20));
  EXPECT_NE(inOrder, VideoPlaylist());
  EXPECT_EQ(VideoPlaylist(), ListedPaths());
  // Shuffling may give the playing film another index, so it is checked by path, not by number.
  EXPECT_EQ("/films/5.mkv", VideoPlaylist()[Current()]) << "the playing entry stays current";
  EXPECT_TRUE(CMediaSettings::Get().IsVideoPlaylistShuffled());
  EXPECT_NE(std::string::npos, SavedSettings().find("<shuffle>true</shuffle>"));

  Click(WindowVideoPlaylist, 20);
  EXPECT_FALSE(Selected(20));
  // Switching shuffle off must bring back the exact order from before, and with it index 5 for the
  // playing film.
  EXPECT_EQ(inOrder, VideoPlaylist());
  EXPECT_EQ(5, Current());
  EXPECT_FALSE(CMediaSettings::Get().IsVideoPlaylistShuffled());
  EXPECT_NE(std::string::npos, SavedSettings().find("<shuffle>false</shuffle>"));
}

TEST_F(GUIWindowVideoPlaylistTest, PartyModeKeepsEntriesBelowThePlayingOne)
{
  // Party mode picks its entries through smart playlists, so their services are connected before
  // it is enabled.
  WireSmartPlaylists();
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    // Two clips more than the queue depth, so there is more in the library than the queue needs at
    // one time.
    for (int i = 1; i <= CPartyModeManager::QueueDepth + 2; ++i)
    {
      CVideoInfoTag tag;
      tag.m_strTitle = "Clip " + std::to_string(i);
      tag.EditArtist() = {"Band"};
      ASSERT_GT(
          db.SetDetailsForMusicVideo(MakeFile("mv/clip" + std::to_string(i) + ".mkv"), tag, {}), 0);
    }
    // The handle is closed before party mode starts to read the library.
    db.Close();
  }
  ASSERT_TRUE(CPartyModeManager::GetInstance().Enable(PartyModeContext::Video));
  Playing(0);
  Open();
  ASSERT_GE(m_window->Listing().Size(), 3);
  // Nothing is moved above the playing entry, which is neither moved nor
  // removed.
  EXPECT_EQ((std::vector<unsigned int>{6, 35, 61, 55}), Menu(0));
  // Entry 1 lacks 34, since one step up would put it above the playing entry. Entry 2 can go up to
  // index 1 and so has both directions.
  EXPECT_EQ((std::vector<unsigned int>{6, 35, 31, 3, 61, 55}), Menu(1));
  EXPECT_EQ((std::vector<unsigned int>{6, 34, 35, 31, 3, 61, 55}), Menu(2));
  ASSERT_TRUE(m_window->OnContextButton(2, 31));
  EXPECT_EQ((std::vector<unsigned int>{33, 61, 55}), Menu(0));
  // The same limit holds for dropping a picked entry: 32 is offered on entry 1 but not on entry 0,
  // where the playing one is.
  EXPECT_EQ((std::vector<unsigned int>{32, 33, 61, 55}), Menu(1));
  ASSERT_TRUE(m_window->OnContextButton(1, 33));

  // Button 55 is present in party mode only, and choosing it ends that mode.
  ASSERT_TRUE(m_window->OnContextButton(1, 55));
  EXPECT_FALSE(CPartyModeManager::GetInstance().IsEnabled());
}

TEST_F(GUIWindowVideoPlaylistTest, SavingMakesTheNameLegal)
{
  Queue(3);
  Open();
  const std::string playlists = Path("playlists") + "/";
  CSettings::Get().SetString("system.playlistspath", playlists);
  // The slash and the colon are each replaced by an underscore, giving a_b_c.m3u. An unchanged
  // slash would be taken for a folder.
  m_keyboard->entry = "a/b:c";
  Click(WindowVideoPlaylist, 21);
  const std::string saved = playlists + "video/a_b_c.m3u";
  ASSERT_TRUE(std::filesystem::exists(saved));

  // The script drops blank lines and those starting with '#', then compares the rest with the
  // paths given as arguments. A mismatch raises an assertion error, so the exit code is not 0.
  const std::string command = "/usr/bin/python3 -c \"import sys\n"
                              "lines=[l for l in open(sys.argv[1]).read().splitlines()\n"
                              "       if l and not l.startswith('#')]\n"
                              "assert lines==sys.argv[2:], lines\" '" +
                              saved + "' /films/0.mkv /films/1.mkv /films/2.mkv";
  EXPECT_EQ(0, std::system(command.c_str()));

  // A cancelled keyboard writes nothing.
  std::filesystem::remove(saved);
  m_keyboard->entry.clear();
  Click(WindowVideoPlaylist, 21);
  // The whole folder must be empty, so a file saved under some other name would be noticed too.
  // That is why the first file was removed beforehand.
  EXPECT_TRUE(std::filesystem::is_empty(playlists + "video"));
}

TEST_F(GUIWindowVideoPlaylistTest, ClearingEmptiesAndStopsThePlaylist)
{
  Queue(3);
  Playing(1);
  Open();
  Click(WindowVideoPlaylist, 22);
  EXPECT_TRUE(VideoPlaylist().empty());
  EXPECT_EQ(0, m_window->Listing().Size());
  // The cleared queue was the one playing, so the player must also let go of it and be left with
  // no current playlist.
  EXPECT_EQ(PLAYLIST::PlaylistNone, PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentPlaylist());
  // Clearing disables the button that was just clicked, so focus has to move to a control that
  // still works.
  EXPECT_EQ(2, m_window->GetFocusedControlID());
  for (int control = 20; control <= 26; ++control)
    EXPECT_TRUE(Disabled(control)) << control;
}

TEST_F(GUIWindowVideoPlaylistTest, PlayingFromTheWindow)
{
  Queue(3);
  Open();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_window->View().SetSelectedItem(1);
  }
  // Emptying the record first means that the single entry found below comes from this click.
  played.clear();
  Click(WindowVideoPlaylist, 23);
  ASSERT_EQ(1u, played.size());
  EXPECT_EQ("/films/1.mkv", played[0].path);
  EXPECT_EQ(PLAYLIST::PlaylistVideo, PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentPlaylist());
  EXPECT_EQ(1, Current());

  // A resume asked for in the listing reaches the player.
  const CFileItemPtr listed = m_window->Listing().Get(2);
  // The offset of -1 asks for a resume and is no position in itself. It must arrive at the player
  // unchanged, together with a resume point at 42 of 100 seconds to go by.
  listed->m_startOffset = -1;
  listed->GetVideoInfoTag()->EditResumePoint().timeInSeconds = 42.0;
  listed->GetVideoInfoTag()->EditResumePoint().totalTimeInSeconds = 100.0;
  played.clear();
  CScopedLock lock(CGraphicContext::GetInstance());
  EXPECT_TRUE(m_window->OnPlayMedia(2));
  ASSERT_EQ(1u, played.size());
  EXPECT_EQ("/films/2.mkv", played[0].path);
  EXPECT_EQ(-1, played[0].startOffset);
  // The queue has three entries, so 3 is the first index past the end.
  EXPECT_FALSE(m_window->OnPlayMedia(3)) << "out of range";
}

} // namespace
