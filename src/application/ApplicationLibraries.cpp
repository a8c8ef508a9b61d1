// The entry points of the library scans and clean-ups. The music scanner and
// the video library queue come with the libraries; until then their table
// answers that nothing scans and starts nothing.

#include "application/Application.h"

#include "application/LibraryScanServices.h"
#include "core/Log.h"
#include "settings/Settings.h"

// Puts the library settings and the state of running scans between callers and the
// LibraryScanServices table, which each scan, stop, clean-up or query fetches afresh. At start-up
// the video scan is asked for before the music scan, each only if its own setting is on, and a
// background-update setting turns into its opposite, a scan that shows itself. Music work is
// refused while a music scan runs, whereas video scans go straight to a queue.
void CApplication::UpdateLibraries()
{
  const CSettings& settings = CSettings::Get();
  if (settings.GetBool(CSettings::SETTING_VIDEOLIBRARY_UPDATEONSTARTUP))
  {
    CLog::Log(LOGNOTICE, "%s: Starting video library startup scan",
              "CApplication::UpdateLibraries");
    StartVideoScan("", !settings.GetBool(CSettings::SETTING_VIDEOLIBRARY_BACKGROUNDUPDATE));
  }
  if (settings.GetBool(CSettings::SETTING_MUSICLIBRARY_UPDATEONSTARTUP))
  {
    CLog::Log(LOGNOTICE, "%s: Starting music library startup scan",
              "CApplication::UpdateLibraries");
    StartMusicScan("", !settings.GetBool(CSettings::SETTING_MUSICLIBRARY_BACKGROUNDUPDATE));
  }
}

bool CApplication::StartMusicScan(const std::string& path, bool userInitiated, int flags)
{
  const auto services = GetServices<LibraryScanServices>();
  if (services->isMusicScanning())
    return false;

  // Flags other than zero are taken as they come, with no setting added. With zero, a start-up
  // scan with background update on arrives here with userInitiated false and gets
  // ScanFlagBackground, so the last argument below becomes false.
  if (flags == 0)
  {
    const CSettings& settings = CSettings::Get();
    if (settings.GetBool(CSettings::SETTING_MUSICLIBRARY_DOWNLOADINFO))
      flags |= ScanFlagOnline;
    if (!userInitiated || settings.GetBool(CSettings::SETTING_MUSICLIBRARY_BACKGROUNDUPDATE))
      flags |= ScanFlagBackground;
  }
  services->startMusicScan(path, flags, (flags & ScanFlagBackground) == 0);
  return true;
}

void CApplication::StopMusicScan()
{
  const auto services = GetServices<LibraryScanServices>();
  if (services->isMusicScanning())
    services->stopMusicScan();
}

void CApplication::StartMusicCleanup(bool userInitiated)
{
  const auto services = GetServices<LibraryScanServices>();
  // A clean-up asked for during a scan is dropped, not kept for later.
  if (services->isMusicScanning())
    return;
  if (userInitiated)
    services->cleanMusicDatabase();
  else
    services->cleanMusicInBackground();
}

bool CApplication::IsMusicScanning() const
{
  return GetServices<LibraryScanServices>()->isMusicScanning();
}

void CApplication::StartVideoScan(const std::string& path, bool showProgress, bool scanAll)
{
  // The two booleans change places here: the queue takes scanAll before showProgress.
  GetServices<LibraryScanServices>()->queueVideoScan(path, scanAll, showProgress);
}

void CApplication::StartVideoCleanup(bool userInitiated)
{
  const auto services = GetServices<LibraryScanServices>();
  if (!userInitiated)
  {
    services->queueVideoCleanup();
    return;
  }
  // Only the modal clean-up is turned away by a busy queue; the queued one above joins it without
  // asking.
  if (services->isVideoQueueBusy())
    return;
  services->cleanVideoLibraryModal();
}

bool CApplication::IsVideoLibraryUpdating() const
{
  return GetServices<LibraryScanServices>()->isVideoLibraryUpdating();
}

bool CApplication::IsVideoScanning() const
{
  return GetServices<LibraryScanServices>()->isVideoScanning();
}
