// The fixed vocabularies of the key maps and their look-ups. None of them
// touches a loaded map.

#include "input/ButtonTranslator.h"

#include "commands/Builtins.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "gui/lib/WindowIDs.h"
#include "input/KeyboardTable.h"
#include "input/KeymapNumbers.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace
{

// One row of a vocabulary: a name as key maps spell it, and the number it stands for. The tables
// below are constant arrays of these rows, searched from the top by FindName, so where two rows
// could both match, the earlier one counts.
template<class Value>
struct NameRow
{
  // Must not be null and must be in lower case: FindName compares exactly, and the translators run
  // the key map's text through Lowered first, so a capital letter here would make the row
  // unreachable for them.
  const char* name;
  Value value;
};

// clang-format off
const NameRow<int> ActionNames[] = {
    {"left", ActionMoveLeft}, {"right", ActionMoveRight}, {"up", ActionMoveUp},
    {"down", ActionMoveDown}, {"pageup", ActionPageUp}, {"pagedown", ActionPageDown},
    {"select", ActionSelectItem}, {"highlight", ActionHighlightItem}, {"parentdir", ActionNavBack},
    {"parentfolder", ActionParentDir}, {"back", ActionNavBack}, {"menu", ActionMenu},
    {"previousmenu", ActionPreviousMenu}, {"info", ActionShowInfo}, {"pause", ActionPause},
    {"stop", ActionStop}, {"skipnext", ActionNextItem}, {"skipprevious", ActionPrevItem},
    {"fullscreen", ActionFullScreen}, {"aspectratio", ActionAspectRatio},
    {"stepforward", ActionStepForward}, {"stepback", ActionStepBack},
    {"bigstepforward", ActionBigStepForward}, {"bigstepback", ActionBigStepBack},
    {"chapterorbigstepforward", ActionChapterOrBigStepForward},
    {"chapterorbigstepback", ActionChapterOrBigStepBack}, {"osd", ActionShowOsd},
    {"showsubtitles", ActionShowSubtitles}, {"nextsubtitle", ActionNextSubtitle},
    {"cyclesubtitle", ActionCycleSubtitle}, {"codecinfo", ActionShowCodec},
    {"nextpicture", ActionNextPicture}, {"previouspicture", ActionPrevPicture},
    {"zoomout", ActionZoomOut}, {"zoomin", ActionZoomIn}, {"playlist", ActionShowPlaylist},
    {"queue", ActionQueueItem}, {"zoomnormal", ActionZoomNormal}, {"zoomlevel1", ActionZoomLevel1},
    {"zoomlevel2", ActionZoomLevel2}, {"zoomlevel3", ActionZoomLevel3},
    {"zoomlevel4", ActionZoomLevel4}, {"zoomlevel5", ActionZoomLevel5},
    {"zoomlevel6", ActionZoomLevel6}, {"zoomlevel7", ActionZoomLevel7},
    {"zoomlevel8", ActionZoomLevel8}, {"zoomlevel9", ActionZoomLevel9},
    {"nextcalibration", ActionNextCalibration}, {"resetcalibration", ActionResetCalibration},
    {"analogmove", ActionAnalogMove}, {"analogmovex", ActionAnalogMoveX},
    {"analogmovey", ActionAnalogMoveY}, {"rotate", ActionRotate}, {"rotateccw", ActionRotateCcw},
    {"close", ActionNavBack}, {"subtitledelayminus", ActionSubtitleDelayMinus},
    {"subtitledelay", ActionSubtitleDelay}, {"subtitledelayplus", ActionSubtitleDelayPlus},
    {"audiodelayminus", ActionAudioDelayMinus}, {"audiodelay", ActionAudioDelay},
    {"audiodelayplus", ActionAudioDelayPlus}, {"subtitleshiftup", ActionSubtitleShiftUp},
    {"subtitleshiftdown", ActionSubtitleShiftDown}, {"subtitlealign", ActionSubtitleAlign},
    {"audionextlanguage", ActionAudioNextLanguage}, {"verticalshiftup", ActionVerticalShiftUp},
    {"verticalshiftdown", ActionVerticalShiftDown}, {"nextresolution", ActionNextResolution},
    {"audiotoggledigital", ActionToggleDigitalAnalog}, {"number0", ActionNumber0},
    {"number1", ActionNumber1}, {"number2", ActionNumber2}, {"number3", ActionNumber3},
    {"number4", ActionNumber4}, {"number5", ActionNumber5}, {"number6", ActionNumber6},
    {"number7", ActionNumber7}, {"number8", ActionNumber8}, {"number9", ActionNumber9},
    {"smallstepback", ActionSmallStepBack}, {"fastforward", ActionFastForward},
    {"rewind", ActionRewind}, {"play", ActionPlay}, {"playpause", ActionPlayPause},
    {"switchplayer", ActionSwitchPlayer}, {"delete", ActionDeleteItem}, {"copy", ActionCopyItem},
    {"move", ActionMoveItem}, {"screenshot", ActionScreenshot}, {"rename", ActionRenameItem},
    {"togglewatched", ActionToggleWatched}, {"scanitem", ActionScanItem},
    {"reloadkeymaps", ActionReloadKeymaps}, {"volumeup", ActionVolumeUp},
    {"volumedown", ActionVolumeDown}, {"mute", ActionMute}, {"backspace", ActionBackspace},
    {"scrollup", ActionScrollUp}, {"scrolldown", ActionScrollDown},
    {"analogfastforward", ActionAnalogForward}, {"analogrewind", ActionAnalogRewind},
    {"moveitemup", ActionMoveItemUp}, {"moveitemdown", ActionMoveItemDown},
    {"contextmenu", ActionContextMenu}, {"shift", ActionShift}, {"symbols", ActionSymbols},
    {"cursorleft", ActionCursorLeft}, {"cursorright", ActionCursorRight},
    {"showtime", ActionShowTime}, {"analogseekforward", ActionAnalogSeekForward},
    {"analogseekback", ActionAnalogSeekBack}, {"showpreset", ActionShowPreset},
    {"nextpreset", ActionNextPreset}, {"previouspreset", ActionPreviousPreset},
    {"lockpreset", ActionLockPreset}, {"randompreset", ActionRandomPreset},
    {"increasevisrating", ActionIncreaseVisRating}, {"decreasevisrating", ActionDecreaseVisRating},
    {"showvideomenu", ActionShowVideoMenu}, {"enter", ActionEnter},
    {"increaserating", ActionIncreaseRating}, {"decreaserating", ActionDecreaseRating},
    {"togglefullscreen", ActionToggleFullScreen}, {"nextscene", ActionNextScene},
    {"previousscene", ActionPreviousScene}, {"nextletter", ActionNextLetter},
    {"prevletter", ActionPrevLetter}, {"jumpsms2", ActionJumpSms2}, {"jumpsms3", ActionJumpSms3},
    {"jumpsms4", ActionJumpSms4}, {"jumpsms5", ActionJumpSms5}, {"jumpsms6", ActionJumpSms6},
    {"jumpsms7", ActionJumpSms7}, {"jumpsms8", ActionJumpSms8}, {"jumpsms9", ActionJumpSms9},
    {"filter", ActionFilter}, {"filterclear", ActionFilterClear}, {"filtersms2", ActionFilterSms2},
    {"filtersms3", ActionFilterSms3}, {"filtersms4", ActionFilterSms4},
    {"filtersms5", ActionFilterSms5}, {"filtersms6", ActionFilterSms6},
    {"filtersms7", ActionFilterSms7}, {"filtersms8", ActionFilterSms8},
    {"filtersms9", ActionFilterSms9}, {"firstpage", ActionFirstPage}, {"lastpage", ActionLastPage},
    {"guiprofile", ActionGuiProfile}, {"red", ActionRed}, {"green", ActionGreen},
    {"yellow", ActionYellow}, {"blue", ActionBlue}, {"increasepar", ActionIncreasePar},
    {"decreasepar", ActionDecreasePar}, {"volampup", ActionVolAmpUp},
    {"volampdown", ActionVolAmpDown}, {"volumeamplification", ActionVolumeAmplification},
    {"createbookmark", ActionCreateBookmark},
    {"createepisodebookmark", ActionCreateEpisodeBookmark}, {"settingsreset", ActionSettingsReset},
    {"settingslevelchange", ActionSettingsLevelChange}, {"stereomode", ActionStereoModeSelect},
    {"nextstereomode", ActionStereoModeNext}, {"previousstereomode", ActionStereoModePrevious},
    {"togglestereomode", ActionStereoModeToggle}, {"stereomodetomono", ActionStereoModeToMono},
    {"channelup", ActionChannelUp}, {"channeldown", ActionChannelDown},
    {"previouschannelgroup", ActionPreviousChannelGroup},
    {"nextchannelgroup", ActionNextChannelGroup}, {"playpvr", ActionPlayPvr},
    {"playpvrtv", ActionPlayPvrTv}, {"playpvrradio", ActionPlayPvrRadio}, {"record", ActionRecord},
    {"leftclick", ActionMouseLeftClick}, {"rightclick", ActionMouseRightClick},
    {"middleclick", ActionMouseMiddleClick}, {"doubleclick", ActionMouseDoubleClick},
    {"longclick", ActionMouseLongClick}, {"wheelup", ActionMouseWheelUp},
    {"wheeldown", ActionMouseWheelDown}, {"mousedrag", ActionMouseDrag},
    {"mousemove", ActionMouseMove}, {"tap", ActionTouchTap}, {"longpress", ActionTouchLongpress},
    {"pangesture", ActionGesturePan}, {"zoomgesture", ActionGestureZoom},
    {"rotategesture", ActionGestureRotate}, {"swipeleft", ActionGestureSwipeLeft},
    {"swiperight", ActionGestureSwipeRight}, {"swipeup", ActionGestureSwipeUp},
    {"swipedown", ActionGestureSwipeDown}, {"error", ActionError}, {"noop", ActionNoop},
};

// Row order matters when several names share an id. TranslateWindow accepts them all, but
// TranslateWindowId returns the first row with the id: "filemanager" rather than "files", "videos"
// rather than "videolibrary", "programs" rather than "scripts". Put a new alias below the name
// that should be reported.
const NameRow<int> WindowNames[] = {
    {"home", WindowHome}, {"programs", WindowPrograms}, {"pictures", WindowPictures},
    {"filemanager", WindowFileManager}, {"files", WindowFileManager}, {"settings", WindowSettings},
    {"music", WindowMusic}, {"video", WindowVideos}, {"videos", WindowVideoLibrary},
    {"pvr", WindowTvChannels}, {"tvchannels", WindowTvChannels},
    {"tvrecordings", WindowTvRecordings}, {"tvguide", WindowTvGuide}, {"tvtimers", WindowTvTimers},
    {"tvsearch", WindowTvSearch}, {"radiochannels", WindowRadioChannels},
    {"radiorecordings", WindowRadioRecordings}, {"radioguide", WindowRadioGuide},
    {"radiotimers", WindowRadioTimers}, {"radiosearch", WindowRadioSearch},
    {"pvrguideinfo", WindowDialogPvrGuideInfo}, {"pvrrecordinginfo", WindowDialogPvrRecordingInfo},
    {"pvrradiordsinfo", WindowDialogPvrRadioRdsInfo},
    {"pvrtimersetting", WindowDialogPvrTimerSetting},
    {"pvrgroupmanager", WindowDialogPvrGroupManager},
    {"pvrchannelmanager", WindowDialogPvrChannelManager},
    {"pvrguidesearch", WindowDialogPvrGuideSearch}, {"pvrchannelscan", WindowDialogPvrChannelScan},
    {"pvrupdateprogress", WindowDialogPvrUpdateProgress},
    {"pvrosdchannels", WindowDialogPvrOsdChannels}, {"pvrosdguide", WindowDialogPvrOsdGuide},
    {"pvrosdteletext", WindowDialogOsdTeletext}, {"systeminfo", WindowSystemInfo},
    {"testpattern", WindowTestPattern}, {"screencalibration", WindowScreenCalibration},
    {"guicalibration", WindowScreenCalibration}, {"picturessettings", WindowSettingsMyPictures},
    {"programssettings", WindowSettingsMyPrograms}, {"weathersettings", WindowSettingsMyWeather},
    {"musicsettings", WindowSettingsMyMusic}, {"systemsettings", WindowSettingsSystem},
    {"videossettings", WindowSettingsMyVideos}, {"networksettings", WindowSettingsServices},
    {"servicesettings", WindowSettingsServices}, {"appearancesettings", WindowSettingsAppearance},
    {"pvrsettings", WindowSettingsMyPvr}, {"tvsettings", WindowSettingsMyPvr},
    {"scripts", WindowPrograms}, {"videofiles", WindowVideoFiles},
    {"videolibrary", WindowVideoLibrary}, {"videoplaylist", WindowVideoPlaylist},
    {"loginscreen", WindowLoginScreen}, {"profiles", WindowProfiles},
    {"skinsettings", WindowSkinSettings}, {"addonbrowser", WindowAddonBrowser},
    {"yesnodialog", WindowDialogYesNo}, {"progressdialog", WindowDialogProgress},
    {"virtualkeyboard", WindowDialogKeyboard}, {"volumebar", WindowDialogVolumeBar},
    {"submenu", WindowDialogSubMenu}, {"favourites", WindowDialogFavourites},
    {"contextmenu", WindowDialogContextMenu}, {"infodialog", WindowDialogInfo},
    {"numericinput", WindowDialogNumeric}, {"gamepadinput", WindowDialogGamepad},
    {"shutdownmenu", WindowDialogShutdownMenu}, {"mutebug", WindowDialogMuteBug},
    {"playercontrols", WindowDialogPlayerControls}, {"seekbar", WindowDialogSeekBar},
    {"musicosd", WindowMusicOsd}, {"addonsettings", WindowDialogAddonSettings},
    {"visualisationsettings", WindowDialogAddonSettings},
    {"visualisationpresetlist", WindowDialogVisPresetList},
    {"osdvideosettings", WindowDialogVideoOsdSettings},
    {"osdaudiosettings", WindowDialogAudioOsdSettings},
    {"audiodspmanager", WindowDialogAudioDspManager},
    {"osdaudiodspsettings", WindowDialogAudioDspOsdSettings},
    {"videobookmarks", WindowDialogVideoBookmarks}, {"filebrowser", WindowDialogFileBrowser},
    {"networksetup", WindowDialogNetworkSetup}, {"mediasource", WindowDialogMediaSource},
    {"profilesettings", WindowDialogProfileSettings}, {"locksettings", WindowDialogLockSettings},
    {"contentsettings", WindowDialogContentSettings}, {"songinformation", WindowDialogSongInfo},
    {"smartplaylisteditor", WindowDialogSmartPlaylistEditor},
    {"smartplaylistrule", WindowDialogSmartPlaylistRule}, {"busydialog", WindowDialogBusy},
    {"pictureinfo", WindowDialogPictureInfo}, {"accesspoints", WindowDialogAccessPoints},
    {"fullscreeninfo", WindowDialogFullScreenInfo}, {"sliderdialog", WindowDialogSlider},
    {"addoninformation", WindowDialogAddonInfo}, {"subtitlesearch", WindowDialogSubtitles},
    {"musicplaylist", WindowMusicPlaylist}, {"musicfiles", WindowMusicFiles},
    {"musiclibrary", WindowMusicLibrary}, {"musicplaylisteditor", WindowMusicPlaylistEditor},
    {"teletext", WindowDialogOsdTeletext}, {"selectdialog", WindowDialogSelect},
    {"musicinformation", WindowDialogMusicInfo}, {"okdialog", WindowDialogOk},
    {"movieinformation", WindowDialogVideoInfo}, {"textviewer", WindowDialogTextViewer},
    {"fullscreenvideo", WindowFullScreenVideo}, {"fullscreenlivetv", WindowFullScreenLiveTv},
    {"fullscreenradio", WindowFullScreenRadio}, {"visualisation", WindowVisualisation},
    {"slideshow", WindowSlideshow}, {"weather", WindowWeather}, {"screensaver", WindowScreensaver},
    {"videoosd", WindowVideoOsd}, {"videomenu", WindowVideoMenu},
    {"videotimeseek", WindowVideoTimeSeek}, {"startwindow", WindowStartWindow},
    {"startup", WindowStartup}, {"peripheralsettings", WindowDialogPeripheralSettings},
    {"extendedprogressdialog", WindowDialogExtendedProgress},
    {"mediafilter", WindowDialogMediaFilter}, {"addon", WindowAddonStart},
    {"eventlog", WindowEventLog},
};

// Windows application command numbers.
const NameRow<uint32_t> AppCommandNames[] = {
    {"browser_back", 1}, {"browser_forward", 2}, {"browser_refresh", 3}, {"browser_stop", 4},
    {"browser_search", 5}, {"browser_favorites", 6}, {"browser_home", 7}, {"volume_mute", 8},
    {"volume_down", 9}, {"volume_up", 10}, {"next_track", 11}, {"prev_track", 12},
    {"stop", 13}, {"play_pause", 14}, {"launch_mail", 15}, {"launch_media_select", 16},
    {"launch_app1", 17}, {"launch_app2", 18}, {"play", 46}, {"pause", 47},
    {"fastforward", 49}, {"rewind", 50}, {"channelup", 51}, {"channeldown", 52},
};

// The plain, double and long click groups start sixteen apart (0xE000, 0xE010, 0xE020), which
// leaves room for TranslateMouseCommand to add a button number from 0 to 6. So "click" with id 1
// gives 0xE001, the same code as "rightclick".
const NameRow<uint32_t> MouseNames[] = {
    {"click", 0xE000}, {"leftclick", 0xE000}, {"rightclick", 0xE001}, {"middleclick", 0xE002},
    {"doubleclick", 0xE010}, {"longclick", 0xE020}, {"wheelup", 0xE101}, {"wheeldown", 0xE102},
    {"mousemove", 0xE103}, {"mousedrag", 0xE104}, {"mousedragstart", 0xE105}, {"mousedragend", 0xE106},
    {"mouserdrag", 0xE107}, {"mouserdragstart", 0xE108}, {"mouserdragend", 0xE109},
};
// clang-format on

const NameRow<uint32_t> GamepadNames[] = {
    {"a", 256},
    {"b", 257},
    {"x", 258},
    {"y", 259},
    {"white", 261},
    {"black", 260},
    {"start", 274},
    {"back", 275},
    {"leftthumbbutton", 276},
    {"rightthumbbutton", 277},
    {"leftthumbstick", 264},
    {"leftthumbstickup", 280},
    {"leftthumbstickdown", 281},
    {"leftthumbstickleft", 282},
    {"leftthumbstickright", 283},
    {"rightthumbstick", 265},
    {"rightthumbstickup", 266},
    {"rightthumbstickdown", 267},
    {"rightthumbstickleft", 268},
    {"rightthumbstickright", 269},
    {"lefttrigger", 262},
    {"righttrigger", 263},
    {"leftanalogtrigger", 278},
    {"rightanalogtrigger", 279},
    {"dpadleft", 272},
    {"dpadright", 273},
    {"dpadup", 270},
    {"dpaddown", 271},
};

// Several names may lead to one button code: "channelplus" and "pageplus" are both 210, "display"
// and "xbox" both 213. Each code is between 6 and 255, so the 0 that TranslateRemoteString returns
// on failure can't be mistaken for a button.
const NameRow<uint32_t> RemoteNames[] = {
    {"left", 169},         {"right", 168},        {"up", 166},         {"down", 167},
    {"select", 11},        {"back", 216},         {"menu", 247},       {"info", 195},
    {"display", 213},      {"title", 229},        {"play", 234},       {"pause", 230},
    {"reverse", 226},      {"forward", 227},      {"skipplus", 223},   {"skipminus", 221},
    {"stop", 224},         {"zero", 207},         {"one", 206},        {"two", 205},
    {"three", 204},        {"four", 203},         {"five", 202},       {"six", 201},
    {"seven", 200},        {"eight", 199},        {"nine", 198},       {"power", 196},
    {"mytv", 49},          {"zezovod", 9},        {"mypictures", 6},   {"myvideo", 7},
    {"record", 232},       {"start", 37},         {"volumeplus", 208}, {"volumeminus", 209},
    {"channelplus", 210},  {"channelminus", 211}, {"pageplus", 210},   {"pageminus", 211},
    {"mute", 192},         {"recordedtv", 101},   {"guide", 50},       {"livetv", 24},
    {"liveradio", 248},    {"epgsearch", 246},    {"star", 40},        {"hash", 41},
    {"clear", 249},        {"enter", 22},         {"xbox", 213},       {"playlist", 255},
    {"teletext", 250},     {"red", 251},          {"green", 252},      {"yellow", 253},
    {"blue", 254},         {"subtitle", 44},      {"language", 45},    {"eject", 235},
    {"contentsmenu", 236}, {"rootmenu", 237},     {"topmenu", 238},    {"dvdmenu", 239},
    {"print", 240},
};

// The names are an element name with its direction attribute joined on, so "swipe" with direction
// "left" is found as "swipeleft". The values are action ids, but here they serve as the base of
// the touch code that TranslateTouchCommand works out from them.
const NameRow<int> TouchNames[] = {
    {"tap", ActionTouchTap},
    {"longpress", ActionTouchLongpress},
    {"pan", ActionGesturePan},
    {"zoom", ActionGestureZoom},
    {"rotate", ActionGestureRotate},
    {"swipeleft", ActionGestureSwipeLeft},
    {"swiperight", ActionGestureSwipeRight},
    {"swipeup", ActionGestureSwipeUp},
    {"swipedown", ActionGestureSwipeDown},
};

// One word allowed in the "mod" attribute of a keyboard element, with the bit it adds to the key
// code.
struct ModifierName
{
  // In lower case, because the attribute is lower-cased before its pieces are compared.
  const char* name;
  // Combined with the key code by OR, so naming a modifier twice, or by two of its aliases,
  // changes nothing.
  uint32_t bit;
};

// Aliases share a bit: "control" equals "ctrl", "win" equals "super" and "cmd" equals "meta".
// "longpress" is how a key is pressed rather than a second key, yet it is written and combined in
// the same way.
const ModifierName ModifierNames[] = {
    {"ctrl", CKey::ModifierCtrl},           {"control", CKey::ModifierCtrl},
    {"shift", CKey::ModifierShift},         {"alt", CKey::ModifierAlt},
    {"super", CKey::ModifierSuper},         {"win", CKey::ModifierSuper},
    {"meta", CKey::ModifierMeta},           {"cmd", CKey::ModifierMeta},
    {"longpress", CKey::ModifierLongpress},
};

// The value of the first row named exactly name; null when none is.
template<class Value, size_t N>
const Value* FindName(const NameRow<Value> (&rows)[N], const std::string& name)
{
  // Taking the table as a reference to an array lets the compiler supply its length, so rows can
  // be added without a count to maintain. The pointer returned leads into that constant table and
  // stays valid while the program runs.
  for (const NameRow<Value>& row : rows)
  {
    // An exact comparison with no folding of case; callers have to lower-case the text beforehand.
    if (name == row.name)
      return &row.value;
  }
  // Null rather than a default value, so that each caller picks its own failure result and log
  // message.
  return nullptr;
}

// Takes the text by value and changes that copy, so the caller still has the original spelling for
// log messages or for parameters whose case matters.
std::string Lowered(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

// Key maps name the video and music library windows as the files of their
// databases start.
void DropLibraryPrefix(std::string& name)
{
  // At most one prefix is handled, and the erased lengths 2, 8 and 7 are those of the prefixes
  // tested, so they must change together. "mypictures" becomes "pictures", "zevozora" becomes
  // "videos" and "zezovodfiles" becomes "musicfiles", which are rows of WindowNames.
  if (TextUtils::StartsWith(name, "my"))
    name.erase(0, 2);
  else if (TextUtils::StartsWith(name, "zevozora"))
    name.replace(0, 8, "videos");
  else if (TextUtils::StartsWith(name, "zezovod"))
    name.replace(0, 7, "music");
}

} // namespace

// Resolves the text of a mapping to an action id. The result is true when either a built-in
// command or a row of ActionNames claims the text; otherwise action is ActionNone, the result is
// false and an error is logged.
bool CButtonTranslator::TranslateActionString(const std::string& text, int& action)
{
  // Set before any look-up, so a caller's old value can't survive a failure and the test further
  // down can tell that nothing matched.
  action = ActionNone;
  const std::string lower = Lowered(text);

  // A built-in command gets one shared id whatever its name, so the caller has to keep the text to
  // know which command to run, as TranslateTouchCommand does in mapping.text.
  if (CBuiltins::GetInstance().HasCommand(lower))
    action = ActionBuiltinFunction;
  // Looked up second and allowed to overwrite, so a name known to both sides resolves to its fixed
  // action and not to the built-in command.
  if (const int* id = FindName(ActionNames, lower))
    action = *id;

  // The test is on the id and not on whether a row was found, so a row holding ActionNone would
  // count as an unknown action.
  if (action == ActionNone)
  {
    // As written: a command's parameters (a path) keep their case.
    CLog::Log(LOGERROR, "Keymapping error: no such action '%s' defined", text.c_str());
    return false;
  }
  return true;
}

// Turns the window name of a key map into an id by stripping it to its core and then reading it as
// a number or looking it up. "MyPictures.xml" is lowered, loses ".xml" and then "my", and is found
// as "pictures". Failures give WindowInvalid.
int CButtonTranslator::TranslateWindow(const std::string& window)
{
  // An empty name gives WindowInvalid without a log entry, unlike a name that is merely unknown.
  if (window.empty())
    return WindowInvalid;

  std::string name = Lowered(window);
  // Done after lower-casing, so ".XML" is recognised too, and before the number test, which the
  // suffix would spoil: "window12.xml" must end up as "12".
  if (TextUtils::EndsWith(name, ".xml"))
    name.erase(name.size() - 4);
  // The length test leaves the bare word "window" alone; without it the name would become empty
  // and the log entry below would show nothing.
  if (name.size() > 6 && TextUtils::StartsWith(name, "window"))
    name.erase(0, 6);
  // Comes after the "window" prefix is gone, since it looks only at the start of the name.
  DropLibraryPrefix(name);

  // A number below WindowUserBase counts from that base, so if 12 is below it "window12" gives
  // WindowUserBase + 12; a number at or above the base is taken as the id itself. A name that
  // passes this test is not looked up in WindowNames, even when the number is then refused.
  if (TextUtils::IsNaturalNumber(name))
  {
    // Trimming a copy keeps blanks away from the parser and leaves name as it was for the log
    // entry.
    std::string digits = name;
    TextUtils::Trim(digits);
    // Wider than int on purpose: 3000000000 can be held and compared with INT_MAX before the cast,
    // where narrowing first would have turned it into some other id.
    long long value = 0;
    // A number beyond the id range is no window at all.
    if (KEYMAP::ParseWholeNumber(digits, 10, value) && value <= INT_MAX)
      return static_cast<int>(value < WindowUserBase ? value + WindowUserBase : value);
  }
  else if (const int* id = FindName(WindowNames, name))
    return *id;

  // Reached by unknown names and by numbers that were refused. It logs the stripped name, so the
  // text can differ from what the key map says.
  CLog::Log(LOGERROR, "Window Translator: Can't find window %s", name.c_str());
  return WindowInvalid;
}

// The reverse of TranslateWindow for ids listed in WindowNames. The round trip can change the
// spelling, since "files" comes back as "filemanager". An id without a row, such as one made from
// a number, gives an empty string and no log entry.
std::string CButtonTranslator::TranslateWindowId(int window)
{
  for (const NameRow<int>& row : WindowNames)
  {
    // The first row with the id wins, which makes the order of WindowNames decide the reported
    // name.
    if (row.value == window)
      return row.name;
  }
  return std::string();
}

// Names the more general window that can stand in for a special one, or -1 when there is none.
// Only one step is taken per call.
int CButtonTranslator::GetFallbackWindow(int window)
{
  if (window == WindowFullScreenLiveTv)
    return WindowFullScreenVideo;
  if (window == WindowFullScreenRadio)
    return WindowVisualisation;
  // The lower bound is exclusive, so WindowAddonStart is not given as its own fallback; a caller
  // that repeats the call until it gets -1 would otherwise go round for ever. The upper bound is
  // inclusive.
  if (window > WindowAddonStart && window <= WindowAddonEnd)
    return WindowAddonStart;
  // A plain -1 means no fallback, so test for it before using the result as a window id.
  return -1;
}

// Replaces the contents of actions with the names of ActionNames in table order. Aliases are
// listed separately, so "parentdir", "back" and "close" all appear although they share an id.
// Built-in commands are not included.
void CButtonTranslator::GetActions(std::vector<std::string>& actions)
{
  actions.clear();
  for (const NameRow<int>& row : ActionNames)
    actions.emplace_back(row.name);
}

// Works as GetActions does, for window names: earlier contents are dropped and aliases stay, so
// both "tvsettings" and "pvrsettings" are listed.
void CButtonTranslator::GetWindows(std::vector<std::string>& windows)
{
  windows.clear();
  for (const NameRow<int>& row : WindowNames)
    windows.emplace_back(row.name);
}

// Gives the code of a gamepad button, or 0 for none. The codes in GamepadNames run from 256 to
// 283, so 0 is free to signal failure.
uint32_t CButtonTranslator::TranslateGamepadString(const std::string& name)
{
  // An empty name is a quiet 0; only a name that was written but isn't known is worth an error in
  // the log.
  if (name.empty())
    return 0;
  const std::string lower = Lowered(name);
  if (const uint32_t* code = FindName(GamepadNames, lower))
    return *code;
  CLog::Log(LOGERROR, "Gamepad Translator: Can't find button %s", lower.c_str());
  return 0;
}

// The same scheme as TranslateGamepadString, with the codes of RemoteNames: "Play" is lowered and
// gives 234, an unknown name is logged and gives 0.
uint32_t CButtonTranslator::TranslateRemoteString(const std::string& name)
{
  if (name.empty())
    return 0;
  const std::string lower = Lowered(name);
  if (const uint32_t* code = FindName(RemoteNames, lower))
    return *code;
  CLog::Log(LOGERROR, "Remote Translator: Can't find button %s", lower.c_str());
  return 0;
}

// Reads names of the form "obc" plus a decimal number, in either case, and returns the number's
// complement to 255: "obc54" gives 201. Text of another form gives 0 and, unlike the other
// look-ups, no log entry.
uint32_t CButtonTranslator::TranslateUniversalRemoteString(const std::string& name)
{
  // Four characters are the prefix and at least one more, so there is something to convert at
  // offset 3.
  if (name.size() < 4 || !TextUtils::StartsWithNoCase(name, "obc"))
    return 0;
  // A plain conversion: digits up to the first other character, 0 for none;
  // strtol saturates where atoi would overflow.
  const long number = std::strtol(name.c_str() + 3, nullptr, 10);
  // Must come before the subtraction: 300 would give -45, which the cast to an unsigned type would
  // turn into a huge code. Numbers that strtol has saturated are refused here as well.
  if (number < 0 || number > 255)
    return 0;
  return static_cast<uint32_t>(255 - number);
}

// Looks the name up in the keyboard table and marks the key number with KeyVirtualKey, so "escape"
// gives KeyVirtualKey | 0x1B. An unknown name is logged and gives the bare mark with key number 0,
// where the other look-ups return 0.
uint32_t CButtonTranslator::TranslateKeyboardString(const std::string& name)
{
  // The name is passed as written because FindByName lower-cases its own copy.
  if (const auto row = CKeyboardTable::FindByName(name))
    return KeyVirtualKey | row->virtualKey;
  CLog::Log(LOGERROR, "Keyboard Translator: Can't find button %s", Lowered(name).c_str());
  return KeyVirtualKey;
}

// Marks the command number with KeyAppCommand, which keeps it apart from the plain number:
// "volume_up" gives KeyAppCommand | 10. Unknown names, the empty one included, are logged and give
// 0.
uint32_t CButtonTranslator::TranslateAppCommand(const std::string& name)
{
  if (const uint32_t* number = FindName(AppCommandNames, Lowered(name)))
    return KeyAppCommand | *number;
  CLog::Log(LOGERROR, "%s: Can't find appcommand %s", "CButtonTranslator::TranslateAppCommand",
            name.c_str());
  return 0;
}

// Builds the complete key code of one keyboard element: first the key, from the id attribute or
// from the element's name, then the modifier bits. An element named "f" with mod "Ctrl, Shift"
// gives KeyVirtualKey | 0x46 with the ctrl and shift bits added. The element must not be null.
uint32_t CButtonTranslator::TranslateKeyboardButton(const TiXmlElement* element)
{
  const char* elementName = element->Value();
  if (elementName == nullptr || *elementName == '\0')
    return 0;

  uint32_t code = 0;
  // This comparison is case-sensitive, so only an element spelled exactly "key" is read by its id;
  // other spellings go to the name look-up.
  if (std::string(elementName) == "key")
  {
    const char* id = element->Attribute("id");
    if (id == nullptr)
    {
      CLog::Log(LOGERROR, "Keyboard Translator: `key' button has no id");
      return 0;
    }
    long long value = 0;
    // Zero is refused because it is the failure result, and the upper limit keeps the id within 24
    // bits, so the cast below loses nothing.
    if (!KEYMAP::ParseWholeNumber(id, 0, value) || value < 1 || value > 0xFFFFFF)
    {
      CLog::Log(LOGDEBUG, "%s - invalid key id %s", "CButtonTranslator::TranslateKeyboardButton",
                id);
      return 0;
    }
    code = static_cast<uint32_t>(value);
  }
  else
    code = TranslateKeyboardString(elementName);

  // Applies to both ways of finding the key. Without the attribute the code stays as it is.
  if (const char* attribute = element->Attribute("mod"))
  {
    const std::string modifiers = Lowered(attribute);
    // Each piece is a copy because it is trimmed in place, which lets "ctrl, shift" work as well
    // as "ctrl,shift".
    for (std::string piece : TextUtils::Split(modifiers, ","))
    {
      TextUtils::Trim(piece);
      const ModifierName* known = nullptr;
      for (const ModifierName& modifier : ModifierNames)
      {
        // The loop runs on after a match; as the names in ModifierNames differ, at most one row
        // can fit.
        if (piece == modifier.name)
          known = &modifier;
      }
      // An unknown modifier is logged and left out while the rest still count, so "ctrl,foo"
      // yields the same code as "ctrl".
      if (known != nullptr)
        code |= known->bit;
      else
        CLog::Log(LOGERROR, "Keyboard Translator: Unknown key modifier %s in %s", piece.c_str(),
                  attribute);
    }
  }
  return code;
}

// Gives the code of a mouse action, with the button number added when the element has a usable id:
// "doubleclick" with id 1 gives 0xE011. Unknown actions are logged and give 0.
uint32_t CButtonTranslator::TranslateMouseCommand(const TiXmlElement* element)
{
  // A std::string must not be built from a null pointer, so a missing name becomes an empty one,
  // which matches no row and ends in the error below.
  const std::string name = Lowered(element->Value() != nullptr ? element->Value() : "");
  const uint32_t* code = FindName(MouseNames, name);
  if (code == nullptr)
  {
    CLog::Log(LOGERROR, "Unknown mouse action (%s), skipping", name.c_str());
    return 0;
  }
  long long button = 0;
  const char* id = element->Attribute("id");
  // The limit of 6 keeps a click code inside its group of sixteen. An id that is missing,
  // malformed or outside 0 to 6 is ignored without a log entry, and the plain code is returned.
  if (id != nullptr && KEYMAP::ParseWholeNumber(id, 10, button) && button >= 0 && button <= 6)
    return *code + static_cast<uint32_t>(button);
  return *code;
}

// Returns the touch code and also fills mapping with the action, so one call handles the whole
// element. A result of 0 means failure; mapping may already have been written by then, so use it
// only when the result isn't 0.
uint32_t CButtonTranslator::TranslateTouchCommand(const TiXmlElement* element, Mapping& mapping)
{
  const char* elementName = element->Value();
  const char* text = element->GetText();
  // Both the gesture and the action text are required; GetText gives null for an element that has
  // no text.
  if (elementName == nullptr || *elementName == '\0' || text == nullptr || *text == '\0')
    return 0;

  std::string name = Lowered(elementName);
  // Appended before the look-up, since the table has no row for "swipe" alone. For the same reason
  // a direction on "tap" makes the name unknown.
  if (const char* direction = element->Attribute("direction"))
    name += direction;

  const int* gesture = FindName(TouchNames, name);
  if (gesture == nullptr)
  {
    CLog::Log(LOGERROR, "%s: Can't find touch command %s",
              "CButtonTranslator::TranslateTouchCommand", elementName);
    return 0;
  }

  // Unsigned, so that an absurd pointer count wraps instead of overflowing.
  uint32_t code = static_cast<uint32_t>(*gesture);
  long long pointers = 0;
  const char* attribute = element->Attribute("pointers");
  // One pointer adds nothing and two add 1, so "tap" with pointers 2 gives ActionTouchTap + 1. A
  // missing, unreadable or smaller count is treated as one. This relies on the gesture ids having
  // room after them for the higher counts.
  if (attribute != nullptr && KEYMAP::ParseWholeNumber(attribute, 0, pointers) && pointers >= 1)
    code += static_cast<uint32_t>(pointers - 1);

  // Stored as written and not in lower case, since a built-in command may carry parameters such as
  // a path.
  mapping.text = text;
  // An id of zero or less is refused even when the translation itself succeeded, so a nonzero
  // result comes with a positive action id.
  if (!TranslateActionString(mapping.text, mapping.id) || mapping.id <= 0)
    return 0;
  // Added last, after the pointer count, to mark the sum as a touch code.
  return code | TouchCodeBase;
}
