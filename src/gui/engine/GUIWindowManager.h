#pragma once

#include "application/lib/IMessageTarget.h"
#include "core/CriticalSection.h"
#include "gui/DirtyRegionTracker.h"

#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CAction;
class CGUIDialog;
class CGUIMessage;
class CGUIWindow;
class IMsgTargetCallback;
class IWindowManagerCallback;
enum class DialogModalityType : int;

// The single owner of every window and dialog: the registry by id, the
// running dialogs, the window history, message and action routing, the
// queue of messages other threads send, and the four passes of a frame.
// Everything but the thread-message queue runs under the GUI lock (the
// graphic context); the queue has its own lock, never held with the GUI
// lock.
class CGUIWindowManager : public MIVO::MESSAGING::IMessageTarget
{
public:
  static CGUIWindowManager& GetInstance();

  ~CGUIWindowManager() override;
  CGUIWindowManager(const CGUIWindowManager&) = delete;
  CGUIWindowManager& operator=(const CGUIWindowManager&) = delete;

  int GetMessageMask() override;
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override;

  // ---- life cycle ----
  void Initialize();
  void DeInitialize();
  bool Initialized() const { return m_initialized; }
  void CreateWindows();
  void DestroyWindows();

  // ---- registry ----
  void Add(CGUIWindow* window);
  void AddUniqueInstance(CGUIWindow* window);
  void AddCustomWindow(CGUIWindow* window);
  void Remove(int id);
  void Delete(int id);
  CGUIWindow* GetWindow(int id) const;
  template<class T>
  T* GetWindow(int id) const
  {
    return dynamic_cast<T*>(GetWindow(id));
  }

  // ---- running dialogs ----
  void RegisterDialog(CGUIWindow* dialog);
  void RemoveDialog(int id);
  bool HasModalDialog(const std::vector<DialogModalityType>& types = {}) const;
  int GetTopMostModalDialogID(bool ignoreClosing = false) const;
  CGUIWindow* GetTopMostDialog() const;
  void GetActiveModelessWindows(std::vector<int>& ids) const;
  void CloseDialogs(bool forceClose = false) const;
  void CloseInternalDialogs() const;
  bool HasDialogOnScreen() const { return !m_runningDialogs.empty(); }

  // ---- activity ----
  int GetActiveWindow() const;
  int GetActiveWindowID() const;
  int GetFocusedWindow() const;
  // The window whose key map a window's input uses: full-screen video is
  // the disc menu while the player shows one, and live TV or radio while a
  // PVR channel plays.
  static int InputWindowOf(int id);
  bool IsWindowActive(int id, bool ignoreClosing = true) const;
  bool IsWindowActive(const std::string& xmlFile, bool ignoreClosing = true) const;
  bool IsWindowTopMost(const std::string& xmlFile) const;

  // ---- history and activation ----
  void ActivateWindow(int id, const std::string& path = "");
  void ActivateWindow(int id, const std::vector<std::string>& params, bool swappingWindows = false,
                      bool force = false);
  void ReplaceWindow(int id, const std::string& path = "");
  void ForceActivateWindow(int id, const std::string& path = "");
  void PreviousWindow();
  void ClearWindowHistory();
  void CloseWindowSync(CGUIWindow* window, int nextWindowID = 0);
  const std::deque<int>& GetHistory() const { return m_historyStack; }

  // ---- messages and actions ----
  bool SendMessage(CGUIMessage& message);
  bool SendMessage(CGUIMessage& message, int window);
  bool SendMessage(int message, int senderID, int destID, int param1 = 0, int param2 = 0);
  // Any thread.
  void SendThreadMessage(const CGUIMessage& message, int window = 0);
  // The queue then holds the only share of the message's item, so the item
  // is let go on the GUI thread, never on the sender's while it is drawn.
  void SendThreadMessage(CGUIMessage&& message, int window = 0);
  void DispatchThreadMessages();
  // ids ends at its first 0.
  int RemoveThreadMessageByMessageIds(const int* ids);
  bool OnAction(const CAction& action) const;
  void AddMsgTarget(IMsgTargetCallback* target);

  // ---- the frame ----
  void SetCallback(IWindowManagerCallback* callback);
  bool HasCallback() const { return m_callback != nullptr; }
  void Process(unsigned int currentTime);
  void FrameMove();
  // With the default dirty-region algorithm a small change is drawn alone
  // into what the back buffer kept of the last frame; `whole` asks for the
  // whole frame, as when something else drew into the back buffer.
  bool Render(bool whole = false);
  // The screen regions the last Render changed, for a present that sends
  // only those; empty when the whole screen must go.
  const CDirtyRegionList& GetRenderedRegions() const { return m_renderedRegions; }
  void RenderEx() const;
  void AfterRender();
  void MarkDirty();
  void MarkDirty(const CRect& rect);
  void ProcessRenderLoop(bool renderOnly = false);
  bool IsNested() const { return m_nested > 0; }

private:
  CGUIWindowManager();

  void ActivateWindow_Internal(int id, const std::vector<std::string>& params, bool swappingWindows,
                               bool force);
  void AddToWindowHistory(int id);
  void RenderPass() const;
  void LoadNotOnDemandWindows();
  void UnloadNotOnDemandWindows();
  // Each registered window once, in ascending order of its first id.
  std::vector<CGUIWindow*> Windows() const;
  CGUIWindow* ActiveWindowPtr() const { return GetWindow(GetActiveWindow()); }
  static bool OnGuiThread();

  std::map<int, CGUIWindow*> m_windowsById;
  std::vector<CGUIWindow*> m_skinWindows;
  std::vector<CGUIWindow*> m_runningDialogs;
  std::vector<CGUIWindow*> m_pendingDeletes;
  std::deque<int> m_historyStack;
  IWindowManagerCallback* m_callback = nullptr;
  std::list<std::pair<std::unique_ptr<CGUIMessage>, int>> m_queuedMessages;
  CCriticalSection m_threadMessageLock;
  std::vector<IMsgTargetCallback*> m_listeners;
  int m_nested = 0;
  bool m_initialized = false;
  CDirtyRegionTracker m_tracker;
  CDirtyRegionList m_renderedRegions;
  // The windows the last Render drew, in their order.
  std::vector<int> m_shownWindows;
  // The render system's back buffer the last whole frame was drawn into; 0
  // when none was.
  unsigned int m_wholeFrameKept = 0;
  mutable int m_lastLookupId = 9999;
  mutable CGUIWindow* m_lastLookup = nullptr;
  // Windows() as last made; empty when the registrations changed since.
  mutable std::vector<CGUIWindow*> m_windowList;
};
