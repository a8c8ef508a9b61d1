#include "playlists/PartyModeManager.h"

#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistPlayerServices.h"

CPartyModeManager& CPartyModeManager::GetInstance()
{
  static CPartyModeManager manager;
  return manager;
}

void CPartyModeManager::Disable()
{
  if (!m_enabled)
    return;
  m_enabled = false;
  Announce();
  CLog::Log(LOGINFO, "PARTY MODE MANAGER: Party mode disabled.");
}

void CPartyModeManager::Announce()
{
  if (!GetServices<PlaylistPlayerServices>()->isPlaying())
    return;
  CVariant data;
  data["player"]["playerid"] = static_cast<int64_t>(
      PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentPlaylist());
  data["property"]["partymode"] = m_enabled;
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Player, "vrin",
                                                             "OnPropertyChanged", data);
}
