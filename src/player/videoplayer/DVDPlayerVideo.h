#pragma once

#include "core/BitstreamStats.h"
#include "core/Thread.h"
#include "player/PlayerTime.h"
#include "player/core/DVDMessageQueue.h"
#include "player/core/DVDMsg.h"
#include "player/core/DVDStreamHints.h"
#include "player/dvdplayer/DVDStreamPlayer.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/videoplayer/PullupCorrection.h"

#include <atomic>
#include <deque>
#include <list>
#include <string>
#include <utility>

class CDVDClock;
class CDVDOverlayContainer;
class CVRINRenderManager;

// GENERAL_CODEC_CHANGE: the decoder the thread switches to, with its hints.
// A decoder nobody took out goes with the message.
class CDVDMsgVideoCodecChange : public CDVDMsg
{
public:
  CDVDMsgVideoCodecChange(const CDVDStreamHints& hints, CDVDVideoCodec* codec)
      : CDVDMsg(GENERAL_CODEC_CHANGE), m_codec(codec), m_hints(hints)
  {}
  ~CDVDMsgVideoCodecChange() override;
  CDVDVideoCodec* m_codec;
  CDVDStreamHints m_hints;
};

// The video stream player: decodes on its own thread, times each picture
// against the player clock, drops what comes too late and hands the rest
// to the render manager with the moment it is due.
class CDVDPlayerVideo : public CThread, public IDVDStreamPlayerVideo
{
public:
  // The render manager is the process's unless a test gives its own.
  CDVDPlayerVideo(CDVDClock* clock, CDVDOverlayContainer* overlays, CDVDMessageQueue& parent,
                  CVRINRenderManager* renderManager = nullptr);
  ~CDVDPlayerVideo() override;

  bool OpenStream(const DemuxStreamHints& hints) override;
  bool OpenStream(const CDVDStreamHints& hints);
  void CloseStream(bool waitForBuffers) override;
  void SendMessage(CDVDMsg* message, int priority) override;
  void FlushMessages() override;
  void StopThread(bool wait = true) override;
  bool IsInited() const override { return m_messageQueue.IsInited(); }
  bool AcceptsData() const override { return m_messageQueue.FillLevel() < 100; }
  bool IsStalled() const override { return m_stalled; }

  void SetSpeed(int speed) override;
  bool HasData() const override { return m_messageQueue.GetDataSize() > 0; }
  int GetLevel() const override { return m_messageQueue.FillLevel(); }
  void EnableSubtitle(bool enable) override { m_subtitlesEnabled = enable; }
  bool IsSubtitleEnabled() const override { return m_subtitlesEnabled; }
  void EnableFullscreen(bool enable) override { m_fullScreenRequest = enable; }
  double GetSubtitleDelay() const override { return m_subtitleDelay; }
  void SetSubtitleDelay(double delay) override { m_subtitleDelay = delay; }
  double GetDelay() const override { return m_videoDelay; }
  void SetDelay(double delay) override { m_videoDelay = delay; }
  double GetCurrentPts() const override;
  bool IsEOS() const override { return m_eos; }

  void Flush();
  void WaitForBuffers() { m_messageQueue.WaitUntilEmpty(); }
  // Stepping a single picture while paused is not offered.
  bool StepFrame() override { return false; }
  float GetAspectRatio() const override;
  void GetVideoRect(CRect& source, CRect& dest, CRect& view) const override;
  double GetOutputDelay() const override;
  std::string GetPlayerInfo() const override;
  int GetVideoBitrate() const override { return static_cast<int>(m_bitrate); }
  std::string GetStereoMode() const override;

  double GetFrameRate() const { return m_frameRate; }
  bool IsFrameRateMissing() const { return m_frameRateMissing; }
  int GetDroppedPictures() const { return m_droppedPictures; }
  int GetPicturesNotToSkip() const { return m_picturesNotToSkip; }
  int GetFlipCount() const { return m_flips; }

protected:
  void OnStartup() override;
  void OnExit() override;
  void Process() override;

private:
  enum OutputResult
  {
    OutputShown = 0,
    OutputAbort = 1,
    OutputDropped = 2,
  };

  void OpenStreamInternal(const CDVDStreamHints& hints, CDVDVideoCodec* codec);
  void HandleMessage(CDVDMsg* message, int priority, double& pts, double& frametime,
                     int& droppedInRow, bool& keepRunning);
  void DecodePacket(CDVDMsgDemuxerPacket* message, int priority, double& pts, double frametime,
                    int& droppedInRow);
  void Drain(double& pts, int& droppedInRow);
  void HandlePicture(bool drop, double& pts, int& droppedInRow, bool& abort);
  int OutputPicture(DecodedPicture* picture, double pts);
  // Hands the overlays due at pts to the render manager.
  void ProcessOverlays(double pts);
  int CalcDropRequirement(double pts, bool statsOnly);
  void CalcFrameRate();
  void ResetFrameRateCalc();
  void ResetDropInfo();
  void AddDropGain(double pts);
  void ClearKeptPackets();
  CVRINRenderManager& Renderer() const { return *m_renderManager; }

  CDVDClock* m_clock;
  CDVDOverlayContainer* m_overlays;
  CDVDMessageQueue& m_parent;
  CVRINRenderManager* m_renderManager;
  CDVDMessageQueue m_messageQueue{"video"};
  CDVDStreamHints m_hints;
  CDVDVideoCodec* m_codec = nullptr;
  CPullupCorrection m_pullup;
  DecodedPicture m_picture{};

  std::atomic<double> m_frameRate{25.0};
  std::atomic<bool> m_frameRateMissing{false};
  bool m_calculateFrameRate = false;
  bool m_allowDrop = true;
  double m_frameRateSum = 0.0;
  int m_frameRateCount = 0;
  int m_frameRateDivisor = 1;
  int m_frameRateFailures = 0;

  std::atomic<int> m_speed{1000};
  std::atomic<bool> m_stalled{false};
  std::atomic<bool> m_started{false};
  std::atomic<bool> m_eos{false};
  // Set by a flush or a stop: the picture in hand is stale and waits no
  // longer for its time; the next message taken clears it.
  std::atomic<bool> m_outputAbort{false};
  // The decoder hands out what it held back: no input is left to pace.
  bool m_draining = false;
  std::atomic<int> m_picturesNotToSkip{0};
  std::atomic<int> m_droppedPictures{0};
  // The latest time of a packet sent to be dropped: a threaded decoder hands
  // its picture out packets later, when the drop flag has already moved on.
  double m_droppedUpTo = NOPTS_VALUE;
  std::atomic<int> m_flips{0};
  float m_forcedAspect = 0.0f;
  std::atomic<double> m_videoDelay{0.0};
  std::atomic<double> m_subtitleDelay{0.0};
  std::atomic<bool> m_subtitlesEnabled{false};
  std::atomic<bool> m_fullScreenRequest{false};
  std::atomic<double> m_currentPts{0.0};
  double m_lastPresentationClock = 0.0;
  std::string m_codecName;
  BitstreamStats m_bitstreamStats;
  std::atomic<double> m_bitrate{0.0};

  struct SConfigured
  {
    unsigned width = 0, height = 0, displayWidth = 0, displayHeight = 0;
    int format = 0;
    unsigned extendedFormat = 0, colorMatrix = 0, colorRange = 0, chromaPosition = 0,
             colorPrimaries = 0, colorTransfer = 0;
    unsigned stereoFlags = 0;
    float frameRate = 0.0f;
  } m_config;

  std::deque<std::pair<double, double>> m_dropGains; // (gain s, pts)
  double m_totalGain = 0.0;
  double m_lastDecoderPts = 0.0;
  double m_lastRenderPts = 0.0;
  double m_lastInputPts = 0.0;
  int m_lateFrames = 0;
  int m_dropRequests = 0;

  std::list<CDVDMsg*> m_keptPackets;
};
