/*
 * Answers the numbered questions a skin asks: conditions as booleans, labels and images as text,
 * and some values as integers. The id decides the route: skin variables, records with parameters,
 * list-item infos and the player, live TV and audio groups each have their own branch, and other
 * labels end in the system and machine readers. Facts from windows, player and weather come
 * through service tables fetched at the time of the question. Labels are kept per info and context
 * until ResetCache, which also marks the registered conditions dirty, so it has to run before
 * changed values can show. m_critInfo guards the registered conditions, the label cache, the
 * container moves and the lists of records and skin variables.
 */
#include "gui/info/GUIInfoManager.h"

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "audio/dsp/ActiveAEDSP.h"
#include "core/DateTime.h"
#include "core/DateTimeServices.h"
#include "core/FrameClock.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "gui/GraphicContext.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/info/GUIInfoPVRServices.h"
#include "gui/info/GUIInfoPlayerServices.h"
#include "gui/info/GUIInfoSystemLabels.h"
#include "gui/info/GUIInfoWeatherServices.h"
#include "gui/info/GUIInfoWindowServices.h"
#include "gui/info/InfoExpression.h"
#include "gui/info/SkinVariableString.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "items/FileItem.h"
#include "items/StreamDetails.h"
#include "jobs/services/CPUInfo.h"
#include "jobs/services/SysInfo.h"
#include "jobs/services/SysInfoServices.h"
#include "music/MusicInfoTag.h"
#include "paths/PathUtils.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SkinSettings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

using namespace GUIINFO;

namespace
{

// A pass woken for the minute comes a little after it, not just before.
constexpr unsigned int ClockLabelSlackMs = 5;
// Processor use is read from the system while it shows, this often.
constexpr unsigned int CpuUsageRefreshMs = 1000;

// Set from the player's threads, read by the GUI thread's frame.
std::atomic<bool> g_avInfoChanged{false};

// Null until GetInstance has run once. A manager built directly with its own clock is never
// entered here.
CGUIInfoManager*& CreatedInstance()
{
  static CGUIInfoManager* instance = nullptr;
  return instance;
}

// Both limits are markers outside the group, unlike the skin variable range below, whose first and
// last ids belong to it.
bool IsListItemInfo(int info)
{
  return info > LISTITEM_START && info < LISTITEM_END;
}

bool IsSkinVariable(int info)
{
  return info >= SKIN_VARIABLE_START && info <= SKIN_VARIABLE_END;
}

// Live TV's labels are read dozens of times a frame: the table is held by
// the reading thread until another is installed. Its slots never read it.
const GUIInfoPVRServices& PVRInfo()
{
  return CServiceStore<GUIInfoPVRServices>::HeldByThread();
}

// Before the settings are initialised every name reads as empty, so labels can be asked for during
// startup.
std::string Setting(const char* id)
{
  if (!CSettings::HasBeenInitialized())
    return std::string();
  return CSettings::Get().GetString(id);
}

// Reads the number at the start of a label and ignores what follows: "3/10" gives 3, while "min 3"
// fails. On failure the caller's value is left untouched.
bool ReadLabelInt(const std::string& text, int& value)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  // No digits leave end at the start of the text. The limits keep the number within int, and they
  // also refuse the extreme value strtol returns on overflow.
  if (end == text.c_str() || number < -1000000000L || number > 1000000000L)
    return false;
  value = static_cast<int>(number);
  return true;
}

template<typename Names>
std::string JoinNames(const Names& names, const std::string& separator)
{
  // The separator depends on the text so far, not on the position: {"", "A"} gives "A", while
  // {"A", "", "B"} keeps two separators in a row.
  std::string joined;
  for (const std::string& name : names)
    joined += (joined.empty() ? "" : separator) + name;
  return joined;
}

// What the item's video tag, else its music tag, holds for a list-item
// info; "" for an item without one, or a value the tag does not have.
std::string TagValue(const CFileItem& file, int info)
{
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // A video tag decides alone. An item that has one never falls through to its music tag, even for
  // an info such as the artist that this switch does not know.
  if (const CVideoInfoTag* video = file.GetVideoInfoTag())
  {
    switch (info)
    {
      case LISTITEM_YEAR:
        return video->m_iYear > 0 ? std::to_string(video->m_iYear) : std::string();
      case LISTITEM_GENRE:
        return JoinNames(video->m_genre, advanced.videoItemSeparator);
      case LISTITEM_DIRECTOR:
        return JoinNames(video->m_director, advanced.videoItemSeparator);
      case LISTITEM_DURATION:
      {
        const int seconds = video->GetDuration();
        if (seconds <= 0)
          return std::string();
        const std::string format = GetServices<LocalizedStringServices>()->getLocalizedString(
            14044);
        // Minutes are rounded up, so a short clip never shows 0: 60 seconds give (60 + 59) / 60 =
        // 1, and 61 seconds give 2.
        return TextUtils::Format(format.c_str(), (seconds + 59) / 60);
      }
      case LISTITEM_RATING:
        return video->m_fRating > 0.0f ? TextUtils::Format("%.1f", video->m_fRating)
                                       : std::string();
      // An episode's alone: a show or a film has no place in a season.
      case LISTITEM_TVSHOWTITLE:
        return video->m_type == "episode" ? video->GetShowTitle() : std::string();
      case LISTITEM_SEASON:
        // Season 0 is a valid season and is shown, whereas an episode number has to be above 0.
        return video->m_type == "episode" && video->GetSeason() >= 0
                   ? std::to_string(video->GetSeason())
                   : std::string();
      case LISTITEM_EPISODE:
        return video->m_type == "episode" && video->GetEpisode() > 0
                   ? std::to_string(video->GetEpisode())
                   : std::string();
      case LISTITEM_AIRED:
        return video->m_type == "episode" && video->GetFirstAired().IsValid()
                   ? video->GetFirstAired().GetAsLocalizedDate()
                   : std::string();
      case LISTITEM_CAST:
      {
        std::vector<std::string> names;
        for (const auto& member : video->GetCastEntries())
          names.push_back(member.name);
        return JoinNames(names, ", ");
      }
      default:
        return std::string();
    }
  }
  const MUSIC_INFO::CMusicInfoTag* music = file.GetMusicInfoTag();
  if (music == nullptr)
    return std::string();
  switch (info)
  {
    case LISTITEM_YEAR:
      return music->GetYear() > 0 ? std::to_string(music->GetYear()) : std::string();
    case LISTITEM_GENRE:
      return JoinNames(music->GetGenre(), advanced.musicItemSeparator);
    case LISTITEM_DURATION:
      return music->GetDuration() > 0
                 ? TextUtils::SecondsToTimeString(music->GetDuration(), TimeFormat::Automatic)
                 : std::string();
    case LISTITEM_ARTIST:
      // An artist's own record names no artist beside itself.
      if (music->GetType() == "artist")
        return std::string();
      return !music->GetArtistString().empty() ? music->GetArtistString()
                                               : music->GetAlbumArtistString();
    case LISTITEM_TRACKNUMBER:
      // Padded to two digits, so track 7 reads "07".
      return music->GetTrackNumber() > 0 ? TextUtils::Format("%02i", music->GetTrackNumber())
                                         : std::string();
    default:
      return std::string();
  }
}

} // namespace

// By default the frame rate and the seek display run on the frame clock; the other constructor
// takes any clock in its place.
CGUIInfoManager::CGUIInfoManager() : CGUIInfoManager([] { return CFrameClock::GetFrameTime(); }) {}

// m_self is a shared holder of a plain pointer to this manager, which Register hands to each
// condition; it does not own the manager. The current item starts as an empty one, so it is never
// null.
CGUIInfoManager::CGUIInfoManager(Clock clock)
    : m_clock(std::move(clock)), m_self(std::make_shared<CGUIInfoManager*>(this)),
      m_currentFile(std::make_unique<CFileItem>()), m_nextWindowId(WindowInvalid),
      m_prevWindowId(WindowInvalid)
{
  // A flag has three states: -1 not known yet, 0 no and 1 yes.
  for (std::atomic<int>& flag : m_libraryFlags)
    flag = -1;
}

CGUIInfoManager::~CGUIInfoManager()
{
  // Only the shared instance clears the pointer; the end of another manager leaves it reachable.
  if (CreatedInstance() == this)
    CreatedInstance() = nullptr;
}

CGUIInfoManager& CGUIInfoManager::GetInstance()
{
  static CGUIInfoManager manager;
  CreatedInstance() = &manager;
  return manager;
}

// Never builds the manager, unlike GetInstance, so callers have to expect null.
CGUIInfoManager* CGUIInfoManager::GetCreatedInstance()
{
  return CreatedInstance();
}

std::string CGUIInfoManager::LogText(const std::string& text)
{
  // Counted in bytes: a text of 200 is logged whole, one of 201 as its first 200 and three dots.
  constexpr std::size_t Shown = 200;
  if (text.size() <= Shown)
    return text;
  return text.substr(0, Shown) + "...";
}

// ---- messages ----

int CGUIInfoManager::GetMessageMask()
{
  return static_cast<int>(MIVO::MESSAGING::AppMsgMaskGuiInfoManager);
}

void CGUIInfoManager::OnApplicationMessage(MIVO::MESSAGING::AppMessage* message)
{
  if (message->dwMessage == AppMsgGetInfoBooleans)
  {
    // One answer is appended for each name, in the order of the names. The sender can match them
    // by position if its vector was empty.
    if (auto* values = static_cast<std::vector<bool>*>(message->lpVoid))
      for (const std::string& name : message->params)
        values->push_back(EvaluateBool(name));
    return;
  }
  if (message->dwMessage != AppMsgUpdateCurrentItem)
    return;
  // The message hands over its item: it is owned here from now on and freed on every way out. The
  // pointer in the message is then cleared so that the same item cannot be taken twice.
  std::unique_ptr<CFileItem> item(static_cast<CFileItem*>(message->lpVoid));
  message->lpVoid = nullptr;
  if (!item)
    return;
  // The item's own tags stand for the current song's or film's: every item
  // becomes the current item.
  SetCurrentItem(*item);
}

void CGUIInfoManager::SetCurrentItem(const CFileItem& item)
{
  // The copy is made and its tags are loaded before the lock is taken, so readers do not wait for
  // that work. Observers are told after the lock is released, when the new item is already in
  // place.
  auto current = std::make_unique<CFileItem>(item);
  // A song played by its path shows what its tags say.
  current->LoadMusicTag();
  {
    CScopedLock lock(m_critInfo);
    m_currentFile = std::move(current);
  }
  SetChanged();
  NotifyObservers(static_cast<ObservableMessage>(ObservableCurrentItem));
}

void CGUIInfoManager::ResetCurrentItem()
{
  // An empty item replaces the old one instead of null, because readers of m_currentFile
  // dereference it without a check. Observers are not told.
  CScopedLock lock(m_critInfo);
  m_currentFile = std::make_unique<CFileItem>();
}

// ---- conditions ----

INFO::InfoPtr CGUIInfoManager::Register(const std::string& expression, int context)
{
  std::string condition = expression;
  TextUtils::Trim(condition);
  // A blank expression has no condition; EvaluateBool reads the null pointer as false.
  if (condition.empty())
    return INFO::InfoPtr();

  CScopedLock lock(m_critInfo);
  // The key is the trimmed text with its context: " A " and "A" in one window share a condition,
  // while the same text in another window gets its own. Letter case is kept, so two spellings make
  // two entries.
  INFO::InfoPtr& slot = m_bools[{condition, context}];
  if (!slot)
    slot = std::make_shared<INFO::InfoExpression>(condition, context, m_self);
  return slot;
}

bool CGUIInfoManager::EvaluateBool(const std::string& expression, int context,
                                   const CGUIListItem* item)
{
  // Each new expression stays registered until Clear, so asking again finds the same condition
  // instead of parsing the text anew.
  const INFO::InfoPtr condition = Register(expression, context);
  return condition && condition->Get(item);
}

bool CGUIInfoManager::ConditionsChangedValues(const std::map<INFO::InfoPtr, bool>& conditions)
{
  // Compares the values the caller saved with those of now and stops at the first difference. Null
  // conditions are passed over, and no list item is involved.
  for (const auto& [condition, value] : conditions)
  {
    if (condition && condition->Get() != value)
      return true;
  }
  return false;
}

void CGUIInfoManager::ResetCache()
{
  CScopedLock lock(m_critInfo);
  // Container moves go along with the labels, so "on next" holds only until the next reset. Clock
  // labels and library flags stay, since they have their own rules for going stale.
  m_labelCache.clear();
  m_containerMoves.clear();
  for (const auto& [key, condition] : m_bools)
    condition->SetDirty();
}

void CGUIInfoManager::Clear()
{
  CScopedLock lock(m_critInfo);
  // The parameter records are not dropped here, so their ids stay valid. Skin variables are
  // destroyed: pointers from SkinVariable end with this call, and new variables are numbered from
  // the start of the range again.
  m_bools.clear();
  m_skinVariableStrings.clear();
  m_labelCache.clear();
  m_containerMoves.clear();
  // Day and month names go with the language, which a reload may change.
  m_clockLabels.clear();
  m_currentFile = std::make_unique<CFileItem>();
}

void CGUIInfoManager::SetContainerMoving(int id, int value)
{
  CScopedLock lock(m_critInfo);
  // The sign gives the direction and the size tells a step from a scroll, as ContainerMoving reads
  // it. A later value for the same container replaces the earlier one.
  m_containerMoves[id] = value;
}

bool CGUIInfoManager::ContainerMoving(int info, int container, int context) const
{
  // Container 0 stands for the focused one, which is looked up before the lock is taken.
  if (container == 0)
    container = GetServices<GUIInfoWindowServices>()->focusedContainer(context);
  int value = 0;
  {
    CScopedLock lock(m_critInfo);
    const auto found = m_containerMoves.find(container);
    // No entry since the last reset means the container has not moved, and every one of these
    // conditions is false.
    if (found == m_containerMoves.end())
      return false;
    value = found->second;
  }
  switch (info)
  {
    case CONTAINER_ON_NEXT:
      // A scroll also counts as a move: 2 satisfies both "next" and "scroll next", while 1
      // satisfies only "next". The negative values mirror this.
      return value >= 1;
    case CONTAINER_ON_PREVIOUS:
      return value <= -1;
    case CONTAINER_ON_SCROLL_NEXT:
      return value >= 2;
    case CONTAINER_ON_SCROLL_PREVIOUS:
      return value <= -2;
  }
  return false;
}

bool CGUIInfoManager::GetBool(int condition, int context, const CGUIListItem* item)
{
  // Ids from here up are not infos themselves but places in the list of records; the record holds
  // the real info and its parameters.
  if (condition >= MULTI_INFO_START)
  {
    const GUIINFO::CGUIInfo* infoRecord = MultiInfo(condition);
    if (infoRecord == nullptr)
      return false;
    const GUIINFO::CGUIInfo& info = *infoRecord;
    return GetMultiInfoBool(info, context, item);
  }
  // A bare list-item id is wrapped in a record whose last field is 1, the mark for "the item", so
  // both forms are answered by the same code.
  if (IsListItemInfo(condition))
    return GetMultiInfoBool(CGUIInfo(condition, 0, 0, 0, {}, 1), context, item);

  if (condition >= ADSP_CONDITIONS_START && condition <= ADSP_CONDITIONS_END)
  {
    // Null while no audio DSP has been created; asking a condition does not create one.
    ActiveAE::CActiveAEDSP* dsp = ActiveAE::CActiveAEDSP::Created();
    return dsp != nullptr && dsp->TranslateBoolInfo(condition);
  }

  const auto windows = GetServices<GUIInfoWindowServices>();
  switch (condition)
  {
    case SYSTEM_ALWAYS_TRUE:
      return true;
    case SYSTEM_HAS_MODAL_DIALOG:
      return windows->hasModalDialog();
    case WEATHER_IS_FETCHED:
      return GetServices<GUIInfoWeatherServices>()->isFetched();
    case PLAYER_SHOWINFO:
      return m_playerShowInfo;
    case PLAYER_SHOWCODEC:
      return m_playerShowCodec;
    case PLAYER_DISPLAY_AFTER_SEEK:
      return GetDisplayAfterSeek();
    case SLIDESHOW_IS_ACTIVE:
    case SLIDESHOW_IS_PAUSED:
    case SLIDESHOW_IS_RANDOM:
      return windows->slideshowCondition(condition);
    case CONTAINER_HAS_PARENT_ITEM:
    case CONTAINER_IS_UPDATING:
    case CONTAINER_SCROLLING:
    case CONTAINER_HAS_NEXT:
    case CONTAINER_HAS_PREVIOUS:
    case CONTAINER_HAS_FOCUS:
      return windows->containerCondition(context, 0, condition, 0);
    case CONTAINER_ON_NEXT:
    case CONTAINER_ON_PREVIOUS:
    case CONTAINER_ON_SCROLL_NEXT:
    case CONTAINER_ON_SCROLL_PREVIOUS:
      return ContainerMoving(condition, 0, context);
  }
  // The infos the manager or a service settles itself, such as the seek display, have returned
  // above, so they can hold even when nothing plays.
  if (IsPlayerStateInfo(condition))
    return GetPlayerBool(condition);
  if (condition >= LIBRARY_HAS_MUSIC && condition <= LIBRARY_HAS_VIDEO)
    return GetLibraryBool(condition);
  if (condition >= PVR_CONDITIONS_START && condition <= PVR_CONDITIONS_END)
    return PVRInfo().boolInfo(condition);
  // The library and the other later groups: false until they exist.
  return false;
}

void CGUIInfoManager::SetLibraryFlag(int flag, bool value)
{
  // A flag outside the table is ignored. A value set here is what LibraryFlag answers from then
  // on, without opening the database, until the flags are reset.
  if (flag >= 0 && flag < LibraryFlagCount)
    m_libraryFlags[static_cast<std::size_t>(flag)] = value ? 1 : 0;
}

void CGUIInfoManager::ResetLibraryBools()
{
  // Video flags are looked up in the database again when next asked. The music flag has no such
  // look-up, so it reads as false until SetLibraryFlag sets it.
  for (std::atomic<int>& flag : m_libraryFlags)
    flag = -1;
}

bool CGUIInfoManager::LibraryFlag(int flag, int content)
{
  std::atomic<int>& kept = m_libraryFlags[static_cast<std::size_t>(flag)];
  // Read once into a local, so the test and the answer use the same value even if another thread
  // changes the flag between them.
  const int known = kept;
  if (known >= 0)
    return known == 1;
  CVideoDatabase database;
  // A database that does not open gives "no" for now, but the flag stays at -1 and the next
  // question tries again.
  if (!database.Open())
    return false;
  const bool has = database.HasContent(content);
  database.Close();
  kept = has ? 1 : 0;
  return has;
}

bool CGUIInfoManager::GetLibraryBool(int info)
{
  // The first number is the place in m_libraryFlags and the second is the content passed to the
  // database. The two count differently: movies are flag 2 but content 1.
  switch (info)
  {
    case LIBRARY_HAS_MOVIES:
      return LibraryFlag(2, 1);
    case LIBRARY_HAS_TVSHOWS:
      return LibraryFlag(4, 2);
    case LIBRARY_HAS_MUSICVIDEOS:
      return LibraryFlag(5, 3);
    case LIBRARY_HAS_VIDEO:
      // Stops at the first library that has something, so the later ones may stay unknown.
      return LibraryFlag(2, 1) || LibraryFlag(4, 2) || LibraryFlag(5, 3);
    case LIBRARY_HAS_MUSIC:
      // Only the music library can say; it sets the answer when it is built.
      return m_libraryFlags[0] == 1;
    default:
      return false;
  }
}

bool CGUIInfoManager::GetMultiInfoBool(const CGUIInfo& info, int context, const CGUIListItem* item)
{
  const auto windows = GetServices<GUIInfoWindowServices>();
  switch (info.m_info)
  {
    case LISTITEM_IS_FOLDER:
    case LISTITEM_IS_SELECTED:
    case LISTITEM_IS_PLAYING:
    case LISTITEM_IS_WATCHED:
    case LISTITEM_PROPERTY:
    {
      // Keeps a container's item alive while the plain pointer below refers to it; without it the
      // item could be freed in the middle of the question.
      std::shared_ptr<CGUIListItem> held;
      const CGUIListItem* target = item;
      // The given item counts only for records of "the item". A record naming a container always
      // reads that container, and without a given item the question goes to the container as well.
      if (info.m_data4 != 1 || target == nullptr)
      {
        held = ContainerItem(info, context);
        target = held.get();
      }
      if (target == nullptr)
        return false;
      if (info.m_info == LISTITEM_IS_FOLDER)
        return target->m_bIsFolder;
      if (info.m_info == LISTITEM_IS_SELECTED)
        return target->IsSelected();
      // The cast is valid only for file items, so the kind is tested first; a plain list item is
      // never the playing one.
      if (info.m_info == LISTITEM_IS_PLAYING)
        return target->IsFileItem() && IsPlayingItem(static_cast<const CFileItem&>(*target));
      if (info.m_info == LISTITEM_IS_WATCHED)
      {
        if (!target->IsFileItem())
          return false;
        const CVideoInfoTag* video = static_cast<const CFileItem&>(*target).GetVideoInfoTag();
        return video != nullptr && video->m_playCount > 0;
      }
      return target->GetProperty(info.m_data3).asBoolean();
    }
    case WINDOW_IS_ACTIVE:
      return windows->isWindowActive(info.m_data1);
    case WINDOW_IS_VISIBLE:
      return windows->isWindowVisible(info.m_data1);
    case WINDOW_IS_TOPMOST:
      return windows->isWindowTopMost(info.m_data1);
    case WINDOW_NEXT:
      // Compared with the ids the manager keeps; both start as WindowInvalid, so no real window
      // matches before they are set.
      return m_nextWindowId == info.m_data1;
    case WINDOW_PREVIOUS:
      return m_prevWindowId == info.m_data1;
    case CONTROL_HAS_FOCUS:
      return windows->controlHasFocus(context, info.m_data1);
    case CONTROL_IS_VISIBLE:
      return windows->controlIsVisible(context, info.m_data1);
    case CONTROL_IS_ENABLED:
      return windows->controlIsEnabled(context, info.m_data1);
    case CONTAINER_ON_NEXT:
    case CONTAINER_ON_PREVIOUS:
    case CONTAINER_ON_SCROLL_NEXT:
    case CONTAINER_ON_SCROLL_PREVIOUS:
      return ContainerMoving(info.m_info, info.m_data1, context);
    case CONTAINER_HAS_PARENT_ITEM:
    case CONTAINER_IS_UPDATING:
    case CONTAINER_SCROLLING:
    case CONTAINER_HAS_NEXT:
    case CONTAINER_HAS_PREVIOUS:
    case CONTAINER_HAS_FOCUS:
      return windows->containerCondition(context, info.m_data1, info.m_info, info.m_data2);
    case SKIN_BOOL:
    case SKIN_STRING:
    case SKIN_STRING_IS_EQUAL:
    case SKIN_HAS_THEME:
      return GetSkinBool(info);
    case STRING_IS_EMPTY:
      return LabelFor(info.m_data1, context, item).empty();
    case STRING_IS_EQUAL:
    case STRING_STARTS_WITH:
    case STRING_ENDS_WITH:
    case STRING_CONTAINS:
    {
      // Only the label is put into lower case here. The record's text has to be stored in lower
      // case already, or an equal text in capitals would not match.
      std::string value = LabelFor(info.m_data1, context, item);
      TextUtils::ToLower(value);
      if (info.m_info == STRING_IS_EQUAL)
        return value == info.m_data3;
      if (info.m_info == STRING_STARTS_WITH)
        return TextUtils::StartsWith(value, info.m_data3);
      if (info.m_info == STRING_ENDS_WITH)
        return TextUtils::EndsWith(value, info.m_data3);
      return value.find(info.m_data3) != std::string::npos;
    }
    case INTEGER_IS_EQUAL:
    case INTEGER_GREATER_THAN:
    case INTEGER_GREATER_OR_EQUAL:
    case INTEGER_LESS_THAN:
    case INTEGER_LESS_OR_EQUAL:
    {
      // The typed value is tried first, then the number at the start of the label: "7 items"
      // counts as 7. If neither gives a number the condition is false, also for "less than".
      int value = 0;
      if (!GetInt(value, info.m_data1, context, item) &&
          !ReadLabelInt(LabelFor(info.m_data1, context, item), value))
        return false;
      // The right side is the fixed number in m_data2, unless m_data4 names a second info to read
      // it from. In these records m_data4 is an info id, not the mark for "the item" that it is in
      // list-item records.
      int other = info.m_data2;
      if (info.m_data4 != 0 && !GetInt(other, info.m_data4, context, item) &&
          !ReadLabelInt(LabelFor(info.m_data4, context, item), other))
        return false;
      switch (info.m_info)
      {
        case INTEGER_IS_EQUAL:
          return value == other;
        case INTEGER_GREATER_THAN:
          return value > other;
        case INTEGER_GREATER_OR_EQUAL:
          return value >= other;
        case INTEGER_LESS_THAN:
          return value < other;
        // Only "less or equal" is left, since the outer cases let just five infos in.
        default:
          return value <= other;
      }
    }
  }
  return false;
}

bool CGUIInfoManager::GetSkinBool(const CGUIInfo& info) const
{
  CSkinSettings& settings = CSkinSettings::GetInstance();
  switch (info.m_info)
  {
    case SKIN_BOOL:
      // A negative index names no setting, and each of the three skin settings conditions is then
      // false.
      return info.m_data1 >= 0 && settings.GetBool(info.m_data1);
    case SKIN_STRING:
      return info.m_data1 >= 0 && !settings.GetString(info.m_data1).empty();
    case SKIN_STRING_IS_EQUAL:
      return info.m_data1 >= 0 &&
             TextUtils::EqualsNoCase(settings.GetString(info.m_data1), info.m_data3);
    case SKIN_HAS_THEME:
    {
      // The name is compared in lower case and without its last extension: "Night.Blue.abc"
      // becomes "night.blue". The record has to hold the name in that form.
      std::string theme = Setting(CSettings::SETTING_LOOKANDFEEL_SKINTHEME);
      TextUtils::ToLower(theme);
      const std::size_t dot = theme.rfind('.');
      if (dot != std::string::npos)
        theme.erase(dot);
      return theme == info.m_data3;
    }
  }
  return false;
}

// ---- labels ----

const CGUIInfo* CGUIInfoManager::MultiInfo(int id) const
{
  // Records never move once added, so the caller may read one unlocked.
  CScopedLock lock(m_critInfo);
  // An id below the start gives a negative difference, which becomes a huge unsigned index and
  // fails the range test, so one comparison covers both ends.
  const std::size_t index = static_cast<std::size_t>(id - MULTI_INFO_START);
  return index < m_multiInfo.size() ? &m_multiInfo[index] : nullptr;
}

const INFO::CSkinVariableString* CGUIInfoManager::SkinVariable(int info) const
{
  // The lock covers only the look-up. The returned pointer stays owned by the list and is valid
  // until Clear.
  CScopedLock lock(m_critInfo);
  const std::size_t index = static_cast<std::size_t>(info - SKIN_VARIABLE_START);
  if (index >= m_skinVariableStrings.size())
    return nullptr;
  return m_skinVariableStrings[index].get();
}

// A caller that passes a fallback gets a freshly read label that is neither taken from the cache
// nor put there; the fallback itself is not filled here.
std::string CGUIInfoManager::GetLabel(int info, int context, std::string* fallback)
{
  if (IsSkinVariable(info))
  {
    // Skin variables are worked out on each call and never reach the label cache.
    const INFO::CSkinVariableString* variable = SkinVariable(info);
    return variable != nullptr ? variable->GetValue(false) : std::string();
  }
  // Not cached: the slide can change between two reads of one frame.
  if (info >= SLIDESHOW_LABELS_START && info <= SLIDESHOW_LABELS_END)
    return GetServices<GUIInfoWindowServices>()->slideshowLabel(info);
  if (fallback == nullptr)
  {
    CScopedLock lock(m_critInfo);
    const auto cached = m_labelCache.find({info, context});
    if (cached != m_labelCache.end())
      return cached->second;
  }

  // The label is worked out without the lock, since it may call into other services. Two threads
  // may do the same work at once; the later store simply replaces the earlier one.
  std::string label;
  if (info >= PVR_LABELS_START && info <= PVR_LABELS_END)
    PVRInfo().textInfo(info, label);
  else if (info >= MULTI_INFO_START)
  {
    const GUIINFO::CGUIInfo* multiRecord = MultiInfo(info);
    // An unknown record returns at once and leaves nothing in the cache.
    if (multiRecord == nullptr)
      return std::string();
    const GUIINFO::CGUIInfo& multi = *multiRecord;
    label = GetMultiInfoLabel(multi, context, nullptr, false);
  }
  else if (IsListItemInfo(info))
    label = GetMultiInfoLabel(CGUIInfo(info, 0, 0, 0, {}, 1), context, nullptr, false);
  else if (IsPlayerStateInfo(info))
    label = GetPlayerLabel(info);
  else if (info >= ADSP_LABELS_START && info <= ADSP_LABELS_END)
  {
    // Without a DSP the label stays empty, and that empty text is cached like any other.
    if (ActiveAE::CActiveAEDSP* dsp = ActiveAE::CActiveAEDSP::Created())
      dsp->TranslateCharInfo(info, label);
  }
  else
    label = GetSystemLabel(CGUIInfo(info));

  if (fallback == nullptr)
  {
    // Kept until ResetCache or Clear, so repeated reads of one info in one context agree in
    // between.
    CScopedLock lock(m_critInfo);
    m_labelCache[{info, context}] = label;
  }
  return label;
}

std::string CGUIInfoManager::WeatherLabel(int info)
{
  // Reached from GetSystemLabel for text and from GetImage for the icon, so both give the same
  // path.
  const auto weather = GetServices<GUIInfoWeatherServices>();
  switch (info)
  {
    case WEATHER_CONDITIONS:
      return weather->weatherInfo(22);
    case WEATHER_TEMPERATURE:
    {
      // Not reported: empty, not the unit alone.
      const std::string temperature = weather->weatherInfo(23);
      return temperature.empty() ? temperature : temperature + weather->temperatureUnit();
    }
    case WEATHER_LOCATION:
      return weather->weatherInfo(10);
    case WEATHER_CONDITIONS_ICON:
      return weather->weatherInfo(21);
    default:
      return std::string();
  }
}

std::string CGUIInfoManager::GetSystemLabel(const CGUIInfo& info) const
{
  const auto windows = GetServices<GUIInfoWindowServices>();
  switch (info.m_info)
  {
    case SYSTEM_TIME:
    case SYSTEM_DATE:
      return ClockLabel(info);
    case SYSTEM_FPS:
      return TextUtils::Format("%02.2f", m_fps);
    case SYSTEM_CURRENT_WINDOW:
    {
      const int window = windows->focusedWindow();
      // No focused window gives an empty label rather than the name of an invalid id.
      return window == WindowInvalid ? std::string() : CButtonTranslator::TranslateWindowId(window);
    }
    case SYSTEM_CURRENT_CONTROL:
      return windows->focusedControlLabel();
    case SYSTEM_SCREEN_WIDTH:
      return std::to_string(CGraphicContext::GetInstance().GetWidth());
    case SYSTEM_SCREEN_HEIGHT:
      return std::to_string(CGraphicContext::GetInstance().GetHeight());
    case SYSTEM_SCREEN_MODE:
    {
      const CGraphicContext& context = CGraphicContext::GetInstance();
      return TextUtils::Format("%ix%i", context.GetWidth(), context.GetHeight());
    }
    case SKIN_THEME:
    case SKIN_COLOUR_THEME:
    case SKIN_FONT:
      return GetSkinLabel(info);
    case CONTAINER_NUM_ITEMS:
    case CONTAINER_CURRENT_ITEM:
    case CONTAINER_ROW:
    case CONTAINER_COLUMN:
    case CONTAINER_POSITION:
    case CONTAINER_SUBITEM:
    case CONTAINER_NUM_PAGES:
    case CONTAINER_CURRENT_PAGE:
      // The bare form passes 0 for both window and container and so ignores the context. The form
      // with parameters, in GetMultiInfoLabel, passes both.
      return windows->containerLabel(0, 0, info.m_info);
    case WEATHER_CONDITIONS:
    case WEATHER_TEMPERATURE:
    case WEATHER_LOCATION:
    case WEATHER_CONDITIONS_ICON:
      return WeatherLabel(info.m_info);
  }
  // Infos not known here are tried as machine facts, which end in an empty text.
  return GetMachineLabel(info.m_info);
}

std::string CGUIInfoManager::ClockLabel(const CGUIInfo& info) const
{
  // Neither label shows seconds: the text holds for the minute, unless the
  // regional formats change.
  const auto localized = GetServices<DateTimeServices>();
  // The key holds everything the text depends on besides the minute, so a changed regional format
  // finds no old text. Line breaks keep the parts from running together.
  std::string key = std::to_string(info.m_info) + '\n' + info.m_data3 + '\n';
  if (info.m_info == SYSTEM_TIME)
    key += localized->getTimeFormat() + '\n' + localized->getMeridiemSymbol(false) + '\n' +
           localized->getMeridiemSymbol(true);
  else
    key += localized->getDateFormat(true);

  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Whole minutes since the epoch: a kept text is stale as soon as this number differs.
  const int64_t minute = static_cast<int64_t>(now.tv_sec) / 60;
  // The next pass comes when the minute turns, even with nothing else to do.
  const auto toNextMinute = static_cast<unsigned int>(60000 - (now.tv_sec % 60) * 1000 -
                                                      now.tv_nsec / 1000000);
  // At 42.25 seconds past the minute this is 60000 - 42000 - 250 = 17750 ms, plus 5 of slack. The
  // pass is asked for on each call, also when the kept text is still good, or a display at rest
  // would miss the turn.
  VrinThreads::CMainLoopWake::PassBy(VrinThreads::SystemClockMillis() + toNextMinute +
                                     ClockLabelSlackMs);

  CScopedLock lock(m_critInfo);
  CClockLabel& cached = m_clockLabels[key];
  // A new entry has no text yet and is filled here, whatever its minute.
  if (cached.minute != minute || cached.text.empty())
  {
    const CDateTime current = CDateTime::GetCurrentDateTime();
    if (info.m_info == SYSTEM_TIME)
      cached.text = current.GetAsLocalizedTime(info.m_data3, false);
    else if (!info.m_data3.empty())
      cached.text = current.GetAsLocalizedDate(info.m_data3);
    else
      cached.text = current.GetAsLocalizedDate(true);
    cached.minute = minute;
  }
  return cached.text;
}

std::string CGUIInfoManager::GetMachineLabel(int info) const
{
  switch (info)
  {
    case SYSTEM_FREE_MEMORY:
    case SYSTEM_TOTAL_MEMORY:
      return MemoryText(info == SYSTEM_TOTAL_MEMORY);
    case NETWORK_IP_ADDRESS:
      return ReadNetworkDetails().address;
    case NETWORK_SUBNET_MASK:
      return ReadNetworkDetails().netmask;
    case NETWORK_GATEWAY_ADDRESS:
      return ReadNetworkDetails().gateway;
    case NETWORK_DNS1_ADDRESS:
      return ReadNetworkDetails().dns1;
    case NETWORK_DNS2_ADDRESS:
      return ReadNetworkDetails().dns2;
    case NETWORK_LINK_STATE:
      // The state is judged by the address alone: with one the link counts as up, without one as
      // down.
      return GetServices<LocalizedStringServices>()->getLocalizedString(
          ReadNetworkDetails().address.empty() ? 13297 : 13296);
    case SYSTEM_SCREEN_RESOLUTION:
    {
      const CGraphicContext& context = CGraphicContext::GetInstance();
      return TextUtils::Format("%ix%i", context.GetWidth(), context.GetHeight());
    }
    case SYSTEM_CPU_TEMPERATURE:
      return CpuTemperatureText();
    case SYSTEM_CPU_USAGE:
      // Only a shown figure is worth reading the system's counters for.
      g_cpuInfo.GetUsedPercentage();
      // Asks for another pass a second from now, so the figure goes on moving while it is shown
      // and costs nothing once no label reads it.
      VrinThreads::CMainLoopWake::PassBy(VrinThreads::SystemClockMillis() + CpuUsageRefreshMs);
      return g_cpuInfo.GetCoresUsageString();
    case SYSTEM_RENDER_VERSION:
      return GetServices<SysInfoServices>()->getRenderAdapterDescription();
    case NETWORK_IS_CONNECTED:
    case NETWORK_MAC_ADDRESS:
    case SYSTEM_UPTIME:
    case SYSTEM_TOTALUPTIME:
    case SYSTEM_CPUFREQUENCY:
    case SYSTEM_VIDEO_ENCODER_INFO:
    case SYSTEM_OS_VERSION_INFO:
    case SYSTEM_BATTERY_LEVEL:
      // The system information job reads these in the background.
      return g_sysinfo.GetInfo(info);
    default:
      break;
  }
  // The player, library and the other later groups: empty until they
  // exist.
  return std::string();
}

std::string CGUIInfoManager::GetSkinLabel(const CGUIInfo& info) const
{
  switch (info.m_info)
  {
    case SKIN_STRING:
      // A negative index stands for a setting that does not exist and reads as an empty text.
      return info.m_data1 >= 0 ? CSkinSettings::GetInstance().GetString(info.m_data1)
                               : std::string();
    case SKIN_THEME:
    {
      // The name keeps its letter case here, unlike in the theme condition, because it is shown to
      // the user. Only the part after the last dot is cut.
      std::string theme = Setting(CSettings::SETTING_LOOKANDFEEL_SKINTHEME);
      const std::size_t dot = theme.rfind('.');
      if (dot != std::string::npos)
        theme.erase(dot);
      return theme;
    }
    case SKIN_COLOUR_THEME:
    {
      std::string colours = Setting(CSettings::SETTING_LOOKANDFEEL_SKINCOLORS);
      const std::size_t dot = colours.rfind('.');
      if (dot != std::string::npos)
        colours.erase(dot);
      return colours;
    }
    case SKIN_FONT:
      return Setting(CSettings::SETTING_LOOKANDFEEL_FONT);
  }
  return std::string();
}

std::string CGUIInfoManager::GetMultiInfoLabel(const CGUIInfo& info, int context,
                                               const CGUIListItem* item, bool preferImage)
{
  if (IsListItemInfo(info.m_info))
  {
    // Infos of "the item" read the given one, or else the focused
    // container's; the others always read their container.
    std::shared_ptr<CGUIListItem> held;
    // Null is allowed for the item and sends the question to the container, just as for a record
    // that names one.
    const CGUIListItem* target = info.m_data4 == 1 ? item : nullptr;
    if (target == nullptr)
    {
      held = ContainerItem(info, context);
      target = held.get();
    }
    if (target == nullptr)
      return std::string();
    return ListItemValue(*target, info.m_info, info.m_data3, preferImage);
  }
  // Past this point everything is text; an image was only possible for a list-item info.
  if (preferImage)
    return std::string();

  const auto windows = GetServices<GUIInfoWindowServices>();
  switch (info.m_info)
  {
    case WINDOW_PROPERTY:
    {
      // Window 0 means the window that asks.
      const int window = info.m_data1 != 0 ? info.m_data1 : context;
      return windows->windowProperty(window, info.m_data3);
    }
    case CONTROL_GET_LABEL:
      return windows->controlLabel(context, info.m_data1, info.m_data2);
    case CONTAINER_PROPERTY:
      return windows->containerProperty(context, info.m_data3);
    case CONTAINER_NUM_ITEMS:
    case CONTAINER_CURRENT_ITEM:
    case CONTAINER_ROW:
    case CONTAINER_COLUMN:
    case CONTAINER_POSITION:
    case CONTAINER_SUBITEM:
    case CONTAINER_NUM_PAGES:
    case CONTAINER_CURRENT_PAGE:
      return windows->containerLabel(context, info.m_data1, info.m_info);
    case SKIN_STRING:
      return GetSkinLabel(info);
    case SYSTEM_TIME:
    case SYSTEM_DATE:
      // The whole record is passed on, because the clock label reads its format from m_data3.
      return GetSystemLabel(info);
  }
  // A condition shown as a label.
  return std::string();
}

std::shared_ptr<CGUIListItem> CGUIInfoManager::ContainerItem(const CGUIInfo& info,
                                                             int context) const
{
  // A record of "the item" asks for container 0 with no offset, whatever its other fields hold;
  // its flags still apply.
  const int container = info.m_data4 == 1 ? 0 : info.m_data1;
  const int offset = info.m_data4 == 1 ? 0 : info.m_data2;
  return GetServices<GUIInfoWindowServices>()->containerListItem(context, container, offset,
                                                                 info.m_flags);
}

std::string CGUIInfoManager::ListItemValue(const CGUIListItem& item, int info,
                                           const std::string& key, bool image) const
{
  // Null for a plain list item, which has no path and no tags, so those infos are empty for it.
  const CFileItem* file = item.IsFileItem() ? static_cast<const CFileItem*>(&item) : nullptr;
  switch (info)
  {
    case LISTITEM_ICON:
      return item.GetIconImage();
    case LISTITEM_THUMB:
      return item.GetArt("thumb");
    case LISTITEM_ART:
      // The key matters only for art and properties, where it names the piece wanted.
      return item.GetArt(key);
  }
  // Only the icon, thumb and art are images.
  if (image)
    return std::string();
  switch (info)
  {
    case LISTITEM_LABEL:
      return item.GetLabel();
    case LISTITEM_LABEL2:
      return item.GetLabel2();
    case LISTITEM_PROPERTY:
      return item.GetProperty(key).asString();
    case LISTITEM_PATH:
      return file != nullptr ? PathUtils::GetDirectory(file->GetPath()) : std::string();
    case LISTITEM_FILENAME:
      return file != nullptr ? PathUtils::GetFileName(file->GetPath()) : std::string();
    case LISTITEM_FILENAME_AND_PATH:
      return file != nullptr ? file->GetPath() : std::string();
    case LISTITEM_YEAR:
    case LISTITEM_GENRE:
    case LISTITEM_DIRECTOR:
    case LISTITEM_DURATION:
    case LISTITEM_RATING:
    case LISTITEM_CAST:
    case LISTITEM_ARTIST:
    case LISTITEM_TRACKNUMBER:
    case LISTITEM_TVSHOWTITLE:
    case LISTITEM_SEASON:
    case LISTITEM_EPISODE:
    case LISTITEM_AIRED:
      return file != nullptr ? TagValue(*file, info) : std::string();
  }
  return std::string();
}

std::string CGUIInfoManager::GetImage(int info, int context, std::string* fallback)
{
  (void)fallback;
  // Images take the same route as labels but skip the label cache, so each call reads them anew.
  if (IsSkinVariable(info))
  {
    const INFO::CSkinVariableString* variable = SkinVariable(info);
    return variable != nullptr ? variable->GetValue(true) : std::string();
  }
  if (IsListItemInfo(info))
    return GetMultiInfoLabel(CGUIInfo(info, 0, 0, 0, {}, 1), context, nullptr, true);
  if (info >= MULTI_INFO_START)
  {
    const GUIINFO::CGUIInfo* multiRecord = MultiInfo(info);
    if (multiRecord == nullptr)
      return std::string();
    const GUIINFO::CGUIInfo& multi = *multiRecord;
    return GetMultiInfoLabel(multi, context, nullptr, true);
  }
  if (info == WEATHER_CONDITIONS_ICON)
    return WeatherLabel(info);
  // The playing item's cover came with it, or was looked up when it began.
  if (info == MUSICPLAYER_COVER || info == VIDEOPLAYER_COVER)
  {
    // The state itself is not used: the question is only whether something plays, since the
    // current item alone does not prove that.
    PlayerInfoState state;
    if (!GetServices<GUIInfoPlayerServices>()->playerState(state))
      return std::string();
    CScopedLock lock(m_critInfo);
    return m_currentFile->GetArt("thumb");
  }
  return std::string();
}

bool CGUIInfoManager::IsPlayingItem(const CFileItem& item)
{
  PlayerInfoState state;
  if (!GetServices<GUIInfoPlayerServices>()->playerState(state))
    return false;
  // A library song is its file: the queue may hold it by its library path
  // while the player names the file. The tracks a cue sheet cuts from one
  // file differ in their start.
  const auto file = [](const CFileItem& of) -> const std::string& {
    const MUSIC_INFO::CMusicInfoTag* tag = of.GetMusicInfoTag();
    // The tag's URL wins over the path when there is one, so a song listed by a library path and
    // the same song named by its file compare equal.
    return tag != nullptr && !tag->GetURL().empty() ? tag->GetURL() : of.GetPath();
  };
  CScopedLock lock(m_critInfo);
  const CFileItem& current = *m_currentFile;
  // An item without a path never matches, or it would equal an empty current item. A start below 0
  // counts as 0, so -1 and 0 are the same track, while 0 and 4500 are two.
  return !item.GetPath().empty() &&
         (item.GetPath() == current.GetPath() || file(item) == file(current)) &&
         std::max(item.m_startOffset, 0) == std::max(current.m_startOffset, 0);
}

std::string CGUIInfoManager::LabelFor(int info, int context, const CGUIListItem* item)
{
  // A file item is asked itself and the context is then not used; with a plain item or none the
  // label comes from the context.
  if (item != nullptr && item->IsFileItem())
    return GetItemLabel(static_cast<const CFileItem&>(*item), info);
  return GetLabel(info, context);
}

std::string CGUIInfoManager::GetItemLabel(const CFileItem& item, int info, std::string* fallback)
{
  return ItemValue(item, info, fallback, false);
}

std::string CGUIInfoManager::GetItemImage(const CFileItem& item, int info, std::string* fallback)
{
  return ItemValue(item, info, fallback, true);
}

std::string CGUIInfoManager::ItemValue(const CFileItem& item, int info, std::string* fallback,
                                       bool image)
{
  if (IsSkinVariable(info))
  {
    // The variable gets the item as well, so its conditions and values can be worked out for that
    // item and not the focused one.
    const INFO::CSkinVariableString* variable = SkinVariable(info);
    return variable != nullptr ? variable->GetValue(image, &item) : std::string();
  }
  if (IsListItemInfo(info))
    return ListItemValue(item, info, {}, image);
  if (info >= MULTI_INFO_START)
  {
    const GUIINFO::CGUIInfo* multiRecord = MultiInfo(info);
    if (multiRecord == nullptr)
      return std::string();
    const GUIINFO::CGUIInfo& multi = *multiRecord;
    // Only records of "the item" are read from it. One that names a container goes on to the
    // general readers below, which are asked with context 0.
    if (IsListItemInfo(multi.m_info) && multi.m_data4 == 1)
      return ListItemValue(item, multi.m_info, multi.m_data3, image);
  }
  return image ? GetImage(info, 0, fallback) : GetLabel(info, 0, fallback);
}

bool CGUIInfoManager::GetInt(int& value, int info, int context, const CGUIListItem* item)
{
  (void)item;
  switch (info)
  {
    case SYSTEM_SCREEN_WIDTH:
      value = CGraphicContext::GetInstance().GetWidth();
      return true;
    case SYSTEM_SCREEN_HEIGHT:
      value = CGraphicContext::GetInstance().GetHeight();
      return true;
    case SYSTEM_FPS:
      // Rounded to the nearest whole number: 59.94 gives 60, while the label keeps both decimals.
      value = static_cast<int>(m_fps + 0.5f);
      return true;
    case PLAYER_PROGRESS:
    case PLAYER_VOLUME:
    {
      const auto player = GetServices<GUIInfoPlayerServices>();
      float percent = 0.0f;
      if (!(info == PLAYER_PROGRESS ? player->playerProgress(percent) : player->volume(percent)))
        return false;
      // The result is rounded, so 49.5 percent gives 50. Without an answer from the player service
      // the value is left alone.
      value = static_cast<int>(std::lround(percent));
      return true;
    }
    case CONTAINER_NUM_ITEMS:
    case CONTAINER_CURRENT_ITEM:
    case CONTAINER_ROW:
    case CONTAINER_COLUMN:
    case CONTAINER_POSITION:
    case CONTAINER_SUBITEM:
    case CONTAINER_NUM_PAGES:
    case CONTAINER_CURRENT_PAGE:
      // Read back from the label and therefore from its cache; an empty label makes this fail
      // rather than give 0.
      return ReadLabelInt(GetLabel(info, context), value);
    case PLAYER_SPEED:
    case PLAYER_CACHELEVEL:
    case PLAYER_CHAPTER:
    case PLAYER_CHAPTERCOUNT:
      return GetPlayerInt(value, info);
  }
  if (info >= PVR_LABELS_START && info <= PVR_LABELS_END)
    return PVRInfo().intInfo(info, value);
  if (info >= MULTI_INFO_START)
  {
    const GUIINFO::CGUIInfo* multiRecord = MultiInfo(info);
    if (multiRecord == nullptr)
      return false;
    const GUIINFO::CGUIInfo& multi = *multiRecord;
    // Every id between these two is treated as a container number, so an info added inside that
    // range is read this way too.
    if (multi.m_info >= CONTAINER_NUM_ITEMS && multi.m_info <= CONTAINER_CURRENT_PAGE)
      return ReadLabelInt(GetLabel(info, context), value);
  }
  return false;
}

// ---- skin variables ----

int CGUIInfoManager::TranslateSkinVariableString(const std::string& name, int context)
{
  CScopedLock lock(m_critInfo);
  for (std::size_t i = 0; i < m_skinVariableStrings.size(); ++i)
  {
    const INFO::CSkinVariableString& variable = *m_skinVariableStrings[i];
    // The name matches in any letter case, but only within its own context. The place in the list
    // is the id, and 0 means not found.
    if (variable.GetContext() == context && TextUtils::EqualsNoCase(variable.GetName(), name))
      return SKIN_VARIABLE_START + static_cast<int>(i);
  }
  return 0;
}

int CGUIInfoManager::RegisterSkinVariableString(INFO::CSkinVariableString* variable)
{
  if (variable == nullptr)
    return 0;
  // The variable is owned from here on, also when it is refused below, so the caller must not
  // delete it.
  std::unique_ptr<INFO::CSkinVariableString> owned(variable);
  CScopedLock lock(m_critInfo);
  // The size before the insertion is the place of the new variable, so the last id of the range
  // can still be given out. Names are not compared: a second variable of the same name gets its
  // own id, but the translation above finds the first.
  if (SKIN_VARIABLE_START + static_cast<int>(m_skinVariableStrings.size()) > SKIN_VARIABLE_END)
  {
    CLog::Log(LOGERROR, "Too many skin variables: %s not registered",
              LogText(variable->GetName()).c_str());
    return 0;
  }
  m_skinVariableStrings.push_back(std::move(owned));
  // The first variable gets exactly SKIN_VARIABLE_START: the size is now 1, less 1.
  return SKIN_VARIABLE_START + static_cast<int>(m_skinVariableStrings.size()) - 1;
}

// ---- frame rate and seek display ----

void CGUIInfoManager::SetAVInfoChanged()
{
  // Only raises the flag, so a player thread does not wait for the reading, which UpdateAVInfo
  // does later.
  g_avInfoChanged = true;
}

bool CGUIInfoManager::IsAVInfoChanged()
{
  return g_avInfoChanged;
}

void CGUIInfoManager::UpdateAVInfo()
{
  // Cleared before the read, so a change during it is read next frame.
  if (!g_avInfoChanged.exchange(false))
    return;
  // A failed read raises the flag again, so the next call retries instead of losing the change.
  if (!GetServices<GUIInfoPlayerServices>()->readAVInfo())
    g_avInfoChanged = true;
}

void CGUIInfoManager::UpdateFPS()
{
  const unsigned int now = m_clock();
  ++m_frameCounter;
  // The first call only sets the starting point. It is not counted as a frame, because no time has
  // passed for it yet.
  if (!m_fpsStarted)
  {
    m_fpsStarted = true;
    m_lastFPSTime = now;
    m_frameCounter = 0;
    return;
  }
  // Unsigned subtraction stays right when the millisecond counter wraps around between two
  // readings.
  const unsigned int elapsed = now - m_lastFPSTime;
  if (elapsed >= 1000)
  {
    // Divided by the time really passed, not by a full second: 30 frames in 1200 ms give 25. Until
    // the next full second the last figure stands.
    m_fps = static_cast<float>(m_frameCounter) * 1000.0f / static_cast<float>(elapsed);
    m_frameCounter = 0;
    m_lastFPSTime = now;
  }
}

void CGUIInfoManager::SetDisplayAfterSeek(unsigned int timeout, int seekOffset)
{
  // Zero ends the display at once; the last seek offset is kept.
  if (timeout == 0)
  {
    m_afterSeekTimeout = 0;
    return;
  }
  m_afterSeekTimeout = m_clock() + timeout;
  // An offset of 0 extends the display without forgetting the offset of the seek before.
  if (seekOffset != 0)
    m_seekOffset = seekOffset;
}

bool CGUIInfoManager::GetDisplayAfterSeek() const
{
  // Zero means switched off. A display started at 5000 for 2500 ms holds up to 7499 and ends at
  // 7500.
  return m_afterSeekTimeout != 0 && m_clock() < m_afterSeekTimeout;
}

bool CGUIInfoManager::IsPlayerStateInfo(int info)
{
  // The gate to the player readers for conditions and labels alike. A player info missing from
  // this list never reaches them, even if they have a case for it.
  switch (info)
  {
    case PLAYER_HAS_MEDIA:
    case PLAYER_HAS_AUDIO:
    case PLAYER_HAS_VIDEO:
    case PLAYER_PLAYING:
    case PLAYER_PAUSED:
    case PLAYER_REWINDING:
    case PLAYER_FORWARDING:
    case PLAYER_CACHING:
    case PLAYER_SEEKING:
    case PLAYER_HAS_DURATION:
    case PLAYER_TIME:
    case PLAYER_DURATION:
    case PLAYER_TIME_REMAINING:
    case PLAYER_TITLE:
    case MUSICPLAYER_TITLE:
    case VIDEOPLAYER_TITLE:
    case MUSICPLAYER_ARTIST:
    case MUSICPLAYER_ALBUM:
    case PLAYER_FILEPATH:
    case PLAYER_SPEED:
    case PLAYER_CACHELEVEL:
    case PLAYER_CHAPTER:
    case PLAYER_CHAPTERCOUNT:
    case PLAYER_PROGRESS:
    case MUSICPLAYER_TIME:
    case MUSICPLAYER_TIME_REMAINING:
    case MUSICPLAYER_DURATION:
    case MUSICPLAYER_CODEC:
    case MUSICPLAYER_BITRATE:
    case MUSICPLAYER_CHANNELS:
    case MUSICPLAYER_SAMPLERATE:
    case VIDEOPLAYER_TIME:
    case VIDEOPLAYER_DURATION:
    case VIDEOPLAYER_TIME_REMAINING:
    case VIDEOPLAYER_VIDEO_CODEC:
    case VIDEOPLAYER_VIDEO_RESOLUTION:
    case VIDEOPLAYER_VIDEO_ASPECT:
    case VIDEOPLAYER_AUDIO_CODEC:
    case VIDEOPLAYER_AUDIO_CHANNELS:
    case VIDEOPLAYER_AUDIO_LANG:
    case VIDEOPLAYER_SUBTITLES_LANG:
    case VIDEOPLAYER_SUBTITLES_CODEC:
      return true;
  }
  return false;
}

// False for every info while the player gives no state. Infos outside the switch are judged by
// their label, so progress holds at "0", while a chapter of 0 has an empty label and does not.
bool CGUIInfoManager::GetPlayerBool(int info) const
{
  PlayerInfoState state;
  if (!GetServices<GUIInfoPlayerServices>()->playerState(state))
    return false;
  switch (info)
  {
    case PLAYER_HAS_MEDIA:
      return true;
    case PLAYER_PLAYING:
      return !state.paused;
    case PLAYER_HAS_AUDIO:
      return state.hasAudio;
    case PLAYER_HAS_VIDEO:
      return state.hasVideo;
    case PLAYER_PAUSED:
      return state.paused;
    case PLAYER_REWINDING:
      return !state.paused && state.speed < 0;
    case PLAYER_FORWARDING:
      // Speed 1 is normal play, so forwarding starts above it; a pause hides both winding states
      // whatever the speed says.
      return !state.paused && state.speed > 1;
    case PLAYER_CACHING:
      return state.caching;
    case PLAYER_SEEKING:
      return state.seeking;
    case PLAYER_HAS_DURATION:
      return state.durationMs > 0;
  }
  // A label as a condition holds while it has a text.
  return !GetPlayerLabel(info).empty();
}

bool CGUIInfoManager::GetPlayerInt(int& value, int info) const
{
  PlayerInfoState state;
  if (!GetServices<GUIInfoPlayerServices>()->playerState(state))
    return false;
  switch (info)
  {
    case PLAYER_SPEED:
      value = state.speed;
      return true;
    case PLAYER_CACHELEVEL:
      value = state.cacheLevel;
      return true;
    case PLAYER_CHAPTER:
      // Chapter 0 is reported here as the number 0, although the label for it is empty.
      value = state.chapter;
      return true;
    case PLAYER_CHAPTERCOUNT:
      value = state.chapterCount;
      return true;
  }
  return false;
}

namespace
{

// Hours shown once the item lasts an hour, so time and duration line up.
std::string PlayerTime(int64_t ms, int64_t durationMs)
{
  // Part seconds are cut off and a negative time counts as 0: 65900 ms give 65 seconds.
  const long seconds = static_cast<long>(std::max<int64_t>(ms, 0) / 1000);
  const TimeFormat format = durationMs >= 3600 * 1000 || seconds >= 3600
                                ? TimeFormat::Hours | TimeFormat::Minutes | TimeFormat::Seconds
                                : TimeFormat::Minutes | TimeFormat::Seconds;
  return TextUtils::SecondsToTimeString(seconds, format);
}

std::string Positive(int value)
{
  // For counts where 0 means "not known": the label is then empty and, as a condition, false.
  return value > 0 ? std::to_string(value) : std::string();
}

} // namespace

std::string CGUIInfoManager::PlayerTitle(const PlayerInfoState& state) const
{
  // What the player reports comes first, and the current item fills in what it leaves empty, for
  // the path and the title separately.
  const std::string& path = !state.path.empty() ? state.path : m_currentFile->GetPath();
  const std::string& title = !state.title.empty() ? state.title : m_currentFile->GetLabel();
  // An item opened by its path carries the path as its label.
  if (title.empty() || title == path)
    return PathUtils::GetFileName(path);
  return title;
}

std::string CGUIInfoManager::GetPlayerLabel(int info) const
{
  PlayerInfoState state;
  if (!GetServices<GUIInfoPlayerServices>()->playerState(state))
    return std::string();
  switch (info)
  {
    case PLAYER_TIME:
    case MUSICPLAYER_TIME:
    case VIDEOPLAYER_TIME:
      return PlayerTime(state.timeMs, state.durationMs);
    case PLAYER_DURATION:
    case MUSICPLAYER_DURATION:
    case VIDEOPLAYER_DURATION:
      // An unknown length shows nothing instead of a zero time.
      return state.durationMs > 0 ? PlayerTime(state.durationMs, state.durationMs) : std::string();
    case PLAYER_TIME_REMAINING:
    case MUSICPLAYER_TIME_REMAINING:
    case VIDEOPLAYER_TIME_REMAINING:
      // A position past the end gives 0 rather than a negative rest. The full length is passed
      // along, so the rest shows hours whenever the length does.
      return state.durationMs > 0
                 ? PlayerTime(std::max<int64_t>(state.durationMs - state.timeMs, 0),
                              state.durationMs)
                 : std::string();
    case MUSICPLAYER_ARTIST:
    case MUSICPLAYER_ALBUM:
    {
      // The item behind the pointer is not const even in a const method; as_const picks the
      // reading accessor.
      const MUSIC_INFO::CMusicInfoTag* tag = std::as_const(*m_currentFile).GetMusicInfoTag();
      if (tag == nullptr)
        return std::string();
      return info == MUSICPLAYER_ARTIST ? tag->GetArtistString() : tag->GetAlbum();
    }
    case MUSICPLAYER_TITLE:
    {
      const MUSIC_INFO::CMusicInfoTag* tag = std::as_const(*m_currentFile).GetMusicInfoTag();
      // The tag's own title wins; without one the general title is used, which may be only a file
      // name.
      if (tag != nullptr && !tag->GetTitle().empty())
        return tag->GetTitle();
      return PlayerTitle(state);
    }
    case VIDEOPLAYER_TITLE:
    {
      // A live channel's item carries the programme running now here.
      const CVideoInfoTag* tag = std::as_const(*m_currentFile).GetVideoInfoTag();
      if (tag != nullptr && !tag->m_strTitle.empty())
        return tag->m_strTitle;
      return PlayerTitle(state);
    }
    case PLAYER_TITLE:
      return PlayerTitle(state);
    case PLAYER_FILEPATH:
      return state.path;
    case PLAYER_PROGRESS:
      return std::to_string(std::lround(state.progress));
    case PLAYER_SPEED:
      return std::to_string(state.speed);
    case PLAYER_CACHELEVEL:
      return std::to_string(state.cacheLevel);
    case PLAYER_CHAPTER:
      return Positive(state.chapter);
    case PLAYER_CHAPTERCOUNT:
      return Positive(state.chapterCount);
    case MUSICPLAYER_CODEC:
    case VIDEOPLAYER_AUDIO_CODEC:
      return state.audioCodec;
    case MUSICPLAYER_BITRATE:
      // Rounded to whole thousands: 127500 gives 128. Anything below 500 becomes 0 and shows
      // nothing.
      return Positive((state.audioBitrate + 500) / 1000);
    case MUSICPLAYER_CHANNELS:
    case VIDEOPLAYER_AUDIO_CHANNELS:
      return Positive(state.audioChannels);
    case MUSICPLAYER_SAMPLERATE:
      // Five significant digits without trailing zeros: 44100 reads "44.1" and 48000 reads "48".
      return state.audioSampleRate > 0 ? TextUtils::Format("%.5g", state.audioSampleRate / 1000.0)
                                       : std::string();
    case VIDEOPLAYER_VIDEO_CODEC:
      return state.videoCodec;
    case VIDEOPLAYER_VIDEO_RESOLUTION:
      return CStreamDetails::DescribeResolution(state.videoWidth, state.videoHeight);
    case VIDEOPLAYER_VIDEO_ASPECT:
      return CStreamDetails::DescribeAspect(state.videoAspect);
    case VIDEOPLAYER_AUDIO_LANG:
      return state.audioLanguage;
    case VIDEOPLAYER_SUBTITLES_LANG:
      return state.subtitleLanguage;
    case VIDEOPLAYER_SUBTITLES_CODEC:
      return state.subtitleCodec;
  }
  return std::string();
}
