/*
 * Drives a video window with no real player behind it. SetUp loads the settings, runs the wiring
 * functions, writes two window files and fills service slots with lambdas that work on the
 * fixture's own members. A test sets choices, paused, playingVideo or speed before it acts, and
 * reads played and menus afterwards. TearDown empties the player and party mode, then destroys the
 * windows, then closes the databases; the settings folder goes later, with the members.
 */
#pragma once

// A video window over folders and a video library made in a folder of the
// test's own, with the program's wiring of the GUI, the windows, the video
// library and its view states; the application's player and the
// context-menu choice are scripted.

#include "core/LocalizedStringServices.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIKeyboard.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistPlayerServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/ScopedServices.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/windows/VideoViewStatesWiring.h"
#include "video/windows/VideoWindowsServices.h"
#include "video/windows/test/LoadedSettings.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace videowindowstest
{

using Rows = std::vector<std::vector<std::string>>;

// The on-screen keyboard, typing one entry (empty: cancelled).
class CTypingKeyboard : public CGUIDialog, public CGUIKeyboard
{
public:
  CTypingKeyboard() : CGUIDialog(WindowDialogKeyboard, "") {}
  ~CTypingKeyboard() override { StopIdleTimer(true); }
  bool RunInput(OnKeyTypedCallback, const std::string&, std::string& typed, const std::string&,
                bool) override
  {
    // An empty entry overwrites typed too, so a caller has to go by the result and not by the text
    // it finds there.
    typed = entry;
    return !entry.empty();
  }
  void Cancel() override {}
  int GetWindowId() const override { return GetID(); }
  bool SetText(const std::string&, bool) override { return false; }

  std::string entry;
};

// What one playFile call was given, copied out during the call. CGUIMediaWindow::OnPlayMedia turns
// a start offset of -1 into 0 once playFile has returned, so the item itself would show 0
// afterwards.
struct Played
{
  std::string path;
  int startOffset = 0;
  int partNumber = 1;
  std::string original;
};

class VideoWindowTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    m_settings.Load();
    // A fatal assertion inside Load leaves just Load, so SetUp has to stop by itself before it
    // wires services to settings that did not load.
    if (HasFatalFailure())
      return;
    CAdvancedSettings::GetInstance().Initialize();
    WireSettings();
    WireWindows();
    WireVideo();
    WireVideoDatabase();
    WireVideoViewStates();
    CDatabaseManager::GetInstance().Initialize(false);

    // The ids are those the media window looks up: 2, 3 and 4 for view and sorting, 12 for the
    // item count. No views element is given, so list 50 becomes a view by its id, which lies
    // between 50 and 59. Button 2 is a plain button, so a click on it steps to the next view.
    WriteWindow("MyVideoNav.xml", R"(<controls>
        <control type="button" id="2"/><control type="button" id="3"/>
        <control type="button" id="4"/><control type="button" id="8"/>
        <control type="button" id="10"/><control type="label" id="12"/>
        <control type="button" id="14"/><control type="label" id="15"/>
        <control type="button" id="16"/><control type="button" id="20"/>
        <control type="list" id="50"><width>800</width><height>600</height>
          <itemlayout width="800" height="40"/><focusedlayout width="800" height="40"/>
        </control>
      </controls>)");
    WriteWindow("Home.xml", "<controls/>");

    m_strings.Update([](LocalizedStringServices& s) {
      s.getLocalizedString = [](uint32_t id) -> std::string {
        switch (id)
        {
          case 12022:
            return "Resume from %s";
          case 23051:
            return "Part %i";
          case 127:
            return "items";
          default:
            return "#" + std::to_string(id);
        }
      };
    });
    m_playback.Update([this](PlaylistPlayerServices& s) {
      s.playFile = [this](const CFileItem& item, bool) {
        played.push_back({item.GetPath(), item.m_startOffset, item.m_startPartNumber,
                          item.GetProperty("original_listitem_url").asString()});
        // 1 is the one answer that OnPlayMedia takes for a started file.
        return 1;
      };
      s.isPaused = [this] { return paused; };
    });
    m_video.Update([this](VideoWindowsServices& s) {
      s.isPlayingVideo = [this] { return playingVideo; };
      s.getPlaySpeed = [this] { return speed; };
    });
    m_menus.Update([this](ContextMenuServices& s) {
      s.showAndGetChoice = [this](const CContextMenuButtons& buttons) {
        menus.push_back(buttons);
        // Choices are used up from the front, one a menu, and a menu with none left counts as
        // cancelled. With choices holding just 6, the first menu answers 6 and the second -1.
        if (choices.empty())
          return -1;
        const int choice = choices.front();
        choices.erase(choices.begin());
        return choice;
      };
    });
  }

  void TearDown() override
  {
    // The player, party mode and the window manager are singletons that outlive the fixture, so
    // whatever a test leaves in them would reach the next one.
    PLAYLIST::CPlayListPlayer::GetInstance().Clear();
    PLAYLIST::CPlayListPlayer::GetInstance().Reset();
    PLAYLIST::CPlayListPlayer::GetInstance().SetCurrentPlaylist(PLAYLIST::PlaylistNone);
    if (CPartyModeManager::GetInstance().IsEnabled())
      CPartyModeManager::GetInstance().Disable();
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DeInitialize();
    manager.DestroyWindows();
    CDatabaseManager::GetInstance().Deinitialize();
    DialogTest::TearDown();
  }

  std::string Path(const std::string& relative) const { return m_root.Path(relative); }
  std::string Database() const { return m_root.Path("ZeVozora100.db"); }
  // Reads the database file directly and not through the video database class, so a test sees what
  // was really stored.
  Rows Sql(const std::string& sql) const { return dbtest::Sqlite3Rows(Database(), sql); }

  // A file of a few bytes; the windows never decode it.
  std::string MakeFile(const std::string& relative)
  {
    const std::string path = Path(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete when its
    // path is returned.
    std::ofstream(path) << "video";
    return path;
  }

  std::vector<std::string> VideoPlaylist() const
  {
    std::vector<std::string> paths;
    const PLAYLIST::CPlayList& list = PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(
        PLAYLIST::PlaylistVideo);
    for (int i = 0; i < list.size(); ++i)
      paths.push_back(list[i]->GetPath());
    return paths;
  }

  // Drops the labels but keeps the order, so a menu can be compared with a plain list of button
  // ids.
  static std::vector<unsigned int> Ids(const CContextMenuButtons& buttons)
  {
    std::vector<unsigned int> ids;
    for (const auto& [id, label] : buttons)
      ids.push_back(id);
    return ids;
  }

  // Declaration order matters: m_root refers to the folder m_settings owns and m_databases is
  // built on m_root, so m_settings must be made first and destroyed last.
  videowindowstest::CLoadedSettings m_settings;
  const testsupport::CTempFolder& m_root = m_settings.Root();
  dbtest::CScopedDatabaseFolder m_databases{m_root};
  testsupport::CScopedServices<PlaylistPlayerServices> m_playback;
  testsupport::CScopedServices<VideoWindowsServices> m_video;
  testsupport::CScopedServices<ContextMenuServices> m_menus;
  std::vector<Played> played;
  std::vector<CContextMenuButtons> menus;
  std::vector<int> choices;
  bool playingVideo = false;
  bool paused = false;
  float speed = 1.0f;
};

} // namespace videowindowstest
