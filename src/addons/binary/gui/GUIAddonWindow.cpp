/*
 * Implements the windows an add-on opens from its skin files. Init, focus, click and action events
 * go to the add-on's stored functions, and what these do not consume goes on to the base classes.
 * List changes are made in m_vecItems and then given to m_viewControl. The window's media folder
 * is on the texture search path only while it loads, processes or renders. A dialog's Show sends a
 * message, and Show_Internal, which handles it, runs a nested loop until the dialog is closed.
 */
#include "addons/binary/gui/GUIAddonWindow.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "rendering/gui/TextureManager.h"

#include <chrono>
#include <thread>

namespace ADDON
{

namespace
{

// The sort buttons of a media window, which add-on windows do not offer.
constexpr int ControlSortButton = 3;
constexpr int ControlSortOrderButton = 4;

} // namespace

CGUIAddonWindow::CGUIAddonWindow(int id, const std::string& xmlFile, CAddon* addon)
    : CGUIMediaWindow(id, xmlFile.c_str()), m_windowId(id), m_addon(addon)
{
  m_loadPolicy = LOAD_ON_GUI_INIT;
  m_mediaDir = MediaFolder();
}

// The folder above the resolution folder of the window's file, whose
// "media" folder holds the images the file names.
std::string CGUIAddonWindow::MediaFolder() const
{
  // For "skins/Default/720p/main.xml" the directory is "skins/Default/720p", its parent
  // "skins/Default/", and the result "skins/Default" without the slash.
  std::string folder = PathUtils::GetParentPath(
      PathUtils::GetDirectory(GetProperty("xmlfile").asString()));
  PathUtils::RemoveSlashAtEnd(folder);
  return folder;
}

CGUIAddonWindow::~CGUIAddonWindow() = default;

void CGUIAddonWindow::SetCallbacks(GUIHANDLE client, GUI_OnInit onInit, GUI_OnClick onClick,
                                   GUI_OnFocus onFocus, GUI_OnAction onAction)
{
  m_clientHandle = client;
  m_onInit = onInit;
  m_onClick = onClick;
  m_onFocus = onFocus;
  m_onAction = onAction;
}

// With the functions null, events fall through to the base classes, so the window can outlive the
// add-on without calling into it.
void CGUIAddonWindow::ForgetAddon()
{
  SetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
  m_addon = nullptr;
}

void CGUIAddonWindow::DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  CGUITextureManager& textures = CGUITextureManager::GetInstance();
  // The path is added just for this call, so other windows do not find their images in this
  // folder. Adding and removing test the same member and must stay paired.
  if (!m_mediaDir.empty())
    textures.AddTexturePath(m_mediaDir);
  CGUIMediaWindow::DoProcess(currentTime, dirtyregions);
  if (!m_mediaDir.empty())
    textures.RemoveTexturePath(m_mediaDir);
}

void CGUIAddonWindow::Render()
{
  CGUITextureManager& textures = CGUITextureManager::GetInstance();
  if (!m_mediaDir.empty())
    textures.AddTexturePath(m_mediaDir);
  // Draws the controls directly through the group class, passing over the Render of the window
  // classes between.
  CGUIControlGroup::Render();
  if (!m_mediaDir.empty())
    textures.RemoveTexturePath(m_mediaDir);
}

bool CGUIAddonWindow::OnAction(const CAction& action)
{
  // True from the add-on means the action is used up. Otherwise CGUIWindow handles it, passing
  // over the OnAction of CGUIMediaWindow.
  if (m_onAction != nullptr && m_onAction(m_clientHandle, action.GetID()))
    return true;
  return CGUIWindow::OnAction(action);
}

bool CGUIAddonWindow::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      // The base class initialises the window first, so that the add-on's function, which may look
      // up controls, finds it ready.
      CGUIMediaWindow::OnMessage(message);
      if (m_onInit != nullptr)
        m_onInit(m_clientHandle);
      return true;
    }
    case GuiMsgSetfocus:
    {
      // Focus meant for a view that is not the current one is moved to the current view, and the
      // add-on is not told of the hidden one.
      if (m_viewControl.HasControl(message.GetControlId()) &&
          m_viewControl.GetCurrentControl() != message.GetControlId())
      {
        m_viewControl.SetFocused();
        return true;
      }
      if (m_onFocus != nullptr)
        m_onFocus(m_clientHandle, message.GetControlId());
      break;
    }
    case GuiMsgFocused:
    {
      // Focus messages that this window did not send are not reported to the add-on.
      if (HasID(message.GetSenderId()) && m_onFocus != nullptr)
        m_onFocus(m_clientHandle, message.GetControlId());
      break;
    }
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      // Clicks on the two sort buttons end here, before the add-on or the base class sees them.
      if (sender == ControlSortOrderButton)
      {
        CLog::Log(LOGINFO, "WindowXML: Internal asc/dsc button not implemented");
        return true;
      }
      if (sender == ControlSortButton)
      {
        CLog::Log(LOGINFO, "WindowXML: Internal sort button not implemented");
        return true;
      }
      // A sender of 0 or the window's own id is not one of its controls, so there is no click to
      // report.
      if (m_onClick != nullptr && sender != 0 && sender != GetID())
      {
        const CGUIControl* control = GetControl(sender);
        if (control != nullptr)
        {
          const int action = message.GetParam1();
          // A container also sends other actions as clicks. For it only select and left click
          // reach the add-on; for a plain control the action does not matter.
          if (!control->IsContainer() || action == ActionSelectItem ||
              action == ActionMouseLeftClick)
          {
            if (m_onClick(m_clientHandle, sender))
              return true;
          }
        }
      }
      break;
    }
    default:
      break;
  }
  return CGUIMediaWindow::OnMessage(message);
}

void CGUIAddonWindow::FreeResources(bool forceUnload)
{
  CGUIWindow::FreeResources(forceUnload);
}

void CGUIAddonWindow::AllocResources(bool forceLoad)
{
  // Worked out again at each load, so that the folder matches the file the window is loaded from
  // now.
  m_mediaDir = MediaFolder();
  CGUITextureManager& textures = CGUITextureManager::GetInstance();
  if (!m_mediaDir.empty())
    textures.AddTexturePath(m_mediaDir);
  CGUIWindow::AllocResources(forceLoad);
  if (!m_mediaDir.empty())
    textures.RemoveTexturePath(m_mediaDir);
}

void CGUIAddonWindow::SetupShares()
{
  UpdateButtons();
}

bool CGUIAddonWindow::OnClick(int)
{
  // Clicks reach the add-on through OnMessage; false says that nothing was done here.
  return false;
}

void CGUIAddonWindow::GetContextButtons(int, CContextMenuButtons&) {}

void CGUIAddonWindow::AddItem(const std::shared_ptr<CFileItem>& item, int position)
{
  const int size = m_vecItems->Size();
  // With 5 items, -1 and 6 append, 2 inserts at index 2, and -2 counts from the end to index 3. A
  // position too far below, such as -9, is held at 0.
  if (position == -1 || position > size)
    m_vecItems->Add(item);
  else if (position >= 0)
    m_vecItems->AddFront(item, position);
  else
    m_vecItems->AddFront(item, std::max(0, size + position));
  // The view has to be given the list again after a change, or it would go on showing the former
  // contents.
  m_viewControl.SetItems(*m_vecItems);
  UpdateButtons();
}

void CGUIAddonWindow::RemoveItem(int position)
{
  // A position outside the list removes nothing; the view is refreshed all the same.
  if (position >= 0 && position < m_vecItems->Size())
    m_vecItems->Remove(position);
  m_viewControl.SetItems(*m_vecItems);
  UpdateButtons();
}

void CGUIAddonWindow::ClearList()
{
  ClearItemLists();
  m_viewControl.SetItems(*m_vecItems);
  UpdateButtons();
}

std::shared_ptr<CFileItem> CGUIAddonWindow::GetListItem(int position) const
{
  // Null tells the caller that no item stands at this position.
  if (position < 0 || position >= m_vecItems->Size())
    return nullptr;
  return m_vecItems->Get(position);
}

int CGUIAddonWindow::GetListSize() const
{
  return m_vecItems->Size();
}

int CGUIAddonWindow::GetCurrentListPosition() const
{
  return m_viewControl.GetSelectedItem();
}

void CGUIAddonWindow::SetCurrentListPosition(int position)
{
  m_viewControl.SetSelectedItem(position);
}

// ---------------------------------------------------------------- dialog --

CGUIAddonWindowDialog::CGUIAddonWindowDialog(int id, const std::string& xmlFile, CAddon* addon)
    : CGUIAddonWindow(id, xmlFile, addon)
{
  m_bIsDialog = true;
  m_layerOrder = 1;
}

void CGUIAddonWindowDialog::SetDefaults()
{
  CGUIAddonWindow::SetDefaults();
  // Set after the base call, so that the dialog's layer wins over whatever the base defaults put
  // there.
  m_layerOrder = 1;
}

CGUIAddonWindowDialog::~CGUIAddonWindowDialog() = default;

bool CGUIAddonWindowDialog::OnMessage(CGUIMessage& message)
{
  // Closing goes straight to CGUIWindow, leaving out the handling of media windows.
  if (message.GetMessage() == GuiMsgWindowDeinit)
    return CGUIWindow::OnMessage(message);
  return CGUIAddonWindow::OnMessage(message);
}

void CGUIAddonWindowDialog::Show(bool show)
{
  CGraphicContext& gui = CGraphicContext::GetInstance();
  // Lets go of all levels of the graphics lock the caller holds, so that the thread handling the
  // message can take it. Restore brings back the same number, for example 2.
  const unsigned held = gui.Exit(0);
  MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgGuiAddonDialog, 1,
                                                show ? 1 : 0, static_cast<void*>(this));
  gui.Restore(held);
}

void CGUIAddonWindowDialog::Show_Internal(bool show)
{
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  if (!show)
  {
    // Cleared first: this call usually comes from within the loop of the call that showed the
    // dialog, and that loop ends on this flag.
    m_bRunning = false;
    CGUIMessage deinit(GuiMsgWindowDeinit, 0, 0);
    OnMessage(deinit);
    manager.RemoveDialog(GetID());
    return;
  }

  m_bModal = true;
  // Set before the init message. If the add-on closes the dialog from its init function, the flag
  // is false again by the time the loop tests it, and the loop never starts.
  m_bRunning = true;
  manager.RegisterDialog(this);
  CGUIMessage init(GuiMsgWindowInit, 0, 0, WindowInvalid, m_windowId);
  OnMessage(init);
  m_active = true;

  const auto services = GetServices<MIVO::MESSAGING::MessengerServices>();
  while (m_bRunning)
  {
    // On shutdown the loop is left with m_bRunning still true.
    if (services->isStopping())
      break;
    // The render loop keeps the program drawing and lets the closing message be handled. Without a
    // callback a 10 ms sleep keeps the wait from using a full core.
    if (manager.HasCallback())
      manager.ProcessRenderLoop(false);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Tested only after the loop, which still reads members. If shutdown ended the loop, the dialog
  // is still marked as running and is hidden before it goes.
  if (m_deleteWhenHidden)
  {
    // The add-on went while the dialog ran; nobody else holds the window.
    if (m_bRunning)
      Show_Internal(false);
    // The manager must drop its entry before the delete, or it would keep a dangling pointer.
    // Nothing may touch a member after that.
    manager.Remove(GetID());
    delete this;
  }
}

} // namespace ADDON
