#pragma once

// The info ids skins, scripts and the other subsystems name. Ids other
// subsystems rely on by number keep their number; the rest are grouped by
// the info group that answers them. Below the info manager, because the
// system information job and the containers answer ids of their own.
namespace GUIINFO
{

// ---- player (answered once the player exists) ----
constexpr int PLAYER_HAS_MEDIA = 1;
constexpr int PLAYER_HAS_AUDIO = 2;
constexpr int PLAYER_HAS_VIDEO = 3;
constexpr int PLAYER_PLAYING = 4;
constexpr int PLAYER_PAUSED = 5;
constexpr int PLAYER_REWINDING = 6;
constexpr int PLAYER_FORWARDING = 7;
constexpr int PLAYER_CACHING = 8;
constexpr int PLAYER_SEEKING = 9;
constexpr int PLAYER_SHOWTIME = 10;
constexpr int PLAYER_SHOWCODEC = 11;
constexpr int PLAYER_SHOWINFO = 12;
constexpr int PLAYER_DISPLAY_AFTER_SEEK = 13;
constexpr int PLAYER_MUTED = 14;
constexpr int PLAYER_TIME = 15;
constexpr int PLAYER_DURATION = 16;
constexpr int PLAYER_TIME_REMAINING = 17;
constexpr int PLAYER_TITLE = 18;
constexpr int PLAYER_FILEPATH = 19;
constexpr int PLAYER_SPEED = 20;
constexpr int PLAYER_CACHELEVEL = 21;
constexpr int PLAYER_PROGRESS = 22;
constexpr int PLAYER_CHAPTER = 23;
constexpr int PLAYER_CHAPTERCOUNT = 24;
constexpr int PLAYER_HAS_DURATION = 25;
constexpr int PLAYER_VOLUME = 32;

// ---- system ----
constexpr int SYSTEM_TIME = 110;
constexpr int SYSTEM_DATE = 111;
constexpr int SYSTEM_CPU_TEMPERATURE = 112;
constexpr int SYSTEM_CURRENT_WINDOW = 120;
constexpr int SYSTEM_CURRENT_CONTROL = 121;
constexpr int SYSTEM_HAS_MODAL_DIALOG = 122;
constexpr int SYSTEM_FPS = 123;
constexpr int SYSTEM_SCREEN_WIDTH = 124;
constexpr int SYSTEM_SCREEN_HEIGHT = 125;
constexpr int SYSTEM_SCREEN_MODE = 126;
constexpr int SYSTEM_ALWAYS_TRUE = 127;
constexpr int SYSTEM_ALWAYS_FALSE = 128;

// ---- music player (the player issue); 210 is the playing song's cover ----
constexpr int MUSICPLAYER_TITLE = 200;
constexpr int MUSICPLAYER_ALBUM = 201;
constexpr int MUSICPLAYER_ARTIST = 202;
constexpr int MUSICPLAYER_GENRE = 203;
constexpr int MUSICPLAYER_YEAR = 204;
constexpr int MUSICPLAYER_DURATION = 205;
constexpr int MUSICPLAYER_TRACK_NUMBER = 206;
constexpr int MUSICPLAYER_TIME = 207;
constexpr int MUSICPLAYER_TIME_REMAINING = 208;
constexpr int MUSICPLAYER_CODEC = 209;
constexpr int MUSICPLAYER_BITRATE = 211;
constexpr int MUSICPLAYER_CHANNELS = 212;
constexpr int MUSICPLAYER_SAMPLERATE = 213;
constexpr int MUSICPLAYER_COVER = 210;

// ---- video player (the player issue); 258 is the cover, 311 the stereo
// mode string of the playing video ----
constexpr int VIDEOPLAYER_TITLE = 250;
constexpr int VIDEOPLAYER_GENRE = 251;
constexpr int VIDEOPLAYER_DIRECTOR = 252;
constexpr int VIDEOPLAYER_YEAR = 253;
constexpr int VIDEOPLAYER_TIME = 254;
constexpr int VIDEOPLAYER_DURATION = 255;
constexpr int VIDEOPLAYER_TIME_REMAINING = 256;
constexpr int VIDEOPLAYER_VIDEO_CODEC = 260;
constexpr int VIDEOPLAYER_VIDEO_RESOLUTION = 261;
constexpr int VIDEOPLAYER_VIDEO_ASPECT = 262;
constexpr int VIDEOPLAYER_AUDIO_CODEC = 263;
constexpr int VIDEOPLAYER_AUDIO_CHANNELS = 264;
constexpr int VIDEOPLAYER_AUDIO_LANG = 265;
constexpr int VIDEOPLAYER_SUBTITLES_LANG = 266;
constexpr int VIDEOPLAYER_SUBTITLES_CODEC = 267;
constexpr int VIDEOPLAYER_COVER = 258;
constexpr int VIDEOPLAYER_STEREOSCOPIC_MODE = 311;
constexpr int VIDEOPLAYER_IS_STEREOSCOPIC = 312;
constexpr int VIDEOPLAYER_HAS_SUBTITLES = 313;

// ---- containers: the ids the containers answer ----
constexpr int CONTAINER_HAS_PARENT_ITEM = 341;
constexpr int CONTAINER_ON_NEXT = 342;
constexpr int CONTAINER_ON_PREVIOUS = 343;
constexpr int CONTAINER_ON_SCROLL_NEXT = 344;
constexpr int CONTAINER_ON_SCROLL_PREVIOUS = 345;
constexpr int CONTAINER_HAS_FOCUS = 346;
constexpr int CONTAINER_IS_UPDATING = 350;
constexpr int CONTAINER_SCROLLING = 355;
constexpr int CONTAINER_NUM_ITEMS = 359;
constexpr int CONTAINER_CURRENT_ITEM = 364;
constexpr int CONTAINER_ROW = 367;
constexpr int CONTAINER_COLUMN = 368;
constexpr int CONTAINER_POSITION = 369;
constexpr int CONTAINER_HAS_NEXT = 371;
constexpr int CONTAINER_HAS_PREVIOUS = 372;
constexpr int CONTAINER_SUBITEM = 373;
constexpr int CONTAINER_NUM_PAGES = 374;
constexpr int CONTAINER_CURRENT_PAGE = 375;
// A property of the window's item list, by key.
constexpr int CONTAINER_PROPERTY = 376;

// ---- string and integer tests ----
constexpr int STRING_IS_EMPTY = 400;
constexpr int STRING_IS_EQUAL = 401;
constexpr int STRING_STARTS_WITH = 402;
constexpr int STRING_ENDS_WITH = 403;
constexpr int STRING_CONTAINS = 404;
constexpr int INTEGER_IS_EQUAL = 410;
constexpr int INTEGER_GREATER_THAN = 411;
constexpr int INTEGER_GREATER_OR_EQUAL = 412;
constexpr int INTEGER_LESS_THAN = 413;
constexpr int INTEGER_LESS_OR_EQUAL = 414;

// ---- windows and controls ----
constexpr int WINDOW_PROPERTY = 500;
constexpr int WINDOW_IS_ACTIVE = 501;
constexpr int WINDOW_IS_VISIBLE = 502;
constexpr int WINDOW_IS_TOPMOST = 503;
constexpr int WINDOW_NEXT = 504;
constexpr int WINDOW_PREVIOUS = 505;
constexpr int CONTROL_HAS_FOCUS = 510;
constexpr int CONTROL_IS_VISIBLE = 511;
constexpr int CONTROL_IS_ENABLED = 512;
constexpr int CONTROL_GET_LABEL = 513;

// ---- skin ----
constexpr int SKIN_BOOL = 600;
constexpr int SKIN_STRING = 601;
constexpr int SKIN_STRING_IS_EQUAL = 602;
constexpr int SKIN_HAS_THEME = 603;
constexpr int SKIN_THEME = 604;
constexpr int SKIN_COLOUR_THEME = 605;
constexpr int SKIN_FONT = 606;

// ---- the system information job (159 and 654-714); the MAC address is
// NETWORK_MAC_ADDRESS ----
constexpr int NETWORK_IS_CONNECTED = 159;
constexpr int SYSTEM_UPTIME = 654;
constexpr int SYSTEM_TOTALUPTIME = 655;
constexpr int SYSTEM_CPUFREQUENCY = 656;
constexpr int SYSTEM_VIDEO_ENCODER_INFO = 660;
constexpr int SYSTEM_OS_VERSION_INFO = 667;
constexpr int SYSTEM_FREE_SPACE = 679;
constexpr int SYSTEM_USED_SPACE = 680;
constexpr int SYSTEM_TOTAL_SPACE = 681;
constexpr int SYSTEM_USED_SPACE_PERCENT = 682;
constexpr int SYSTEM_FREE_SPACE_PERCENT = 683;
constexpr int SYSTEM_BATTERY_LEVEL = 714;
// ---- the system information window's own: memory, processor load, the
// screen and the render system (644-709) ----
constexpr int SYSTEM_TOTAL_MEMORY = 644;
constexpr int SYSTEM_CPU_USAGE = 645;
constexpr int SYSTEM_FREE_MEMORY = 648;
constexpr int SYSTEM_SCREEN_RESOLUTION = 659;
constexpr int SYSTEM_RENDER_VERSION = 709;

// ---- library content (the library issues); 720: the library has songs ----
constexpr int LIBRARY_HAS_MUSIC = 720;
constexpr int LIBRARY_HAS_MOVIES = 721;
constexpr int LIBRARY_HAS_TVSHOWS = 722;
constexpr int LIBRARY_HAS_MUSICVIDEOS = 723;
constexpr int LIBRARY_HAS_VIDEO = 724;
constexpr int LIBRARY_IS_SCANNING = 725;

// ---- weather, network, add-ons, visualisation (later issues) ----
constexpr int WEATHER_CONDITIONS = 800;
constexpr int WEATHER_TEMPERATURE = 801;
constexpr int WEATHER_LOCATION = 802;
constexpr int WEATHER_IS_FETCHED = 803;
constexpr int WEATHER_CONDITIONS_ICON = 804;
constexpr int NETWORK_IP_ADDRESS = 850;
constexpr int NETWORK_MAC_ADDRESS = 851;
constexpr int NETWORK_IS_DHCP = 852;
constexpr int NETWORK_LINK_STATE = 853;
constexpr int NETWORK_SUBNET_MASK = 854;
constexpr int NETWORK_GATEWAY_ADDRESS = 855;
constexpr int NETWORK_DNS1_ADDRESS = 856;
constexpr int NETWORK_DNS2_ADDRESS = 857;
constexpr int ADDON_SETTING_STRING = 860;
constexpr int ADDON_IS_ENABLED = 861;
constexpr int VISUALISATION_LOCKED = 870;
constexpr int VISUALISATION_PRESET = 871;
constexpr int VISUALISATION_NAME = 872;
constexpr int VISUALISATION_ENABLED = 873;

// ---- pictures: the current slide (900-904) and its picture tag (905-980) ----
constexpr int SLIDESHOW_LABELS_START = 900;
constexpr int SLIDESHOW_LABELS_END = 980;
constexpr int SLIDESHOW_IS_ACTIVE = 990;
constexpr int SLIDESHOW_IS_PAUSED = 991;
constexpr int SLIDESHOW_IS_RANDOM = 992;

// ---- PVR: the ids the PVR GUI info answers ----
constexpr int PVR_CONDITIONS_START = 1100;
constexpr int PVR_CONDITIONS_END = 1112;
constexpr int PVR_LABELS_START = 1200;
constexpr int PVR_LABELS_END = 1242;

// ---- audio DSP: the running stream chain, answered by the DSP manager ----
constexpr int ADSP_IS_ACTIVE = 1300;
constexpr int ADSP_HAS_INPUT_RESAMPLE = 1301;
constexpr int ADSP_HAS_PRE_PROCESS = 1302;
constexpr int ADSP_HAS_MASTER_PROCESS = 1303;
constexpr int ADSP_HAS_POST_PROCESS = 1304;
constexpr int ADSP_HAS_OUTPUT_RESAMPLE = 1305;
constexpr int ADSP_MASTER_ACTIVE = 1306;
constexpr int ADSP_CONDITIONS_START = ADSP_IS_ACTIVE;
constexpr int ADSP_CONDITIONS_END = ADSP_MASTER_ACTIVE;
constexpr int ADSP_ACTIVE_STREAM_TYPE = 1350;
constexpr int ADSP_DETECTED_STREAM_TYPE = 1351;
constexpr int ADSP_MASTER_NAME = 1357;
constexpr int ADSP_MASTER_INFO = 1358;
constexpr int ADSP_MASTER_OWN_ICON = 1359;
constexpr int ADSP_MASTER_OVERRIDE_ICON = 1360;
constexpr int ADSP_LABELS_START = ADSP_ACTIVE_STREAM_TYPE;
constexpr int ADSP_LABELS_END = ADSP_MASTER_OVERRIDE_ICON;

// ---- list items: the item's own values, asked of a list item ----
constexpr int LISTITEM_START = 35000;
constexpr int LISTITEM_LABEL = 35001;
constexpr int LISTITEM_LABEL2 = 35002;
constexpr int LISTITEM_ICON = 35003;
constexpr int LISTITEM_THUMB = 35004;
constexpr int LISTITEM_PATH = 35005;
constexpr int LISTITEM_FILENAME = 35006;
constexpr int LISTITEM_PROPERTY = 35007;
constexpr int LISTITEM_ART = 35008;
constexpr int LISTITEM_IS_FOLDER = 35009;
constexpr int LISTITEM_IS_SELECTED = 35010;
constexpr int LISTITEM_FILENAME_AND_PATH = 35011;
constexpr int LISTITEM_IS_PLAYING = 35012;
// What the item's video or music tag holds.
constexpr int LISTITEM_YEAR = 35013;
constexpr int LISTITEM_GENRE = 35014;
constexpr int LISTITEM_DIRECTOR = 35015;
constexpr int LISTITEM_DURATION = 35016;
constexpr int LISTITEM_RATING = 35017;
constexpr int LISTITEM_CAST = 35018;
constexpr int LISTITEM_ARTIST = 35019;
constexpr int LISTITEM_TRACKNUMBER = 35020;
// An episode's place: its show, season and number, and the day it aired.
constexpr int LISTITEM_TVSHOWTITLE = 35021;
constexpr int LISTITEM_SEASON = 35022;
constexpr int LISTITEM_EPISODE = 35023;
constexpr int LISTITEM_AIRED = 35024;
// A video the user has played to its end at least once.
constexpr int LISTITEM_IS_WATCHED = 35025;
constexpr int LISTITEM_END = 35999;

// ---- skin variables, in registration order ----
constexpr int SKIN_VARIABLE_START = 36201;
constexpr int SKIN_VARIABLE_END = 36999;

// ---- infos with parameters, registered as skins name them ----
constexpr int MULTI_INFO_START = 40000;

// The list-item prefixes' flags for a container's GetListItem.
constexpr unsigned int INFOFLAG_LISTITEM_WRAP = 0x2000000;
constexpr unsigned int INFOFLAG_LISTITEM_POSITION = 0x4000000;
constexpr unsigned int INFOFLAG_LISTITEM_ABSOLUTE = 0x8000000;
constexpr unsigned int INFOFLAG_LISTITEM_NOWRAP = 0;

} // namespace GUIINFO
