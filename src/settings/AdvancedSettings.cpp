/*
 * Fills the advanced settings with initial values and lays the values of several XML files over
 * them. Tables tie most scalar fields to a section, a tag and a starting value; Initialize and
 * ParseSettingsRoot both walk them, while lists, databases and special cases have code of their
 * own. Load runs Initialize first and then parses the files in a fixed order, so a later file
 * overrides an earlier one. The application settings call in through the On... methods, which also
 * work out the log level. A copy of each file, without credentials, goes to the log.
 */
#include "settings/AdvancedSettings.h"

#include "core/LanguageCodes.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "core/XmlHelpers.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettingsServices.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingList.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include <tinyxml.h>
#include <vector>

namespace
{

// ---- value conversions ----

// Decimal text up to the first character that does not fit, whatever the locale.
float ParseFloat(const char* text)
{
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are dealt with by
  // hand. " +2.5x" gives 2.5 and " -10" gives -10.
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' ||
         *text == '\v')
    ++text;
  bool negative = false;
  if (*text == '+' || *text == '-')
  {
    negative = *text == '-';
    ++text;
  }
  // from_chars would take a minus itself, so without this test "+-5" would be read as -5; a second
  // sign makes the text count as no number.
  if (*text == '-' || *text == '+')
    return 0.0f;
  double value = 0.0;
  const char* end = text + std::strlen(text);
  // The general format also takes exponents, so "1e3" is 1000. A text without a number and one
  // outside the range of double both end in the error branch and give 0.
  const auto result = std::from_chars(text, end, value, std::chars_format::general);
  if (result.ec != std::errc())
    return 0.0f;
  return static_cast<float>(negative ? -value : value);
}

// True means the tag exists and has content, not that the content is a number: "abc" is reported
// as found with the value 0. When the result is false, value is untouched, which is what lets an
// initial value survive a file that lacks the tag. A null parent counts as a missing tag.
bool GetFloat(const TiXmlNode* parent, const char* tag, float& value)
{
  if (parent == nullptr)
    return false;
  const TiXmlNode* node = parent->FirstChild(tag);
  if (node == nullptr || node->FirstChild() == nullptr)
    return false;
  value = ParseFloat(node->FirstChild()->Value());
  return true;
}

// Limits the number read, not the value that was there before. With the limits 0.001 and 100, the
// text "abc" first becomes 0 and is then raised to 0.001.
bool GetFloat(const TiXmlNode* parent, const char* tag, float& value, float min, float max)
{
  if (!GetFloat(parent, tag, value))
    return false;
  value = std::clamp(value, min, max);
  return true;
}

// ---- scalar tables ----

constexpr int kIntMax = 2147483647;

// One row drives both the starting value and the reading of a field, so a new integer setting
// needs a member and a row, no further code. With bounded false, min and max are ignored. The
// limits apply to values from a file; initial is assigned as it stands.
struct IntEntry
{
  const char* section; // "" for the root
  const char* name;
  int CAdvancedSettings::*field;
  int initial;
  bool bounded;
  int min;
  int max;
};

// Works like IntEntry, but the limits are applied by the GetFloat of this file, which pulls a
// number outside them to the nearer end.
struct FloatEntry
{
  const char* section;
  const char* name;
  float CAdvancedSettings::*field;
  float initial;
  bool bounded;
  float min;
  float max;
};

// The name is looked up as written in the row, and some rows use mixed case, such as
// "vdpauInvTelecine".
struct BoolEntry
{
  const char* section;
  const char* name;
  bool CAdvancedSettings::*field;
  bool initial;
};

// The literal in initial is copied into the std::string member by Initialize.
struct StringEntry
{
  const char* section;
  const char* name;
  std::string CAdvancedSettings::*field;
  const char* initial;
};

// There is an upper limit only. Because 0 stands for no limit, a row cannot express a setting that
// allows nothing but 0.
struct UIntEntry
{
  const char* section;
  const char* name;
  unsigned int CAdvancedSettings::*field;
  unsigned int initial;
  unsigned int max; // 0: no limit
};

using A = CAdvancedSettings;

// Backward steps are kept as negative numbers with a range that ends at 0, forward steps as
// positive ones that start there. A row whose limits are both 0 relies on its false flag: with
// true it would allow just the value 0.
const IntEntry kIntEntries[] = {
    {"audio", "headroom", &A::audioHeadroom, 0, true, 0, 12},
    {"audio", "timeseekforward", &A::audioTimeSeekForward, 10, true, 0, 6000},
    {"audio", "timeseekbackward", &A::audioTimeSeekBackward, -10, true, -6000, 0},
    {"audio", "timeseekforwardbig", &A::audioTimeSeekForwardBig, 60, true, 0, 6000},
    {"audio", "timeseekbackwardbig", &A::audioTimeSeekBackwardBig, -60, true, -6000, 0},
    {"audio", "percentseekforward", &A::audioPercentSeekForward, 1, true, 0, 100},
    {"audio", "percentseekbackward", &A::audioPercentSeekBackward, -1, true, -100, 0},
    {"audio", "percentseekforwardbig", &A::audioPercentSeekForwardBig, 10, true, 0, 100},
    {"audio", "percentseekbackwardbig", &A::audioPercentSeekBackwardBig, -10, true, -100, 0},
    {"video", "blackbarcolour", &A::videoBlackBarColour, 0, true, 0, 255},
    {"video", "ignoresecondsatstart", &A::videoIgnoreSecondsAtStart, 180, true, 0, 900},
    {"video", "timeseekforward", &A::videoTimeSeekForward, 30, true, 0, 6000},
    {"video", "timeseekbackward", &A::videoTimeSeekBackward, -30, true, -6000, 0},
    {"video", "timeseekforwardbig", &A::videoTimeSeekForwardBig, 600, true, 0, 6000},
    {"video", "timeseekbackwardbig", &A::videoTimeSeekBackwardBig, -600, true, -6000, 0},
    {"video", "percentseekforward", &A::videoPercentSeekForward, 2, true, 0, 100},
    {"video", "percentseekbackward", &A::videoPercentSeekBackward, -2, true, -100, 0},
    {"video", "percentseekforwardbig", &A::videoPercentSeekForwardBig, 10, true, 0, 100},
    {"video", "percentseekbackwardbig", &A::videoPercentSeekBackwardBig, -10, true, -100, 0},
    {"video", "vdpauscaling", &A::videoVDPAUScaling, -1, false, 0, 0},
    {"video", "useocclusionquery", &A::videoUseOcclusionQuery, -1, true, -1, 1},
    {"video/stagefright", "useavccodec", &A::stagefrightConfigAvc, -1, true, -1, 1},
    {"video/stagefright", "usehevccodec", &A::stagefrightConfigHevc, -1, true, -1, 1},
    {"video/stagefright", "usevc1codec", &A::stagefrightConfigVc1, -1, true, -1, 1},
    {"video/stagefright", "usevpxcodec", &A::stagefrightConfigVpx, -1, true, -1, 1},
    {"video/stagefright", "usemp4codec", &A::stagefrightConfigMp4, -1, true, -1, 1},
    {"video/stagefright", "usempeg2codec", &A::stagefrightConfigMpeg2, -1, true, -1, 1},
    {"video", "fpsdetect", &A::videoFpsDetect, 1, true, 0, 2},
    {"video", "busydialogdelayms", &A::videoBusyDialogDelayMs, 500, true, 0, 1000},
    {"musiclibrary", "recentlyaddeditems", &A::musicLibraryRecentlyAddedItems, 25, true, 1,
     kIntMax},
    {"musiclibrary", "dateadded", &A::musicLibraryDateAdded, 1, false, 0, 0},
    {"videolibrary", "recentlyaddeditems", &A::videoLibraryRecentlyAddedItems, 25, true, 1,
     kIntMax},
    {"videolibrary", "dateadded", &A::videoLibraryDateAdded, 1, false, 0, 0},
    {"network", "curlclienttimeout", &A::curlConnectTimeout, 10, true, 1, 1000},
    {"network", "curllowspeedtime", &A::curlLowSpeedTime, 20, true, 1, 1000},
    {"network", "curlretries", &A::curlRetries, 2, true, 0, 10},
    {"samba", "clienttimeout", &A::sambaClientTimeout, 10, true, 5, 100},
    {"epg", "lingertime", &A::epgLingerTime, 1440, false, 0, 0},
    {"epg", "updatecheckinterval", &A::epgUpdateCheckInterval, 300, false, 0, 0},
    {"epg", "cleanupinterval", &A::epgCleanupInterval, 900, false, 0, 0},
    {"epg", "activetagcheckinterval", &A::epgActiveTagCheckInterval, 60, false, 0, 0},
    {"epg", "retryinterruptedupdateinterval", &A::epgRetryInterruptedUpdateInterval, 30, false, 0,
     0},
    {"epg", "updateemptytagsinterval", &A::epgUpdateEmptyTagsInterval, 60, false, 0, 0},
    {"epg", "persistinterval", &A::epgPersistInterval, 60, false, 0, 0},
    {"edl", "maxcommbreaklength", &A::edlMaxCommBreakLength, 250, true, 0, 600},
    {"edl", "mincommbreaklength", &A::edlMinCommBreakLength, 90, true, 0, 300},
    {"edl", "maxcommbreakgap", &A::edlMaxCommBreakGap, 120, true, 0, 300},
    {"edl", "maxstartgap", &A::edlMaxStartGap, 300, true, 0, 600},
    {"edl", "commbreakautowait", &A::edlCommBreakAutowait, 0, true, 0, 10},
    {"edl", "commbreakautowind", &A::edlCommBreakAutowind, 0, true, 0, 10},
    {"pvr", "timecorrection", &A::iPVRTimeCorrection, 0, true, 0, 1440},
    {"pvr", "infotoggleinterval", &A::iPVRInfoToggleInterval, 3000, true, 0, 30000},
    {"pvr", "minvideocachelevel", &A::iPVRMinVideoCacheLevel, 5, true, 0, 100},
    {"pvr", "minaudiocachelevel", &A::iPVRMinAudioCacheLevel, 10, true, 0, 100},
    {"pvr", "numericchannelswitchtimeout", &A::iPVRNumericChannelSwitchTimeout, 1000, true, 50,
     60000},
    {"gui", "algorithmdirtyregions", &A::guiAlgorithmDirtyRegions, 3, false, 0, 0},
    {"gui", "nofliptimeout", &A::guiNoFlipTimeout, 0, false, 0, 0},
    {"webserver", "idletimeout", &A::webServerIdleTimeout, 300, true, 1, 86400},
    {"webserver", "connectionsperip", &A::webServerConnectionsPerIp, 64, true, 1, 512},
    {"", "airtunesport", &A::airTunesPort, 36666, false, 0, 0},
    {"", "airplayport", &A::airPlayPort, 36667, false, 0, 0},
    {"", "songinfoduration", &A::songInfoDuration, 10, true, 0, kIntMax},
    {"", "playlistretries", &A::playlistRetries, 100, true, -1, 5000},
    {"", "playlisttimeout", &A::playlistTimeout, 20, true, 0, 5000},
    {"", "skiploopfilter", &A::skipLoopFilter, 0, true, -16, 48},
    {"", "remotedelay", &A::remoteDelay, 3, true, 1, 20},
};

// A percentage may have 101 as its upper limit, one more than a full 100, and the backward and
// forward steps of the integer table have no counterpart here.
const FloatEntry kFloatEntries[] = {
    {"audio", "ac3downmixgain", &A::audioAc3DownmixGain, 12.0f, true, -96.0f, 96.0f},
    {"audio", "playcountminimumpercent", &A::audioPlayCountMinimumPercent, 90.0f, true, 0.0f,
     101.0f},
    {"audio", "applydrc", &A::audioApplyDrc, -1.0f, false, 0.0f, 0.0f},
    {"audio", "limiterhold", &A::limiterHold, 0.025f, true, 0.0f, 100.0f},
    {"audio", "limiterrelease", &A::limiterRelease, 0.1f, true, 0.001f, 100.0f},
    {"video", "subsdelayrange", &A::videoSubsDelayRange, 60.0f, true, 10.0f, 600.0f},
    {"video", "audiodelayrange", &A::videoAudioDelayRange, 10.0f, true, 10.0f, 600.0f},
    {"video", "playcountminimumpercent", &A::videoPlayCountMinimumPercent, 90.0f, true, 0.0f,
     101.0f},
    {"video", "ignorepercentatend", &A::videoIgnorePercentAtEnd, 8.0f, true, 0.0f, 100.0f},
    {"video", "nonlinearstretchratio", &A::videoNonLinStretchRatio, 0.5f, true, 0.01f, 1.0f},
    {"video", "autoscalemaxfps", &A::videoAutoScaleMaxFps, 30.0f, true, 0.0f, 1000.0f},
    {"slideshow", "panamount", &A::slideshowPanAmount, 2.5f, true, 0.0f, 20.0f},
    {"slideshow", "zoomamount", &A::slideshowZoomAmount, 5.0f, true, 0.0f, 20.0f},
    {"slideshow", "blackbarcompensation", &A::slideshowBlackBarCompensation, 20.0f, true, 0.0f,
     50.0f},
    {"network", "readbufferfactor", &A::readBufferFactor, 4.0f, false, 0.0f, 0.0f},
    {"", "forcedswaptime", &A::forcedSwapTime, 0.0f, true, 0.0f, 100.0f},
    {"", "sleepbeforeflip", &A::sleepBeforeFlip, 0.0f, true, 0.0f, 1.0f},
    {"", "controllerdeadzone", &A::controllerDeadzone, 0.2f, true, 0.0f, 1.0f},
};

// These rows hold no limits. A setting whose presence in the file matters as well, such as
// checkdxvacompatibility, is left out and read separately in ParseSettingsRoot.
const BoolEntry kBoolEntries[] = {
    {"audio", "usetimeseeking", &A::audioUseTimeSeeking, true},
    {"audio", "dvdplayerignoredtsinwav", &A::audioDvdplayerIgnoreDtsInWav, false},
    {"omx", "omxhwaudiodecode", &A::omxHWAudioDecode, false},
    {"omx", "omxdecodestartwithvalidframe", &A::omxDecodeStartWithValidFrame, true},
    {"video", "assfixedworks", &A::videoAssFixedWorks, false},
    {"video", "fullscreenonmoviestart", &A::fullScreenOnMovieStart, true},
    {"video", "usetimeseeking", &A::videoUseTimeSeeking, true},
    {"video", "forcevaapienabled", &A::videoForceVaapiEnabled, false},
    {"video", "enablehighqualityhwscalers", &A::videoEnableHighQualityHwScalers, false},
    {"video", "disablebackgrounddeinterlace", &A::videoDisableBackgroundDeinterlace, false},
    {"video", "vdpauInvTelecine", &A::videoVDPAUtelecine, false},
    {"video", "vdpauHDdeintSkipChroma", &A::videoVDPAUdeintSkipChromaHD, false},
    {"video", "useffmpegvda", &A::useFfmpegVda, true},
    {"video/stagefright", "useswrenderer", &A::stagefrightConfigSwRenderer, false},
    {"video/stagefright", "useinputdts", &A::stagefrightConfigUseInputDts, false},
    {"video", "mediacodecforcesoftwarerendering", &A::mediacodecForceSoftwareRendering, false},
    {"video", "forcedxvarenderer", &A::DXVAForceProcessorRenderer, true},
    {"video", "dxvanodeintforprogressive", &A::DXVANoDeintProcForProgressive, false},
    {"video", "dxvaallowhqscaling", &A::DXVAAllowHqScaling, true},
    {"musiclibrary", "prioritiseapetags", &A::prioritiseAPEv2tags, false},
    {"musiclibrary", "allitemsonbottom", &A::musicLibraryAllItemsOnBottom, false},
    {"musiclibrary", "cleanonupdate", &A::musicLibraryCleanOnUpdate, false},
    {"videolibrary", "allitemsonbottom", &A::videoLibraryAllItemsOnBottom, false},
    {"videolibrary", "cleanonupdate", &A::videoLibraryCleanOnUpdate, false},
    {"videolibrary", "usefasthash", &A::videoLibraryUseFastHash, true},
    {"videolibrary", "exportautothumbs", &A::videoLibraryExportAutoThumbs, false},
    {"videolibrary", "importwatchedstate", &A::videoLibraryImportWatchedState, false},
    {"videolibrary", "importresumepoint", &A::videoLibraryImportResumePoint, false},
    {"videoscanner", "ignoreerrors", &A::videoScannerIgnoreErrors, false},
    {"network", "disableipv6", &A::curlDisableIPV6, false},
    {"jsonrpc", "compactoutput", &A::jsonOutputCompact, true},
    {"samba", "statfiles", &A::sambaStatFiles, true},
    {"httpdirectory", "statfilesize", &A::httpDirectoryStatFilesize, false},
    {"ftp", "remotethumbs", &A::ftpThumbs, false},
    {"epg", "displayupdatepopup", &A::epgDisplayUpdatePopup, true},
    {"epg", "displayincrementalupdatepopup", &A::epgDisplayIncrementalUpdatePopup, false},
    {"edl", "mergeshortcommbreaks", &A::edlMergeShortCommBreaks, false},
    {"pvr", "cacheindvdplayer", &A::bPVRCacheInDvdPlayer, true},
    {"pvr", "channeliconsautoscan", &A::bPVRChannelIconsAutoScan, true},
    {"pvr", "autoscaniconsuserset", &A::bPVRAutoScanIconsUserSet, false},
    {"gui", "visualizedirtyregions", &A::guiVisualizeDirtyRegions, false},
    {"", "handlemounting", &A::handleMounting,
     false}, // Initialize starts it from the stand-alone flag
    {"", "fullscreen", &A::startFullScreen, false},
    {"", "splash", &A::splashImage, true},
    {"", "showexitbutton", &A::showExitButton, true},
    {"", "canwindowed", &A::canWindowed, true},
    {"", "glrectanglehack", &A::GLRectangleHack, false},
    {"", "virtualshares", &A::virtualShares, true},
    {"", "allowdeferredrendering", &A::allowDeferredRendering, true},
    {"", "useddsfanart", &A::useDDSFanart, false},
    {"", "playlistasfolders", &A::playlistAsFolders, true},
    {"", "detectasudf", &A::detectAsUdf, false},
    {"", "alwaysontop", &A::alwaysOnTop, false},
    {"", "enablemultimediakeys", &A::enableMultimediaKeys, false},
};

// Backslashes are doubled for C++, so "\\." reaches the expression as "\.". In cleandatetime the
// first group is the title and the second the year: "Some Film (1999)" gives "Some Film" and
// "1999". In tvmultipartmatching "-e03" gives 03.
const StringEntry kStringEntries[] = {
    {"audio", "defaultplayer", &A::audioDefaultPlayer, "paplayer"},
    {"audio", "filesinkfolder", &A::audioFileSinkFolder, ""},
    {"video", "stereoscopicregex3d", &A::stereoscopicRegex3D, "[-. _]3d[-. _]"},
    {"video", "stereoscopicregexsbs", &A::stereoscopicRegexSBS, "[-. _]h?sbs[-. _]"},
    {"video", "stereoscopicregextab", &A::stereoscopicRegexTAB, "[-. _]h?tab[-. _]"},
    {"video", "defaultplayer", &A::videoDefaultPlayer, "dvdplayer"},
    {"video", "defaultdvdplayer", &A::videoDefaultDVDPlayer, "dvdplayer"},
    {"video", "ppffmpegdeinterlacing", &A::videoPPFFmpegDeint, "linblenddeint"},
    {"video", "ppffmpegpostprocessing", &A::videoPPFFmpegPostProc, "ha:128:7,va,dr"},
    {"video", "cleandatetime", &A::videoCleanDateTimeRegExp,
     "(.*[^ _\\,\\.\\(\\)\\[\\]\\-])[ _\\.\\(\\)\\[\\]\\-]+(19[0-9][0-9]|20[0-9][0-9])([ "
     "_\\,\\.\\(\\)\\[\\]\\-]|[^0-9]$)?"},
    {"musiclibrary", "albumformat", &A::musicLibraryAlbumFormat, ""},
    {"musiclibrary", "itemseparator", &A::musicItemSeparator, " / "},
    {"videolibrary", "itemseparator", &A::videoItemSeparator, " / "},
    {"samba", "doscodepage", &A::sambaDosCodepage, ""},
    {"", "cddbaddress", &A::cddbAddress, "gnudb.gnudb.org"},
    {"", "tvmultipartmatching", &A::tvshowMultiPartEnumRegExp,
     "^[-_ex]+([0-9]+(?:(?:[a-i]|\\.[1-9])(?![0-9]))?)"},
    {"", "cputempcommand", &A::cpuTempCmd, ""},
    {"network", "cainfo", &A::curlCaInfo, ""},
    {"network", "internetcheckurl", &A::internetCheckUrl, "http://network-test.debian.org/nm"},
    {"network", "internetcheckfallbackurl", &A::internetCheckFallbackUrl, "http://www.w3.org/"},
    {"", "gputempcommand", &A::gpuTempCmd, ""},
};

// For rows with a limit, a larger number in the file is cut down to it: a fanartres of 4000
// becomes 1080, a buffermode of 7 becomes 3.
const UIntEntry kUIntEntries[] = {
    {"network", "cachemembuffersize", &A::cacheMemBufferSize, 20971520u, 0},
    {"network", "maxfeedsize", &A::maxFeedSize, 67108864u, 0},
    {"network", "buffermode", &A::networkBufferMode, 0, 3},
    {"jsonrpc", "tcpport", &A::jsonTcpPort, 9090, 0},
    {"webserver", "maxpostsize", &A::webServerMaxPostSize, 4194304u, 0},
    {"", "restrictcapsmask", &A::restrictCapsMask, 0, 0},
    {"", "packagefoldersize", &A::packageFolderSize, 200, 0},
    {"", "fanartres", &A::fanartRes, 1080, 1080},
    {"", "imageres", &A::imageRes, 720, 1080},
};

// ---- initial lists ----

const char* const kDefaultMovieExcludes[] = {
    "-trailer",
    "[!-._ \\/]sample[-._ \\/]",
    "[\\/](proof|subs)[\\/]",
};

// The first expression wants a separator before the word and a separator or the end of the text
// behind it, so "Film.720p.mkv" matches at ".720p." while "ts" inside a longer word does not. The
// second one matches bracketed text.
const char* const kDefaultCleanStrings[] = {
    "[ _\\,\\.\\(\\)\\[\\]\\-](ac3|dts|custom|dc|remastered|divx|divx5|dsr|dsrip|dutch|dvd|dvd5|"
    "dvd9|dvdrip|dvdscr|dvdscreener|screener|dvdivx|cam|fragment|fs|hdtv|hdrip|hdtvrip|internal|"
    "limited|multisubs|ntsc|ogg|ogm|pal|pdtv|proper|repack|rerip|retail|r3|r5|bd5|se|svcd|swedish|"
    "german|read.nfo|nfofix|unrated|extended|ws|telesync|ts|telecine|tc|brrip|bdrip|480p|480i|576p|"
    "576i|720p|720i|1080p|1080i|3d|hrhd|hrhdtv|hddvd|bluray|x264|h264|xvid|xvidvd|xxx|www.www|cd[1-"
    "9]|\\[.*\\])([ _\\,\\.\\(\\)\\[\\]\\-]|$)",
    "(\\[.*\\])",
};

// The four groups are title, volume mark, remainder and extension, and their order has to stay the
// same in a new expression. "Film cd1.avi" splits into "Film", " cd1", an empty remainder and
// ".avi"; by the third expression "Filma.avi" splits into "Film", "a", an empty remainder and
// ".avi".
const char* const kDefaultMovieStacking[] = {
    "(.*?)([ _.-]*(?:cd|dvd|p(?:(?:ar)?t)|dis[ck])[ _.-]*[0-9]+)(.*?)(\\.[^.]+)$",
    "(.*?)([ _.-]*(?:cd|dvd|p(?:(?:ar)?t)|dis[ck])[ _.-]*[a-d])(.*?)(\\.[^.]+)$",
    "(.*?)([ ._-]*[a-d])(.*?)(\\.[^.]+)$",
};

// The flag in front marks expressions that match a date instead of season and episode. In the
// others the first group is the season and the second the episode: "s02e05" gives 02 and 05,
// ".305.mkv" gives 3 and 05. Where a name carries no season, an empty group "()" holds its place
// so that the episode stays the second group.
const TVShowRegexp kDefaultTVShowMatching[] = {
    {false, "s([0-9]+)[ ._-]*e([0-9]+(?:(?:[a-i]|\\.[1-9])(?![0-9]))?)([^\\/]*)$"},
    {false, "[\\._ -]()e(?:p[ ._-]?)?([0-9]+(?:(?:[a-i]|\\.[1-9])(?![0-9]))?)([^\\/]*)$"},
    {true, "([0-9]{4})[\\.-]([0-9]{2})[\\.-]([0-9]{2})"},
    {true, "([0-9]{2})[\\.-]([0-9]{2})[\\.-]([0-9]{4})"},
    {false, "[\\/\\._ \\[\\(-]([0-9]+)x([0-9]+(?:(?:[a-i]|\\.[1-9])(?![0-9]))?)([^\\/]*)$"},
    {false, "[\\/\\._ -]([0-9]+)([0-9][0-9](?:(?:[a-i]|\\.[1-9])(?![0-9]))?)([\\._ -][^\\/]*)$"},
    {false, "[\\/._ -]p(?:ar)?t[_. -]()([ivx]+|[0-9]+)([._ -][^\\/]*)$"},
};

// Extension lists are one string with "|" between the entries, dot included. GetCustomExtensions
// edits them in that form, so a new entry must keep it.
constexpr const char* kPictureExtensions =
    ".png|.jpg|.jpeg|.bmp|.gif|.ico|.tif|.tiff|.tga|.pcx|.webp|.cbz|.zip|.cbr|.rar|.dng|.nef|"
    ".cr2|.crw|.orf|.arw|.erf|.3fr|.dcr|.x3f|.mef|.raf|.mrw|.pef|.sr2|.rss";
constexpr const char* kMusicExtensions =
    ".nsv|.m4a|.flac|.aac|.strm|.pls|.rm|.rma|.mpa|.wav|.wma|.ogg|.mp3|.mp2|.m3u|.gdm|.imf|.m15|"
    ".sfx|.uni|.ac3|.dts|.cue|.aif|.aiff|.wpl|.ape|.mac|.mpc|.mp+|.mpp|.shn|.zip|.rar|.wv|.dsp|"
    ".xsp|.xwav|.waa|.wvs|.wam|.gcm|.idsp|.mpdsp|.mss|.spt|.rsd|.sap|.cmc|.cmr|.dmc|.mpt|.mpd|"
    ".rmt|.tmc|.tm8|.tm2|.oga|.url|.pxml|.tta|.rss|.wtv|.mka|.tak|.opus|.dff|.dsf|.cdda";
constexpr const char* kVideoExtensions =
    ".m4v|.3g2|.3gp|.nsv|.tp|.ts|.ty|.strm|.pls|.rm|.rmvb|.m3u|.m3u8|.ifo|.mov|.qt|.divx|.xvid|"
    ".bivx|.vob|.nrg|.img|.iso|.pva|.wmv|.asf|.asx|.ogm|.m2v|.avi|.bin|.dat|.mpg|.mpeg|.mp4|.mkv|"
    ".mk3d|.avc|.vp3|.svq3|.nuv|.viv|.dv|.fli|.flv|.rar|.001|.wpl|.zip|.vdr|.dvr-ms|.xsp|.mts|"
    ".m2t|.m2ts|.evo|.ogv|.sdp|.avs|.rec|.url|.pxml|.vc1|.h264|.rcv|.rss|.mpls|.webm|.bdmv|.wtv|"
    ".pvr";
constexpr const char* kSubtitleExtensions =
    ".utf|.utf8|.utf-8|.sub|.srt|.smi|.rt|.txt|.ssa|.text|.ssa|.aqt|.jss|.ass|.idx|.ifo|.rar|.zip";
// Whole file names rather than extensions, with differently cased spellings listed one by one.
constexpr const char* kMusicThumbs = "folder.jpg|Folder.jpg|folder.JPG|Folder.JPG|cover.jpg|"
                                     "Cover.jpg|cover.jpeg|thumb.jpg|Thumb.jpg|thumb.JPG|Thumb.JPG";

// ---- element helpers ----

// "video/stagefright" walks two levels; "" is the root itself.
const TiXmlElement* FindSection(const TiXmlElement* root, const char* section)
{
  // The root has to be answered before the split, as no child element carries an empty name.
  if (*section == '\0')
    return root;
  const TiXmlElement* element = root;
  for (const std::string& part : TextUtils::Split(section, '/'))
  {
    // A missing level ends the walk with null, so "video/stagefright" gives null both without
    // "video" and without "stagefright" below it. Callers pass the result straight on to the
    // reading helpers.
    element = element->FirstChildElement(part.c_str());
    if (element == nullptr)
      return nullptr;
  }
  return element;
}

// Tells a usable value from a missing, empty or misspelt one, which the bool alone cannot show.
// The whole text is compared after lowering its case: "True" counts, "maybe" does not. parent must
// not be null.
bool IsRecognisedBoolean(const TiXmlElement* parent, const char* tag)
{
  const TiXmlNode* node = parent->FirstChild(tag);
  if (node == nullptr || node->FirstChild() == nullptr)
    return false;
  std::string text = node->FirstChild()->ValueStr();
  TextUtils::ToLower(text);
  static const char* const words[] = {"off", "no",  "disabled", "false", "0",
                                      "on",  "yes", "enabled",  "true"};
  return std::any_of(std::begin(words), std::end(words),
                     [&](const char* word) { return text == word; });
}

// The editing rules shared by the expression lists: "action" first, then
// the older append="yes".
enum class EditMode
{
  Replace,
  Append,
  Prepend
};

// An action attribute settles the matter even if its word is unknown: action="add" append="yes"
// replaces the list. The older attribute is looked at only when action is missing.
EditMode GetEditMode(const TiXmlElement* element)
{
  const char* action = element->Attribute("action");
  if (action != nullptr)
  {
    if (TextUtils::EqualsNoCase(action, "append"))
      return EditMode::Append;
    if (TextUtils::EqualsNoCase(action, "prepend"))
      return EditMode::Prepend;
    return EditMode::Replace;
  }
  const char* append = element->Attribute("append");
  if (append != nullptr && TextUtils::EqualsNoCase(append, "yes"))
    return EditMode::Append;
  return EditMode::Replace;
}

// Applies a run of equally named sibling elements to a list, in document order, so a replacing
// element followed by an appending one gives the entries of both. makeEntry turns a regexp element
// and its text into a list entry. If the file has no such element, the list stays as it is.
template<typename Entry, typename MakeEntry>
void EditList(const TiXmlElement* first, std::vector<Entry>& list, MakeEntry makeEntry)
{
  if (first == nullptr)
    return;
  const std::string name = first->ValueStr();
  for (const TiXmlElement* element = first; element != nullptr;
       element = element->NextSiblingElement(name.c_str()))
  {
    const EditMode mode = GetEditMode(element);
    // The list is emptied before the entries are known, so a replacing element without any usable
    // regexp is the way to switch a list off.
    if (mode == EditMode::Replace)
      list.clear();
    std::vector<Entry> entries;
    for (const TiXmlElement* regexp = element->FirstChildElement("regexp"); regexp != nullptr;
         regexp = regexp->NextSiblingElement("regexp"))
    {
      // An empty regexp element is left out instead of becoming an empty expression.
      if (regexp->FirstChild() == nullptr)
        continue;
      entries.push_back(makeEntry(regexp, regexp->FirstChild()->ValueStr()));
    }
    // The position is taken after the possible clear, since that would invalidate an iterator.
    // Inserting the collected block in one go keeps its order when prepending: a and b before c
    // gives a, b, c, where single inserts at the front would give b, a, c.
    const auto where = mode == EditMode::Prepend ? list.begin() : list.end();
    list.insert(where, entries.begin(), entries.end());
  }
}

void GetCustomRegexps(const TiXmlElement* first, std::vector<std::string>& list)
{
  // The element itself is not needed here, as a plain expression has no attributes to read.
  EditList(first, list, [](const TiXmlElement*, const std::string& text) { return text; });
}

void GetCustomTVRegexps(const TiXmlElement* first, SETTINGS_TVSHOWLIST& list)
{
  EditList(first, list, [](const TiXmlElement* regexp, const std::string& text) {
    TVShowRegexp entry;
    entry.regexp = text;
    const char* byDate = regexp->Attribute("bydate");
    // This comparison is exact, unlike those for action and append: "True" or "yes" leaves the
    // expression one for season and episode.
    entry.byDate = byDate != nullptr && std::strcmp(byDate, "true") == 0;
    const char* season = regexp->Attribute("defaultseason");
    // Without a usable attribute the entry keeps the default season it was constructed with; a
    // text that is no number becomes 0 through atoi.
    if (season != nullptr && *season != '\0')
      entry.defaultSeason = std::atoi(season);
    return entry;
  });
}

// Removes the first plain occurrence of each part together with the character after it.
void RemoveExtensions(const std::string& parts, std::string& extensions)
{
  for (const std::string& part : TextUtils::Split(parts, '|'))
  {
    // An empty part, as in ".a||.b", has to be skipped: find would report it at position 0 and the
    // erase would then take the first character of the list.
    if (part.empty())
      continue;
    const size_t pos = extensions.find(part);
    if (pos == std::string::npos)
      continue;
    // The extra character is the separator: taking ".b" out of ".a|.b|.c" leaves ".a|.c". For the
    // last entry there is none, and erase stops at the end of the string.
    extensions.erase(pos, part.size() + 1);
  }
}

// Adding comes before removing, so one element can take out something it has just added. Both work
// on the list as it stands after the files parsed earlier, and a null element changes nothing.
void GetCustomExtensions(const TiXmlElement* element, std::string& extensions)
{
  if (element == nullptr)
    return;
  std::string text;
  if (XmlHelpers::GetString(element, "add", text) && !text.empty())
    extensions += "|" + text;
  // Emptied in between so that the text of "add" cannot be taken for the list to remove.
  text.clear();
  if (XmlHelpers::GetString(element, "remove", text) && !text.empty())
    RemoveExtensions(text, extensions);
}

// Reads a refresh rate as a range, because measured rates seldom equal the written number. A
// single 23.976 becomes about 23.966 to 23.986. If the element holds neither form, min and max
// keep what the caller put there.
void GetRefreshRange(const TiXmlElement* element, float& min, float& max)
{
  float refresh = 0.0f;
  if (GetFloat(element, "refresh", refresh))
  {
    min = refresh - 0.01f;
    max = refresh + 0.01f;
  }
  float lower = 0.0f;
  float upper = 0.0f;
  // Tested second, so an explicit pair wins over a single rate. One half of the pair alone has no
  // effect.
  if (GetFloat(element, "refreshmin", lower) && GetFloat(element, "refreshmax", upper))
  {
    min = lower;
    max = upper;
  }
}

// Adds to the list without clearing it, overrides first and fallbacks after them, whatever their
// order in the file.
void GetRefreshOverrides(const TiXmlElement* adjust, std::vector<RefreshOverride>& list)
{
  for (const TiXmlElement* element = adjust->FirstChildElement("override"); element != nullptr;
       element = element->NextSiblingElement("override"))
  {
    RefreshOverride entry;
    float fps = 0.0f;
    // The same two forms as for the refresh rate: a single number widened by 0.01 to both sides,
    // or a pair that takes precedence over it.
    if (GetFloat(element, "fps", fps))
    {
      entry.fpsMin = fps - 0.01f;
      entry.fpsMax = fps + 0.01f;
    }
    float lower = 0.0f;
    float upper = 0.0f;
    if (GetFloat(element, "fpsmin", lower) && GetFloat(element, "fpsmax", upper))
    {
      entry.fpsMin = lower;
      entry.fpsMax = upper;
    }
    GetRefreshRange(element, entry.refreshMin, entry.refreshMax);
    // Both ranges must start above zero and must not be upside down; an fpsmin of 30 with an
    // fpsmax of 24 is reported and left out, and the loop goes on with the next element.
    if (entry.fpsMin > 0.0f && entry.fpsMax >= entry.fpsMin && entry.refreshMin > 0.0f &&
        entry.refreshMax >= entry.refreshMin)
      list.push_back(entry);
    else
      CLog::Log(LOGWARNING,
                "Ignoring malformed refreshrate override, fpsmin:%f fpsmax:%f refreshmin:%f "
                "refreshmax:%f",
                entry.fpsMin, entry.fpsMax, entry.refreshMin, entry.refreshMax);
  }
  for (const TiXmlElement* element = adjust->FirstChildElement("fallback"); element != nullptr;
       element = element->NextSiblingElement("fallback"))
  {
    // A fallback carries no frame rate of its own, so the check below looks at the refresh range
    // alone.
    RefreshOverride entry;
    entry.fallback = true;
    GetRefreshRange(element, entry.refreshMin, entry.refreshMax);
    if (entry.refreshMin > 0.0f && entry.refreshMax >= entry.refreshMin)
      list.push_back(entry);
    else
      CLog::Log(LOGWARNING,
                "Ignoring malformed refreshrate fallback, fpsmin:%f fpsmax:%f refreshmin:%f "
                "refreshmax:%f",
                entry.fpsMin, entry.fpsMax, entry.refreshMin, entry.refreshMax);
  }
}

void GetLatencies(const TiXmlElement* latency, std::vector<RefreshVideoLatency>& list,
                  float& defaultLatency)
{
  // The repeated "refresh" elements here are containers with rate, min, max and delay inside,
  // unlike the "refresh" number that GetRefreshRange reads.
  for (const TiXmlElement* element = latency->FirstChildElement("refresh"); element != nullptr;
       element = element->NextSiblingElement("refresh"))
  {
    RefreshVideoLatency entry;
    float rate = 0.0f;
    // Here the single rate wins, and min and max are not even looked at when it is present. That
    // is the reverse of the order in GetRefreshRange.
    if (GetFloat(element, "rate", rate))
    {
      entry.refreshMin = rate - 0.01f;
      entry.refreshMax = rate + 0.01f;
    }
    else
    {
      float lower = 0.0f;
      float upper = 0.0f;
      if (GetFloat(element, "min", lower) && GetFloat(element, "max", upper))
      {
        entry.refreshMin = lower;
        entry.refreshMax = upper;
      }
    }
    // Delays are milliseconds, as GetDisplayLatency divides them by 1000; the limits therefore
    // allow 0.6 seconds either way. An entry without a delay keeps the one it was constructed
    // with.
    GetFloat(element, "delay", entry.delay, -600.0f, 600.0f);
    if (entry.refreshMin > 0.0f && entry.refreshMin <= entry.refreshMax)
      list.push_back(entry);
    else
      CLog::Log(LOGWARNING, "Ignoring malformed display latency <refresh> entry, min:%f max:%f",
                entry.refreshMin, entry.refreshMax);
  }
  // The delay directly below "latency" serves refresh rates that no entry covers. If it is
  // missing, the former default stays.
  GetFloat(latency, "delay", defaultLatency, -600.0f, 600.0f);
}

// Used for each of the database elements. A null element leaves the connection untouched, so a
// file that does not mention a database keeps what an earlier file set. readCompression is false
// for the one database whose compression tag is not read.
void GetDatabase(const TiXmlElement* element, CDbConnectionSettings& db, bool readCompression)
{
  if (element == nullptr)
    return;
  XmlHelpers::GetString(element, "type", db.type);
  XmlHelpers::GetString(element, "host", db.host);
  XmlHelpers::GetString(element, "port", db.port);
  XmlHelpers::GetString(element, "user", db.user);
  XmlHelpers::GetString(element, "pass", db.pass);
  XmlHelpers::GetString(element, "name", db.name);
  XmlHelpers::GetString(element, "key", db.key);
  XmlHelpers::GetString(element, "cert", db.cert);
  XmlHelpers::GetString(element, "ca", db.ca);
  XmlHelpers::GetString(element, "capath", db.capath);
  XmlHelpers::GetString(element, "ciphers", db.ciphers);
  if (readCompression)
    XmlHelpers::GetBoolean(element, "compression", db.compression);
}

// ---- the logged copy of a file ----

// Any element whose name suggests a credential keeps its structure but loses
// every text below it: the file may hold any setting, not only "pass".
bool IsSecretName(const std::string& name)
{
  // The name is lowered first and searched for the markers at any position, so "proxyPassword" is
  // caught. The price is that a harmless name such as "grouping" is hidden too, because it
  // contains "pin".
  std::string lower = name;
  TextUtils::ToLower(lower);
  static const char* const markers[] = {"pass", "pin", "key", "secret", "token", "user"};
  return std::any_of(std::begin(markers), std::end(markers),
                     [&](const char* marker) { return lower.find(marker) != std::string::npos; });
}

// Past this the copy stops with a line that says so: a file of any size or
// depth costs the log no more.
constexpr size_t MaxLoggedBytes = 64 * 1024;
// The log indents every line it continues: lines cost it more than their text.
constexpr size_t MaxLoggedLines = 1000;
// Counted in levels, not characters: at two spaces a level a line starts with 32 spaces at most,
// however deep its element lies.
constexpr int MaxLoggedIndent = 16;

// Every URL of a text, wherever it stands, loses its user details: any
// element may hold one (paths, host entries, addresses of services).
std::string RedactUrls(const std::string& text)
{
  // Most texts hold neither sign and are returned without being taken apart.
  if (text.find("://") == std::string::npos && text.find('@') == std::string::npos)
    return text;
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size())
  {
    // The text is cut into words at blanks, commas, semicolons, bars and quotes, so that several
    // addresses in one value are handled one by one. When no separator follows, min turns npos
    // into the end of the text.
    const size_t end = std::min(text.find_first_of(" \t\r\n,;|\"'", pos), text.size());
    const std::string word = text.substr(pos, end - pos);
    // "user:pass@host" has its colon before the "@" and becomes "USERNAME:PASSWORD@host". In
    // "name@host" the search for a colon gives npos, which is not below the position of the "@",
    // so the word stays as it is.
    if (word.find("://") != std::string::npos)
      out += CURL::GetRedacted(word);
    else if (const size_t at = word.find('@'); at != std::string::npos && word.find(':') < at)
      out += "USERNAME:PASSWORD" + word.substr(at); // user:pass@host without a protocol
    else
      out += word;
    // The separator is copied unchanged, so apart from the replaced details the text keeps its
    // layout.
    if (end < text.size())
      out += text[end];
    // Steps over the separator. At the end of the text pos becomes size + 1, which ends the loop
    // as well.
    pos = end + 1;
  }
  return out;
}

std::string Escaped(const std::string& text)
{
  // TinyXML's encoder turns markup characters and control characters, line breaks among them, into
  // entities. A value therefore stays on one line, which CLoggedCopy relies on when it counts a
  // line per Add. Callers redact before they escape, because RedactUrls splits at quotes that
  // would be entities afterwards.
  std::string out;
  TiXmlBase::EncodeString(text, &out);
  return out;
}

// Collects the text for the log within fixed limits. PrintForLog passes one finished line per Add
// and stops at the first refusal, then uses Cut to learn whether the copy is incomplete.
class CLoggedCopy
{
public:
  // False once the copy is full.
  bool Add(const std::string& text)
  {
    // Checked before anything is appended, and a line goes in whole or not at all, so the copy
    // does not end in the middle of a tag.
    if (m_out.size() + text.size() > MaxLoggedBytes || m_lines == MaxLoggedLines)
    {
      m_cut = true;
      return false;
    }
    m_out += text;
    ++m_lines;
    return true;
  }
  bool Cut() const { return m_cut; }
  // Leaves the collected text moved away, so it is called once at the end; the cut flag can still
  // be read afterwards.
  std::string Take() { return std::move(m_out); }

private:
  std::string m_out;
  size_t m_lines = 0;
  bool m_cut = false;
};

std::string Indent(int depth)
{
  return std::string(2 * static_cast<size_t>(std::min(depth, MaxLoggedIndent)), ' ');
}

// Attributes are written out for both forms of the tag, with addresses redacted and the value
// escaped. empty chooses the self-closing form, which stands for an element without content and
// for one whose content is withheld.
std::string StartTag(const TiXmlElement& element, bool empty)
{
  std::string tag = "<" + element.ValueStr();
  for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
       attribute = attribute->Next())
    tag += " " + attribute->NameTStr() + "=\"" + Escaped(RedactUrls(attribute->ValueStr())) + "\"";
  return tag + (empty ? " />" : ">");
}

// One line of the copy for a node without element children; nodes of other
// kinds than elements and texts are left out.
std::string LeafLine(const TiXmlNode& node, bool secret)
{
  // An empty result tells the caller to write no line, which is how a text below a credential
  // element disappears without leaving a gap.
  if (const TiXmlText* text = node.ToText())
    return secret ? "" : Escaped(RedactUrls(text->ValueStr()));
  const TiXmlElement* element = node.ToElement();
  if (element == nullptr)
    return "";
  const TiXmlNode* child = element->FirstChild();
  // A hidden value looks like an empty element: <pass>abc</pass> is logged as <pass />.
  if (child == nullptr || secret)
    return StartTag(*element, true);
  return StartTag(*element, false) + Escaped(RedactUrls(child->ValueStr())) + "</" +
         element->ValueStr() + ">";
}

// Decides between one line and an opened element with lines below it. A sole child that is not a
// text, a comment for instance, gives false, so LeafLine can count on a text when it prints the
// child of an element.
bool HasOnlyText(const TiXmlElement& element)
{
  const TiXmlNode* child = element.FirstChild();
  return child == nullptr || (child->ToText() != nullptr && child->NextSibling() == nullptr);
}

// Walks the tree without recursion. Elements named like a credential keep
// their structure and lose every text below them.
std::string PrintForLog(const TiXmlElement* root)
{
  // An element whose closing tag has yet to be written. The vector of these takes the place of the
  // call stack, so a deeply nested file cannot exhaust it. secret holds for the whole subtree.
  struct Open
  {
    const TiXmlElement* element;
    const TiXmlNode* next; // the child to print next
    bool secret;
  };
  CLoggedCopy copy;
  std::vector<Open> open;
  // Prints the start of an element and puts it on the stack if it has more than a text inside. The
  // result says whether the line fitted.
  const auto enter = [&](const TiXmlElement& element, bool secret, int depth) {
    // The mark is passed down from the parent and can be set here but not removed, so a harmless
    // name below a credential element is hidden too.
    secret = secret || IsSecretName(element.ValueStr());
    if (HasOnlyText(element))
      return copy.Add(Indent(depth) + LeafLine(element, secret) + "\n");
    if (!copy.Add(Indent(depth) + StartTag(element, false) + "\n"))
      return false;
    open.push_back({&element, element.FirstChild(), secret});
    return true;
  };

  // A root with nothing but a text is finished by this call; the stack stays empty and the loop
  // does not run.
  bool room = enter(*root, false, 0);
  while (room && !open.empty())
  {
    Open& top = open.back();
    // The number of open elements is the level of their children: with just the root open, its
    // children are printed at level 1 and its closing tag at level 0.
    const int depth = static_cast<int>(open.size());
    if (top.next == nullptr)
    {
      room = copy.Add(Indent(depth - 1) + "</" + top.element->ValueStr() + ">\n");
      open.pop_back();
      continue;
    }
    const TiXmlNode* node = top.next;
    // Moved on before enter is called, because a push_back there may relocate the vector and leave
    // top dangling. For the same reason top is not used after that call.
    top.next = node->NextSibling();
    const bool secret = top.secret;
    if (const TiXmlElement* element = node->ToElement())
    {
      room = enter(*element, secret, depth);
      continue;
    }
    // Reached for nodes that are not elements. Comments and the like give an empty line here and
    // are passed over.
    const std::string line = LeafLine(*node, secret);
    if (!line.empty())
      room = copy.Add(Indent(depth) + line + "\n");
  }

  std::string text = copy.Take();
  // The closing note is added outside the limited copy, so it is there even when the copy is full.
  if (copy.Cut())
    text += TextUtils::Format("... (cut: the copy stops after %zu lines or %zu bytes)\n",
                              MaxLoggedLines, MaxLoggedBytes);
  return text;
}

// Set by the first Initialize: from then on the lower libraries read their
// lists from here.
std::atomic<bool> g_hasBeenInitialized{false};

// Pairs a bit of extraLogLevels with the id of the localized string that names it in the settings.
struct LoggingComponent
{
  int flag;
  unsigned int label;
};

// Each flag is a separate bit, so chosen components can be combined with OR. The order of the rows
// is the order in which the options are offered.
const LoggingComponent kLoggingComponents[] = {
    {32, 669},  {64, 670},   {128, 672},  {2048, 676}, {32768, 680},
    {256, 673}, {1024, 675}, {4096, 677}, {8192, 678}, {16384, 679},
};

} // namespace

// Constructed on first use, which C++ guarantees to happen once even with several threads. The
// constructor loads nothing; the values come with Initialize or Load.
CAdvancedSettings& CAdvancedSettings::GetInstance()
{
  static CAdvancedSettings instance;
  return instance;
}

CAdvancedSettings::~CAdvancedSettings() = default;

// Takes over changes of the three debug settings while the program runs; other ids are ignored.
// The type is checked before each static_cast, since the cast itself would not notice a setting of
// another kind.
void CAdvancedSettings::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  const std::string& id = setting->GetId();
  if (id == "debug.showloginfo")
  {
    if (setting->GetType() == SettingTypeBool)
      SetDebugMode(static_cast<const CSettingBool*>(setting)->GetValue());
  }
  else if (id == "debug.extralogging")
  {
    if (setting->GetType() == SettingTypeBool)
      extraLogEnabled = static_cast<const CSettingBool*>(setting)->GetValue();
  }
  else if (id == "debug.setextraloglevel")
  {
    if (setting->GetType() != SettingTypeList)
      return;
    std::vector<CVariant> values;
    // An element that is null or no integer becomes an empty variant, which SetExtraLogLevels
    // passes over, so it adds no bit.
    for (const SettingPtr& element : static_cast<const CSettingList*>(setting)->GetValue())
    {
      if (element != nullptr && element->GetType() == SettingTypeInteger)
        values.emplace_back(static_cast<const CSettingInt*>(element.get())->GetValue());
      else
        values.emplace_back();
    }
    // The complete list is handed over, as the call replaces the former choice instead of adding
    // to it.
    SetExtraLogLevels(values);
  }
}

// Load has to come first: a loglevel in one of the files sets the logLevelHint from which the
// level is worked out below.
void CAdvancedSettings::OnSettingsLoaded()
{
  Load();

  CLog::Log(LOGNOTICE, "Default DVD Player: %s", videoDefaultDVDPlayer.c_str());
  CLog::Log(LOGNOTICE, "Default Video Player: %s", videoDefaultPlayer.c_str());
  CLog::Log(LOGNOTICE, "Default Audio Player: %s", audioDefaultPlayer.c_str());

  // The application settings answer from their first Initialize on, also
  // after an Uninitialize.
  const bool settings = CSettings::HasBeenInitialized();
  // Answers false as long as the application settings have not been initialized, so debug logging
  // then counts as switched off.
  const auto getBool = [settings](const char* key) {
    return settings && CSettings::Get().GetBool(key);
  };

  if (getBool("debug.showloginfo"))
  {
    // The hint from the files can raise the level beyond what the setting asks for, but cannot
    // lower it.
    logLevel = std::max(logLevelHint, LOG_LEVEL_DEBUG_FREEMEM);
    CLog::Log(LOGNOTICE, "Enabled debug logging due to GUI setting (%d)", logLevel);
  }
  else
  {
    // With the setting off the hint still counts up to LOG_LEVEL_DEBUG; a higher one is capped
    // there.
    logLevel = std::min(logLevelHint, LOG_LEVEL_DEBUG);
    CLog::Log(LOGNOTICE, "Disabled debug logging due to GUI setting. Level %d.", logLevel);
  }
  CLog::SetLogLevel(logLevel);

  extraLogEnabled = getBool("debug.extralogging");
  SetExtraLogLevels(settings ? CSettings::Get().GetList("debug.setextraloglevel")
                             : std::vector<CVariant>());
}

void CAdvancedSettings::OnSettingsUnloaded()
{
  // Just the flag is dropped. The fields keep their values until the next Initialize fills them
  // again, and HasBeenInitialized goes on answering true.
  initialized = false;
}

void CAdvancedSettings::Initialize()
{
  // Makes repeated calls cheap and keeps values that were read from files: a second Load without
  // an unload in between builds on the current state.
  if (initialized)
    return;

  // The tables come first, because some of the assignments further down replace a value that a row
  // has just set.
  for (const IntEntry& entry : kIntEntries)
    this->*entry.field = entry.initial;
  for (const FloatEntry& entry : kFloatEntries)
    this->*entry.field = entry.initial;
  for (const BoolEntry& entry : kBoolEntries)
    this->*entry.field = entry.initial;
  for (const StringEntry& entry : kStringEntries)
    this->*entry.field = entry.initial;
  for (const UIntEntry& entry : kUIntEntries)
    this->*entry.field = entry.initial;

  DXVACheckCompatibility = false;
  DXVACheckCompatibilityPresent = false;
  // Has to follow the loop over the bool table, whose row would otherwise set it back to false.
  handleMounting = m_standalone;
  cachePath = "special://temp/";
  imageScalingAlgorithm = 3;

  logLevel = LOG_LEVEL_NORMAL;
  logLevelHint = LOG_LEVEL_NORMAL;
  extraLogEnabled = false;
  extraLogLevels = 0;
  logFolder = "special://home/";
  // Asked from the services, so they must be in place before the first Initialize.
  userAgent = GetServices<AdvancedSettingsServices>()->getUserAgent();
  subtitleExtensions = kSubtitleExtensions;

  audioExcludeFromListingRegExps.clear();
  audioExcludeFromScanRegExps.clear();
  videoExcludeFromListingRegExps.clear();
  moviesExcludeFromScanRegExps.assign(std::begin(kDefaultMovieExcludes),
                                      std::end(kDefaultMovieExcludes));
  tvshowExcludeFromScanRegExps = {"[!-._ \\/]sample[-._ \\/]"};
  videoCleanStringRegExps.assign(std::begin(kDefaultCleanStrings), std::end(kDefaultCleanStrings));
  pictureExcludeFromListingRegExps.clear();
  trailerMatchRegExps.clear();
  videoStackRegExps.assign(std::begin(kDefaultMovieStacking), std::end(kDefaultMovieStacking));
  folderStackRegExps = {"((cd|dvd|dis[ck])[0-9]+)$"};
  tvshowEnumRegExps.assign(std::begin(kDefaultTVShowMatching), std::end(kDefaultTVShowMatching));

  pictureExtensions = kPictureExtensions;
  musicExtensions = kMusicExtensions;
  videoExtensions = kVideoExtensions;
  discStubExtensions = ".disc";
  musicThumbs = kMusicThumbs;
  fanartImages = "fanart.jpg|fanart.png";

  videoDefaultLatency = 0.0f;
  pathSubstitutions.clear();
  sortTokens.clear();
  webServerHostNames.clear();
  seekSteps = {10, 30, 60, 180, 300, 600, 1800};
  databaseMusic.Reset();
  databaseVideo.Reset();

  // Set after the fields are filled, so a thread that sees true from the first Initialize finds
  // the initial values in place.
  g_hasBeenInitialized = true;
  initialized = true;
}

bool CAdvancedSettings::HasBeenInitialized()
{
  return g_hasBeenInitialized;
}

// Reads the files from the general to the specific: the system file, those added by
// AddSettingsFile in their order, and the profile's file last, so that its scalar values win. The
// result is true even when a file is missing or malformed; such a file is logged and passed over.
bool CAdvancedSettings::Load()
{
  Initialize();
  ParseSettingsFile("special://vrin/system/advancedsettings.xml");
  for (const std::string& file : settingsFiles)
    ParseSettingsFile(file);

  const std::string profileFile = "special://profile/advancedsettings.xml";
  // One of the two is read, not both: the master profile's file steps in when the current profile
  // has none. If that one is missing too, ParseSettingsFile notes it in the log.
  ParseSettingsFile(XFILE::CFile::Exists(profileFile)
                        ? profileFile
                        : "special://masterprofile/advancedsettings.xml");

  // A second Load without new initial values must not add the stubs again.
  if (!discStubExtensions.empty() && !videoExtensions.ends_with("|" + discStubExtensions))
    videoExtensions += "|" + discStubExtensions;

  return true;
}

// Each failure returns before ParseSettingsRoot, so a file that cannot be used leaves the settings
// as the earlier files made them. The document owns the tree and ends with this method, so no
// pointer into it may be kept.
void CAdvancedSettings::ParseSettingsFile(const std::string& file)
{
  if (!XFILE::CFile::Exists(file))
  {
    CLog::Log(LOGNOTICE, "No settings file to load (%s)", file.c_str());
    return;
  }

  CVRINTinyXML document;
  if (!document.LoadFile(file))
  {
    CLog::Log(LOGERROR, "Error loading %s, Line %d\n%s", file.c_str(), document.ErrorRow(),
              document.ErrorDesc());
    return;
  }

  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || !TextUtils::EqualsNoCase(root->ValueStr(), "advancedsettings"))
  {
    CLog::Log(LOGERROR, "Error loading %s, no <advancedsettings> node", file.c_str());
    return;
  }

  CLog::Log(LOGNOTICE, "Loaded settings file from %s", file.c_str());
  // The copy is logged before the values are applied, so the level in force at that moment
  // decides, not a loglevel in the same file.
  CLog::Log(LOGNOTICE, "Contents of %s are...\n%s", file.c_str(), PrintForLog(root).c_str());

  ParseSettingsRoot(root);

  if (root->FirstChildElement("externalplayer") != nullptr)
    CLog::Log(LOGWARNING, "External player configuration has been removed from "
                          "advancedsettings.xml.  It can now be configed in "
                          "userdata/playercorefactory.xml");

  // The same tree is offered to the application settings, but not before they exist, as they may
  // be initialized later than this class.
  if (CSettings::HasBeenInitialized())
    CSettings::Get().LoadAndHide(root);
}

// Applies one file on top of the current values. Most tags that are missing leave their field
// alone, which is what makes the layering of files work. The tables are done first, then the parts
// that need more than a section, a tag and a limit.
void CAdvancedSettings::ParseSettingsRoot(const TiXmlElement* root)
{
  for (const IntEntry& entry : kIntEntries)
  {
    const TiXmlElement* section = FindSection(root, entry.section);
    // The two calls differ in the limits alone; for an unbounded row the zeros in min and max must
    // not be passed on.
    if (entry.bounded)
      XmlHelpers::GetInt(section, entry.name, this->*entry.field, entry.min, entry.max);
    else
      XmlHelpers::GetInt(section, entry.name, this->*entry.field);
  }
  for (const FloatEntry& entry : kFloatEntries)
  {
    const TiXmlElement* section = FindSection(root, entry.section);
    if (entry.bounded)
      GetFloat(section, entry.name, this->*entry.field, entry.min, entry.max);
    else
      GetFloat(section, entry.name, this->*entry.field);
  }
  for (const BoolEntry& entry : kBoolEntries)
    XmlHelpers::GetBoolean(FindSection(root, entry.section), entry.name, this->*entry.field);
  for (const StringEntry& entry : kStringEntries)
    XmlHelpers::GetString(FindSection(root, entry.section), entry.name, this->*entry.field);
  for (const UIntEntry& entry : kUIntEntries)
  {
    // Read into a local first, so the field changes only when the tag was found and the limit has
    // been applied.
    uint32_t value = 0;
    if (!XmlHelpers::GetUInt(FindSection(root, entry.section), entry.name, value))
      continue;
    this->*entry.field = entry.max != 0 ? std::min(value, entry.max) : value;
  }

  if (const TiXmlElement* audio = root->FirstChildElement("audio"))
  {
    GetCustomRegexps(audio->FirstChildElement("excludefromlisting"),
                     audioExcludeFromListingRegExps);
    GetCustomRegexps(audio->FirstChildElement("excludefromscan"), audioExcludeFromScanRegExps);
  }

  if (const TiXmlElement* video = root->FirstChildElement("video"))
  {
    // The presence is remembered next to the value, so a reader of the two can tell a written
    // "false" from a setting that was not given.
    DXVACheckCompatibilityPresent = IsRecognisedBoolean(video, "checkdxvacompatibility");
    if (DXVACheckCompatibilityPresent)
      XmlHelpers::GetBoolean(video, "checkdxvacompatibility", DXVACheckCompatibility);

    GetCustomRegexps(video->FirstChildElement("excludefromlisting"),
                     videoExcludeFromListingRegExps);
    // The scan exclusions edited here are extended again further down, when the trailer
    // expressions are added.
    GetCustomRegexps(video->FirstChildElement("excludefromscan"), moviesExcludeFromScanRegExps);
    GetCustomRegexps(video->FirstChildElement("excludetvshowsfromscan"),
                     tvshowExcludeFromScanRegExps);
    GetCustomRegexps(video->FirstChildElement("cleanstrings"), videoCleanStringRegExps);
    if (const TiXmlElement* adjust = video->FirstChildElement("adjustrefreshrate"))
      GetRefreshOverrides(adjust, videoAdjustRefreshOverrides);
    if (const TiXmlElement* latency = video->FirstChildElement("latency"))
      GetLatencies(latency, videoRefreshLatency, videoDefaultLatency);
  }

  if (const TiXmlElement* loglevel = root->FirstChildElement("loglevel"))
  {
    // Read into the hint, not the level: the hint lasts, and OnSettingsLoaded and SetDebugMode
    // later weigh it against the user's debug setting.
    if (XmlHelpers::GetInt(root, "loglevel", logLevelHint, LOG_LEVEL_NONE, LOG_LEVEL_MAX))
    {
      const char* hide = loglevel->Attribute("hide");
      CSetting* showLogInfo = CSettings::HasBeenInitialized()
                                  ? CSettings::Get().GetSetting("debug.showloginfo")
                                  : nullptr;
      // The setting disappears from view unless the attribute begins with "fals" in any case, so a
      // loglevel without a hide attribute hides it as well.
      if (showLogInfo != nullptr && (hide == nullptr || !TextUtils::StartsWithNoCase(hide, "fals")))
        showLogInfo->SetVisible(false);
      // Takes effect at once but can only raise the level here, so the remaining files are already
      // logged with the greater detail.
      logLevel = std::max(logLevel, logLevelHint);
      CLog::SetLogLevel(logLevel);
    }
  }

  std::string cache;
  if (XmlHelpers::GetStringValue(root, "cachepath", cache))
    cachePath = cache;
  // Done whether or not the file set the path, so a written "/tmp/cache" ends in a slash like the
  // initial value.
  PathUtils::AddSlashAtEnd(cachePath);

  if (const TiXmlElement* scaling = root->FirstChildElement("imagescalingalgorithm"))
  {
    // A present element counts even when empty and then selects 0. A negative answer of the
    // service is raised to 0 too, while a missing element keeps the algorithm set before.
    imageScalingAlgorithm = 0;
    if (scaling->FirstChild() != nullptr)
      imageScalingAlgorithm = std::max(0,
                                       GetServices<AdvancedSettingsServices>()->getScalingAlgorithm(
                                           scaling->FirstChild()->ValueStr()));
  }

  GetCustomRegexps(root->FirstChildElement("pictureexcludes"), pictureExcludeFromListingRegExps);
  GetCustomExtensions(root->FirstChildElement("pictureextensions"), pictureExtensions);
  GetCustomExtensions(root->FirstChildElement("musicextensions"), musicExtensions);
  GetCustomExtensions(root->FirstChildElement("videoextensions"), videoExtensions);
  // Changes the stub list alone. Load joins it to the video extensions after the last file, so the
  // order of this and the previous line does not matter.
  GetCustomExtensions(root->FirstChildElement("discstubextensions"), discStubExtensions);
  GetCustomExtensions(root->FirstChildElement("musicthumbs"), musicThumbs);
  GetCustomExtensions(root->FirstChildElement("fanart"), fanartImages);

  // The trailer expressions join the scan exclusions; an entry already there
  // is not added again, so reading several files (or reloading) never grows it.
  GetCustomRegexps(root->FirstChildElement("trailermatching"), trailerMatchRegExps);
  // Goes over the complete trailer list, not just the entries of this file; the search keeps those
  // copied earlier from being added twice.
  for (const std::string& regexp : trailerMatchRegExps)
  {
    if (std::find(moviesExcludeFromScanRegExps.begin(), moviesExcludeFromScanRegExps.end(),
                  regexp) == moviesExcludeFromScanRegExps.end())
      moviesExcludeFromScanRegExps.push_back(regexp);
  }

  GetCustomRegexps(root->FirstChildElement("moviestacking"), videoStackRegExps);
  GetCustomRegexps(root->FirstChildElement("folderstacking"), folderStackRegExps);
  GetCustomTVRegexps(root->FirstChildElement("tvshowmatching"), tvshowEnumRegExps);

  if (const TiXmlElement* filters = root->FirstChildElement("musicfilenamefilters"))
  {
    for (const TiXmlElement* filter = filters->FirstChildElement("filter"); filter != nullptr;
         filter = filter->NextSiblingElement("filter"))
    {
      // A filter without text is skipped; the others are added behind those already there.
      if (filter->FirstChild() != nullptr)
        musicTagsFromFileFilters.push_back(filter->FirstChild()->ValueStr());
    }
  }

  if (const TiXmlElement* substitutions = root->FirstChildElement("pathsubstitution"))
  {
    // A file that has this element replaces the pairs of the files before it, even if it holds no
    // substitute at all.
    pathSubstitutions.clear();
    CLog::Log(LOGDEBUG, "Configuring path substitutions");
    for (const TiXmlElement* substitute = substitutions->FirstChildElement("substitute");
         substitute != nullptr; substitute = substitute->NextSiblingElement("substitute"))
    {
      // Both start empty for each pair, so a missing tag cannot pick up the path of the pair
      // before.
      std::string from;
      std::string to;
      if (const TiXmlElement* fromElement = substitute->FirstChildElement("from");
          fromElement != nullptr && fromElement->FirstChild() != nullptr)
        from = CSpecialPaths::TranslatePath(fromElement->FirstChild()->ValueStr());
      if (const TiXmlElement* toElement = substitute->FirstChildElement("to");
          toElement != nullptr && toElement->FirstChild() != nullptr)
        to = toElement->FirstChild()->ValueStr();

      // An incomplete pair is reported and left out, and the remaining pairs are still read.
      if (from.empty())
      {
        CLog::Log(LOGERROR, "  Missing <from> tag");
        continue;
      }
      if (to.empty())
      {
        CLog::Log(LOGERROR, "  Missing <to> tag");
        continue;
      }
      CLog::Log(LOGDEBUG, "  Registering substition pair:");
      // Either path may be an address with a login in it, so both are redacted for the log; the
      // pair that is stored keeps the full text.
      CLog::Log(LOGDEBUG, "    From: [%s]", CURL::GetRedacted(from).c_str());
      CLog::Log(LOGDEBUG, "    To:   [%s]", CURL::GetRedacted(to).c_str());
      pathSubstitutions.emplace_back(from, to);
    }
  }

  if (const TiXmlElement* hosts = root->FirstChildElement("hosts"))
  {
    for (const TiXmlElement* entry = hosts->FirstChildElement("entry"); entry != nullptr;
         entry = entry->NextSiblingElement("entry"))
    {
      // An entry needs an address as its text and a name as its attribute; one that lacks either
      // is passed over without a message.
      if (entry->FirstChild() == nullptr)
        continue;
      const std::string name = XmlHelpers::GetAttribute(entry, "name");
      if (!name.empty())
        GetServices<AdvancedSettingsServices>()->addHostEntry(name,
                                                              entry->FirstChild()->ValueStr());
    }
  }

  const TiXmlElement* webServer = root->FirstChildElement("webserver");
  if (const TiXmlElement* names = webServer != nullptr ? webServer->FirstChildElement("hostnames")
                                                       : nullptr)
  {
    // As with the substitutions, the names replace those of earlier files, and an element without
    // names empties the list.
    webServerHostNames.clear();
    for (const TiXmlElement* name = names->FirstChildElement("name"); name != nullptr;
         name = name->NextSiblingElement("name"))
    {
      if (name->FirstChild() != nullptr && !name->FirstChild()->ValueStr().empty())
        webServerHostNames.push_back(name->FirstChild()->ValueStr());
    }
  }

  sortTokens.clear();
  if (const TiXmlElement* tokens = root->FirstChildElement("sorttokens");
      tokens != nullptr && !tokens->NoChildren())
  {
    for (const TiXmlElement* token = tokens->FirstChildElement("token"); token != nullptr;
         token = token->NextSiblingElement())
    {
      if (token->FirstChild() == nullptr || token->FirstChild()->ValueStr().empty())
        continue;
      const std::string text = token->FirstChild()->ValueStr();
      // A token is stored joined with its separators: "the" with the default set gives "the ",
      // "the." and "the_". A separators attribute lists single characters, not a delimited list.
      const char* separators = token->Attribute("separators");
      const std::string chars = separators != nullptr ? separators : " ._";
      // An empty separators attribute asks for the bare token. The loop below then has nothing to
      // go over.
      if (chars.empty())
        sortTokens.insert(text);
      for (char separator : chars)
        sortTokens.insert(text + separator);
    }
  }

  if (const TiXmlElement* codes = root->FirstChildElement("languagecodes"))
    CLanguageCodes::GetInstance().LoadUserCodes(codes);

  std::string steps;
  // An empty text keeps the former steps. Otherwise "5,15,60" replaces them completely, and a part
  // that is no number becomes 0 through atoi.
  if (XmlHelpers::GetString(root, "seeksteps", steps) && !steps.empty())
  {
    seekSteps.clear();
    for (const std::string& step : TextUtils::Split(steps, ','))
      seekSteps.push_back(std::atoi(step.c_str()));
  }

  // Looked up separately from the others because its use is to be reported; for the rest
  // GetDatabase deals with the missing element itself.
  if (const TiXmlElement* videoDatabase = root->FirstChildElement("videodatabase"))
  {
    CLog::Log(LOGWARNING, "VIDEO database configuration is experimental.");
    GetDatabase(videoDatabase, databaseVideo, true);
  }
  GetDatabase(root->FirstChildElement("musicdatabase"), databaseMusic, true);
  GetDatabase(root->FirstChildElement("tvdatabase"), databaseTV, true);
  GetDatabase(root->FirstChildElement("adspdatabase"), databaseADSP, false);
  GetDatabase(root->FirstChildElement("epgdatabase"), databaseEpg, true);
}

// Empties expression lists, extension lists and two strings, and leaves numbers and flags alone.
// The initialized flag is not touched either, so an Initialize that follows returns at once as
// long as it is set; OnSettingsUnloaded is what makes the initial values come back.
void CAdvancedSettings::Clear()
{
  videoCleanStringRegExps.clear();
  moviesExcludeFromScanRegExps.clear();
  tvshowExcludeFromScanRegExps.clear();
  videoExcludeFromListingRegExps.clear();
  videoStackRegExps.clear();
  folderStackRegExps.clear();
  audioExcludeFromScanRegExps.clear();
  audioExcludeFromListingRegExps.clear();
  pictureExcludeFromListingRegExps.clear();

  pictureExtensions.clear();
  musicExtensions.clear();
  videoExtensions.clear();
  discStubExtensions.clear();

  logFolder.clear();
  userAgent.clear();
}

void CAdvancedSettings::AddSettingsFile(const std::string& path)
{
  // The path is just remembered. It is read by the next Load, after the files added before it and
  // before the profile's file.
  settingsFiles.push_back(path);
}

void CAdvancedSettings::SetStandalone(bool standalone)
{
  // Remembered because Initialize starts handleMounting from it, which covers a call made before
  // the settings are filled. The assignment below covers a call made afterwards; with false,
  // handleMounting stays as it is until the next Initialize.
  m_standalone = standalone;
  if (standalone)
    handleMounting = true;
}

void CAdvancedSettings::SetDebugMode(bool debug)
{
  if (debug)
  {
    // The same rule as in OnSettingsLoaded, for a change made while running: the hint from the
    // files may ask for more than the setting, not for less.
    const int level = std::max(logLevelHint, LOG_LEVEL_DEBUG_FREEMEM);
    logLevel = level;
    CLog::SetLogLevel(level);
    // Logged after the level was raised, so the message passes under the new level.
    CLog::Log(LOGNOTICE, "Enabled debug logging due to GUI setting. Level %d.", level);
    return;
  }
  const int level = std::min(logLevelHint, LOG_LEVEL_DEBUG);
  // Logged before the level goes down, as a lower one might already hold the message back.
  CLog::Log(LOGNOTICE, "Disabled debug logging due to GUI setting. Level %d.", level);
  logLevel = level;
  CLog::SetLogLevel(level);
}

void CAdvancedSettings::SetExtraLogLevels(const std::vector<CVariant>& components)
{
  // Starts from zero, so a component taken out of the list loses its bit. The choices 32 and 128
  // give 160; an empty list gives 0.
  extraLogLevels = 0;
  for (const CVariant& component : components)
  {
    // Values of other kinds are skipped, among them the empty variants that OnSettingChanged puts
    // in for unusable elements.
    if (component.type() == CVariant::VariantTypeInteger)
      extraLogLevels |= static_cast<int>(component.asInteger());
  }
}

const std::string& CAdvancedSettings::GetMusicExtensions() const
{
  // Asked for nearly every file name: the text is joined again only when
  // the list or the decoders' lists changed.
  std::vector<std::string> decoders =
      GetServices<AdvancedSettingsServices>()->getAudioDecoderExtensions();
  // Guards the cached text and the two copies it was made from. The decoder list is fetched before
  // the lock is taken, so the service is not called while holding it.
  std::lock_guard<std::mutex> lock(m_musicExtensionsLock);
  // The joined text is valid for one pair of inputs, the list of this class and the decoders'
  // lists. Null means nothing was joined so far.
  if (m_currentMusicExtensions == nullptr || m_joinedMusicBase != musicExtensions ||
      m_joinedMusicDecoders != decoders)
  {
    // With ".mp3|.ogg" and the decoder lists ".abc" and ".def|.ghi" the result is
    // ".mp3|.ogg|.abc|.def|.ghi".
    std::string result = musicExtensions;
    for (const std::string& extensions : decoders)
    {
      result += '|';
      result += extensions;
    }
    // A decoder switched off and on again gives back a text made before.
    const auto known = std::find(m_joinedMusicExtensions.begin(), m_joinedMusicExtensions.end(),
                                 result);
    // Callers may still hold references to texts returned earlier, so the old ones are neither
    // changed nor removed here. The container must be one that leaves its elements in place when
    // it grows.
    if (known == m_joinedMusicExtensions.end())
      m_currentMusicExtensions = &m_joinedMusicExtensions.emplace_back(std::move(result));
    else
      m_currentMusicExtensions = &*known;
    // Both copies are renewed together with the pointer; otherwise the next call would find a
    // difference again and repeat the join.
    m_joinedMusicBase = musicExtensions;
    m_joinedMusicDecoders = std::move(decoders);
  }
  return *m_currentMusicExtensions;
}

float CAdvancedSettings::GetDisplayLatency(float refreshrate) const
{
  // Converted from milliseconds to seconds, the unit of the result.
  float delay = videoDefaultLatency / 1000.0f;
  for (const RefreshVideoLatency& entry : videoRefreshLatency)
  {
    // Both ends of a range belong to it, and the loop does not stop at a match, so the last
    // matching entry wins. With a default of 100 and a delay of 175 for 23.966 to 23.986, a rate
    // of 23.976 gives 0.175 and 60 gives 0.1.
    if (refreshrate >= entry.refreshMin && refreshrate <= entry.refreshMax)
      delay = entry.delay / 1000.0f;
  }
  return delay;
}

void CAdvancedSettings::SettingOptionsLoggingComponentsFiller(
    const CSetting* /*setting*/, std::vector<std::pair<std::string, int>>& list, int& /*current*/,
    void* /*data*/)
{
  const auto strings = GetServices<LocalizedStringServices>();
  // The number stored with each label is its bit, so the integers of the chosen options can go to
  // SetExtraLogLevels unchanged. Options are appended; the list is not cleared here.
  for (const LoggingComponent& component : kLoggingComponents)
  {
    std::string label = strings->getLocalizedString(component.label);
    list.emplace_back(std::move(label), component.flag);
  }
}
