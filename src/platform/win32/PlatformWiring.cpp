/*
 * Connects the service tables of the layers below with the singletons of the platform layer.
 * WirePlatform calls one helper for each group, and each helper hands Update a function that
 * stores small lambdas in the slots. The lambdas capture nothing and look their object up at each
 * call, so the wiring can run before a drive or window exists. Most answers are worked out where
 * they are asked for; minimizing and restoring for the window helper are posted to the main thread
 * instead.
 */
#include "platform/win32/PlatformWiring.h"

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/CharsetConverter.h"
#include "filesystem/protocols/OpticalDriveServices.h"
#include "filesystem/sources/SourcesDirectoryServices.h"
#include "filesystem/util/DriveServices.h"
#include "jobs/services/SysInfoServices.h"
#include "paths/PathServices.h"
#include "platform/win32/CdIoSupport.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/IoSupport.h"
#include "platform/win32/MediaManager.h"
#include "platform/win32/MediaManagerServices.h"
#include "platform/win32/PowerManagerServices.h"
#include "platform/win32/Win32Util.h"
#include "platform/win32/Win32UtilServices.h"
#include "platform/win32/WinEventsServices.h"
#include "platform/win32/WinSystemWin32.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "player/streams/inputs/DVDInputStreamNavigator.h"
#include "player/streams/inputs/InputStreamServices.h"
#include "rendering/D3DResourceServices.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/DisplaySettingsServices.h"

#include <optional>
#include <string>
#include <vector>

namespace
{

// The disc protocols read the media manager's optical drive through the
// drive layer and libcdio's gate; the media manager answers from its
// Initialize on and reports no drive before.
void WireOpticalDrive()
{
  // Two kinds of handle pass through this table: the int of CIoSupport and the void pointer of
  // libcdio. They are not interchangeable, and whoever opens one has to close it through the
  // matching slot.
  CServiceStore<OpticalDriveServices>::Update([](OpticalDriveServices& drive) {
    drive.hasCdInfo = [](const std::string& path) {
      return CMediaManager::GetInstance().HasCdInfo(path);
    };
    // Copies the track count and file systems into a plain structure, so that the disc protocols
    // do not need the media manager's own info type. No info gives nullopt, which stays distinct
    // from a disc with zero tracks and an empty list.
    drive.getCdInfo = [](const std::string& path) -> std::optional<OpticalDiscTracks> {
      const auto info = CMediaManager::GetInstance().GetCdInfo(path);
      if (!info)
        return std::nullopt;
      OpticalDiscTracks tracks;
      tracks.trackCount = info->GetTrackCount();
      // Tracks count from 1 but the list from 0: with three tracks the loop asks for 1, 2 and 3,
      // and the file system of track 3 lands at index 2.
      for (int track = 1; track <= tracks.trackCount; ++track)
        tracks.fileSystems.push_back(info->GetTrackInformation(track).fileSystem);
      return tracks;
    };
    drive.translateDevicePath = [](const std::string& path) {
      return CMediaManager::GetInstance().TranslateDevicePath(path, true);
    };
    drive.openOpticalDrive = [] { return CIoSupport::OpenOpticalDevice(); };
    drive.closeOpticalDrive = [](int device) { CIoSupport::CloseCDROM(device); };
    // The offset here counts bytes and needs 64 bits, since a dual-layer DVD is larger than 4 GB.
    // The two slots below take a sector number instead.
    drive.readBytes = [](int device, int64_t offset, char* buffer, size_t size) {
      return CIoSupport::ReadBytes(device, offset, buffer, size);
    };
    drive.readSector = [](int device, uint32_t sector, char* buffer) {
      return CIoSupport::ReadSector(device, sector, buffer);
    };
    // A form 2 sector of a CD-ROM XA disc carries 2324 bytes of user data instead of 2048, so it
    // goes through the raw read and not through ReadSector.
    drive.readXaForm2Sector = [](int device, uint32_t sector, char* buffer) {
      return CIoSupport::ReadRawSector(device, sector, buffer);
    };
    // The handle travels as a void pointer to keep libcdio's type out of the table. The slots
    // below cast it back without a check, so they may be given only what this slot returned, and
    // nothing after cdioDestroy.
    drive.cdioOpen = [](const std::string& device) -> void* {
      return MEDIA_DETECT::CLibcdio::GetInstance()->OpenDrive(device.c_str());
    };
    drive.cdioDestroy = [](void* cdio) {
      MEDIA_DETECT::CLibcdio::GetInstance()->Destroy(static_cast<_CdIo*>(cdio));
    };
    drive.cdioGetLastTrackNum = [](void* cdio) {
      return MEDIA_DETECT::CLibcdio::GetInstance()->GetLastTrackNum(static_cast<_CdIo*>(cdio));
    };
    drive.cdioGetTrackLsn = [](void* cdio, int track) {
      return MEDIA_DETECT::CLibcdio::GetInstance()->GetTrackLsn(static_cast<_CdIo*>(cdio), track);
    };
    // Gives the track's last sector itself, not the one after it: a track from LSN 0 to 299 has
    // 300 sectors.
    drive.cdioGetTrackLastLsn = [](void* cdio, int track) {
      return MEDIA_DETECT::CLibcdio::GetInstance()->GetTrackLastLsn(static_cast<_CdIo*>(cdio),
                                                                    track);
    };
    // Position and length both count sectors. An audio sector is 2352 bytes, so reading 10 of them
    // needs a buffer of 23520 bytes.
    drive.cdioReadAudioSectors = [](void* cdio, void* buffer, int lsn, int sectors) {
      return MEDIA_DETECT::CLibcdio::GetInstance()->ReadAudioSectors(static_cast<_CdIo*>(cdio),
                                                                     buffer, lsn, sectors);
    };
    drive.cdioWarn = [](const std::string& text) {
      MEDIA_DETECT::CLibcdio::GetInstance()->Warn(text);
    };
  });
}

// The media manager answers the drive icons and the sources as shown.
void WireDrivesAndSources()
{
  CServiceStore<DriveServices>::Update([](DriveServices& drives) {
    drives.hasCdInfo = [] { return CMediaManager::GetInstance().GetCdInfo() != nullptr; };
    drives.isFirstTrackVideoCD = [] {
      // Fetched once, so that the null test and the question about track 1 look at the same answer
      // even if the disc changes in between.
      const auto info = CMediaManager::GetInstance().GetCdInfo();
      return info != nullptr && info->IsVideoCd(1);
    };
  });
  CServiceStore<SourcesDirectoryServices>::Update([](SourcesDirectoryServices& sources) {
    sources.getRemovableDrives = [] {
      std::vector<CMediaSource> drives;
      CMediaManager::GetInstance().GetRemovableDrives(drives);
      return drives;
    };
    sources.hasOpticalDrive = [] { return CMediaManager::GetInstance().HasOpticalDrive(); };
    // Track 1 alone decides: a disc that starts with a data track is no audio disc here, even when
    // audio tracks follow.
    sources.isAudioDisc = [](const std::string& devicePath) {
      const auto info = CMediaManager::GetInstance().GetCdInfo(devicePath);
      return info != nullptr && info->IsAudio(1);
    };
    sources.getDiskLabel = [](const std::string& devicePath) {
      return CMediaManager::GetInstance().GetDiskLabel(devicePath);
    };
    sources.getDiskUniqueId = [](const std::string& devicePath) {
      return CMediaManager::GetInstance().GetDiskUniqueId(devicePath);
    };
    sources.getDiscPath = [] { return CMediaManager::GetInstance().GetDiscPath(); };
  });
}

// The window system answers from InitWindowSystem until it is destroyed; the
// render system from its creation on.
void WireWindowSystem()
{
  // Without a registered window system these slots answer false, zero screens or nothing, and
  // updateResolutions does nothing.
  CServiceStore<DisplaySettingsServices>::Update([](DisplaySettingsServices& display) {
    display.canDoWindowed = [] {
      CWinSystemWin32* system = CWinSystemWin32::Registered();
      return system != nullptr && system->CanDoWindowed();
    };
    display.updateResolutions = [] {
      if (CWinSystemWin32* system = CWinSystemWin32::Registered())
        system->UpdateResolutions();
    };
    display.getNumScreens = [] {
      CWinSystemWin32* system = CWinSystemWin32::Registered();
      return system != nullptr ? system->GetNumScreens() : 0;
    };
    // The optional tells a missing window system (nullopt) from a screen without matching modes
    // (an empty list). ScreenResolutions is static and would run without an object, hence the
    // explicit test.
    display.screenResolutions = [](int screen, float refreshRate) {
      std::optional<std::vector<DisplayScreenMode>> modes;
      if (CWinSystemWin32::Registered() != nullptr)
        modes = CWinSystemBase::ScreenResolutions(screen, refreshRate);
      return modes;
    };
    // No optional here: a missing window system and a screen without rates both give an empty
    // list.
    display.refreshRates = [](int screen, int width, int height, unsigned int flags) {
      if (CWinSystemWin32::Registered() == nullptr)
        return std::vector<DisplayRefreshRate>();
      return CWinSystemBase::RefreshRates(screen, width, height, flags);
    };
    display.defaultRefreshRate = [](int screen, const std::vector<DisplayRefreshRate>& rates) {
      std::optional<DisplayRefreshRate> rate;
      if (CWinSystemWin32::Registered() != nullptr)
        rate = CWinSystemBase::DefaultRefreshRate(screen, rates);
      return rate;
    };
    // The mode arrives as an int, and the cast does not check its range, so callers must pass a
    // value of RenderStereoMode.
    display.supportsStereoMode = [](int mode) {
      const CWinSystemWin32DX* system = CWinSystemWin32DX::GetCreatedInstance();
      return system != nullptr && system->SupportsStereo(static_cast<RenderStereoMode>(mode));
    };
  });
  CServiceStore<ApplicationSettingConditionsServices>::Update(
      [](ApplicationSettingConditionsServices& conditions) {
        conditions.isFullScreen = [] {
          const CWinSystemWin32* system = CWinSystemWin32::Registered();
          return system != nullptr && system->IsFullScreen();
        };
      });
  CServiceStore<SysInfoServices>::Update([](SysInfoServices& info) {
    info.getRenderAdapterDescription = [] {
      std::string description;
      // The adapter's description is wide text and is converted to UTF-8; the result stays empty
      // until the system is created.
      if (const CWinSystemWin32DX* system = CWinSystemWin32DX::GetCreatedInstance())
        CCharsetConverter::WideToUtf8(system->GetAdapterDesc().description, description, false);
      return description;
    };
  });
  CServiceStore<D3DResourceServices>::Update([](D3DResourceServices& d3d) {
    // The window system object is also the render system. The declared return type converts the
    // pointer to that base, and null stays null.
    d3d.getRenderSystem = []() -> CRenderSystemDX* {
      return CWinSystemWin32DX::GetCreatedInstance();
    };
  });
}

// The window after a wake or an external program: restored and raised on
// the main thread, where every window operation runs.
void RestoreAndRaise(void*)
{
  // The object can exist before its window does, so both are tested; a request that comes too
  // early is dropped, not kept for later.
  CWinSystemWin32DX* system = CWinSystemWin32DX::GetCreatedInstance();
  if (system == nullptr || !system->IsCreated())
    return;
  system->Restore();
  system->Show(true);
}

// The unused pointer parameter gives this function and RestoreAndRaise the signature that
// AppMessageCallback calls.
void Minimize(void*)
{
  CWinSystemWin32DX* system = CWinSystemWin32DX::GetCreatedInstance();
  if (system != nullptr && system->IsCreated())
    system->Minimize();
}

// Only the address of the call goes into the message, so the object must live until the main
// thread has handled it; a local variable of the caller would be gone by then.
void PostToMainThread(MIVO::MESSAGING::AppMessageCallback& call)
{
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1, &call);
}

void WireWindowRequests()
{
  // Called directly, without a message, because power events are already handled on the main
  // thread.
  CServiceStore<PowerManagerServices>::Update([](PowerManagerServices& power) {
    power.restoreAndRaiseWindow = [] { RestoreAndRaise(nullptr); };
  });
  // The window helper asks from its own thread.
  CServiceStore<Win32UtilServices>::Update([](Win32UtilServices& util) {
    util.minimizeAppWindow = [] {
      // Static, so that it outlives the posted message. Its contents never change, so several
      // pending messages can share it.
      static MIVO::MESSAGING::AppMessageCallback call{&Minimize, nullptr};
      PostToMainThread(call);
    };
    util.restoreAppWindow = [] {
      static MIVO::MESSAGING::AppMessageCallback call{&RestoreAndRaise, nullptr};
      PostToMainThread(call);
    };
  });
  CServiceStore<WinEventsServices>::Update([](WinEventsServices& events) {
    events.getFocussedProcess = [] {
      std::string process;
      CWIN32Util::GetFocussedProcess(process);
      return process;
    };
  });
}

// The path helpers' drive question: drives are named by their device node or
// mount point here, so a drive letter never names the optical drive.
bool IsOpticalDrive(const std::string& drive)
{
  // Trailing separators are cut so that "/dev/sr0/" and "/dev/sr0" compare equal. One character is
  // always left, which keeps "/" as it is.
  std::string name = drive;
  while (name.size() > 1 && (name.back() == '/' || name.back() == '\\'))
    name.pop_back();
  CMediaManager& media = CMediaManager::GetInstance();
  // An empty name has to be refused here: an empty path stands for the optical drive in the
  // translation below, so it would match itself and answer true.
  if (name.empty() || !media.HasOpticalDrive())
    return false;
  const std::string optical = media.TranslateDevicePath("", true);
  // Both sides take the same translation with the same flag, so they are compared in one form.
  // Without the empty test, two failed translations would count as a match.
  return !optical.empty() && media.TranslateDevicePath(name, true) == optical;
}

// The player's input-stream factory compares a path with the drive's root;
// the disc identification reads a DVD's texts through a navigator without a
// player.
void WireInputStreams()
{
  CServiceStore<InputStreamServices>::Update([](InputStreamServices& inputs) {
    inputs.getOpticalDriveRoot = [] {
      return CMediaManager::GetInstance().TranslateDevicePath("");
    };
  });
  // Sets this one slot of the table; the others are filled by the layers named at their
  // declarations.
  CServiceStore<MediaManagerServices>::Update([](MediaManagerServices& media) {
    media.readDvdTitleAndSerial = [](const std::string& videoFolder, std::string& title,
                                     std::string& serial) {
      // The navigator lives for this call only and gets no player. When opening fails, both texts
      // keep what the caller put in them. True means that the disc was opened, not that it has a
      // title or a serial.
      CDVDInputStreamNavigator dvd(nullptr);
      if (!dvd.Open(videoFolder.c_str(), "video/x-dvd-mpeg", false))
        return false;
      dvd.GetDVDTitleString(title);
      dvd.GetDVDSerialString(serial);
      return true;
    };
  });
}

} // namespace

// The helpers can run in any order, since no two of them touch the same table and the lambdas they
// store do not run during the wiring.
void WirePlatform()
{
  WireOpticalDrive();
  WireDrivesAndSources();
  WireWindowSystem();
  WireInputStreams();
  WireWindowRequests();
  CServiceStore<PathServices>::Update(
      [](PathServices& paths) { paths.isOpticalDrive = &IsOpticalDrive; });
}
