#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/Thread.h"
#include "items/FileItem.h"
#include "player/IPlayer.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/core/DVDMessageQueue.h"
#include "player/core/SelectionStreams.h"
#include "player/dvdplayer/DVDStreamPlayer.h"
#include "player/dvdplayer/DemuxStreamHints.h"
#include "player/dvdplayer/IDVDPlayer.h"

#include <atomic>
#include <memory>
#include <string>
#include <type_traits>

class CDVDDemux;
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
    bool seekable = false;
    bool pausable = false;
  };

  explicit CDVDPlayer(IPlayerCallback& callback);
  ~CDVDPlayer() override;

  bool OpenFile(const CFileItem& file, const CPlayerStartOptions& options) override;
  void CloseFile(bool reopen = false) override;
  bool IsPlaying() const override;

  void Pause() override;
  bool IsPaused() const override;
  bool HasVideo() const override { return m_hasVideo; }
  bool HasAudio() const override { return m_hasAudio; }
  bool CanSeek() override;
  void Seek(bool forward, bool largeStep, bool chapterOverride) override;
  void GetAudioInfo(std::string& info) override;
  void GetVideoInfo(std::string& info) override;
  void GetGeneralInfo(std::string& info) override;
  bool ControlsVolume() override { return false; }
  void SetMute(bool on) override;
  void SetVolume(float level) override;
  void SetVolumeAmplification(int amplification) override;
  bool IsCaching() const override;

  int GetSubtitleCount() override;
  int GetSubtitle() override;
  void SetSubtitle(int index) override;
  bool GetSubtitleVisible() override;
  void SetSubtitleVisible(bool visible) override;
  void AddSubtitle(const std::string& path) override;
  int GetAudioStreamCount() override;
  int GetAudioStream() override;
  void SetAudioStream(int index) override;

  int SeekChapter(int chapter) override;
  void SeekTime(int64_t ms) override;
  int64_t GetTime() override;
  int64_t GetTotalTime() override;
  void SetSpeed(int speed) override;

  int OnDVDNavResult(void* data, int message) override;
  virtual bool BuffersLiveTV() { return false; }

  // The selectable streams, for the stream information operations.
  const CSelectionStreams& SelectionStreams() const { return m_SelectionStreams; }

protected:
  void OnStartup() override;
  void Process() override;
  void OnExit() override;

private:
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
  void FlushStreams();

  bool ReadPacket(DemuxPacket*& packet, CDemuxStream*& stream);
  void RoutePacket(CDemuxStream* stream, DemuxPacket* packet);
  void FeedPacket(ActiveStream& current, CDemuxStream* stream, DemuxPacket* packet);
  void CheckHintChange(ActiveStream& current, CDemuxStream* stream);
  void TrackPacketTimes(ActiveStream& current, const DemuxPacket* packet);
  void RefreshPlayerState();
  void PublishState();

  bool AnyPlayerHasData() const;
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
  CCriticalSection m_readersSection;
  SPlayerState m_State;
  SPlayerState m_StateInput;
  mutable CCriticalSection m_StateSection;
  CEvent m_ready{true, false};
  CPlayerStartOptions m_PlayerOptions;
  std::atomic<bool> m_hasVideo{false};
  std::atomic<bool> m_hasAudio{false};
  bool m_demuxerPausePending = false;
  std::atomic<bool> m_subtitlesVisible{false};
  // Whether the busy wait ended by the user's cancel.
  std::atomic<bool> m_openCancelled{false};
  // Set by the thread before the ready event once the item is open.
  std::atomic<bool> m_opened{false};
  // CloseFile and OpenFile run on the owner's thread only.
  bool m_threadCreated = false;
};
