#pragma once

// A player that plays on another UPnP media renderer: the item goes out as
// DIDL-Lite with the resource the renderer accepts, then the renderer's
// transport and position are polled and cached, so that what the GUI
// thread asks is answered from the cache and never waits on the network.

#include "compat/upnp/UPnPKit.h"
#include "player/IPlayer.h"

#include <cstdint>
#include <memory>
#include <string>

class CEvent;
class CGUIDialogBusy;
class PLT_MediaObject;

namespace UPNP
{
class CUPnPPlayer : public IPlayer
{
public:
  CUPnPPlayer(IPlayerCallback& callback, const std::string& uuid);
  ~CUPnPPlayer() override;
  CUPnPPlayer(const CUPnPPlayer&) = delete;
  CUPnPPlayer& operator=(const CUPnPPlayer&) = delete;

  bool OpenFile(const CFileItem& file, const CPlayerStartOptions& options) override;
  bool QueueNextFile(const CFileItem& file) override;
  void CloseFile(bool reopen) override;
  bool IsPlaying() const override;
  void Pause() override;
  bool IsPaused() const override;
  bool HasVideo() const override { return false; }
  bool HasAudio() const override { return false; }
  void Seek(bool, bool, bool) override {}
  void SeekPercentage(float percent) override;
  float GetPercentage() override;
  void SetVolume(float level) override;
  void GetAudioInfo(std::string&) override {}
  void GetVideoInfo(std::string&) override {}
  void GetGeneralInfo(std::string&) override {}
  void SeekTime(int64_t milliseconds) override;
  int64_t GetTime() override;
  int64_t GetTotalTime() override;
  void DoAudioWork() override;
  // Stop asks whether the renderer stops too; the application goes on
  // with the action either way.
  bool OnAction(const CAction& action) override;
  std::string GetPlayingTitle() override { return ""; }

  // How long each step of opening, queueing and closing may take; a
  // renderer silent for this long while playing ends the playback.
  static unsigned int s_timeoutMs;

  struct State;

private:
  int PlayFile(const CFileItem& file, const CPlayerStartOptions& options, CGUIDialogBusy*& dialog,
               unsigned int timeoutMs);
  // 0 once the event is set; -1 when the time runs out or the user cancels.
  int WaitOnEvent(CEvent& event, unsigned int timeoutMs, CGUIDialogBusy*& dialog);
  // The index of the resource the renderer accepts; -1 for none.
  int FindBestResource(const PLT_MediaObject& object, CGUIDialogBusy*& dialog,
                       unsigned int timeoutMs);
  int Invoke(const std::string& service, const std::string& action,
             const std::vector<std::pair<std::string, std::string>>& arguments);

  IPlayerCallback& m_callback;
  std::shared_ptr<PLT_CtrlPoint> m_control;
  // Empty when the renderer was not found. Shared with the answers in
  // flight, which may arrive after the player is gone.
  std::shared_ptr<State> m_delegate;
  std::string m_trackUri;
  std::string m_trackMeta;
  bool m_playing = false;
  bool m_stopOnClose = false;
};
} // namespace UPNP
