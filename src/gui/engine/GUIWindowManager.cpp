/*
 * Keeps the registry of windows by id, a history stack whose back is the active window, and the
 * running dialogs in opening order, and carries messages, actions and frames to them. Activating a
 * window closes the active one, puts the new id on the stack and sends GuiMsgWindowInit; other
 * threads hand activations to the application messenger and messages to a queue. In a frame,
 * Process marks dirty regions, Render draws from them and AfterRender cleans them, so they must
 * run in that order. The GUI lock, which is the graphic context, guards the registry, stack and
 * dialog list; the message queue has its own lock. Deleted windows wait for a top-level FrameMove.
 */
#include "gui/engine/GUIWindowManager.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "core/TextUtils.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/engine/IWindowManagerCallback.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "paths/PathUtils.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/gui/GUITextureD3D.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

using namespace MIVO::MESSAGING;

namespace
{

// The low 16 bits are the id a window was made with. AddUniqueInstance raises a taken id by
// multiples of 0x10000, so 10100 may become 75636, and 75636 & 0xFFFF is 10100 again.
int LowerBits(int id)
{
  return id & 0xFFFF;
}

// Running dialogs by render order; equal orders keep their opening order.
std::vector<CGUIWindow*> ByRenderOrder(std::vector<CGUIWindow*> dialogs)
{
  std::stable_sort(dialogs.begin(), dialogs.end(), [](const CGUIWindow* a, const CGUIWindow* b) {
    return a->GetRenderOrder() < b->GetRenderOrder();
  });
  return dialogs;
}

// The close animation is what counts as closing: a dialog without one, or whose animation has
// ended, is not reported here even if it is still in the running list.
bool IsClosingDialog(CGUIWindow* dialog)
{
  return dialog->IsAnimating(AnimTypeWindowClose);
}

} // namespace

CGUIWindowManager& CGUIWindowManager::GetInstance()
{
  // Never destroyed before exit: windows may still ask for it while the
  // process ends.
  static CGUIWindowManager* const instance = new CGUIWindowManager();
  return *instance;
}

// The GUI draws into one back buffer that the device keeps from frame to
// frame and copies whole to the window at each present, so a region drawn
// once stays drawn: drawing it again in later frames repeats the picture.
CGUIWindowManager::CGUIWindowManager() : m_tracker(1) {}

CGUIWindowManager::~CGUIWindowManager() = default;

bool CGUIWindowManager::OnGuiThread()
{
  return GetServices<MessengerServices>()->isApplicationThread();
}

// ------------------------------------------------------------ life cycle --

void CGUIWindowManager::Initialize()
{
  m_tracker.SelectAlgorithm();
  m_initialized = true;
  // Loads from the registry as it stands, so windows meant to load at GUI start must be registered
  // before this call.
  LoadNotOnDemandWindows();
  CAppMessenger::Get().RegisterReceiver(this);
}

// Closes and unloads the windows but deletes only those the skin added; the others stay registered
// until DestroyWindows.
void CGUIWindowManager::DeInitialize()
{
  CScopedLock lock(CGraphicContext::GetInstance());
  for (CGUIWindow* window : Windows())
  {
    if (IsWindowActive(window->GetID(), false))
    {
      // With animations off and the close forced, nothing is left waiting for later frames, which
      // may no longer come once the GUI shuts down.
      window->DisableAnimations();
      window->Close(true);
    }
    window->ResetControlStates();
    window->FreeResources(true);
  }
  UnloadNotOnDemandWindows();
  m_listeners.clear();
  for (CGUIWindow* window : m_skinWindows)
  {
    // The registry entry goes first, while the id can still be read from the window; deleting
    // first would leave a dangling pointer in the map, the running dialogs and the lookup cache.
    Remove(window->GetID());
    delete window;
  }
  m_skinWindows.clear();
  m_runningDialogs.clear();
  m_initialized = false;
}

void CGUIWindowManager::CreateWindows()
{
  GetServices<GUIWindowManagerServices>()->createWindows(*this);
}

void CGUIWindowManager::DestroyWindows()
{
  try
  {
    // The service takes down its own windows first. Whatever is still registered then goes through
    // Delete, which only queues it, and the loop under the lock frees the queue.
    GetServices<GUIWindowManagerServices>()->destroyWindows(*this);
    // Nothing may stay registered, and no later frame will free the queue.
    for (CGUIWindow* window : Windows())
      Delete(window->GetID());
    CScopedLock lock(CGraphicContext::GetInstance());
    for (CGUIWindow* window : m_pendingDeletes)
    {
      window->FreeResources(true);
      delete window;
    }
    m_pendingDeletes.clear();
    // Only pointers are dropped here: a skin window still registered was queued by Delete above
    // and is freed already, so deleting from this list would free it twice.
    m_skinWindows.clear();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Exception in CGUIWindowManager::DestroyWindows()");
  }
}

void CGUIWindowManager::LoadNotOnDemandWindows()
{
  CScopedLock lock(CGraphicContext::GetInstance());
  for (CGUIWindow* window : Windows())
  {
    // Only LOAD_ON_GUI_INIT windows are loaded ahead. KEEP_IN_MEMORY windows are skipped here but
    // are unloaded by UnloadNotOnDemandWindows, since they may have been loaded in the meantime.
    if (window->GetLoadType() != CGUIWindow::LOAD_ON_GUI_INIT)
      continue;
    // Freeing first makes Initialize build the window anew from its skin file, not on top of
    // controls left from an earlier load.
    window->FreeResources(true);
    window->Initialize();
  }
}

void CGUIWindowManager::UnloadNotOnDemandWindows()
{
  CScopedLock lock(CGraphicContext::GetInstance());
  for (CGUIWindow* window : Windows())
  {
    if (window->GetLoadType() == CGUIWindow::LOAD_ON_GUI_INIT ||
        window->GetLoadType() == CGUIWindow::KEEP_IN_MEMORY)
      window->FreeResources(true);
  }
}

// -------------------------------------------------------------- registry --

std::vector<CGUIWindow*> CGUIWindowManager::Windows() const
{
  // Every frame asks for them, and they change only with a registration:
  // the list is made again only then.
  CScopedLock lock(CGraphicContext::GetInstance());
  // An empty list beside a filled map means the list is out of date: Add and Remove clear it for
  // that reason. Callers get a copy, so they may remove windows while they loop over it.
  if (!m_windowList.empty() || m_windowsById.empty())
    return m_windowList;
  // The repeats of a window under several ids are found in one sorted
  // list, not in a tree built anew each time.
  std::vector<CGUIWindow*> sorted;
  sorted.reserve(m_windowsById.size());
  for (const auto& [id, window] : m_windowsById)
    sorted.push_back(window);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<bool> taken(sorted.size(), false);
  std::vector<CGUIWindow*> windows;
  windows.reserve(sorted.size());
  for (const auto& [id, window] : m_windowsById)
  {
    // The sorted list serves only to number the windows; the result follows the map. If ids 1 and
    // 3 lead to window A and id 2 to window B, the result is A, B, whatever their addresses are.
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), window) - sorted.begin();
    if (!taken[static_cast<std::size_t>(at)])
    {
      taken[static_cast<std::size_t>(at)] = true;
      windows.push_back(window);
    }
  }
  m_windowList = windows;
  return windows;
}

void CGUIWindowManager::Add(CGUIWindow* window)
{
  if (window == nullptr)
  {
    CLog::Log(LOGERROR, "Attempted to add a NULL window pointer to the window manager.");
    return;
  }
  CScopedLock lock(CGraphicContext::GetInstance());
  // The lookup cache and the window list are both derived from the map, so each change to the map
  // has to drop them; a stale entry could hand out a window that was removed.
  m_lastLookupId = WindowInvalid;
  m_lastLookup = nullptr;
  m_windowList.clear();
  // One window is entered under every id of its range, so a lookup by any of them finds the same
  // object. An id that is already taken is never overwritten.
  for (int id : window->GetIDRange())
  {
    if (m_windowsById.count(id) != 0)
    {
      CLog::Log(LOGERROR, "Error, trying to add a second window with id %u to the window manager",
                static_cast<unsigned int>(id));
      return;
    }
    m_windowsById[id] = window;
  }
}

void CGUIWindowManager::AddUniqueInstance(CGUIWindow* window)
{
  if (window == nullptr)
    return Add(window);
  CScopedLock lock(CGraphicContext::GetInstance());
  int raise = 0;
  // Each try adds a growing multiple of 0x10000 to the id already raised: a taken 10100 is tried
  // as 75636, then as 206708. The low 16 bits stay the same, which lets IsWindowActive find the
  // copy by the plain id.
  while (m_windowsById.count(window->GetID()) != 0)
    window->SetID(window->GetID() + ++raise * 0x10000);
  Add(window);
}

void CGUIWindowManager::AddCustomWindow(CGUIWindow* window)
{
  CScopedLock lock(CGraphicContext::GetInstance());
  Add(window);
  // Windows in this list belong to the manager, and DeInitialize deletes them.
  if (window != nullptr)
    m_skinWindows.push_back(window);
}

// Unregisters one id and frees nothing. A window with several ids stays reachable under the
// others, which is why Delete calls this for the whole range.
void CGUIWindowManager::Remove(int id)
{
  CScopedLock lock(CGraphicContext::GetInstance());
  m_lastLookupId = WindowInvalid;
  m_lastLookup = nullptr;
  m_windowList.clear();
  const auto found = m_windowsById.find(id);
  if (found == m_windowsById.end())
  {
    CLog::Log(LOGWARNING,
              "Attempted to remove window %u from the window manager when it didn't exist",
              static_cast<unsigned int>(id));
    return;
  }
  const CGUIWindow* window = found->second;
  // The running list holds bare pointers that the frame and message loops call, so the window must
  // leave it together with its registry entry.
  std::erase(m_runningDialogs, window);
  m_windowsById.erase(found);
  // A window that is gone cannot be gone back to.
  std::erase(m_historyStack, id);
}

// Takes the window out of the registry at once but frees it later, so a window may ask for its own
// deletion from inside one of its handlers. An unknown id does nothing.
void CGUIWindowManager::Delete(int id)
{
  CScopedLock lock(CGraphicContext::GetInstance());
  CGUIWindow* window = GetWindow(id);
  if (window == nullptr)
    return;
  // A window with several ids leaves under all of them.
  for (int each : window->GetIDRange())
  {
    const auto found = m_windowsById.find(each);
    // The owner of the id is compared as well, because an id in the range may have been refused in
    // Add and belong to another window.
    if (found != m_windowsById.end() && found->second == window)
      Remove(each);
  }
  // A window could be registered again before the queue is emptied; queuing it twice would free it
  // twice.
  if (std::find(m_pendingDeletes.begin(), m_pendingDeletes.end(), window) == m_pendingDeletes.end())
    m_pendingDeletes.push_back(window);
}

CGUIWindow* CGUIWindowManager::GetWindow(int id) const
{
  if (id == 0 || id == WindowInvalid)
    return nullptr;
  CScopedLock lock(CGraphicContext::GetInstance());
  // The frame and the messages ask for the same id many times in a row, so the last hit is kept. A
  // miss is stored as null and does not satisfy this test, so it is looked up in the map again.
  if (id == m_lastLookupId && m_lastLookup != nullptr)
    return m_lastLookup;
  const auto found = m_windowsById.find(id);
  m_lastLookupId = id;
  m_lastLookup = found == m_windowsById.end() ? nullptr : found->second;
  return m_lastLookup;
}

// ------------------------------------------------------- running dialogs --

void CGUIWindowManager::RegisterDialog(CGUIWindow* dialog)
{
  CScopedLock lock(CGraphicContext::GetInstance());
  // A dialog already in the list keeps its place; a second entry would make it draw and receive
  // messages twice.
  for (const CGUIWindow* running : m_runningDialogs)
  {
    if (running->GetID() == dialog->GetID())
      return;
  }
  m_runningDialogs.push_back(dialog);
}

void CGUIWindowManager::RemoveDialog(int id)
{
  CScopedLock lock(CGraphicContext::GetInstance());
  std::erase_if(m_runningDialogs, [id](const CGUIWindow* dialog) { return dialog->GetID() == id; });
}

bool CGUIWindowManager::HasModalDialog(const std::vector<DialogModalityType>& types) const
{
  CScopedLock lock(CGraphicContext::GetInstance());
  for (CGUIWindow* window : m_runningDialogs)
  {
    // A dialog that is fading out no longer blocks what lies below, so it does not count as modal
    // here.
    if (!window->IsDialog() || !window->IsModalDialog() || IsClosingDialog(window))
      continue;
    // An empty type list asks for any modal dialog, including a script's; with types given, only a
    // CGUIDialog of one of those types counts.
    if (types.empty())
      return true;
    // A script's dialog is a plain window that answers as a modal dialog:
    // it has no modality type to match.
    const auto* dialog = dynamic_cast<const CGUIDialog*>(window);
    if (dialog && std::find(types.begin(), types.end(), dialog->GetModalityType()) != types.end())
      return true;
  }
  return false;
}

int CGUIWindowManager::GetTopMostModalDialogID(bool ignoreClosing) const
{
  CScopedLock lock(CGraphicContext::GetInstance());
  // Topmost means opened last, not highest in render order. GetTopMostDialog goes by render order
  // and also counts modeless dialogs, so the two may name different dialogs.
  for (auto it = m_runningDialogs.rbegin(); it != m_runningDialogs.rend(); ++it)
  {
    CGUIWindow* dialog = *it;
    if (dialog->IsModalDialog() && (!ignoreClosing || !IsClosingDialog(dialog)))
      return dialog->GetID();
  }
  return WindowInvalid;
}

CGUIWindow* CGUIWindowManager::GetTopMostDialog() const
{
  CScopedLock lock(CGraphicContext::GetInstance());
  const auto sorted = ByRenderOrder(m_runningDialogs);
  // The sort is stable, so among dialogs of equal render order the one opened last is at the back
  // and wins.
  return sorted.empty() ? nullptr : sorted.back();
}

void CGUIWindowManager::GetActiveModelessWindows(std::vector<int>& ids) const
{
  CScopedLock lock(CGraphicContext::GetInstance());
  for (const CGUIWindow* dialog : m_runningDialogs)
  {
    if (!dialog->IsModalDialog())
      ids.push_back(dialog->GetID());
  }
}

void CGUIWindowManager::CloseDialogs(bool forceClose) const
{
  CScopedLock lock(CGraphicContext::GetInstance());
  // Works on a copy, since a dialog that closes may take itself out of the running list through
  // RemoveDialog and upset a loop over the list itself.
  const std::vector<CGUIWindow*> dialogs = m_runningDialogs;
  for (CGUIWindow* dialog : dialogs)
    dialog->Close(forceClose);
}

void CGUIWindowManager::CloseInternalDialogs() const
{
  CScopedLock lock(CGraphicContext::GetInstance());
  const std::vector<CGUIWindow*> dialogs = m_runningDialogs;
  for (CGUIWindow* dialog : dialogs)
  {
    const int id = dialog->GetID();
    // Dialogs in the script and add-on id ranges are left open, as are modeless ones; the
    // remaining modal dialogs are closed at once without waiting for an animation.
    const bool addon = (id >= WindowPythonStart && id <= WindowPythonEnd) ||
                       (id >= WindowAddonStart && id <= WindowAddonEnd);
    if (dialog->IsModalDialog() && !addon)
      dialog->Close(true);
  }
}

// -------------------------------------------------------------- activity --

int CGUIWindowManager::GetActiveWindow() const
{
  CScopedLock lock(CGraphicContext::GetInstance());
  return m_historyStack.empty() ? WindowInvalid : m_historyStack.back();
}

int CGUIWindowManager::GetActiveWindowID() const
{
  CScopedLock lock(CGraphicContext::GetInstance());
  return InputWindowOf(HasModalDialog() ? GetTopMostModalDialogID(false) : GetActiveWindow());
}

// Maps a playback window to a more specific id by what is being played, and leaves other ids
// unchanged. For full-screen video the player menu is tested first, so a menu shown during a live
// channel gives WindowVideoMenu.
int CGUIWindowManager::InputWindowOf(int id)
{
  const auto services = GetServices<GUIWindowManagerServices>();
  if (id == WindowFullScreenVideo)
  {
    if (services->isPlayerInMenu())
      id = WindowVideoMenu;
    else if (services->isPlayingPvrChannel())
      id = WindowFullScreenLiveTv;
  }
  else if (id == WindowVisualisation && services->isPlayingPvrChannel())
  {
    id = WindowFullScreenRadio;
  }
  return id;
}

int CGUIWindowManager::GetFocusedWindow() const
{
  // Dialogs that are closing are passed over, so the focus falls to the next modal dialog below,
  // or to the active window, as soon as the fade begins.
  const int dialog = GetTopMostModalDialogID(true);
  return dialog != WindowInvalid ? dialog : GetActiveWindow();
}

bool CGUIWindowManager::IsWindowActive(int id, bool ignoreClosing) const
{
  CScopedLock lock(CGraphicContext::GetInstance());
  // Comparing low bits lets a raised copy answer for its base id. The active window matches even
  // while it closes; ignoreClosing applies to dialogs only.
  if (LowerBits(GetActiveWindow()) == LowerBits(id))
    return true;
  for (CGUIWindow* dialog : m_runningDialogs)
  {
    if (LowerBits(dialog->GetID()) == LowerBits(id) && (!ignoreClosing || !IsClosingDialog(dialog)))
      return true;
  }
  return false;
}

bool CGUIWindowManager::IsWindowActive(const std::string& xmlFile, bool ignoreClosing) const
{
  CScopedLock lock(CGraphicContext::GetInstance());
  const auto matches = [&xmlFile](const CGUIWindow* window) {
    // Only the file name part of the property is compared, without regard to case, so the caller
    // passes a name such as Home.xml and no folder.
    return TextUtils::EqualsNoCase(
        PathUtils::GetFileName(window->GetProperty("xmlfile").asString()), xmlFile);
  };
  if (const CGUIWindow* active = ActiveWindowPtr(); active != nullptr && matches(active))
    return true;
  for (CGUIWindow* dialog : m_runningDialogs)
  {
    if (matches(dialog) && (!ignoreClosing || !IsClosingDialog(dialog)))
      return true;
  }
  return false;
}

bool CGUIWindowManager::IsWindowTopMost(const std::string& xmlFile) const
{
  const CGUIWindow* top = GetTopMostDialog();
  return top != nullptr &&
         TextUtils::EqualsNoCase(PathUtils::GetFileName(top->GetProperty("xmlfile").asString()),
                                 xmlFile);
}

// --------------------------------------------------- history, activation --

void CGUIWindowManager::ActivateWindow(int id, const std::string& path)
{
  std::vector<std::string> params;
  if (!path.empty())
    params.push_back(path);
  ActivateWindow(id, params, false, false);
}

void CGUIWindowManager::ReplaceWindow(int id, const std::string& path)
{
  std::vector<std::string> params;
  if (!path.empty())
    params.push_back(path);
  ActivateWindow(id, params, true, false);
}

void CGUIWindowManager::ForceActivateWindow(int id, const std::string& path)
{
  std::vector<std::string> params;
  if (!path.empty())
    params.push_back(path);
  ActivateWindow(id, params, false, true);
}

// On the GUI thread the whole activation has run when this returns. From another thread it becomes
// a message that OnApplicationMessage unpacks into the same call.
void CGUIWindowManager::ActivateWindow(int id, const std::vector<std::string>& params,
                                       bool swappingWindows, bool force)
{
  if (OnGuiThread())
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    ActivateWindow_Internal(id, params, swappingWindows, force);
    return;
  }
  // The GUI thread needs the GUI lock to carry out the activation; a caller that kept it here
  // could stop both threads.
  CScopedExit exit(CGraphicContext::GetInstance());
  // Force travels in bit 1 of param2, so another thread's forced activation
  // stays forced.
  const int flags = (swappingWindows ? 1 : 0) | (force ? 2 : 0);
  CAppMessenger::Get().SendMsg(AppMsgGuiActivateWindow, id, flags, nullptr, "", params);
}

void CGUIWindowManager::ActivateWindow_Internal(int id, const std::vector<std::string>& params,
                                                bool swappingWindows, bool force)
{
  const auto services = GetServices<GUIWindowManagerServices>();
  const auto info = GetServices<GUIInfoManagerServices>();
  // Old and general ids are turned into real windows before anything else, so that the menu lock,
  // the history and the messages below all work with the id that really opens.
  if (id == WindowMusic)
  {
    // Music opens the music window shown last, when this build has it.
    id = services->getMusicStartWindow();
    if (GetWindow(id) == nullptr)
      id = WindowMusicLibrary;
  }
  else if (id == WindowMusicFiles)
    id = WindowMusicLibrary;
  else if (id == WindowVideos || id == WindowVideoFiles)
    id = WindowVideoLibrary;
  else if (id == WindowScripts)
    id = WindowPrograms;
  else if (id == WindowStartWindow)
  {
    id = services->getStartWindow();
    // The start-up window on offer may be one this build has no window for,
    // or one that cannot open now (live TV switched off); the start would
    // then stop on the empty start-up screen.
    const CGUIWindow* start = GetWindow(id);
    if (start == nullptr || !start->CanBeActivated())
    {
      CLog::Log(LOGWARNING, "Start window %d does not exist, starting with the home window", id);
      id = WindowHome;
    }
  }

  CLog::Log(LOGDEBUG, "Activating window ID: %i", id);

  if (!services->checkMenuLock(id))
  {
    CLog::Log(
        LOGERROR,
        "MasterCode is Wrong: Window with id %d will not be loaded! Enter a correct MasterCode!",
        id);
    // With no active window the screen would stay empty, so the home window is opened in its
    // place. The test against WindowHome keeps a locked home window from calling itself without
    // end.
    if (GetActiveWindow() == WindowInvalid && id != WindowHome)
      ActivateWindow(WindowHome);
    return;
  }

  CGUIWindow* window = GetWindow(id);
  if (window == nullptr)
  {
    CLog::Log(LOGERROR, "Unable to locate window with id %d.  Check skin files", id - 10000);
    return;
  }
  if (!window->CanBeActivated())
  {
    CLog::Log(LOGINFO, "Activating window ID %d refused: it cannot be opened now", id);
    window->OnActivationRefused();
    return;
  }

  // Dialogs open on top of the active window: they leave the history alone and close nothing. One
  // that is already running is not opened again.
  if (window->IsDialog())
  {
    // A script's dialog opens through its script only.
    auto* dialog = dynamic_cast<CGUIDialog*>(window);
    if (dialog && !window->IsDialogRunning())
    {
      // A modal open returns only when the dialog closed.
      CScopedExit exit(CGraphicContext::GetInstance());
      dialog->Open(params.empty() ? std::string() : params.front());
    }
    return;
  }

  // This comes after the dialog branch, so a blocking dialog stops a change of window but not the
  // opening of another dialog. A forced activation passes regardless.
  if (!force && HasModalDialog({DialogModalityType::BLOCKING_MODAL}))
  {
    CLog::Log(LOGINFO, "Activate of window '%i' refused because there are active modal dialogs",
              id);
    services->playActionSound(CAction(ActionError, 1.0f));
    return;
  }

  // The next id is published only while the old window closes, so conditions evaluated during its
  // closing animation can see where the user is going.
  info->storeNextWindowId(id);
  const int previous = GetActiveWindow();
  if (CGUIWindow* active = GetWindow(previous))
    CloseWindowSync(active, id);
  info->storeNextWindowId(WindowInvalid);

  // Replacing drops the window just left, so going back skips it: with home, videos on the stack,
  // replacing by music leaves home, music. This must follow the close, during which the old window
  // is still the active one.
  if (swappingWindows && !m_historyStack.empty())
    m_historyStack.pop_back();
  AddToWindowHistory(id);
  info->storePreviousWindowId(previous);

  // The message goes out only after the history is updated, so GetActiveWindow already names the
  // new window while it sets itself up.
  CGUIMessage message(GuiMsgWindowInit, 0, 0, previous, id);
  message.SetStringParams(params);
  window->OnMessage(message);
}

void CGUIWindowManager::AddToWindowHistory(int id)
{
  std::deque<int> history = m_historyStack;
  // Opening a window that is in the history goes back to it and does not add it again: home,
  // videos, settings becomes home, videos when videos is activated. If the search empties the
  // copy, the id is new and goes on top of the untouched stack.
  while (!history.empty() && history.back() != id)
    history.pop_back();
  if (!history.empty())
    m_historyStack = history;
  else
    m_historyStack.push_back(id);
}

void CGUIWindowManager::ClearWindowHistory()
{
  CScopedLock lock(CGraphicContext::GetInstance());
  // Closes no window; GetActiveWindow answers WindowInvalid until something is activated.
  m_historyStack.clear();
}

void CGUIWindowManager::CloseWindowSync(CGUIWindow* window, int nextWindowID)
{
  // Starts the closing animation if the window has one; without one the loop below ends at once.
  // Afterwards the caller can rely on the old window no longer animating its close.
  window->Close(false, nextWindowID);
  while (window->IsAnimating(AnimTypeWindowClose))
  {
    if (OnGuiThread() && m_callback != nullptr)
    {
      // Frames must go on for the animation to advance, and this thread is the one that draws
      // them. Render-only leaves out the callback's Process step in the middle of an activation.
      ProcessRenderLoop(true);
      continue;
    }
    if (OnGuiThread())
    {
      // Nothing would ever end the animation on this thread.
      window->Close(true, nextWindowID);
      return;
    }
    // The animation advances on the GUI thread, which needs the lock, so it is let go for the
    // length of the yield and taken back before the next test.
    CScopedExit exit(CGraphicContext::GetInstance());
    std::this_thread::yield();
  }
}

void CGUIWindowManager::PreviousWindow()
{
  CScopedLock lock(CGraphicContext::GetInstance());
  const auto info = GetServices<GUIInfoManagerServices>();
  CLog::Log(LOGDEBUG, "CGUIWindowManager::PreviousWindow: Deactivate");
  const int current = GetActiveWindow();
  CGUIWindow* currentWindow = GetWindow(current);
  if (currentWindow == nullptr)
    return;

  const int target = currentWindow->GetPreviousWindow();
  // A window may name its own return target, which then takes precedence over the history. A
  // target equal to the window itself means that going back does nothing.
  if (target != WindowInvalid)
  {
    if (target != current)
      ActivateWindow(target);
    return;
  }

  if (m_historyStack.size() < 2)
  {
    // With nothing to return to, home is the last resort. The stack is cleared first so that the
    // window being left does not stay under home as a place to go back to.
    if (current != WindowInvalid && current != WindowHome)
    {
      m_historyStack.clear();
      ActivateWindow(WindowHome);
    }
    return;
  }

  // Looks at the entry below the top and puts the current id back, because the current window must
  // still count as active while it closes.
  m_historyStack.pop_back();
  const int previous = m_historyStack.back();
  m_historyStack.push_back(current);

  CGUIWindow* previousWindow = GetWindow(previous);
  if (previousWindow == nullptr)
  {
    CLog::Log(LOGERROR, "Unable to activate the previous window");
    m_historyStack.clear();
    ActivateWindow(WindowHome);
    return;
  }

  info->storeNextWindowId(previous);
  CloseWindowSync(currentWindow, 0);
  info->storeNextWindowId(WindowInvalid);
  info->storePreviousWindowId(current);

  // Only now does the current window leave the stack, which makes the previous one the active
  // window before it gets its init message.
  m_historyStack.pop_back();

  CLog::Log(LOGDEBUG, "CGUIWindowManager::PreviousWindow: Activate new");
  // Carries WindowInvalid where ActivateWindow_Internal passes the window it left, so a return
  // does not look like a forward step from that window.
  CGUIMessage message(GuiMsgWindowInit, 0, 0, WindowInvalid, GetActiveWindow());
  previousWindow->OnMessage(message);
  info->storePreviousWindowId(WindowInvalid);
}

// ----------------------------------------------------- messages, actions --

void CGUIWindowManager::AddMsgTarget(IMsgTargetCallback* target)
{
  m_listeners.push_back(target);
}

bool CGUIWindowManager::SendMessage(int message, int senderID, int destID, int param1, int param2)
{
  CGUIMessage msg(message, senderID, destID, param1, param2);
  return SendMessage(msg);
}

bool CGUIWindowManager::SendMessage(CGUIMessage& message, int window)
{
  // Window 0 means no particular target, so the message takes the general route through listeners,
  // dialogs and the active window. An unknown id answers false.
  if (window == 0)
    return SendMessage(message);
  CScopedLock lock(CGraphicContext::GetInstance());
  CGUIWindow* target = GetWindow(window);
  return target != nullptr && target->OnMessage(message);
}

bool CGUIWindowManager::SendMessage(CGUIMessage& message)
{
  bool handled = false;
  // Listeners come first and are called before this function takes the GUI lock. The loop runs
  // over a copy, so a listener may add another one while it handles the message.
  for (IMsgTargetCallback* listener : std::vector<IMsgTargetCallback*>(m_listeners))
    handled |= listener->OnMessage(message);

  CGraphicContext& context = CGraphicContext::GetInstance();
  CScopedLock lock(context);
  if (message.GetMessage() == GuiMsgNotifyAll)
  {
    for (auto it = m_runningDialogs.rbegin(); it != m_runningDialogs.rend(); ++it)
      (*it)->OnMessage(message);
    // Each window once, though it may have several ids.
    for (CGUIWindow* window : Windows())
      window->OnMessage(message);
    return true;
  }

  bool modalMet = false;
  bool modalAccepted = false;
  for (size_t index = m_runningDialogs.size(); index > 0; --index)
  {
    // The lock is released while a dialog handles the message, so the list may have shrunk. If
    // three dialogs run and the handler of the third closes two, the index comes back as 2 and is
    // cut to 1, the one still there.
    index = std::min(index, m_runningDialogs.size());
    if (index == 0)
      break;
    CGUIWindow* dialog = m_runningDialogs[index - 1];
    if (dialog->IsModalDialog())
    {
      modalMet = true;
      // Once a modal dialog has accepted the message, the modal dialogs below it are skipped,
      // while modeless ones still receive it.
      if (modalAccepted)
        continue;
      bool accepted = false;
      {
        CScopedExit exit(context);
        accepted = dialog->OnMessage(message);
      }
      if (accepted)
      {
        modalAccepted = true;
        handled = true;
      }
      continue;
    }
    CScopedExit exit(context);
    if (dialog->OnMessage(message))
      handled = true;
  }

  if (CGUIWindow* active = ActiveWindowPtr())
  {
    // A modal dialog shields the active window from messages not meant for it. A message still
    // gets through if it has no sender, or if its sender or control id belongs to the active
    // window.
    const bool addressed = message.GetSenderId() == 0 || active->HasID(message.GetSenderId()) ||
                           active->HasID(message.GetControlId());
    if ((!modalMet || addressed) && active->OnMessage(message))
      handled = true;
  }
  return handled;
}

void CGUIWindowManager::SendThreadMessage(const CGUIMessage& message, int window)
{
  SendThreadMessage(CGUIMessage(message), window);
}

void CGUIWindowManager::SendThreadMessage(CGUIMessage&& message, int window)
{
  {
    CScopedLock lock(m_threadMessageLock);
    m_queuedMessages.emplace_back(std::make_unique<CGUIMessage>(std::move(message)), window);
  }
  // Wakes the main loop after the queue lock is released, so that the woken thread does not run
  // straight into it.
  VrinThreads::CMainLoopWake::Wake();
}

void CGUIWindowManager::DispatchThreadMessages()
{
  std::unique_lock<CCriticalSection> lock(m_threadMessageLock);
  // What a handler queues now waits for the next frame.
  size_t count = m_queuedMessages.size();
  // The count is taken once, so three queued messages are handled even if the first handler adds a
  // fourth. The empty test is needed too, because a handler may remove queued messages.
  while (count > 0 && !m_queuedMessages.empty())
  {
    auto entry = std::move(m_queuedMessages.front());
    m_queuedMessages.pop_front();
    // The queue lock is not held while a message is handled: the handler may queue or remove
    // messages itself, and other threads can go on queuing meanwhile.
    lock.unlock();
    if (entry.second == 0)
    {
      SendMessage(*entry.first);
    }
    else
    {
      CScopedLock gui(CGraphicContext::GetInstance());
      // The window is looked up only now, so a message for one that was removed after queuing is
      // dropped.
      if (CGUIWindow* window = GetWindow(entry.second))
        window->OnMessage(*entry.first);
    }
    // The message is destroyed before the queue lock is taken again, so its contents are not
    // released under that lock.
    entry.first.reset();
    lock.lock();
    --count;
  }
}

int CGUIWindowManager::RemoveThreadMessageByMessageIds(const int* ids)
{
  CScopedLock lock(m_threadMessageLock);
  std::set<int> remove;
  // The id list ends with a 0, so 0 cannot be removed by id; a null list removes nothing.
  for (const int* id = ids; id != nullptr && *id != 0; ++id)
    remove.insert(*id);
  int removed = 0;
  for (auto it = m_queuedMessages.begin(); it != m_queuedMessages.end();)
  {
    if (remove.count(it->first->GetMessage()) != 0)
    {
      it = m_queuedMessages.erase(it);
      ++removed;
    }
    else
    {
      ++it;
    }
  }
  return removed;
}

bool CGUIWindowManager::OnAction(const CAction& action) const
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  CScopedLock lock(context);
  for (size_t index = m_runningDialogs.size(); index > 0; --index)
  {
    index = std::min(index, m_runningDialogs.size());
    if (index == 0)
      break;
    CGUIWindow* dialog = m_runningDialogs[index - 1];
    // Modeless dialogs get no actions here; only the modal dialog opened last is asked, then
    // possibly the active window.
    if (!dialog->IsModalDialog())
      continue;
    // A dialog fading out swallows keys meant for it, but not a command such
    // as Quit: losing that would leave the user pressing it again.
    if (IsClosingDialog(dialog))
      return action.GetID() != ActionBuiltinFunction;
    bool handled = false;
    {
      CScopedExit exit(context);
      handled = dialog->OnAction(action);
    }
    if (handled)
      return true;
    // A modal dialog keeps even the actions it did not handle from reaching the window below. The
    // full-screen info dialog is the exception: what it leaves goes on to the active window.
    if (dialog->GetID() != WindowDialogFullScreenInfo)
      return false;
    break;
  }
  CGUIWindow* active = ActiveWindowPtr();
  return active != nullptr && active->OnAction(action);
}

// ------------------------------------------------- application messages --

int CGUIWindowManager::GetMessageMask()
{
  return static_cast<int>(AppMsgMaskWindowManager);
}

void CGUIWindowManager::OnApplicationMessage(AppMessage* message)
{
  switch (message->dwMessage)
  {
    case AppMsgGuiDialogOpen:
    {
      CGUIWindow* window = static_cast<CGUIWindow*>(message->lpVoid);
      // The sender may give the dialog by pointer or by id; the pointer goes first. A window that
      // is not a dialog is ignored.
      if (window == nullptr)
        window = GetWindow(message->param1);
      if (auto* dialog = dynamic_cast<CGUIDialog*>(window); dialog != nullptr && window->IsDialog())
        dialog->Open(message->strParam);
      break;
    }
    case AppMsgGuiActivateWindow:
      // Unpacks the bits set in ActivateWindow: param2 of 1 replaces, 2 forces, 3 does both. A
      // negative param2 counts as no flags, since its bits would otherwise read as set.
      ActivateWindow(message->param1, message->params, message->param2 > 0 && (message->param2 & 1),
                     message->param2 > 0 && (message->param2 & 2));
      break;
    case AppMsgGuiScriptDialog:
      if (auto* window = static_cast<CGUIWindow*>(message->lpVoid))
        window->OnAction(CAction(message->param1, 1.0f));
      break;
    case AppMsgGuiWindowClose:
      // In param2 bit 0 forces the close and bit 1 enables the sound, so 3 is a forced close with
      // sound; param1 is the next window.
      if (auto* window = static_cast<CGUIWindow*>(message->lpVoid))
        window->Close((message->param2 & 1) != 0, message->param1, (message->param2 & 2) != 0);
      break;
    case AppMsgGuiAction:
    {
      // The sender gives the action away with the message, so it is held in a unique_ptr and freed
      // on every path, even when the window is not found.
      std::unique_ptr<CAction> action(static_cast<CAction*>(message->lpVoid));
      if (!action)
        break;
      if (message->param1 == WindowInvalid)
      {
        GetServices<GUIWindowManagerServices>()->onApplicationAction(*action);
        break;
      }
      if (CGUIWindow* window = GetWindow(message->param1))
        window->OnAction(*action);
      else
        CLog::Log(LOGWARNING, "Failed to get window with ID %i to send an action to",
                  message->param1);
      break;
    }
    case AppMsgGuiAddonDialog:
    {
      if (message->lpVoid == nullptr)
        break;
      const auto services = GetServices<GUIWindowManagerServices>();
      if (!services->showAddonDialog.IsFilled())
      {
        CLog::Log(LOGDEBUG, "CGUIWindowManager: no add-on dialogs yet, message dropped");
        break;
      }
      services->showAddonDialog(message->lpVoid, message->param2 > 0);
      break;
    }
    case AppMsgGuiMessage:
    {
      // Owned in the same way as the action above. A param1 of 0 sends it along the general route.
      std::unique_ptr<CGUIMessage> gui(static_cast<CGUIMessage*>(message->lpVoid));
      if (gui)
        SendMessage(*gui, message->param1);
      break;
    }
    case AppMsgGuiDialogYesNo:
    {
      // A request needs either a pointer or at least one text id that is not negative. When the
      // message is dropped here or below, no result is set on it.
      if (message->lpVoid == nullptr && message->param1 < 0 && message->param2 < 0)
        break;
      const auto services = GetServices<GUIWindowManagerServices>();
      if (!services->showYesNoDialog.IsFilled() || GetWindow(WindowDialogYesNo) == nullptr)
      {
        CLog::Log(LOGDEBUG, "CGUIWindowManager: no yes/no dialog yet, message dropped");
        break;
      }
      message->SetResult(
          services->showYesNoDialog(message->lpVoid, message->param1, message->param2));
      break;
    }
    default:
      break;
  }
}

// ------------------------------------------------------------- the frame --

void CGUIWindowManager::SetCallback(IWindowManagerCallback* callback)
{
  m_callback = callback;
}

void CGUIWindowManager::Process(unsigned int currentTime)
{
  CScopedLock lock(CGraphicContext::GetInstance());
  CDirtyRegionList regions;
  // The active window is processed before the dialogs. Registered dialogs are processed whether
  // they run or not; other plain windows are left out until they become active.
  if (CGUIWindow* active = ActiveWindowPtr())
    active->DoProcess(currentTime, regions);
  for (CGUIWindow* window : Windows())
  {
    if (window->IsDialog())
      window->DoProcess(currentTime, regions);
  }
  for (const CDirtyRegion& region : regions)
  {
    if (region.Area() > 0.0f)
      m_tracker.MarkDirtyRegion(region);
  }
}

void CGUIWindowManager::FrameMove()
{
  CScopedLock lock(CGraphicContext::GetInstance());
  if (m_nested == 0)
  {
    // No window code is on the stack at the top-level frame.
    std::vector<CGUIWindow*> deletes;
    // The swap empties the queue before any destructor runs, so a window deleted from within one
    // goes into a fresh list for a later frame.
    deletes.swap(m_pendingDeletes);
    for (CGUIWindow* window : deletes)
    {
      window->FreeResources(true);
      delete window;
    }
  }
  if (CGUIWindow* active = ActiveWindowPtr())
    active->FrameMove();
  // A dialog may close itself or open another in its frame step, so the loop runs over a copy.
  for (CGUIWindow* dialog : std::vector<CGUIWindow*>(m_runningDialogs))
    dialog->FrameMove();
  GetServices<GUIInfoManagerServices>()->updateAVInfo();
}

void CGUIWindowManager::RenderPass() const
{
  if (CGUIWindow* active = ActiveWindowPtr())
  {
    // Only the active window clears the background; the dialogs are then drawn over it from the
    // lowest render order to the highest.
    active->ClearBackground();
    active->DoRender();
  }
  for (CGUIWindow* dialog : ByRenderOrder(m_runningDialogs))
  {
    if (dialog->IsDialogRunning())
      dialog->DoRender();
  }
}

namespace
{
// The back buffer that keeps what each frame drew, or 0.
unsigned int KeptFrameGeneration()
{
  // With a renderer of another kind the cast gives null and the answer is 0, which rules out
  // drawing a small part into a kept frame.
  const auto* renderSystem = dynamic_cast<const CRenderSystemDX*>(
      GetServices<GraphicContextServices>()->getRenderSystem());
  return renderSystem != nullptr ? renderSystem->KeptFrameGeneration() : 0;
}

// The marked regions' union in whole pixels, each edge pushed outwards as
// the present rounds them, within the screen.
CDirtyRegion WholePixelUnion(const CDirtyRegionList& marked, float width, float height)
{
  CDirtyRegion part;
  for (const CDirtyRegion& region : marked)
    if (region.Area() > 0.0f)
      part.Union(region);
  // Lower edges round down and upper edges up, so a region from 10.2 to 20.7 covers 10 to 21. Cut
  // short, half-covered pixels at the edges would keep the old picture.
  return CDirtyRegion(
      CRect(std::max(std::floor(part.x1), 0.0f), std::max(std::floor(part.y1), 0.0f),
            std::min(std::ceil(part.x2), width), std::min(std::ceil(part.y2), height)));
}
} // namespace

// Returns whether anything was drawn, and leaves the drawn parts in m_renderedRegions. That list
// stays empty when the frame was drawn whole because of the settings or a change of windows.
bool CGUIWindowManager::Render(bool whole)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  CScopedLock lock(context);
  const CDirtyRegionList regions = m_tracker.GetDirtyRegions();
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();

  // A window that came or went leaves pixels that no control of this frame
  // marks: such a frame is drawn and presented whole.
  std::vector<int> shown;
  // The ids are listed in drawing order, so a changed render order among the dialogs counts as a
  // change as well as one that opened or closed.
  if (const CGUIWindow* active = ActiveWindowPtr())
    shown.push_back(active->GetID());
  for (const CGUIWindow* dialog : ByRenderOrder(m_runningDialogs))
    if (dialog->IsDialogRunning())
      shown.push_back(dialog->GetID());
  const bool windowsChanged = shown != m_shownWindows;
  m_shownWindows = std::move(shown);

  bool drawn = false;
  m_renderedRegions.clear();
  const unsigned int kept = KeptFrameGeneration();
  // Showing the dirty regions needs a whole pass each time, or the coloured quads of earlier
  // frames would stay in the kept picture.
  if (advanced.guiVisualizeDirtyRegions || advanced.guiAlgorithmDirtyRegions == 0 || windowsChanged)
  {
    RenderPass();
    drawn = true;
    // Remembers which kept buffer now holds a complete frame. After a frame asked for as whole it
    // is set to 0, so the next small change cannot build on it and draws a full pass first.
    m_wholeFrameKept = whole ? 0 : kept;
  }
  else if (advanced.guiAlgorithmDirtyRegions == 3)
  {
    // Without regions nothing is drawn and the result is false: the picture already there is still
    // right.
    if (!regions.empty())
    {
      // A small change goes alone into the last whole frame the back buffer
      // kept: inside the scissor every pixel is the whole pass's. A large
      // one costs about a whole frame, and a frame lost, or drawn over by
      // others, is drawn whole again.
      const float width = static_cast<float>(context.GetWidth());
      const float height = static_cast<float>(context.GetHeight());
      const CDirtyRegion part = WholePixelUnion(m_tracker.GetMarkedRegions(), width, height);
      // The generation must be the one the last whole frame went into, or the pixels around the
      // part would not belong to it. The limit is half the screen: at 1920 by 1080 a part may have
      // up to 1036800 pixels.
      const bool alone = !whole && kept != 0 && kept == m_wholeFrameKept && part.Area() > 0.0f &&
                         2.0f * part.Area() <= width * height;
      if (alone)
      {
        context.SetScissors(part);
        RenderPass();
        context.ResetScissors();
        m_renderedRegions.push_back(part);
      }
      else
      {
        RenderPass();
        m_wholeFrameKept = whole ? 0 : kept;
        // The pass draws again what lies outside the marked regions as it was.
        for (const CDirtyRegion& region : m_tracker.GetMarkedRegions())
          if (region.Area() > 0.0f)
            m_renderedRegions.push_back(region);
      }
      drawn = true;
    }
  }
  else
  {
    for (const CDirtyRegion& region : regions)
    {
      if (region.Area() <= 0.0f)
        continue;
      // Here each region gets a full pass of its own, cut to its rectangle, so the cost grows with
      // the number of regions.
      context.SetScissors(region);
      RenderPass();
      m_renderedRegions.push_back(region);
      drawn = true;
    }
    context.ResetScissors();
  }

  if (advanced.guiVisualizeDirtyRegions)
  {
    // The region rectangles are in screen pixels, so the skin's scaling is switched off before
    // they are drawn. Marked regions go down first and the regions chosen from them on top.
    context.SetRenderingResolution(context.GetResInfo(), false);
    for (const CDirtyRegion& region : m_tracker.GetMarkedRegions())
      CGUITextureD3D::DrawQuad(region, 0x0FFF0000);
    for (const CDirtyRegion& region : regions)
      CGUITextureD3D::DrawQuad(region, 0x4C00FF00);
  }
  return drawn;
}

void CGUIWindowManager::RenderEx() const
{
  CScopedLock lock(CGraphicContext::GetInstance());
  if (CGUIWindow* active = ActiveWindowPtr())
    active->RenderEx();
  for (CGUIWindow* dialog : ByRenderOrder(m_runningDialogs))
  {
    if (dialog->IsDialogRunning())
      dialog->RenderEx();
  }
}

void CGUIWindowManager::AfterRender()
{
  CScopedLock lock(CGraphicContext::GetInstance());
  // Must come after Render, which still reads the marked regions; what is marked from here on
  // belongs to the next frame.
  m_tracker.CleanMarkedRegions();
  const auto finishClose = [](CGUIWindow* window) {
    // The qualified call passes over the override in CGUIWindow and asks the control group itself.
    // Once the group has finished its close animation, the forced close completes what the earlier
    // one began.
    if (window->IsClosing() && !window->CGUIControlGroup::IsAnimating(AnimTypeWindowClose))
      window->Close(true);
  };
  if (CGUIWindow* active = ActiveWindowPtr())
    finishClose(active);
  // A forced close can take the dialog out of the running list, hence the copy.
  for (CGUIWindow* dialog : std::vector<CGUIWindow*>(m_runningDialogs))
  {
    if (dialog->IsDialogRunning())
      finishClose(dialog);
  }
}

void CGUIWindowManager::MarkDirty()
{
  CScopedLock lock(CGraphicContext::GetInstance());
  const CGraphicContext& context = CGraphicContext::GetInstance();
  // Marks the whole screen at its present size, so the next frame is redrawn from edge to edge.
  MarkDirty(CRect(0.0f, 0.0f, static_cast<float>(context.GetWidth()),
                  static_cast<float>(context.GetHeight())));
}

void CGUIWindowManager::MarkDirty(const CRect& rect)
{
  CScopedLock lock(CGraphicContext::GetInstance());
  if (rect.Area() > 0.0f)
    m_tracker.MarkDirtyRegion(CDirtyRegion(rect));
}

void CGUIWindowManager::ProcessRenderLoop(bool renderOnly)
{
  // Frames are drawn on the GUI thread only, and without a callback there is nothing to run.
  // Callers waiting in a loop have to check both themselves, as CloseWindowSync does, or they
  // would spin forever.
  if (!OnGuiThread() || m_callback == nullptr)
    return;
  // While this is above 0, FrameMove deletes no windows: the loop was entered from code further up
  // the stack, which may belong to one of them.
  ++m_nested;
  if (!renderOnly)
    m_callback->Process();
  m_callback->FrameMove(!renderOnly, true);
  m_callback->Render();
  --m_nested;
}
