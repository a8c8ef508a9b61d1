#include "music/windows/MusicInfoWiring.h"

#include "core/Log.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "music/windows/GUIWindowMusicBase.h"
#include "music/windows/MusicWindowsServices.h"
#include "paths/URL.h"

void WireMusicInfoDialogs()
{
  CServiceStore<MusicWindowsServices>::Update([](MusicWindowsServices& music) {
    music.showInfo = [](const CFileItem& item) {
      CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
      auto* window = dynamic_cast<CGUIWindowMusicBase*>(
          manager.GetWindow(manager.GetActiveWindow()));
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
  });
}
