/*
 * Connects other libraries to this one by storing small functions in shared service tables, so
 * that they can ask for a listing's property, a view database or a settings level without naming
 * the classes that answer. WireWindows itself asks nothing: a stored function runs when its slot
 * is called, and looks up the window, the settings or the player at that moment. The creator of
 * the programs window's view state goes to CGUIViewState's own registry instead of a table. A slot
 * this function leaves alone, such as canWriteSources, keeps its default or what another wiring
 * function gave it.
 */
#include "windows/WindowsWiring.h"

#include "database/DatabaseServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoWindowServices.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "windows/GUIMediaWindow.h"
#include "windows/GUIViewStateWindowPrograms.h"
#include "windows/RecentlyAddedJob.h"
#include "windows/TopWindowsServices.h"
#include "windows/ViewDatabase.h"
#include "windows/ViewStateSettings.h"
#include "windows/WindowsServices.h"

#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "windows/MediaWindowServices.h"
#include <memory>

// The database manager creates and upgrades the view-mode database; the
// lock checks read the settings level the view-state settings keep; the
// factory makes the view states of this library's windows; the view states
// ask the play queue, which lives for the whole process, what plays; the
// home window's recently-added job reads both libraries.
void WireWindows()
{
  CServiceStore<GUIInfoWindowServices>::Update([](GUIInfoWindowServices& info) {
    info.containerProperty = [](int id, const std::string& key) {
      CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
      // Id 0 stands for the focused window. The cast gives null both for no window and for a
      // window of another class, so either case ends in an empty string.
      const auto* media = dynamic_cast<const CGUIMediaWindow*>(
          windows.GetWindow(id != 0 ? id : windows.GetFocusedWindow()));
      return media != nullptr ? media->CurrentDirectory().GetProperty(key).asString()
                              : std::string();
    };
  });
  CServiceStore<MediaWindowServices>::Update([](MediaWindowServices& windows) {
    windows.isNetworkUp = [] {
      const auto network = NETWORK::GetNetwork();
      // No network object counts as up, so a missing network layer does not hold back a listing.
      return !network || network->IsAvailable();
    };
  });
  CGUIViewState::RegisterCreator(ViewStateClass::WindowPrograms,
                                 [](int, const CFileItemList& items) -> CGUIViewState* {
                                   return new CGUIViewStateWindowPrograms(items);
                                 });
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createViewDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<CViewDatabase>();
    };
  });
  CServiceStore<GUIPasswordServices>::Update([](GUIPasswordServices& password) {
    password.getSettingLevel = [] {
      // Created() does not build the settings, so a question asked too early gets 0, where a newly
      // built instance would say 1.
      const CViewStateSettings* settings = CViewStateSettings::Created();
      return settings != nullptr ? settings->GetSettingLevel() : 0;
    };
    password.setSettingLevel = [](int level) {
      // A level set before the instance exists is dropped.
      if (CViewStateSettings* settings = CViewStateSettings::Created())
        settings->SetSettingLevel(level);
    };
  });
  CServiceStore<TopWindowsServices>::Update([](TopWindowsServices& top) {
    top.createRecentlyAddedJob = [](int flags) -> CJob* {
      return new CRecentlyAddedJob(static_cast<uint32_t>(flags));
    };
  });
  CServiceStore<WindowsServices>::Update([](WindowsServices& views) {
    views.getCurrentPlaylist = [] {
      return PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentPlaylist();
    };
    views.isPlaylist = [](const CFileItem& item) {
      return PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item);
    };
  });
}
