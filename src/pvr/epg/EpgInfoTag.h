#pragma once

#include "core/CriticalSection.h"
#include "core/ISerializable.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CDateTime;
struct PVR_BROADCAST_INFO;

namespace PVR
{
class CPVRChannel;
class CPVRRecording;
class CPVRTimerInfoTag;
} // namespace PVR

namespace EPG
{

class CEpg;
class CEpgInfoTag;
using BroadcastRef = std::shared_ptr<CEpgInfoTag>;

// Seconds since 1970 in UTC; NoTime is a time that was never set.
constexpr int64_t NoTime = INT64_MIN;

// One broadcast of a channel's guide. The plain fields are written only by
// the constructors, Update and the guide's overlap fixing, all under the
// owning guide's lock; the channel, timer and recording links are guarded
// by the tag's own lock.
class CEpgInfoTag : public ISerializable
{
public:
  CEpgInfoTag() = default;
  CEpgInfoTag(CEpg* guide, std::shared_ptr<PVR::CPVRChannel> channel, const std::string& iconPath);
  // The record's times are already in program time (the callbacks add the
  // time correction).
  explicit CEpgInfoTag(const PVR_BROADCAST_INFO& record);
  ~CEpgInfoTag() override;

  static BroadcastRef CreateDefaultTag() { return std::make_shared<CEpgInfoTag>(); }

  bool operator==(const CEpgInfoTag& right) const;
  bool operator!=(const CEpgInfoTag& right) const { return !(*this == right); }

  void Serialize(CVariant& value) const override;
  // Only the named members: a guide page writes thousands of broadcasts.
  void SerializeFields(const std::set<std::string>& fields, CVariant& value) const override;

  // ---- times ----
  int64_t StartTime() const { return m_start; }
  int64_t EndTime() const { return m_end; }
  int64_t FirstAiredTime() const { return m_firstAired; }
  CDateTime StartAsUTC() const;
  CDateTime EndAsUTC() const;
  CDateTime FirstAiredAsUTC() const;
  CDateTime StartAsLocalTime() const;
  CDateTime EndAsLocalTime() const;
  int GetDuration() const;
  int Progress() const;
  float ProgressPercentage() const;
  bool IsActive() const;
  bool WasActive() const;
  bool IsUpcoming() const;
  // The current UTC time, or the playback position while this broadcast's
  // channel plays time-shifted.
  int64_t GetCurrentPlayingTime() const;

  // ---- texts; locked channels hide them unless overridden ----
  std::string Title(bool overrideParental = false) const;
  std::string PlotOutline(bool overrideParental = false) const;
  std::string Plot(bool overrideParental = false) const;
  std::string OriginalTitle(bool overrideParental = false) const;
  const std::string& Cast() const { return m_cast; }
  const std::string& Director() const { return m_director; }
  const std::string& Writer() const { return m_writer; }
  const std::string& IMDBNumber() const { return m_imdbNumber; }
  const std::string& EpisodeName() const { return m_episodeName; }
  const std::string& Icon() const { return m_iconPath; }
  const std::string& Path() const { return m_path; }
  const std::vector<std::string>& Genre() const { return m_genre; }

  int GenreType() const { return m_genreType; }
  int GenreSubType() const { return m_genreSubType; }
  int ParentalRating() const { return m_parentalRating; }
  int StarRating() const { return m_starRating; }
  int SeriesNumber() const { return m_seriesNumber; }
  int EpisodeNumber() const { return m_episodeNumber; }
  int EpisodePart() const { return m_episodePart; }
  int Year() const { return m_year; }
  bool Notify() const { return m_notify; }
  int Flags() const { return m_flags; }
  unsigned int UniqueBroadcastID() const { return m_uniqueBroadcastId; }
  int BroadcastId() const { return m_databaseId; }
  int GuideId() const;
  CEpg* Guide() const { return m_guide; }

  // ---- links ----
  void SetChannel(std::shared_ptr<PVR::CPVRChannel> channel);
  bool HasPVRChannel() const;
  std::shared_ptr<PVR::CPVRChannel> ChannelTag() const;
  int ChannelNumber() const;
  std::string ChannelName() const;
  BroadcastRef BroadcastAfter() const;

  // The timer recording this broadcast. Held weakly: the timer holds the
  // broadcast, and the timers collection owns the timer.
  void SetTimer(const std::shared_ptr<PVR::CPVRTimerInfoTag>& timer);
  // Empties the link and tells the timer to drop its link to this broadcast.
  void ClearTimer();
  // Empties the link only when it is this timer (or one already gone).
  void ForgetTimer(const PVR::CPVRTimerInfoTag* timer);
  bool HasTimer() const;
  std::shared_ptr<PVR::CPVRTimerInfoTag> Timer() const;
  // A timer is linked and a repeating rule scheduled it.
  bool HasTimerSchedule() const;

  // The recording made of this broadcast.
  void SetRecording(const std::shared_ptr<PVR::CPVRRecording>& recording);
  void ClearRecording();
  bool HasRecording() const;
  std::shared_ptr<PVR::CPVRRecording> Recording() const;

  void SetGenre(int type, int subType, const char* description);
  // Copies another broadcast's data; the database id only with
  // updateBroadcastId. True when anything differed.
  bool Update(const CEpgInfoTag& other, bool updateBroadcastId = true);
  // Queues this broadcast for the guide database.
  bool Persist();

private:
  using MemberWriter = void (*)(const CEpgInfoTag& tag, CVariant& value);
  static const std::vector<std::pair<std::string, MemberWriter>>& Members();
  friend class CEpg;
  friend class CEpgDatabase;
  // Reads the texts in place: a search tests every broadcast of the guide.
  friend struct EpgSearchFilter;

  bool IsParentalLocked() const;
  void UpdatePath();

  bool m_notify = false;
  int m_databaseId = -1;
  int m_genreType = 0;
  int m_genreSubType = 0;
  int m_parentalRating = 0;
  int m_starRating = 0;
  int m_seriesNumber = 0;
  int m_episodeNumber = 0;
  int m_episodePart = 0;
  unsigned int m_uniqueBroadcastId = 0;
  std::string m_title;
  std::string m_plotOutline;
  std::string m_plot;
  std::string m_originalTitle;
  std::string m_cast;
  std::string m_director;
  std::string m_writer;
  int m_year = 0;
  std::string m_imdbNumber;
  std::vector<std::string> m_genre;
  std::string m_episodeName;
  std::string m_iconPath;
  std::string m_path;
  // What m_path was made from.
  int m_pathGuide = 0;
  int64_t m_pathStart = NoTime;
  int64_t m_start = NoTime;
  int64_t m_end = NoTime;
  int64_t m_firstAired = NoTime;
  CEpg* m_guide = nullptr;
  int m_flags = 0;

  mutable CCriticalSection m_critSection;
  std::shared_ptr<PVR::CPVRChannel> m_channel;
  std::weak_ptr<PVR::CPVRTimerInfoTag> m_timer;
  std::shared_ptr<PVR::CPVRRecording> m_recording;
};

// The current time in Unix seconds, UTC.
int64_t NowUTC();
// A Unix time in the database's date-time text, "" for NoTime.
std::string DBDateTime(int64_t time);

} // namespace EPG
