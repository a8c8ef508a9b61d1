#pragma once

#include "core/CriticalSection.h"
#include "core/Deadline.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CAction;
class CFileItem;
class CPlayerStartOptions;
class CStreamDetails;
class IPlayer;
class IPlayerCallback;
struct AudioStreamInfo;
struct SubtitleStreamInfo;
struct VideoStreamInfo;
struct TeletextCache;
namespace PVR
{
class CPVRChannel;
}

// The one way to the active player. Every call works on its own copy of the
// player's shared pointer, so a player closed or replaced by another thread
// lives until the call returns; without a player every query gives a neutral
// answer and every command does nothing.
class CApplicationPlayer
{
public:
  CApplicationPlayer() = default;
  CApplicationPlayer(const CApplicationPlayer&) = delete;
  CApplicationPlayer& operator=(const CApplicationPlayer&) = delete;

  std::shared_ptr<IPlayer> GetInternal() const;
  bool HasPlayer() const;
  // Does nothing, stored core id included, while a player exists.
  void CreatePlayer(int coreId, IPlayerCallback& callback);
  // 1 opened, 0 failed or no player, -1 overtaken by another open or close
  // or given up by the user.
  int OpenFile(const CFileItem& item, const CPlayerStartOptions& options);
  // Why the last open did not play: the user gave up its wait, or the
  // player has said on screen what failed.
  bool LastOpenCancelled() const { return m_lastOpenCancelled; }
  bool LastOpenFailureTold() const { return m_lastOpenFailureTold; }
  void ForgetLastOpen();
  // A wait before the player's open was given up.
  void NoteCancelledOpen() { m_lastOpenCancelled = true; }
  void CloseFile(bool reopen = false);
  // A stop that waits at most waitMs for the player's close (see IPlayer).
  void CloseFileWithin(unsigned int waitMs);
  void ClosePlayer();
  // Keeps the player for the next item when it can play it gaplessly.
  void ClosePlayerGapless(int newCoreId);

  bool IsPausedPlayback() const;
  bool IsPlayingAudio() const;
  bool IsPlayingVideo() const;
  bool IsPlayingRDS() const;
  // 1 video, 0 music, -1 none.
  int GetPreferredPlaylist() const;

  bool IsPlaying() const;
  bool IsPaused() const;
  bool HasAudio() const;
  bool HasVideo() const;
  bool HasRDS() const;
  bool CanPause() const;
  bool CanSeek() const;
  bool CanRecord() const;
  bool IsRecording() const;
  bool IsPassthrough() const;
  bool ControlsVolume() const;
  bool IsCaching() const;
  bool IsInMenu() const;
  bool HasMenu() const;
  bool GetSubtitleVisible() const;

  bool SeekScene(bool forward);
  bool QueueNextFile(const CFileItem& item);
  bool GetStreamDetails(CStreamDetails& details);
  bool SetPlayerState(const std::string& state);
  bool OnAction(const CAction& action);
  bool Record(bool on);
  bool SwitchChannel(const std::shared_ptr<PVR::CPVRChannel>& channel);

  int GetChapter() const;
  int GetChapterCount() const;
  int GetCacheLevel() const;
  int GetSubtitleCount() const;
  int GetAudioStreamCount() const;
  int SeekChapter(int chapter);
  int64_t GetChapterPos(int chapter) const;
  int64_t GetTime() const;
  int64_t GetDisplayTime() const;
  int64_t GetTotalTime() const;
  float GetPercentage() const;
  float GetCachePercentage() const;
  TeletextCache* GetTeletextCache() const;
  std::string GetPlayingTitle() const;
  std::string GetRadioText(unsigned int line) const;
  std::string GetPlayerState() const;

  void Pause();
  void SetMute(bool mute);
  void SetVolume(float volume);
  void Seek(bool forward, bool largeStep, bool chapterOverride);
  void SeekPercentage(float percent);
  void SeekTime(int64_t time);
  void SetSpeed(int speed);
  void DoAudioWork();
  void OnNothingToQueueNotify();
  void SetAVDelay(float seconds);
  void SetSubTitleDelay(float seconds);
  void SetVolumeAmplification(int amplification);
  void AddSubtitle(const std::string& path);
  void LoadPage(int page, int subPage, unsigned char* buffer);

  void GetChapterName(std::string& name, int chapter) const;
  void GetVideoStreamInfo(VideoStreamInfo& info) const;
  void GetAudioStreamInfo(int index, AudioStreamInfo& info) const;
  void GetSubtitleStreamInfo(int index, SubtitleStreamInfo& info) const;
  void GetAudioCapabilities(std::vector<int>& capabilities) const;
  void GetSubtitleCapabilities(std::vector<int>& capabilities) const;
  void GetAudioInfo(std::string& info) const;
  void GetVideoInfo(std::string& info) const;
  void GetGeneralInfo(std::string& info) const;

  // Cached for a second: the info manager asks on every label refresh.
  int GetAudioStream();
  int GetSubtitle();
  void SetAudioStream(int index);
  void SetSubtitle(int index);
  void SetSubtitleVisible(bool visible);
  // Falls back to an absolute seek when the player declines.
  void SeekTimeRelative(int64_t offset);
  void SetPlaySpeed(int speed, bool muted);

private:
  std::shared_ptr<IPlayer> m_player;
  std::atomic<int> m_operationSeq{0};
  std::atomic<bool> m_lastOpenCancelled{false};
  std::atomic<bool> m_lastOpenFailureTold{false};

public:
  // The core id last handed to the factory while no player existed.
  std::atomic<int> m_currentPlayerCoreId{0};

private:
  mutable CCriticalSection m_playerLock;
  // Guards the stream caches only; never held across a player call.
  std::mutex m_streamCacheLock;
  CDeadline m_audioStreamDeadline;
  int m_audioStream = 0;
  CDeadline m_subtitleStreamDeadline;
  int m_subtitleStream = 0;

public:
  std::atomic<int> m_playSpeed{1};
};
