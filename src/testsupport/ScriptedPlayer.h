#pragma once

#include "items/FileItem.h"
#include "player/IPlayer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{

// A player whose open, position and flags a test sets, and whose commands it
// reads back. onOpen runs inside OpenFile with the callback the player was
// made with, so a test can report what a real player's threads would while
// the open runs.
class CScriptedPlayer : public IPlayer
{
public:
  explicit CScriptedPlayer(IPlayerCallback& callback) : m_callback(callback) {}

  bool OpenFile(const CFileItem& file, const CPlayerStartOptions& options) override
  {
    opened.push_back(file.GetPath());
    lastOptions = options;
    if (onOpen)
      onOpen(m_callback);
    playing = openResult;
    return openResult;
  }
  void CloseFile(bool reopen) override
  {
    ++closeCalls;
    if (!reopen)
      playing = false;
  }
  bool IsPlaying() const override { return playing; }
  void Pause() override { paused = !paused; }
  bool IsPaused() const override { return paused; }
  bool HasVideo() const override { return video; }
  bool HasAudio() const override { return audio; }
  bool CanSeek() override { return true; }
  void Seek(bool, bool, bool) override {}
  void GetAudioInfo(std::string&) override {}
  void GetVideoInfo(std::string&) override {}
  void GetGeneralInfo(std::string&) override {}
  void SeekTime(int64_t ms) override { seekTo = ms; }
  int64_t GetTime() override { return timeMs; }
  int64_t GetTotalTime() override { return totalMs; }
  float GetPercentage() override
  {
    return totalMs > 0 ? static_cast<float>(timeMs) * 100.0f / static_cast<float>(totalMs) : 0.0f;
  }
  void SetSpeed(int newSpeed) override { speed = newSpeed; }
  bool QueueNextFile(const CFileItem& file) override
  {
    queued.push_back(file.GetPath());
    return true;
  }
  void OnNothingToQueueNotify() override { ++nothingToQueue; }

  IPlayerCallback& Callback() { return m_callback; }

  std::function<void(IPlayerCallback&)> onOpen;
  bool openResult = true;
  std::atomic<bool> playing{false};
  bool paused = false;
  bool video = true;
  bool audio = true;
  int64_t timeMs = 0;
  int64_t totalMs = 0;
  int64_t seekTo = -1;
  int speed = 1;
  int closeCalls = 0;
  int nothingToQueue = 0;
  std::vector<std::string> queued;
  std::vector<std::string> opened;
  CPlayerStartOptions lastOptions;

private:
  IPlayerCallback& m_callback;
};

} // namespace testsupport
