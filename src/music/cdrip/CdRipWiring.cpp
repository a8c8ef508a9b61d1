/*
 * Stores the CD functions in three service stores, through which the optical drive, tag loading
 * and music window code can reach them. Each update sets just the slots named here.
 */
#include "music/cdrip/CdRipWiring.h"

#include "core/ServiceStore.h"
#include "filesystem/protocols/OpticalDriveServices.h"
#include "music/cdrip/CDDARipper.h"
#include "music/cdrip/CdInfoLookup.h"
#include "music/cdrip/CdTrackTags.h"
#include "music/tags/CdTrackTagServices.h"
#include "music/windows/MusicWindowsServices.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/MediaManager.h"

namespace
{
bool HoldsAudioCd()
{
  CMediaManager& media = CMediaManager::GetInstance();
  if (!media.HasOpticalDrive())
    return false;
  const auto info = media.GetCdInfo();
  return info && info->IsAudio(1);
}
} // namespace

void WireCdRip()
{
  CServiceStore<OpticalDriveServices>::Update([](OpticalDriveServices& drive) {
    // False keeps a cached answer in use; the result is dropped.
    drive.lookUpDiscInfo = [] { MUSIC_CDRIP::FindDiscInfo(false); };
  });
  CServiceStore<CdTrackTagServices>::Update(
      [](CdTrackTagServices& tags) { tags.loadCdTrack = &MUSIC_CDRIP::LoadCdTrackTag; });
  CServiceStore<MusicWindowsServices>::Update([](MusicWindowsServices& music) {
    music.canRipCd = &HoldsAudioCd;
    // The ripper is fetched inside the lambda, so wiring alone does not construct it.
    music.ripCd = [] { return MUSIC_CDRIP::CCDDARipper::GetInstance().RipCD(); };
  });
}
