// The program's one place of wiring: which subsystem answers each slot of
// the service tables that lower libraries call (core/ServiceStore.h). Tables
// are filled in layer order; a slot not named here keeps its empty behaviour
// until its subsystem exists. Tests install their own tables
// (testsupport/ScopedServices.h).

#include "application/ServiceWiring.h"

#include "application/Splash.h"
#include "application/SplashServices.h"

#include "application/AddonLookup.h"
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationPowerServices.h"
#include "application/ApplicationServices.h"
#include "application/BuiltinWindows.h"
#include "application/CommandLineServices.h"
#include "application/GUIBuiltins.h"
#include "application/IActionListener.h"
#include "application/LangInfo.h"
#include "application/LangInfoServices.h"
#include "application/LanguageResource.h"
#include "application/PasswordManager.h"
#include "application/SkinInfo.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "commands/Builtins.h"
#include "commands/BuiltinsServices.h"
#include "core/DateTimeServices.h"
#include "core/FileAccessServices.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "filesystem/CurlFile.h"
#include "filesystem/CurlServices.h"
#include "filesystem/DirectoryPromptServices.h"
#include "filesystem/DirectoryServices.h"
#include "filesystem/DllLibCurlGlobal.h"
#include "filesystem/FileAccess.h"
#include "filesystem/FileCache.h"
#include "filesystem/FileCacheServices.h"
#include "filesystem/FileServices.h"
#include "filesystem/addons/AddonsDirectoryServices.h"
#include "filesystem/library/LibraryServices.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/FileItemListCacheFiles.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "filesystem/protocols/MultiPathDirectoryServices.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "filesystem/protocols/NfsConnection.h"
#include "filesystem/protocols/OpticalDriveServices.h"
#include "filesystem/protocols/PVRDirectory.h"
#include "filesystem/protocols/PluginDirectoryServices.h"
#include "filesystem/protocols/RSSDirectoryServices.h"
#include "filesystem/protocols/RarManager.h"
#include "filesystem/protocols/RarManagerServices.h"
#include "filesystem/protocols/ResourceFile.h"
#include "filesystem/protocols/SAPSessions.h"
#include "filesystem/protocols/SFTPSession.h"
#include "filesystem/protocols/SMBClient.h"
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
#include "gui/GUIColorManagerServices.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/LocalizeStrings.h"
#include "gui/SkinActionServices.h"
#include "gui/SkinIncludeServices.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/GUIRSSControlServices.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/ControlProfiler.h"
#include "gui/engine/GUIControlFactoryServices.h"
#include "gui/engine/GUIControlServices.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/engine/StereoscopicsManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/info/GUIInfoPlayerServices.h"
#include "gui/info/GUIInfoWindowServices.h"
#include "gui/info/SkinVariableString.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/GUIMessageServices.h"
#include "gui/lib/GraphicContextLink.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "gui/windows/lib/WindowsLibWiring.h"
#include "input/ButtonTranslator.h"
#include "input/ButtonTranslatorServices.h"
#include "input/keyboard/KeyboardLayoutManager.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "input/manager/GenericTouchActionHandler.h"
#include "input/manager/InertialPanHandler.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "items/FileItem.h"
#include "items/FileItemListServices.h"
#include "items/ItemLabelFormatterServices.h"
#include "items/SortUtilsServices.h"
#include "items/StreamDetailsServices.h"
#include "jobs/LocalizedStringServices.h"
#include "jobs/services/AlarmClockServices.h"
#include "jobs/services/FileUtilsServices.h"
#include "jobs/services/RssManager.h"
#include "jobs/services/RssManagerServices.h"
#include "jobs/services/RssReader.h"
#include "jobs/services/SeekHandler.h"
#include "paths/MimeTypeServices.h"
#include "paths/PathServices.h"
#include "paths/URL.h"
#include "platform/win32/CdIoSupport.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/IoSupport.h"
#include "platform/win32/MediaManager.h"
#include "platform/win32/MediaManagerServices.h"
#include "platform/win32/PowerManagerServices.h"
#include "platform/win32/Win32UtilServices.h"
#include "platform/win32/WinEventsServices.h"
#include "platform/win32/WinEventsWin32.h"
#include "platform/win32/WinSystemWin32.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemServices.h"
#include "rendering/TextureServices.h"
#include "rendering/gui/FontManagerServices.h"
#include "rendering/gui/GUIFontManager.h"
#include "rendering/gui/ScreenshotServices.h"
#include "rendering/gui/TextureManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/AdvancedSettingsServices.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/DisplaySettingsServices.h"
#include "settings/MediaSettingsServices.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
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

  // The language information answers once something has made it.
  CServiceStore<DateTimeServices>::Update([](DateTimeServices& dateTime) {
    dateTime.getDateFormat = [](bool longDate) {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      if (info == nullptr)
        return std::string();
      return longDate ? info->GetLongDateFormat() : info->GetShortDateFormat();
    };
    dateTime.getTimeFormat = [] {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      return info != nullptr ? info->GetTimeFormat() : std::string();
    };
    dateTime.getMeridiemSymbol = [](bool pm) {
      if (CLangInfo::GetCreatedInstance() == nullptr)
        return std::string();
      return CLangInfo::MeridiemSymbolToString(pm ? CLangInfo::MeridiemSymbolPM
                                                  : CLangInfo::MeridiemSymbolAM);
    };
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

// ---- graphic-context link ----

void WireGraphicContextLink()
{
  // The graphic context answers from its creation on; it is not created here.
  CServiceStore<GraphicContextLink>::Update([](GraphicContextLink& link) {
    link.guiLock = []() -> CCriticalSection* { return CGraphicContext::Created(); };
    link.setVideoResolution = [](int resolution, bool force) {
      if (CGraphicContext* context = CGraphicContext::Created())
        context->SetVideoResolution(resolution, force);
    };
    link.getStereoMode = [] {
      const CGraphicContext* context = CGraphicContext::Created();
      return context != nullptr ? static_cast<int>(context->GetStereoMode()) : 0;
    };
    link.setNextStereoMode = [](int mode) {
      CGraphicContext* context = CGraphicContext::Created();
      if (context != nullptr && mode >= RenderStereoModeOff && mode < RenderStereoModeCount)
        context->SetNextStereoMode(static_cast<RenderStereoMode>(mode));
    };
    link.getFinalTransform = [] {
      const CGraphicContext* context = CGraphicContext::Created();
      return context != nullptr ? &context->GetGUIMatrix() : GraphicContextLink::Identity();
    };
  });
}

// ---- messenger ----

void WireMessenger()
{
  // The application answers from its Create stage on; it is not created here.
  CServiceStore<MIVO::MESSAGING::MessengerServices>::Update(
      [](MIVO::MESSAGING::MessengerServices& messenger) {
        messenger.isApplicationThread = [] {
          const CApplication* application = CApplication::Created();
          return application != nullptr && application->IsCurrentThread();
        };
        messenger.isStopping = [] {
          const CApplication* application = CApplication::Created();
          return application != nullptr && application->IsStopping();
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

  // The language information answers once something has made it.
  CServiceStore<SortUtilsServices>::Update([](SortUtilsServices& sorting) {
    sorting.getSortTokens = [] {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      return info != nullptr ? info->GetSortTokens() : std::set<std::string>();
    };
  });
  CServiceStore<StreamDetailsServices>::Update([](StreamDetailsServices& streams) {
    streams.getSubtitleLanguage = [] {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      return info != nullptr ? info->GetSubtitleLanguage() : std::string();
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
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& application) {
    application.preloadHttpLibrary = [] {
      XCURL::g_curlInterface.Load();
      XCURL::g_curlInterface.Unload();
    };
  });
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

// The plug-in folder asks the application whether it waits on the main
// thread and whether it stops, and reads two list settings once they exist.
void WirePluginFolder()
{
  CServiceStore<PluginDirectoryServices>::Update([](PluginDirectoryServices& plugins) {
    plugins.isApplicationThread = [] {
      const CApplication* application = CApplication::Created();
      return application != nullptr && application->IsCurrentThread();
    };
    plugins.isApplicationStopping = [] {
      const CApplication* application = CApplication::Created();
      return application != nullptr && application->IsStopping();
    };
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

// The add-on folders ask the skin's textures for category icons.
void WireAddonFolders()
{
  CServiceStore<AddonsDirectoryServices>::Update([](AddonsDirectoryServices& addons) {
    addons.hasTexture = [](const std::string& name) {
      return CGUITextureManager::GetInstance().HasTexture(name);
    };
  });
}

// The password manager answers for the network shares: the credentials it
// keeps, and the user's (its prompt handler is the dialog, none until the
// dialogs exist). Any thread.
void WireNetworkShares()
{
  CServiceStore<NetworkShareServices>::Update([](NetworkShareServices& shares) {
    shares.authenticateURL = [](CURL& url) {
      return CPasswordManager::GetInstance().AuthenticateURL(url);
    };
  });
  CServiceStore<DirectoryPromptServices>::Update([](DirectoryPromptServices& prompts) {
    prompts.promptForAuthentication = [](const CURL& url) {
      CURL entered(url);
      return CPasswordManager::GetInstance().PromptToAuthenticateURL(entered);
    };
  });
}

// The media manager answers the drive icons and the sources as shown; the
// source settings give the sources of a type; the skin's textures decide the
// removable-disk icon.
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
    sources.hasTexture = [](const std::string& name) {
      return CGUITextureManager::GetInstance().HasTexture(name);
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

// Favourites and the library's menus ask the skin's textures for node icons.
void WireLibraryFolders()
{
  CServiceStore<LibraryServices>::Update([](LibraryServices& library) {
    library.hasTexture = [](const std::string& name) {
      return CGUITextureManager::GetInstance().HasTexture(name);
    };
  });
}

// Feed listings choose their links under the settings' bandwidth; the
// control factory keeps a ticker's feed set when the feed manager knows it.
void WireFeeds()
{
  CServiceStore<RSSDirectoryServices>::Update([](RSSDirectoryServices& feeds) {
    feeds.getBandwidth = [] {
      return CSettings::HasBeenInitialized()
                 ? CSettings::Get().GetInt(CSettings::SETTING_NETWORK_BANDWIDTH)
                 : 0;
    };
  });
  CServiceStore<GUIControlFactoryServices>::Update([](GUIControlFactoryServices& factory) {
    factory.isFeedSetKnown = [](int feedSet) {
      const CRssManager* manager = CRssManager::GetCreatedInstance();
      return manager != nullptr && manager->GetUrlSets().count(feedSet) > 0;
    };
  });
}

// ---- input ----

// The application loads the key maps when it creates the GUI and forgets
// them in its clean-up, both on the main thread.
void WireInput()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& table) {
    table.loadKeymaps = [] { return CButtonTranslator::GetInstance().Load(); };
    table.clearKeymaps = [] { CButtonTranslator::GetInstance().Clear(); };
  });
}

// ---- input manager ----

// The input manager runs on the main thread: the application hands it the
// events it does not handle and its per-frame polls; the window procedure
// asks it to enumerate the joysticks again on activation and device
// changes; the graphic context gives it the pointer range.
// The application's one inertial pan handler: it sees every action before
// the windows and moves once per frame.
CInertialPanHandler& InertialPan()
{
  static CInertialPanHandler handler;
  return handler;
}

void WireInputManager()
{
  CWinEventsWin32::RegisterTouchHandler(&CGenericTouchActionHandler::GetInstance());
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& table) {
    table.configureInputManager = [] { CInputManager::GetInstance().InitializeInputs(); };
    table.setJoystickEnabled = [](bool enabled) {
      CInputManager::GetInstance().SetJoystickEnabled(enabled);
    };
    table.processInput = [](float frameTime) {
      CInputManager::GetInstance().ProcessInput(frameTime);
    };
    table.onInputEvent = [](const WinEvent& event) {
      return CInputManager::GetInstance().OnEvent(event);
    };
    table.stopRemoteClient = [] { CInputManager::GetInstance().RemoteControl().Disconnect(); };
    table.processInertialScroll = [](float frameTime) { InertialPan().Step(frameTime); };
    table.inertialScrollClaims = [](const CAction& action) {
      return InertialPan().ConsumeAction(action);
    };
    // A touch that starts is a pointer move to its point.
    table.onFocusPoint = [](float x, float y) {
      GetServices<InputManagerServices>()->onAction(CAction(ActionMouseMove, 0u, x, y, 0.0f, 0.0f));
    };
    table.onAppCommand = [](int command) {
      const int window = CGUIWindowManager::GetInstance().GetActiveWindow();
      const CAction action = CButtonTranslator::GetInstance().GetAction(
          window, CKey(KeyAppCommand | static_cast<uint32_t>(command & 0xFFF), 0));
      if (action.GetID() <= 0)
        return false;
      return GetServices<InputManagerServices>()->onAction(action);
    };
  });
  CServiceStore<InputManagerServices>::Update([](InputManagerServices& input) {
    input.hasInputFocus = [] {
      const CApplication* app = CApplication::GetCreatedInstance();
      return app == nullptr || app->m_AppFocused.load();
    };
  });
  CServiceStore<CommandLineServices>::Update([](CommandLineServices& commandLine) {
    commandLine.stopRemoteClient = [] { CInputManager::GetInstance().StopRemoteClient(); };
  });
  CServiceStore<WinEventsServices>::Update([](WinEventsServices& events) {
    events.initializeJoysticks = [] { CInputManager::GetInstance().Joystick().Initialize(); };
    events.querySupportedGestures = [](float x, float y) {
      return CGenericTouchActionHandler::GetInstance().QuerySupportedGestures(x, y);
    };
  });
  CServiceStore<GraphicContextServices>::Update([](GraphicContextServices& context) {
    context.setMouseResolution = [](int maxX, int maxY, float, float) {
      CInputManager::GetInstance().Mouse().SetResolution(maxX, maxY);
    };
  });
  CServiceStore<GUIControlServices>::Update([](GUIControlServices& controls) {
    controls.pointerOverControl = [] {
      CMouseStat& mouse = CInputManager::GetInstance().Mouse();
      if (mouse.GetDrag() == CMouseStat::DragNone)
        mouse.SetState(CMouseStat::PointerFocus);
    };
  });
  CServiceStore<BuiltinsServices>::Update([](BuiltinsServices& builtins) {
    builtins.executeRemoteCommand = [](const std::string& name,
                                       const std::vector<std::string>& parameters) {
      return CInputManager::GetInstance().ExecuteRemoteCommand(name, parameters) == 0;
    };
  });
}

// ---- keyboard layouts ----

// Create loads the on-screen keyboard's layouts from the system folder, on
// the main thread; no shipped layout failing, a false stops start-up.
void WireKeyboardLayouts()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& table) {
    table.loadKeyboardLayouts = [] { return CKeyboardLayoutManager::GetInstance().Load(); };
  });
}

// ---- database ----

// The database manager opens the databases registered so far: the add-on
// database alone during Create, every one during Initialize.
void WireDatabases()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& table) {
    table.openAddonDatabase = [] { CDatabaseManager::GetInstance().Initialize(true); };
    table.openDatabases = [] { CDatabaseManager::GetInstance().Initialize(false); };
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

// ---- platform ----

void WirePlatform()
{
  CServiceStore<WinEventsServices>::Update([](WinEventsServices& events) {
    events.getRenderGUI = [] {
      const CApplication* app = CApplication::GetCreatedInstance();
      return app == nullptr || app->m_renderGUI.load();
    };
    events.setRenderGUI = [](bool render) {
      if (CApplication* app = CApplication::GetCreatedInstance())
        app->SetRenderGUI(render);
    };
    events.setAppFocused = [](bool focused) {
      if (CApplication* app = CApplication::GetCreatedInstance())
        app->m_AppFocused = focused;
    };
  });
  CServiceStore<Win32UtilServices>::Update([](Win32UtilServices& util) {
    util.usePlatformDirectories = [] {
      const CApplication* app = CApplication::GetCreatedInstance();
      return app == nullptr || app->UsePlatformDirectories();
    };
  });
}

// ---- graphic context ----

namespace
{

// The splash picture through the image control: scaled to fit, centred.
class CSplashImage : public ISplashImage
{
public:
  CSplashImage(const std::string& texture, float width, float height)
      : m_image(0, 0, 0, 0, width, height, [&texture] {
          CTextureInfo info;
          info.filename = texture;
          return info;
        }())
  {
    CTextureAspect aspect;
    aspect.ratio = CTextureAspect::AspectKeep;
    aspect.scaleDiffuse = true;
    m_image.SetAspectRatio(aspect);
  }

  void AllocResources() override { m_image.AllocResources(); }
  void Render() override
  {
    CDirtyRegionList dirty;
    m_image.DoProcess(0, dirty);
    m_image.DoRender();
  }
  void FreeResources() override { m_image.FreeResources(false); }

private:
  CGUIImage m_image;
};

} // namespace

void WireGui()
{
  CServiceStore<SplashServices>::Update([](SplashServices& splash) {
    splash.createImage = [](const std::string& texture, float width,
                            float height) -> std::unique_ptr<ISplashImage> {
      return std::make_unique<CSplashImage>(texture, width, height);
    };
  });
  CServiceStore<GraphicContextServices>::Update([](GraphicContextServices& context) {
    context.getRenderSystem = []() -> CRenderSystemBase* {
      return CWinSystemWin32DX::GetCreatedInstance();
    };
    context.getWinSystem = []() -> CWinSystemWin32* {
      return CWinSystemWin32DX::GetCreatedInstance();
    };
  });
}

// ---- GUI info manager ----

// The engine's labels and conditions ask the info manager once the
// application has made it (its messenger receiver is registered in Create);
// before that every info is unknown.
void WireGuiInfo()
{
  CServiceStore<GUIInfoManagerServices>::Update([](GUIInfoManagerServices& info) {
    info.registerCondition = [](const std::string& expression, int context) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->Register(expression, context) : INFO::InfoPtr();
    };
    info.evaluateBool = [](const std::string& expression, int context, const CGUIListItem* item) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr && manager->EvaluateBool(expression, context, item);
    };
    info.getLabel = [](int id, int context, std::string* fallback) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->GetLabel(id, context, fallback) : std::string();
    };
    info.getImage = [](int id, int context, std::string* fallback) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->GetImage(id, context, fallback) : std::string();
    };
    info.getItemLabel = [](const CFileItem& item, int id, std::string* fallback) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->GetItemLabel(item, id, fallback) : std::string();
    };
    info.getItemImage = [](const CFileItem& item, int id, std::string* fallback) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->GetItemImage(item, id, fallback) : std::string();
    };
    info.translateString = [](const std::string& text) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->TranslateString(text) : 0;
    };
    info.translateSingleString = [](const std::string& text, bool& listItemDependent) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->TranslateSingleString(text, listItemDependent) : 0;
    };
    info.translateSkinVariableString = [](const std::string& name, int context) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->TranslateSkinVariableString(name, context) : 0;
    };
    // registerSkinVariable waits for the skin record, which holds the
    // skin's includes.
    info.resetCache = [] {
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->ResetCache();
    };
    info.conditionsChangedValues = [](const std::map<INFO::InfoPtr, bool>& conditions) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr && manager->ConditionsChangedValues(conditions);
    };
    info.getInt = [](int& value, int id, int context, const CGUIListItem* item) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr && manager->GetInt(value, id, context, item);
    };
    info.storeNextWindowId = [](int window) {
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->StoreNextWindowId(window);
    };
    info.storePreviousWindowId = [](int window) {
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->StorePreviousWindowId(window);
    };
    info.updateAVInfo = [] {
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->UpdateAVInfo();
    };
    info.setContainerMoving = [](int control, int value) {
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->SetContainerMoving(control, value);
    };
  });

  // The window and control infos read the window manager's windows; the
  // container slots wait for the item containers.
  const auto window = [](int id) -> CGUIWindow* {
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    if (CGUIWindow* found = id != 0 ? windows.GetWindow(id) : nullptr)
      return found;
    return windows.GetWindow(windows.GetFocusedWindow());
  };
  const auto control = [window](int windowId, int id) -> CGUIControl* {
    CGUIWindow* owner = window(windowId);
    return owner != nullptr ? owner->GetControl(id) : nullptr;
  };
  CServiceStore<GUIInfoWindowServices>::Update([window, control](GUIInfoWindowServices& info) {
    info.activeWindow = [] { return CGUIWindowManager::GetInstance().GetActiveWindow(); };
    info.focusedWindow = [] { return CGUIWindowManager::GetInstance().GetFocusedWindow(); };
    info.isWindowActive = [](int id) {
      return CGUIWindowManager::GetInstance().IsWindowActive(id);
    };
    info.isWindowVisible = [](int id) {
      return CGUIWindowManager::GetInstance().IsWindowActive(id, false);
    };
    info.isWindowTopMost = [](int id) {
      const CGUIWindow* dialog = CGUIWindowManager::GetInstance().GetTopMostDialog();
      if (dialog != nullptr)
        return dialog->GetID() == id;
      return CGUIWindowManager::GetInstance().GetActiveWindow() == id;
    };
    info.hasModalDialog = [] { return CGUIWindowManager::GetInstance().HasModalDialog(); };
    info.windowProperty = [window](int id, const std::string& key) {
      CGUIWindow* owner = window(id);
      return owner != nullptr ? owner->GetProperty(key).asString() : std::string();
    };
    info.controlHasFocus = [control](int windowId, int id) {
      const CGUIControl* found = control(windowId, id);
      return found != nullptr && found->HasFocus();
    };
    info.controlIsVisible = [control](int windowId, int id) {
      const CGUIControl* found = control(windowId, id);
      return found != nullptr && found->IsVisible();
    };
    info.controlIsEnabled = [control](int windowId, int id) {
      const CGUIControl* found = control(windowId, id);
      return found != nullptr && !found->IsDisabled();
    };
    info.controlLabel = [control](int windowId, int id, int index) {
      const CGUIControl* found = control(windowId, id);
      if (found == nullptr)
        return std::string();
      return index == 0 ? found->GetDescription() : found->GetDescriptionByIndex(index);
    };
    info.focusedControlLabel = [window] {
      CGUIWindow* owner = window(0);
      const CGUIControl* focused = owner != nullptr ? owner->GetFocusedControl() : nullptr;
      return focused != nullptr ? focused->GetDescription() : std::string();
    };
  });

  CServiceStore<ApplicationServices>::Update([](ApplicationServices& table) {
    table.registerMessageReceivers = [others = table.registerMessageReceivers] {
      others();
      MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&CGUIInfoManager::GetInstance());
    };
    table.resetInfoCache = [] {
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->ResetCache();
    };
    table.countFrame = [] {
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->UpdateFPS();
    };
  });

  // The current-item message owns its item even when nobody takes it.
  CServiceStore<MIVO::MESSAGING::MessengerServices>::Update(
      [](MIVO::MESSAGING::MessengerServices& messenger) {
        messenger.discardPayload =
            [others = messenger.discardPayload](const MIVO::MESSAGING::AppMessage& message) {
              if (message.dwMessage == AppMsgUpdateCurrentItem)
              {
                delete static_cast<CFileItem*>(message.lpVoid);
                return;
              }
              others(message);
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

// ---- GUI rendering ----

// ---- windows and the window manager ----

// Every slot that waited for the window manager. It exists from its first
// use and is never destroyed, so the slots reach it whenever they are called.
void WireWindowManager()
{
  const auto manager = [] { return &CGUIWindowManager::GetInstance(); };
  const auto notifyAll = [manager](int param1) {
    manager()->SendMessage(GuiMsgNotifyAll, 0, 0, param1);
  };
  CServiceStore<GraphicContextServices>::Update(
      [notifyAll](GraphicContextServices& context) { context.notifyAllWindows = notifyAll; });
  CServiceStore<RenderSystemServices>::Update(
      [notifyAll](RenderSystemServices& render) { render.notifyAllWindows = notifyAll; });
  CServiceStore<WinEventsServices>::Update([manager](WinEventsServices& events) {
    events.markDirty = [manager] { manager()->MarkDirty(); };
  });
  CServiceStore<MIVO::MESSAGING::MessengerServices>::Update(
      [](MIVO::MESSAGING::MessengerServices& messenger) {
        messenger.copyGuiMessage = [](const CGUIMessage& message) -> void* {
          return new CGUIMessage(message);
        };
        messenger.discardPayload = [](const MIVO::MESSAGING::AppMessage& message) {
          if (message.dwMessage == MIVO::MESSAGING::AppMsgGuiMessage)
            delete static_cast<CGUIMessage*>(message.lpVoid);
          else if (message.dwMessage == MIVO::MESSAGING::AppMsgGuiAction)
            delete static_cast<CAction*>(message.lpVoid);
        };
      });
  CServiceStore<DirectoryServices>::Update([manager](DirectoryServices& directory) {
    directory.processRenderLoop = [manager] { manager()->ProcessRenderLoop(false); };
  });
  CServiceStore<ScreenshotServices>::Update([manager](ScreenshotServices& screenshot) {
    screenshot.renderGui = [manager] {
      CScopedLock lock(CGraphicContext::GetInstance());
      manager()->Render();
    };
  });
  // Disc and storage changes arrive on workers: the windows hear of them on
  // the GUI thread, at the next frame.
  CServiceStore<MediaManagerServices>::Update([manager](MediaManagerServices& media) {
    media.notifySourcesChanged = [manager] {
      manager()->SendThreadMessage(CGUIMessage(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateSources));
    };
  });
  CServiceStore<GUIControlServices>::Update([manager](GUIControlServices& controls) {
    controls.sendWindowMessage = [manager](CGUIMessage& message, int windowID) {
      if (CGUIWindow* window = manager()->GetWindow(windowID))
        return window->OnMessage(message);
      return manager()->SendMessage(message);
    };
  });
  CServiceStore<GUIWindowManagerServices>::Update([](GUIWindowManagerServices& windows) {
    windows.createWindows = [](CGUIWindowManager& owner) { BuiltinWindows::Create(owner); };
    windows.destroyWindows = [](CGUIWindowManager& owner) { BuiltinWindows::Destroy(owner); };
    windows.translateWindow = [](const std::string& name) {
      return CButtonTranslator::TranslateWindow(name);
    };
  });

  CServiceStore<ApplicationServices>::Update([manager](ApplicationServices& table) {
    table.initializeWindowManager = [manager] {
      CGUIWindowManager& windows = *manager();
      windows.AddMsgTarget(&GUIFontManager::GetInstance());
      windows.AddMsgTarget(&CStereoscopicsManager::GetInstance());
      windows.AddMsgTarget(&CGUIBuiltins::ExecuteListener());
      windows.SetCallback(&CApplication::GetInstance());
      windows.Initialize();
      return true;
    };
    table.createWindows = [manager] {
      CScopedLock lock(CGraphicContext::GetInstance());
      manager()->CreateWindows();
    };
    table.destroyWindows = [manager] {
      CScopedLock lock(CGraphicContext::GetInstance());
      manager()->DeInitialize();
      manager()->DestroyWindows();
    };
    table.markScreenDirty = [manager] { manager()->MarkDirty(); };
    table.dispatchThreadMessages = [manager] { manager()->DispatchThreadMessages(); };
    table.processWindows = [manager](unsigned int frameTime) { manager()->Process(frameTime); };
    table.frameMoveWindows = [manager] { manager()->FrameMove(); };
    table.renderWindows = [manager] { return manager()->Render(); };
    table.afterRenderWindows = [manager] { manager()->AfterRender(); };
    table.renderActiveWindowEx = [manager] { manager()->RenderEx(); };
    table.notifyInterfaceReady = [manager] {
      manager()->SendThreadMessage(CGUIMessage(GuiMsgNotifyAll, 0, 0, GuiMsgUiReady));
    };
  });
}

// ---- application ----

void WireCommandLine()
{
  // The flags reach the application object when the arguments are parsed.
  CServiceStore<CommandLineServices>::Update([](CommandLineServices& commandLine) {
    commandLine.setStandAlone = [](bool on) { CApplication::GetInstance().SetStandAlone(on); };
    commandLine.setPlatformDirectories = [](bool on) {
      CApplication::GetInstance().SetPlatformDirectories(on);
    };
    commandLine.setTestMode = [](bool on) { CApplication::GetInstance().SetTestMode(on); };
  });
}

// The application's slow pass (every 500 ms on the main thread) and its stop
// steps: every subsystem's part, in turn.
void WireSlowPassAndCleanup()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& table) {
    table.processSlow = [] {
      XCURL::g_curlInterface.CheckIdle();
      CSFTPSessionManager::PruneIdleSessions();
      CNfsConnection::Get().CheckIdle();
    };
    // "clean cached files!": the shares' sessions and connections go, and
    // the RAR members extracted to the cache folder.
    table.clearCachedFiles = [] {
      XFILE::CSMBClient::Get().Close();
      CSFTPSessionManager::DropAllSessions();
      if (CRarManager* rar = CRarManager::Created())
        rar->PurgeCache(true);
      CNfsConnection::Get().CloseAll();
    };
    table.stopSapListener = [] { CSAPSessions::Get().StopThread(true); };
  });
  CServiceStore<PowerManagerServices>::Update([](PowerManagerServices& power) {
    power.closeNetworkShares = [] { CApplication::CloseNetworkShares(); };
  });
}

// The control profiler times the controls' renders; off, the controls ask
// only its flag.
void WireControlProfiler()
{
  CServiceStore<GUIControlServices>::Update([](GUIControlServices& controls) {
    controls.isProfilerRunning = [] { return CControlProfiler::IsRunning(); };
    controls.profilerRenderStarted = [](const CGUIControl* control) {
      CControlProfiler::Get().RenderStarted(control);
    };
    controls.profilerRenderEnded = [](const CGUIControl* control) {
      CControlProfiler::Get().RenderEnded(control);
    };
    controls.profilerFinishFrame = [] { CControlProfiler::Get().FinishFrame(); };
  });
}

// The stereoscopics manager names the modes for the settings' lists and
// puts the GUI in 2D once the first window shows. Its notification and
// select-dialog slots wait for the dialogs.
void WireStereoscopics()
{
  CServiceStore<DisplaySettingsServices>::Update([](DisplaySettingsServices& display) {
    display.stereoModeLabel = [](int mode) {
      return CStereoscopicsManager::GetInstance().GetLabelForStereoMode(mode);
    };
  });
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& table) {
    table.initializeStereoMode = [] {
      CStereoscopicsManager::GetInstance().SetStereoMode(RenderStereoModeOff);
    };
  });
}

// The lower layers' text prompts open the on-screen keyboard; until its
// dialog exists they answer "cancelled".
void WireKeyboardDialogs()
{
  CServiceStore<DirectoryPromptServices>::Update([](DirectoryPromptServices& prompts) {
    prompts.showKeyboard = [](const CVariant& heading, std::string& input) {
      return CKeyboardDialogs::ShowAndGetInput(input, heading, false, false);
    };
  });
  CServiceStore<FileUtilsServices>::Update([](FileUtilsServices& files) {
    files.showKeyboardInput = [](std::string& text, const std::string& heading, bool allowEmpty) {
      return CKeyboardDialogs::ShowAndGetInput(text, CVariant(heading), allowEmpty, false);
    };
  });
}

// The start-up lock runs when it is on and the master profile has a code.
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
}

// Inactivity: input restarts the idle and screensaver timers and wakes the
// screensaver and the display; the slow pass starts them; the player
// wrapper says what plays.
void WireScreensaver()
{
  const auto power = [] { return &CApplicationPowerHandling::GetInstance(); };
  CServiceStore<InputManagerServices>::Update([power](InputManagerServices& input) {
    input.resetIdleTimer = [power] { power()->ResetIdleTimer(); };
    input.resetScreenSaverTimer = [power] { power()->ResetScreenSaver(); };
    input.wakeUpScreenSaverAndDPMS = [power](bool powerCommand) {
      return power()->WakeUpScreenSaverAndDPMS(powerCommand);
    };
  });
  CServiceStore<MediaManagerServices>::Update([power](MediaManagerServices& media) {
    media.wakeUpScreenSaverAndDPMS = [power] { power()->WakeUpScreenSaverAndDPMS(false); };
  });
  CServiceStore<PowerManagerServices>::Update([power](PowerManagerServices& table) {
    table.resetScreenSaver = [power] { power()->ResetScreenSaver(); };
    table.stopScreenSaverTimer = [power] { power()->StopScreenSaverTimer(); };
    table.startScreenSaverTimer = [power] { power()->StartScreenSaverTimer(); };
    table.stopIdleTimer = [power] { power()->StopIdleTimer(); };
    table.stopShutdownTimer = [power] { power()->ResetShutdownTimers(); };
  });
  CServiceStore<ApplicationServices>::Update([power](ApplicationServices& table) {
    table.initializeDpms = [power] { power()->InitializeDPMS(); };
    table.resetScreenSaver = [power] { power()->ResetScreenSaver(); };
    table.wakeUpScreenSaver = [power] { power()->WakeUpScreenSaverAndDPMS(false); };
    table.processSlow = [power, previous = table.processSlow] {
      power()->ProcessSlow();
      previous();
    };
  });
  const auto player = []() -> CApplicationPlayer* {
    CApplication* application = CApplication::Created();
    return application ? &application->GetAppPlayer() : nullptr;
  };
  CServiceStore<ApplicationPowerServices>::Update([player](ApplicationPowerServices& table) {
    table.isPlaying = [player] { return player() && player()->IsPlaying(); };
    table.isPaused = [player] { return player() && player()->IsPaused(); };
    table.isPlayingVideo = [player] { return player() && player()->IsPlayingVideo(); };
    table.isPlayingAudio = [player] { return player() && player()->IsPlayingAudio(); };
    table.setRenderGui = [](bool render) {
      if (CApplication* application = CApplication::Created())
        application->SetRenderGUI(render);
    };
  });
}

// The built-in command registry, and the lower layers that run commands.
void WireBuiltins()
{
  CServiceStore<BuiltinsServices>::Update([](BuiltinsServices& table) {
    table.runOnGuiThread = [](const std::string& command) -> std::optional<int> {
      CApplication* application = CApplication::Created();
      if (!application || application->IsCurrentThread())
        return std::nullopt;
      // The messenger gives up the sender's GUI lock while it waits.
      return MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgExecuteBuiltIn,
                                                           -1, -1, nullptr, command);
    };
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

// A skin's click, focus and multi-select actions reach the window manager,
// whose listeners run the built-in commands among them.
void WireSkinActions()
{
  CServiceStore<SkinActionServices>::Update([](SkinActionServices& actions) {
    actions.sendMessage = [](CGUIMessage& message, int window) {
      return CGUIWindowManager::GetInstance().SendMessage(message, window);
    };
    actions.sendThreadMessage = [](const CGUIMessage& message, int window) {
      CGUIWindowManager::GetInstance().SendThreadMessage(message, window);
    };
  });
}

// Items delete and invalidate the layouts they own through the layout code.
// The player infos the progress bars and sliders follow read the player
// wrapper and the volume handling, once the application exists.
void WirePlayerInfo()
{
  CServiceStore<GUIInfoPlayerServices>::Update([](GUIInfoPlayerServices& player) {
    player.playerProgress = [](float& percent) {
      CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr || !application->GetAppPlayer().IsPlaying())
        return false;
      percent = application->GetAppPlayer().GetPercentage();
      return true;
    };
    player.volume = [](float& percent) {
      CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr)
        return false;
      percent = application->GetAppVolume().GetVolumeRatio() * 100.0f;
      return true;
    };
  });
}

void WireGuiControls()
{
  CServiceStore<GUIListItemServices>::Update(
      [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
}

// ---- skins, languages and the application's GUI ----

namespace
{

AddonRecordPtr AddonRecordOf(const ADDON::AddonDescriptorPtr& descriptor)
{
  if (descriptor == nullptr)
    return nullptr;
  auto record = std::make_shared<AddonRecord>();
  record->id = descriptor->id;
  record->name = descriptor->name;
  record->version = descriptor->version;
  record->type = descriptor->type;
  record->path = descriptor->path;
  record->isResource = descriptor->type == ADDON::ADDON_RESOURCE_LANGUAGE;
  return record;
}

// Seek handler as an action listener of the application.
class CSeekHandlerListener : public IActionListener
{
public:
  bool OnAction(const CAction& action) override
  {
    return CSeekHandler::GetInstance().OnAction(action);
  }
};

CSeekHandlerListener& SeekListener()
{
  static CSeekHandlerListener listener;
  return listener;
}

} // namespace

// Skins and language add-ons come from the add-on lookup until the add-on
// manager takes it over; the loaded skin answers every GUI library that
// reads a skin file. All on the GUI thread but the resource look-ups, which
// run on the thread that opens the file.
void WireSkinsAndLanguages()
{
  using ADDON::CurrentSkin;
  CServiceStore<LangInfoServices>::Update([](LangInfoServices& language) {
    language.findLanguageAddon = [](const std::string& id) {
      return ADDON::CLanguageResource::Find(id);
    };
    language.installedLanguageAddons = [] { return ADDON::CLanguageResource::Installed(); };
    language.loadLanguageStrings = [](const std::string& id) {
      return CLocalizeStrings::GetApplicationStrings().LoadLanguage(CLangInfo::GetLanguagePath(),
                                                                    id);
    };
    language.reloadSkin = [] {
      if (CApplication* app = CApplication::Created())
        app->ReloadSkin(false);
    };
  });
  CServiceStore<AddonServices>::Update([](AddonServices& addons) {
    addons.getAddon = [](const std::string& id, int type, bool) -> AddonRecordPtr {
      const auto lookup = ADDON::GetAddonLookup();
      for (int kind : {ADDON::ADDON_RESOURCE_LANGUAGE, ADDON::ADDON_SKIN})
        if (type == 0 || type == kind)
          if (auto found = lookup->GetAddon(id, kind))
            return AddonRecordOf(found);
      return nullptr;
    };
    addons.getAddons = [](int type, AddonRecords& out, bool enabled) {
      if (!enabled)
        return false;
      for (const auto& found : ADDON::GetAddonLookup()->GetAddons(type))
        out.push_back(AddonRecordOf(found));
      return !out.empty();
    };
    addons.isResourcePathAllowed = [](const std::string& id, const std::string& relativePath) {
      return ADDON::CLanguageResource::IsAllowed(relativePath) &&
             ADDON::GetAddonLookup()->GetAddon(id, ADDON::ADDON_RESOURCE_LANGUAGE) != nullptr;
    };
    addons.getResourceFullPath = [](const std::string& id, const std::string& relativePath) {
      const auto found = ADDON::GetAddonLookup()->GetAddon(id, ADDON::ADDON_RESOURCE_LANGUAGE);
      return found != nullptr ? ADDON::CLanguageResource::GetFullPath(*found, relativePath)
                              : std::string();
    };
  });
  CServiceStore<FontManagerServices>::Update([](FontManagerServices& fonts) {
    fonts.getSkinPath = [](const std::string& file, CDisplayResolution* res) {
      const auto skin = CurrentSkin();
      return skin != nullptr ? skin->GetSkinPath(file, res) : std::string();
    };
  });
  CServiceStore<GUIColorManagerServices>::Update([](GUIColorManagerServices& colors) {
    colors.getSkinPath = [] {
      const auto skin = CurrentSkin();
      return skin != nullptr ? skin->Path() : std::string();
    };
  });
  CServiceStore<SkinIncludeServices>::Update([](SkinIncludeServices& includes) {
    includes.getSkinPath = [](const std::string& file) {
      const auto skin = CurrentSkin();
      return skin != nullptr ? skin->GetSkinPath(file)
                             : SkinIncludeServices::PathInSkinFolder(file);
    };
    includes.getEffectSlowdown = [] {
      const auto skin = CurrentSkin();
      return skin != nullptr ? skin->GetEffectsSlowdown() : 1.0f;
    };
  });
  // A skin variable is built from the current skin's includes when a label
  // first names it.
  CServiceStore<GUIInfoManagerServices>::Update([](GUIInfoManagerServices& info) {
    info.registerSkinVariable = [](const std::string& name, int context) {
      const auto skin = CurrentSkin();
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      if (skin == nullptr || manager == nullptr)
        return 0;
      const TiXmlElement* variable = skin->GetIncludes().GetVariable(name);
      if (variable == nullptr)
        return 0;
      return manager->RegisterSkinVariableString(
          INFO::CSkinVariableString::CreateFromXML(*variable, context));
    };
  });
  CServiceStore<GUIWindowManagerServices>::Update([](GUIWindowManagerServices& windows) {
    windows.getSkinIncludes = []() -> CSkinIncludes* {
      const auto skin = CurrentSkin();
      return skin != nullptr ? &skin->GetIncludes() : nullptr;
    };
    windows.getStartWindow = [] {
      const auto skin = CurrentSkin();
      return skin != nullptr ? skin->GetStartWindow() : 10000;
    };
    windows.onApplicationAction = [](const CAction& action) {
      CApplication* app = CApplication::Created();
      return app != nullptr && app->OnAction(action);
    };
  });
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& table) {
    table.loadLanguage = [] { return CApplication::GetInstance().LoadLanguage(false); };
    table.loadSkin = [] { return CApplication::GetInstance().LoadStartupSkin(); };
    table.reloadSkin = [](bool confirm) { CApplication::GetInstance().ReloadSkin(confirm); };
    table.unloadSkin = [] { CApplication::GetInstance().UnloadSkin(); };
    table.activateFirstWindow = [] {
      const auto skin = CurrentSkin();
      const int first = skin != nullptr ? skin->GetFirstWindow() : 10000;
      CGUIWindowManager::GetInstance().ActivateWindow(first);
      return first == 12999;
    };
    table.clearLocalizedStrings = [] { CLocalizeStrings::GetApplicationStrings().RemoveAll(); };
    table.registerActionListeners = [] {
      CApplication::GetInstance().RegisterActionListener(&SeekListener());
    };
    table.unregisterActionListeners = [] {
      CApplication::GetInstance().UnregisterActionListener(&SeekListener());
    };
    table.onAppCommand = [](int command) {
      return CApplication::GetInstance().OnAppCommand(CAction(command));
    };
  });
  CServiceStore<WinEventsServices>::Update([](WinEventsServices& events) {
    events.toggleFullScreen = [] { return CGraphicContext::GetInstance().ToggleFullScreen(); };
  });
  // The screensaver the messages and the preview button start, and the
  // idle-shutdown inhibit flag the messages set.
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& table) {
    table.activateScreenSaver = [](bool forced) {
      CApplicationPowerHandling::GetInstance().ActivateScreenSaver(forced);
    };
  });
  CServiceStore<ApplicationPowerServices>::Update([](ApplicationPowerServices& power) {
    power.isIdleShutdownInhibited = [] {
      // The instance the messages reach holds the flag, created or not.
      const CApplication* app = CApplication::GetCreatedInstance();
      return app != nullptr && app->IsIdleShutdownInhibited();
    };
  });
  // Keys, the pointer and remote buttons reach the application first.
  CServiceStore<InputManagerServices>::Update([](InputManagerServices& input) {
    input.onAction = [](const CAction& action) {
      if (CApplication* app = CApplication::Created())
        return app->OnAction(action);
      // Before the application exists: the windows, with the pointer kept
      // awake by pointer actions.
      if (action.GetID() >= ActionMouseStart && action.GetID() <= ActionMouseEnd)
        CInputManager::GetInstance().SetMouseActive();
      return CGUIWindowManager::GetInstance().OnAction(action);
    };
  });
}

// The news ticker runs while the setting allows and the feed manager is
// active, and drives the manager's readers.
void WireTicker()
{
  CServiceStore<GUIRSSControlServices>::Update([](GUIRSSControlServices& ticker) {
    ticker.isTickerEnabled = [] {
      const CRssManager* manager = CRssManager::GetCreatedInstance();
      return manager != nullptr && manager->IsActive() && CSettings::HasBeenInitialized() &&
             CSettings::Get().GetBool(CSettings::SETTING_LOOKANDFEEL_ENABLERSSFEEDS);
    };
    ticker.getUrlSet = [](int setId, RssUrlSet& set) {
      const CRssManager* manager = CRssManager::GetCreatedInstance();
      if (manager == nullptr)
        return false;
      const RssUrls sets = manager->GetUrlSets();
      const auto found = sets.find(setId);
      if (found == sets.end())
        return false;
      set = found->second;
      return true;
    };
    ticker.acquireReader = [](int controlId, int windowId, IRssObserver* observer,
                              CRssReader*& reader) {
      CRssManager* manager = CRssManager::GetCreatedInstance();
      reader = nullptr;
      return manager != nullptr && manager->AcquireReader(controlId, windowId, observer, reader);
    };
    ticker.addTag = [](CRssReader* reader, const std::string& tag) { reader->AddTag(tag); };
    ticker.configureReader = [](CRssReader* reader, IRssObserver* observer,
                                const std::vector<std::string>& urls,
                                const std::vector<int>& intervals, int spaces, bool rtl) {
      reader->Configure(observer, urls, intervals, spaces, rtl);
    };
    ticker.checkForUpdates = [](CRssReader* reader) { reader->QueueDueFeeds(); };
    ticker.getSavedScrollPosition = [](CRssReader* reader) {
      return static_cast<float>(reader->m_savedScrollPosition);
    };
    ticker.setSavedScrollPosition = [](CRssReader* reader, float position) {
      reader->m_savedScrollPosition = static_cast<unsigned int>(std::max(position, 0.0f));
    };
    ticker.setObserver = [](CRssReader* reader, IRssObserver* observer) {
      reader->SetObserver(observer);
    };
  });
}

void WireApplication()
{
  WireCommandLine();
  WireSlowPassAndCleanup();
  WireBuiltins();
}

} // namespace

void WireServices()
{
  static std::once_flag once;
  std::call_once(once, [] {
    WireCore();
    WirePaths();
    WireGraphicContextLink();
    WireMessenger();
    WireItems();
    WireFileSystem();
    WireNetworkShares();
    WireDrivesAndSources();
    WireSettings();
    WireLibraryFolders();
    WirePluginFolder();
    WireAddonFolders();
    WireFeeds();
    WireInput();
    WireDatabases();
    WireRendering();
    WirePlatform();
    WireGui();
    WireLocalizedStrings();
    WireWindowManager();
    WireInputManager();
    WireKeyboardLayouts();
    WireControlProfiler();
    WireStereoscopics();
    WireKeyboardDialogs();
    WireLocks();
    WireGuiInfo();
    WirePlayerInfo();
    WireGuiControls();
    WireWindowsLib();
    WireTicker();
    WireSkinActions();
    WireApplication();
    WireSkinsAndLanguages();
    // After the slow pass's own filler, which it wraps.
    WireScreensaver();
  });
}
