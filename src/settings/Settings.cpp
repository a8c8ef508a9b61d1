/*
 * Settings are described by XML definition files and their values live in a second XML file. A
 * single CSettings object ties both to one settings manager, which holds the settings and does the
 * lookups, while the tables at the top say which components take part. Components are handed over
 * first, Initialize then registers them and reads the definitions, and a load fills in the values.
 * Loading falls back to writing and re-reading defaults when the values file is missing or
 * unreadable. Initialize works on its own copy of the component pointers, and Uninitialize walks
 * that same copy to take everything out again.
 */
#include "settings/Settings.h"

#include "core/CharsetConverter.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "settings/AdvancedSettings.h"
#include "settings/ApplicationSettingConditions.h"
#include "settings/MediaSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/SettingUtils.h"
#include "settings/SettingsServices.h"
#include "settings/SkinSettings.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingSection.h"
#include "settings/lib/SettingsManager.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <utility>

namespace
{

constexpr const char* SETTINGS_XML_FOLDER = "special://vrin/system/settings/";
// guisettings.xml holds passwords (web server, AirPlay, proxy, parental PIN).
constexpr mode_t SETTINGS_FILE_MODE = 0600;

// Guards g_components alone. It is held just long enough to copy the struct in or out, so no
// component is called while it is locked.
std::mutex g_componentsLock;
SettingsComponents g_components;
// Atomic, so it can be asked from another thread without taking a lock. It is set during
// Initialize and not cleared by Uninitialize.
std::atomic<bool> g_hasBeenInitialized{false};

// One options filler the definitions may refer to by name. The kind decides which of the two
// component maps is searched for it, integerFillers or stringFillers.
struct FillerEntry
{
  // Has to match the key under which a component supplies its filler, letter for letter.
  const char* name;
  // Must agree with the type of the filler function. A name marked as string here but supplied in
  // integerFillers is not found and stays unregistered.
  SettingOptionsFillerType kind;
  // Its owner is not built yet, so no filler is expected.
  bool waiting = false;
};

// Walked both when fillers are registered and when they are removed, so a new name needs just one
// row. A component filler whose name has no row here is ignored, because the maps are searched by
// these names and not listed themselves.
constexpr FillerEntry OPTION_FILLERS[] = {
    {"audiocdactions", SettingOptionsFillerTypeInteger},
    {"aequalitylevels", SettingOptionsFillerTypeInteger},
    {"audiodevices", SettingOptionsFillerTypeString},
    {"audiodevicespassthrough", SettingOptionsFillerTypeString},
    {"audiostreamsilence", SettingOptionsFillerTypeInteger},
    {"charsets", SettingOptionsFillerTypeString},
    {"fonts", SettingOptionsFillerTypeString},
    {"languagenames", SettingOptionsFillerTypeString},
    {"refreshchangedelays", SettingOptionsFillerTypeInteger},
    {"refreshrates", SettingOptionsFillerTypeString},
    {"regions", SettingOptionsFillerTypeString},
    {"shortdateformats", SettingOptionsFillerTypeString},
    {"longdateformats", SettingOptionsFillerTypeString},
    {"timeformats", SettingOptionsFillerTypeString},
    {"24hourclockformats", SettingOptionsFillerTypeString},
    {"speedunits", SettingOptionsFillerTypeString},
    {"temperatureunits", SettingOptionsFillerTypeString},
    {"rendermethods", SettingOptionsFillerTypeInteger},
    {"resolutions", SettingOptionsFillerTypeInteger},
    {"screens", SettingOptionsFillerTypeInteger},
    {"stereoscopicmodes", SettingOptionsFillerTypeInteger},
    {"preferedstereoscopicviewmodes", SettingOptionsFillerTypeInteger},
    {"monitors", SettingOptionsFillerTypeString},
    {"videoseeksteps", SettingOptionsFillerTypeInteger},
    {"shutdownstates", SettingOptionsFillerTypeInteger},
    {"startupwindows", SettingOptionsFillerTypeInteger},
    {"audiostreamlanguages", SettingOptionsFillerTypeString},
    {"subtitlestreamlanguages", SettingOptionsFillerTypeString},
    {"subtitledownloadlanguages", SettingOptionsFillerTypeString},
    {"iso6391languages", SettingOptionsFillerTypeString},
    {"skincolors", SettingOptionsFillerTypeString},
    {"skinfonts", SettingOptionsFillerTypeString},
    {"skinthemes", SettingOptionsFillerTypeString},
    {"verticalsyncs", SettingOptionsFillerTypeInteger},
    {"keyboardlayouts", SettingOptionsFillerTypeString},
    {"loggingcomponents", SettingOptionsFillerTypeInteger},
    {"pvrrecordmargins", SettingOptionsFillerTypeInteger, true},
};

// No monitor list on this platform.
void MonitorsFiller(const CSetting*, StringSettingOptions&, std::string&, void*) {}

// "Default" first, then the converter's character sets by label.
void CharsetOptionsFiller(const CSetting*, StringSettingOptions& list, std::string&, void*)
{
  // Added before the sort below and outside it, so it keeps first place whatever its translated
  // label is. The label changes with the interface language, while the stored value stays
  // "DEFAULT".
  list.emplace_back(GetServices<LocalizedStringServices>()->getLocalizedString(13278), "DEFAULT");
  std::vector<std::string> labels = CCharsetConverter::GetCharsetLabels();
  // Plain std::string order, which compares bytes: upper-case letters come before lower-case ones,
  // and the interface language plays no part.
  std::sort(labels.begin(), labels.end());
  for (const std::string& label : labels)
    list.emplace_back(label, CCharsetConverter::GetCharsetNameByLabel(label));
}

// Pairs one listener with the setting ids it wants to hear about.
struct CallbackRow
{
  // Not owned. Null when the component was not supplied, and such a row is skipped on registering
  // and unregistering alike.
  ISettingCallback* callback;
  // A set, so an id listed twice in one row counts once.
  std::set<std::string> keys;
};

// Builds the listener rows from the given components, afresh on each call. One id may stand in
// several rows: SETTING_LOCALE_LANGUAGE is listed for both langInfo and peripherals, and
// SETTING_AUDIOOUTPUT_DSPADDONSENABLED for both application and activeAEDSP. A change to such a
// setting therefore concerns two listeners, and neither row can be dropped as a duplicate.
std::vector<CallbackRow> CallbackTable(const SettingsComponents& c)
{
  // The rows for CAdvancedSettings and CMediaSettings use the singletons directly and so are never
  // null; the others depend on what was passed to SetComponents.
  return {
      {c.eventLog, {CSettings::SETTING_EVENTLOG_SHOW}},
      {&CAdvancedSettings::GetInstance(),
       {CSettings::SETTING_DEBUG_SHOWLOGINFO, CSettings::SETTING_DEBUG_EXTRALOGGING,
        CSettings::SETTING_DEBUG_SETEXTRALOGLEVEL}},
      {&CMediaSettings::Get(),
       {CSettings::SETTING_MUSICLIBRARY_CLEANUP, CSettings::SETTING_MUSICLIBRARY_EXPORT,
        CSettings::SETTING_MUSICLIBRARY_IMPORT, CSettings::SETTING_MUSICFILES_TRACKFORMAT,
        CSettings::SETTING_VIDEOLIBRARY_FLATTENTVSHOWS,
        CSettings::SETTING_VIDEOLIBRARY_REMOVEDUPLICATES,
        CSettings::SETTING_VIDEOLIBRARY_GROUPMOVIESETS, CSettings::SETTING_VIDEOLIBRARY_CLEANUP,
        CSettings::SETTING_VIDEOLIBRARY_IMPORT, CSettings::SETTING_VIDEOLIBRARY_EXPORT}},
      {c.displaySettings,
       {CSettings::SETTING_VIDEOSCREEN_SCREEN, CSettings::SETTING_VIDEOSCREEN_RESOLUTION,
        CSettings::SETTING_VIDEOSCREEN_SCREENMODE, CSettings::SETTING_VIDEOSCREEN_VSYNC,
        CSettings::SETTING_VIDEOSCREEN_MONITOR,
        CSettings::SETTING_VIDEOSCREEN_PREFEREDSTEREOSCOPICMODE}},
      {c.seekHandler,
       {CSettings::SETTING_VIDEOPLAYER_SEEKDELAY, CSettings::SETTING_VIDEOPLAYER_SEEKSTEPS,
        CSettings::SETTING_MUSICPLAYER_SEEKDELAY, CSettings::SETTING_MUSICPLAYER_SEEKSTEPS}},
      {c.stereoscopicsManager, {CSettings::SETTING_VIDEOSCREEN_STEREOSCOPICMODE}},
      {c.application,
       {CSettings::SETTING_AUDIOOUTPUT_CONFIG,
        CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE,
        CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH,
        CSettings::SETTING_AUDIOOUTPUT_CHANNELS,
        CSettings::SETTING_AUDIOOUTPUT_PROCESSQUALITY,
        CSettings::SETTING_AUDIOOUTPUT_GUISOUNDMODE,
        CSettings::SETTING_AUDIOOUTPUT_STEREOUPMIX,
        CSettings::SETTING_AUDIOOUTPUT_AC3PASSTHROUGH,
        CSettings::SETTING_AUDIOOUTPUT_AC3TRANSCODE,
        CSettings::SETTING_AUDIOOUTPUT_EAC3PASSTHROUGH,
        CSettings::SETTING_AUDIOOUTPUT_DTSPASSTHROUGH,
        CSettings::SETTING_AUDIOOUTPUT_TRUEHDPASSTHROUGH,
        CSettings::SETTING_AUDIOOUTPUT_DTSHDPASSTHROUGH,
        CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE,
        CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGHDEVICE,
        CSettings::SETTING_AUDIOOUTPUT_STREAMSILENCE,
        CSettings::SETTING_AUDIOOUTPUT_MAINTAINORIGINALVOLUME,
        CSettings::SETTING_AUDIOOUTPUT_NORMALIZELEVELS,
        CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED,
        CSettings::SETTING_LOOKANDFEEL_SKIN,
        CSettings::SETTING_LOOKANDFEEL_SKINSETTINGS,
        CSettings::SETTING_LOOKANDFEEL_FONT,
        CSettings::SETTING_LOOKANDFEEL_SKINTHEME,
        CSettings::SETTING_LOOKANDFEEL_SKINCOLORS,
        CSettings::SETTING_LOOKANDFEEL_SKINZOOM,
        CSettings::SETTING_MUSICPLAYER_REPLAYGAINPREAMP,
        CSettings::SETTING_MUSICPLAYER_REPLAYGAINNOGAINPREAMP,
        CSettings::SETTING_MUSICPLAYER_REPLAYGAINTYPE,
        CSettings::SETTING_MUSICPLAYER_REPLAYGAINAVOIDCLIPPING,
        CSettings::SETTING_SCRAPERS_MUSICVIDEOSDEFAULT,
        CSettings::SETTING_SCREENSAVER_MODE,
        CSettings::SETTING_SCREENSAVER_PREVIEW,
        CSettings::SETTING_SCREENSAVER_SETTINGS,
        CSettings::SETTING_AUDIOCDS_SETTINGS,
        CSettings::SETTING_VIDEOSCREEN_GUICALIBRATION,
        CSettings::SETTING_VIDEOSCREEN_TESTPATTERN,
        CSettings::SETTING_VIDEOPLAYER_USEAMCODEC,
        CSettings::SETTING_VIDEOPLAYER_USEMEDIACODEC,
        CSettings::SETTING_VIDEOPLAYER_USEMEDIACODECSURFACE}},
      {c.guiAudioManager, {CSettings::SETTING_LOOKANDFEEL_SOUNDSKIN}},
      {c.charsetConverter,
       {CSettings::SETTING_SUBTITLES_CHARSET, CSettings::SETTING_LOCALE_CHARSET}},
      {c.graphicContext, {CSettings::SETTING_VIDEOSCREEN_FAKEFULLSCREEN}},
      {c.langInfo,
       {CSettings::SETTING_LOCALE_AUDIOLANGUAGE, CSettings::SETTING_LOCALE_SUBTITLELANGUAGE,
        CSettings::SETTING_LOCALE_LANGUAGE, CSettings::SETTING_LOCALE_COUNTRY,
        CSettings::SETTING_LOCALE_SHORTDATEFORMAT, CSettings::SETTING_LOCALE_LONGDATEFORMAT,
        CSettings::SETTING_LOCALE_TIMEFORMAT, CSettings::SETTING_LOCALE_USE24HOURCLOCK,
        CSettings::SETTING_LOCALE_TEMPERATUREUNIT, CSettings::SETTING_LOCALE_SPEEDUNIT}},
      {c.inputManager,
       {CSettings::SETTING_INPUT_ENABLEJOYSTICK, CSettings::SETTING_INPUT_ENABLEMOUSE}},
      {c.networkServices,
       {CSettings::SETTING_SERVICES_WEBSERVER,
        CSettings::SETTING_SERVICES_WEBSERVERPORT,
        CSettings::SETTING_SERVICES_WEBSERVERUSERNAME,
        CSettings::SETTING_SERVICES_WEBSERVERPASSWORD,
        CSettings::SETTING_SERVICES_ZEROCONF,
        CSettings::SETTING_SERVICES_AIRPLAY,
        CSettings::SETTING_SERVICES_AIRPLAYVOLUMECONTROL,
        CSettings::SETTING_SERVICES_AIRPLAYVIDEOSUPPORT,
        CSettings::SETTING_SERVICES_USEAIRPLAYPASSWORD,
        CSettings::SETTING_SERVICES_AIRPLAYPASSWORD,
        CSettings::SETTING_SERVICES_UPNPSERVER,
        CSettings::SETTING_SERVICES_UPNPRENDERER,
        CSettings::SETTING_SERVICES_UPNPCONTROLLER,
        CSettings::SETTING_SERVICES_ESENABLED,
        CSettings::SETTING_SERVICES_ESPORT,
        CSettings::SETTING_SERVICES_ESALLINTERFACES,
        CSettings::SETTING_SERVICES_ESINITIALDELAY,
        CSettings::SETTING_SERVICES_ESCONTINUOUSDELAY,
        CSettings::SETTING_SMB_WINSSERVER,
        CSettings::SETTING_SMB_WORKGROUP}},
      {c.guiPassword, {CSettings::SETTING_MASTERLOCK_LOCKCODE}},
      {c.pvrManager,
       {CSettings::SETTING_PVRMANAGER_ENABLED, CSettings::SETTING_PVRMANAGER_CHANNELMANAGER,
        CSettings::SETTING_PVRMANAGER_GROUPMANAGER, CSettings::SETTING_PVRMANAGER_CHANNELSCAN,
        CSettings::SETTING_PVRMANAGER_RESETDB, CSettings::SETTING_PVRCLIENT_MENUHOOK,
        CSettings::SETTING_PVRMENU_SEARCHICONS, CSettings::SETTING_EPG_RESETEPG,
        CSettings::SETTING_PVRPARENTAL_ENABLED}},
      {c.epgContainer,
       {CSettings::SETTING_EPG_IGNOREDBFORCLIENT, CSettings::SETTING_EPG_EPGUPDATE,
        CSettings::SETTING_EPG_DAYSTODISPLAY}},
      {c.rssManager, {CSettings::SETTING_LOOKANDFEEL_RSSEDIT}},
      {c.weather, {CSettings::SETTING_WEATHER_ADDON, CSettings::SETTING_WEATHER_ADDONSETTINGS}},
      {c.peripherals, {CSettings::SETTING_INPUT_PERIPHERALS, CSettings::SETTING_LOCALE_LANGUAGE}},
      {c.activeAEDSP,
       {CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED, CSettings::SETTING_AUDIOOUTPUT_DSPSETTINGS,
        CSettings::SETTING_AUDIOOUTPUT_DSPRESETDB}},
      {c.repositoryUpdater, {CSettings::SETTING_GENERAL_ADDONUPDATES}},
      {c.wakeOnAccess, {CSettings::SETTING_POWERMANAGEMENT_WAKEONACCESS}},
  };
}

// Handlers come from fields of their own, apart from those used for callbacks. Filling langInfo
// but leaving langInfoHandler null, for example, registers the callback and skips the handler.
// Registration follows the order of this list.
std::vector<ISettingsHandler*> HandlerTable(const SettingsComponents& c)
{
  return {&CAdvancedSettings::GetInstance(),
          &CMediaSourceSettings::Get(),
          c.playerCoreFactory,
          c.profilesManager,
          c.upnpSettings,
          c.wakeOnAccessHandler,
          c.rssManagerHandler,
          c.langInfoHandler,
          c.applicationHandler,
          &CMediaSettings::Get()};
}

// Objects that keep further settings of their own next to the managed ones. As with the handlers,
// null entries are allowed and dropped by the callers.
std::vector<ISubSettings*> SubSettingsTable(const SettingsComponents& c)
{
  return {c.applicationSubSettings,
          c.displaySettingsSubSettings,
          &CMediaSettings::Get(),
          &CSkinSettings::GetInstance(),
          c.sysInfo,
          c.viewStateSettings};
}

// The skin settings save through the application settings.
bool SaveSettingsHook()
{
  // A plain function without captured state, so it can be handed over as a callback. It reaches
  // the settings through the singleton and writes the current settings file.
  return CSettings::Get().Save();
}

} // namespace

// Gives the known setting ids in a fixed order. The reference stays valid until the program shuts
// down, so callers need no copy.
const std::vector<std::string>& CSettings::GetSettingKeys()
{
  // Built on the first call, and safely so if several threads arrive at once. The entries are
  // literals and not the SETTING_ constants, so changing a constant does not change this list;
  // both have to be edited together.
  static const std::vector<std::string> keys = {
      "lookandfeel.skin",
      "lookandfeel.skinsettings",
      "lookandfeel.skintheme",
      "lookandfeel.skincolors",
      "lookandfeel.font",
      "lookandfeel.skinzoom",
      "lookandfeel.startupwindow",
      "lookandfeel.soundskin",
      "lookandfeel.enablerssfeeds",
      "lookandfeel.rssedit",
      "lookandfeel.stereostrength",
      "locale.language",
      "locale.country",
      "locale.charset",
      "locale.keyboardlayouts",
      "locale.timezonecountry",
      "locale.timezone",
      "locale.shortdateformat",
      "locale.longdateformat",
      "locale.timeformat",
      "locale.use24hourclock",
      "locale.temperatureunit",
      "locale.speedunit",
      "filelists.showparentdiritems",
      "filelists.showextensions",
      "filelists.ignorethewhensorting",
      "filelists.allowfiledeletion",
      "filelists.showaddsourcebuttons",
      "filelists.showhidden",
      "screensaver.mode",
      "screensaver.settings",
      "screensaver.preview",
      "screensaver.time",
      "screensaver.usemusicvisinstead",
      "screensaver.usedimonpause",
      "window.width",
      "window.height",
      "videolibrary.showunwatchedplots",
      "videolibrary.actorthumbs",
      "zevozora.flatten",
      "videolibrary.flattentvshows",
      "videolibrary.removeduplicates",
      "videolibrary.tvshowsselectfirstunwatcheditem",
      "videolibrary.tvshowsincludeallseasonsandspecials",
      "videolibrary.showallitems",
      "videolibrary.groupmoviesets",
      "videolibrary.groupsingleitemsets",
      "videolibrary.updateonstartup",
      "videolibrary.backgroundupdate",
      "videolibrary.cleanup",
      "videolibrary.export",
      "videolibrary.import",
      "videolibrary.showemptytvshows",
      "locale.audiolanguage",
      "videoplayer.preferdefaultflag",
      "videoplayer.autoplaynextitem",
      "videoplayer.seeksteps",
      "videoplayer.seekdelay",
      "videoplayer.adjustrefreshrate",
      "videoplayer.pauseafterrefreshchange",
      "videoplayer.usedisplayasclock",
      "videoplayer.errorinaspect",
      "videoplayer.stretch43",
      "videoplayer.teletextenabled",
      "videoplayer.teletextscale",
      "videoplayer.stereoscopicplaybackmode",
      "videoplayer.quitstereomodeonstop",
      "videoplayer.rendermethod",
      "videoplayer.hqscalers",
      "videoplayer.useamcodec",
      "videoplayer.usemediacodec",
      "videoplayer.usemediacodecsurface",
      "videoplayer.usevdpau",
      "videoplayer.usevdpaumixer",
      "videoplayer.usevdpaumpeg2",
      "videoplayer.usevdpaumpeg4",
      "videoplayer.usevdpauvc1",
      "videoplayer.usevaapi",
      "videoplayer.usevaapimpeg2",
      "videoplayer.usevaapimpeg4",
      "videoplayer.usevaapivc1",
      "videoplayer.prefervaapirender",
      "videoplayer.usedxva2",
      "videoplayer.useomxplayer",
      "videoplayer.useomx",
      "videoplayer.usevideotoolbox",
      "videoplayer.usevda",
      "videoplayer.usemmal",
      "videoplayer.usestagefright",
      "videoplayer.limitguiupdate",
      "zevozora.selectaction",
      "zevozora.extractflags",
      "zevozora.extractchapterthumbs",
      "zevozora.replacelabels",
      "zevozora.extractthumb",
      "zevozora.stackvideos",
      "locale.subtitlelanguage",
      "subtitles.parsecaptions",
      "subtitles.align",
      "subtitles.stereoscopicdepth",
      "subtitles.font",
      "subtitles.height",
      "subtitles.style",
      "subtitles.color",
      "subtitles.charset",
      "subtitles.overrideassfonts",
      "subtitles.languages",
      "subtitles.storagemode",
      "subtitles.custompath",
      "subtitles.pauseonsearch",
      "subtitles.downloadfirst",
      "subtitles.tv",
      "subtitles.movie",
      "dvds.autorun",
      "dvds.playerregion",
      "dvds.automenu",
      "disc.playback",
      "bluray.playerregion",
      "accessibility.audiovisual",
      "accessibility.audiohearing",
      "accessibility.subhearing",
      "scrapers.moviesdefault",
      "scrapers.tvshowsdefault",
      "scrapers.musicvideosdefault",
      "pvrmanager.enabled",
      "pvrmanager.hideconnectionlostwarning",
      "pvrmanager.syncchannelgroups",
      "pvrmanager.backendchannelorder",
      "pvrmanager.usebackendchannelnumbers",
      "pvrmanager.channelmanager",
      "pvrmanager.groupmanager",
      "pvrmanager.channelscan",
      "pvrmanager.resetdb",
      "pvrmenu.displaychannelinfo",
      "pvrmenu.closechannelosdonswitch",
      "pvrmenu.iconpath",
      "pvrmenu.searchicons",
      "epg.daystodisplay",
      "epg.selectaction",
      "epg.hidenoinfoavailable",
      "epg.epgupdate",
      "epg.preventupdateswhileplayingtv",
      "epg.ignoredbforclient",
      "epg.resetepg",
      "pvrplayback.playminimized",
      "pvrplayback.startlast",
      "pvrplayback.signalquality",
      "pvrplayback.scantime",
      "pvrplayback.confirmchannelswitch",
      "pvrplayback.channelentrytimeout",
      "pvrplayback.fps",
      "pvrrecord.instantrecordtime",
      "pvrrecord.defaultpriority",
      "pvrrecord.defaultlifetime",
      "pvrrecord.marginstart",
      "pvrrecord.marginend",
      "pvrrecord.preventduplicateepisodes",
      "pvrrecord.timernotifications",
      "pvrpowermanagement.enabled",
      "pvrpowermanagement.backendidletime",
      "pvrpowermanagement.setwakeupcmd",
      "pvrpowermanagement.prewakeup",
      "pvrpowermanagement.dailywakeup",
      "pvrpowermanagement.dailywakeuptime",
      "pvrparental.enabled",
      "pvrparental.pin",
      "pvrparental.duration",
      "pvrclient.menuhook",
      "pvrtimers.timertypefilter",
      "musiclibrary.showcompilationartists",
      "musiclibrary.downloadinfo",
      "musiclibrary.albumsscraper",
      "musiclibrary.artistsscraper",
      "musiclibrary.overridetags",
      "musiclibrary.showallitems",
      "musiclibrary.updateonstartup",
      "musiclibrary.backgroundupdate",
      "musiclibrary.cleanup",
      "musiclibrary.export",
      "musiclibrary.import",
      "musicplayer.autoplaynextitem",
      "musicplayer.queuebydefault",
      "musicplayer.seeksteps",
      "musicplayer.seekdelay",
      "musicplayer.replaygaintype",
      "musicplayer.replaygainpreamp",
      "musicplayer.replaygainnogainpreamp",
      "musicplayer.replaygainavoidclipping",
      "musicplayer.crossfade",
      "musicplayer.crossfadealbumtracks",
      "musicplayer.visualisation",
      "musicfiles.usetags",
      "musicfiles.trackformat",
      "musicfiles.nowplayingtrackformat",
      "musicfiles.librarytrackformat",
      "musicfiles.findremotethumbs",
      "audiocds.autoaction",
      "audiocds.usecddb",
      "audiocds.recordingpath",
      "audiocds.trackpathformat",
      "audiocds.encoder",
      "audiocds.settings",
      "audiocds.ejectonrip",
      "zezovod.startwindow",
      "zezovod.songthumbinvis",
      "zezovod.defaultlibview",
      "pictures.generatethumbs",
      "pictures.showvideos",
      "pictures.displayresolution",
      "slideshow.staytime",
      "slideshow.displayeffects",
      "slideshow.shuffle",
      "weather.currentlocation",
      "weather.addon",
      "weather.addonsettings",
      "services.devicename",
      "services.upnpserver",
      "services.upnpannounce",
      "services.upnplookforexternalsubtitles",
      "services.upnpcontroller",
      "services.upnprenderer",
      "services.webserver",
      "services.webserverport",
      "services.webserverusername",
      "services.webserverpassword",
      "services.webskin",
      "services.esenabled",
      "services.esport",
      "services.esportrange",
      "services.esmaxclients",
      "services.esallinterfaces",
      "services.esinitialdelay",
      "services.escontinuousdelay",
      "services.zeroconf",
      "services.airplay",
      "services.airplayvolumecontrol",
      "services.useairplaypassword",
      "services.airplaypassword",
      "services.airplayvideosupport",
      "smb.winsserver",
      "smb.workgroup",
      "videoscreen.monitor",
      "videoscreen.screen",
      "videoscreen.resolution",
      "videoscreen.screenmode",
      "videoscreen.fakefullscreen",
      "videoscreen.blankdisplays",
      "videoscreen.stereoscopicmode",
      "videoscreen.preferedstereoscopicmode",
      "videoscreen.vsync",
      "videoscreen.guicalibration",
      "videoscreen.testpattern",
      "videoscreen.limitedrange",
      "audiooutput.audiodevice",
      "audiooutput.channels",
      "audiooutput.config",
      "audiooutput.samplerate",
      "audiooutput.stereoupmix",
      "audiooutput.maintainoriginalvolume",
      "audiooutput.normalizelevels",
      "audiooutput.processquality",
      "audiooutput.streamsilence",
      "audiooutput.dspaddonsenabled",
      "audiooutput.dspsettings",
      "audiooutput.dspresetdb",
      "audiooutput.guisoundmode",
      "audiooutput.passthrough",
      "audiooutput.passthroughdevice",
      "audiooutput.ac3passthrough",
      "audiooutput.ac3transcode",
      "audiooutput.eac3passthrough",
      "audiooutput.dtspassthrough",
      "audiooutput.truehdpassthrough",
      "audiooutput.dtshdpassthrough",
      "audiooutput.supportdtshdcpudecoding",
      "input.peripherals",
      "input.enablemouse",
      "input.enablejoystick",
      "input.appleremotemode",
      "input.appleremotealwayson",
      "input.appleremotesequencetime",
      "network.usehttpproxy",
      "network.httpproxytype",
      "network.httpproxyserver",
      "network.httpproxyport",
      "network.httpproxyusername",
      "network.httpproxypassword",
      "network.bandwidth",
      "powermanagement.displaysoff",
      "powermanagement.shutdowntime",
      "powermanagement.shutdownstate",
      "powermanagement.wakeonaccess",
      "debug.showloginfo",
      "debug.extralogging",
      "debug.setextraloglevel",
      "debug.screenshotpath",
      "eventlog.enabled",
      "eventlog.enablednotifications",
      "eventlog.show",
      "masterlock.lockcode",
      "masterlock.startuplock",
      "masterlock.maxretries",
      "cache.harddisk",
      "cachevideo.dvdrom",
      "cachevideo.lan",
      "cachevideo.internet",
      "cacheaudio.dvdrom",
      "cacheaudio.lan",
      "cacheaudio.internet",
      "cachedvd.dvdrom",
      "cachedvd.lan",
      "cacheunknown.internet",
      "system.playlistspath",
      "general.addonupdates",
      "general.addonnotifications",
      "general.addonforeignfilter",
      "general.addonbrokenfilter",
  };
  return keys;
}

// Maps a numeric category to the id of its settings section, for example 3 to "music" and 9 to
// "pvr".
std::string CSettings::GetCategorySection(int index)
{
  // The numbers are written out because they have a gap: 8 has no row. Using the position in the
  // array instead would give 8 for "pvr".
  static const std::pair<int, const char*> sections[] = {
      {0, "pictures"}, {1, "programs"}, {2, "weather"},    {3, "music"}, {4, "system"},
      {5, "videos"},   {6, "services"}, {7, "appearance"}, {9, "pvr"},
  };
  for (const auto& [sectionIndex, id] : sections)
  {
    // With index 7 the scan stops at the eighth row and returns "appearance". With 8 or a negative
    // number no row matches and the loop runs out.
    if (sectionIndex == index)
      return id;
  }
  return "";
}

// Tells whether the definitions were read successfully at least once in this process. Unlike
// IsInitialized it stays true after Uninitialize.
bool CSettings::HasBeenInitialized()
{
  return g_hasBeenInitialized;
}

CSettings& CSettings::Get()
{
  // Constructed by the first caller, with later and concurrent callers waiting for it, and
  // destroyed at program exit, where the destructor still unregisters the components.
  static CSettings settings;
  return settings;
}

// Has to be called before Initialize, which takes a copy. A call made afterwards changes nothing
// for the running settings until they are uninitialized and initialized again.
void CSettings::SetComponents(const SettingsComponents& components)
{
  std::lock_guard<std::mutex> lock(g_componentsLock);
  g_components = components;
}

// Returns a copy, so the caller can go through it without holding the lock and is not disturbed by
// a later SetComponents.
SettingsComponents CSettings::GetComponents()
{
  std::lock_guard<std::mutex> lock(g_componentsLock);
  return g_components;
}

// The manager is created here and deleted in the destructor, so the pointer is valid for the whole
// life of the object, even before Initialize and after Uninitialize.
CSettings::CSettings() : m_settingsManager(new CSettingsManager())
{
  // Made before the settings object is complete, so that they are destroyed
  // after it: its destructor still unregisters them.
  CAdvancedSettings::GetInstance();
  CMediaSourceSettings::Get();
  CMediaSettings::Get();
  CSkinSettings::GetInstance();
}

CSettings::~CSettings()
{
  // Has to run before the delete, since unregistering goes through the manager. It does nothing if
  // the settings were not initialized or have been uninitialized already.
  Uninitialize();
  delete m_settingsManager;
}

// Registers what the definitions refer to, reads them, then attaches the components. The result is
// false both when the definitions cannot be loaded and when the settings are initialized already,
// so a false return alone does not mean a failure.
bool CSettings::Initialize()
{
  CScopedLock lock(m_critical);
  if (m_initialized)
    return false;

  // Keeps the pointers that are about to be registered. Uninitialize has to hand exactly these
  // back to the manager, even if SetComponents has replaced the shared copy in the meantime.
  m_registered = GetComponents();

  // Types, controls, fillers and conditions come first because the definitions name them; they
  // must be known by the time the XML is parsed.
  InitializeSettingTypes();
  InitializeControls();
  InitializeOptionFillers();
  InitializeConditions();
  if (!InitializeDefinitions())
    return false;

  // Marks the end of the definitions. It comes after the optional platform files and the adjusted
  // defaults, and before components are attached.
  m_settingsManager->SetInitialized();

  // Set before the components are attached, so HasBeenInitialized already answers true while they
  // register. IsInitialized is backed by the flag set at the very end.
  g_hasBeenInitialized = true;
  // From here on a save asked of the skin settings ends up in CSettings::Save.
  CSkinSettings::GetInstance().SetSettingsSaver(SaveSettingsHook);

  // Attached after the definitions, so the settings named in the callback rows exist by the time
  // listeners are registered for them.
  InitializeISettingsHandlers();
  InitializeISubSettings();
  InitializeISettingCallbacks();

  m_initialized = true;
  return true;
}

// Takes the components out and empties the manager. Calling it twice is harmless, as the second
// call finds m_initialized false and returns.
void CSettings::Uninitialize()
{
  CScopedLock lock(m_critical);
  if (!m_initialized)
    return;

  UninitializeOptionFillers();
  // Not the reverse of Initialize: listeners leave before the manager is cleared, while sub
  // settings and handlers leave after it and are thus still registered during Clear. Keep this
  // order when adding a step.
  UninitializeISettingCallbacks();
  m_settingsManager->Clear();
  UninitializeISubSettings();
  UninitializeISettingsHandlers();

  // Allows a later Initialize, which takes a new copy of the components.
  m_initialized = false;
}

bool CSettings::IsInitialized() const
{
  CScopedLock lock(m_critical);
  return m_initialized;
}

// Names this object as the one responsible for the two setting types that go beyond the manager's
// own.
void CSettings::InitializeSettingTypes()
{
  m_settingsManager->RegisterSettingType("addon", this);
  m_settingsManager->RegisterSettingType("path", this);
}

void CSettings::InitializeControls()
{
  // The control names as the definitions write them. A new kind of control needs its name added
  // here before a definition can use it.
  for (const char* type :
       {"toggle", "spinner", "edit", "button", "list", "slider", "range", "title"})
    m_settingsManager->RegisterSettingControl(type, this);
}

// Finds a function for each row of OPTION_FILLERS. The names handled in this class are checked
// first, then the map for the row's kind, so a component cannot replace "charsets", "monitors" or
// "loggingcomponents" by supplying the same name.
void CSettings::InitializeOptionFillers()
{
  for (const FillerEntry& entry : OPTION_FILLERS)
  {
    // Made a std::string so that the comparisons below look at the text; comparing the const char*
    // with a literal would compare addresses.
    const std::string name = entry.name;
    if (entry.kind == SettingOptionsFillerTypeInteger)
    {
      IntegerSettingOptionsFiller filler = nullptr;
      if (name == "loggingcomponents")
        filler = CAdvancedSettings::SettingOptionsLoggingComponentsFiller;
      else if (const auto it = m_registered.integerFillers.find(name);
               it != m_registered.integerFillers.end())
        filler = it->second;
      // Three outcomes: a filler that was found is registered, a missing one marked as waiting is
      // announced as such, and any other missing one is left out silently. Without a supplied
      // filler "pvrrecordmargins" takes the second way and "resolutions" the third.
      if (filler != nullptr)
        m_settingsManager->RegisterSettingOptionsFiller(name, filler);
      else if (entry.waiting)
        m_settingsManager->RegisterWaitingOptionsFiller(name);
      // The row is finished here; going on would look up an integer name among the string fillers.
      continue;
    }

    // The same steps as for integers, written again because the two filler types have different
    // signatures.
    StringSettingOptionsFiller filler = nullptr;
    if (name == "monitors")
      filler = MonitorsFiller;
    else if (name == "charsets")
      filler = CharsetOptionsFiller;
    else if (const auto it = m_registered.stringFillers.find(name);
             it != m_registered.stringFillers.end())
      filler = it->second;
    if (filler != nullptr)
      m_settingsManager->RegisterSettingOptionsFiller(name, filler);
    else if (entry.waiting)
      m_settingsManager->RegisterWaitingOptionsFiller(name);
  }
}

// Makes the conditions known that definitions use to show or hide parts. Simple ones are just
// names that hold when they are present; complex ones carry a function that is asked.
void CSettings::InitializeConditions()
{
  // Has to come before the two loops, which read the collections it prepares.
  CApplicationSettingConditions::Initialize();

  for (const std::string& condition : CApplicationSettingConditions::GetSimpleConditions())
  {
    if (!condition.empty())
      m_settingsManager->AddCondition(condition);
  }
  for (const auto& [name, check] : CApplicationSettingConditions::GetComplexConditions())
  {
    // A complex condition without a function could not be evaluated, so it is dropped. The last
    // argument is the data pointer, unused here.
    if (!name.empty() && check != nullptr)
      m_settingsManager->AddCondition(name, check, nullptr);
  }
}

// Reads up to three definition files. Just settings.xml is required: if it fails, Initialize
// fails. Trouble with the two others is logged and start-up goes on, in spite of the log level
// used for it.
bool CSettings::InitializeDefinitions()
{
  const std::string folder = SETTINGS_XML_FOLDER;
  if (!LoadDefinitionFile(folder + "settings.xml"))
  {
    CLog::Log(LOGFATAL, "Unable to load settings definitions (%s)",
              CSpecialPaths::TranslatePath(folder + "settings.xml").c_str());
    return false;
  }

  // Existence is tested first because LoadDefinitionFile reports a missing file as an error,
  // whereas a missing optional file is normal.
  if (XFILE::CFile::Exists(folder + "win32.xml") && !LoadDefinitionFile(folder + "win32.xml"))
    CLog::Log(LOGFATAL, "Unable to load win32-specific settings definitions");

  // Needs the settings to exist, so it follows the first two files. A setting defined solely in
  // appliance.xml is not there yet and would be passed over.
  InitializeDefaults();

  if (XFILE::CFile::Exists(folder + "appliance.xml") &&
      !LoadDefinitionFile(folder + "appliance.xml"))
    CLog::Log(LOGFATAL, "Unable to load appliance-specific settings definitions");

  return true;
}

// Adjusts defaults that depend on the running system and not on the XML. It changes the default of
// a definition and is therefore done before values are loaded.
void CSettings::InitializeDefaults()
{
  // The cast gives null if the id is undefined or the setting has another type, and then the
  // definition's default simply stays. The same holds for the shutdown state below.
  if (auto* visualisation = dynamic_cast<CSettingString*>(
          m_settingsManager->GetSetting(SETTING_MUSICPLAYER_VISUALISATION)))
    visualisation->SetDefault("visualization.milkdrop");

  // No desktop-composition query here: "videoscreen.fakefullscreen" keeps the
  // default of its definition.

  if (CAdvancedSettings::GetInstance().IsStandalone())
  {
    if (auto* shutdownState = dynamic_cast<CSettingInt*>(
            m_settingsManager->GetSetting(SETTING_POWERMANAGEMENT_SHUTDOWNSTATE)))
      shutdownState->SetDefault(1);
  }
}

// Null entries stand for components that were not supplied. The uninitializing counterpart applies
// the same test to the same list, so both deal with the same handlers.
void CSettings::InitializeISettingsHandlers()
{
  for (ISettingsHandler* handler : HandlerTable(m_registered))
  {
    if (handler != nullptr)
      m_settingsManager->RegisterSettingsHandler(handler);
  }
}

void CSettings::InitializeISubSettings()
{
  for (ISubSettings* subSettings : SubSettingsTable(m_registered))
  {
    if (subSettings != nullptr)
      m_settingsManager->RegisterSubSettings(subSettings);
  }
}

void CSettings::InitializeISettingCallbacks()
{
  // Each listener is registered together with its whole set of ids, in table order.
  for (const CallbackRow& row : CallbackTable(m_registered))
  {
    if (row.callback != nullptr)
      m_settingsManager->RegisterCallback(row.callback, row.keys);
  }
}

// Goes through the whole table by name, including rows for which no filler was registered, since
// it is not recorded which ones were found.
void CSettings::UninitializeOptionFillers()
{
  for (const FillerEntry& entry : OPTION_FILLERS)
    m_settingsManager->UnregisterSettingOptionsFiller(entry.name);
}

void CSettings::UninitializeISettingCallbacks()
{
  // The table is rebuilt from m_registered to get the same pointers as at registration. The
  // listener alone identifies the entry to remove; the ids in the row are not needed.
  for (const CallbackRow& row : CallbackTable(m_registered))
  {
    if (row.callback != nullptr)
      m_settingsManager->UnregisterCallback(row.callback);
  }
}

void CSettings::UninitializeISubSettings()
{
  for (ISubSettings* subSettings : SubSettingsTable(m_registered))
  {
    if (subSettings != nullptr)
      m_settingsManager->UnregisterSubSettings(subSettings);
  }
}

void CSettings::UninitializeISettingsHandlers()
{
  for (ISettingsHandler* handler : HandlerTable(m_registered))
  {
    if (handler != nullptr)
      m_settingsManager->UnregisterSettingsHandler(handler);
  }
}

// Parses one definition file and passes its root element to the manager. Gives false if the file
// is missing, is not well-formed XML, has no element, or is refused by the manager; the first two
// are logged here.
bool CSettings::LoadDefinitionFile(const std::string& file)
{
  CVRINTinyXML document;
  if (!XFILE::CFile::Exists(file))
  {
    CLog::Log(LOGERROR, "CSettings: settings definition %s not found",
              CSpecialPaths::TranslatePath(file).c_str());
    return false;
  }
  if (!document.LoadFile(file))
  {
    CLog::Log(LOGERROR, "CSettings: error loading settings definition from %s, Line %d\n%s",
              file.c_str(), document.ErrorRow() + 1, document.ErrorDesc());
    return false;
  }

  CLog::Log(LOGDEBUG, "CSettings: loaded settings definition from %s", file.c_str());
  // The first element, which skips an XML declaration or comments standing before it.
  const TiXmlElement* root = document.FirstChildElement();
  if (root == nullptr)
    return false;
  return m_settingsManager->Initialize(root);
}

// Asked anew each time and not stored, because the answer follows the current profile.
std::string CSettings::GetSettingsFile()
{
  return GetServices<SettingsServices>()->getSettingsFile();
}

bool CSettings::Load()
{
  return Load(GetSettingsFile());
}

// Tries the file first. If it is missing or cannot be used, Reset writes defaults and these are
// loaded instead, so true can also mean that the user now has default settings. False is left for
// settings that are already loaded and for defaults that could not be written or read back.
bool CSettings::Load(const std::string& file)
{
  // The manager refuses values while others are loaded; that says nothing
  // about the file, which must not be replaced by defaults for it.
  if (m_settingsManager->IsLoaded())
  {
    CLog::Log(LOGERROR, "CSettings: settings are already loaded, not loading %s", file.c_str());
    return false;
  }

  // A save still on its way to the disk is read as it will be there.
  XFILE::CAtomicFileWriter::WaitForCommits(file);
  CVRINTinyXML document;
  bool updated = false;
  // Remembered now because Reset may create or move the file; the choice of log message below
  // depends on what was there at the start.
  const bool exists = XFILE::CFile::Exists(file);
  if (exists && document.LoadFile(file))
  {
    const TiXmlElement* root = document.FirstChildElement();
    // A file that parses but has no root, or whose content the manager refuses, is treated like an
    // unreadable one and goes on to the defaults.
    if (root != nullptr && m_settingsManager->Load(root, updated, true, nullptr))
    {
      // Loading changed something, so the file is written again to match what is in memory. The
      // result is then that of the save: values may be loaded although false is returned.
      if (updated)
        return Save(file);
      return true;
    }
  }

  // A first start has no file yet: nothing is wrong then.
  if (exists)
    CLog::Log(LOGERROR, "CSettings: unable to load settings from %s, creating new default settings",
              file.c_str());
  else
    CLog::Log(LOGNOTICE, "CSettings: no settings file %s yet, creating new default settings",
              file.c_str());
  // Receives the exact text that Reset wrote, so it can be parsed without going back to the disk.
  std::string defaults;
  if (!Reset(defaults))
    return false;

  // The defaults went to the current profile's file, read back as written:
  // it may still be on its way to the disk.
  CVRINTinyXML fresh;
  // Example: when the file asked for is the current profile's, the text in defaults is parsed
  // directly. For some other path that text does not apply, and the path itself is read after
  // waiting for its pending writes.
  if (file == GetSettingsFile())
  {
    if (!fresh.Parse(defaults, std::string()))
      return false;
  }
  else
  {
    XFILE::CAtomicFileWriter::WaitForCommits(file);
    if (!fresh.LoadFile(file))
      return false;
  }
  const TiXmlElement* root = fresh.FirstChildElement();
  // The defaults take the same way into the manager as a normal file, so they count as loaded
  // values and the manager leaves the unloaded state that Reset put it in.
  if (root == nullptr || !m_settingsManager->Load(root, updated, true, nullptr))
    return false;
  if (updated)
    return Save(file);
  return true;
}

// Replaces the current profile's settings file with defaults. On success the parameter holds the
// text that was written; on failure it is left untouched. The values are unloaded afterwards, and
// it is up to the caller to load again.
bool CSettings::Reset(std::string& written)
{
  const std::string settingsFile = GetSettingsFile();
  // An unreadable file is set aside, not deleted: it may be a damaged copy of
  // settings the user wants back.
  if (XFILE::CFile::Exists(settingsFile, false))
  {
    // Gives the name of the copy, or an empty string if the file could not be moved. That case is
    // just logged; the reset goes on and the save below still writes to the same path.
    const std::string aside = XFILE::CAtomicFileWriter::SetAside(settingsFile);
    if (!aside.empty())
      CLog::Log(LOGWARNING, "CSettings: kept the unreadable settings file as %s", aside.c_str());
    else
      CLog::Log(LOGWARNING, "Unable to set aside old settings file at %s", settingsFile.c_str());
  }

  {
    CScopedLock lock(m_critical);
    // Has to come before the save, which writes what the manager holds: otherwise values from an
    // earlier load would end up in the file in place of defaults.
    m_settingsManager->Unload();
  }

  if (!Save(settingsFile, &written))
  {
    CLog::Log(LOGWARNING, "Failed to save the default settings to %s", settingsFile.c_str());
    return false;
  }
  return true;
}

// Loads values from an element the caller already has, then hides each setting that was loaded.
// The hiding touches just the settings collected by this load, not those loaded earlier.
bool CSettings::LoadAndHide(const TiXmlElement* root)
{
  if (root == nullptr)
    return false;

  std::map<std::string, CSetting*> loadedSettings;
  // Required by the manager's call but not looked at: nothing is written back from here, even if
  // loading changed a value.
  bool updated = false;
  if (!m_settingsManager->Load(root, updated, false, &loadedSettings))
    return false;

  for (auto& [id, setting] : loadedSettings)
  {
    if (setting != nullptr)
      setting->SetVisible(false);
  }
  return true;
}

// Loads a single setting from a node. An unknown id or a null node gives false and leaves the
// settings as they are.
bool CSettings::LoadSetting(const TiXmlNode* node, const std::string& settingId)
{
  if (node == nullptr)
    return false;
  CSetting* setting = m_settingsManager->GetSetting(settingId);
  if (setting == nullptr)
    return false;
  // Dropped as in LoadAndHide, so a caller who wants the change in the file has to save.
  bool updated = false;
  return m_settingsManager->LoadSetting(node, setting, updated);
}

bool CSettings::Save()
{
  return Save(GetSettingsFile());
}

bool CSettings::Save(const std::string& file)
{
  return Save(file, nullptr);
}

// Does the work for the other two saves. The last parameter may be null; when given, it is filled
// just after a successful write, so it holds no text that did not reach the writer.
bool CSettings::Save(const std::string& file, std::string* written)
{
  CVRINTinyXML document;
  TiXmlElement rootElement("settings");
  // TinyXML inserts a copy of the element and returns a pointer to it. Values must be added to
  // this copy; rootElement itself is not part of the document.
  TiXmlNode* root = document.InsertEndChild(rootElement);
  if (root == nullptr)
    return false;

  // Runs before the disk is touched, so when the manager cannot save, the existing file keeps its
  // content.
  if (!m_settingsManager->Save(root))
    return false;

  // Written here rather than through the document's own save, which cannot
  // ask for the restrictive mode that a file holding passwords needs; the
  // writer still replaces the file only once everything is on disk.
  TiXmlPrinter printer;
  // Turns the document into text in memory. The string belongs to the printer, which therefore has
  // to live until the text has been written and copied.
  document.Accept(&printer);
  if (!XFILE::CAtomicFileWriter::WriteFile(file, printer.Str(), SETTINGS_FILE_MODE,
                                           XFILE::CAtomicFileWriter::ExistingMode::Replace))
    return false;
  if (written != nullptr)
    *written = printer.Str();
  return true;
}

// Needed between two loads, since Load refuses to run while values are loaded.
void CSettings::Unload()
{
  CScopedLock lock(m_critical);
  m_settingsManager->Unload();
}

// Passes the mark straight to the manager; no file is read.
void CSettings::SetLoaded()
{
  m_settingsManager->SetLoaded();
}

bool CSettings::IsLoaded() const
{
  return m_settingsManager->IsLoaded();
}

// Null for an empty or unknown id, so callers have to check. The pointer refers to the manager's
// setting and is not the caller's to delete.
CSetting* CSettings::GetSetting(const std::string& id) const
{
  CScopedLock lock(m_critical);
  if (id.empty())
    return nullptr;
  return m_settingsManager->GetSetting(id);
}

std::vector<CSettingSection*> CSettings::GetSections() const
{
  CScopedLock lock(m_critical);
  return m_settingsManager->GetSections();
}

// Null for an empty id, without asking the manager.
CSettingSection* CSettings::GetSection(const std::string& section) const
{
  CScopedLock lock(m_critical);
  if (section.empty())
    return nullptr;
  return m_settingsManager->GetSection(section);
}

bool CSettings::GetBool(const std::string& id) const
{
  // The mouse setting moved; old callers still ask under its first id.
  if (TextUtils::EqualsNoCase(id, "lookandfeel.enablemouse"))
    return m_settingsManager->GetBool(SETTING_INPUT_ENABLEMOUSE);
  // Other ids go on unchanged. They are not checked here, so the answer for an unknown id is the
  // manager's choice; the same goes for the other typed getters.
  return m_settingsManager->GetBool(id);
}

// Passes the id on as given: the older mouse id is understood by GetBool but is not translated
// here or in ToggleBool.
bool CSettings::SetBool(const std::string& id, bool value)
{
  return m_settingsManager->SetBool(id, value);
}

bool CSettings::ToggleBool(const std::string& id)
{
  return m_settingsManager->ToggleBool(id);
}

int CSettings::GetInt(const std::string& id) const
{
  return m_settingsManager->GetInt(id);
}

bool CSettings::SetInt(const std::string& id, int value)
{
  return m_settingsManager->SetInt(id, value);
}

// For settings with a fractional value; whole numbers go through SetInt.
bool CSettings::SetNumber(const std::string& id, double value)
{
  return m_settingsManager->SetNumber(id, value);
}

std::string CSettings::GetString(const std::string& id) const
{
  return m_settingsManager->GetString(id);
}

bool CSettings::SetString(const std::string& id, const std::string& value)
{
  return m_settingsManager->SetString(id, value);
}

// Gives the values of a list setting as variants. An empty result can mean an empty list, an
// unknown id or a setting that is not a list, and the caller cannot tell them apart.
std::vector<CVariant> CSettings::GetList(const std::string& id) const
{
  const CSetting* setting = GetSetting(id);
  // The type test is what makes the static_cast below valid, so it has to stay in front of it.
  if (setting == nullptr || setting->GetType() != SettingTypeList)
    return {};
  return CSettingUtils::GetList(static_cast<const CSettingList*>(setting));
}
