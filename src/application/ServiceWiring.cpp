// The program's wiring: every library's Wire function, in the layer order
// of the top CMakeLists.txt, fills the slots of the service tables of the
// libraries below it (core/ServiceStore.h). A slot no library fills keeps
// its empty behaviour until its subsystem exists. Tests install their own
// tables (testsupport/ScopedServices.h).

#include "application/ServiceWiring.h"

#include "application/ApplicationServices.h"
#include "application/ApplicationWiring.h"
#include "application/GUIPassword.h"
#include "application/GUIPasswordServices.h"
#include "application/LangInfo.h"
#include "application/LangInfoServices.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/Builtins.h"
#include "commands/BuiltinsServices.h"
#include "core/DateTimeServices.h"
#include "core/FileAccessServices.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "filesystem/CurlFile.h"
#include "filesystem/CurlServices.h"
#include "filesystem/DllLibCurlGlobal.h"
#include "filesystem/FileAccess.h"
#include "filesystem/FileCache.h"
#include "filesystem/FileCacheServices.h"
#include "filesystem/FileServices.h"
#include "filesystem/protocols/FileItemListCacheFiles.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "filesystem/protocols/MultiPathDirectoryServices.h"
#include "filesystem/protocols/OpticalDriveServices.h"
#include "filesystem/protocols/PVRDirectory.h"
#include "filesystem/protocols/PluginDirectoryServices.h"
#include "filesystem/protocols/RSSDirectoryServices.h"
#include "filesystem/protocols/RarManager.h"
#include "filesystem/protocols/RarManagerServices.h"
#include "filesystem/protocols/ResourceFile.h"
#include "filesystem/protocols/ShoutcastFile.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/StackDirectory.h"
#include "filesystem/protocols/StackDirectoryServices.h"
#include "filesystem/sources/SourcesDirectoryServices.h"
#include "filesystem/util/DriveServices.h"
#include "filesystem/util/SubtitleServices.h"
#include "filesystem/util/Util.h"
#include "filesystem/util/UtilServices.h"
#include "gui/GuiWiring.h"
#include "gui/LocalizeStrings.h"
#include "gui/controls/GuiControlsWiring.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/engine/GuiEngineWiring.h"
#include "gui/info/GuiInfoWiring.h"
#include "gui/lib/GUIMessageServices.h"
#include "input/ButtonTranslatorServices.h"
#include "input/manager/InputManagerWiring.h"
#include "items/FileItem.h"
#include "items/FileItemListServices.h"
#include "items/ItemLabelFormatterServices.h"
#include "jobs/LocalizedStringServices.h"
#include "jobs/services/AlarmClockServices.h"
#include "jobs/services/RssManagerServices.h"
#include "paths/MimeTypeServices.h"
#include "paths/PathServices.h"
#include "paths/URL.h"
#include "platform/win32/CdIoSupport.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/IoSupport.h"
#include "platform/win32/MediaManager.h"
#include "platform/win32/MediaManagerServices.h"
#include "platform/win32/PowerManagerServices.h"
#include "platform/win32/WinSystemWin32.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/TextureServices.h"
#include "rendering/gui/GuiRenderingWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/AdvancedSettingsServices.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/DisplaySettingsServices.h"
#include "settings/MediaSettingsServices.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{

// ---- core ----

void WireCore()
{
  CServiceStore<FileAccessServices>::Update([](FileAccessServices& files) {
    files.readFile = [](const std::string& path, std::string& bytes, std::string& contentCharset) {
      return XFILE::CFileAccess::ReadFile(path, bytes, contentCharset);
    };
    files.writeFile = [](const std::string& path, const std::string& bytes) {
      return XFILE::CFileAccess::WriteFile(path, bytes);
    };
  });

  // The language information's strings, once something has made it.
  CServiceStore<DateTimeServices>::Update([](DateTimeServices& dateTime) {
    dateTime.getLocalizedString = [](uint32_t id) {
      if (CLangInfo::GetCreatedInstance() == nullptr)
        return std::string();
      return CLangInfo::GetLocalizedString(id);
    };
  });
}

// ---- paths ----

void WirePaths()
{
  CServiceStore<PathServices>::Update([](PathServices& paths) {
    paths.translatePath = [](const std::string& path) {
      return CSpecialPaths::TranslatePath(path);
    };
    paths.getFirstStackedFile = [](const std::string& path) {
      return XFILE::CStackDirectory::GetFirstStackedFile(path);
    };
    paths.getStackedFiles = [](const std::string& path, std::vector<std::string>& files) {
      return XFILE::CStackDirectory::GetPaths(path, files);
    };
    paths.getFirstMultiPath = [](const std::string& path) {
      return XFILE::CMultiPathDirectory::GetFirstPath(path);
    };
    paths.getMultiPaths = [](const std::string& path, std::vector<std::string>& members) {
      return XFILE::CMultiPathDirectory::GetPaths(path, members);
    };
    paths.getPictureExtensions = [] { return CAdvancedSettings::GetInstance().pictureExtensions; };
    paths.getMusicExtensions = [] { return CAdvancedSettings::GetInstance().GetMusicExtensions(); };
    paths.getVideoExtensions = [] { return CAdvancedSettings::GetInstance().videoExtensions; };
    paths.getSubtitleExtensions = [] {
      return CAdvancedSettings::GetInstance().subtitleExtensions;
    };
    paths.getPathSubstitutions = [] { return CAdvancedSettings::GetInstance().pathSubstitutions; };
  });
  CServiceStore<MimeTypeServices>::Update([](MimeTypeServices& mime) {
    mime.queryServerMimeType = [](const CURL& url, std::string& mimeType,
                                  const std::string& userAgent) {
      return XFILE::CCurlFile::GetMimeType(url, mimeType, userAgent);
    };
  });
}

// ---- items ----

void WireItems()
{
  CServiceStore<FileItemListServices>::Update([](FileItemListServices& lists) {
    lists.openCacheForRead = [](const std::string& path) {
      return XFILE::CFileItemListCacheFiles::OpenForRead(path);
    };
    lists.openCacheForWrite = [](const std::string& path) {
      return XFILE::CFileItemListCacheFiles::OpenForWrite(path);
    };
    lists.deleteCache = [](const std::string& path) {
      return XFILE::CFileItemListCacheFiles::Delete(path);
    };
  });

  // The application settings answer from their first Initialize on.
  CServiceStore<ItemLabelFormatterServices>::Update([](ItemLabelFormatterServices& labels) {
    labels.showFileExtensions = [] {
      return CSettings::HasBeenInitialized() &&
             CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_SHOWEXTENSIONS);
    };
    labels.getTitleFromPath = [](const std::string& path, bool isFolder) {
      return CUtil::GetTitleFromPath(path, isFolder);
    };
  });
}

// ---- file system, protocols and their utilities ----

// The HTTP client's settings; before the settings exist, their defaults.
void WireHttpClient()
{
  CServiceStore<CurlServices>::Update([](CurlServices& curl) {
    const auto advanced = []() -> const CAdvancedSettings* {
      return CAdvancedSettings::HasBeenInitialized() ? &CAdvancedSettings::GetInstance() : nullptr;
    };
    curl.getConnectTimeout = [advanced] {
      return advanced() ? advanced()->curlConnectTimeout : 10;
    };
    curl.getLowSpeedTime = [advanced] { return advanced() ? advanced()->curlLowSpeedTime : 20; };
    curl.getRetries = [advanced] { return advanced() ? advanced()->curlRetries : 2; };
    curl.getDisableIPv6 = [advanced] { return advanced() && advanced()->curlDisableIPV6; };
    curl.getCachePath = [advanced] {
      return advanced() ? advanced()->cachePath : std::string("special://temp/");
    };
    curl.getUserAgent = [advanced] { return advanced() ? advanced()->userAgent : std::string(); };
    curl.getLogLevel = [advanced] { return advanced() ? advanced()->logLevel : 0; };
    curl.getExtraCurlLogging = [advanced] {
      return advanced() && advanced()->extraLogEnabled && (advanced()->extraLogLevels & 0x40);
    };
    curl.getCaInfo = [advanced] { return advanced() ? advanced()->curlCaInfo : std::string(); };
    curl.getInternetCheckUrls = [advanced] {
      if (!advanced())
        return std::vector<std::string>();
      return std::vector<std::string>{advanced()->internetCheckUrl,
                                      advanced()->internetCheckFallbackUrl};
    };
    curl.getHttpDirectoryStatFileSize = [advanced] {
      return advanced() && advanced()->httpDirectoryStatFilesize;
    };
    curl.createShoutcastFile = []() -> XFILE::IFile* { return new XFILE::CShoutcastFile(); };
    curl.getProxySettings = [] {
      CurlProxySettings proxy;
      if (!CSettings::HasBeenInitialized())
        return proxy;
      const CSettings& settings = CSettings::Get();
      proxy.use = settings.GetBool(CSettings::SETTING_NETWORK_USEHTTPPROXY);
      proxy.type = settings.GetInt(CSettings::SETTING_NETWORK_HTTPPROXYTYPE);
      proxy.server = settings.GetString(CSettings::SETTING_NETWORK_HTTPPROXYSERVER);
      proxy.port = settings.GetInt(CSettings::SETTING_NETWORK_HTTPPROXYPORT);
      proxy.user = settings.GetString(CSettings::SETTING_NETWORK_HTTPPROXYUSERNAME);
      proxy.password = settings.GetString(CSettings::SETTING_NETWORK_HTTPPROXYPASSWORD);
      return proxy;
    };
  });

  // The library's load time is paid at start-up (its idle sessions close in
  // the slow pass, WireSlowPassAndCleanup).
}

// The advanced settings answer once they have been initialised; until then
// the slots answer as empty ones.
void WireFileSystem()
{
  CServiceStore<FileServices>::Update([](FileServices& files) {
    files.createFileCache = [](uint32_t flags) -> XFILE::IFile* {
      return new XFILE::CFileCache(flags);
    };
  });
  CServiceStore<FileCacheServices>::Update([](FileCacheServices& cache) {
    cache.getCacheMemBufferSize = [] {
      if (!CAdvancedSettings::HasBeenInitialized())
        return uint32_t{20971520};
      return CAdvancedSettings::GetInstance().cacheMemBufferSize;
    };
    cache.getReadBufferFactor = [] {
      if (!CAdvancedSettings::HasBeenInitialized())
        return 4.0f;
      return CAdvancedSettings::GetInstance().readBufferFactor;
    };
  });
  CServiceStore<SpecialPathServices>::Update([](SpecialPathServices& special) {
    special.getLogFolder = []() -> std::optional<std::string> {
      if (!CAdvancedSettings::HasBeenInitialized())
        return std::nullopt;
      return CAdvancedSettings::GetInstance().logFolder;
    };
  });
  CServiceStore<StackDirectoryServices>::Update([](StackDirectoryServices& stacks) {
    stacks.getVideoStackRegExps = [] {
      if (!CAdvancedSettings::HasBeenInitialized())
        return XFILE::DefaultVideoStackRegExps();
      return CAdvancedSettings::GetInstance().videoStackRegExps;
    };
  });
  WireHttpClient();
  CServiceStore<MultiPathDirectoryServices>::Update([](MultiPathDirectoryServices& multipath) {
    multipath.supportsWriteFileOperations = [](const std::string& path) {
      return CUtil::SupportsWriteFileOperations(path);
    };
  });
  // The RAR folder's copies go below the cache folder; its dialogs are not
  // there yet (RarManagerServices says what it does without them).
  CServiceStore<RarManagerServices>::Update([](RarManagerServices& rar) {
    rar.getCachePath = [] {
      if (!CAdvancedSettings::HasBeenInitialized())
        return std::string("special://temp/");
      return CAdvancedSettings::GetInstance().cachePath;
    };
  });
  CServiceStore<SubtitleServices>::Update([](SubtitleServices& subtitles) {
    subtitles.getFilesInRar = [](CFileItemList& items, const std::string& archivePath, bool useMask,
                                 const std::string& pathInArchive) {
      return CRarManager::GetInstance().ListMembers(items, archivePath, useMask, pathInArchive);
    };
  });
  CServiceStore<UtilServices>::Update([](UtilServices& util) {
    util.getVideoCleanExpressions = [] {
      CUtil::VideoCleanExpressions expressions;
      if (!CAdvancedSettings::HasBeenInitialized())
        return expressions;
      const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
      expressions.dateTime = advanced.videoCleanDateTimeRegExp;
      expressions.strings = advanced.videoCleanStringRegExps;
      return expressions;
    };
    util.pvrSupportsWriteFileOperations = [](const std::string& path) {
      return XFILE::CPVRDirectory::IsWritablePath(path);
    };
  });
}

// The disc protocols read the media manager's optical drive through the
// drive layer and libcdio's gate; the media manager answers from its
// Initialize on and reports no drive before.
void WireOpticalDrive()
{
  CServiceStore<OpticalDriveServices>::Update([](OpticalDriveServices& drive) {
    drive.hasCdInfo = [](const std::string& path) {
      return CMediaManager::GetInstance().HasCdInfo(path);
    };
    drive.getCdInfo = [](const std::string& path) -> std::optional<OpticalDiscTracks> {
      const auto info = CMediaManager::GetInstance().GetCdInfo(path);
      if (!info)
        return std::nullopt;
      OpticalDiscTracks tracks;
      tracks.trackCount = info->GetTrackCount();
      for (int track = 1; track <= tracks.trackCount; ++track)
        tracks.fileSystems.push_back(info->GetTrackInformation(track).fileSystem);
      return tracks;
    };
    drive.translateDevicePath = [](const std::string& path) {
      return CMediaManager::GetInstance().TranslateDevicePath(path, true);
    };
    drive.openOpticalDrive = [] { return CIoSupport::OpenOpticalDevice(); };
    drive.closeOpticalDrive = [](int device) { CIoSupport::CloseCDROM(device); };
    drive.readBytes = [](int device, int64_t offset, char* buffer, size_t size) {
      return CIoSupport::ReadBytes(device, offset, buffer, size);
    };
    drive.readSector = [](int device, uint32_t sector, char* buffer) {
      return CIoSupport::ReadSector(device, sector, buffer);
    };
    drive.readXaForm2Sector = [](int device, uint32_t sector, char* buffer) {
      return CIoSupport::ReadRawSector(device, sector, buffer);
    };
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
    drive.cdioGetTrackLastLsn = [](void* cdio, int track) {
      return MEDIA_DETECT::CLibcdio::GetInstance()->GetTrackLastLsn(static_cast<_CdIo*>(cdio),
                                                                    track);
    };
    drive.cdioReadAudioSectors = [](void* cdio, void* buffer, int lsn, int sectors) {
      return MEDIA_DETECT::CLibcdio::GetInstance()->ReadAudioSectors(static_cast<_CdIo*>(cdio),
                                                                     buffer, lsn, sectors);
    };
    drive.cdioWarn = [](const std::string& text) {
      MEDIA_DETECT::CLibcdio::GetInstance()->Warn(text);
    };
  });
}

// The plug-in folder reads two list settings once they exist.
void WirePluginFolder()
{
  CServiceStore<PluginDirectoryServices>::Update([](PluginDirectoryServices& plugins) {
    plugins.getSettingBool = [](const std::string& key) {
      return CSettings::HasBeenInitialized() && CSettings::Get().GetBool(key);
    };
    plugins.getSettingString = [](const std::string& key) {
      if (!CSettings::HasBeenInitialized())
        return std::string();
      return CSettings::Get().GetString(key);
    };
  });
}

// The media manager answers the drive icons and the sources as shown; the
// source settings give the sources of a type.
void WireDrivesAndSources()
{
  CServiceStore<DriveServices>::Update([](DriveServices& drives) {
    drives.hasCdInfo = [] { return CMediaManager::GetInstance().GetCdInfo() != nullptr; };
    drives.isFirstTrackVideoCD = [] {
      const auto info = CMediaManager::GetInstance().GetCdInfo();
      return info != nullptr && info->IsVideoCd(1);
    };
  });
  WireOpticalDrive();
  CServiceStore<SourcesDirectoryServices>::Update([](SourcesDirectoryServices& sources) {
    sources.getRemovableDrives = [] {
      std::vector<CMediaSource> drives;
      CMediaManager::GetInstance().GetRemovableDrives(drives);
      return drives;
    };
    sources.hasOpticalDrive = [] { return CMediaManager::GetInstance().HasOpticalDrive(); };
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
    sources.getSources = [](const std::string& type) {
      std::optional<std::vector<CMediaSource>> list;
      if (const MediaSourceList* configured = CMediaSourceSettings::Get().GetSources(type))
        list = *configured;
      return list;
    };
  });
}

// ---- settings ----

void WireDisplaySettings()
{
  // The window system answers from InitWindowSystem until it is destroyed.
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
    display.screenResolutions = [](int screen, float refreshRate) {
      std::optional<std::vector<DisplayScreenMode>> modes;
      if (CWinSystemWin32::Registered() != nullptr)
        modes = CWinSystemBase::ScreenResolutions(screen, refreshRate);
      return modes;
    };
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
  });
}

void WireAdvancedSettings()
{
  // The application settings answer from their first Initialize on, also
  // after an Uninitialize, as they always have.
  CServiceStore<AdvancedSettingsServices>::Update([](AdvancedSettingsServices& advanced) {
    advanced.loadAndHide = [](const TiXmlElement* root) {
      return CSettings::HasBeenInitialized() && CSettings::Get().LoadAndHide(root);
    };
    advanced.getSettingBool = [](const std::string& key) {
      return CSettings::HasBeenInitialized() && CSettings::Get().GetBool(key);
    };
    advanced.getSettingList = [](const std::string& key) {
      if (!CSettings::HasBeenInitialized())
        return std::vector<CVariant>();
      return CSettings::Get().GetList(key);
    };
    advanced.setSettingVisible = [](const std::string& key, bool visible) {
      if (!CSettings::HasBeenInitialized())
        return;
      if (CSetting* setting = CSettings::Get().GetSetting(key))
        setting->SetVisible(visible);
    };
  });
}

void WireSettings()
{
  WireDisplaySettings();
  WireAdvancedSettings();
}

// Feed listings choose their links under the settings' bandwidth.
void WireFeeds()
{
  CServiceStore<RSSDirectoryServices>::Update([](RSSDirectoryServices& feeds) {
    feeds.getBandwidth = [] {
      return CSettings::HasBeenInitialized()
                 ? CSettings::Get().GetInt(CSettings::SETTING_NETWORK_BANDWIDTH)
                 : 0;
    };
  });
}

// ---- rendering ----

void WireRendering()
{
  // A texture named by a resource:// URL is read from the resource add-on's
  // folder, under the same checks as any other resource read.
  CServiceStore<TextureServices>::Update([](TextureServices& textures) {
    textures.translateResource = [](const CURL& url, std::string& realPath) {
      return XFILE::CResourceFile::TranslatePath(url, realPath);
    };
  });
  CServiceStore<D3DResourceServices>::Update([](D3DResourceServices& d3d) {
    d3d.getRenderSystem = []() -> CRenderSystemDX* {
      return CWinSystemWin32DX::GetCreatedInstance();
    };
  });
}

// ---- localized strings ----

// The application's string table answers every library that shows text;
// until a language is loaded into it, each id has the empty text.
void WireLocalizedStrings()
{
  const auto text = [](auto id) {
    return CLocalizeStrings::GetApplicationStrings().Get(static_cast<uint32_t>(id));
  };
  CServiceStore<LocalizedStringServices>::Update(
      [text](LocalizedStringServices& strings) { strings.getLocalizedString = text; });
  CServiceStore<GUIMessageServices>::Update(
      [text](GUIMessageServices& messages) { messages.getLocalizedString = text; });
  CServiceStore<AdvancedSettingsServices>::Update(
      [text](AdvancedSettingsServices& advanced) { advanced.getLocalizedString = text; });
  CServiceStore<ApplicationSettingConditionsServices>::Update(
      [text](ApplicationSettingConditionsServices& conditions) { conditions.localize = text; });
  CServiceStore<LangInfoServices>::Update(
      [text](LangInfoServices& language) { language.localizedString = text; });
}

// ---- application ----

// The start-up lock runs when it is on and the master profile has a code;
// the window manager asks the lock table before it activates a window.
void WireLocks()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& table) {
    table.checkStartUpLock = [] {
      if (!CSettings::HasBeenInitialized() ||
          !CSettings::Get().GetBool(CSettings::SETTING_MASTERLOCK_STARTUPLOCK))
        return true;
      ProfileLocks master;
      std::string lastLogin;
      if (!GetServices<GUIPasswordServices>()->getProfile(0, master, lastLogin) ||
          master.lockMode == LockModeNone || master.lockCode.empty())
        return true;
      return g_passwordManager.CheckStartUpLock();
    };
  });
  CServiceStore<GUIWindowManagerServices>::Update([](GUIWindowManagerServices& windows) {
    windows.checkMenuLock = [](int windowId) { return g_passwordManager.CheckMenuLock(windowId); };
  });
  CServiceStore<ApplicationSettingConditionsServices>::Update(
      [](ApplicationSettingConditionsServices& conditions) {
        conditions.isMasterLockUnlocked = [](bool prompt) {
          return g_passwordManager.IsMasterLockUnlocked(prompt);
        };
        conditions.isMasterUser = [] { return g_passwordManager.bMasterUser; };
      });
}

// The built-in command registry, and the lower layers that run commands.
void WireBuiltins()
{
  CServiceStore<BuiltinsServices>::Update([](BuiltinsServices& table) {
    table.getShutdownState = [] {
      if (!CSettings::HasBeenInitialized())
        return 0;
      return CSettings::Get().GetInt("powermanagement.shutdownstate");
    };
  });
  const auto execute = [](const std::string& command) {
    CBuiltins::GetInstance().Execute(command);
  };
  CServiceStore<MediaManagerServices>::Update(
      [execute](MediaManagerServices& table) { table.executeBuiltin = execute; });
  CServiceStore<MediaSettingsServices>::Update(
      [execute](MediaSettingsServices& table) { table.executeBuiltin = execute; });
  CServiceStore<RssManagerServices>::Update(
      [execute](RssManagerServices& table) { table.executeBuiltin = execute; });
  CServiceStore<ButtonTranslatorServices>::Update([](ButtonTranslatorServices& table) {
    table.hasBuiltinCommand = [](const std::string& text) {
      return CBuiltins::GetInstance().HasCommand(text);
    };
  });
  // The alarm's command runs on the GUI thread, as a message to the application.
  CServiceStore<AlarmClockServices>::Update([](AlarmClockServices& table) {
    table.executeBuiltIn = [](const std::string& command) {
      MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgExecuteBuiltIn, -1, -1,
                                                    nullptr, command);
    };
  });
  CServiceStore<PowerManagerServices>::Update([](PowerManagerServices& power) {
    power.executeBuiltIn = [](const std::string& command) {
      // The IR remote registers its commands when it exists.
      if (!CBuiltins::GetInstance().IsKnownCommand(command))
      {
        CLog::Log(LOGDEBUG, "%s: no such command yet", command.c_str());
        return;
      }
      CBuiltins::GetInstance().Execute(command);
    };
  });
}

} // namespace

void WireServices()
{
  static std::once_flag once;
  std::call_once(once, [] {
    WireCore();
    WirePaths();
    WireItems();
    WireFileSystem();
    WireDrivesAndSources();
    WireSettings();
    WirePluginFolder();
    WireFeeds();
    WireRendering();
    WireLocalizedStrings();
    WireBuiltins();
    WireLocks();
    WireGui();
    WireGuiInfo();
    WireGuiRendering();
    WireGuiEngine();
    WireGuiControls();
    WireInputManager();
    WireApplication();
  });
}
