#pragma once

#include "core/BitstreamStats.h"
#include "core/CriticalSection.h"
#include "core/Thread.h"
#include "player/audiooutput/DVDAudio.h"
#include "player/audiooutput/DecodedAudioFrame.h"
#include "player/core/DVDMessageQueue.h"
#include "player/core/DVDMsg.h"
#include "player/core/DVDStreamHints.h"
#include "player/dvdplayer/DVDStreamPlayer.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

class CDVDAudioCodec;
class CDVDClock;
class IAE;

// GENERAL_CODEC_CHANGE: the decoder the audio thread switches to, with its
// hints. A decoder nobody took out goes with the message.
class CDVDMsgAudioCodecChange : public CDVDMsg
{
public:
  CDVDMsgAudioCodecChange(const CDVDStreamHints& hints, CDVDAudioCodec* codec)
      : CDVDMsg(GENERAL_CODEC_CHANGE), m_codec(codec), m_hints(hints)
  {}
  ~CDVDMsgAudioCodecChange() override;
  CDVDAudioCodec* m_codec;
  CDVDStreamHints m_hints;
};

// The timestamps of the packets fed to a decoder, by the bytes that follow
// them, so that a frame gets the pts of the packet its first byte came in.
class CPTSInputQueue
{
public:
  void Add(int64_t bytes, double pts);
  // The pts of the packet holding the first of the last `bytes` bytes fed;
  // each pts is handed out once. NOPTS_VALUE when there is none.
  double Get(int64_t bytes);
  void Flush();

private:
  CCriticalSection m_section;
  std::list<std::pair<int64_t, double>> m_list; // newest first
};

// The audio stream player: decodes on its own thread, hands the frames to
// the player's audio output front and keeps them in step with the player
// clock by moving the clock, skipping or repeating frames, or resampling.
class CDVDPlayerAudio : public CThread, public IDVDStreamPlayerAudio
{
public:
  enum SyncType
  {
    SyncClock = 0,
    SyncSkipDup = 1,
    SyncResample = 2,
  };

  // The engine is the process's unless a test gives its own.
  CDVDPlayerAudio(CDVDClock* clock, CDVDMessageQueue& parent, IAE* (*engine)() = nullptr);
  ~CDVDPlayerAudio() override;

  bool OpenStream(const DemuxStreamHints& hints) override;
  bool OpenStream(const CDVDStreamHints& hints);
  void CloseStream(bool waitForBuffers) override;
  void SendMessage(CDVDMsg* message, int priority) override;
  void FlushMessages() override
  {
    m_outputAbort = true;
    m_messageQueue.Flush(CDVDMsg::DEMUXER_DATA);
    m_dvdAudio.AbortAdd();
  }
  bool IsInited() const override { return m_messageQueue.IsInited(); }
  bool AcceptsData() const override { return m_messageQueue.FillLevel() < 100; }
  bool IsStalled() const override { return m_stalled; }

  void SetSpeed(int speed) override;
  bool HasData() const override { return m_messageQueue.GetDataSize() > 0; }
  int GetLevel() const override { return m_messageQueue.FillLevel(); }
  void SetVolume(float volume) override;
  // Silence comes as AUDIO_SILENCE through the queue.
  void SetMute(bool) override {}
  // Hundredths of a decibel.
  void SetVolumeAmplification(float amplification) override;
  double GetCurrentPts() const override;
  int GetAudioBitrate() const override { return static_cast<int>(m_bitrate); }
  int GetAudioChannels() const override { return m_channels; }
  std::string GetPlayerInfo() const override;

  void Flush();
  void WaitForBuffers();
  bool IsPassthrough() const;
  int GetSyncType() const { return m_syncType; }

  // What the parts of the sync decide, apart from the thread.
  static int ChooseSyncType(int requested, bool passthrough, int clockMaster);
  // Re-syncing with the output `error` µs off the clock: pieces of
  // pieceFrames frames inserted before the frame (ahead), or the frame
  // skipped (behind).
  struct SResyncPlan
  {
    int pieces = 0;
    unsigned pieceFrames = 0;
    bool skip = false;
  };
  static SResyncPlan PlanResync(double error, const DecodedAudioFrame& frame);
  // Skip/duplicate: how often the frame is added (0, 1 or 2); corrects the
  // average error for it.
  static int SkipDuplicateCount(double& averageError, double duration, bool& skippedLast);
  // The resample controller: the next ratio for an average error (µs).
  static double NextResampleRatio(double averageError, double& integral, double referenceSpeed);
  static std::string FormatInfo(int level, double cacheSeconds, int bitrate, int syncType,
                                double resampleRatio, float attenuation);

protected:
  void OnStartup() override;
  void OnExit() override;
  void Process() override;

private:
  struct SDecodeState
  {
    CDVDMsgDemuxerPacket* message = nullptr;
    uint8_t* data = nullptr;
    int size = 0;
    double dts = 0.0;
    void Release();
  };

  struct SErrorWindow
  {
    double sum = 0.0;
    int count = 0;
    double lowest = 0.0; // µs, of the errors summed
    double highest = 0.0;
    double start = 0.0; // ms
    double period = 100.0;
    void Restart(double periodMs);
    bool Expired() const;
  };

  void OpenStreamInternal(const CDVDStreamHints& hints, CDVDAudioCodec* codec);
  bool SwitchCodecIfNeeded();
  int DecodeFrame(DecodedAudioFrame& frame);
  void HandleMessage(CDVDMsg* message);
  void SetSyncType(bool passthrough);
  bool OutputPacket(DecodedAudioFrame& frame);
  void HandleSyncError(double duration);
  void UpdatePlayerInfo();

  CDVDClock* m_clock;
  CDVDMessageQueue& m_parent;
  CDVDMessageQueue m_messageQueue{"audio"};
  // Set by a flush (and the stop) from other threads: the frame being
  // handed to the engine, and the rest of its packet, give way at once, so
  // the flush's purge and synchronise are answered without waiting for the
  // engine to play them out. Cleared with the next message taken.
  std::atomic<bool> m_outputAbort{false};
  CDVDStreamHints m_hints;
  CDVDAudioCodec* m_codec = nullptr;
  CDVDAudio m_dvdAudio;
  CPTSInputQueue m_ptsInput;
  SDecodeState m_decode;

  double m_audioClock = 0.0;
  std::atomic<int> m_speed{1000};
  std::atomic<bool> m_stalled{true};
  // The demuxer's end reached this thread and no data came after it.
  bool m_ended = false;
  bool m_started = false;
  bool m_silence = false;
  std::atomic<int> m_syncType{SyncClock};
  int m_requestedSync = SyncClock;
  int m_previousSync = -1;
  bool m_resyncing = true;
  // From the stream's opening to its first settled sync: nothing has been
  // heard yet, so a late start moves the clock instead of skipping sound.
  bool m_fromStart = true;
  // A re-sync gave this stream the clock: the next frame out sets it where
  // that frame is heard, which only the output's own delay tells (before
  // the output's stream exists that delay is a guess).
  bool m_takeClock = false;
  std::vector<uint8_t> m_filler;
  SErrorWindow m_error;
  int m_unsettledWindows = 0;
  double m_averageError = 0.0;
  double m_integral = 0.0;
  double m_resampleRatio = 1.0;
  double m_maxSpeedAdjust = 0.0;
  bool m_skippedLast = false;
  std::atomic<int> m_channels{0};

  BitstreamStats m_bitstreamStats;
  std::atomic<double> m_bitrate{0.0};

  mutable CCriticalSection m_infoSection;
  std::string m_infoText;
  double m_infoPts;
  bool m_infoPassthrough = false;
};
