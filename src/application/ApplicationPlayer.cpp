/*
 * Wraps the one IPlayer of the application, so that the rest of the program can use it from
 * several threads and need not care whether it exists. Each call takes its own shared copy of the
 * player under m_playerLock and works on that outside the lock, which keeps the object alive even
 * if ClosePlayer drops it meanwhile. Opening and closing share a counter, m_operationSeq, by which
 * OpenFile notices that it was overtaken. The usual order is ClosePlayerGapless, CreatePlayer,
 * OpenFile; a player kept by the first is reused by the other two. Stream choices are cached
 * briefly and written to the current video settings.
 */
#include "application/ApplicationPlayer.h"

#include "application/ApplicationPlayerServices.h"
#include "player/IPlayer.h"
#include "settings/MediaSettings.h"

namespace
{
// How long a stream index is served from the cache before the player is asked again.
constexpr unsigned StreamCacheMillis = 1000;
// Core ids whose player can take the next item without being recreated.
constexpr int DemuxDecodeCoreId = 1;
constexpr int AudioOnlyCoreId = 3;

// The settings are handed out and taken back as a whole, so this helper and the two after it read
// them, change one field and write everything back, leaving the other fields as they were.
void StoreAudioStream(int index)
{
  CMediaSettings& settings = CMediaSettings::Get();
  CVideoSettings video = settings.GetCurrentVideoSettings();
  video.audioStream = index;
  settings.SetCurrentVideoSettings(video);
}

void StoreSubtitleStream(int index)
{
  CMediaSettings& settings = CMediaSettings::Get();
  CVideoSettings video = settings.GetCurrentVideoSettings();
  video.subtitleStream = index;
  settings.SetCurrentVideoSettings(video);
}

void StoreSubtitlesOn(bool on)
{
  CMediaSettings& settings = CMediaSettings::Get();
  CVideoSettings video = settings.GetCurrentVideoSettings();
  video.showSubtitles = on;
  settings.SetCurrentVideoSettings(video);
}
} // namespace

// The returned copy shares ownership, so the player cannot be destroyed while a caller still uses
// it. Do not touch m_player directly without the lock.
std::shared_ptr<IPlayer> CApplicationPlayer::GetInternal() const
{
  CScopedLock lock(m_playerLock);
  return m_player;
}

// True only for the moment of the call: another thread may close the player right after. Code that
// needs several steps on one player should hold a copy from GetInternal instead.
bool CApplicationPlayer::HasPlayer() const
{
  return GetInternal() != nullptr;
}

void CApplicationPlayer::CreatePlayer(int coreId, IPlayerCallback& callback)
{
  // Held across the factory call so that nobody sees a half-made player.
  CScopedLock lock(m_playerLock);
  // An existing player is kept, together with its core id. ClosePlayerGapless relies on this when
  // it leaves the player in place for the next file.
  if (m_player)
    return;
  m_currentPlayerCoreId = coreId;
  // The factory may yield no player. HasPlayer then stays false, which PlayFile checks before it
  // opens anything.
  m_player = GetServices<ApplicationPlayerServices>()->createPlayer(coreId, callback);
}

void CApplicationPlayer::ForgetLastOpen()
{
  m_lastOpenCancelled = false;
  m_lastOpenFailureTold = false;
}

// Returns 1 when the file opened, 0 when it failed or there is no player, and -1 when the open was
// cancelled or another open or close began meanwhile. The reason for a failure is kept in the two
// flags until the next open or ForgetLastOpen.
int CApplicationPlayer::OpenFile(const CFileItem& item, const CPlayerStartOptions& options)
{
  ForgetLastOpen();
  const auto player = GetInternal();
  if (!player)
    return 0;
  // Remembers this operation's number. If the open takes 7 and a close on another thread raises
  // the counter to 8, the comparison below differs and the result is -1, even if the player
  // reported success.
  const int seq = ++m_operationSeq;
  const bool opened = player->OpenFile(item, options);
  // The reason is asked of the same player that failed, and only after a failure.
  const IPlayer::OpenFailure failure = opened ? IPlayer::OpenFailure::Plain
                                              : player->WhyOpenFailed();
  m_lastOpenCancelled = failure == IPlayer::OpenFailure::Cancelled;
  m_lastOpenFailureTold = failure == IPlayer::OpenFailure::Told;
  // Superseded by another operation, or given up by the user: not played,
  // yet no failure either.
  if (m_operationSeq != seq || m_lastOpenCancelled)
    return -1;
  return opened ? 1 : 0;
}

// Closes the file but keeps the player object. ClosePlayerGapless passes true for reopen, when
// another file is to follow on the same player.
void CApplicationPlayer::CloseFile(bool reopen)
{
  const auto player = GetInternal();
  if (!player)
    return;
  // Counted before the close begins, so an open still running on another thread finds itself
  // overtaken as soon as it returns.
  ++m_operationSeq;
  player->CloseFile(reopen);
}

// Like CloseFile, but with a limit on the wait, so the close may still be going on when this
// returns. The player object stays.
void CApplicationPlayer::CloseFileWithin(unsigned int waitMs)
{
  const auto player = GetInternal();
  if (!player)
    return;
  ++m_operationSeq;
  player->CloseFileWithin(waitMs);
}

// Closes the file and gives up the player. If another thread still holds a copy from GetInternal,
// the object lives on until that copy goes too.
void CApplicationPlayer::ClosePlayer()
{
  auto player = GetInternal();
  if (!player)
    return;
  CloseFile(false);
  {
    CScopedLock lock(m_playerLock);
    m_player.reset();
  }
  // Our own copy goes here, outside the lock: a player's destructor may wait
  // for its threads, which may call back into the wrapper.
  player.reset();
}

// Makes way for the next file. The player survives only if the new core is the same and is one of
// the two that can go on: 1 to 1 keeps it, while 1 to 3 or 2 to 2 destroys it, and CreatePlayer
// then makes a new one.
void CApplicationPlayer::ClosePlayerGapless(int newCoreId)
{
  if (!HasPlayer())
    return;
  const int current = m_currentPlayerCoreId;
  const bool gapless = (current == DemuxDecodeCoreId || current == AudioOnlyCoreId) &&
                       current == newCoreId;
  if (!gapless)
  {
    ClosePlayer();
    return;
  }
  CloseFile(true);
}

// This and the following combined questions fetch the player anew for each part, so the parts may
// be answered by different players if one is replaced in between.
bool CApplicationPlayer::IsPausedPlayback() const
{
  return IsPlaying() && IsPaused();
}

// Sound alone counts as audio; a film with sound answers false here and true in IsPlayingVideo.
bool CApplicationPlayer::IsPlayingAudio() const
{
  return IsPlaying() && !HasVideo() && HasAudio();
}

bool CApplicationPlayer::IsPlayingVideo() const
{
  return IsPlaying() && HasVideo();
}

bool CApplicationPlayer::IsPlayingRDS() const
{
  return IsPlaying() && HasRDS();
}

// The numbers are the queue ids that ProcessAndStartPlaylist accepts, 1 for video and 0 for music;
// -1 means that nothing is playing.
int CApplicationPlayer::GetPreferredPlaylist() const
{
  if (IsPlayingVideo())
    return 1;
  if (IsPlayingAudio())
    return 0;
  return -1;
}

// Each forwarded call holds its own copy of the player for the call's length.
#define PEMTAR_FORWARD(fallback, call)                                                             \
  const auto player = GetInternal();                                                               \
  if (!player)                                                                                     \
    return fallback;                                                                               \
  return player->call

// The macro declares a local and ends in a return, so it has to be the whole body of a method. Its
// first argument is the answer given without a player; for the yes-or-no questions that is false.
bool CApplicationPlayer::IsPlaying() const
{
  PEMTAR_FORWARD(false, IsPlaying());
}
bool CApplicationPlayer::IsPaused() const
{
  PEMTAR_FORWARD(false, IsPaused());
}
bool CApplicationPlayer::HasAudio() const
{
  PEMTAR_FORWARD(false, HasAudio());
}
bool CApplicationPlayer::HasVideo() const
{
  PEMTAR_FORWARD(false, HasVideo());
}
bool CApplicationPlayer::HasRDS() const
{
  PEMTAR_FORWARD(false, HasRDS());
}
bool CApplicationPlayer::CanPause() const
{
  PEMTAR_FORWARD(false, CanPause());
}
bool CApplicationPlayer::CanSeek() const
{
  PEMTAR_FORWARD(false, CanSeek());
}
bool CApplicationPlayer::CanRecord() const
{
  PEMTAR_FORWARD(false, CanRecord());
}
bool CApplicationPlayer::IsRecording() const
{
  PEMTAR_FORWARD(false, IsRecording());
}
bool CApplicationPlayer::IsPassthrough() const
{
  PEMTAR_FORWARD(false, IsPassthrough());
}
bool CApplicationPlayer::ControlsVolume() const
{
  PEMTAR_FORWARD(false, ControlsVolume());
}
bool CApplicationPlayer::IsCaching() const
{
  PEMTAR_FORWARD(false, IsCaching());
}
bool CApplicationPlayer::IsInMenu() const
{
  PEMTAR_FORWARD(false, IsInMenu());
}
bool CApplicationPlayer::HasMenu() const
{
  PEMTAR_FORWARD(false, HasMenu());
}
bool CApplicationPlayer::GetSubtitleVisible() const
{
  PEMTAR_FORWARD(false, GetSubtitleVisible());
}

bool CApplicationPlayer::SeekScene(bool forward)
{
  PEMTAR_FORWARD(false, SeekScene(forward));
}
bool CApplicationPlayer::QueueNextFile(const CFileItem& item)
{
  PEMTAR_FORWARD(false, QueueNextFile(item));
}
bool CApplicationPlayer::GetStreamDetails(CStreamDetails& details)
{
  PEMTAR_FORWARD(false, GetStreamDetails(details));
}
bool CApplicationPlayer::SetPlayerState(const std::string& state)
{
  PEMTAR_FORWARD(false, SetPlayerState(state));
}
bool CApplicationPlayer::OnAction(const CAction& action)
{
  PEMTAR_FORWARD(false, OnAction(action));
}
bool CApplicationPlayer::Record(bool on)
{
  PEMTAR_FORWARD(false, Record(on));
}
bool CApplicationPlayer::SwitchChannel(const std::shared_ptr<PVR::CPVRChannel>& channel)
{
  PEMTAR_FORWARD(false, SwitchChannel(channel));
}

// Without a player the chapter is -1, which differs from any count, while the number of chapters
// is simply 0.
int CApplicationPlayer::GetChapter() const
{
  PEMTAR_FORWARD(-1, GetChapter());
}
int CApplicationPlayer::GetChapterCount() const
{
  PEMTAR_FORWARD(0, GetChapterCount());
}
int CApplicationPlayer::GetCacheLevel() const
{
  PEMTAR_FORWARD(0, GetCacheLevel());
}
int CApplicationPlayer::GetSubtitleCount() const
{
  PEMTAR_FORWARD(0, GetSubtitleCount());
}
int CApplicationPlayer::GetAudioStreamCount() const
{
  PEMTAR_FORWARD(0, GetAudioStreamCount());
}
int CApplicationPlayer::SeekChapter(int chapter)
{
  PEMTAR_FORWARD(0, SeekChapter(chapter));
}
int64_t CApplicationPlayer::GetChapterPos(int chapter) const
{
  PEMTAR_FORWARD(-1, GetChapterPos(chapter));
}
int64_t CApplicationPlayer::GetTime() const
{
  PEMTAR_FORWARD(0, GetTime());
}
int64_t CApplicationPlayer::GetDisplayTime() const
{
  PEMTAR_FORWARD(0, GetDisplayTime());
}
int64_t CApplicationPlayer::GetTotalTime() const
{
  PEMTAR_FORWARD(0, GetTotalTime());
}
float CApplicationPlayer::GetPercentage() const
{
  PEMTAR_FORWARD(0.0f, GetPercentage());
}
float CApplicationPlayer::GetCachePercentage() const
{
  PEMTAR_FORWARD(0.0f, GetCachePercentage());
}
TeletextCache* CApplicationPlayer::GetTeletextCache() const
{
  PEMTAR_FORWARD(nullptr, GetTeletextCache());
}
std::string CApplicationPlayer::GetPlayingTitle() const
{
  PEMTAR_FORWARD("", GetPlayingTitle());
}
std::string CApplicationPlayer::GetRadioText(unsigned int line) const
{
  PEMTAR_FORWARD("", GetRadioText(line));
}
std::string CApplicationPlayer::GetPlayerState() const
{
  PEMTAR_FORWARD("", GetPlayerState());
}

// An empty first argument turns the fallback into a plain return, so commands without a player are
// silently dropped. Returning the call itself is allowed, as both are void.
void CApplicationPlayer::Pause()
{
  PEMTAR_FORWARD(, Pause());
}
void CApplicationPlayer::SetMute(bool mute)
{
  PEMTAR_FORWARD(, SetMute(mute));
}
void CApplicationPlayer::SetVolume(float volume)
{
  PEMTAR_FORWARD(, SetVolume(volume));
}
void CApplicationPlayer::Seek(bool forward, bool largeStep, bool chapterOverride)
{
  PEMTAR_FORWARD(, Seek(forward, largeStep, chapterOverride));
}
void CApplicationPlayer::SeekPercentage(float percent)
{
  PEMTAR_FORWARD(, SeekPercentage(percent));
}
void CApplicationPlayer::SeekTime(int64_t time)
{
  PEMTAR_FORWARD(, SeekTime(time));
}
void CApplicationPlayer::SetSpeed(int speed)
{
  PEMTAR_FORWARD(, SetSpeed(speed));
}
void CApplicationPlayer::DoAudioWork()
{
  PEMTAR_FORWARD(, DoAudioWork());
}
void CApplicationPlayer::OnNothingToQueueNotify()
{
  PEMTAR_FORWARD(, OnNothingToQueueNotify());
}
void CApplicationPlayer::SetAVDelay(float seconds)
{
  PEMTAR_FORWARD(, SetAVDelay(seconds));
}
void CApplicationPlayer::SetSubTitleDelay(float seconds)
{
  PEMTAR_FORWARD(, SetSubTitleDelay(seconds));
}
void CApplicationPlayer::SetVolumeAmplification(int amplification)
{
  PEMTAR_FORWARD(, SetVolumeAmplification(amplification));
}
void CApplicationPlayer::AddSubtitle(const std::string& path)
{
  PEMTAR_FORWARD(, AddSubtitle(path));
}
void CApplicationPlayer::LoadPage(int page, int subPage, unsigned char* buffer)
{
  PEMTAR_FORWARD(, LoadPage(page, subPage, buffer));
}

// Without a player the output argument of this and the following getters is left untouched, so the
// caller should give it a sensible value beforehand.
void CApplicationPlayer::GetChapterName(std::string& name, int chapter) const
{
  PEMTAR_FORWARD(, GetChapterName(name, chapter));
}
void CApplicationPlayer::GetVideoStreamInfo(VideoStreamInfo& info) const
{
  PEMTAR_FORWARD(, GetVideoStreamInfo(info));
}
void CApplicationPlayer::GetAudioStreamInfo(int index, AudioStreamInfo& info) const
{
  PEMTAR_FORWARD(, GetAudioStreamInfo(index, info));
}
void CApplicationPlayer::GetSubtitleStreamInfo(int index, SubtitleStreamInfo& info) const
{
  PEMTAR_FORWARD(, GetSubtitleStreamInfo(index, info));
}
void CApplicationPlayer::GetAudioCapabilities(std::vector<int>& capabilities) const
{
  PEMTAR_FORWARD(, GetAudioCapabilities(capabilities));
}
void CApplicationPlayer::GetSubtitleCapabilities(std::vector<int>& capabilities) const
{
  PEMTAR_FORWARD(, GetSubtitleCapabilities(capabilities));
}
void CApplicationPlayer::GetAudioInfo(std::string& info) const
{
  PEMTAR_FORWARD(, GetAudioInfo(info));
}
void CApplicationPlayer::GetVideoInfo(std::string& info) const
{
  PEMTAR_FORWARD(, GetVideoInfo(info));
}
void CApplicationPlayer::GetGeneralInfo(std::string& info) const
{
  PEMTAR_FORWARD(, GetGeneralInfo(info));
}

#undef PEMTAR_FORWARD

// Serves the index from the cache for up to a second, which spares the player when it is asked
// often. The answer may therefore lag behind a change the player made by itself.
int CApplicationPlayer::GetAudioStream()
{
  {
    std::lock_guard lock(m_streamCacheLock);
    if (!m_audioStreamDeadline.IsTimePast())
      return m_audioStream;
  }
  // The cache lock is released before the player is asked, so a slow answer does not hold up other
  // readers. Two threads may both ask; the later one's answer stays in the cache.
  const auto player = GetInternal();
  if (!player)
    return 0;
  // The 0 given without a player is not cached, so a player created afterwards is asked at once.
  const int index = player->GetAudioStream();
  std::lock_guard lock(m_streamCacheLock);
  m_audioStream = index;
  m_audioStreamDeadline.Set(StreamCacheMillis);
  return index;
}

// Works like GetAudioStream, with a value and a deadline of its own under the same lock.
int CApplicationPlayer::GetSubtitle()
{
  {
    std::lock_guard lock(m_streamCacheLock);
    if (!m_subtitleStreamDeadline.IsTimePast())
      return m_subtitleStream;
  }
  const auto player = GetInternal();
  if (!player)
    return 0;
  const int index = player->GetSubtitle();
  std::lock_guard lock(m_streamCacheLock);
  m_subtitleStream = index;
  m_subtitleStreamDeadline.Set(StreamCacheMillis);
  return index;
}

// Changes the stream in the player first, then in the cache, then in the settings. Without a
// player none of the three is changed.
void CApplicationPlayer::SetAudioStream(int index)
{
  const auto player = GetInternal();
  if (!player)
    return;
  player->SetAudioStream(index);
  {
    std::lock_guard lock(m_streamCacheLock);
    m_audioStream = index;
    // Renewing the deadline makes GetAudioStream return the new index at once instead of the one
    // cached before.
    m_audioStreamDeadline.Set(StreamCacheMillis);
  }
  StoreAudioStream(index);
}

// Keeps player, cache and settings in step the same way as SetAudioStream. It does not alter
// whether subtitles are shown.
void CApplicationPlayer::SetSubtitle(int index)
{
  const auto player = GetInternal();
  if (!player)
    return;
  player->SetSubtitle(index);
  {
    std::lock_guard lock(m_streamCacheLock);
    m_subtitleStream = index;
    m_subtitleStreamDeadline.Set(StreamCacheMillis);
  }
  StoreSubtitleStream(index);
}

void CApplicationPlayer::SetSubtitleVisible(bool visible)
{
  const auto player = GetInternal();
  if (!player)
    return;
  player->SetSubtitleVisible(visible);
  StoreSubtitlesOn(visible);
  // Asks the player directly instead of the cached GetSubtitle, whose index may be up to a second
  // old.
  StoreSubtitleStream(player->GetSubtitle());
}

void CApplicationPlayer::SeekTimeRelative(int64_t offset)
{
  const auto player = GetInternal();
  if (!player)
    return;
  if (player->SeekTimeRelative(offset))
    return;
  // A player that does not take the relative seek gets an absolute one: at 60000 with an offset of
  // -10000 it is sent to 50000.
  player->SeekTime(player->GetTime() + offset);
}

// Changes the speed of a running file and lifts a pause on the way. The stored m_playSpeed stays
// as it is when nothing plays or the player cannot seek, which is why PlayFile sets the field
// itself.
void CApplicationPlayer::SetPlaySpeed(int speed, bool muted)
{
  // One copy throughout, so every step talks to the same player.
  const auto player = GetInternal();
  if (!player)
    return;
  if (!player->IsPlaying() || (!player->HasVideo() && !player->HasAudio()))
    return;
  const int current = m_playSpeed;
  // Asking for the speed already stored does nothing, even during a pause, so such a call does not
  // resume.
  if (speed == current)
    return;
  if (!player->CanSeek())
    return;

  // Paused at 4, a request for 8 resumes at 4, while a request for 2 resumes at 2. Rewind mirrors
  // this: paused at -4, a request for -8 stays at -4.
  if (player->IsPaused())
  {
    // Resuming keeps a running fast-forward or rewind instead of speeding it up.
    if ((current > 1 && speed > current) || (current < -1 && speed < current))
      speed = current;
    player->Pause();
  }

  m_playSpeed = speed;
  player->SetSpeed(speed);

  if (!player->ControlsVolume())
    return;
  const float level = GetServices<ApplicationPlayerServices>()->volumeLevel();
  // Sound is heard only at normal speed. Any other speed sets the volume to 0, and going back to 1
  // restores the level, with the mute state set apart from it.
  player->SetVolume(speed == 1 ? level : 0.0f);
  player->SetMute(muted);
}
