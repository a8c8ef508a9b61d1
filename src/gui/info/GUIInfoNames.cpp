// Info names to ids: the name tables of every group and the parsing of
// names with parameters.

#include "core/Log.h"
#include "core/TextUtils.h"
#include "gui/InfoLabelText.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/info/GUIInfoPVRServices.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/SlideshowInfoNames.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "settings/SkinSettings.h"

#include <cstdlib>
#include <string_view>

using namespace GUIINFO;

namespace
{

// Groups answered once their subsystems exist; the names keep their ids.
constexpr InfoName PlayerLabels[] = {
    {"hasmedia", PLAYER_HAS_MEDIA},
    {"hasaudio", PLAYER_HAS_AUDIO},
    {"hasvideo", PLAYER_HAS_VIDEO},
    {"playing", PLAYER_PLAYING},
    {"paused", PLAYER_PAUSED},
    {"rewinding", PLAYER_REWINDING},
    {"forwarding", PLAYER_FORWARDING},
    {"caching", PLAYER_CACHING},
    {"seeking", PLAYER_SEEKING},
    {"showtime", PLAYER_SHOWTIME},
    {"showcodec", PLAYER_SHOWCODEC},
    {"showinfo", PLAYER_SHOWINFO},
    {"displayafterseek", PLAYER_DISPLAY_AFTER_SEEK},
    {"muted", PLAYER_MUTED},
    {"time", PLAYER_TIME},
    {"duration", PLAYER_DURATION},
    {"timeremaining", PLAYER_TIME_REMAINING},
    {"title", PLAYER_TITLE},
    {"filenameandpath", PLAYER_FILEPATH},
    {"progress", PLAYER_PROGRESS},
    {"volume", PLAYER_VOLUME},
    {"speed", PLAYER_SPEED},
    {"cachelevel", PLAYER_CACHELEVEL},
    {"chapter", PLAYER_CHAPTER},
    {"chaptercount", PLAYER_CHAPTERCOUNT},
    {"hasduration", PLAYER_HAS_DURATION},
};

// Titles, times and durations occur in several groups under the same name but with different ids,
// so a name is only unique inside its group: "musicplayer.title" and "videoplayer.title" give two
// ids.
constexpr InfoName MusicPlayerLabels[] = {
    {"title", MUSICPLAYER_TITLE},
    {"album", MUSICPLAYER_ALBUM},
    {"artist", MUSICPLAYER_ARTIST},
    {"genre", MUSICPLAYER_GENRE},
    {"year", MUSICPLAYER_YEAR},
    {"duration", MUSICPLAYER_DURATION},
    {"tracknumber", MUSICPLAYER_TRACK_NUMBER},
    {"time", MUSICPLAYER_TIME},
    {"timeremaining", MUSICPLAYER_TIME_REMAINING},
    {"codec", MUSICPLAYER_CODEC},
    {"bitrate", MUSICPLAYER_BITRATE},
    {"channels", MUSICPLAYER_CHANNELS},
    {"samplerate", MUSICPLAYER_SAMPLERATE},
    {"cover", MUSICPLAYER_COVER},
};

constexpr InfoName VideoPlayerLabels[] = {
    {"title", VIDEOPLAYER_TITLE},
    {"genre", VIDEOPLAYER_GENRE},
    {"director", VIDEOPLAYER_DIRECTOR},
    {"year", VIDEOPLAYER_YEAR},
    {"time", VIDEOPLAYER_TIME},
    {"duration", VIDEOPLAYER_DURATION},
    {"timeremaining", VIDEOPLAYER_TIME_REMAINING},
    {"videocodec", VIDEOPLAYER_VIDEO_CODEC},
    {"videoresolution", VIDEOPLAYER_VIDEO_RESOLUTION},
    {"videoaspect", VIDEOPLAYER_VIDEO_ASPECT},
    {"audiocodec", VIDEOPLAYER_AUDIO_CODEC},
    {"audiochannels", VIDEOPLAYER_AUDIO_CHANNELS},
    {"audiolanguage", VIDEOPLAYER_AUDIO_LANG},
    {"subtitleslanguage", VIDEOPLAYER_SUBTITLES_LANG},
    {"subtitlescodec", VIDEOPLAYER_SUBTITLES_CODEC},
    {"cover", VIDEOPLAYER_COVER},
    {"stereoscopicmode", VIDEOPLAYER_STEREOSCOPIC_MODE},
    {"isstereoscopic", VIDEOPLAYER_IS_STEREOSCOPIC},
    {"hassubtitles", VIDEOPLAYER_HAS_SUBTITLES},
};

// These are looked up by the parameter of library.hascontent, not by the name after the dot, which
// is why the table stands outside PendingGroups and Translate searches it directly.
constexpr InfoName LibraryContent[] = {
    {"music", LIBRARY_HAS_MUSIC},     {"movies", LIBRARY_HAS_MOVIES},
    {"tvshows", LIBRARY_HAS_TVSHOWS}, {"musicvideos", LIBRARY_HAS_MUSICVIDEOS},
    {"video", LIBRARY_HAS_VIDEO},
};

// AnsweredHere tests the weather ids as a range from WEATHER_CONDITIONS to
// WEATHER_CONDITIONS_ICON. A new entry whose id falls outside that range would be logged as
// waiting for its subsystem.
constexpr InfoName WeatherLabels[] = {
    {"conditions", WEATHER_CONDITIONS},
    {"temperature", WEATHER_TEMPERATURE},
    {"location", WEATHER_LOCATION},
    {"isfetched", WEATHER_IS_FETCHED},
    {"conditionsicon", WEATHER_CONDITIONS_ICON},
};

constexpr InfoName NetworkLabels[] = {
    {"ipaddress", NETWORK_IP_ADDRESS},     {"macaddress", NETWORK_MAC_ADDRESS},
    {"isdhcp", NETWORK_IS_DHCP},           {"linkstate", NETWORK_LINK_STATE},
    {"subnetmask", NETWORK_SUBNET_MASK},   {"gatewayaddress", NETWORK_GATEWAY_ADDRESS},
    {"dns1address", NETWORK_DNS1_ADDRESS}, {"dns2address", NETWORK_DNS2_ADDRESS},
};

constexpr InfoName VisualisationLabels[] = {
    {"locked", VISUALISATION_LOCKED},
    {"preset", VISUALISATION_PRESET},
    {"name", VISUALISATION_NAME},
    {"enabled", VISUALISATION_ENABLED},
};

// Translate searches this table itself and returns the id as found, so these names do not pass
// through Pending and leave no log line.
constexpr InfoName AdspLabels[] = {
    {"isactive", ADSP_IS_ACTIVE},
    {"hasinputresample", ADSP_HAS_INPUT_RESAMPLE},
    {"haspreprocess", ADSP_HAS_PRE_PROCESS},
    {"hasmasterprocess", ADSP_HAS_MASTER_PROCESS},
    {"haspostprocess", ADSP_HAS_POST_PROCESS},
    {"hasoutputresample", ADSP_HAS_OUTPUT_RESAMPLE},
    {"masteractive", ADSP_MASTER_ACTIVE},
    {"activestreamtype", ADSP_ACTIVE_STREAM_TYPE},
    {"detectedstreamtype", ADSP_DETECTED_STREAM_TYPE},
    {"mastername", ADSP_MASTER_NAME},
    {"masterinfo", ADSP_MASTER_INFO},
    {"masterownicon", ADSP_MASTER_OWN_ICON},
    {"masteroverrideicon", ADSP_MASTER_OVERRIDE_ICON},
};

// The slideshow's own state; its picture labels are shared with the tag.
constexpr InfoName SlideshowLabels[] = {
    {"isactive", SLIDESHOW_IS_ACTIVE},
    {"ispaused", SLIDESHOW_IS_PAUSED},
    {"israndom", SLIDESHOW_IS_RANDOM},
};

// The ids form two unbroken runs, 1100 to 1112 and 1200 to 1242, written as plain numbers.
// AnsweredHere checks PVR ids by range, so an id added here must stay within the PVR_CONDITIONS or
// PVR_LABELS bounds to be treated like its neighbours.
constexpr InfoName PvrLabels[] = {
    {"isrecording", 1100},
    {"hastimer", 1101},
    {"hasnonrecordingtimer", 1102},
    {"hasepg", 1103},
    {"hastxt", 1104},
    {"hasdirector", 1105},
    {"isplayingtv", 1106},
    {"isplayingradio", 1107},
    {"isplayingrecording", 1108},
    {"actstreamisencrypted", 1109},
    {"hastvchannels", 1110},
    {"hasradiochannels", 1111},
    {"istimeshift", 1112},
    {"nextrecordingchannel", 1200},
    {"nextrecordingchannelicon", 1201},
    {"nextrecordingdatetime", 1202},
    {"nextrecordingtitle", 1203},
    {"nowrecordingchannel", 1204},
    {"nowrecordingchannelicon", 1205},
    {"nowrecordingdatetime", 1206},
    {"nowrecordingtitle", 1207},
    {"backendname", 1208},
    {"backendversion", 1209},
    {"backendhost", 1210},
    {"backenddiskspace", 1211},
    {"backendchannels", 1212},
    {"backendtimers", 1213},
    {"backendrecordings", 1214},
    {"backenddeletedrecordings", 1215},
    {"backendnumber", 1216},
    {"totaldiscspace", 1217},
    {"nexttimer", 1218},
    {"duration", 1219},
    {"time", 1220},
    {"progress", 1221},
    {"actstreamclient", 1222},
    {"actstreamdevice", 1223},
    {"actstreamstatus", 1224},
    {"actstreamsignal", 1225},
    {"actstreamsnr", 1226},
    {"actstreamprogrsignal", 1227},
    {"actstreamprogrsnr", 1228},
    {"actstreamber", 1229},
    {"actstreamunc", 1230},
    {"actstreamvideobitrate", 1231},
    {"actstreamaudiobitrate", 1232},
    {"actstreamdolbybitrate", 1233},
    {"actstreamencryptionname", 1234},
    {"actstreamservicename", 1235},
    {"actstreammux", 1236},
    {"actstreamprovidername", 1237},
    {"backenddiskspaceprogr", 1238},
    {"timeshiftstart", 1239},
    {"timeshiftend", 1240},
    {"timeshiftcur", 1241},
    {"timeshiftprogress", 1242},
};

constexpr InfoName AddonLabels[] = {
    {"setting", ADDON_SETTING_STRING},
    {"isenabled", ADDON_IS_ENABLED},
};

// One group name with the half-open range of its table. Pointers are used because the tables
// differ in length and so in array type, and could not otherwise sit in one array.
struct PendingGroup
{
  std::string_view group;
  const InfoName* begin;
  const InfoName* end;
};

// The compiler deduces N from the table, so the end pointer follows when entries are added or
// removed. The result points into the table, which therefore has to outlive it; the tables at
// namespace scope do.
template<std::size_t N>
constexpr PendingGroup Group(std::string_view name, const InfoName (&table)[N])
{
  return {name, table, table + N};
}

// A group may be listed more than once, as "slideshow" is. TranslatePending walks the whole array
// and the last match wins, so a name found in both slideshow tables would get its id from
// SlideshowLabels. Groups that Translate handles itself, such as system or container, are not
// needed here.
constexpr PendingGroup PendingGroups[] = {
    Group("player", PlayerLabels),
    Group("musicplayer", MusicPlayerLabels),
    Group("videoplayer", VideoPlayerLabels),
    Group("weather", WeatherLabels),
    Group("network", NetworkLabels),
    Group("visualisation", VisualisationLabels),
    Group("slideshow", SlideshowPictureLabels),
    Group("slideshow", SlideshowLabels),
    Group("pvr", PvrLabels),
    Group("addon", AddonLabels),
};

// Answered here although they sit in the groups of later subsystems.
bool AnsweredHere(int id)
{
  // An id accepted here is returned without the "waits for its subsystem" log line. The weather
  // and PVR tests are ranges and rely on the order of the id values: renumbering an id can move it
  // in or out without any change here.
  return id == PLAYER_SHOWINFO || id == PLAYER_SHOWCODEC || id == PLAYER_DISPLAY_AFTER_SEEK ||
         CGUIInfoManager::IsPlayerStateInfo(id) ||
         (id >= WEATHER_CONDITIONS && id <= WEATHER_CONDITIONS_ICON) ||
         (id >= PVR_CONDITIONS_START && id <= PVR_CONDITIONS_END) ||
         (id >= PVR_LABELS_START && id <= PVR_LABELS_END);
}

// "internetstate" is reached through the system group although its id is a network one. Only the
// ids of time and date accept a parameter, which TranslateSystem enforces.
constexpr InfoName SystemLabels[] = {
    {"time", SYSTEM_TIME},
    {"date", SYSTEM_DATE},
    {"currentwindow", SYSTEM_CURRENT_WINDOW},
    {"currentcontrol", SYSTEM_CURRENT_CONTROL},
    {"hasmodaldialog", SYSTEM_HAS_MODAL_DIALOG},
    {"fps", SYSTEM_FPS},
    {"screenwidth", SYSTEM_SCREEN_WIDTH},
    {"screenheight", SYSTEM_SCREEN_HEIGHT},
    {"screenmode", SYSTEM_SCREEN_MODE},
    {"freememory", SYSTEM_FREE_MEMORY},
    {"screenresolution", SYSTEM_SCREEN_RESOLUTION},
    {"osversioninfo", SYSTEM_OS_VERSION_INFO},
    {"uptime", SYSTEM_UPTIME},
    {"totaluptime", SYSTEM_TOTALUPTIME},
    {"batterylevel", SYSTEM_BATTERY_LEVEL},
    {"internetstate", NETWORK_IS_CONNECTED},
    {"videoencoderinfo", SYSTEM_VIDEO_ENCODER_INFO},
    {"cputemperature", SYSTEM_CPU_TEMPERATURE},
    {"cpufrequency", SYSTEM_CPUFREQUENCY},
    {"cpuusage", SYSTEM_CPU_USAGE},
};

constexpr InfoName ContainerInfos[] = {
    {"hasparent", CONTAINER_HAS_PARENT_ITEM},
    {"onnext", CONTAINER_ON_NEXT},
    {"onprevious", CONTAINER_ON_PREVIOUS},
    {"onscrollnext", CONTAINER_ON_SCROLL_NEXT},
    {"onscrollprevious", CONTAINER_ON_SCROLL_PREVIOUS},
    {"hasfocus", CONTAINER_HAS_FOCUS},
    {"isupdating", CONTAINER_IS_UPDATING},
    {"scrolling", CONTAINER_SCROLLING},
    {"numitems", CONTAINER_NUM_ITEMS},
    {"currentitem", CONTAINER_CURRENT_ITEM},
    {"row", CONTAINER_ROW},
    {"column", CONTAINER_COLUMN},
    {"position", CONTAINER_POSITION},
    {"hasnext", CONTAINER_HAS_NEXT},
    {"hasprevious", CONTAINER_HAS_PREVIOUS},
    {"subitem", CONTAINER_SUBITEM},
    {"numpages", CONTAINER_NUM_PAGES},
    {"currentpage", CONTAINER_CURRENT_PAGE},
};

// A spelling of the list item prefix and the flag that tells how its offset is to be applied. The
// flag is stored with the registered info, so the same property and offset under two prefixes
// become two infos.
struct ListItemPrefix
{
  std::string_view name;
  unsigned int flags;
};

constexpr ListItemPrefix ListItemPrefixes[] = {
    {"listitem", INFOFLAG_LISTITEM_WRAP},
    {"listitemposition", INFOFLAG_LISTITEM_POSITION},
    {"listitemabsolute", INFOFLAG_LISTITEM_ABSOLUTE},
    {"listitemnowrap", INFOFLAG_LISTITEM_NOWRAP},
};

// Names allowed after a list item prefix, whether it stands first or follows "container". An entry
// that needs a text parameter must also be added to TakesKey, or TranslateListItem refuses the
// parameter.
constexpr InfoName ListItemLabels[] = {
    {"label", LISTITEM_LABEL},
    {"label2", LISTITEM_LABEL2},
    {"icon", LISTITEM_ICON},
    {"thumb", LISTITEM_THUMB},
    {"path", LISTITEM_PATH},
    {"filename", LISTITEM_FILENAME},
    {"filenameandpath", LISTITEM_FILENAME_AND_PATH},
    {"property", LISTITEM_PROPERTY},
    {"art", LISTITEM_ART},
    {"isfolder", LISTITEM_IS_FOLDER},
    {"isselected", LISTITEM_IS_SELECTED},
    {"isplaying", LISTITEM_IS_PLAYING},
    {"iswatched", LISTITEM_IS_WATCHED},
    {"year", LISTITEM_YEAR},
    {"genre", LISTITEM_GENRE},
    {"director", LISTITEM_DIRECTOR},
    {"duration", LISTITEM_DURATION},
    {"rating", LISTITEM_RATING},
    {"cast", LISTITEM_CAST},
    {"artist", LISTITEM_ARTIST},
    {"tracknumber", LISTITEM_TRACKNUMBER},
    {"tvshowtitle", LISTITEM_TVSHOWTITLE},
    {"season", LISTITEM_SEASON},
    {"episode", LISTITEM_EPISODE},
    {"aired", LISTITEM_AIRED},
};

// Infos whose parameter is a key, not a further name.
bool TakesKey(int id)
{
  return id == LISTITEM_PROPERTY || id == LISTITEM_ART;
}

// The result 0 means "not found" to every caller, so no table entry may use 0 as its id. The
// comparison is exact; it works for any spelling by the user only because Split has already put
// the names in lower case.
template<std::size_t N>
int Find(const InfoName (&table)[N], const std::string& name)
{
  for (const InfoName& entry : table)
  {
    if (entry.name == name)
      return entry.id;
  }
  return 0;
}

// The pointer refers to an entry of the constant table, so it stays valid and must not be freed.
// Null simply means that the name is no list item prefix.
const ListItemPrefix* FindPrefix(const std::string& name)
{
  for (const ListItemPrefix& prefix : ListItemPrefixes)
  {
    if (prefix.name == name)
      return &prefix;
  }
  return nullptr;
}

// Reads a whole decimal number and leaves value untouched on failure, so callers keep their
// default. "-5" gives -5, while "12a" is refused because strtol stops at the "a".
bool ReadInt(const std::string& text, int& value)
{
  // For an empty text strtol would stop at once on the terminating zero, and the check below would
  // take that for a valid 0. This is also what refuses empty parentheses, as in
  // "listitem().label".
  if (text.empty())
    return false;
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  // The range is checked while the number is still a long, so the cast to int cannot change it. An
  // overflowing text is refused too, since strtol then returns the largest or smallest long, which
  // lies outside these limits.
  if (*end != '\0' || number < -1000000000L || number > 1000000000L)
    return false;
  value = static_cast<int>(number);
  return true;
}

// A window by id or by name; 9999 when neither.
int WindowId(const std::string& text)
{
  return CButtonTranslator::TranslateWindow(text);
}

} // namespace

// Cuts a name at its dots and collects the parameters of each piece. Dots, commas and parentheses
// inside a parameter stay in its text, so it can be a complete name itself.
// "string.isequal(container.property(a,b),x)" gives "string" without parameters and "isequal" with
// "container.property(a,b)" and "x". Names are trimmed and lowered; parameters are trimmed but
// keep their case. An empty text still succeeds, with one segment of empty name.
bool CGUIInfoManager::Split(const std::string& text, std::vector<Segment>& segments)
{
  segments.clear();
  Segment segment;
  std::string current;
  std::string param;
  int depth = 0;
  // Closes the current parameter and reports false if it is too long even after trimming. It also
  // runs for empty ones, so "f()" has one empty parameter and "f(a,)" has two; callers that need a
  // value must test for emptiness as well as for the count.
  const auto endParam = [&] {
    TextUtils::Trim(param);
    if (param.size() > MaxParameterLength)
      return false;
    segment.params.push_back(param);
    param.clear();
    return true;
  };
  for (const char c : text)
  {
    if (depth == 0)
    {
      if (c == '(')
      {
        depth = 1;
        continue;
      }
      if (c == '.')
      {
        TextUtils::Trim(current);
        TextUtils::ToLower(current);
        segment.name = current;
        segments.push_back(std::move(segment));
        // The segment was moved into the vector, so it is replaced by a new one before the next
        // name starts; otherwise it could not be relied on to be without old parameters.
        segment = Segment();
        current.clear();
        continue;
      }
      current += c;
      continue;
    }
    // An inner "(" is counted and kept as text. For ")" the depth is lowered inside the condition:
    // only the one that brings it to 0 ends the parameter, and an inner one falls through to be
    // appended below.
    if (c == '(')
      ++depth;
    else if (c == ')' && --depth == 0)
    {
      if (!endParam())
        return false;
      continue;
    }
    else if (c == ',' && depth == 1)
    {
      if (!endParam())
        return false;
      continue;
    }
    param += c;
  }
  // A parenthesis was left open, so the last parameter has no end and the whole name is refused.
  if (depth != 0)
    return false;
  TextUtils::Trim(current);
  TextUtils::ToLower(current);
  segment.name = current;
  segments.push_back(std::move(segment));
  return true;
}

int CGUIInfoManager::TranslateString(const std::string& text)
{
  std::string expanded = CInfoLabelText::ExpandLocalize(text);
  // "$INFO[name]" as the whole text names its one info.
  TextUtils::Trim(expanded);
  // The prefix has 6 characters and the closing bracket 1, hence the 7. "$INFO[system.time]" has
  // 18 characters, and substr(6, 11) leaves "system.time". Since the prefix does not end in "]", a
  // text passing both tests has at least 7 characters and the subtraction cannot go below 0.
  if (TextUtils::StartsWithNoCase(expanded, "$info[") && TextUtils::EndsWith(expanded, "]"))
    expanded = expanded.substr(6, expanded.size() - 7);
  return TranslateSingleString(expanded);
}

// For callers that do not need to know whether the info depends on the list item it is asked for.
int CGUIInfoManager::TranslateSingleString(const std::string& text)
{
  bool listItemDependent = false;
  return TranslateSingleString(text, listItemDependent);
}

int CGUIInfoManager::TranslateSingleString(const std::string& text, bool& listItemDependent)
{
  // Cleared here because the functions below only ever set the flag; a value left over from an
  // earlier call would otherwise survive.
  listItemDependent = false;
  return Translate(text, listItemDependent, 0);
}

// Picks the translator by the first segment. The result is 0 for anything not understood,
// otherwise a plain id from the tables or one handed out by AddMultiInfo. The nesting is 0 for a
// name from outside and grows by 1 for each operand that TranslateTest sends back here.
int CGUIInfoManager::Translate(const std::string& text, bool& listItemDependent, int nesting)
{
  // TranslateTest and this function call each other, so the limit on nesting is what bounds the
  // depth of the recursion for a text made of tests within tests.
  if (text.size() > MaxNameLength || nesting > MaxNesting)
  {
    CLog::Log(LOGWARNING, "Info name refused: too long or nested too deep: %s",
              LogText(text).c_str());
    return 0;
  }
  std::vector<Segment> segments;
  if (!Split(text, segments) || segments.empty() || segments[0].name.empty())
    return 0;

  const Segment& first = segments[0];
  // The later branches read segments[1] or pass the list to functions that do, so names of one
  // piece must be dealt with before them.
  if (segments.size() == 1)
  {
    if (first.name == "true")
      return SYSTEM_ALWAYS_TRUE;
    if (first.name == "false")
      return SYSTEM_ALWAYS_FALSE;
    return 0;
  }

  // "listitem.label" reads the item at hand and is passed on with container -1.
  // "listitem(2).label" becomes container 0, offset 2 and the wrap flag. The other prefixes take
  // the second way even without a number, with offset 0, because their flag would be lost in a
  // plain id.
  if (FindPrefix(first.name) != nullptr)
  {
    const ListItemPrefix& prefix = *FindPrefix(first.name);
    int offset = 0;
    if (!first.params.empty() && !ReadInt(first.params[0], offset))
      return 0;
    if (segments.size() != 2)
      return 0;
    // Without an offset the info reads the item it is asked for.
    if (first.params.empty() && first.name == "listitem")
      return TranslateListItem(segments[1], -1, 0, 0, listItemDependent);
    return TranslateListItem(segments[1], 0, offset, prefix.flags, listItemDependent);
  }
  if (first.name == "container")
    return TranslateContainer(segments, listItemDependent);
  if (first.name == "window")
    return TranslateWindow(segments);
  if (first.name == "control")
    return TranslateControl(segments);
  if (first.name == "skin")
    return TranslateSkin(segments);
  if (first.name == "system")
    return TranslateSystem(segments);
  if (first.name == "string" || first.name == "integer")
    return TranslateTest(segments, listItemDependent, nesting);
  if (first.name == "adsp" && segments.size() == 2)
    return Find(AdspLabels, segments[1].name);
  // Content other than music is returned at once, and so is the 0 of an unknown content. Only
  // music and the scanning state are noted as pending.
  if (first.name == "library" && segments.size() == 2)
  {
    const Segment& name = segments[1];
    if (name.name == "hascontent" && name.params.size() == 1)
    {
      std::string content = name.params[0];
      TextUtils::ToLower(content);
      const int id = Find(LibraryContent, content);
      if (id != LIBRARY_HAS_MUSIC)
        return id;
      return Pending("library.hascontent(" + content + ")", id);
    }
    if (name.name == "isscanning")
      return Pending("library.isscanning", LIBRARY_IS_SCANNING);
    return 0;
  }
  if (segments.size() == 2)
    return TranslatePending(first.name, segments[1].name);
  return 0;
}

// Looks the name up in the tables of its group. The search goes on after a match because a group
// can have several tables, and a later one takes precedence.
int CGUIInfoManager::TranslatePending(const std::string& group, const std::string& name)
{
  int id = 0;
  for (const PendingGroup& pending : PendingGroups)
  {
    if (pending.group != group)
      continue;
    for (const InfoName* entry = pending.begin; entry != pending.end; ++entry)
    {
      if (entry->name == name)
        id = entry->id;
    }
  }
  // Unknown names leave here with 0 before Pending, so a misspelt name is not logged as one that
  // is merely waiting.
  if (id == 0 || AnsweredHere(id))
    return id;
  return Pending(group + "." + name, id);
}

int CGUIInfoManager::Pending(const std::string& name, int id)
{
  // Its subsystem answers later; until then it is empty and false.
  CScopedLock lock(m_critInfo);
  // insert reports whether the name is new, which limits the message to one per name however often
  // a skin uses it. The lock guards the set of names already logged.
  if (m_pendingLogged.insert(name).second)
    CLog::Log(LOGDEBUG, "Info %s waits for its subsystem: empty until then", name.c_str());
  return id;
}

// A negative container stands for the item the info is asked for; 0 or more names a container and
// uses offset and flags. Property and art need exactly one non-empty key, and the other labels
// take no parameter, so "listitem.label(x)" gives 0.
int CGUIInfoManager::TranslateListItem(const Segment& property, int container, int offset,
                                       unsigned int flags, bool& listItemDependent)
{
  const int id = Find(ListItemLabels, property.name);
  if (id == 0)
    return 0;
  std::string key;
  if (TakesKey(id))
  {
    if (property.params.size() != 1 || property.params[0].empty())
      return 0;
    key = property.params[0];
    TextUtils::ToLower(key);
  }
  else if (!property.params.empty())
    return 0;

  // The caller is told that the result changes with the item, and without a key the plain id is
  // enough. With a key the info is registered with a last value of 1, where the container form
  // below uses 0. This keeps "listitem.art(poster)" apart from the same art read through container
  // 0.
  if (container < 0)
  {
    listItemDependent = true;
    if (key.empty())
      return id;
    return AddMultiInfo(CGUIInfo(id, 0, 0, 0, key, 1));
  }
  return AddMultiInfo(CGUIInfo(id, container, offset, flags, key, 0));
}

// Handles "container" with or without a number; without one the container is 0.
// "container(50).listitem(1).label" is passed on as container 50, offset 1 and the wrap flag.
// Reading segments[1] relies on Translate having dealt with names of one piece.
int CGUIInfoManager::TranslateContainer(const std::vector<Segment>& segments,
                                        bool& listItemDependent)
{
  const Segment& first = segments[0];
  int container = 0;
  if (!first.params.empty() && !ReadInt(first.params[0], container))
    return 0;

  const Segment& second = segments[1];
  if (const ListItemPrefix* prefix = FindPrefix(second.name))
  {
    int offset = 0;
    if (!second.params.empty() && !ReadInt(second.params[0], offset))
      return 0;
    if (segments.size() != 3)
      return 0;
    return TranslateListItem(segments[2], container, offset, prefix->flags, listItemDependent);
  }
  if (segments.size() != 2)
    return 0;
  if (second.name == "property")
  {
    if (second.params.size() != 1 || second.params[0].empty())
      return 0;
    return AddMultiInfo(CGUIInfo(CONTAINER_PROPERTY, container, 0, 0, second.params[0]));
  }
  const int id = Find(ContainerInfos, second.name);
  if (id == 0)
    return 0;
  int data = 0;
  if (!second.params.empty() && !ReadInt(second.params[0], data))
    return 0;
  // Without container or number the plain id says it all and no entry is used up, so
  // "container.row" returns CONTAINER_ROW itself. "container(50).position(3)" needs both values
  // kept and is registered with 50 and 3.
  if (container == 0 && data == 0)
    return id;
  return AddMultiInfo(CGUIInfo(id, container, data));
}

int CGUIInfoManager::TranslateWindow(const std::vector<Segment>& segments)
{
  if (segments.size() != 2)
    return 0;
  const Segment& first = segments[0];
  const Segment& second = segments[1];

  if (second.name == "property")
  {
    if (second.params.size() != 1 || second.params[0].empty())
      return 0;
    // Stays 0 when no window is given, as in "window.property(x)". A window that is given but
    // unknown refuses the name, so the property is not looked up in some other window by mistake.
    int window = 0;
    if (!first.params.empty())
    {
      window = WindowId(first.params[0]);
      if (window == WindowInvalid)
        return 0;
    }
    std::string key = second.params[0];
    TextUtils::ToLower(key);
    return AddMultiInfo(CGUIInfo(WINDOW_PROPERTY, window, 0, 0, key));
  }

  static constexpr InfoName WindowTests[] = {
      {"isactive", WINDOW_IS_ACTIVE},   {"isvisible", WINDOW_IS_VISIBLE},
      {"istopmost", WINDOW_IS_TOPMOST}, {"next", WINDOW_NEXT},
      {"previous", WINDOW_PREVIOUS},
  };
  const int id = Find(WindowTests, second.name);
  // The tests name their window in the second piece, as in "window.isactive(home)". A parameter on
  // "window" itself belongs to the property form and is refused here.
  if (id == 0 || second.params.size() != 1 || !first.params.empty())
    return 0;
  const int window = WindowId(second.params[0]);
  if (window == WindowInvalid)
  {
    CLog::Log(LOGWARNING, "Unknown window in condition: %s", LogText(second.params[0]).c_str());
    return 0;
  }
  return AddMultiInfo(CGUIInfo(id, window));
}

int CGUIInfoManager::TranslateControl(const std::vector<Segment>& segments)
{
  if (segments.size() != 2)
    return 0;
  static constexpr InfoName ControlTests[] = {
      {"hasfocus", CONTROL_HAS_FOCUS},
      {"isvisible", CONTROL_IS_VISIBLE},
      {"isenabled", CONTROL_IS_ENABLED},
      {"getlabel", CONTROL_GET_LABEL},
  };
  const Segment& second = segments[1];
  const int id = Find(ControlTests, second.name);
  int control = 0;
  if (id == 0 || second.params.empty() || second.params.size() > 2 ||
      !ReadInt(second.params[0], control))
    return 0;
  int index = 0;
  // Only getlabel takes a second number. As index starts at 0, "control.getlabel(12)" and
  // "control.getlabel(12,0)" produce equal infos and share one id.
  if (second.params.size() == 2 && (id != CONTROL_GET_LABEL || !ReadInt(second.params[1], index)))
    return 0;
  return AddMultiInfo(CGUIInfo(id, control, index));
}

int CGUIInfoManager::TranslateSkin(const std::vector<Segment>& segments)
{
  if (segments.size() != 2)
    return 0;
  const Segment& second = segments[1];
  CSkinSettings& settings = CSkinSettings::GetInstance();
  if (second.name == "currenttheme")
    return SKIN_THEME;
  if (second.name == "currentcolourtheme")
    return SKIN_COLOUR_THEME;
  if (second.name == "font")
    return SKIN_FONT;
  // The three names above need no parameter and have to come first; everything from here on reads
  // params[0].
  if (second.params.empty() || second.params[0].empty())
    return 0;
  if (second.name == "hassetting")
    return AddMultiInfo(CGUIInfo(SKIN_BOOL, settings.TranslateBool(second.params[0])));
  if (second.name == "hastheme")
  {
    std::string theme = second.params[0];
    TextUtils::ToLower(theme);
    return AddMultiInfo(CGUIInfo(SKIN_HAS_THEME, 0, 0, 0, theme));
  }
  if (second.name == "string")
  {
    const int setting = settings.TranslateString(second.params[0]);
    // One parameter reads the setting, two compare it: "skin.string(view,List)" is registered as
    // SKIN_STRING_IS_EQUAL with the text "list". The count decides, so "skin.string(view,)" is a
    // comparison with an empty text.
    if (second.params.size() == 1)
      return AddMultiInfo(CGUIInfo(SKIN_STRING, setting));
    std::string value = second.params[1];
    TextUtils::ToLower(value);
    return AddMultiInfo(CGUIInfo(SKIN_STRING_IS_EQUAL, setting, 0, 0, value));
  }
  return 0;
}

int CGUIInfoManager::TranslateSystem(const std::vector<Segment>& segments)
{
  if (segments.size() != 2)
    return 0;
  const Segment& second = segments[1];
  const int id = Find(SystemLabels, second.name);
  if (id == 0)
    return 0;
  if (second.params.empty())
    return id;
  // Time and date take the format to show them in.
  if ((id != SYSTEM_TIME && id != SYSTEM_DATE) || second.params.size() != 1)
    return 0;
  // The format keeps the case it was written in, since Split lowers only names. Each different
  // format gets an id of its own.
  return AddMultiInfo(CGUIInfo(id, 0, 0, 0, second.params[0]));
}

// Builds a test on another info: the first operand is itself translated, and its id becomes the
// first value of the new info. "integer.isgreater(player.volume,50)" is stored as
// INTEGER_GREATER_THAN with PLAYER_VOLUME and 50. If an operand cannot be translated, the whole
// test gives 0.
int CGUIInfoManager::TranslateTest(const std::vector<Segment>& segments, bool& listItemDependent,
                                   int nesting)
{
  if (segments.size() != 2)
    return 0;
  const bool integer = segments[0].name == "integer";
  const Segment& test = segments[1];
  static constexpr InfoName StringTests[] = {
      {"isempty", STRING_IS_EMPTY},       {"isequal", STRING_IS_EQUAL},
      {"startswith", STRING_STARTS_WITH}, {"endswith", STRING_ENDS_WITH},
      {"contains", STRING_CONTAINS},
  };
  static constexpr InfoName IntegerTests[] = {
      {"isequal", INTEGER_IS_EQUAL},
      {"isgreater", INTEGER_GREATER_THAN},
      {"isgreaterorequal", INTEGER_GREATER_OR_EQUAL},
      {"isless", INTEGER_LESS_THAN},
      {"islessorequal", INTEGER_LESS_OR_EQUAL},
  };
  const int id = integer ? Find(IntegerTests, test.name) : Find(StringTests, test.name);
  if (id == 0 || test.params.empty())
    return 0;
  const std::size_t wanted = id == STRING_IS_EMPTY ? 1 : 2;
  if (test.params.size() != wanted)
    return 0;

  // Gathers the answer of the operands and is merged with |= only after a successful translation,
  // so a refused operand does not mark the caller's name as dependent.
  bool dependent = false;
  const int info = Translate(test.params[0], dependent, nesting + 1);
  if (info == 0)
    return 0;
  listItemDependent |= dependent;
  if (id == STRING_IS_EMPTY)
    return AddMultiInfo(CGUIInfo(id, info));

  // The second operand is a number or a text, or else an info to compare with.
  const std::string& operand = test.params[1];
  int number = 0;
  if (integer && ReadInt(operand, number))
    return AddMultiInfo(CGUIInfo(id, info, number));
  // The second operand of a string test is taken as literal text even when it looks like an info
  // name. Its lower case matters to the key as well: "Foo" and "foo" share one info.
  if (!integer)
  {
    std::string text = operand;
    TextUtils::ToLower(text);
    return AddMultiInfo(CGUIInfo(id, info, 0, 0, text));
  }
  // Reached only by an integer test whose operand is no number in range. 2000000000 exceeds the
  // limit of ReadInt, is then tried as a name, matches nothing and refuses the test.
  const int other = Translate(operand, dependent, nesting + 1);
  if (other == 0)
    return 0;
  listItemDependent |= dependent;
  return AddMultiInfo(CGUIInfo(id, info, 0, 0, {}, other));
}

// Registers an info with its parameters and returns its id; an equal info gets the id it was given
// before. All six values form the key, so a new field in CGUIInfo that changes the meaning must be
// added to it, or different infos would share an id.
int CGUIInfoManager::AddMultiInfo(const CGUIInfo& info)
{
  // Held over both the search and the insertion, so two threads asking for the same new info
  // cannot both add it.
  CScopedLock lock(m_critInfo);
  const auto key = std::make_tuple(info.m_info, info.m_data1, info.m_data2, info.m_flags,
                                   info.m_data3, info.m_data4);
  const auto found = m_multiInfoIds.find(key);
  if (found != m_multiInfoIds.end())
    return found->second;
  // Checked after the search, so infos already registered keep translating when the list is full
  // and only new ones are refused with 0.
  if (m_multiInfo.size() >= MaxMultiInfos)
  {
    CLog::Log(LOGERROR, "Too many infos with parameters: %s not registered",
              LogText(info.m_data3).c_str());
    return 0;
  }
  m_multiInfo.push_back(info);
  // The id encodes the position in m_multiInfo: the first entry gets MULTI_INFO_START, the third
  // MULTI_INFO_START + 2. Removing or reordering entries would make ids already handed out refer
  // to other infos.
  const int id = MULTI_INFO_START + static_cast<int>(m_multiInfo.size()) - 1;
  m_multiInfoIds.emplace(key, id);
  return id;
}
