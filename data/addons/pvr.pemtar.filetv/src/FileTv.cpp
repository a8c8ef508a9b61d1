// File TV: a live-TV back-end over a folder (or an http://127.0.0.1:PORT/
// base) holding guide.xml, lineup.xml and recordings/; without a lineup.xml
// each .ts file of the folder is a channel. From a folder it
// serves the lineup's channels and groups, the guide of a channel, the
// recordings with their trash, timers kept in its profile folder, and the
// channels' streams (FileTvLive.cpp); an address source answers "not
// implemented" for now.
#include "FileTvDemux.h"
#include "FileTvLive.h"
#include "FileTvRecorded.h"
#include "FileTvRecorder.h"
#include "FileTvSchedule.h"
#include "FileTvSource.h"
#include "addons/binary/AddonInterface.h"
#include "pvr/addons/lib/PVRClientInterface.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Fills the program's table of PVR functions with adapters over one shared source, g_files, and
// hands channels, guide entries, recordings and timers back through the callbacks in g_pvr.
// ADDON_Create registers those callbacks and leaves the source empty; the "source" setting then
// loads a folder, and until it does the Serving test turns away the calls that need one. g_lock
// guards the source and the timers' text file, which is read afresh for each timer call and
// written whole on a change. The recorder reaches this state through RecorderHooks, which takes
// the same lock, so it is stopped while the lock is free.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

std::string g_source;
std::string g_profile;
std::string g_connection;
std::string g_host;

// The handle and the two callback tables are set by ADDON_Create and go back to null in
// ADDON_Destroy.
void* g_root = nullptr;
CB_AddOnLib* g_lib = nullptr;
CB_PVRLib* g_pvr = nullptr;
// The program may call from several threads; the source is one state.
std::recursive_mutex g_lock;

// The last error logged, for a message the user sees; the recorder's
// threads log too.
std::mutex g_errorLock;
// Guarded by g_errorLock. Where both locks are held, g_lock is taken first, as in
// ADDON_SetSetting; taking them the other way round could deadlock.
std::string g_lastError;

void Log(int level, const std::string& text)
{
  if (level == filetv::LogError)
  {
    std::lock_guard<std::mutex> lock(g_errorLock);
    g_lastError = text;
  }
  if (g_lib != nullptr && g_lib->AddOnLog != nullptr)
    g_lib->AddOnLog(g_root, level, text.c_str());
}

// Defined after the lock and the string that Log uses, so at exit it is destroyed before them.
filetv::CSource g_files(Log, filetv::FactsOf);

// Why a folder serves nothing, on the screen and not only in the log.
void ShowWhyNothingIsServed()
{
  std::string text;
  {
    // The text is copied and the lock let go before the program is called: Log takes this same
    // non-recursive lock, so a notification that led to an error being logged would otherwise
    // deadlock.
    std::lock_guard<std::mutex> lock(g_errorLock);
    text = g_lastError;
  }
  if (g_lib == nullptr || g_lib->QueueNotification == nullptr || text.empty())
    return;
  // The test above rules out an empty text, so there is a first character. The cast to unsigned
  // char is needed because toupper is undefined for the negative values a plain char can have.
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  constexpr int32_t warning = 1;
  g_lib->QueueNotification(g_root, warning, text.c_str());
}

// Another folder: the program reads the channels, their groups, guides,
// recordings and timers again. The channels the program knows already get
// their guide read again; a new channel's guide comes with its table.
void TellTheProgramAboutTheNewSource(const std::vector<uint32_t>& before)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (g_pvr == nullptr)
    return;
  g_pvr->TriggerChannelGroupsUpdate(g_root);
  g_pvr->TriggerChannelUpdate(g_root);
  // With channels 1 and 2 before and 2 and 3 now, only channel 2 has its guide triggered here.
  for (const filetv::Channel& channel : g_files.Channels())
    if (std::find(before.begin(), before.end(), channel.uid) != before.end())
      g_pvr->TriggerEpgUpdate(g_root, channel.uid);
  g_pvr->TriggerRecordingUpdate(g_root);
  g_pvr->TriggerTimerUpdate(g_root);
}

PVR_RESULT NotYet()
{
  return PVR_RESULT_NOT_IMPLEMENTED;
}

bool IsUrl()
{
  return g_source.rfind("http://", 0) == 0;
}

// The host of an http:// source, loopback only. A folder is read and
// recorded into by this very process, so it names this machine: a shutdown
// then waits for its recordings.
std::string HostOf(const std::string& source)
{
  const std::string prefix = "http://";
  if (source.rfind(prefix, 0) != 0)
    return source.empty() ? "" : "127.0.0.1";
  const size_t end = source.find_first_of(":/", prefix.size());
  return source.substr(prefix.size(), end == std::string::npos ? end : end - prefix.size());
}

bool Serving()
{
  return !g_source.empty() && !IsUrl();
}

int32_t ChannelCount()
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  // TV and radio channels are counted together, while GetChannels hands over one kind per call. -1
  // tells "no folder" apart from a folder with no channels.
  return Serving() ? static_cast<int32_t>(g_files.Channels().size()) : -1;
}

PVR_RESULT GetChannels(PVR_CALL_HANDLE* handle, bool radio)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (!Serving())
    return PVR_RESULT_NOT_IMPLEMENTED;
  PVR_CHANNEL_INFO record;
  for (const filetv::Channel& channel : g_files.Channels())
    if (channel.radio == radio)
    {
      filetv::CSource::Fill(channel, record);
      g_pvr->TransferChannelEntry(g_root, handle, &record);
    }
  return PVR_RESULT_OK;
}

PVR_RESULT GetGroups(PVR_CALL_HANDLE* handle, bool radio)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (!Serving())
    return PVR_RESULT_NOT_IMPLEMENTED;
  for (const std::string& name : g_files.Groups(radio))
  {
    PVR_GROUP_INFO group{};
    std::snprintf(group.strGroupName, sizeof(group.strGroupName), "%s", name.c_str());
    group.bIsRadio = radio;
    g_pvr->TransferChannelGroup(g_root, handle, &group);
  }
  return PVR_RESULT_OK;
}

PVR_RESULT GetMembers(PVR_CALL_HANDLE* handle, const PVR_GROUP_INFO* group)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (!Serving() || group == nullptr)
    return PVR_RESULT_NOT_IMPLEMENTED;
  // A name that fills the whole array has no terminator, so strnlen keeps the read inside it. The
  // other fixed-size texts taken from the program's records are read in the same way.
  const std::string name(group->strGroupName,
                         strnlen(group->strGroupName, sizeof(group->strGroupName)));
  for (const filetv::Channel& channel : g_files.Channels())
    if (channel.radio == group->bIsRadio &&
        std::find(channel.groups.begin(), channel.groups.end(), name) != channel.groups.end())
    {
      // Zeroed for each member, so the fields not set here reach the program as 0. A channel in
      // several groups is sent once for each group asked about.
      PVR_GROUP_MEMBER_INFO member{};
      std::snprintf(member.strGroupName, sizeof(member.strGroupName), "%s", name.c_str());
      member.iChannelUniqueId = channel.uid;
      member.iChannelNumber = channel.number;
      g_pvr->TransferChannelGroupMember(g_root, handle, &member);
    }
  return PVR_RESULT_OK;
}

PVR_RESULT GetGuide(PVR_CALL_HANDLE* handle, const PVR_CHANNEL_INFO* channel, int32_t start,
                    int32_t end)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (!Serving() || channel == nullptr)
    return PVR_RESULT_NOT_IMPLEMENTED;
  // Only the unique id is taken from the program's record; the channel itself comes from the
  // present lineup. An id that a reload has dropped therefore ends as invalid parameters, not as
  // an empty guide.
  const filetv::Channel* ours = g_files.Find(channel->iUniqueId);
  if (ours == nullptr)
    return PVR_RESULT_INVALID_PARAMETERS;
  for (const filetv::Programme& programme : g_files.Guide(*ours, start, end))
    g_pvr->TransferEpgEntry(g_root, handle, &programme.info);
  return PVR_RESULT_OK;
}

PVR_RESULT EditChannel(const PVR_CHANNEL_INFO* channel, bool remove)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (!Serving() || channel == nullptr)
    return PVR_RESULT_NOT_IMPLEMENTED;
  const std::string name(channel->strChannelName,
                         strnlen(channel->strChannelName, sizeof(channel->strChannelName)));
  const bool done = remove ? g_files.Remove(channel->iUniqueId)
                           : g_files.Rename(channel->iUniqueId, name);
  return done ? PVR_RESULT_OK : PVR_RESULT_FAILED;
}

PVR_RESULT Reload()
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (!Serving())
    return PVR_RESULT_NOT_IMPLEMENTED;
  return g_files.Load(g_source) ? PVR_RESULT_OK : PVR_RESULT_FAILED;
}

PVR_RESULT DriveSpace(int64_t* total, int64_t* used)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  struct statvfs space
  {};
  if (!Serving() || ::statvfs(g_source.c_str(), &space) != 0)
    return PVR_RESULT_SERVER_ERROR;
  // statvfs counts in units of f_frsize bytes, and the results are in KiB: 1000000 blocks of 4096
  // bytes give 4000000. Widening to 64 bits first keeps the product from overflowing where the
  // fields are narrower. Used space is the total less f_bfree, which includes blocks reserved for
  // the superuser.
  const int64_t unit = static_cast<int64_t>(space.f_frsize);
  *total = static_cast<int64_t>(space.f_blocks) * unit / 1024;
  *used = static_cast<int64_t>(space.f_blocks - space.f_bfree) * unit / 1024;
  return PVR_RESULT_OK;
}

// ---- recordings ----

int32_t RecordingCount(bool deleted)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  return Serving() ? static_cast<int32_t>(g_files.Recordings(deleted).size()) : -1;
}

PVR_RESULT GetRecordings(PVR_CALL_HANDLE* handle, bool deleted)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (!Serving())
    return PVR_RESULT_NOT_IMPLEMENTED;
  // make_unique zeroes the record, and this one record is then refilled for each recording.
  auto record = std::make_unique<PVR_RECORDING_INFO>();
  for (const auto& recording : g_files.Recordings(deleted))
  {
    filetv::CSource::Fill(recording, *record);
    g_pvr->TransferRecordingEntry(g_root, handle, record.get());
  }
  return PVR_RESULT_OK;
}

std::string RecordingId(const PVR_RECORDING_INFO* recording)
{
  return recording == nullptr
             ? std::string()
             : std::string(recording->strRecordingId,
                           strnlen(recording->strRecordingId, sizeof(recording->strRecordingId)));
}

// The shared path for a new title, play count or position: the caller's function alters the entry
// with the given id while g_lock is held, and the program is told to read the recordings again
// only if the update succeeded.
PVR_RESULT ChangeRecording(const PVR_RECORDING_INFO* recording,
                           const std::function<void(filetv::CSource::Recording&)>& change)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (!Serving())
    return PVR_RESULT_NOT_IMPLEMENTED;
  if (!g_files.UpdateRecording(RecordingId(recording), change))
    return PVR_RESULT_INVALID_PARAMETERS;
  g_pvr->TriggerRecordingUpdate(g_root);
  return PVR_RESULT_OK;
}

// Serves both deleting and undeleting: the flag says whether the recording goes into the trash or
// comes back out.
PVR_RESULT MoveRecording(const PVR_RECORDING_INFO* recording, bool toTrash)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (!Serving())
    return PVR_RESULT_NOT_IMPLEMENTED;
  if (!g_files.MoveRecording(RecordingId(recording), toTrash))
    return PVR_RESULT_INVALID_PARAMETERS;
  g_pvr->TriggerRecordingUpdate(g_root);
  return PVR_RESULT_OK;
}

int32_t LastPosition(const PVR_RECORDING_INFO* recording)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  const std::string id = RecordingId(recording);
  // Active recordings are searched before the trash, so an id present in both answers with the
  // active one's position. An unknown id, or a null recording that matches no entry, gives -1.
  for (bool deleted : {false, true})
    for (const auto& entry : g_files.Recordings(deleted))
      if (entry.id == id)
        return entry.lastPosition;
  return -1;
}

// The file of an active recording, "" for an id that is no plain name.
std::string RecordingFile(const PVR_RECORDING_INFO* recording, const char* extension)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  const std::string id = RecordingId(recording);
  // The id becomes part of a path, so it has to pass PlainName first. With the source "/srv/tv",
  // the id "news" and ".edl" this gives "/srv/tv/recordings/news.edl".
  if (!Serving() || !filetv::PlainName(id))
    return "";
  return g_source + "/recordings/" + id + extension;
}

// ---- timers, kept in the profile folder ----

std::string TimersFile()
{
  return g_profile + "/timers.txt";
}

// One timer a line: index, channel, start, end, type, state, the weekdays
// of a rule as "weekdays=<mask>" and the rule that scheduled it as
// "parent=<index>" (each left out when 0), title.
constexpr const char* WeekdaysField = "weekdays=";
// ReadTimers looks for this field after the weekdays, so WriteTimers has to keep that order.
constexpr const char* ParentField = "parent=";

// Takes "<field><number> " off the front of text when it is there.
bool TakeField(std::string& text, const char* field, uint32_t& value)
{
  if (text.rfind(field, 0) != 0)
    return false;
  const size_t end = text.find(' ');
  // strtoul stops at the space behind the digits. From "weekdays=31 parent=4 News" the value is 31
  // and "parent=4 News" stays in text, ready for the next field.
  value = static_cast<uint32_t>(
      std::strtoul(text.substr(std::strlen(field), end).c_str(), nullptr, 10));
  text = end == std::string::npos ? std::string() : text.substr(end + 1);
  return true;
}

std::vector<PVR_TIMER_INFO> ReadTimers()
{
  std::vector<PVR_TIMER_INFO> timers;
  std::ifstream in(TimersFile());
  std::string line;
  while (std::getline(in, line))
  {
    std::istringstream fields(line);
    PVR_TIMER_INFO timer{};
    std::string title;
    // A line whose six leading numbers do not all parse is skipped, and the timers after it are
    // still read. It is then gone from the file at the next write, since WriteTimers writes only
    // what was read.
    if (!(fields >> timer.iClientIndex >> timer.iClientChannelUid >> timer.startTime >>
          timer.endTime >> timer.iTimerType >> timer.state))
      continue;
    std::getline(fields >> std::ws, title);
    // Both fields are optional: when one is absent, TakeField leaves the text and the zero from
    // the initialiser alone.
    TakeField(title, WeekdaysField, timer.iWeekdays);
    TakeField(title, ParentField, timer.iParentClientIndex);
    std::snprintf(timer.strTitle, sizeof(timer.strTitle), "%s", title.c_str());
    timers.push_back(timer);
  }
  return timers;
}

bool WriteTimers(const std::vector<PVR_TIMER_INFO>& timers)
{
  std::ostringstream out;
  for (const PVR_TIMER_INFO& timer : timers)
  {
    std::string title(timer.strTitle, strnlen(timer.strTitle, sizeof(timer.strTitle)));
    // A timer is one line, so a line break inside a title would split it into two records.
    std::replace(title.begin(), title.end(), '\n', ' ');
    out << timer.iClientIndex << ' ' << timer.iClientChannelUid << ' ' << timer.startTime << ' '
        << timer.endTime << ' ' << timer.iTimerType << ' ' << timer.state << ' ';
    // Both fields for a title that starts like one, so it reads back whole.
    const bool looksLikeField = title.rfind(WeekdaysField, 0) == 0 ||
                                title.rfind(ParentField, 0) == 0;
    // The title "parent=7 days" is written as "weekdays=0 parent=0 parent=7 days". Reading takes
    // off the two zero fields and leaves the title; without them, 7 would be read as the parent's
    // index.
    if (timer.iWeekdays != 0 || looksLikeField)
      out << WeekdaysField << timer.iWeekdays << ' ';
    if (timer.iParentClientIndex != 0 || looksLikeField)
      out << ParentField << timer.iParentClientIndex << ' ';
    out << title << '\n';
  }
  return filetv::WriteAtomically(TimersFile(), out.str());
}

// The rules' timers brought up to date; false only when that change could
// not be written.
bool ApplyRules(std::vector<PVR_TIMER_INFO>& timers, bool& changed)
{
  // Without a folder the rules are not applied and changed becomes false, which counts as success.
  // The caller holds g_lock, as this reads g_files and may rewrite the timers' file.
  changed = Serving() && filetv::schedule::Apply(timers, g_files, std::time(nullptr),
                                                 filetv::recorder::Tuners());
  return !changed || WriteTimers(timers);
}

// The change is 0 to add, negative to delete and positive to update. The whole file is read,
// altered in memory and written back under one hold of g_lock, so a state set by the recorder in
// between cannot be lost.
PVR_RESULT EditTimer(const PVR_TIMER_INFO* timer, int change)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (timer == nullptr || g_profile.empty())
    return PVR_RESULT_INVALID_PARAMETERS;
  std::vector<PVR_TIMER_INFO> timers = ReadTimers();
  const auto same = [&](const PVR_TIMER_INFO& t) { return t.iClientIndex == timer->iClientIndex; };
  if (change == 0)
  {
    PVR_TIMER_INFO added = *timer;
    // One above the highest index in use: 1 and 4 give 5, and an empty list gives 1. Index 0 is
    // never handed out, as a parent index of 0 means that no rule scheduled the timer.
    uint32_t next = 1;
    for (const PVR_TIMER_INFO& t : timers)
      next = std::max(next, t.iClientIndex + 1);
    added.iClientIndex = next;
    // A timer added by the program never belongs to a rule, whatever its record says.
    added.iParentClientIndex = 0;
    // Beyond the tuners, an overlapping timer cannot record.
    added.state = filetv::schedule::StateFor(added, timers, filetv::recorder::Tuners());
    timers.push_back(added);
  }
  else
  {
    const auto found = std::find_if(timers.begin(), timers.end(), same);
    if (found == timers.end())
      return PVR_RESULT_INVALID_PARAMETERS;
    // What a rule scheduled is the rule's: deleting it only cancels that
    // showing (its rule would schedule it again), and it is never edited.
    if (found->iParentClientIndex != 0)
    {
      if (change > 0)
        return PVR_RESULT_INVALID_PARAMETERS;
      // The cancelled entry stays in the list as a mark that this showing was dropped.
      found->state = PVR_TIMER_STATE_CANCELLED;
    }
    else if (change < 0)
      timers.erase(found);
    else
    {
      // Timers with a parent were dealt with above, so this is 0. Putting it back after the copy
      // keeps the program's record from turning the timer into one that a rule scheduled.
      const uint32_t parent = found->iParentClientIndex;
      *found = *timer;
      found->iParentClientIndex = parent;
    }
  }
  bool scheduled = false;
  // The edit is on disk before the rules run on the same list; ApplyRules then writes a second
  // time only if they changed something.
  if (!WriteTimers(timers) || !ApplyRules(timers, scheduled))
    return PVR_RESULT_FAILED;
  // The program reads the changed set back with its next update.
  g_pvr->TriggerTimerUpdate(g_root);
  return PVR_RESULT_OK;
}

// The recorder's hooks into the timers, the lineup and the program.
filetv::recorder::Hooks RecorderHooks()
{
  filetv::recorder::Hooks hooks;
  hooks.timers = [] {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return ReadTimers();
  };
  // The guide and the days move on: the rules look again now and then.
  hooks.schedule = [] {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    std::vector<PVR_TIMER_INFO> timers = ReadTimers();
    bool changed = false;
    // The program is told only when the rules changed the list and the new list was written, so a
    // pass without changes stays silent.
    if (ApplyRules(timers, changed) && changed && g_pvr != nullptr)
      g_pvr->TriggerTimerUpdate(g_root);
  };
  hooks.setState = [](uint32_t index, int state) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    std::vector<PVR_TIMER_INFO> timers = ReadTimers();
    // The state goes into the file read just now, not into an older copy, which keeps edits made
    // while a recording ran. An index that has since been deleted matches nothing.
    for (PVR_TIMER_INFO& timer : timers)
      if (timer.iClientIndex == index)
        timer.state = state;
    WriteTimers(timers);
  };
  // Returns a copy because the pointer from Find leads into the lineup, which another thread may
  // reload once the lock is released. An unknown channel or a missing folder gives nullopt.
  hooks.channel = [](uint32_t uid) -> std::optional<filetv::Channel> {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    const filetv::Channel* channel = Serving() ? g_files.Find(uid) : nullptr;
    return channel != nullptr ? std::optional<filetv::Channel>(*channel) : std::nullopt;
  };
  hooks.source = []() -> std::string {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return Serving() ? g_source : "";
  };
  hooks.changed = [] {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (g_pvr != nullptr)
    {
      g_pvr->TriggerTimerUpdate(g_root);
      g_pvr->TriggerRecordingUpdate(g_root);
    }
  };
  hooks.log = Log;
  return hooks;
}

PVR_RESULT GetTimers(PVR_CALL_HANDLE* handle)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  for (const PVR_TIMER_INFO& timer : ReadTimers())
    g_pvr->TransferTimerEntry(g_root, handle, &timer);
  return PVR_RESULT_OK;
}

void Entry(PVR_VALUE_ENTRY& entry, int value, const char* text)
{
  entry.iValue = value;
  std::snprintf(entry.strDescription, sizeof(entry.strDescription), "%s", text);
}

void Lists(PVR_TIMER_KIND_INFO& type)
{
  type.iPrioritiesSize = 3;
  Entry(type.priorities[0], 25, "Low");
  Entry(type.priorities[1], 50, "Normal");
  Entry(type.priorities[2], 75, "High");
  // The defaults are values, not positions: 50 is the entry "Normal" and 30 the second lifetime.
  // Each has to stay one of the values listed.
  type.iPrioritiesDefault = 50;
  type.iLifetimesSize = 3;
  Entry(type.lifetimes[0], 7, "");
  Entry(type.lifetimes[1], 30, "");
  Entry(type.lifetimes[2], 365, "");
  type.iLifetimesDefault = 30;
}

void Type(PVR_TIMER_KIND_INFO& type, uint32_t id, uint32_t attributes, const char* text)
{
  // The array belongs to the caller, so each type is cleared first; a type without the priority
  // attribute then keeps zero list sizes, as the read-only one does.
  std::memset(&type, 0, sizeof(type));
  type.iId = id;
  type.iAttributes = attributes;
  std::snprintf(type.strDescription, sizeof(type.strDescription), "%s", text);
  if (attributes & PVR_TIMER_KIND_SUPPORTS_PRIORITY)
    Lists(type);
}

PVR_RESULT TimerTypes(PVR_TIMER_KIND_INFO* types, int32_t* count)
{
  constexpr uint32_t Common = PVR_TIMER_KIND_SUPPORTS_ENABLE_DISABLE |
                              PVR_TIMER_KIND_SUPPORTS_CHANNELS | PVR_TIMER_KIND_SUPPORTS_PRIORITY |
                              PVR_TIMER_KIND_SUPPORTS_LIFETIME;
  constexpr uint32_t Times = PVR_TIMER_KIND_SUPPORTS_START_TIME | PVR_TIMER_KIND_SUPPORTS_END_TIME;
  // On entry the count is the room in the caller's array, on return the number of types filled.
  // With room for fewer than five nothing is written at all. A further type needs this limit and
  // the final count raised too.
  if (*count < 5)
    return PVR_RESULT_INVALID_PARAMETERS;
  using namespace filetv::schedule;
  Type(types[0], TypeOnce, PVR_TIMER_KIND_IS_MANUAL | Common | Times, "Once");
  // It has no start or end time attributes, unlike the manual types: the guide entry it requires
  // stands in for them.
  Type(types[1], TypeOnceFromGuide, PVR_TIMER_KIND_REQUIRES_EPG_TAG | Common,
       "Once from the guide");
  Type(types[2], TypeWeekdays,
       PVR_TIMER_KIND_IS_MANUAL | PVR_TIMER_KIND_IS_REPEATING | PVR_TIMER_KIND_SUPPORTS_WEEKDAYS |
           PVR_TIMER_KIND_SUPPORTS_FIRST_DAY | Common | Times,
       "Weekdays");
  Type(types[3], TypeTitle,
       PVR_TIMER_KIND_IS_REPEATING | PVR_TIMER_KIND_SUPPORTS_TITLE_EPG_MATCH |
           PVR_TIMER_KIND_SUPPORTS_NEW_EPISODES_ONLY | PVR_TIMER_KIND_REQUIRES_EPG_TAG | Common,
       "Every showing of a title");
  PVR_TIMER_KIND_INFO& rule = types[3];
  rule.iPreventDuplicateEpisodesSize = 2;
  Entry(rule.preventDuplicateEpisodes[0], 0, "All episodes");
  Entry(rule.preventDuplicateEpisodes[1], 1, "New episodes only");
  // Again a value and not a position: new title rules start out as "New episodes only".
  rule.iPreventDuplicateEpisodesDefault = 1;
  // The recordings a title rule schedules: shown, never edited or made.
  Type(types[4], TypeScheduled, PVR_TIMER_KIND_IS_READONLY | PVR_TIMER_KIND_FORBIDS_NEW_INSTANCES,
       "Scheduled by a rule");
  *count = 5;
  return PVR_RESULT_OK;
}

} // namespace

EXPORT void get_addon(void* raw)
{
  auto* t = static_cast<PVRClient*>(raw);
  t->GetPVRAPIVersion = [] { return "4.2.0"; };
  t->GetGUIAPIVersion = [] { return "5.10.0"; };
  t->GetAddonCapabilities = [](PVR_CAPABILITIES* capabilities) {
    capabilities->bSupportsEPG = true;
    capabilities->bSupportsTV = true;
    capabilities->bSupportsRadio = true;
    capabilities->bSupportsRecordings = true;
    capabilities->bSupportsRecordingsUndelete = true;
    capabilities->bSupportsTimers = true;
    capabilities->bSupportsChannelGroups = true;
    capabilities->bSupportsChannelScan = true;
    capabilities->bSupportsChannelSettings = true;
    capabilities->bSupportsRecordingPlayCount = true;
    capabilities->bSupportsLastPlayedPosition = true;
    capabilities->bSupportsRecordingEdl = true;
    // Called after the flags above are set, so the live side adds to them.
    filetv::live::AddCapabilities(*capabilities);
    return PVR_RESULT_OK;
  };
  t->GetBackendName = [] { return "Pemtar File TV"; };
  t->GetBackendVersion = [] { return "0.1.0"; };
  t->GetConnectionString = [] { return g_connection.c_str(); };
  t->GetDriveSpace = DriveSpace;
  t->CallMenuHook = [](const PVR_MENU_ENTRY* hook, const PVR_MENU_TARGET*) {
    // Hook 1 reloads the source; hook 2 (on a guide entry) has nothing to
    // do yet beyond being offered.
    return hook != nullptr && hook->iHookId == 1 ? Reload() : PVR_RESULT_OK;
  };
  t->GetEPGForChannel = GetGuide;
  t->GetChannelGroups = GetGroups;
  t->GetChannelGroupMembers = GetMembers;
  t->StartChannelScan = Reload;
  t->GetChannelsAmount = [] { return ChannelCount(); };
  t->GetChannels = GetChannels;
  t->DeleteChannel = [](const PVR_CHANNEL_INFO* channel) { return EditChannel(channel, true); };
  t->RenameChannel = [](const PVR_CHANNEL_INFO* channel) { return EditChannel(channel, false); };
  t->OpenDialogChannelSettings = [](const PVR_CHANNEL_INFO*) { return NotYet(); };
  t->OpenDialogChannelAdd = [](const PVR_CHANNEL_INFO*) { return NotYet(); };
  t->GetRecordingsAmount = RecordingCount;
  t->GetRecordings = GetRecordings;
  // Deleting only moves the recording to the trash; UndeleteRecording below makes the opposite
  // move.
  t->DeleteRecording = [](const PVR_RECORDING_INFO* r) { return MoveRecording(r, true); };
  t->UndeleteRecording = [](const PVR_RECORDING_INFO* r) { return MoveRecording(r, false); };
  t->DeleteAllRecordingsFromTrash = [] {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return Serving() && g_files.EmptyTrash() ? PVR_RESULT_OK : PVR_RESULT_NOT_IMPLEMENTED;
  };
  t->RenameRecording = [](const PVR_RECORDING_INFO* r) {
    const std::string title(r->strTitle, strnlen(r->strTitle, sizeof(r->strTitle)));
    return ChangeRecording(r, [&](filetv::CSource::Recording& e) { e.title = title; });
  };
  t->SetRecordingPlayCount = [](const PVR_RECORDING_INFO* r, int32_t count) {
    return ChangeRecording(r, [&](filetv::CSource::Recording& e) { e.playCount = count; });
  };
  t->SetRecordingLastPlayedPosition = [](const PVR_RECORDING_INFO* r, int32_t position) {
    return ChangeRecording(r, [&](filetv::CSource::Recording& e) { e.lastPosition = position; });
  };
  t->GetRecordingLastPlayedPosition = LastPosition;
  t->GetRecordingEdl = [](const PVR_RECORDING_INFO* r, PVR_CUT_MARK* marks, int32_t* count) {
    // The path is a copy made under g_lock, so the file is read after the lock is released. An id
    // that yields no path fails here without touching the disk.
    const std::string path = RecordingFile(r, ".edl");
    return !path.empty() && filetv::recorded::ReadEdl(path, marks, count) ? PVR_RESULT_OK
                                                                          : PVR_RESULT_FAILED;
  };
  t->GetTimerTypes = TimerTypes;
  t->GetTimersAmount = []() -> int32_t {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return static_cast<int32_t>(ReadTimers().size());
  };
  t->GetTimers = GetTimers;
  // The three timer entries share EditTimer and differ only in the sign of the change they pass.
  t->AddTimer = [](const PVR_TIMER_INFO* timer) { return EditTimer(timer, 0); };
  t->DeleteTimer = [](const PVR_TIMER_INFO* timer, bool) { return EditTimer(timer, -1); };
  t->UpdateTimer = [](const PVR_TIMER_INFO* timer) { return EditTimer(timer, 1); };
  t->OpenRecordedStream = [](const PVR_RECORDING_INFO* r) {
    const std::string path = RecordingFile(r, ".ts");
    return !path.empty() && filetv::recorded::Open(path);
  };
  t->CloseRecordedStream = filetv::recorded::Close;
  t->ReadRecordedStream = filetv::recorded::Read;
  t->SeekRecordedStream = filetv::recorded::Seek;
  t->PositionRecordedStream = filetv::recorded::Position;
  t->LengthRecordedStream = filetv::recorded::Length;
  t->GetBackendHostname = [] { return g_host.c_str(); };
  // Has to run before CanSeekStream and CanPauseStream are saved and replaced below; a later call
  // could overwrite the combined versions.
  filetv::live::Fill(t);
  // A recording is a file: it seeks and pauses; the live side answers for
  // its channel.
  static bool (*liveCanSeek)() = t->CanSeekStream;
  // Static, because the lambdas stored in the table become plain function pointers and cannot
  // capture a local. An entry the live side leaves null counts as "no".
  static bool (*liveCanPause)() = t->CanPauseStream;
  t->CanSeekStream = [] {
    return filetv::recorded::IsOpen() || (liveCanSeek != nullptr && liveCanSeek());
  };
  t->CanPauseStream = [] {
    return filetv::recorded::IsOpen() || (liveCanPause != nullptr && liveCanPause());
  };
}

// The live streams find their channel in the lineup.
static void ConfigureLive()
{
  filetv::live::Configure(
      g_profile,
      [](uint32_t uid) -> std::optional<filetv::Channel> {
        // A copy again, as in the recorder's channel hook: the stream may use the channel long
        // after this lock is released.
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        const filetv::Channel* channel = Serving() ? g_files.Find(uid) : nullptr;
        return channel != nullptr ? std::optional<filetv::Channel>(*channel) : std::nullopt;
      },
      [](int size) -> DemuxPacket* {
        return g_pvr != nullptr ? g_pvr->AllocateDemuxPacket(g_root, size) : nullptr;
      },
      Log);
}

// Asks for its settings: the program hands over the source before use.
EXPORT ADDON_STATUS ADDON_Create(void* callbacks, void* raw)
{
  const auto* props = static_cast<const PVR_PROPERTIES*>(raw);
  auto* root = static_cast<AddonCB*>(callbacks);
  if (props == nullptr || props->strUserPath == nullptr || root == nullptr)
    return ADDON_STATUS_UNKNOWN;
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_root = root->addonData;
  // Not checked here, because Log and ShowWhyNothingIsServed each test g_lib before using it.
  // g_pvr is checked, as many functions call it directly.
  g_lib = root->AddOnLib_RegisterMe(root->addonData);
  g_pvr = static_cast<CB_PVRLib*>(root->PVRLib_RegisterMe(root->addonData));
  if (g_pvr == nullptr)
    return ADDON_STATUS_PERMANENT_FAILURE;
  // Reloading the source is for every item; the guide hook for guide entries.
  const PVR_MENU_ENTRY reload{1, 30010, PVR_MENUHOOK_ALL};
  // The first member of each entry is the hook number that CallMenuHook receives, so 1 and 2 must
  // match what is tested there.
  const PVR_MENU_ENTRY guide{2, 30011, PVR_MENUHOOK_EPG};
  g_pvr->AddMenuHook(g_root, &reload);
  g_pvr->AddMenuHook(g_root, &guide);
  g_profile = props->strUserPath;
  ConfigureLive();
  // With no source Serving is false, so nothing is served until the "source" setting arrives.
  g_source.clear();
  g_connection = "no source";
  g_host.clear();
  return ADDON_STATUS_NEED_SETTINGS;
}

EXPORT void ADDON_Stop() {}
EXPORT void ADDON_Destroy()
{
  // Its threads take the back-end's lock: stopped before it is held.
  filetv::recorder::Stop();
  // Also done before g_lock is taken, since the channel lookup handed to the live side locks it
  // too.
  filetv::live::Release();
  filetv::recorded::Close();
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_source.clear();
  g_files.Clear();
  // Null is what Log, the recorder's hooks and the packet allocator test for before they call the
  // program.
  g_pvr = nullptr;
  g_lib = nullptr;
  g_root = nullptr;
}
EXPORT ADDON_STATUS ADDON_GetStatus()
{
  return ADDON_STATUS_OK;
}
EXPORT bool ADDON_HasSettings()
{
  return true;
}
EXPORT unsigned int ADDON_GetSettings(ADDON_StructSetting***)
{
  return 0;
}
EXPORT void ADDON_FreeSettings() {}
EXPORT ADDON_STATUS ADDON_SetSetting(const char* id, const void* value)
{
  if (id == nullptr || value == nullptr)
    return ADDON_STATUS_UNKNOWN;
  // The live side sees each setting first; what it does not claim goes on to the tests below. An
  // id known to neither is accepted and ignored.
  if (filetv::live::SetSetting(id, value))
    return ADDON_STATUS_OK;
  if (std::strcmp(id, "tuners") == 0)
  {
    filetv::recorder::SetTuners(*static_cast<const int*>(value));
    return ADDON_STATUS_OK;
  }
  if (std::strcmp(id, "source") != 0)
    return ADDON_STATUS_OK;
  std::string source = static_cast<const char*>(value);
  // "/srv/tv//" becomes "/srv/tv", so the same folder compares equal however it was typed, and
  // paths can be built by adding "/recordings/". A lone "/" is kept, since it names the root.
  while (source.size() > 1 && source.back() == '/')
    source.pop_back();
  // Every setting is handed over on each save: the same folder again is
  // read again, and its recordings go on.
  bool same = false;
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    same = source == g_source;
  }
  // Called between the two locked blocks and not inside either, because the recorder's hooks wait
  // for g_lock. The old folder's recorder is stopped before g_source changes.
  if (!same)
    filetv::recorder::Stop();
  bool serving = false;
  bool known = false;
  bool served = false;
  std::vector<uint32_t> before;
  std::vector<uint32_t> after;
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    // Taken before g_source is replaced: it tells whether any source was set earlier.
    known = !g_source.empty();
    for (const filetv::Channel& channel : g_files.Channels())
      before.push_back(channel.uid);
    g_source = source;
    g_connection = g_source.empty() ? "no source" : g_source;
    g_host = HostOf(g_source);
    serving = Serving();
    {
      std::lock_guard<std::mutex> errors(g_errorLock);
      // Cleared just before the load, so a message shown afterwards does not repeat an error from
      // an earlier source.
      g_lastError.clear();
    }
    if (serving)
      served = g_files.Load(g_source);
    else
      g_files.Clear();
    for (const filetv::Channel& channel : g_files.Channels())
      after.push_back(channel.uid);
  }
  // The lock is free again here, so another thread can still use the back-end while the program
  // handles the message.
  if (serving && !served)
    ShowWhyNothingIsServed();
  // Before the first folder the program has asked for nothing yet.
  if (known && (!same || before != after))
    TellTheProgramAboutTheNewSource(before);
  if (serving && !same)
    filetv::recorder::Start(RecorderHooks());
  return ADDON_STATUS_OK;
}
EXPORT void ADDON_Announce(const char*, const char*, const char*, const void*) {}

// The lineup's records of one kind filled straight into the caller's array,
// without the transfer callback: what the program's way is measured against.
EXPORT int32_t FileTv_FillChannels(PVR_CHANNEL_INFO* records, int32_t size, bool radio)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  int32_t count = 0;
  // Channels beyond size are passed over, so the array is never overrun and the result is the
  // number of records filled, not the number that exist.
  for (const filetv::Channel& channel : g_files.Channels())
    if (channel.radio == radio && count < size)
      filetv::CSource::Fill(channel, records[count++]);
  return count;
}
