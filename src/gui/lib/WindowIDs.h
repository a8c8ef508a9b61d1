#pragma once

// Every window id: the key maps' window names, the built-in windows and the
// code that asks for a window by id. Here, on core alone, because libraries
// from the job manager up to the application name windows, and this is the
// lowest library all of them may include.

// No window: what the window manager answers when none is active, and
// what a look-up answers for an unknown name.
constexpr int WindowInvalid = 9999;
// The dim overlay of the built-in screensavers, a dialog above everything.
constexpr int WindowScreensaverDim = 97;
// The debug information overlay, a modeless dialog without a skin file.
constexpr int WindowDebugInfo = 98;
// A window given by number n (a skin's own window, "ActivateWindow(5)")
// has the id WindowUserBase + n.
constexpr int WindowUserBase = 10000;
constexpr int WindowHome = 10000;
constexpr int WindowPrograms = 10001;
constexpr int WindowPictures = 10002;
constexpr int WindowFileManager = 10003;
constexpr int WindowSettings = 10004;
constexpr int WindowMusic = 10005;
constexpr int WindowVideos = 10006;
constexpr int WindowSystemInfo = 10007;
constexpr int WindowTestPattern = 10008;
constexpr int WindowScreenCalibration = 10011;
constexpr int WindowSettingsMyPictures = 10012;
constexpr int WindowSettingsMyPrograms = 10013;
constexpr int WindowSettingsMyWeather = 10014;
constexpr int WindowSettingsMyMusic = 10015;
constexpr int WindowSettingsSystem = 10016;
constexpr int WindowSettingsMyVideos = 10017;
constexpr int WindowSettingsServices = 10018;
constexpr int WindowSettingsAppearance = 10019;
// The programs window's former id; activating it opens WindowPrograms.
constexpr int WindowScripts = 10020;
constexpr int WindowSettingsMyPvr = 10021;
constexpr int WindowVideoFiles = 10024;
constexpr int WindowVideoLibrary = 10025;
constexpr int WindowVideoPlaylist = 10028;
constexpr int WindowLoginScreen = 10029;
constexpr int WindowProfiles = 10034;
constexpr int WindowSkinSettings = 10035;
constexpr int WindowAddonBrowser = 10040;
constexpr int WindowEventLog = 10050;
// The mouse pointer overlay.
constexpr int WindowPointer = 10099;
constexpr int WindowDialogYesNo = 10100;
constexpr int WindowDialogProgress = 10101;
constexpr int WindowDialogKeyboard = 10103;
constexpr int WindowDialogVolumeBar = 10104;
constexpr int WindowDialogSubMenu = 10105;
constexpr int WindowDialogContextMenu = 10106;
constexpr int WindowDialogInfo = 10107;
constexpr int WindowDialogNumeric = 10109;
constexpr int WindowDialogGamepad = 10110;
constexpr int WindowDialogShutdownMenu = 10111;
constexpr int WindowDialogMuteBug = 10113;
constexpr int WindowDialogPlayerControls = 10114;
constexpr int WindowDialogSeekBar = 10115;
constexpr int WindowMusicOsd = 10120;
constexpr int WindowDialogVisPresetList = 10122;
constexpr int WindowDialogVideoOsdSettings = 10123;
constexpr int WindowDialogAudioOsdSettings = 10124;
constexpr int WindowDialogVideoBookmarks = 10125;
constexpr int WindowDialogFileBrowser = 10126;
constexpr int WindowDialogNetworkSetup = 10128;
constexpr int WindowDialogMediaSource = 10129;
constexpr int WindowDialogProfileSettings = 10130;
constexpr int WindowDialogLockSettings = 10131;
constexpr int WindowDialogContentSettings = 10132;
constexpr int WindowDialogFavourites = 10134;
constexpr int WindowDialogSongInfo = 10135;
constexpr int WindowDialogSmartPlaylistEditor = 10136;
constexpr int WindowDialogSmartPlaylistRule = 10137;
constexpr int WindowDialogBusy = 10138;
constexpr int WindowDialogPictureInfo = 10139;
constexpr int WindowDialogAddonSettings = 10140;
constexpr int WindowDialogAccessPoints = 10141;
constexpr int WindowDialogFullScreenInfo = 10142;
constexpr int WindowDialogSlider = 10145;
constexpr int WindowDialogAddonInfo = 10146;
constexpr int WindowDialogTextViewer = 10147;
constexpr int WindowDialogPlayEject = 10148;
constexpr int WindowDialogPeripheralSettings = 10150;
constexpr int WindowDialogExtendedProgress = 10151;
constexpr int WindowDialogMediaFilter = 10152;
constexpr int WindowDialogSubtitles = 10153;
constexpr int WindowDialogAudioDspManager = 10154;
constexpr int WindowDialogAudioDspOsdSettings = 10155;
constexpr int WindowMusicPlaylist = 10500;
constexpr int WindowMusicFiles = 10501;
constexpr int WindowMusicLibrary = 10502;
constexpr int WindowMusicPlaylistEditor = 10503;
constexpr int WindowDialogOsdTeletext = 10600;
constexpr int WindowDialogPvrGuideInfo = 10602;
constexpr int WindowDialogPvrRecordingInfo = 10603;
constexpr int WindowDialogPvrTimerSetting = 10604;
constexpr int WindowDialogPvrGroupManager = 10605;
constexpr int WindowDialogPvrChannelManager = 10606;
constexpr int WindowDialogPvrGuideSearch = 10607;
constexpr int WindowDialogPvrChannelScan = 10608;
constexpr int WindowDialogPvrUpdateProgress = 10609;
constexpr int WindowDialogPvrOsdChannels = 10610;
constexpr int WindowDialogPvrOsdGuide = 10611;
constexpr int WindowFullScreenLiveTv = 10614;
constexpr int WindowTvChannels = 10615;
constexpr int WindowTvRecordings = 10616;
constexpr int WindowTvGuide = 10617;
constexpr int WindowTvTimers = 10618;
constexpr int WindowTvSearch = 10619;
constexpr int WindowRadioChannels = 10620;
constexpr int WindowRadioRecordings = 10621;
constexpr int WindowRadioGuide = 10622;
constexpr int WindowRadioTimers = 10623;
constexpr int WindowRadioSearch = 10624;
constexpr int WindowFullScreenRadio = 10625;
constexpr int WindowDialogPvrRadioRdsInfo = 10626;
constexpr int WindowDialogSelect = 12000;
constexpr int WindowDialogMusicInfo = 12001;
constexpr int WindowDialogOk = 12002;
constexpr int WindowDialogVideoInfo = 12003;
constexpr int WindowFullScreenVideo = 12005;
constexpr int WindowVisualisation = 12006;
constexpr int WindowSlideshow = 12007;
constexpr int WindowWeather = 12600;
constexpr int WindowScreensaver = 12900;
constexpr int WindowVideoOsd = 12901;
constexpr int WindowVideoMenu = 12902;
constexpr int WindowVideoTimeSeek = 12905;
// The splash shown while the program starts.
constexpr int WindowStartupSplash = 12997;
constexpr int WindowStartWindow = 12998;
constexpr int WindowStartup = 12999;
// Script windows (13000..13099) and add-on windows (14000..14099).
constexpr int WindowPythonStart = 13000;
constexpr int WindowPythonEnd = 13099;
constexpr int WindowAddonStart = 14000;
constexpr int WindowAddonEnd = 14099;
