#pragma once

#include "gui/lib/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAction;
class CFileItem;
class CStreamDetails;
namespace PVR
{
class CPVRChannel;
}

// Filled by the player; the application only passes them through.
struct AudioStreamInfo
{
  int bitrate = 0;
  int channels = 0;
  int samplerate = 0;
  int bitspersample = 0;
  std::string language;
  std::string name;
  std::string codecName;
};

struct SubtitleStreamInfo
{
  std::string language;
  std::string name;
};

struct VideoStreamInfo
{
  int bitrate = 0;
  float aspectRatio = 0.0f;
  int width = 0;
  int height = 0;
  std::string language;
  std::string name;
  std::string codecName;
  CRect sourceRect;
  CRect destRect;
  std::string stereoMode;
};
struct TeletextCache;

// How a player starts an item. All zero or empty by default.
class CPlayerStartOptions
{
public:
  double starttime = 0.0; // seconds
  double startpercent = 0.0;
  bool identify = false;
  std::string state; // opaque, from GetPlayerState
  bool fullscreen = false;
  bool videoOnly = false;
};

// What a player tells its owner about playback.
class IPlayerCallback
{
public:
  virtual ~IPlayerCallback() = default;
  virtual void OnPlayBackStarted() {}
  virtual void OnPlayBackEnded() {}
  virtual void OnPlayBackStopped() {}
  virtual void OnPlayBackPaused() {}
  virtual void OnPlayBackResumed() {}
  virtual void OnPlayBackSeek(int /*time*/, int /*offset*/) {}
  virtual void OnPlayBackSeekChapter(int /*chapter*/) {}
  virtual void OnPlayBackSpeedChanged(int /*speed*/) {}
  virtual void OnQueueNextItem() {}
  // The item queued after OnQueueNextItem would not open; what plays plays
  // on. The owner passes over the item and may queue another.
  virtual void OnQueueNextItemFailed() {}
};

// Every player implements this. Operations a player does not provide give
// the neutral answers below; the pure ones every player must provide.
class IPlayer
{
public:
  virtual ~IPlayer() = default;

  virtual bool OpenFile(const CFileItem& /*file*/, const CPlayerStartOptions& /*options*/)
  {
    return false;
  }
  // Why the last OpenFile returned false: the user gave up the wait, or the
  // player has already said on screen what failed.
  enum class OpenFailure
  {
    Plain,
    Cancelled,
    Told
  };
  virtual OpenFailure WhyOpenFailed() const { return OpenFailure::Plain; }
  // reopen: this same player opens the next item.
  virtual void CloseFile(bool reopen) = 0;
  // A stop: the close is asked for and waited for at most waitMs; false
  // while it goes on, and then CloseFile or the end waits for the rest.
  virtual bool CloseFileWithin(unsigned int /*waitMs*/)
  {
    CloseFile(false);
    return true;
  }
  virtual bool QueueNextFile(const CFileItem& /*file*/) { return false; }
  virtual void OnNothingToQueueNotify() {}

  virtual bool IsPlaying() const { return false; }
  virtual bool CanPause() { return true; }
  // Toggles; the change is reported through the callback.
  virtual void Pause() = 0;
  virtual bool IsPaused() const = 0;
  virtual bool HasVideo() const = 0;
  virtual bool HasAudio() const = 0;
  virtual bool HasRDS() const { return false; }
  virtual bool IsPassthrough() const { return false; }
  virtual bool CanSeek() { return true; }
  virtual void Seek(bool forward, bool largeStep, bool chapterOverride) = 0;
  virtual bool SeekScene(bool /*forward*/) { return false; }
  virtual void SeekPercentage(float /*percent*/) {}
  virtual float GetPercentage() { return 0.0f; }
  virtual float GetCachePercentage() { return 0.0f; }
  virtual int GetCacheLevel() const { return -1; }
  virtual bool ControlsVolume() { return false; }
  virtual void SetMute(bool /*on*/) {}
  // level 0..1
  virtual void SetVolume(float /*level*/) {}
  virtual void SetVolumeAmplification(int /*amplification*/) {}

  // One debug line each.
  virtual void GetAudioInfo(std::string& info) = 0;
  virtual void GetVideoInfo(std::string& info) = 0;
  virtual void GetGeneralInfo(std::string& info) = 0;

  virtual bool CanRecord() { return false; }
  virtual bool IsRecording() { return false; }
  virtual bool Record(bool /*on*/) { return false; }

  virtual void SetAVDelay(float /*seconds*/) {}
  virtual void SetSubTitleDelay(float /*seconds*/) {}

  virtual int GetSubtitleCount() { return 0; }
  virtual int GetSubtitle() { return -1; }
  virtual void GetSubtitleStreamInfo(int /*index*/, SubtitleStreamInfo& /*info*/) {}
  virtual void SetSubtitle(int /*index*/) {}
  virtual bool GetSubtitleVisible() { return false; }
  virtual void SetSubtitleVisible(bool /*visible*/) {}
  // Queues the file for opening.
  virtual void AddSubtitle(const std::string& /*path*/) {}

  virtual int GetAudioStreamCount() { return 0; }
  virtual int GetAudioStream() { return -1; }
  virtual void GetAudioStreamInfo(int /*index*/, AudioStreamInfo& /*info*/) {}
  virtual void SetAudioStream(int /*index*/) {}
  virtual void GetVideoStreamInfo(VideoStreamInfo& /*info*/) {}

  virtual TeletextCache* GetTeletextCache() { return nullptr; }
  virtual void LoadPage(int /*page*/, int /*subPage*/, unsigned char* /*buffer*/) {}
  virtual std::string GetRadioText(unsigned int /*line*/) { return ""; }

  virtual int GetChapterCount() { return 0; }
  virtual int GetChapter() { return -1; }
  // chapter -1: the current one.
  virtual void GetChapterName(std::string& /*name*/, int /*chapter*/ = -1) {}
  virtual int64_t GetChapterPos(int /*chapter*/ = -1) { return 0; }
  virtual int SeekChapter(int /*chapter*/) { return -1; }

  virtual void SeekTime(int64_t /*ms*/ = 0) {}
  // False when the player leaves relative seeks to its caller.
  virtual bool SeekTimeRelative(int64_t /*ms*/) { return false; }
  virtual int64_t GetTime() { return 0; }
  virtual int64_t GetDisplayTime() { return GetTime(); }
  virtual int64_t GetTotalTime() { return 0; }
  virtual bool IsCaching() const { return false; }
  virtual bool IsInMenu() const { return false; }
  virtual bool HasMenu() const { return false; }
  virtual bool GetStreamDetails(CStreamDetails& /*details*/) { return false; }

  // 1 normal, above 1 fast-forward, below -1 rewind.
  virtual void SetSpeed(int /*speed*/) {}
  virtual void DoAudioWork() {}
  // True when the player handled the action.
  virtual bool OnAction(const CAction& /*action*/) { return false; }

  virtual std::string GetPlayerState() { return ""; }
  virtual bool SetPlayerState(const std::string& /*state*/) { return false; }
  virtual std::string GetPlayingTitle() { return ""; }

  virtual bool SwitchChannel(const std::shared_ptr<PVR::CPVRChannel>& /*channel*/) { return false; }

  // 0 stands for every feature; a player that lacks some lists the ones it has.
  virtual void GetAudioCapabilities(std::vector<int>& capabilities) { capabilities.assign({0}); }
  virtual void GetSubtitleCapabilities(std::vector<int>& capabilities) { capabilities.assign({0}); }
};
