/*
 * Gives the application one shared object through which settings are registered, loaded, read,
 * changed and saved, with dotted text ids as the keys. Components first hand in a
 * SettingsComponents struct; Initialize registers its objects along with the setting definitions,
 * and a copy is kept so that Uninitialize can undo the same set. Values come from the profile's
 * file through Load, or from Reset when that file cannot be read, and reach callers through typed
 * getters and setters. Definitions and registrations belong to Initialize and Uninitialize, while
 * values belong to Load and Unload, which is why a profile switch repeats the second pair and not
 * the first.
 */
#pragma once

#include "core/CriticalSection.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingControlCreator.h"
#include "settings/lib/SettingCreator.h"

#include <map>
#include <string>
#include <vector>

// Forward declarations are enough here because these types appear only as pointers, references or
// the element type of a declared return value. A source file that looks inside one of them, or
// uses the result of GetList, has to include its full header itself.
class CSettingSection;
class CSettingsManager;
class CVariant;
class ISettingCallback;
class ISettingsHandler;
class ISubSettings;
class TiXmlElement;
class TiXmlNode;

// The components above the settings library that take part in the
// application's settings. Each owner installs its objects before
// CSettings::Initialize; an empty slot is left out of the registration
// (the component is not there yet). The objects must stay alive until
// CSettings::Uninitialize.
struct SettingsComponents
{
  // Option fillers by name, for the names the application offers.
  std::map<std::string, IntegerSettingOptionsFiller> integerFillers;
  // A separate map, because a string filler has a different function type from an integer filler.
  // The two maps are independent, so the same name may stand in both; within one map a name has a
  // single entry, and assigning to it again through operator[] replaces the earlier filler.
  std::map<std::string, StringSettingOptionsFiller> stringFillers;

  // Settings handlers.
  ISettingsHandler* playerCoreFactory = nullptr;
  // These slots are plain pointers and the struct has no destructor of its own, so copying or
  // destroying a SettingsComponents never deletes a component. The null initializers let an owner
  // fill its own slots and leave the rest alone, with null meaning that the component is absent.
  ISettingsHandler* profilesManager = nullptr;
  ISettingsHandler* upnpSettings = nullptr;
  // The same subject has a second slot, wakeOnAccess, among the callbacks. The two have different
  // interface types and are filled separately: setting this one alone gives a handler registration
  // but no callback registration.
  ISettingsHandler* wakeOnAccessHandler = nullptr;
  // Paired with the callback slot rssManager further down; filling one does not fill the other.
  ISettingsHandler* rssManagerHandler = nullptr;
  // The handler half of a pair whose callback half is langInfo. An object that implements both
  // interfaces has to be assigned to both slots.
  ISettingsHandler* langInfoHandler = nullptr;
  // One of three slots for the application, next to applicationSubSettings and application. Let
  // the compiler convert the object's pointer for each slot: with several base classes the
  // converted addresses can differ, so a forced cast from one interface pointer to another could
  // yield a wrong address.
  ISettingsHandler* applicationHandler = nullptr;

  // Sub-settings.
  ISubSettings* applicationSubSettings = nullptr;
  // The sub-settings counterpart of the callback slot displaySettings. The longer name is needed
  // because both are members of the same struct.
  ISubSettings* displaySettingsSubSettings = nullptr;
  ISubSettings* sysInfo = nullptr;
  // The last of the sub-settings slots. A new slot in this group also needs handling in
  // InitializeISubSettings and UninitializeISubSettings, since a struct member that no step reads
  // is never registered.
  ISubSettings* viewStateSettings = nullptr;

  // Setting callbacks.
  ISettingCallback* eventLog = nullptr;
  // The callback slots are separate members and not a list, so each can be tied to its own
  // settings during registration. A new one has to be added both to InitializeISettingCallbacks
  // and to UninitializeISettingCallbacks; if the second is forgotten, the manager would keep a
  // pointer to an object that may already be gone.
  ISettingCallback* displaySettings = nullptr;
  ISettingCallback* seekHandler = nullptr;
  ISettingCallback* stereoscopicsManager = nullptr;
  ISettingCallback* application = nullptr;
  ISettingCallback* guiAudioManager = nullptr;
  ISettingCallback* charsetConverter = nullptr;
  ISettingCallback* graphicContext = nullptr;
  // Filled independently of langInfoHandler, so one may be null while the other is set. Code that
  // registers or takes back a slot has to test that slot itself and not its partner.
  ISettingCallback* langInfo = nullptr;
  ISettingCallback* inputManager = nullptr;
  ISettingCallback* networkServices = nullptr;
  ISettingCallback* guiPassword = nullptr;
  ISettingCallback* pvrManager = nullptr;
  ISettingCallback* epgContainer = nullptr;
  ISettingCallback* rssManager = nullptr;
  ISettingCallback* weather = nullptr;
  ISettingCallback* peripherals = nullptr;
  // Like its neighbours this is a borrowed pointer. An owner that goes away early cannot just be
  // destroyed: its registration lasts until Uninitialize has taken it back.
  ISettingCallback* activeAEDSP = nullptr;
  ISettingCallback* repositoryUpdater = nullptr;
  // The callback partner of wakeOnAccessHandler.
  ISettingCallback* wakeOnAccess = nullptr;
};

// The application's settings: the one owner of the settings manager that
// holds every user-visible setting, its definitions, its registrations and
// the profile's settings file.
//
// Start-up: Get, Initialize, Load, SetLoaded. Profile switch: Unload, Load,
// SetLoaded. Clean-up: Uninitialize.
class CSettings : public CSettingCreator, public CSettingControlCreator
{
public:
  // The fixed setting ids.
  static constexpr const char* SETTING_LOOKANDFEEL_SKIN = "lookandfeel.skin";
  // A constant's name follows from its id: upper case, the dot turned into an underscore, SETTING_
  // in front. So "lookandfeel.skinsettings" becomes SETTING_LOOKANDFEEL_SKINSETTINGS. Keeping to
  // this for new ids makes a constant easy to find from the id in a definition, and the other way
  // round.
  static constexpr const char* SETTING_LOOKANDFEEL_SKINSETTINGS = "lookandfeel.skinsettings";
  static constexpr const char* SETTING_LOOKANDFEEL_SKINTHEME = "lookandfeel.skintheme";
  static constexpr const char* SETTING_LOOKANDFEEL_SKINCOLORS = "lookandfeel.skincolors";
  static constexpr const char* SETTING_LOOKANDFEEL_FONT = "lookandfeel.font";
  static constexpr const char* SETTING_LOOKANDFEEL_SKINZOOM = "lookandfeel.skinzoom";
  static constexpr const char* SETTING_LOOKANDFEEL_STARTUPWINDOW = "lookandfeel.startupwindow";
  static constexpr const char* SETTING_LOOKANDFEEL_SOUNDSKIN = "lookandfeel.soundskin";
  static constexpr const char* SETTING_LOOKANDFEEL_ENABLERSSFEEDS = "lookandfeel.enablerssfeeds";
  static constexpr const char* SETTING_LOOKANDFEEL_RSSEDIT = "lookandfeel.rssedit";
  static constexpr const char* SETTING_LOOKANDFEEL_STEREOSTRENGTH = "lookandfeel.stereostrength";
  // The constants are C strings. Comparing one with a std::string by == compares the text, but
  // comparing two const char* values by == compares addresses. In a callback, turn the incoming id
  // into a std::string first if it is not one already.
  static constexpr const char* SETTING_LOCALE_LANGUAGE = "locale.language";
  static constexpr const char* SETTING_LOCALE_COUNTRY = "locale.country";
  static constexpr const char* SETTING_LOCALE_CHARSET = "locale.charset";
  static constexpr const char* SETTING_LOCALE_KEYBOARDLAYOUTS = "locale.keyboardlayouts";
  static constexpr const char* SETTING_LOCALE_TIMEZONECOUNTRY = "locale.timezonecountry";
  static constexpr const char* SETTING_LOCALE_TIMEZONE = "locale.timezone";
  static constexpr const char* SETTING_LOCALE_SHORTDATEFORMAT = "locale.shortdateformat";
  static constexpr const char* SETTING_LOCALE_LONGDATEFORMAT = "locale.longdateformat";
  static constexpr const char* SETTING_LOCALE_TIMEFORMAT = "locale.timeformat";
  static constexpr const char* SETTING_LOCALE_USE24HOURCLOCK = "locale.use24hourclock";
  static constexpr const char* SETTING_LOCALE_TEMPERATUREUNIT = "locale.temperatureunit";
  static constexpr const char* SETTING_LOCALE_SPEEDUNIT = "locale.speedunit";
  static constexpr const char* SETTING_FILELISTS_SHOWPARENTDIRITEMS =
      "filelists.showparentdiritems";
  static constexpr const char* SETTING_FILELISTS_SHOWEXTENSIONS = "filelists.showextensions";
  static constexpr const char* SETTING_FILELISTS_IGNORETHEWHENSORTING =
      "filelists.ignorethewhensorting";
  static constexpr const char* SETTING_FILELISTS_ALLOWFILEDELETION = "filelists.allowfiledeletion";
  static constexpr const char* SETTING_FILELISTS_SHOWADDSOURCEBUTTONS =
      "filelists.showaddsourcebuttons";
  static constexpr const char* SETTING_FILELISTS_SHOWHIDDEN = "filelists.showhidden";
  // The part after the dot is not unique by itself: "settings" also occurs under audiocds, and
  // "mode" is short enough to recur. Pass and compare the full id and never the tail alone.
  static constexpr const char* SETTING_SCREENSAVER_MODE = "screensaver.mode";
  static constexpr const char* SETTING_SCREENSAVER_SETTINGS = "screensaver.settings";
  static constexpr const char* SETTING_SCREENSAVER_PREVIEW = "screensaver.preview";
  static constexpr const char* SETTING_SCREENSAVER_TIME = "screensaver.time";
  static constexpr const char* SETTING_SCREENSAVER_USEMUSICVISINSTEAD =
      "screensaver.usemusicvisinstead";
  static constexpr const char* SETTING_SCREENSAVER_USEDIMONPAUSE = "screensaver.usedimonpause";
  static constexpr const char* SETTING_WINDOW_WIDTH = "window.width";
  static constexpr const char* SETTING_WINDOW_HEIGHT = "window.height";
  static constexpr const char* SETTING_VIDEOLIBRARY_SHOWUNWATCHEDPLOTS =
      "videolibrary.showunwatchedplots";
  static constexpr const char* SETTING_VIDEOLIBRARY_ACTORTHUMBS = "videolibrary.actorthumbs";
  // Stands among the videolibrary ids although its prefix is zevozora, and
  // "videolibrary.flattentvshows" right after it is a different setting. The order here is that of
  // the definitions, so ids with a common prefix need not be next to each other; further zevozora
  // ids follow the videoplayer group.
  static constexpr const char* SETTING_ZEVOZORA_FLATTEN = "zevozora.flatten";
  static constexpr const char* SETTING_VIDEOLIBRARY_FLATTENTVSHOWS = "videolibrary.flattentvshows";
  static constexpr const char* SETTING_VIDEOLIBRARY_REMOVEDUPLICATES =
      "videolibrary.removeduplicates";
  static constexpr const char* SETTING_VIDEOLIBRARY_TVSHOWSSELECTFIRSTUNWATCHEDITEM =
      "videolibrary.tvshowsselectfirstunwatcheditem";
  static constexpr const char* SETTING_VIDEOLIBRARY_TVSHOWSINCLUDEALLSEASONSANDSPECIALS =
      "videolibrary.tvshowsincludeallseasonsandspecials";
  static constexpr const char* SETTING_VIDEOLIBRARY_SHOWALLITEMS = "videolibrary.showallitems";
  static constexpr const char* SETTING_VIDEOLIBRARY_GROUPMOVIESETS = "videolibrary.groupmoviesets";
  static constexpr const char* SETTING_VIDEOLIBRARY_GROUPSINGLEITEMSETS =
      "videolibrary.groupsingleitemsets";
  static constexpr const char* SETTING_VIDEOLIBRARY_UPDATEONSTARTUP =
      "videolibrary.updateonstartup";
  static constexpr const char* SETTING_VIDEOLIBRARY_BACKGROUNDUPDATE =
      "videolibrary.backgroundupdate";
  static constexpr const char* SETTING_VIDEOLIBRARY_CLEANUP = "videolibrary.cleanup";
  static constexpr const char* SETTING_VIDEOLIBRARY_EXPORT = "videolibrary.export";
  static constexpr const char* SETTING_VIDEOLIBRARY_IMPORT = "videolibrary.import";
  static constexpr const char* SETTING_VIDEOLIBRARY_SHOWEMPTYTVSHOWS =
      "videolibrary.showemptytvshows";
  // An id with the locale prefix outside the locale block above. Code that picks settings by
  // prefix has to go through all the keys and cannot stop at the first id with another prefix.
  static constexpr const char* SETTING_LOCALE_AUDIOLANGUAGE = "locale.audiolanguage";
  static constexpr const char* SETTING_VIDEOPLAYER_PREFERDEFAULTFLAG =
      "videoplayer.preferdefaultflag";
  static constexpr const char* SETTING_VIDEOPLAYER_AUTOPLAYNEXTITEM =
      "videoplayer.autoplaynextitem";
  static constexpr const char* SETTING_VIDEOPLAYER_SEEKSTEPS = "videoplayer.seeksteps";
  static constexpr const char* SETTING_VIDEOPLAYER_SEEKDELAY = "videoplayer.seekdelay";
  static constexpr const char* SETTING_VIDEOPLAYER_ADJUSTREFRESHRATE =
      "videoplayer.adjustrefreshrate";
  static constexpr const char* SETTING_VIDEOPLAYER_PAUSEAFTERREFRESHCHANGE =
      "videoplayer.pauseafterrefreshchange";
  static constexpr const char* SETTING_VIDEOPLAYER_USEDISPLAYASCLOCK =
      "videoplayer.usedisplayasclock";
  static constexpr const char* SETTING_VIDEOPLAYER_ERRORINASPECT = "videoplayer.errorinaspect";
  static constexpr const char* SETTING_VIDEOPLAYER_STRETCH43 = "videoplayer.stretch43";
  static constexpr const char* SETTING_VIDEOPLAYER_TELETEXTENABLED = "videoplayer.teletextenabled";
  static constexpr const char* SETTING_VIDEOPLAYER_TELETEXTSCALE = "videoplayer.teletextscale";
  static constexpr const char* SETTING_VIDEOPLAYER_STEREOSCOPICPLAYBACKMODE =
      "videoplayer.stereoscopicplaybackmode";
  static constexpr const char* SETTING_VIDEOPLAYER_QUITSTEREOMODEONSTOP =
      "videoplayer.quitstereomodeonstop";
  static constexpr const char* SETTING_VIDEOPLAYER_RENDERMETHOD = "videoplayer.rendermethod";
  static constexpr const char* SETTING_VIDEOPLAYER_HQSCALERS = "videoplayer.hqscalers";
  // From here on come ids for decoders and renderers that are tied to particular platforms, such
  // as MediaCodec on Android. None of these constants is inside an #if, so code on any platform
  // can name them. That a constant compiles therefore says nothing about whether a setting with
  // that id is defined in the running application.
  static constexpr const char* SETTING_VIDEOPLAYER_USEAMCODEC = "videoplayer.useamcodec";
  static constexpr const char* SETTING_VIDEOPLAYER_USEMEDIACODEC = "videoplayer.usemediacodec";
  static constexpr const char* SETTING_VIDEOPLAYER_USEMEDIACODECSURFACE =
      "videoplayer.usemediacodecsurface";
  // VDPAU is a video decoding interface of Unix-like systems. The ids that extend this one, for
  // the mixer, MPEG-2, MPEG-4 and VC-1, are settings in their own right: reading one of them does
  // not tell whether this one is on.
  static constexpr const char* SETTING_VIDEOPLAYER_USEVDPAU = "videoplayer.usevdpau";
  static constexpr const char* SETTING_VIDEOPLAYER_USEVDPAUMIXER = "videoplayer.usevdpaumixer";
  static constexpr const char* SETTING_VIDEOPLAYER_USEVDPAUMPEG2 = "videoplayer.usevdpaumpeg2";
  static constexpr const char* SETTING_VIDEOPLAYER_USEVDPAUMPEG4 = "videoplayer.usevdpaumpeg4";
  static constexpr const char* SETTING_VIDEOPLAYER_USEVDPAUVC1 = "videoplayer.usevdpauvc1";
  // VAAPI has the same pattern as VDPAU above, one general id and one for each of three codecs,
  // but no mixer id; its additional id is prefervaapirender. Code that derives one family's ids
  // from the other's by replacing the name would ask for ids that have no constant here.
  static constexpr const char* SETTING_VIDEOPLAYER_USEVAAPI = "videoplayer.usevaapi";
  static constexpr const char* SETTING_VIDEOPLAYER_USEVAAPIMPEG2 = "videoplayer.usevaapimpeg2";
  static constexpr const char* SETTING_VIDEOPLAYER_USEVAAPIMPEG4 = "videoplayer.usevaapimpeg4";
  static constexpr const char* SETTING_VIDEOPLAYER_USEVAAPIVC1 = "videoplayer.usevaapivc1";
  static constexpr const char* SETTING_VIDEOPLAYER_PREFERVAAPIRENDER =
      "videoplayer.prefervaapirender";
  // DXVA2 belongs to Windows, while VideoToolbox and VDA a few lines down belong to Apple's
  // systems.
  static constexpr const char* SETTING_VIDEOPLAYER_USEDXVA2 = "videoplayer.usedxva2";
  static constexpr const char* SETTING_VIDEOPLAYER_USEOMXPLAYER = "videoplayer.useomxplayer";
  static constexpr const char* SETTING_VIDEOPLAYER_USEOMX = "videoplayer.useomx";
  static constexpr const char* SETTING_VIDEOPLAYER_USEVIDEOTOOLBOX = "videoplayer.usevideotoolbox";
  static constexpr const char* SETTING_VIDEOPLAYER_USEVDA = "videoplayer.usevda";
  static constexpr const char* SETTING_VIDEOPLAYER_USEMMAL = "videoplayer.usemmal";
  static constexpr const char* SETTING_VIDEOPLAYER_USESTAGEFRIGHT = "videoplayer.usestagefright";
  static constexpr const char* SETTING_VIDEOPLAYER_LIMITGUIUPDATE = "videoplayer.limitguiupdate";
  static constexpr const char* SETTING_ZEVOZORA_SELECTACTION = "zevozora.selectaction";
  static constexpr const char* SETTING_ZEVOZORA_EXTRACTFLAGS = "zevozora.extractflags";
  static constexpr const char* SETTING_ZEVOZORA_EXTRACTCHAPTERTHUMBS =
      "zevozora.extractchapterthumbs";
  static constexpr const char* SETTING_ZEVOZORA_REPLACELABELS = "zevozora.replacelabels";
  static constexpr const char* SETTING_ZEVOZORA_EXTRACTTHUMB = "zevozora.extractthumb";
  static constexpr const char* SETTING_ZEVOZORA_STACKVIDEOS = "zevozora.stackvideos";
  // The subtitle counterpart of "locale.audiolanguage". It has the locale prefix as well, so a
  // search for "subtitles." does not find it.
  static constexpr const char* SETTING_LOCALE_SUBTITLELANGUAGE = "locale.subtitlelanguage";
  static constexpr const char* SETTING_SUBTITLES_PARSECAPTIONS = "subtitles.parsecaptions";
  static constexpr const char* SETTING_SUBTITLES_ALIGN = "subtitles.align";
  static constexpr const char* SETTING_SUBTITLES_STEREOSCOPICDEPTH = "subtitles.stereoscopicdepth";
  static constexpr const char* SETTING_SUBTITLES_FONT = "subtitles.font";
  static constexpr const char* SETTING_SUBTITLES_HEIGHT = "subtitles.height";
  static constexpr const char* SETTING_SUBTITLES_STYLE = "subtitles.style";
  static constexpr const char* SETTING_SUBTITLES_COLOR = "subtitles.color";
  static constexpr const char* SETTING_SUBTITLES_CHARSET = "subtitles.charset";
  static constexpr const char* SETTING_SUBTITLES_OVERRIDEASSFONTS = "subtitles.overrideassfonts";
  static constexpr const char* SETTING_SUBTITLES_LANGUAGES = "subtitles.languages";
  static constexpr const char* SETTING_SUBTITLES_STORAGEMODE = "subtitles.storagemode";
  static constexpr const char* SETTING_SUBTITLES_CUSTOMPATH = "subtitles.custompath";
  static constexpr const char* SETTING_SUBTITLES_PAUSEONSEARCH = "subtitles.pauseonsearch";
  static constexpr const char* SETTING_SUBTITLES_DOWNLOADFIRST = "subtitles.downloadfirst";
  static constexpr const char* SETTING_SUBTITLES_TV = "subtitles.tv";
  static constexpr const char* SETTING_SUBTITLES_MOVIE = "subtitles.movie";
  static constexpr const char* SETTING_DVDS_AUTORUN = "dvds.autorun";
  static constexpr const char* SETTING_DVDS_PLAYERREGION = "dvds.playerregion";
  static constexpr const char* SETTING_DVDS_AUTOMENU = "dvds.automenu";
  static constexpr const char* SETTING_DISC_PLAYBACK = "disc.playback";
  // Separate from "dvds.playerregion" because the two disc formats divide the world differently:
  // DVD regions are numbered, Blu-ray regions are lettered. A value of one setting must not be
  // copied to the other.
  static constexpr const char* SETTING_BLURAY_PLAYERREGION = "bluray.playerregion";
  static constexpr const char* SETTING_ACCESSIBILITY_AUDIOVISUAL = "accessibility.audiovisual";
  static constexpr const char* SETTING_ACCESSIBILITY_AUDIOHEARING = "accessibility.audiohearing";
  static constexpr const char* SETTING_ACCESSIBILITY_SUBHEARING = "accessibility.subhearing";
  static constexpr const char* SETTING_SCRAPERS_MOVIESDEFAULT = "scrapers.moviesdefault";
  static constexpr const char* SETTING_SCRAPERS_TVSHOWSDEFAULT = "scrapers.tvshowsdefault";
  static constexpr const char* SETTING_SCRAPERS_MUSICVIDEOSDEFAULT = "scrapers.musicvideosdefault";
  // Television settings are spread over several prefixes: pvrmanager, pvrmenu, pvrplayback,
  // pvrrecord and others. A test for ids that begin with "pvr" finds those but misses the whole
  // epg group in between.
  static constexpr const char* SETTING_PVRMANAGER_ENABLED = "pvrmanager.enabled";
  static constexpr const char* SETTING_PVRMANAGER_HIDECONNECTIONLOSTWARNING =
      "pvrmanager.hideconnectionlostwarning";
  static constexpr const char* SETTING_PVRMANAGER_SYNCCHANNELGROUPS =
      "pvrmanager.syncchannelgroups";
  static constexpr const char* SETTING_PVRMANAGER_BACKENDCHANNELORDER =
      "pvrmanager.backendchannelorder";
  static constexpr const char* SETTING_PVRMANAGER_USEBACKENDCHANNELNUMBERS =
      "pvrmanager.usebackendchannelnumbers";
  static constexpr const char* SETTING_PVRMANAGER_CHANNELMANAGER = "pvrmanager.channelmanager";
  static constexpr const char* SETTING_PVRMANAGER_GROUPMANAGER = "pvrmanager.groupmanager";
  static constexpr const char* SETTING_PVRMANAGER_CHANNELSCAN = "pvrmanager.channelscan";
  static constexpr const char* SETTING_PVRMANAGER_RESETDB = "pvrmanager.resetdb";
  static constexpr const char* SETTING_PVRMENU_DISPLAYCHANNELINFO = "pvrmenu.displaychannelinfo";
  static constexpr const char* SETTING_PVRMENU_CLOSECHANNELOSDONSWITCH =
      "pvrmenu.closechannelosdonswitch";
  static constexpr const char* SETTING_PVRMENU_ICONPATH = "pvrmenu.iconpath";
  static constexpr const char* SETTING_PVRMENU_SEARCHICONS = "pvrmenu.searchicons";
  static constexpr const char* SETTING_EPG_DAYSTODISPLAY = "epg.daystodisplay";
  static constexpr const char* SETTING_EPG_SELECTACTION = "epg.selectaction";
  static constexpr const char* SETTING_EPG_HIDENOINFOAVAILABLE = "epg.hidenoinfoavailable";
  static constexpr const char* SETTING_EPG_EPGUPDATE = "epg.epgupdate";
  static constexpr const char* SETTING_EPG_PREVENTUPDATESWHILEPLAYINGTV =
      "epg.preventupdateswhileplayingtv";
  static constexpr const char* SETTING_EPG_IGNOREDBFORCLIENT = "epg.ignoredbforclient";
  static constexpr const char* SETTING_EPG_RESETEPG = "epg.resetepg";
  static constexpr const char* SETTING_PVRPLAYBACK_PLAYMINIMIZED = "pvrplayback.playminimized";
  static constexpr const char* SETTING_PVRPLAYBACK_STARTLAST = "pvrplayback.startlast";
  static constexpr const char* SETTING_PVRPLAYBACK_SIGNALQUALITY = "pvrplayback.signalquality";
  static constexpr const char* SETTING_PVRPLAYBACK_SCANTIME = "pvrplayback.scantime";
  static constexpr const char* SETTING_PVRPLAYBACK_CONFIRMCHANNELSWITCH =
      "pvrplayback.confirmchannelswitch";
  static constexpr const char* SETTING_PVRPLAYBACK_CHANNELENTRYTIMEOUT =
      "pvrplayback.channelentrytimeout";
  static constexpr const char* SETTING_PVRPLAYBACK_FPS = "pvrplayback.fps";
  static constexpr const char* SETTING_PVRRECORD_INSTANTRECORDTIME = "pvrrecord.instantrecordtime";
  static constexpr const char* SETTING_PVRRECORD_DEFAULTPRIORITY = "pvrrecord.defaultpriority";
  static constexpr const char* SETTING_PVRRECORD_DEFAULTLIFETIME = "pvrrecord.defaultlifetime";
  static constexpr const char* SETTING_PVRRECORD_MARGINSTART = "pvrrecord.marginstart";
  static constexpr const char* SETTING_PVRRECORD_MARGINEND = "pvrrecord.marginend";
  static constexpr const char* SETTING_PVRRECORD_PREVENTDUPLICATEEPISODES =
      "pvrrecord.preventduplicateepisodes";
  static constexpr const char* SETTING_PVRRECORD_TIMERNOTIFICATIONS =
      "pvrrecord.timernotifications";
  static constexpr const char* SETTING_PVRPOWERMANAGEMENT_ENABLED = "pvrpowermanagement.enabled";
  static constexpr const char* SETTING_PVRPOWERMANAGEMENT_BACKENDIDLETIME =
      "pvrpowermanagement.backendidletime";
  static constexpr const char* SETTING_PVRPOWERMANAGEMENT_SETWAKEUPCMD =
      "pvrpowermanagement.setwakeupcmd";
  static constexpr const char* SETTING_PVRPOWERMANAGEMENT_PREWAKEUP =
      "pvrpowermanagement.prewakeup";
  static constexpr const char* SETTING_PVRPOWERMANAGEMENT_DAILYWAKEUP =
      "pvrpowermanagement.dailywakeup";
  static constexpr const char* SETTING_PVRPOWERMANAGEMENT_DAILYWAKEUPTIME =
      "pvrpowermanagement.dailywakeuptime";
  static constexpr const char* SETTING_PVRPARENTAL_ENABLED = "pvrparental.enabled";
  static constexpr const char* SETTING_PVRPARENTAL_PIN = "pvrparental.pin";
  static constexpr const char* SETTING_PVRPARENTAL_DURATION = "pvrparental.duration";
  static constexpr const char* SETTING_PVRCLIENT_MENUHOOK = "pvrclient.menuhook";
  static constexpr const char* SETTING_PVRTIMERS_TIMERTYPEFILTER = "pvrtimers.timertypefilter";
  static constexpr const char* SETTING_MUSICLIBRARY_SHOWCOMPILATIONARTISTS =
      "musiclibrary.showcompilationartists";
  static constexpr const char* SETTING_MUSICLIBRARY_DOWNLOADINFO = "musiclibrary.downloadinfo";
  static constexpr const char* SETTING_MUSICLIBRARY_ALBUMSSCRAPER = "musiclibrary.albumsscraper";
  static constexpr const char* SETTING_MUSICLIBRARY_ARTISTSSCRAPER = "musiclibrary.artistsscraper";
  static constexpr const char* SETTING_MUSICLIBRARY_OVERRIDETAGS = "musiclibrary.overridetags";
  static constexpr const char* SETTING_MUSICLIBRARY_SHOWALLITEMS = "musiclibrary.showallitems";
  static constexpr const char* SETTING_MUSICLIBRARY_UPDATEONSTARTUP =
      "musiclibrary.updateonstartup";
  static constexpr const char* SETTING_MUSICLIBRARY_BACKGROUNDUPDATE =
      "musiclibrary.backgroundupdate";
  static constexpr const char* SETTING_MUSICLIBRARY_CLEANUP = "musiclibrary.cleanup";
  static constexpr const char* SETTING_MUSICLIBRARY_EXPORT = "musiclibrary.export";
  static constexpr const char* SETTING_MUSICLIBRARY_IMPORT = "musiclibrary.import";
  // Shares its second part with "videoplayer.autoplaynextitem", as seeksteps and seekdelay below
  // do with their video counterparts. They are different settings with values of their own, so a
  // change to the music one leaves the video one as it was.
  static constexpr const char* SETTING_MUSICPLAYER_AUTOPLAYNEXTITEM =
      "musicplayer.autoplaynextitem";
  static constexpr const char* SETTING_MUSICPLAYER_QUEUEBYDEFAULT = "musicplayer.queuebydefault";
  static constexpr const char* SETTING_MUSICPLAYER_SEEKSTEPS = "musicplayer.seeksteps";
  static constexpr const char* SETTING_MUSICPLAYER_SEEKDELAY = "musicplayer.seekdelay";
  static constexpr const char* SETTING_MUSICPLAYER_REPLAYGAINTYPE = "musicplayer.replaygaintype";
  static constexpr const char* SETTING_MUSICPLAYER_REPLAYGAINPREAMP =
      "musicplayer.replaygainpreamp";
  static constexpr const char* SETTING_MUSICPLAYER_REPLAYGAINNOGAINPREAMP =
      "musicplayer.replaygainnogainpreamp";
  static constexpr const char* SETTING_MUSICPLAYER_REPLAYGAINAVOIDCLIPPING =
      "musicplayer.replaygainavoidclipping";
  static constexpr const char* SETTING_MUSICPLAYER_CROSSFADE = "musicplayer.crossfade";
  static constexpr const char* SETTING_MUSICPLAYER_CROSSFADEALBUMTRACKS =
      "musicplayer.crossfadealbumtracks";
  static constexpr const char* SETTING_MUSICPLAYER_VISUALISATION = "musicplayer.visualisation";
  static constexpr const char* SETTING_MUSICFILES_USETAGS = "musicfiles.usetags";
  static constexpr const char* SETTING_MUSICFILES_TRACKFORMAT = "musicfiles.trackformat";
  static constexpr const char* SETTING_MUSICFILES_NOWPLAYINGTRACKFORMAT =
      "musicfiles.nowplayingtrackformat";
  static constexpr const char* SETTING_MUSICFILES_LIBRARYTRACKFORMAT =
      "musicfiles.librarytrackformat";
  static constexpr const char* SETTING_MUSICFILES_FINDREMOTETHUMBS = "musicfiles.findremotethumbs";
  static constexpr const char* SETTING_AUDIOCDS_AUTOACTION = "audiocds.autoaction";
  static constexpr const char* SETTING_AUDIOCDS_USECDDB = "audiocds.usecddb";
  static constexpr const char* SETTING_AUDIOCDS_RECORDINGPATH = "audiocds.recordingpath";
  static constexpr const char* SETTING_AUDIOCDS_TRACKPATHFORMAT = "audiocds.trackpathformat";
  static constexpr const char* SETTING_AUDIOCDS_ENCODER = "audiocds.encoder";
  static constexpr const char* SETTING_AUDIOCDS_SETTINGS = "audiocds.settings";
  static constexpr const char* SETTING_AUDIOCDS_EJECTONRIP = "audiocds.ejectonrip";
  static constexpr const char* SETTING_ZEZOVOD_STARTWINDOW = "zezovod.startwindow";
  static constexpr const char* SETTING_ZEZOVOD_SONGTHUMBINVIS = "zezovod.songthumbinvis";
  static constexpr const char* SETTING_ZEZOVOD_DEFAULTLIBVIEW = "zezovod.defaultlibview";
  static constexpr const char* SETTING_PICTURES_GENERATETHUMBS = "pictures.generatethumbs";
  static constexpr const char* SETTING_PICTURES_SHOWVIDEOS = "pictures.showvideos";
  static constexpr const char* SETTING_PICTURES_DISPLAYRESOLUTION = "pictures.displayresolution";
  static constexpr const char* SETTING_SLIDESHOW_STAYTIME = "slideshow.staytime";
  static constexpr const char* SETTING_SLIDESHOW_DISPLAYEFFECTS = "slideshow.displayeffects";
  static constexpr const char* SETTING_SLIDESHOW_SHUFFLE = "slideshow.shuffle";
  static constexpr const char* SETTING_WEATHER_CURRENTLOCATION = "weather.currentlocation";
  static constexpr const char* SETTING_WEATHER_ADDON = "weather.addon";
  static constexpr const char* SETTING_WEATHER_ADDONSETTINGS = "weather.addonsettings";
  static constexpr const char* SETTING_SERVICES_DEVICENAME = "services.devicename";
  static constexpr const char* SETTING_SERVICES_UPNPSERVER = "services.upnpserver";
  static constexpr const char* SETTING_SERVICES_UPNPANNOUNCE = "services.upnpannounce";
  static constexpr const char* SETTING_SERVICES_UPNPLOOKFOREXTERNALSUBTITLES =
      "services.upnplookforexternalsubtitles";
  static constexpr const char* SETTING_SERVICES_UPNPCONTROLLER = "services.upnpcontroller";
  static constexpr const char* SETTING_SERVICES_UPNPRENDERER = "services.upnprenderer";
  static constexpr const char* SETTING_SERVICES_WEBSERVER = "services.webserver";
  // The constant carries no type. Whether a port like this is read by GetInt or by GetString is
  // settled by the setting's definition, so look there before choosing the accessor; the compiler
  // accepts either call.
  static constexpr const char* SETTING_SERVICES_WEBSERVERPORT = "services.webserverport";
  static constexpr const char* SETTING_SERVICES_WEBSERVERUSERNAME = "services.webserverusername";
  static constexpr const char* SETTING_SERVICES_WEBSERVERPASSWORD = "services.webserverpassword";
  static constexpr const char* SETTING_SERVICES_WEBSKIN = "services.webskin";
  static constexpr const char* SETTING_SERVICES_ESENABLED = "services.esenabled";
  static constexpr const char* SETTING_SERVICES_ESPORT = "services.esport";
  static constexpr const char* SETTING_SERVICES_ESPORTRANGE = "services.esportrange";
  static constexpr const char* SETTING_SERVICES_ESMAXCLIENTS = "services.esmaxclients";
  static constexpr const char* SETTING_SERVICES_ESALLINTERFACES = "services.esallinterfaces";
  static constexpr const char* SETTING_SERVICES_ESINITIALDELAY = "services.esinitialdelay";
  static constexpr const char* SETTING_SERVICES_ESCONTINUOUSDELAY = "services.escontinuousdelay";
  static constexpr const char* SETTING_SERVICES_ZEROCONF = "services.zeroconf";
  static constexpr const char* SETTING_SERVICES_AIRPLAY = "services.airplay";
  static constexpr const char* SETTING_SERVICES_AIRPLAYVOLUMECONTROL =
      "services.airplayvolumecontrol";
  static constexpr const char* SETTING_SERVICES_USEAIRPLAYPASSWORD = "services.useairplaypassword";
  static constexpr const char* SETTING_SERVICES_AIRPLAYPASSWORD = "services.airplaypassword";
  static constexpr const char* SETTING_SERVICES_AIRPLAYVIDEOSUPPORT =
      "services.airplayvideosupport";
  static constexpr const char* SETTING_SMB_WINSSERVER = "smb.winsserver";
  static constexpr const char* SETTING_SMB_WORKGROUP = "smb.workgroup";
  static constexpr const char* SETTING_VIDEOSCREEN_MONITOR = "videoscreen.monitor";
  static constexpr const char* SETTING_VIDEOSCREEN_SCREEN = "videoscreen.screen";
  static constexpr const char* SETTING_VIDEOSCREEN_RESOLUTION = "videoscreen.resolution";
  static constexpr const char* SETTING_VIDEOSCREEN_SCREENMODE = "videoscreen.screenmode";
  static constexpr const char* SETTING_VIDEOSCREEN_FAKEFULLSCREEN = "videoscreen.fakefullscreen";
  static constexpr const char* SETTING_VIDEOSCREEN_BLANKDISPLAYS = "videoscreen.blankdisplays";
  static constexpr const char* SETTING_VIDEOSCREEN_STEREOSCOPICMODE =
      "videoscreen.stereoscopicmode";
  // Ids are matched as text, so this spelling is part of the id. A change here has to be made in
  // the definitions at the same time, or lookups through the constant no longer find the setting.
  static constexpr const char* SETTING_VIDEOSCREEN_PREFEREDSTEREOSCOPICMODE =
      "videoscreen.preferedstereoscopicmode";
  static constexpr const char* SETTING_VIDEOSCREEN_VSYNC = "videoscreen.vsync";
  static constexpr const char* SETTING_VIDEOSCREEN_GUICALIBRATION = "videoscreen.guicalibration";
  static constexpr const char* SETTING_VIDEOSCREEN_TESTPATTERN = "videoscreen.testpattern";
  static constexpr const char* SETTING_VIDEOSCREEN_LIMITEDRANGE = "videoscreen.limitedrange";
  static constexpr const char* SETTING_AUDIOOUTPUT_AUDIODEVICE = "audiooutput.audiodevice";
  static constexpr const char* SETTING_AUDIOOUTPUT_CHANNELS = "audiooutput.channels";
  static constexpr const char* SETTING_AUDIOOUTPUT_CONFIG = "audiooutput.config";
  static constexpr const char* SETTING_AUDIOOUTPUT_SAMPLERATE = "audiooutput.samplerate";
  static constexpr const char* SETTING_AUDIOOUTPUT_STEREOUPMIX = "audiooutput.stereoupmix";
  static constexpr const char* SETTING_AUDIOOUTPUT_MAINTAINORIGINALVOLUME =
      "audiooutput.maintainoriginalvolume";
  static constexpr const char* SETTING_AUDIOOUTPUT_NORMALIZELEVELS = "audiooutput.normalizelevels";
  static constexpr const char* SETTING_AUDIOOUTPUT_PROCESSQUALITY = "audiooutput.processquality";
  static constexpr const char* SETTING_AUDIOOUTPUT_STREAMSILENCE = "audiooutput.streamsilence";
  static constexpr const char* SETTING_AUDIOOUTPUT_DSPADDONSENABLED =
      "audiooutput.dspaddonsenabled";
  static constexpr const char* SETTING_AUDIOOUTPUT_DSPSETTINGS = "audiooutput.dspsettings";
  static constexpr const char* SETTING_AUDIOOUTPUT_DSPRESETDB = "audiooutput.dspresetdb";
  static constexpr const char* SETTING_AUDIOOUTPUT_GUISOUNDMODE = "audiooutput.guisoundmode";
  static constexpr const char* SETTING_AUDIOOUTPUT_PASSTHROUGH = "audiooutput.passthrough";
  // A device setting of its own beside "audiooutput.audiodevice". Code that reacts to a change of
  // output device has to watch both ids.
  static constexpr const char* SETTING_AUDIOOUTPUT_PASSTHROUGHDEVICE =
      "audiooutput.passthroughdevice";
  static constexpr const char* SETTING_AUDIOOUTPUT_AC3PASSTHROUGH = "audiooutput.ac3passthrough";
  static constexpr const char* SETTING_AUDIOOUTPUT_AC3TRANSCODE = "audiooutput.ac3transcode";
  static constexpr const char* SETTING_AUDIOOUTPUT_EAC3PASSTHROUGH = "audiooutput.eac3passthrough";
  static constexpr const char* SETTING_AUDIOOUTPUT_DTSPASSTHROUGH = "audiooutput.dtspassthrough";
  static constexpr const char* SETTING_AUDIOOUTPUT_TRUEHDPASSTHROUGH =
      "audiooutput.truehdpassthrough";
  static constexpr const char* SETTING_AUDIOOUTPUT_DTSHDPASSTHROUGH =
      "audiooutput.dtshdpassthrough";
  static constexpr const char* SETTING_AUDIOOUTPUT_SUPPORTDTSHDCPUDECODING =
      "audiooutput.supportdtshdcpudecoding";
  static constexpr const char* SETTING_INPUT_PERIPHERALS = "input.peripherals";
  static constexpr const char* SETTING_INPUT_ENABLEMOUSE = "input.enablemouse";
  static constexpr const char* SETTING_INPUT_ENABLEJOYSTICK = "input.enablejoystick";
  static constexpr const char* SETTING_INPUT_APPLEREMOTEMODE = "input.appleremotemode";
  static constexpr const char* SETTING_INPUT_APPLEREMOTEALWAYSON = "input.appleremotealwayson";
  static constexpr const char* SETTING_INPUT_APPLEREMOTESEQUENCETIME =
      "input.appleremotesequencetime";
  static constexpr const char* SETTING_NETWORK_USEHTTPPROXY = "network.usehttpproxy";
  static constexpr const char* SETTING_NETWORK_HTTPPROXYTYPE = "network.httpproxytype";
  static constexpr const char* SETTING_NETWORK_HTTPPROXYSERVER = "network.httpproxyserver";
  static constexpr const char* SETTING_NETWORK_HTTPPROXYPORT = "network.httpproxyport";
  static constexpr const char* SETTING_NETWORK_HTTPPROXYUSERNAME = "network.httpproxyusername";
  static constexpr const char* SETTING_NETWORK_HTTPPROXYPASSWORD = "network.httpproxypassword";
  static constexpr const char* SETTING_NETWORK_BANDWIDTH = "network.bandwidth";
  static constexpr const char* SETTING_POWERMANAGEMENT_DISPLAYSOFF = "powermanagement.displaysoff";
  static constexpr const char* SETTING_POWERMANAGEMENT_SHUTDOWNTIME =
      "powermanagement.shutdowntime";
  static constexpr const char* SETTING_POWERMANAGEMENT_SHUTDOWNSTATE =
      "powermanagement.shutdownstate";
  static constexpr const char* SETTING_POWERMANAGEMENT_WAKEONACCESS =
      "powermanagement.wakeonaccess";
  static constexpr const char* SETTING_DEBUG_SHOWLOGINFO = "debug.showloginfo";
  static constexpr const char* SETTING_DEBUG_EXTRALOGGING = "debug.extralogging";
  static constexpr const char* SETTING_DEBUG_SETEXTRALOGLEVEL = "debug.setextraloglevel";
  static constexpr const char* SETTING_DEBUG_SCREENSHOTPATH = "debug.screenshotpath";
  static constexpr const char* SETTING_EVENTLOG_ENABLED = "eventlog.enabled";
  static constexpr const char* SETTING_EVENTLOG_ENABLEDNOTIFICATIONS =
      "eventlog.enablednotifications";
  static constexpr const char* SETTING_EVENTLOG_SHOW = "eventlog.show";
  static constexpr const char* SETTING_MASTERLOCK_LOCKCODE = "masterlock.lockcode";
  static constexpr const char* SETTING_MASTERLOCK_STARTUPLOCK = "masterlock.startuplock";
  static constexpr const char* SETTING_MASTERLOCK_MAXRETRIES = "masterlock.maxretries";
  // The cache ids look like a grid of content kind and source, but the grid has gaps: video and
  // audio have dvdrom, lan and internet, cachedvd has dvdrom and lan, cacheunknown has internet
  // alone. An id put together at run time, such as "cachedvd.internet", may thus have no
  // counterpart here.
  static constexpr const char* SETTING_CACHE_HARDDISK = "cache.harddisk";
  static constexpr const char* SETTING_CACHEVIDEO_DVDROM = "cachevideo.dvdrom";
  static constexpr const char* SETTING_CACHEVIDEO_LAN = "cachevideo.lan";
  static constexpr const char* SETTING_CACHEVIDEO_INTERNET = "cachevideo.internet";
  static constexpr const char* SETTING_CACHEAUDIO_DVDROM = "cacheaudio.dvdrom";
  static constexpr const char* SETTING_CACHEAUDIO_LAN = "cacheaudio.lan";
  static constexpr const char* SETTING_CACHEAUDIO_INTERNET = "cacheaudio.internet";
  static constexpr const char* SETTING_CACHEDVD_DVDROM = "cachedvd.dvdrom";
  static constexpr const char* SETTING_CACHEDVD_LAN = "cachedvd.lan";
  static constexpr const char* SETTING_CACHEUNKNOWN_INTERNET = "cacheunknown.internet";
  static constexpr const char* SETTING_SYSTEM_PLAYLISTSPATH = "system.playlistspath";
  static constexpr const char* SETTING_GENERAL_ADDONUPDATES = "general.addonupdates";
  static constexpr const char* SETTING_GENERAL_ADDONNOTIFICATIONS = "general.addonnotifications";
  static constexpr const char* SETTING_GENERAL_ADDONFOREIGNFILTER = "general.addonforeignfilter";
  // C++ offers no way to list a class's constants, so GetSettingKeys needs an entry of its own for
  // each id. An id added here must also go into that list, at the same position, or code that
  // walks the keys passes over it.
  static constexpr const char* SETTING_GENERAL_ADDONBROKENFILTER = "general.addonbrokenfilter";

  // Every id above, in definition order.
  static const std::vector<std::string>& GetSettingKeys();

  // The section shown by the settings-category window of that index (its
  // window id minus 10012); "" for an index without a section.
  static std::string GetCategorySection(int index);

  // The constructor is protected, so outside code reaches the settings through this reference. It
  // stays owned by the class: keep it as a reference and never delete its address. Code that may
  // run before start-up and must not bring the settings into being asks HasBeenInitialized
  // instead.
  static CSettings& Get();

  // Static, so owners can install their objects before there is an instance. The argument is a
  // whole struct: an owner adding itself takes the copy from GetComponents, fills its own slots
  // and passes it back, because a freshly built struct has null in all other slots. As that is a
  // read followed by a write, owners have to do it one after another.
  static void SetComponents(const SettingsComponents& components);
  // Returns a copy. Changing a slot in the result has no effect until the struct is given to
  // SetComponents. The pointers in the copy still refer to the owners' objects and are valid only
  // as long as those live.
  static SettingsComponents GetComponents();

  // The override compiles only if a base class has a virtual destructor, so destruction through a
  // pointer to that base also runs this one. Its body belongs in a source file that includes the
  // manager's header, as CSettingsManager is incomplete here.
  ~CSettings() override;
  // A copy would hold the same manager pointer and the same record of registrations, and two
  // objects would then both take back one set. Declaring these also suppresses the implicit move
  // operations, so the object cannot be moved either; pass it by reference.
  CSettings(const CSettings&) = delete;
  CSettings& operator=(const CSettings&) = delete;

  // Has to come after the SetComponents calls and before the first Load, since values can be
  // assigned only to settings that have been defined. Check the result before going on to Load.
  bool Initialize();
  // Ends the period in which the component objects must exist, so owners destroy theirs after this
  // call and not before. It works from the recorded registrations, which keeps it correct even if
  // other components were installed after Initialize.
  void Uninitialize();
  // Describes this instance at the moment and, unlike HasBeenInitialized, needs an instance to be
  // called on. After an Initialize followed by an Uninitialize the two answers differ: this one is
  // about the present, the static one about whether it ever happened.
  bool IsInitialized() const;
  // Whether an Initialize has got as far as the definitions in this process
  // (the settings then answer the lower libraries for good). Never creates
  // the settings.
  static bool HasBeenInitialized();

  // The current profile's settings file.
  bool Load();
  // Falls back to defaults, written to the current profile's file, when the
  // file cannot be read.
  bool Load(const std::string& file);
  // Values of an expert document, applied silently and hidden from the
  // settings windows.
  bool LoadAndHide(const TiXmlElement* root);
  // Handles one setting, named by its id, where Load and LoadAndHide take in a whole document. The
  // node is const and stays with the caller.
  bool LoadSetting(const TiXmlNode* node, const std::string& settingId);
  // The counterpart of Load without an argument: no file is named, so the target is that of the
  // current profile. The result is the one sign that writing failed, so do not drop it where
  // losing a change matters.
  bool Save();
  // Writes to the file the caller names and does not make it the profile's file: GetSettingsFile
  // takes no account of it. A later Save without an argument goes to the profile's file again.
  bool Save(const std::string& file);
  // First step of a profile switch. Save before it if changes are to be kept, as the next Load
  // brings in another profile's values. Initialize is not repeated afterwards, so definitions and
  // registered components have to survive this call.
  void Unload();
  // A call of its own after Load, so whoever drives start-up decides when the settings count as
  // loaded. Values from LoadAndHide can be applied in between. If it is left out after a profile
  // switch, the sequence stays unfinished even though Load succeeded.
  void SetLoaded();
  // Not the same question as IsInitialized: between Initialize and the end of loading, and again
  // during a profile switch, the settings are defined while the profile's values are not yet in
  // place.
  bool IsLoaded() const;

  // The settings belong to the manager, so the pointer is borrowed: do not delete it or keep it
  // beyond Uninitialize. Test it for null when the id might not be defined, which on the
  // platform-dependent ids is a real possibility. The method is const, but the setting it returns
  // can be modified.
  CSetting* GetSetting(const std::string& id) const;
  // The vector is the caller's own copy and may be sorted or filtered freely. The sections it
  // points to are shared with everyone else and must not be deleted.
  std::vector<CSettingSection*> GetSections() const;
  // Takes a section's name, such as GetCategorySection returns. That function gives "" for an
  // index without a section, so check for it before asking here.
  CSettingSection* GetSection(const std::string& section) const;

  // The plain bool has no room for an error: false from an undefined id or a setting of another
  // type cannot be told from a stored false. Where that matters, look the setting up with
  // GetSetting first.
  bool GetBool(const std::string& id) const;
  // The result is about whether the change was made and is not the new value. Numbers convert to
  // bool silently, so passing 2 sets true; use SetInt for a setting with more than two states.
  bool SetBool(const std::string& id, bool value);
  // Needs no value from the caller, as the new one is the opposite of the stored one. Use GetBool
  // afterwards to learn the new state instead of reading it from the result.
  bool ToggleBool(const std::string& id);
  // As with GetBool, the returned number cannot signal an error, so 0 does not prove that the
  // setting exists and holds 0.
  int GetInt(const std::string& id) const;
  // A double argument is converted to int before the call and loses its fraction: SetInt(id, 2.7)
  // passes 2. Settings with fractions go through SetNumber.
  bool SetInt(const std::string& id, int value);
  // Keeps the fraction, so 2.7 arrives as 2.7. There is no matching GetNumber in this class; to
  // read such a value, fetch the setting with GetSetting and ask the setting itself.
  bool SetNumber(const std::string& id, double value);
  // Returns a string of the caller's own, which stays as it is when the setting changes later. An
  // empty result may be a legitimate value and is not proof of a missing setting.
  std::string GetString(const std::string& id) const;
  bool SetString(const std::string& id, const std::string& value);
  // The elements are returned by value, so editing the vector does not change the setting, and the
  // class has no SetList to write it back with. CVariant must be a complete type where this is
  // called.
  std::vector<CVariant> GetList(const std::string& id) const;

  // Gives direct access to the manager, also from a const CSettings, since the pointer itself is
  // not to const. It takes no lock, and the caller must neither delete the manager nor keep the
  // pointer after the settings object is gone.
  CSettingsManager* GetSettingsManager() const { return m_settingsManager; }

  // The file the settings of the current profile live in.
  static std::string GetSettingsFile();

protected:
  // Protected, so that Get or a derived class can build the object and other code cannot create a
  // second set of settings by accident.
  CSettings();

private:
  // This class is itself a CSettingCreator, so it can be given to the manager as the object that
  // makes settings of particular types. Types have to be known before a definition that uses one
  // is read, hence this step belongs ahead of InitializeDefinitions.
  void InitializeSettingTypes();
  // The same arrangement for controls, through the CSettingControlCreator base. It too has to
  // precede the definitions.
  void InitializeControls();
  // Supplies the two filler maps of SettingsComponents under their names. A definition refers to a
  // filler by name, so the name in the map and the one in the definition have to agree exactly.
  void InitializeOptionFillers();
  // Conditions have no matching Uninitialize step below. The four steps that exist there cover
  // what comes from SettingsComponents.
  void InitializeConditions();
  // The one setup step that returns a result; the others are void and cannot report a failure to
  // Initialize. Later steps refer to settings by id and so depend on this one having succeeded.
  bool InitializeDefinitions();
  // Adjusts defaults, which requires the settings to be defined already. It must run before Load,
  // so that values stored in the profile's file take precedence, and before any Reset, which
  // relies on the defaults being final.
  void InitializeDefaults();
  // Goes through the handler slots and passes over null ones. Whatever it registers must also be
  // recorded in m_registered, or UninitializeISettingsHandlers would leave it behind.
  void InitializeISettingsHandlers();
  // Does the same for the sub-settings slots. An object that is also a handler is registered once
  // in each role, and each registration has to be taken back by its own step.
  void InitializeISubSettings();
  // Ties callback objects to setting ids, so the definitions must be in place. A callback that
  // should hear of another setting needs that setting's id added here; merely filling its slot is
  // not enough.
  void InitializeISettingCallbacks();
  // The four steps from here on undo registrations of component objects. They have to use
  // m_registered and not the currently installed components, which may have been replaced since
  // Initialize.
  void UninitializeOptionFillers();
  // Callbacks, sub-settings and handlers are listed here in the reverse of their setup order, so
  // what was added last is taken back first.
  void UninitializeISettingCallbacks();
  void UninitializeISubSettings();
  void UninitializeISettingsHandlers();

  // Reads definitions, that is, which settings exist, whereas Load reads their values. It takes
  // one file at a time and reports on that file, leaving it to InitializeDefinitions what a
  // failure means for the whole.
  bool LoadDefinitionFile(const std::string& file);
  // Defaults, saved over the current profile's file; written: what was saved.
  bool Reset(std::string& written);
  // Private form of Save that also hands the saved text back through written, so Reset can report
  // what it stored without reading the file again. The second parameter has no default, so
  // Save(file) still selects the public form without ambiguity.
  bool Save(const std::string& file, std::string* written);

  // Backs the distinction between a constructed and an initialized object: Get can return settings
  // for which this is still false.
  bool m_initialized = false;
  // Has no initializer here, unlike m_initialized, so the constructor must set it before anything
  // else uses it. It is a raw pointer, which makes the deleted copy operations above necessary.
  CSettingsManager* m_settingsManager;
  // Mutable so that const methods, IsInitialized or the getters for instance, can lock it as well.
  // Avoid holding it while calling into a component, because a component that waits for another
  // thread needing the settings would then block both.
  mutable CCriticalSection m_critical;
  // What Initialize registered, so that Uninitialize takes back exactly that.
  SettingsComponents m_registered;
};
