/*
 * Holds one broadcast of a guide: builds it from a back-end's record or empty for a guide, merges
 * another copy into it, answers questions about its times and writes it out as a variant. Times
 * stay as UTC seconds, with NoTime for an unset one, and become dates or text only on the way out.
 * The channel, timer and recording links are shared between threads under m_critSection; the other
 * fields are read and written here without it. The path is built from the guide id and the start,
 * so code that changes either must call UpdatePath afterwards.
 */
#include "pvr/epg/EpgInfoTag.h"

#include "core/DateTime.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/LocalizeStrings.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgDatabase.h"
#include "pvr/epg/EpgServices.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <chrono>
#include <ctime>
#include <map>

namespace EPG
{

// Whole seconds since the epoch, so the result compares directly with the stored start and end.
int64_t NowUTC()
{
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Time 86399 gives "1970-01-01 23:59:59" and NoTime gives an empty text. The fields run from year
// to second at fixed width, which lets the first-aired writer cut off the date by length.
std::string DBDateTime(int64_t time)
{
  if (time == NoTime)
    return std::string();
  const time_t seconds = static_cast<time_t>(time);
  // gmtime_r fills this local struct, where gmtime would share one static buffer between threads.
  // It counts years from 1900 and months from 0, hence the two additions below.
  tm fields{};
  gmtime_r(&seconds, &fields);
  return TextUtils::Format("%04i-%02i-%02i %02i:%02i:%02i", fields.tm_year + 1900,
                           fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                           fields.tm_sec);
}

namespace
{

CDateTime AsUTC(int64_t time)
{
  return time == NoTime ? CDateTime() : CDateTime(static_cast<time_t>(time));
}

// NoTime leaves the date as default constructed; converting it would turn the lowest number into a
// bogus local time.
CDateTime AsLocal(int64_t time)
{
  CDateTime local;
  if (time != NoTime)
    local.SetFromUTCDateTime(static_cast<time_t>(time));
  return local;
}

// A back-end may leave a text pointer null, and building a std::string from null is undefined.
std::string Text(const char* text)
{
  return text != nullptr ? std::string(text) : std::string();
}

// An empty text gives an empty list, whatever Split would make of it, so no blank genre reaches a
// client.
std::vector<std::string> SplitGenre(const std::string& text)
{
  if (text.empty())
    return {};
  return TextUtils::Split(text, CAdvancedSettings::GetInstance().videoItemSeparator);
}

} // namespace

CEpgInfoTag::CEpgInfoTag(CEpg* guide, std::shared_ptr<PVR::CPVRChannel> channel,
                         const std::string& iconPath)
    : m_iconPath(iconPath), m_guide(guide), m_channel(std::move(channel))
{
  UpdatePath();
}

CEpgInfoTag::CEpgInfoTag(const PVR_BROADCAST_INFO& record)
    : m_notify(record.bNotify), m_parentalRating(record.iParentalRating),
      m_starRating(record.iStarRating), m_seriesNumber(record.iSeriesNumber),
      m_episodeNumber(record.iEpisodeNumber), m_episodePart(record.iEpisodePartNumber),
      m_uniqueBroadcastId(record.iUniqueBroadcastId), m_title(Text(record.strTitle)),
      m_plotOutline(Text(record.strPlotOutline)), m_plot(Text(record.strPlot)),
      m_originalTitle(Text(record.strOriginalTitle)), m_cast(Text(record.strCast)),
      m_director(Text(record.strDirector)), m_writer(Text(record.strWriter)), m_year(record.iYear),
      m_imdbNumber(Text(record.strIMDBNumber)), m_episodeName(Text(record.strEpisodeName)),
      m_iconPath(Text(record.strIconPath)), m_start(record.startTime), m_end(record.endTime),
      // Back-ends send 0 for a broadcast never shown before.
      m_firstAired(record.firstAired != 0 ? record.firstAired : NoTime),
      m_flags(static_cast<int>(record.iFlags))
{
  // The genre list is derived from three fields of the record, so it is set here and not in the
  // initialiser list. UpdatePath comes last because it reads the start.
  SetGenre(record.iGenreType, record.iGenreSubType, record.strGenreDescription);
  UpdatePath();
}

// Compares the row id and the path too, and through the path the guide id, which is stricter than
// the test in Update. The timer and the recording don't count.
bool CEpgInfoTag::operator==(const CEpgInfoTag& right) const
{
  if (this == &right)
    return true;
  // Each channel is copied under its own tag's lock, one after the other. Holding both at once
  // could deadlock when two threads compare the same pair in opposite order.
  std::shared_ptr<PVR::CPVRChannel> mine, theirs;
  {
    CScopedLock lock(m_critSection);
    mine = m_channel;
  }
  {
    CScopedLock lock(right.m_critSection);
    theirs = right.m_channel;
  }
  return mine == theirs && m_notify == right.m_notify && m_databaseId == right.m_databaseId &&
         m_genreType == right.m_genreType && m_genreSubType == right.m_genreSubType &&
         m_parentalRating == right.m_parentalRating && m_starRating == right.m_starRating &&
         m_seriesNumber == right.m_seriesNumber && m_episodeNumber == right.m_episodeNumber &&
         m_episodePart == right.m_episodePart && m_uniqueBroadcastId == right.m_uniqueBroadcastId &&
         m_title == right.m_title && m_plotOutline == right.m_plotOutline &&
         m_plot == right.m_plot && m_originalTitle == right.m_originalTitle &&
         m_cast == right.m_cast && m_director == right.m_director && m_writer == right.m_writer &&
         m_year == right.m_year && m_imdbNumber == right.m_imdbNumber && m_genre == right.m_genre &&
         m_episodeName == right.m_episodeName && m_iconPath == right.m_iconPath &&
         m_path == right.m_path && m_start == right.m_start && m_end == right.m_end &&
         m_firstAired == right.m_firstAired && m_flags == right.m_flags;
}

CDateTime CEpgInfoTag::StartAsUTC() const
{
  return AsUTC(m_start);
}
CDateTime CEpgInfoTag::EndAsUTC() const
{
  return AsUTC(m_end);
}
CDateTime CEpgInfoTag::FirstAiredAsUTC() const
{
  return AsUTC(m_firstAired);
}
CDateTime CEpgInfoTag::StartAsLocalTime() const
{
  return AsLocal(m_start);
}
CDateTime CEpgInfoTag::EndAsLocalTime() const
{
  return AsLocal(m_end);
}

// Seconds, with one hour standing in when a time is unset or the end isn't after the start. Start
// 1000 and end 2800 give 1800; start and end both 1000 give 3600.
int CEpgInfoTag::GetDuration() const
{
  // An unset time is the lowest number: subtracting it would overflow.
  if (m_start == NoTime || m_end == NoTime)
    return 3600;
  const int64_t duration = m_end - m_start;
  return duration < 1 ? 3600 : static_cast<int>(duration);
}

// Seconds since the start by the wall clock, 0 before it. It isn't capped at the end, so it keeps
// growing after the broadcast is over.
int CEpgInfoTag::Progress() const
{
  if (m_start == NoTime)
    return 0;
  const int64_t progress = NowUTC() - m_start;
  return progress < 0 ? 0 : static_cast<int>(progress);
}

float CEpgInfoTag::ProgressPercentage() const
{
  const int64_t now = NowUTC();
  if (now < m_start)
    return 0.0f;
  if (now > m_end)
    return 100.0f;
  // Past the two checks above, now lies between start and end, so the span can only be 0 when all
  // three are equal; the hour then avoids dividing 0 by 0. With start 1000, end 4600 and now 1900
  // the result is 900 / 3600, or 25 percent.
  int64_t span = m_end - m_start;
  if (span <= 0)
    span = 3600;
  return static_cast<float>(now - m_start) / static_cast<float>(span) * 100.0f;
}

// The time the viewer is at on this channel, which can differ from the wall clock. A playing time
// of 0 or less counts as none, and the wall clock is used, as it is for a tag without a channel.
int64_t CEpgInfoTag::GetCurrentPlayingTime() const
{
  // Works on a copy of the pointer: the channel stays alive through the call, and the tag's lock
  // isn't held while the service runs.
  const std::shared_ptr<PVR::CPVRChannel> channel = ChannelTag();
  if (channel != nullptr)
  {
    const int64_t playing = GetServices<EpgServices>()->playingTime(*channel);
    if (playing > 0)
      return playing;
  }
  return NowUTC();
}

bool CEpgInfoTag::IsActive() const
{
  const int64_t now = GetCurrentPlayingTime();
  // The start belongs to the broadcast and the end doesn't, so of two adjoining broadcasts only
  // the later one is active at the second they share.
  return m_start <= now && m_end > now;
}

bool CEpgInfoTag::WasActive() const
{
  return m_end < GetCurrentPlayingTime();
}

bool CEpgInfoTag::IsUpcoming() const
{
  return m_start > GetCurrentPlayingTime();
}

// A tag without a channel is never locked. The service is asked while this tag's lock is held, so
// it must not wait for a thread that needs this tag.
bool CEpgInfoTag::IsParentalLocked() const
{
  CScopedLock lock(m_critSection);
  return m_channel != nullptr && GetServices<EpgServices>()->isParentalLocked(*m_channel);
}

// The parental check comes first, so a locked channel gives the same text whether or not the
// broadcast has a title. An empty title is returned as it is only when the setting hides the
// placeholder.
std::string CEpgInfoTag::Title(bool overrideParental) const
{
  if (!overrideParental && IsParentalLocked())
    return CLocalizeStrings::GetApplicationStrings().Get(19266);
  if (!m_title.empty() || CSettings::Get().GetBool(CSettings::SETTING_EPG_HIDENOINFOAVAILABLE))
    return m_title;
  return CLocalizeStrings::GetApplicationStrings().Get(19055);
}

std::string CEpgInfoTag::PlotOutline(bool overrideParental) const
{
  return overrideParental || !IsParentalLocked() ? m_plotOutline : std::string();
}

std::string CEpgInfoTag::Plot(bool overrideParental) const
{
  return overrideParental || !IsParentalLocked() ? m_plot : std::string();
}

std::string CEpgInfoTag::OriginalTitle(bool overrideParental) const
{
  return overrideParental || !IsParentalLocked() ? m_originalTitle : std::string();
}

// -1 stands for a tag without a guide, and goes into the path as such.
int CEpgInfoTag::GuideId() const
{
  return m_guide != nullptr ? m_guide->EpgID() : -1;
}

void CEpgInfoTag::SetChannel(std::shared_ptr<PVR::CPVRChannel> channel)
{
  CScopedLock lock(m_critSection);
  m_channel = std::move(channel);
}

bool CEpgInfoTag::HasPVRChannel() const
{
  CScopedLock lock(m_critSection);
  return m_channel != nullptr;
}

// Hands out a counted copy, so a caller can go on using the channel after another thread has
// replaced it here.
std::shared_ptr<PVR::CPVRChannel> CEpgInfoTag::ChannelTag() const
{
  CScopedLock lock(m_critSection);
  return m_channel;
}

int CEpgInfoTag::ChannelNumber() const
{
  const auto channel = ChannelTag();
  return channel != nullptr ? static_cast<int>(channel->ChannelNumber()) : -1;
}

std::string CEpgInfoTag::ChannelName() const
{
  const auto channel = ChannelTag();
  return channel != nullptr ? channel->ChannelName() : std::string();
}

CEpgInfoTag::~CEpgInfoTag()
{
  // The timer is told to forget this tag by its address, which must happen before that address
  // stops being valid.
  ClearTimer();
}

void CEpgInfoTag::SetTimer(const std::shared_ptr<PVR::CPVRTimerInfoTag>& timer)
{
  CScopedLock lock(m_critSection);
  m_timer = timer;
}

// The link is weak, so the timer may already be gone; then only the link is reset. It is reset
// before the timer is called, so a call back into ForgetTimer finds nothing left to undo.
void CEpgInfoTag::ClearTimer()
{
  std::shared_ptr<PVR::CPVRTimerInfoTag> timer;
  {
    CScopedLock lock(m_critSection);
    timer = m_timer.lock();
    m_timer.reset();
  }
  // Outside the tag's lock: the timer takes its own.
  if (timer != nullptr)
    timer->ForgetBroadcast(this);
}

// Drops the link only if it leads to the given timer or to one that has expired. A timer already
// being destroyed can no longer be locked, so it arrives as the null case; a different, live timer
// stays linked.
void CEpgInfoTag::ForgetTimer(const PVR::CPVRTimerInfoTag* timer)
{
  CScopedLock lock(m_critSection);
  const auto linked = m_timer.lock();
  if (linked == nullptr || linked.get() == timer)
    m_timer.reset();
}

bool CEpgInfoTag::HasTimer() const
{
  return Timer() != nullptr;
}

// Null once the timer is gone, since the tag doesn't keep it alive. Callers must test the returned
// pointer itself, as a HasTimer before it may be out of date.
std::shared_ptr<PVR::CPVRTimerInfoTag> CEpgInfoTag::Timer() const
{
  CScopedLock lock(m_critSection);
  return m_timer.lock();
}

bool CEpgInfoTag::HasTimerSchedule() const
{
  const auto timer = Timer();
  return timer != nullptr && timer->ParentClientIndex() != 0;
}

// Unlike the timer, the recording is owned jointly: it lives at least until ClearRecording or the
// next SetRecording.
void CEpgInfoTag::SetRecording(const std::shared_ptr<PVR::CPVRRecording>& recording)
{
  CScopedLock lock(m_critSection);
  m_recording = recording;
}

void CEpgInfoTag::ClearRecording()
{
  CScopedLock lock(m_critSection);
  m_recording.reset();
}

bool CEpgInfoTag::HasRecording() const
{
  CScopedLock lock(m_critSection);
  return m_recording != nullptr;
}

std::shared_ptr<PVR::CPVRRecording> CEpgInfoTag::Recording() const
{
  CScopedLock lock(m_critSection);
  return m_recording;
}

BroadcastRef CEpgInfoTag::BroadcastAfter() const
{
  return m_guide != nullptr ? m_guide->BroadcastAfter(*this) : nullptr;
}

// The back-end's own description counts only for type GenreUseText and only when it isn't empty;
// otherwise the text is looked up from the type and subtype.
void CEpgInfoTag::SetGenre(int type, int subType, const char* description)
{
  if (m_genreType == type && m_genreSubType == subType)
    return;
  m_genreType = type;
  m_genreSubType = subType;
  if (type == GenreUseText && description != nullptr && *description != '\0')
    m_genre = SplitGenre(description);
  else
    m_genre = SplitGenre(CEpg::GenreToText(type, subType));
}

// Guide 7 is written as 0007 and a missing guide as -001, followed by the start in UTC. An empty
// path means it was never built, so the first call always formats it.
void CEpgInfoTag::UpdatePath()
{
  // A merge asks for it several times; it changes only with these two.
  const int guide = GuideId();
  if (!m_path.empty() && guide == m_pathGuide && m_start == m_pathStart)
    return;
  m_pathGuide = guide;
  m_pathStart = m_start;
  m_path = TextUtils::Format("pvr://guide/%04i/%s.epg", guide, DBDateTime(m_start).c_str());
}

// Returns false and writes nothing when the other tag brings no difference. The timer and
// recording links are neither compared nor copied, so they survive a merge.
bool CEpgInfoTag::Update(const CEpgInfoTag& other, bool updateBroadcastId)
{
  std::shared_ptr<PVR::CPVRChannel> mine = ChannelTag();
  std::shared_ptr<PVR::CPVRChannel> theirs = other.ChannelTag();
  // A differing row id counts as a change only when the caller asked to take it over; otherwise
  // this tag keeps its own id.
  const bool changed =
      mine != theirs || m_title != other.m_title || m_plotOutline != other.m_plotOutline ||
      m_plot != other.m_plot || m_originalTitle != other.m_originalTitle ||
      m_cast != other.m_cast || m_director != other.m_director || m_writer != other.m_writer ||
      m_year != other.m_year || m_imdbNumber != other.m_imdbNumber || m_start != other.m_start ||
      m_end != other.m_end || m_genreType != other.m_genreType ||
      m_genreSubType != other.m_genreSubType || m_firstAired != other.m_firstAired ||
      m_parentalRating != other.m_parentalRating || m_starRating != other.m_starRating ||
      m_notify != other.m_notify || m_episodeNumber != other.m_episodeNumber ||
      m_episodePart != other.m_episodePart || m_seriesNumber != other.m_seriesNumber ||
      m_episodeName != other.m_episodeName || m_uniqueBroadcastId != other.m_uniqueBroadcastId ||
      GuideId() != other.GuideId() || m_genre != other.m_genre || m_iconPath != other.m_iconPath ||
      m_flags != other.m_flags || (updateBroadcastId && m_databaseId != other.m_databaseId);
  if (!changed)
    return false;
  if (updateBroadcastId)
    m_databaseId = other.m_databaseId;
  m_title = other.m_title;
  m_plotOutline = other.m_plotOutline;
  m_plot = other.m_plot;
  m_originalTitle = other.m_originalTitle;
  m_cast = other.m_cast;
  m_director = other.m_director;
  m_writer = other.m_writer;
  m_year = other.m_year;
  m_imdbNumber = other.m_imdbNumber;
  m_start = other.m_start;
  m_end = other.m_end;
  m_genreType = other.m_genreType;
  m_genreSubType = other.m_genreSubType;
  m_guide = other.m_guide;
  m_flags = other.m_flags;
  // SetChannel takes this tag's lock itself. The other tag's channel was copied out beforehand, so
  // the two locks are never nested.
  SetChannel(theirs);
  // Reads the genre type assigned just above, so it must stay after it. A free text can only come
  // from the other tag; for other types the list is rebuilt from the type and subtype.
  m_genre = m_genreType == GenreUseText
                ? other.m_genre
                : SplitGenre(CEpg::GenreToText(m_genreType, m_genreSubType));
  m_firstAired = other.m_firstAired;
  m_parentalRating = other.m_parentalRating;
  m_starRating = other.m_starRating;
  m_notify = other.m_notify;
  m_episodeNumber = other.m_episodeNumber;
  m_episodePart = other.m_episodePart;
  m_seriesNumber = other.m_seriesNumber;
  m_episodeName = other.m_episodeName;
  m_uniqueBroadcastId = other.m_uniqueBroadcastId;
  m_iconPath = other.m_iconPath;
  // Has to follow the new guide and start, which it compares with those the current path was built
  // from.
  UpdatePath();
  return true;
}

// Asks for no single update. An id of 0 means the row is only queued: that is a success, but the
// tag keeps the row id it had.
bool CEpgInfoTag::Persist()
{
  CEpgDatabase* database = CEpgContainer::GetInstance().GetDatabase();
  const int id = database != nullptr ? database->Persist(*this, false) : -1;
  if (id < 0)
    return false;
  if (id > 0)
    m_databaseId = id;
  return true;
}

// One writer a serialised member, in the order Serialize writes them. A
// locked channel's broadcast is named to a client as the screen names it.
const std::vector<std::pair<std::string, CEpgInfoTag::MemberWriter>>& CEpgInfoTag::Members()
{
  using Tag = CEpgInfoTag;
  // Built once, on first use, and shared by Serialize and SerializeFields, so an entry added here
  // reaches both. For an unlocked channel the title is the stored one, which leaves an empty title
  // empty where Title could put in a placeholder.
  static const std::vector<std::pair<std::string, MemberWriter>> members = {
      {"broadcastid",
       [](const Tag& t, CVariant& v) { v = static_cast<int>(t.m_uniqueBroadcastId); }},
      {"parentalrating", [](const Tag& t, CVariant& v) { v = t.m_parentalRating; }},
      {"rating", [](const Tag& t, CVariant& v) { v = t.m_starRating; }},
      {"title",
       [](const Tag& t, CVariant& v) { v = t.IsParentalLocked() ? t.Title() : t.m_title; }},
      {"plotoutline", [](const Tag& t, CVariant& v) { v = t.PlotOutline(); }},
      {"plot", [](const Tag& t, CVariant& v) { v = t.Plot(); }},
      {"originaltitle", [](const Tag& t, CVariant& v) { v = t.OriginalTitle(); }},
      {"cast", [](const Tag& t, CVariant& v) { v = t.m_cast; }},
      {"director", [](const Tag& t, CVariant& v) { v = t.m_director; }},
      {"writer", [](const Tag& t, CVariant& v) { v = t.m_writer; }},
      {"year", [](const Tag& t, CVariant& v) { v = t.m_year; }},
      {"imdbnumber", [](const Tag& t, CVariant& v) { v = t.m_imdbNumber; }},
      {"genre",
       [](const Tag& t, CVariant& v) {
         // Made an array before the loop, so a broadcast without genres gives an empty array and
         // not a null value.
         v = CVariant(CVariant::VariantTypeArray);
         for (const std::string& genre : t.m_genre)
           v.push_back(genre);
       }},
      {"filenameandpath", [](const Tag& t, CVariant& v) { v = t.m_path; }},
      {"starttime", [](const Tag& t, CVariant& v) { v = DBDateTime(t.m_start); }},
      {"endtime", [](const Tag& t, CVariant& v) { v = DBDateTime(t.m_end); }},
      {"runtime", [](const Tag& t, CVariant& v) { v = t.GetDuration() / 60; }},
      {"firstaired",
       [](const Tag& t, CVariant& v) {
         // Keeps the ten characters of the date: "1970-01-01 23:59:59" becomes "1970-01-01".
         v = t.m_firstAired == NoTime ? std::string() : DBDateTime(t.m_firstAired).substr(0, 10);
       }},
      {"progress", [](const Tag& t, CVariant& v) { v = t.Progress(); }},
      {"progresspercentage", [](const Tag& t, CVariant& v) { v = t.ProgressPercentage(); }},
      {"episodename",
       [](const Tag& t, CVariant& v) { v = t.IsParentalLocked() ? "" : t.m_episodeName; }},
      {"episodenum", [](const Tag& t, CVariant& v) { v = t.m_episodeNumber; }},
      {"episodepart", [](const Tag& t, CVariant& v) { v = t.m_episodePart; }},
      {"hastimer", [](const Tag& t, CVariant& v) { v = t.HasTimer(); }},
      {"hastimerschedule", [](const Tag& t, CVariant& v) { v = t.HasTimerSchedule(); }},
      {"hasrecording", [](const Tag& t, CVariant& v) { v = t.HasRecording(); }},
      {"recording",
       [](const Tag& t, CVariant& v) {
         // The local copy keeps the recording alive while its path is read, even if another thread
         // clears the link.
         const auto recording = t.Recording();
         v = recording != nullptr ? recording->m_strFileNameAndPath : std::string();
       }},
      {"isactive", [](const Tag& t, CVariant& v) { v = t.IsActive(); }},
      {"wasactive", [](const Tag& t, CVariant& v) { v = t.WasActive(); }},
      {"isseries", [](const Tag& t, CVariant& v) { v = (t.m_flags & 1) != 0; }},
  };
  return members;
}

void CEpgInfoTag::Serialize(CVariant& value) const
{
  for (const auto& [name, write] : Members())
    write(*this, value[name]);
}

// Runs only the writers asked for, which spares the locks and lookups behind the rest. An unknown
// name is skipped and adds no entry to the value.
void CEpgInfoTag::SerializeFields(const std::set<std::string>& fields, CVariant& value) const
{
  // Indexed by name once, from the same list Serialize walks in order.
  static const std::map<std::string, MemberWriter, std::less<>> byName(Members().begin(),
                                                                       Members().end());
  for (const std::string& field : fields)
  {
    const auto found = byName.find(field);
    if (found != byName.end())
      found->second(*this, value[field]);
  }
}

} // namespace EPG
