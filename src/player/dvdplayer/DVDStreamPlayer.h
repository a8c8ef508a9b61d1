#pragma once

#include "gui/lib/Geometry.h"
#include "player/dvdplayer/DemuxStreamHints.h"

#include <memory>
#include <string>

class CDVDInputStreamNavigator;
class CDVDMsg;
class CDVDOverlayContainer;
struct TeletextCache;

// What the demux player asks of each stream player; they decode on threads
// of their own and meet the player only through their queues.
class IDVDStreamPlayer
{
public:
  virtual ~IDVDStreamPlayer() = default;
  virtual bool OpenStream(const DemuxStreamHints& hints) = 0;
  // wait: let the queue play out first.
  virtual void CloseStream(bool wait) = 0;
  // Takes over the caller's reference.
  virtual void SendMessage(CDVDMsg* message, int priority) = 0;
  virtual void FlushMessages() = 0;
  virtual bool IsInited() const = 0;
  // Its queue is not full.
  virtual bool AcceptsData() const = 0;
  // It has nothing to play.
  virtual bool IsStalled() const = 0;
};

class IDVDStreamPlayerAudio : public IDVDStreamPlayer
{
public:
  virtual void SetSpeed(int speed) = 0;
  virtual bool HasData() const = 0;
  virtual int GetLevel() const = 0; // 0..100
  virtual void SetVolume(float level) = 0;
  virtual void SetMute(bool on) = 0;
  virtual void SetVolumeAmplification(float db) = 0;
  virtual double GetCurrentPts() const = 0; // µs, NOPTS_VALUE when none
  virtual int GetAudioBitrate() const = 0;
  virtual int GetAudioChannels() const = 0;
  virtual std::string GetPlayerInfo() const = 0;
};

class IDVDStreamPlayerVideo : public IDVDStreamPlayer
{
public:
  virtual void SetSpeed(int speed) = 0;
  virtual bool HasData() const = 0;
  virtual int GetLevel() const = 0; // 0..100
  virtual void EnableSubtitle(bool enable) = 0;
  virtual bool IsSubtitleEnabled() const = 0;
  virtual void EnableFullscreen(bool enable) = 0;
  virtual double GetSubtitleDelay() const = 0; // µs
  virtual void SetSubtitleDelay(double delay) = 0;
  virtual double GetDelay() const = 0; // audio delay, µs
  virtual void SetDelay(double delay) = 0;
  virtual double GetCurrentPts() const = 0; // µs, NOPTS_VALUE when none
  virtual bool IsEOS() const = 0;
  // Shows the next picture while paused; false when it cannot.
  virtual bool StepFrame() = 0;
  virtual float GetAspectRatio() const = 0;
  virtual void GetVideoRect(CRect& source, CRect& dest, CRect& view) const = 0;
  virtual double GetOutputDelay() const = 0; // µs of pictures queued for output
  virtual int GetVideoBitrate() const = 0;
  virtual std::string GetStereoMode() const = 0;
  virtual std::string GetPlayerInfo() const = 0;
};

class IDVDStreamPlayerSubtitle : public IDVDStreamPlayer
{
public:
  // Shows the overlays due up to pts (µs), the stream times moved by offset.
  virtual void Process(double pts, double offset) = 0;
  // Stamps the navigator's current menu button, in that state, into the DVD
  // menu pictures waiting to be shown. Player thread.
  virtual void UpdateOverlayInfo(CDVDInputStreamNavigator* navigator, int state) = 0;
};

// The menu button states UpdateOverlayInfo draws.
constexpr int ButtonStateNormal = 0;
constexpr int ButtonStateActivated = 1;

class IDVDStreamPlayerTeletext : public IDVDStreamPlayer
{
public:
  // Drops the queued packets and empties the cache on its thread.
  virtual void Flush() = 0;
  // The page cache the teletext window reads, under the cache's lock.
  virtual TeletextCache* GetTeletextCache() = 0;
  // Rows 1-23 of a cached page into a 920-byte buffer.
  virtual void LoadPage(int page, int subPage, unsigned char* buffer) = 0;
};

class IDVDStreamPlayerRadioRDS : public IDVDStreamPlayer
{
public:
  virtual void Flush() = 0;
  // Line 0 the newest radio text; "" when none.
  virtual std::string GetRadioText(unsigned int line) = 0;
};

// The five stream players of one demux player, owned by it.
struct StreamPlayerSet
{
  // The overlays the subtitle player adds and the video player shows; first,
  // so that it goes after both.
  std::shared_ptr<CDVDOverlayContainer> overlays;
  std::unique_ptr<IDVDStreamPlayerVideo> video;
  std::unique_ptr<IDVDStreamPlayerAudio> audio;
  std::unique_ptr<IDVDStreamPlayerSubtitle> subtitle;
  std::unique_ptr<IDVDStreamPlayerTeletext> teletext;
  std::unique_ptr<IDVDStreamPlayerRadioRDS> radioData;
};
