#pragma once

#include "application/lib/AppMessage.h"
#include "application/lib/IMessageTarget.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CCriticalSection;
class CGUIMessage;

namespace MIVO
{
namespace MESSAGING
{

// Receiver masks: an id with its low 16 bits cleared.
constexpr uint32_t AppMsgMaskApplication = 0x40000000;
constexpr uint32_t AppMsgMaskPlaylistPlayer = 0x20000000;
constexpr uint32_t AppMsgMaskGuiInfoManager = 0x10000000;
constexpr uint32_t AppMsgMaskWindowManager = 0x08000000;
constexpr uint32_t AppMsgMaskPeripherals = 0x04000000;

// Carried out by the messenger itself: the payload is an AppMessageCallback.
constexpr uint32_t AppMsgCallback = 800;

// Playlist player.
constexpr uint32_t AppMsgPlaylistPlay = AppMsgMaskPlaylistPlayer + 0;
constexpr uint32_t AppMsgMediaPlay = AppMsgMaskPlaylistPlayer + 0x0C;
constexpr uint32_t AppMsgMediaPause = AppMsgMaskPlaylistPlayer + 0x0E;
constexpr uint32_t AppMsgPlaylistPlayerRestart = AppMsgMaskPlaylistPlayer + 0x0F;
constexpr uint32_t AppMsgMediaUnpause = AppMsgMaskPlaylistPlayer + 0x10;

// Window manager.
constexpr uint32_t AppMsgGuiDialogOpen = AppMsgMaskWindowManager + 1;
constexpr uint32_t AppMsgGuiActivateWindow = AppMsgMaskWindowManager + 2;
constexpr uint32_t AppMsgActivateWindow = AppMsgGuiActivateWindow;
constexpr uint32_t AppMsgGuiScriptDialog = AppMsgMaskWindowManager + 3;
constexpr uint32_t AppMsgScriptDialog = AppMsgGuiScriptDialog;
constexpr uint32_t AppMsgGuiWindowClose = AppMsgMaskWindowManager + 4;
constexpr uint32_t AppMsgGuiAction = AppMsgMaskWindowManager + 5;
constexpr uint32_t AppMsgGuiAddonDialog = AppMsgMaskWindowManager + 6;
// Payload: a heap CGUIMessage the window manager delivers and deletes.
constexpr uint32_t AppMsgGuiMessage = AppMsgMaskWindowManager + 7;
constexpr uint32_t AppMsgGuiDialogYesNo = AppMsgMaskWindowManager + 8;
constexpr uint32_t AppMsgYesNoDialog = AppMsgGuiDialogYesNo;

// Application object.
constexpr uint32_t AppMsgShutdown = AppMsgMaskApplication + 0x00;
constexpr uint32_t AppMsgPowerOff = AppMsgMaskApplication + 0x01;
constexpr uint32_t AppMsgQuit = AppMsgMaskApplication + 0x02;
constexpr uint32_t AppMsgHibernate = AppMsgMaskApplication + 0x03;
constexpr uint32_t AppMsgSuspend = AppMsgMaskApplication + 0x04;
constexpr uint32_t AppMsgReboot = AppMsgMaskApplication + 0x05;
constexpr uint32_t AppMsgSystemReset = AppMsgMaskApplication + 0x06;
constexpr uint32_t AppMsgRestartApplication = AppMsgMaskApplication + 0x07;
constexpr uint32_t AppMsgStartScreensaver = AppMsgMaskApplication + 0x08;
constexpr uint32_t AppMsgNetworkServices = AppMsgMaskApplication + 0x09;
constexpr uint32_t AppMsgPvrService = AppMsgMaskApplication + 0x0A;
constexpr uint32_t AppMsgShowVolumeBar = AppMsgMaskApplication + 0x0B;
constexpr uint32_t AppMsgSetDisplayMode = AppMsgMaskApplication + 0x0E;
constexpr uint32_t AppMsgGoFullscreen = AppMsgMaskApplication + 0x0F;
constexpr uint32_t AppMsgMinimize = AppMsgMaskApplication + 0x10;
constexpr uint32_t AppMsgToggleWindowed = AppMsgMaskApplication + 0x11;
constexpr uint32_t AppMsgChangeLanguage = AppMsgMaskApplication + 0x12;
constexpr uint32_t AppMsgFlushVideoRenderer = AppMsgMaskApplication + 0x13;
constexpr uint32_t AppMsgIdleShutdownInhibit = AppMsgMaskApplication + 0x14;
constexpr uint32_t AppMsgNoOperation = AppMsgMaskApplication + 0x15;
constexpr uint32_t AppMsgRunScript = AppMsgMaskApplication + 0x16;
constexpr uint32_t AppMsgExecuteBuiltIn = AppMsgMaskApplication + 0x17;
constexpr uint32_t AppMsgRunExternalProgram = AppMsgMaskApplication + 0x18;
constexpr uint32_t AppMsgShowPicture = AppMsgMaskApplication + 0x19;
constexpr uint32_t AppMsgFolderSlideshow = AppMsgMaskApplication + 0x1A;
constexpr uint32_t AppMsgSwitchProfile = AppMsgMaskApplication + 0x1B;
constexpr uint32_t AppMsgWindowResized = AppMsgMaskApplication + 0x1C;
constexpr uint32_t AppMsgSetAudioDspState = AppMsgMaskApplication + 0x1D;

// Carries requests from any thread to the main thread. One per process.
class CAppMessenger
{
public:
  static CAppMessenger& Get();

  ~CAppMessenger();
  CAppMessenger(const CAppMessenger&) = delete;
  CAppMessenger& operator=(const CAppMessenger&) = delete;

  // A send waits for the answer (-1: none, stopping, or nobody waited); a
  // send from the main thread is carried out at once. While waiting, the
  // sender gives up every level of the GUI lock it holds.
  int SendMsg(uint32_t messageId);
  int SendMsg(uint32_t messageId, int param1, int param2 = -1, void* payload = nullptr);
  // param1 and param2 are not carried: both arrive as -1.
  int SendMsg(uint32_t messageId, int param1, int param2, void* payload, std::string strParam);
  int SendMsg(uint32_t messageId, int param1, int param2, void* payload, std::string strParam,
              std::vector<std::string> params);

  // How a run until modal went: the application is stopping and the work
  // never ran; it ran to its end; it waits in a modal loop and goes on.
  enum class RunOutcome
  {
    NotRun,
    Ended,
    WaitsModal,
  };
  // Runs the work on the main thread and waits until it has ended, or until
  // it waits in a modal loop (the main thread, still inside the work,
  // carries out queued messages again: a dialog the work opened waits for
  // the user), never until that loop ends. The work owns what it uses: it
  // may go on after the call returns. From the main thread it runs at once.
  RunOutcome RunUntilModal(std::function<void()> work);

  void PostMsg(uint32_t messageId);
  void PostMsg(uint32_t messageId, int param1, int param2 = -1, void* payload = nullptr);
  // param2 and the payload are not carried: -1 and none.
  void PostMsg(uint32_t messageId, int param1, int param2, void* payload, std::string strParam);
  void PostMsg(const AppMessage& message);

  // Carries a copy of the GUI message, so the caller's may go out of scope.
  // Window 9999 means all windows (0).
  int SendGUIMessage(const CGUIMessage& message, int windowId = 0, bool waitResult = false);

  // Each mask is served by one receiver; receivers are never unregistered.
  void RegisterReceiver(IMessageTarget* target);

  // Main thread: the window queue, then (later in the pass) the general one.
  void ProcessWindowMessages();
  void ProcessMessages();
  void ProcessMessage(AppMessage* message);

  // Discards every queued message and releases the senders waiting for them.
  void Cleanup();

private:
  CAppMessenger();

  int SendMsg(AppMessage&& message, bool wait);
  void Drain(std::deque<AppMessage*>& queue);
  void Discard(const AppMessage& message);

  // Main thread: releases the senders of the messages being carried out
  // that wait only until their message goes modal.
  void ReleaseModalSenders();

  std::deque<AppMessage*> m_vecMessages;
  // Main thread only: the messages being carried out, outermost first.
  std::vector<AppMessage*> m_running;
  std::deque<AppMessage*> m_vecWindowMessages;
  std::map<int, IMessageTarget*> m_mapTargets;
  std::unique_ptr<CCriticalSection> m_critSection;
};

} // namespace MESSAGING
} // namespace MIVO
