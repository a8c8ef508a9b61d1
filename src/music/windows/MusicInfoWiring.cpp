/*
 * Fills two slots of the music windows' service table in a single update. A request for an item's
 * information is passed to a music window object, and a scraper choice goes to the content
 * settings dialog. Windows are looked up when a request arrives, not at wiring time, so the wiring
 * can run before they exist.
 */
#include "music/windows/MusicInfoWiring.h"

#include "addons/scrapers/Scraper.h"
#include "core/Log.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "music/windows/GUIWindowMusicBase.h"
#include "music/windows/MusicWindowsServices.h"
#include "paths/URL.h"
#include "settings/windows/GUIDialogContentSettings.h"
#include "video/database/VideoDatabase.h"

void WireMusicInfoDialogs()
{
  CServiceStore<MusicWindowsServices>::Update([](MusicWindowsServices& music) {
    music.showInfo = [](const CFileItem& item) {
      CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
      auto* window = dynamic_cast<CGUIWindowMusicBase*>(
          manager.GetWindow(manager.GetActiveWindow()));
      // The cast also gives null when the active window is of another kind, so this fallback
      // covers that case too.
      if (window == nullptr)
        window = manager.GetWindow<CGUIWindowMusicBase>(WindowMusicLibrary);
      if (window == nullptr)
      {
        CLog::Log(LOGINFO, "WireMusicInfoDialogs: no music window for %s",
                  CURL::GetRedacted(item.GetPath()).c_str());
        return;
      }
      window->OnItemInfo(item);
    };
    // Music nodes have no scan options; the dialog's record is dropped.
    music.showContentSettings = [](ADDON::ScraperPtr& scraper, int content) {
      ScanSettings settings;
      return CGUIDialogContentSettings::Show(scraper, settings, content);
    };
  });
}
