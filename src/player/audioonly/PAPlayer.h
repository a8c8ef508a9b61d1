/*
 * Declares a music player that runs on its own thread and feeds decoded songs to the audio engine.
 * Each song is a StreamInfo that pairs a decoder with an engine stream and the frame marks at
 * which the next song is prepared and takes over. Two lists hold these records under one shared
 * lock, while atomics carry simple state such as pause and speed between threads. The owner is
 * asked for the next song through the callback and answers with QueueNextFile or
 * OnNothingToQueueNotify.
 */
#pragma once

#include "core/Event.h"
#include "core/SharedSection.h"
#include "core/Thread.h"
#include "items/FileItem.h"
#include "jobs/Job.h"
#include "player/IPlayer.h"
#include "player/audioonly/AudioDecoder.h"
#include "player/audioonly/AudioOnlyServices.h"

#include <atomic>
#include <list>
#include <string>
#include <vector>

class IAEStream;

// Plays audio files straight into the audio engine, gapless or cross-faded.
class PAPlayer : public IPlayer, public CThread, public IJobCallback
{
public:
  explicit PAPlayer(IPlayerCallback& callback);
  ~PAPlayer() override;

  bool Initialize() { return true; }
  bool OpenFile(const CFileItem& file, const CPlayerStartOptions& options) override;
  // True means the file was accepted for queuing, not that it opened. When the job later finds
  // that it cannot be decoded, the owner hears of it through OnQueueNextItemFailed.
  bool QueueNextFile(const CFileItem& file) override;
  void OnNothingToQueueNotify() override;
  void CloseFile(bool reopen = false) override;
  bool IsPlaying() const override { return m_isPlaying; }
  void Pause() override;
  bool IsPaused() const override { return m_isPaused; }
  bool HasVideo() const override { return false; }
  bool HasAudio() const override { return true; }
  bool CanPause() override { return true; }
  bool CanSeek() override;
  void Seek(bool forward, bool largeStep, bool chapterOverride) override;
  void SeekPercentage(float percent) override;
  float GetPercentage() override;
  void SeekTime(int64_t ms) override;
  int64_t GetTime() override;
  int64_t GetTotalTime() override;
  void SetTime(int64_t ms);
  void SetTotalTime(int64_t ms);
  void SetSpeed(int speed) override;
  int GetCacheLevel() const override;
  // Clearing the caller's string keeps text left by an earlier use from being shown.
  void GetAudioInfo(std::string& info) override { info.clear(); }
  void GetVideoInfo(std::string& info) override { info.clear(); }
  void GetGeneralInfo(std::string& info) override { info.clear(); }

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;

  // Seen from the thread: the information of the current track.
  struct PlayerInfo
  {
    std::string codecName;
    int64_t time = 0;
    int64_t totalTime = 0;
    int channels = 0;
    int bitsPerSample = 0;
    int sampleRate = 0;
    int bitrate = 0;
    int cacheLevel = 0;
    bool canSeek = false;
  };

  bool QueueNextFileEx(const CFileItem& file, bool fadeIn, bool job);

protected:
  void Process() override;

private:
  struct StreamInfo
  {
    CAudioDecoder m_decoder;
    int64_t m_startOffset = 0;
    int64_t m_endOffset = 0;
    CAEChannelInfo m_channelInfo;
    unsigned int m_sampleRate = 0;
    unsigned int m_encodedSampleRate = 0;
    int m_dataFormat = -1;
    unsigned int m_bytesPerSample = 0;
    unsigned int m_bytesPerFrame = 0;
    bool m_started = false;
    int m_framesSent = 0;
    // The marks count frames of this stream. For an 11 s track at 44100 Hz with a 5 s cross-fade,
    // the next song is asked for after 1 s, frame 44100, and takes over at 6 s, frame 264600.
    int m_prepareNextAtFrame = 0;
    bool m_prepareTriggered = false;
    int m_playNextAtFrame = 0;
    bool m_playNextTriggered = false;
    bool m_fadeOutTriggered = false;
    int m_seekNextAtFrame = 0;
    // Frame 0 is a valid position, so the idle value has to be negative.
    int m_seekFrame = -1;
    IAEStream* m_stream = nullptr;
    float m_volume = 1.0f;
    bool m_isSlaved = false;
    bool m_waitOnDrain = false;
    std::string m_path;
  };
  using StreamList = std::list<StreamInfo*>;

  bool ProcessStreams(double& freeBufferTime);
  void ProcessStreamList(double& freeBufferTime);
  bool ProcessStream(StreamInfo* si, double& freeBufferTime);
  bool QueueData(StreamInfo* si);
  bool PrepareStream(StreamInfo* si);
  void FadeInStreams();
  void FadeOutStreams(bool wait, bool close);
  void CloseAllStreams(bool fade = true);
  // The fade depends on the file as well as on the setting: with 5 s set and album cross-fading
  // off, tracks 3 and 4 of one album still join without a fade.
  void SetCrossfadeForItem(const CFileItem& file);
  void PlaceTakeoverFrame(StreamInfo* si, int crossFadeMs);
  void PlacePrepareFrame(StreamInfo* si, bool cdda) const;
  void RefreshPlayerInfo();
  void DestroyStream(StreamInfo* si);
  static int64_t TrackDuration(const StreamInfo* si);

  // Held by reference, so the callback object must outlive the player.
  IPlayerCallback& m_callback;
  std::atomic<bool> m_signalSpeedChange{false};
  std::atomic<int> m_playbackSpeed{1};
  std::atomic<bool> m_isPlaying{false};
  std::atomic<bool> m_isPaused{false};
  std::atomic<bool> m_isFinished{false};
  // A song's source failed; its path, for the message. Player thread.
  std::atomic<bool> m_sourceFailed{false};
  std::string m_failedPath;
  int m_defaultCrossfadeMS = 0;
  int m_upcomingCrossfadeMS = 0;
  CEvent m_startEvent;
  CFileItem m_currentFile;
  bool m_currentHasTag = false;
  PlayerMusicTag m_currentTag;
  CSharedCriticalSection m_streamsLock;
  // The lists hold plain pointers, so erasing an entry does not free its StreamInfo.
  StreamList m_streams;
  StreamList m_finishing;
  StreamInfo* m_currentStream = nullptr;
  int m_jobCounter = 0;
  CEvent m_jobEvent;
  bool m_continueStream = false;
  // Time 0 is a valid position, hence -1 as the initial value.
  std::atomic<int64_t> m_newForcedPlayerTime{-1};
  std::atomic<int64_t> m_newForcedTotalTime{-1};
  PlayerInfo m_playerGUIData;
  // Callbacks of the thread's pass, made after it released the streams lock.
  std::vector<void (IPlayerCallback::*)()> m_pendingCallbacks;
};
