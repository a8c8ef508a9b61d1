// The playing item's position in the whole stack, seeks, and the progress
// kept for the libraries.

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationServices.h"
#include "application/SaveFileStateJob.h"
#include "application/SaveFileStateQueue.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/StreamDetails.h"
#include "player/selection/PlayerCoreFactory.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "settings/AdvancedSettings.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/MediaSettings.h"
#include "video/VideoInfoTag.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace
{

constexpr uint32_t AppMsgMediaPlay = MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x0C;

// Callers that index the parts also test m_currentStack for emptiness, since the path alone does
// not prove that the part list is filled.
bool IsStackPath(const std::string& path)
{
  return TextUtils::StartsWithNoCase(path, "stack://");
}

// A video's tag as the library would give it: its file and stored resume
// point, against which the save decides whether the point changed.
std::unique_ptr<CVideoInfoTag> ProgressTagFor(const CFileItem& item)
{
  // Null for anything but video; UpdateFileState then collects no stream details, and the save job
  // gets an empty tag.
  if (!item.IsVideo())
    return nullptr;
  auto tag = std::make_unique<CVideoInfoTag>();
  tag->m_strFileNameAndPath = item.GetPath();
  double seconds = 0.0;
  std::string state;
  // Without a stored bookmark the resume point keeps its default.
  if (GetServices<ApplicationServices>()->getResumeBookmark(item.GetPath(), seconds, state))
    tag->EditResumePoint().timeInSeconds = seconds;
  return tag;
}

// The same streams, the best video stream lasting the whole stack.
CStreamDetails WithVideoDuration(const CStreamDetails& details, int seconds)
{
  CStreamDetails result;
  // Index 0 asks for the best stream, while the real streams count from 1. The pointer is kept to
  // recognise that stream in the loop below.
  const CStreamDetail* best = details.GetNthStream(CStreamDetail::VIDEO, 0);
  for (const auto type : {CStreamDetail::VIDEO, CStreamDetail::AUDIO, CStreamDetail::SUBTITLE})
  {
    for (int k = 1;; ++k)
    {
      const CStreamDetail* stream = details.GetNthStream(type, k);
      if (stream == nullptr)
        break;
      if (type == CStreamDetail::VIDEO)
      {
        // The source is const and the result owns its streams, so each one is copied as its
        // concrete type.
        auto video = std::make_unique<CStreamDetailVideo>(
            *static_cast<const CStreamDetailVideo*>(stream));
        if (stream == best)
          video->m_iDuration = seconds;
        result.AddStream(std::move(video));
      }
      else if (type == CStreamDetail::AUDIO)
        result.AddStream(
            std::make_unique<CStreamDetailAudio>(*static_cast<const CStreamDetailAudio*>(stream)));
      else
        result.AddStream(std::make_unique<CStreamDetailSubtitle>(
            *static_cast<const CStreamDetailSubtitle*>(stream)));
    }
  }
  // Chosen anew among the copies, once the last one is in.
  result.DetermineBest();
  return result;
}

} // namespace

// The player knows just the part it plays, so the end of the part before is added. With parts
// ending at 3000 s and 6500 s, 500 s into the second part gives 3500 s.
double CApplication::GetTime() const
{
  if (!m_pPlayer->IsPlaying())
    return 0.0;
  const double playerSeconds = static_cast<double>(m_pPlayer->GetTime()) * 0.001;
  // The first part needs no addition. The range test also protects the Get below, and a position
  // outside the list yields the plain player time.
  if (!IsStackPath(m_itemCurrentFile->GetPath()) || m_currentStack->IsEmpty() ||
      m_currentStackPosition <= 0 || m_currentStackPosition >= m_currentStack->Size())
    return playerSeconds;
  return m_currentStack->Get(m_currentStackPosition - 1)->m_endOffset + playerSeconds;
}

double CApplication::GetTotalTime() const
{
  if (!m_pPlayer->IsPlaying())
    return 0.0;
  // End offsets run on through the stack, so the last part's end is the length of the whole.
  if (IsStackPath(m_itemCurrentFile->GetPath()) && !m_currentStack->IsEmpty())
    return m_currentStack->Get(m_currentStack->Size() - 1)->m_endOffset;
  return static_cast<double>(m_pPlayer->GetTotalTime()) * 0.001;
}

void CApplication::SeekTime(double seconds)
{
  if (!m_pPlayer->IsPlaying() || seconds < 0.0 || !m_pPlayer->CanSeek())
    return;
  if (IsStackPath(m_itemCurrentFile->GetPath()) && !m_currentStack->IsEmpty())
  {
    // Finds the first part ending after the target. With ends at 3000 and 6500, second 3000
    // already belongs to the second part, at its very start.
    for (int i = 0; i < m_currentStack->Size(); ++i)
    {
      if (m_currentStack->Get(i)->m_endOffset <= seconds)
        continue;
      const double start = i > 0 ? m_currentStack->Get(i - 1)->m_endOffset : 0.0;
      if (i == m_currentStackPosition)
      {
        // The part is already open, so a seek within it, in milliseconds from its own start, is
        // enough.
        m_pPlayer->SeekTime(static_cast<int64_t>((seconds - start) * 1000.0));
        return;
      }
      m_currentStackPosition = i;
      // A copy, because the start offset set next belongs to this one playback and must not stick
      // to the stack's own item.
      auto part = std::make_unique<CFileItem>(*m_currentStack->Get(i));
      // The start offset counts 75 units a second, unlike the end offsets, which are used as
      // seconds here. A seek to 3600 s in a part starting at 3000 s gives 45000.
      part->m_startOffset = static_cast<int>((seconds - start) * 75.0);
      // The playlist player owns the copy once it takes the message.
      MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgMediaPlay, 1, 0,
                                                    part.release());
      return;
    }
  }
  m_pPlayer->SeekTime(static_cast<int64_t>(seconds * 1000.0));
}

float CApplication::GetPercentage() const
{
  if (!m_pPlayer->IsPlaying())
    return 0.0f;
  if (IsStackPath(m_itemCurrentFile->GetPath()) && !m_currentStack->IsEmpty())
  {
    const double total = GetTotalTime();
    // The total is 0 when the last part has no end time, so the division is guarded.
    return total > 0.0 ? static_cast<float>(GetTime() / total * 100.0) : 0.0f;
  }
  return m_pPlayer->GetPercentage();
}

float CApplication::GetCachePercentage() const
{
  if (!m_pPlayer->IsPlaying())
    return 0.0f;
  float result = 0.0f;
  if (IsStackPath(m_itemCurrentFile->GetPath()) && !m_currentStack->IsEmpty())
  {
    const double total = GetTotalTime();
    if (total <= 0.0)
      return 0.0f;
    // The player's cache share refers to the current part and is rescaled to the stack: 10 % of a
    // 3500 s part is 350 s, about 5.4 % of a 6500 s stack.
    result = GetPercentage() +
             static_cast<float>(m_pPlayer->GetCachePercentage() *
                                static_cast<double>(m_pPlayer->GetTotalTime()) * 0.001 / total);
  }
  else
    result = m_pPlayer->GetPercentage() + m_pPlayer->GetCachePercentage();
  return std::min(result, 100.0f);
}

void CApplication::SeekPercentage(float percent)
{
  if (!m_pPlayer->IsPlaying() || percent < 0.0f || !m_pPlayer->CanSeek())
    return;
  // Goes through seconds so that SeekTime can pick the part: 50 % of 6500 s is 3250 s, which lies
  // 250 s into a second part starting at 3000 s.
  if (IsStackPath(m_itemCurrentFile->GetPath()) && !m_currentStack->IsEmpty())
    SeekTime(percent * 0.01 * GetTotalTime());
  else
    m_pPlayer->SeekPercentage(percent);
}

// Maps -range..range onto 0..100 with 50 as no delay; range 10 and delay -5 give 25. A delay
// beyond the range is not clamped.
int CApplication::DelayPercent(float range, float delay)
{
  if (range <= 0.0f)
    return 50;
  return static_cast<int>((range + delay) / (2.0f * range) * 100.0f + 0.5f);
}

int CApplication::GetSubtitleDelayPercent() const
{
  return DelayPercent(CAdvancedSettings::GetInstance().videoSubsDelayRange,
                      CMediaSettings::Get().GetCurrentVideoSettings().subtitleDelay);
}

int CApplication::GetAudioDelayPercent() const
{
  return DelayPercent(CAdvancedSettings::GetInstance().videoAudioDelayRange,
                      CMediaSettings::Get().GetCurrentVideoSettings().audioDelay);
}

// Returns -1 near the end, 0 too close to the start, otherwise the time itself. The end is tested
// first, so it wins in a short video where both apply.
double CApplication::BookmarkTimeFor(double total, double time, float ignorePercentAtEnd,
                                     int ignoreSecondsAtStart)
{
  // A percentage of 0 switches this test off. With 8 % of 6000 s the limit is 480 s, so a time of
  // 5600 s, with 400 s left, gives -1.
  if (ignorePercentAtEnd > 0.0f && total - time < total * ignorePercentAtEnd / 100.0)
    return -1.0;
  if (time > ignoreSecondsAtStart)
    return time;
  return 0.0;
}

// Works from the m_progress fields gathered by UpdateFileState, not from the player, so it can
// still save an item that has stopped playing. The video and audio settings are those current at
// the call.
void CApplication::SaveFileState(bool foreground)
{
  // Without a profile manager the one profile is the master's, which may
  // always write.
  const auto profile = GetServices<ApplicationSettingConditionsServices>()->getCurrentProfile();
  if (profile && !profile->canWriteDatabases)
    return;
  // An empty path means that no item is being tracked.
  if (m_progressItem->GetPath().empty())
    return;
  CBookmark bookmark;
  bookmark.timeInSeconds = m_progressTime;
  bookmark.totalTimeInSeconds = m_progressTotalTime;
  bookmark.playerState = m_progressPlayerState;
  bookmark.player = m_progressPlayerName;
  const CMediaSettings& media = CMediaSettings::Get();
  std::optional<CVideoInfoTag> tag;
  // The job gets its own copy, as UpdateFileState resets m_progressTag right after a save that may
  // still be queued.
  if (m_progressTag)
    tag = *m_progressTag;
  auto job = std::make_unique<CSaveFileStateJob>(
      *m_progressItem, *m_stackFileItemToUpdate, bookmark, m_progressPlayed,
      media.GetCurrentVideoSettings(), media.GetCurrentAudioSettings(), std::move(tag));
  // In the foreground the job runs before this returns; otherwise the queue takes ownership of it.
  if (foreground)
    CSaveFileStateQueue::GetInstance().RunNow(*job);
  else
    CSaveFileStateQueue::GetInstance().Add(std::move(job));
}

// Meant to be called repeatedly. One call notices that the current file changed, saves and clears
// the tracked item; a later one, with the player playing, adopts the new file and gathers its
// progress.
void CApplication::UpdateFileState()
{
  if (!m_progressItem->GetPath().empty() &&
      m_progressItem->GetPath() != m_itemCurrentFile->GetPath())
  {
    const PLAYLIST::CPlayListPlayer& queue = PLAYLIST::CPlayListPlayer::GetInstance();
    // Several videos in a row saved theirs as the next one started.
    const bool videoQueue =
        queue.GetCurrentPlaylist() == PLAYLIST::PlaylistVideo &&
        PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(PLAYLIST::PlaylistVideo).size() > 1;
    if (!videoQueue)
      SaveFileState();
    *m_progressItem = CFileItem();
    m_progressTag.reset();
    return;
  }
  if (!m_pPlayer->IsPlaying())
    return;
  // The played mark is cleared here and nowhere else in this method, so seeking back after
  // reaching the threshold does not undo it.
  if (m_progressItem->GetPath().empty())
  {
    *m_progressItem = *m_itemCurrentFile;
    m_progressPlayed = false;
    m_progressTag = ProgressTagFor(*m_progressItem);
  }

  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  const float percent = GetPercentage();
  // A minimum of 0 turns the marking off, here and for video below.
  if (m_progressItem->IsAudio() && advanced.audioPlayCountMinimumPercent > 0 &&
      percent >= advanced.audioPlayCountMinimumPercent)
    m_progressPlayed = true;
  if (m_progressItem->IsVideo() && advanced.videoPlayCountMinimumPercent > 0 &&
      percent >= advanced.videoPlayCountMinimumPercent)
    m_progressPlayed = true;

  if (!m_pPlayer->IsPlayingVideo())
    return;
  // Disc structures report their streams only once past the menus.
  const bool disc = m_progressItem->IsDiscImage() || m_progressItem->IsDVDFile();
  CStreamDetails details;
  if (m_progressTag && (!disc || m_pPlayer->GetTotalTime() > 900000) &&
      m_pPlayer->GetStreamDetails(details))
  {
    // The player reports the length of the current part, but the tag describes the whole stack.
    if (IsStackPath(m_itemCurrentFile->GetPath()) && !m_currentStack->IsEmpty())
      details = WithVideoDuration(details, static_cast<int>(GetTotalTime()));
    m_progressTag->EditStreamDetails() = details;
  }
  m_progressPlayerName = CPlayerCoreFactory::GetInstance().GetPlayerName(
      m_pPlayer->m_currentPlayerCoreId);
  m_progressPlayerState = m_pPlayer->GetPlayerState();
  const double total = GetTotalTime();
  const double time = GetTime();
  m_progressTime = BookmarkTimeFor(total, time, advanced.videoIgnorePercentAtEnd,
                                   advanced.videoIgnoreSecondsAtStart);
  // With -1 or 0 as the time, the total from an earlier pass stays.
  if (m_progressTime > 0.0)
    m_progressTotalTime = total;
}

// The whole part of the base-2 logarithm of the rewind speed: -2 gives 1, -32 gives 5, and -5
// gives 2.
int CApplication::RewindHalvings(int speed)
{
  // Only rewinding counts: 0 and -1 have no halvings to make.
  if (speed > -2)
    return 0;
  // Widened before negating, since the lowest int has no positive counterpart.
  return static_cast<int>(std::log2(static_cast<double>(-static_cast<int64_t>(speed))));
}

void CApplication::CheckRewindToStart()
{
  if (!m_pPlayer->IsPlaying() || m_pPlayer->m_playSpeed >= 1)
    return;
  const int halvings = RewindHalvings(m_pPlayer->m_playSpeed);
  if (halvings <= 0)
    return;
  // The faster the rewind, the earlier it ends: at -32 once fewer than 5 whole seconds remain
  // before the start. GetTime counts from the start of the stack, so the beginning of a later part
  // does not trigger it.
  if (static_cast<int64_t>(GetTime() * 1000.0) / 1000 < halvings)
  {
    // Normal speed comes back before the seek, so playback goes on forwards from 0.
    m_pPlayer->SetPlaySpeed(1, m_appVolume.IsMuted());
    SeekTime(0);
  }
}

void CApplication::CheckDelayedPlayerRestart()
{
  if (m_restartPlayerTimer.GetElapsedSeconds() <= 3.0f)
    return;
  // Stopped and zeroed before Restart, so that the next pass does not find the same delay expired
  // and restart again.
  m_restartPlayerTimer.Stop();
  m_restartPlayerTimer.Reset();
  Restart();
}
