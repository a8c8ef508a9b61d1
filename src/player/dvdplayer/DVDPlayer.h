#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/Thread.h"
#include "items/FileItem.h"
#include "items/StreamDetails.h"
#include "player/IPlayer.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/core/DVDMessageQueue.h"
#include "player/core/SelectionStreams.h"
#include "player/dvdplayer/DVDStreamPlayer.h"
#include "player/dvdplayer/DemuxStreamHints.h"
#include "player/dvdplayer/Edl.h"
#include "player/dvdplayer/IDVDPlayer.h"

#include <atomic>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class CDVDDemux;
class CDVDDemuxCC;
class CDVDInputStream;
class CDemuxStream;
struct DemuxPacket;

// Player numbers of the stream players.
namespace StreamPlayerNumber
{
constexpr int Audio = 1;
constexpr int Video = 2;
constexpr int Subtitle = 3;
constexpr int Teletext = 4;
constexpr int RadioData = 5;
} // namespace StreamPlayerNumber

// The demuxer's discard levels (FFmpeg's).
constexpr int DiscardAll = 48;

enum CachingState
{
  CACHING_NONE = 0, // playing normally
  CACHING_FILL = 1, // filling the input cache
  CACHING_LIVE = 2, // live TV up to its minimum levels
  CACHING_START = 3, // waiting for the first packets of each stream
  CACHING_RESUME = 4, // waiting for the stream players to leave their stall
  CACHING_PICK = 5, // a request: FILL when cache times are known, else START
};

enum DiscNavState
{
  DVDSTATE_NORMAL = 1,
  DVDSTATE_STILL = 2,
  DVDSTATE_SEEK = 4,
};

struct DiscState
{
  int state = DVDSTATE_NORMAL;
  int stillTime = 0; // ms; 0 waits for the user
  unsigned int stillStart = 0; // system ms
  int selectedSubpictureStream = -1;
  int selectedAudioStream = -1;
};

// The stream of one kind in use and what the player keeps of it.
struct ActiveStream
{
  ActiveStream(int streamKind, int number) : kind(streamKind), playerNumber(number) {}
  void Clear();

  int id = -1;
  int source = 0;
  double lastDts = NOPTS_VALUE;
  double frameDuration = NOPTS_VALUE;
  double reportedDts = NOPTS_VALUE;
  DemuxStreamHints hints;
  const CDemuxStream* demuxStream = nullptr;
  int changeCount = 0;
  bool initialised = false;
  bool started = false;
  const int kind;
  const int playerNumber;
  double startPts = NOPTS_VALUE;
  double continuityDts = NOPTS_VALUE;
};

// Plays an item through an input stream, a demuxer and the stream players,
// on its thread "DVDPlayer". Requests from other threads are messages in its
// queue "player"; queries read the published state.
class CDVDPlayer : public IPlayer, public CThread, public IDVDPlayer
{
public:
  struct SPlayerState
  {
    int reportingPlayer = 0;
    double refreshedAt = 0.0;
    double timeOffset = 0.0;
    double playTime = 0.0; // ms
    double displayTime = 0.0;
    double totalTime = 0.0;
    int timeSource = 0;
    double lastDts = NOPTS_VALUE;
    std::string navigatorState;
    int currentChapter = 0;
    std::vector<std::pair<std::string, int64_t>> chapterList;
    bool recordable = false;
    bool recordingActive = false;
    bool seekable = false;
    bool pausable = false;
    std::string videoDescription;
    std::string audioDescription;
    int64_t cachedBytes = 0;
    double cacheFill = 0.0;
    double cacheEta = 0.0;
    double cacheAhead = 0.0;
  };

  explicit CDVDPlayer(IPlayerCallback& callback);
  ~CDVDPlayer() override;

  bool OpenFile(const CFileItem& file, const CPlayerStartOptions& options) override;
  OpenFailure WhyOpenFailed() const override { return m_openFailure; }
  void CloseFile(bool reopen = false) override;
  bool CloseFileWithin(unsigned int waitMs) override;
  bool IsPlaying() const override;

  bool CanPause() override;
  void Pause() override;
  bool IsPaused() const override;
  bool HasVideo() const override { return m_hasVideo; }
  bool HasAudio() const override { return m_hasAudio; }
  bool CanSeek() override;
  void Seek(bool forward, bool largeStep, bool chapterOverride) override;
  void SeekPercentage(float percent) override;
  float GetPercentage() override;
  float GetCachePercentage() override;
  int GetCacheLevel() const override;
  void GetAudioInfo(std::string& info) override;
  void GetVideoInfo(std::string& info) override;
  void GetGeneralInfo(std::string& info) override;
  bool ControlsVolume() override { return false; }
  void SetMute(bool on) override;
  void SetVolume(float level) override;
  void SetVolumeAmplification(int amplification) override;
  bool IsCaching() const override;
  bool CanRecord() override;
  bool IsRecording() override;
  bool Record(bool on) override;
  void SetAVDelay(float seconds) override;
  float GetAVDelay();
  void SetSubTitleDelay(float seconds) override;
  float GetSubTitleDelay();
  int GetSourceBitrate();

  int GetSubtitleCount() override;
  int GetSubtitle() override;
  void SetSubtitle(int index) override;
  bool GetSubtitleVisible() override;
  void SetSubtitleVisible(bool visible) override;
  void AddSubtitle(const std::string& path) override;
  void GetSubtitleStreamInfo(int index, SubtitleStreamInfo& info) override;
  int GetAudioStreamCount() override;
  int GetAudioStream() override;
  void SetAudioStream(int index) override;
  void GetAudioStreamInfo(int index, AudioStreamInfo& info) override;
  void GetVideoStreamInfo(VideoStreamInfo& info) override;
  TeletextCache* GetTeletextCache() override;
  void LoadPage(int page, int subPage, unsigned char* buffer) override;
  std::string GetRadioText(unsigned int line) override;
  bool GetStreamDetails(CStreamDetails& details) override;

  int GetChapterCount() override;
  int GetChapter() override;
  void GetChapterName(std::string& name, int chapter = -1) override;
  int64_t GetChapterPos(int chapter = -1) override;
  int SeekChapter(int chapter) override;
  void SeekTime(int64_t ms) override;
  bool SeekTimeRelative(int64_t ms) override;
  int64_t GetTime() override;
  int64_t GetDisplayTime() override;
  int64_t GetTotalTime() override;
  void SetSpeed(int speed) override;
  bool SeekScene(bool forward) override;
  bool IsInMenu() const override;
  bool HasMenu() const override;
  bool OnAction(const CAction& action) override;
  std::string GetPlayerState() override;
  bool SetPlayerState(const std::string& state) override;
  // Live TV of the same kind plays another channel: the manager takes the
  // channel (after its parental lock) and the stream follows on the player
  // thread. False, and nothing changes, otherwise.
  bool SwitchChannel(const std::shared_ptr<PVR::CPVRChannel>& channel) override;

  int OnDVDNavResult(void* data, int message) override;
  virtual bool BuffersLiveTV();

  // The selectable streams, for the stream information operations.
  const CSelectionStreams& SelectionStreams() const { return m_SelectionStreams; }

protected:
  void OnStartup() override;
  void Process() override;
  void OnExit() override;

private:
  // The close's three steps: the abort asked for, the wait for the thread
  // (false when waitMs passed first), and what is reset once it has gone.
  void RequestClose();
  bool WaitForClose(unsigned int waitMs);
  void EndClose();
  bool OpenInputStream();
  bool OpenDemuxStream();
  void CreatePlayers();
  void DestroyPlayers();
  IDVDStreamPlayer* StreamPlayerFor(int playerNumber) const;
  void SendToStreamPlayer(CDVDMsg* message, int playerNumber);
  void WaitForPlayerThread();
  void FillSelection(CDVDDemux* demuxer, bool withInput, const std::string& fileName2 = "");

  void SelectDefaultStreams(bool reset);
  bool OpenStream(ActiveStream& current, int id, int source, bool reset);
  bool OpenStreamPlayer(ActiveStream& current, const DemuxStreamHints& hints, bool reset);
  bool OpenAudioStreamPlayer(DemuxStreamHints& hints, bool reset);
  bool OpenVideoStreamPlayer(DemuxStreamHints& hints, bool reset);
  bool StopStream(ActiveStream& current, bool wait);
  void ReviewStreamChoice(ActiveStream& current, CDemuxStream* stream);
  bool IsStreamStillValid(const ActiveStream& current);
  bool IsPreferredStream(const ActiveStream& current, const CDemuxStream* stream) const;
  bool PickForcedSubtitle();
  int AddExternalSubtitle(const std::string& fileName, const std::string& partner);
  void ShowSubtitles(bool visible);

  void HandleMessages();
  void FlushStreams(bool queued, bool accurate, bool sync, double pts);

  void SetCaching(int state);
  bool EstimateCacheTimes(double& level, double& delay, double& offset);
  void HandlePlaySpeed();
  // On the player thread, from inside a read that waits for its source:
  // once the streams have played out what they had, the player buffers
  // (its clock held) and tells the time of the picture that shows.
  void OnInputWaits();
  bool CheckStallBuffering(ActiveStream& current);
  void RestartStreamStartup();
  bool CheckPlayerInit(ActiveStream& current);
  void CheckContinuity(ActiveStream& current, DemuxPacket* packet);
  void ApplySpeed(int speed);
  void ChooseClockMaster();
  double QueueTimeMs() const;
  void SyncStreamPlayers(unsigned int sources);
  // Until the audio and video players have taken every message before this.
  void WaitForStreamPlayers();
  void ShowSeekInfo(unsigned int timeout, int offset = 0);
  void QueueToast(uint32_t title, uint32_t text);
  // The playback failed toast: the text (a format of one string) names the
  // source the film came from.
  void QueueSourceFailedToast(uint32_t text);
  void SwitchChannel(CDVDMsg& message);
  // Puts a switch's message to the player's thread, which is woken from a
  // live read that waits.
  void QueueChannelSwitch(CDVDMsg* message);
  void ShowChannelInfo();
  bool IsInEdlCut(const ActiveStream& current) const;
  void CheckAutoSceneSkip();
  // stillMs 0 waits for the user; logLength is what the log shows (-1: ms).
  void EnterStill(int stillMs, int logLength = -1);

  bool ReadPacket(DemuxPacket*& packet, CDemuxStream*& stream);
  void RoutePacket(CDemuxStream* stream, DemuxPacket* packet);
  // Caption packets of a video packet, routed as subtitle packets.
  void ProcessCaptions(CDemuxStream* video, DemuxPacket* packet);
  void FeedPacket(ActiveStream& current, CDemuxStream* stream, DemuxPacket* packet);
  void CheckHintChange(ActiveStream& current, CDemuxStream* stream);
  void TrackPacketTimes(ActiveStream& current, const DemuxPacket* packet);
  void RefreshPlayerState(int interval);
  void PublishState();

  bool AnyPlayerHasData() const;
  void StampDrainingState();
  // Puts value in the slot; the caller deletes the returned old object.
  template<class T>
  T* Swap(std::atomic<T*>& slot, std::type_identity_t<T>* value)
  {
    CScopedLock lock(m_readersSection);
    return slot.exchange(value);
  }

  IPlayerCallback& m_callback;
  bool m_playersCreated = false;
  std::atomic<bool> m_bAbortRequest{false};
  std::string m_filename;
  std::string m_mimetype;
  CFileItem m_item;
  ActiveStream m_CurrentAudio{StreamKind::Audio, StreamPlayerNumber::Audio};
  ActiveStream m_CurrentVideo{StreamKind::Video, StreamPlayerNumber::Video};
  ActiveStream m_CurrentSubtitle{StreamKind::Subtitle, StreamPlayerNumber::Subtitle};
  ActiveStream m_CurrentTeletext{StreamKind::Teletext, StreamPlayerNumber::Teletext};
  ActiveStream m_CurrentRadioRDS{StreamKind::RadioData, StreamPlayerNumber::RadioData};
  CSelectionStreams m_SelectionStreams;
  std::atomic<int> m_playSpeed{1000};
  std::atomic<int> m_caching{CACHING_NONE};
  DiscState m_dvd;
  CEdl m_Edl;
  struct
  {
    int64_t lastCutTime = -1;
    int64_t commBreakStart = -1;
    int64_t commBreakEnd = -1;
    bool seekToStart = false;
    bool mute = false;
  } m_EdlAutoSkipMarkers;
  // Fast forward and rewind: what the last catch-up look saw.
  struct
  {
    double lastVideoPts = NOPTS_VALUE;
    int64_t lastPlayTime = 0;
    int lastSeekTime = 0;
    double lastAbsoluteTime = 0.0;
  } m_SpeedState;
  double m_offset_pts = 0.0;
  CDVDMessageQueue m_messenger{"player"};
  StreamPlayerSet m_players;
  CDVDClock m_clock;
  // Pointers read by CloseFile for an abort while the thread reads them:
  // the thread swaps them under m_readersSection (Swap) and deletes the old
  // object after, so an abort never reaches a deleted reader.
  std::atomic<CDVDInputStream*> m_pInputStream{nullptr};
  std::atomic<CDVDDemux*> m_pDemuxer{nullptr};
  std::atomic<CDVDDemux*> m_pSubtitleDemuxer{nullptr};
  // The captions of the playing video ("subtitles.parsecaptions"); the
  // player thread only.
  std::unique_ptr<CDVDDemuxCC> m_pCCDemuxer;
  CCriticalSection m_readersSection;
  // The main demuxer's streams as details, taken by the player thread each
  // time it reads them (the demuxer replaces streams while it reads), so
  // other threads never walk the demuxer's streams.
  CCriticalSection m_detailsSection;
  CStreamDetails m_demuxerDetails;
  const CDVDDemux* m_detailsDemuxer = nullptr;
  bool m_haveDemuxerDetails = false;
  SPlayerState m_State;
  SPlayerState m_StateInput;
  mutable CCriticalSection m_StateSection;
  CEvent m_ready{true, false};
  CPlayerStartOptions m_PlayerOptions;
  std::atomic<bool> m_hasVideo{false};
  std::atomic<bool> m_hasAudio{false};
  bool m_demuxerPausePending = false;
  // A channel switch waits for the new channel's first picture (or sound).
  bool m_switchedChannelPending = false;
  std::atomic<bool> m_subtitlesVisible{false};
  // Whether the busy wait ended by the user's cancel.
  std::atomic<bool> m_openCancelled{false};
  OpenFailure m_openFailure = OpenFailure::Plain;
  // Set by the thread before the ready event once the item is open.
  std::atomic<bool> m_opened{false};
  // CloseFile and OpenFile run on the owner's thread only.
  bool m_threadCreated = false;
  // The input did not open, or its read failed: the film ends there, as
  // stopped, and says why.
  bool m_sourceFailed = false;
};
