// The application's music scanner behind the slots that start, stop and
// ask about scans and clean-ups. Each answer finds the application at call
// time; before it exists nothing scans.
#include "application/Application.h"
#include "application/ApplicationWiring.h"
#include "application/LibraryScanServices.h"
#include "core/ServiceStore.h"
#include "dialogs/DialogsServices.h"
#include "music/database/MusicDatabaseServices.h"
#include "music/scanner/MusicInfoScanner.h"
#include "music/windows/MusicWindowsServices.h"
#include "settings/MediaSettingsServices.h"

namespace
{

// The scanner is a member the application hands out by reference, so callers use the pointer at
// once and neither keep nor delete it. Null until the application exists.
MUSIC_INFO::CMusicInfoScanner* Scanner()
{
  CApplication* application = CApplication::GetCreatedInstance();
  return application != nullptr ? &application->GetMusicScanner() : nullptr;
}

// Shared by four service stores, so that the windows, the settings, the database and the scan
// slots all get the same answer.
bool Scanning()
{
  const MUSIC_INFO::CMusicInfoScanner* scanner = Scanner();
  return scanner != nullptr && scanner->IsScanning();
}

} // namespace

void WireMusicScans()
{
  CServiceStore<LibraryScanServices>::Update([](LibraryScanServices& scans) {
    scans.isMusicScanning = &Scanning;
    scans.startMusicScan = [](const std::string& path, int flags, bool showProgress) {
      if (MUSIC_INFO::CMusicInfoScanner* scanner = Scanner())
      {
        // The dialog choice is set before the start, so the scan begins with the right display and
        // not with that of an earlier run.
        scanner->ShowDialog(showProgress);
        scanner->StartScan(path, flags);
      }
    };
    scans.cleanMusicInBackground = [] {
      if (MUSIC_INFO::CMusicInfoScanner* scanner = Scanner())
      {
        // The choice is set to false explicitly, because an earlier scan may have switched the
        // dialog on.
        scanner->ShowDialog(false);
        scanner->StartCleanOnly();
      }
    };
    // A static call that needs no scanner object, so unlike the slots around it this one also
    // works before the application exists.
    scans.cleanMusicDatabase = [] { MUSIC_INFO::CMusicInfoScanner::RunLibraryCleanup(true); };
    scans.stopMusicScan = [] {
      // False asks for the stop without waiting; stopMusicScanAndWait passes true and blocks until
      // the scan has ended.
      if (MUSIC_INFO::CMusicInfoScanner* scanner = Scanner())
        scanner->StopScan(false);
    };
    scans.stopMusicScanAndWait = [] {
      if (MUSIC_INFO::CMusicInfoScanner* scanner = Scanner())
        scanner->StopScan(true);
    };
  });
  CServiceStore<MediaSettingsServices>::Update([](MediaSettingsServices& media) {
    media.isMusicScanning = &Scanning;
    media.cleanMusicLibrary = [] {
      // This goes through the application and not straight to the scanner, as do the path scans
      // and the stop for the windows below.
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->StartMusicCleanup(true);
    };
  });
  CServiceStore<DialogsServices>::Update([](DialogsServices& dialogs) {
    dialogs.scanMusicPath = [](const std::string& path) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->StartMusicScan(path);
    };
  });
  CServiceStore<MusicWindowsServices>::Update([](MusicWindowsServices& music) {
    music.isMusicScanning = &Scanning;
    music.startMusicScan = [](const std::string& path, bool userInitiated, int flags) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->StartMusicScan(path, userInitiated, flags);
    };
    music.stopMusicScan = [] {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->StopMusicScan();
    };
    music.startInfoFetch = [](const std::string& path, bool refresh, bool artists) {
      MUSIC_INFO::CMusicInfoScanner* scanner = Scanner();
      // A fetch asked for during a running scan is dropped, not queued, and the caller gets no
      // sign of it.
      if (scanner == nullptr || scanner->IsScanning())
        return;
      scanner->ShowDialog(true);
      // The path and the refresh flag mean the same for both fetches; the artists flag only picks
      // which one starts.
      if (artists)
        scanner->StartArtistInfoFetch(path, refresh);
      else
        scanner->StartAlbumInfoFetch(path, refresh);
    };
  });
  CServiceStore<MusicDatabaseServices>::Update(
      [](MusicDatabaseServices& music) { music.isScannerRunning = &Scanning; });
}
