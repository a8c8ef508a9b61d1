/*
 * Fills the slots of the lower libraries' service tables with small functions that read the
 * settings, so that those libraries ask a table and need not know the settings classes.
 * WireSettings is the entry and runs the groups one after another. The functions read the settings
 * when they are called, not when they are wired, so a later change of a setting shows in the next
 * answer. Many of them ask HasBeenInitialized first and give a fixed fallback until then.
 * CSettings and CAdvancedSettings are asked separately, as one may exist before the other.
 */
#include "settings/SettingsWiring.h"
#include "paths/PathUtils.h"

#include "commands/BuiltinsServices.h"
#include "core/Variant.h"
#include "filesystem/CurlServices.h"
#include "filesystem/DirectoryServices.h"
#include "filesystem/FileCacheServices.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "filesystem/protocols/PluginDirectoryServices.h"
#include "filesystem/protocols/RSSDirectoryServices.h"
#include "filesystem/protocols/RarManagerServices.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "filesystem/protocols/StackDirectoryServices.h"
#include "filesystem/sources/SourcesDirectoryServices.h"
#include "filesystem/util/SubtitleServices.h"
#include "filesystem/util/UtilServices.h"
#include "items/ItemLabelFormatterServices.h"
#include "jobs/services/FileUtilsServices.h"
#include "jobs/services/SeekHandlerServices.h"
#include "jobs/services/SysInfo.h"
#include "jobs/services/SysInfoServices.h"
#include "paths/PathServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/AdvancedSettingsServices.h"
#include "settings/MediaSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"

#include "network/DNSNameCache.h"
#include <optional>
#include <string>
#include <vector>

namespace
{

// The lists of the advanced settings, as the path helpers and the file
// system read them.
namespace
{

// The playlists of one kind and the mixed ones, under the playlists folder
// setting, as one multipath folder.
std::optional<std::string> PlaylistsLocation(const char* kind)
{
  // No value means that the settings cannot answer yet, which a caller can tell from a real
  // location.
  if (!CSettings::HasBeenInitialized())
    return std::nullopt;
  const std::string root = CSettings::Get().GetString(CSettings::SETTING_SYSTEM_PLAYLISTSPATH);
  std::vector<std::string> folders;
  // With kind "music" the list becomes the music folder and then the mixed one, both under root. A
  // folder is added without a look at whether it exists.
  for (const char* member : {kind, "mixed"})
  {
    std::string folder = PathUtils::AddFileToFolder(root, member);
    PathUtils::AddSlashAtEnd(folder);
    folders.push_back(folder);
  }
  return XFILE::CMultiPathDirectory::BuildUrl(folders);
}

} // namespace

// Several tables touched here are updated again by a later group. The groups assign different
// slots, so neither undoes the other: getLogFolder is set here, for example, and getSettingString
// of the same table in WireFileSettings.
void WireAdvancedSettingsLists()
{
  CServiceStore<PathServices>::Update([](PathServices& paths) {
    // The written return type matters: without "const std::string&" the lambda would return a
    // copy, and the slot would hand out a reference to a temporary. As it stands the reference
    // points into the settings object, so a caller that needs a lasting value has to copy it.
    paths.getPictureExtensions = []() -> const std::string& {
      return CAdvancedSettings::GetInstance().pictureExtensions;
    };
    paths.getMusicExtensions = []() -> const std::string& {
      return CAdvancedSettings::GetInstance().GetMusicExtensions();
    };
    paths.getVideoExtensions = []() -> const std::string& {
      return CAdvancedSettings::GetInstance().videoExtensions;
    };
    paths.getSubtitleExtensions = []() -> const std::string& {
      return CAdvancedSettings::GetInstance().subtitleExtensions;
    };
    // Without a written return type the lambda returns by value, so the caller gets its own copy
    // of the list, unlike the references above.
    paths.getPathSubstitutions = [] { return CAdvancedSettings::GetInstance().pathSubstitutions; };
  });
  CServiceStore<FileCacheServices>::Update([](FileCacheServices& cache) {
    cache.getCacheMemBufferSize = [] {
      // The fallback is 20 * 1024 * 1024 = 20971520 bytes. It is spelled as uint32_t because both
      // returns of the lambda must deduce the same type; a plain number would be an int and fail
      // to compile beside an unsigned member.
      if (!CAdvancedSettings::HasBeenInitialized())
        return uint32_t{20971520};
      return CAdvancedSettings::GetInstance().cacheMemBufferSize;
    };
    cache.getReadBufferFactor = [] {
      // The f suffix keeps both returns a float, for the same reason.
      if (!CAdvancedSettings::HasBeenInitialized())
        return 4.0f;
      return CAdvancedSettings::GetInstance().readBufferFactor;
    };
  });
  CServiceStore<SpecialPathServices>::Update([](SpecialPathServices& special) {
    // The return type has to be written out, since nullopt and a string would not deduce to one
    // type. An absent value says that there are no settings yet, while an empty string would be
    // the folder as configured.
    special.getLogFolder = []() -> std::optional<std::string> {
      if (!CAdvancedSettings::HasBeenInitialized())
        return std::nullopt;
      return CAdvancedSettings::GetInstance().logFolder;
    };
  });
  CServiceStore<StackDirectoryServices>::Update([](StackDirectoryServices& stacks) {
    stacks.getVideoStackRegExps = [] {
      // Before the settings exist the stack directory's own default expressions are given, so
      // stacking does not see an empty list at that stage.
      if (!CAdvancedSettings::HasBeenInitialized())
        return XFILE::DefaultVideoStackRegExps();
      return CAdvancedSettings::GetInstance().videoStackRegExps;
    };
  });
  CServiceStore<RarManagerServices>::Update([](RarManagerServices& rar) {
    rar.getCachePath = [] {
      if (!CAdvancedSettings::HasBeenInitialized())
        return std::string("special://temp/");
      return CAdvancedSettings::GetInstance().cachePath;
    };
  });
  CServiceStore<UtilServices>::Update([](UtilServices& util) {
    util.getVideoCleanExpressions = [] {
      // The two members are copied into one object, so the caller holds both together and does not
      // refer back into the settings. Before the settings exist it gets the object as constructed.
      CUtil::VideoCleanExpressions expressions;
      if (!CAdvancedSettings::HasBeenInitialized())
        return expressions;
      const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
      expressions.dateTime = advanced.videoCleanDateTimeRegExp;
      expressions.strings = advanced.videoCleanStringRegExps;
      return expressions;
    };
  });
  CServiceStore<SeekHandlerServices>::Update([](SeekHandlerServices& seek) {
    seek.getSeekSteps = [] {
      // Callers have to cope with an empty list of steps, which is the answer until the settings
      // exist.
      if (!CAdvancedSettings::HasBeenInitialized())
        return std::vector<int>();
      return CAdvancedSettings::GetInstance().seekSteps;
    };
  });
}

// The network clients' settings; before the settings exist, their defaults.
void WireHttpClientSettings()
{
  CServiceStore<NetworkShareServices>::Update([](NetworkShareServices& shares) {
    shares.getClientTimeout = [] {
      return CAdvancedSettings::HasBeenInitialized()
                 ? CAdvancedSettings::GetInstance().sambaClientTimeout
                 : 10;
    };
  });
  CServiceStore<CurlServices>::Update([](CurlServices& curl) {
    // A shared helper that gives null until the settings exist. The slots below capture the
    // helper, not its result: a pointer taken here would stay null for good if the wiring ran
    // before the settings were initialised. It captures nothing itself, so the copies in the slots
    // depend on no local of this function.
    const auto advanced = []() -> const CAdvancedSettings* {
      return CAdvancedSettings::HasBeenInitialized() ? &CAdvancedSettings::GetInstance() : nullptr;
    };
    curl.getConnectTimeout = [advanced] {
      return advanced() ? advanced()->curlConnectTimeout : 10;
    };
    curl.getLowSpeedTime = [advanced] { return advanced() ? advanced()->curlLowSpeedTime : 20; };
    curl.getRetries = [advanced] { return advanced() ? advanced()->curlRetries : 2; };
    // The && stops at a null pointer, so without settings the answer is false.
    curl.getDisableIPv6 = [advanced] { return advanced() && advanced()->curlDisableIPV6; };
    curl.getCachePath = [advanced] {
      return advanced() ? advanced()->cachePath : std::string("special://temp/");
    };
    curl.getUserAgent = [advanced] { return advanced() ? advanced()->userAgent : std::string(); };
    curl.getLogLevel = [advanced] { return advanced() ? advanced()->logLevel : 0; };
    // Three things must hold, tested in this order: the settings exist, extra logging is on, and
    // bit 0x40 is set in the levels. Levels of 0x41 pass the last test, 0x3F do not, however many
    // other bits are set.
    curl.getExtraCurlLogging = [advanced] {
      return advanced() && advanced()->extraLogEnabled && (advanced()->extraLogLevels & 0x40);
    };
    curl.getCaInfo = [advanced] { return advanced() ? advanced()->curlCaInfo : std::string(); };
    curl.getInternetCheckUrls = [advanced] {
      if (!advanced())
        return std::vector<std::string>();
      // The order counts: the main address comes first and the fallback second. Once the settings
      // exist the list has two entries, even if one of the strings is empty.
      return std::vector<std::string>{advanced()->internetCheckUrl,
                                      advanced()->internetCheckFallbackUrl};
    };
    curl.getHttpDirectoryStatFileSize = [advanced] {
      return advanced() && advanced()->httpDirectoryStatFilesize;
    };
    // The proxy comes from the application settings, not the advanced ones, so this slot does not
    // use the helper above and checks CSettings itself. Until then the proxy is answered as its
    // type constructs it.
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
}

// The application settings answer from their first Initialize on, also
// after an Uninitialize, as they always have.
void WireApplicationSettings()
{
  CServiceStore<ItemLabelFormatterServices>::Update([](ItemLabelFormatterServices& labels) {
    labels.showFileExtensions = [] {
      return CSettings::HasBeenInitialized() &&
             CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_SHOWEXTENSIONS);
    };
  });
  CServiceStore<PluginDirectoryServices>::Update([](PluginDirectoryServices& plugins) {
    // The key comes from the caller, and a false answer may mean either a setting that is off or
    // settings that do not exist yet.
    plugins.getSettingBool = [](const std::string& key) {
      return CSettings::HasBeenInitialized() && CSettings::Get().GetBool(key);
    };
    plugins.getSettingString = [](const std::string& key) {
      if (!CSettings::HasBeenInitialized())
        return std::string();
      return CSettings::Get().GetString(key);
    };
  });
  CServiceStore<RSSDirectoryServices>::Update([](RSSDirectoryServices& feeds) {
    feeds.getBandwidth = [] {
      return CSettings::HasBeenInitialized()
                 ? CSettings::Get().GetInt(CSettings::SETTING_NETWORK_BANDWIDTH)
                 : 0;
    };
    // This limit is an advanced setting, so it asks CAdvancedSettings, while the bandwidth beside
    // it asks CSettings. One can already give its configured value while the other still gives its
    // fallback.
    feeds.getMaxFeedSize = [] {
      return CAdvancedSettings::HasBeenInitialized()
                 ? static_cast<size_t>(CAdvancedSettings::GetInstance().maxFeedSize)
                 : RSSDirectoryServices::DefaultMaxFeedSize;
    };
  });
  CServiceStore<BuiltinsServices>::Update([](BuiltinsServices& builtins) {
    builtins.getShutdownState = [] {
      if (!CSettings::HasBeenInitialized())
        return 0;
      return CSettings::Get().GetInt("powermanagement.shutdownstate");
    };
  });
}

// Shared by slots of several tables whose callers take an empty string for an answer. They cannot
// tell missing settings from an empty setting; a slot that must, such as getSettingString of the
// special paths, returns an optional instead.
std::string StringSetting(const std::string& key)
{
  if (!CSettings::HasBeenInitialized())
    return std::string();
  return CSettings::Get().GetString(key);
}

// The settings of the listings, the special folders and the path helpers.
void WireFileSettings()
{
  CServiceStore<DirectoryServices>::Update([](DirectoryServices& directories) {
    directories.showHiddenFiles = [] {
      return CSettings::HasBeenInitialized() &&
             CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_SHOWHIDDEN);
    };
  });
  CServiceStore<SpecialPathServices>::Update([](SpecialPathServices& special) {
    special.getSettingString = [](const std::string& key) -> std::optional<std::string> {
      if (!CSettings::HasBeenInitialized())
        return std::nullopt;
      return CSettings::Get().GetString(key);
    };
    special.getMusicPlaylistsLocation = [] { return PlaylistsLocation("music"); };
    special.getVideoPlaylistsLocation = [] { return PlaylistsLocation("video"); };
  });
  // The second update of this table: getVideoCleanExpressions was assigned by
  // WireAdvancedSettingsLists and is not touched here.
  CServiceStore<UtilServices>::Update([](UtilServices& util) {
    util.getSettingBool = [](const std::string& key) {
      return CSettings::HasBeenInitialized() && CSettings::Get().GetBool(key);
    };
    util.getSettingString = &StringSetting;
  });
  CServiceStore<FileUtilsServices>::Update([](FileUtilsServices& files) {
    files.getPlaylistsPath = [] { return StringSetting(CSettings::SETTING_SYSTEM_PLAYLISTSPATH); };
  });
}

// The device's name and the seek handler's delays and steps.
void WireServiceSettings()
{
  // The system information exists from static initialisation on.
  CServiceStore<AdvancedSettingsServices>::Update([](AdvancedSettingsServices& advanced) {
    advanced.getUserAgent = [] { return g_sysinfo.GetUserAgent(); };
  });
  // The media settings keep the subtitle folder's check for the whole run.
  CServiceStore<SubtitleServices>::Update([](SubtitleServices& subtitles) {
    subtitles.getSubtitleFolderState = [] {
      return CMediaSettings::Get().GetSubtitleFolderState();
    };
    subtitles.setSubtitleFolderState = [](int state) {
      CMediaSettings::Get().SetSubtitleFolderState(state);
    };
  });
  CServiceStore<SysInfoServices>::Update([](SysInfoServices& info) {
    info.getDeviceNameSetting = [] {
      return StringSetting(CSettings::SETTING_SERVICES_DEVICENAME);
    };
  });
  CServiceStore<SeekHandlerServices>::Update([](SeekHandlerServices& seek) {
    seek.getInt = [](const std::string& key) {
      return CSettings::HasBeenInitialized() ? CSettings::Get().GetInt(key) : 0;
    };
    // Gives the list in its stored order, each entry narrowed to int, so entries have to fit that
    // range. A list of 10, 30 and 60 comes back as those three numbers; missing settings give an
    // empty one.
    seek.getIntList = [](const std::string& key) {
      std::vector<int> values;
      if (!CSettings::HasBeenInitialized())
        return values;
      for (const CVariant& value : CSettings::Get().GetList(key))
        values.push_back(static_cast<int>(value.asInteger()));
      return values;
    };
  });
}

} // namespace

// The groups assign separate slots, so their order does not change the result. A slot is assigned,
// not appended to, which is why a repeated call is harmless. Whoever adds a slot should assign it
// in one group, or the order begins to matter.
void WireSettings()
{
  CServiceStore<AdvancedSettingsServices>::Update([](AdvancedSettingsServices& advanced) {
    // Both arguments are strings, so swapping name and address would still compile; the name goes
    // first.
    advanced.addHostEntry = [](const std::string& name, const std::string& address) {
      CDNSNameCache::Add(name, address);
    };
  });
  WireAdvancedSettingsLists();
  WireHttpClientSettings();
  WireApplicationSettings();
  WireFileSettings();
  WireServiceSettings();
  // The source settings give the sources of a type.
  CServiceStore<SourcesDirectoryServices>::Update([](SourcesDirectoryServices& sources) {
    // Tells two cases apart: no value when the media sources know no list for the type, and an
    // empty list when they know one without entries. The caller gets a copy, so it does not hold a
    // pointer into the source settings.
    sources.getSources = [](const std::string& type) {
      std::optional<std::vector<CMediaSource>> list;
      if (const MediaSourceList* configured = CMediaSourceSettings::Get().GetSources(type))
        list = *configured;
      return list;
    };
  });
}
