/*
 * Builds a script window from a skin file: finds the file, makes a media window for it and routes
 * that window's operations to the script object. An operation called without the thread's marker
 * goes to WindowXML, which can open a BaseCallScope and call the interceptor again to reach the
 * GUI base. Events on the GUI thread become queued script callbacks. The script's list calls work
 * on the media window's own items, and those that add or remove items bind the list to the views
 * again. The dialog variant adds the mixin's way of opening and closing.
 */
#include "scripting/lib/WindowXML.h"

#include "addons/AddonProps.h"
#include "addons/kinds/SkinInfo.h"
#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "rendering/gui/TextureManager.h"
#include "scripting/lib/Action.h"
#include "scripting/lib/GuiLockGuard.h"
#include "scripting/lib/ListItem.h"
#include "scripting/lib/WindowInterceptor.h"
#include "windows/GUIMediaWindow.h"

#include <memory>

namespace VRINAddon::vringui
{

// The media window of a script window: the operations that would list,
// play or offer context entries go to the script window instead.
class WindowXMLInterceptor : public Interceptor<CGUIMediaWindow>
{
public:
  WindowXMLInterceptor(WindowXML* window, int windowId, const std::string& path)
      : Interceptor<CGUIMediaWindow>("CGUIMediaWindow", window, windowId, path)
  {}

  // With the marker set this runs CGUIWindow's version and passes over CGUIMediaWindow's, as
  // FreeResources and LoadXML do too. DoProcess and Render use the media window's.
  void AllocResources(bool forceLoad) override
  {
    if (TakeBaseCallMarker())
      CGUIWindow::AllocResources(forceLoad);
    else if (WindowXML* window = Script())
      window->AllocResources(forceLoad);
  }
  void FreeResources(bool forceUnload) override
  {
    if (TakeBaseCallMarker())
      CGUIWindow::FreeResources(forceUnload);
    else if (WindowXML* window = Script())
      window->FreeResources(forceUnload);
  }
  void DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyRegions) override
  {
    if (TakeBaseCallMarker())
      CGUIMediaWindow::DoProcess(currentTime, dirtyRegions);
    else if (WindowXML* window = Script())
      window->Process(currentTime, dirtyRegions);
  }
  void Render() override
  {
    if (TakeBaseCallMarker())
      CGUIMediaWindow::Render();
    else if (WindowXML* window = Script())
      window->Render();
  }
  // A key comes through here twice. The first call finds no marker and goes to the script window,
  // whose OnAction opens a scope and calls again; the second finds the marker and runs the GUI
  // base.
  bool OnAction(const CAction& action) override
  {
    // The media window's own keys (parent folder, context menu) do not apply.
    if (TakeBaseCallMarker())
      return CGUIWindow::OnAction(action);
    return m_scriptWindow != nullptr && m_scriptWindow->OnAction(action);
  }
  bool LoadXML(const std::string& path, const std::string& lowerPath) override
  {
    if (TakeBaseCallMarker())
      return CGUIWindow::LoadXML(path, lowerPath);
    WindowXML* window = Script();
    return window != nullptr && window->LoadXML(path, lowerPath);
  }

  // ---- for the script window, GUI lock held ----
  CFileItemList& Items() { return *m_vecItems; }
  CGUIViewControl& Views() { return m_viewControl; }
  void ClearLists() { ClearItemLists(); }
  void ShowButtons() { CGUIMediaWindow::UpdateButtons(); }
  // The class-qualified calls here are not virtual, so they reach the GUI base without a marker
  // and cannot come back to the script window.
  bool MediaOnMessage(CGUIMessage& message) { return CGUIMediaWindow::OnMessage(message); }
  bool PlainOnMessage(CGUIMessage& message) { return CGUIWindow::OnMessage(message); }

protected:
  bool OnClick(int item) override
  {
    if (TakeBaseCallMarker())
      return CGUIMediaWindow::OnClick(item);
    WindowXML* window = Script();
    return window != nullptr && window->OnClick(item);
  }
  void GetContextButtons(int item, CContextMenuButtons& buttons) override
  {
    if (TakeBaseCallMarker())
      CGUIMediaWindow::GetContextButtons(item, buttons);
    else if (WindowXML* window = Script())
      window->GetContextButtons(item, buttons);
  }
  bool Update(const std::string& path, bool updateFilterPath) override
  {
    if (TakeBaseCallMarker())
      return CGUIMediaWindow::Update(path, updateFilterPath);
    WindowXML* window = Script();
    // Without a script window the update counts as done, whereas OnClick reports the click as not
    // handled.
    return window == nullptr || window->Update(path);
  }
  void SetupShares() override
  {
    if (TakeBaseCallMarker())
    {
      CGUIMediaWindow::SetupShares();
      return;
    }
    if (!Script())
      return;
    // Items added before the file was loaded reach its containers now.
    m_viewControl.SetItems(*m_vecItems);
    CGUIMediaWindow::UpdateButtons();
  }

private:
  // The cast holds because the constructor takes only a WindowXML. A null pointer stays null,
  // which the callers test for.
  WindowXML* Script() const { return static_cast<WindowXML*>(m_scriptWindow); }
};

namespace
{

// A counted reference a queued callback keeps.
template<class T>
std::shared_ptr<T> Keep(T* object)
{
  // The reference is given back when the last copy of the pointer goes, so a callback that is
  // dropped without running releases it too.
  object->Acquire();
  return std::shared_ptr<T>(object, [](T* kept) { kept->Release(); });
}

bool Exists(const std::string& path)
{
  return !path.empty() && XFILE::CFile::Exists(path);
}

// The skin file's path from a skin of the script's own, made from its folder.
std::string PathInScriptSkin(const std::string& folder, const std::string& file,
                             CDisplayResolution& resolution)
{
  // The resolution goes in as the skin's default and comes back as the one that belongs to the
  // file found.
  ADDON::AddonProps props("none", ADDON::ADDON_SKIN, "", "");
  props.path = folder;
  ADDON::CSkinInfo skin(props, resolution);
  skin.Start();
  return skin.GetSkinPath(file, &resolution);
}

} // namespace

// Ignores case: "PAL16x9" gives 720 by 576 at 16:9. An unknown name returns false and leaves the
// resolution as it was, which the constructor relies on, as it does not look at the result.
bool ResolutionFromName(const std::string& name, CDisplayResolution& resolution)
{
  struct Named
  {
    const char* name;
    float aspect;
    int width;
    int height;
  };
  static constexpr Named Names[] = {
      {"pal", 4.0f / 3.0f, 720, 576},  {"pal16x9", 16.0f / 9.0f, 720, 576},
      {"ntsc", 4.0f / 3.0f, 720, 480}, {"ntsc16x9", 16.0f / 9.0f, 720, 480},
      {"720p", 0.0f, 1280, 720},       {"1080i", 0.0f, 1920, 1080}};
  for (const Named& named : Names)
    if (TextUtils::EqualsNoCase(name, named.name))
    {
      resolution = CDisplayResolution(named.aspect, named.width, named.height);
      return true;
    }
  return false;
}

// Looks for the file in the current skin, then in the script's resources/skins folder under the
// current skin's id, then there under defaultSkin. If none has it, this throws before any GUI
// window is made. The resolution follows the search, so that it fits the file finally chosen.
WindowXML::WindowXML(const std::string& xmlFilename, const std::string& scriptPath,
                     const std::string& defaultSkin, const std::string& defaultRes)
    : Window(SubclassTag{}), m_scriptFolder(scriptPath)
{
  CDisplayResolution resolution(0.0f, 1280, 720);
  std::string path;
  const std::shared_ptr<ADDON::CSkinInfo> skin = ADDON::CurrentSkin();
  if (skin)
    path = skin->GetSkinPath(xmlFilename, &resolution);
  if (!Exists(path))
  {
    // The script's default applies only once the current skin has turned out not to have the file.
    ResolutionFromName(defaultRes, resolution);
    const std::string fallback = PathUtils::AddFileToFolder(
        PathUtils::AddFileToFolder(scriptPath, "resources"), "skins");
    if (skin)
    {
      const std::string base = PathUtils::AddFileToFolder(fallback, skin->ID());
      path = skin->GetSkinPath(xmlFilename, &resolution, base);
      // If the script brings a folder for the current skin, a skin made from that folder decides
      // the path and resolution instead.
      if (XFILE::CDirectory::Exists(base))
        path = PathInScriptSkin(base, xmlFilename, resolution);
    }
    if (!Exists(path))
    {
      path = PathInScriptSkin(PathUtils::AddFileToFolder(fallback, defaultSkin), xmlFilename,
                              resolution);
      if (!Exists(path))
        throw WindowException("XML File for Window is missing");
    }
  }

  // Covers choosing the id as well as attaching the window, so the id cannot be taken by another
  // window in between.
  CGuiLockWithBlockingCall lock(Hook());
  m_xmlInterceptor = new WindowXMLInterceptor(this, NextFreeWindowId(), path);
  AttachInterceptor(m_xmlInterceptor);
  // The file's coordinates are those of the folder it came from.
  m_xmlInterceptor->SetCoordsRes(resolution);
}

WindowXML::~WindowXML()
{
  // Done here and not left to the base destructor, where virtual calls no longer reach this
  // class's overrides. After a WindowXMLDialog this is a second request, and TearDown does its
  // work only once.
  MarkDying();
  TearDown();
}

// ------------------------------------------------------- GUI thread side --

bool WindowXML::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowDeinit:
    {
      BaseCallScope scope(m_interceptor);
      CGUIWindow* window = scope.GetGuiWindow();
      return window != nullptr && window->OnMessage(message);
    }
    case GuiMsgWindowInit:
    {
      {
        // The GUI base handles the message first, so its part is over before onInit is queued. The
        // scope ends with this block and does not cover the rest.
        BaseCallScope scope(m_interceptor);
        if (CGUIWindow* window = scope.GetGuiWindow())
          window->OnMessage(message);
      }
      auto self = Keep(this);
      // Queued before the signal; the other way round the script's thread could wake and find
      // nothing to run.
      DeliverCallback([self] { self->onInit(); });
      SignalActionEvent();
      return true;
    }
    case GuiMsgFocused:
    {
      if (!m_xmlInterceptor)
        break;
      CGUIViewControl& views = m_xmlInterceptor->Views();
      const int id = message.GetControlId();
      // Focus meant for a view that is not the current one goes to the current view instead. With
      // views 50 and 51 and 51 showing, a message for 50 focuses 51 and the script gets no
      // onFocus.
      if (views.HasControl(id) && views.GetCurrentControl() != id)
      {
        views.SetFocused();
        return true;
      }
      auto self = Keep(this);
      DeliverCallback([self, id] { self->onFocus(id); });
      SignalActionEvent();
      break;
    }
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      // Controls 4 and 3 are answered here, so a skin control with either id gives the script no
      // onClick.
      if (sender == 4)
      {
        CLog::Log(LOGINFO, "WindowXML: Internal asc/dsc button not implemented");
        return true;
      }
      if (sender == 3)
      {
        CLog::Log(LOGINFO, "WindowXML: Internal sort button not implemented");
        return true;
      }
      // A sender of 0 or the window's own id is no control of the window; such a message is left
      // to the media window.
      if (sender == 0 || !m_xmlInterceptor || sender == m_xmlInterceptor->GetID())
        break;
      const CGUIControl* control = m_xmlInterceptor->GetControl(sender);
      if (!control)
        break;
      const int action = message.GetParam1();
      auto self = Keep(this);
      // What a container reports depends on the action behind the click: select or left click
      // gives onClick, a double click onDoubleClick, a right click a context menu action. Anything
      // else falls to the media window. A control that is no container gives onClick whatever the
      // action.
      if (!control->IsContainer() || action == ActionSelectItem || action == ActionMouseLeftClick)
      {
        DeliverCallback([self, sender] { self->onClick(sender); });
        SignalActionEvent();
        return true;
      }
      if (action == ActionMouseDoubleClick)
      {
        DeliverCallback([self, sender] { self->onDoubleClick(sender); });
        SignalActionEvent();
        return true;
      }
      if (action == ActionMouseRightClick)
      {
        // Reaches the script as an onAction call, as if the context menu key had been pressed.
        DeliverAction(new Action(CAction(ActionContextMenu, 1.0f, 0.0f, "")));
        SignalActionEvent();
        return true;
      }
      break;
    }
    default:
      break;
  }
  // Messages that left the switch by a break get the media window's handling, including a focus
  // message already queued for the script.
  return m_xmlInterceptor != nullptr && m_xmlInterceptor->MediaOnMessage(message);
}

// The GUI base acts first, then the script gets the action whether or not the base handled it. The
// result is the base's alone. Only the first call is diverted, so a back action raised inside the
// base comes to the script window's OnBackAction.
bool WindowXML::OnAction(const CAction& action)
{
  bool handled = false;
  {
    BaseCallScope scope(m_interceptor);
    if (CGUIWindow* window = scope.GetGuiWindow())
      handled = window->OnAction(action);
  }
  DeliverAction(new Action(action));
  SignalActionEvent();
  return handled;
}

void WindowXML::AllocResources(bool forceLoad)
{
  if (!m_xmlInterceptor)
    return;
  // Two levels up from the file: for skin/720p/My.xml this is skin. It is kept in the object
  // because Process and Render need it again.
  m_textureFolder = PathUtils::GetParentPath(
      PathUtils::GetDirectory(m_xmlInterceptor->GetProperty("xmlfile").asString()));
  PathUtils::RemoveSlashAtEnd(m_textureFolder);
  CGUITextureManager& textures = CGUITextureManager::GetInstance();
  // The folder is on the texture search path only during the base's call, so this window's
  // textures are found without other windows searching there. The removal below must match it.
  if (!m_textureFolder.empty())
    textures.AddTexturePath(m_textureFolder);
  {
    BaseCallScope scope(m_interceptor);
    m_xmlInterceptor->AllocResources(forceLoad);
  }
  if (!m_textureFolder.empty())
    textures.RemoveTexturePath(m_textureFolder);
}

void WindowXML::FreeResources(bool forceUnload)
{
  if (!m_xmlInterceptor)
    return;
  BaseCallScope scope(m_interceptor);
  m_xmlInterceptor->FreeResources(forceUnload);
}

// Adds the texture folder again for this call, since AllocResources took it off the path. With an
// empty folder neither the adding nor the removing happens.
void WindowXML::Process(unsigned int currentTime, CDirtyRegionList& dirtyRegions)
{
  if (!m_xmlInterceptor)
    return;
  CGUITextureManager& textures = CGUITextureManager::GetInstance();
  if (!m_textureFolder.empty())
    textures.AddTexturePath(m_textureFolder);
  {
    BaseCallScope scope(m_interceptor);
    m_xmlInterceptor->DoProcess(currentTime, dirtyRegions);
  }
  if (!m_textureFolder.empty())
    textures.RemoveTexturePath(m_textureFolder);
}

void WindowXML::Render()
{
  if (!m_xmlInterceptor)
    return;
  CGUITextureManager& textures = CGUITextureManager::GetInstance();
  if (!m_textureFolder.empty())
    textures.AddTexturePath(m_textureFolder);
  {
    // The marker must be set right before the call, or the interceptor would send it back to this
    // method without end.
    BaseCallScope scope(m_interceptor);
    m_xmlInterceptor->Render();
  }
  if (!m_textureFolder.empty())
    textures.RemoveTexturePath(m_textureFolder);
}

// Tries the path as given, then all in lower case, then lowerPath, for file systems that tell case
// apart. The first that loads fills the document. LoadFile also fails on a file that is not
// well-formed XML, so the error logged can mean either.
bool WindowXML::LoadXML(const std::string& path, const std::string& lowerPath)
{
  CVRINTinyXML document;
  std::string lowered = path;
  TextUtils::ToLower(lowered);
  if (!document.LoadFile(path) && !document.LoadFile(lowered) && !document.LoadFile(lowerPath))
  {
    CLog::Log(LOGERROR, "%s: Unable to load skin file %s", "VRINAddon::vringui::WindowXML::LoadXML",
              path.c_str());
    return false;
  }
  return m_xmlInterceptor != nullptr && m_xmlInterceptor->Load(document.RootElement());
}

// ---------------------------------------------------------- script side --

void WindowXML::Rebind()
{
  // The caller holds the GUI lock and has checked the window. The list is the same object as
  // before; setting it again makes the views take up the changes.
  m_xmlInterceptor->Views().SetItems(m_xmlInterceptor->Items());
  m_xmlInterceptor->ShowButtons();
  // Changed on the script's thread: an idle main loop would draw the list
  // only at its next event.
  VrinThreads::CMainLoopWake::Wake();
}

// Accepts a plain string, from which it makes a list item, or a list item of the script's; a null
// item is ignored.
void WindowXML::addItem(StringOrListItem item, int position)
{
  ListItem* listItem = nullptr;
  if (item.Which() == StringOrListItem::Kind::First)
    listItem = new ListItem(item.Former());
  else
    listItem = item.Later();
  if (!listItem)
    return;
  // Held while the GUI takes the item: a made one has no other owner yet.
  listItem->Acquire();
  std::shared_ptr<ListItem> kept(listItem, [](ListItem* held) { held->Release(); });
  CGuiLockWithBlockingCall lock(Hook());
  GuiWindowOrThrow();
  CFileItemList& items = m_xmlInterceptor->Items();
  const int size = items.Size();
  // With 5 items, 6 and INT_MAX append, while 5 goes through AddFront.
  if (position == INT_MAX || position > size)
    items.Add(listItem->item);
  else
  {
    // A negative position reaching back to the start or past it becomes the front: with 5 items,
    // -5 and -9 become 0 and -3 is passed on as it is.
    if (position < -1 && -position >= size)
      position = 0;
    items.AddFront(listItem->item, position);
  }
  Rebind();
}

void WindowXML::removeItem(int position)
{
  CGuiLockWithBlockingCall lock(Hook());
  GuiWindowOrThrow();
  CFileItemList& items = m_xmlInterceptor->Items();
  // A position outside the list removes nothing and raises no error.
  if (position >= 0 && position < items.Size())
    items.Remove(position);
  Rebind();
}

int WindowXML::getCurrentListPosition()
{
  CGuiLockWithBlockingCall lock(Hook());
  GuiWindowOrThrow();
  CGUIViewControl& views = m_xmlInterceptor->Views();
  // -1 also stands for a window in which no view is current.
  return views.GetCurrentControl() != -1 ? views.GetSelectedItem() : -1;
}

void WindowXML::setCurrentListPosition(int position)
{
  CGuiLockWithBlockingCall lock(Hook());
  GuiWindowOrThrow();
  m_xmlInterceptor->Views().SetSelectedItem(position);
  // The items themselves are unchanged, so waking the main loop is enough and Rebind is not
  // needed.
  VrinThreads::CMainLoopWake::Wake();
}

ListItem* WindowXML::getListItem(int position)
{
  // The shared pointer keeps the item alive after the lock is released, even if the list drops it
  // meanwhile.
  std::shared_ptr<CFileItem> found;
  {
    CGuiLockWithBlockingCall lock(Hook());
    GuiWindowOrThrow();
    CFileItemList& items = m_xmlInterceptor->Items();
    // A position outside the list gives a new, empty list item; the exception below is only for an
    // entry that is null.
    if (position < 0 || position >= items.Size())
      return new ListItem();
    found = items.Get(position);
  }
  if (!found)
    throw WindowException("Index out of range (%i)", position);
  return new ListItem(found);
}

int WindowXML::getListSize()
{
  GuiWindowOrThrow();
  return m_xmlInterceptor->Items().Size();
}

void WindowXML::clearList()
{
  CGuiLockWithBlockingCall lock(Hook());
  GuiWindowOrThrow();
  m_xmlInterceptor->ClearLists();
  Rebind();
}

void WindowXML::setContainerProperty(const std::string& key, const std::string& value)
{
  GuiWindowOrThrow();
  // Set on the item list, not on the window as setProperty does, and the key keeps its case.
  m_xmlInterceptor->Items().SetProperty(key, CVariant(value));
}

// ---------------------------------------------------------------- dialog --

WindowXMLDialog::WindowXMLDialog(const std::string& xmlFilename, const std::string& scriptPath,
                                 const std::string& defaultSkin, const std::string& defaultRes)
    : WindowXML(xmlFilename, scriptPath, defaultSkin, defaultRes), WindowDialogMixin(this)
{}

WindowXMLDialog::~WindowXMLDialog()
{
  // Here the dialog's own close still applies.
  MarkDying();
  TearDown();
}

bool WindowXMLDialog::OnMessage(CGUIMessage& message)
{
  // A dialog keeps its items when it closes.
  if (message.GetMessage() == GuiMsgWindowDeinit)
    return m_xmlInterceptor != nullptr && m_xmlInterceptor->PlainOnMessage(message);
  return WindowXML::OnMessage(message);
}

bool WindowXMLDialog::OnAction(const CAction& action)
{
  // Opening and closing requests end at the mixin, so the script gets no onAction for them.
  return WindowDialogMixin::OnAction(action) || WindowXML::OnAction(action);
}

void WindowXMLDialog::OnDeinitWindow(int nextWindowId)
{
  // Taken off the window manager's running dialogs before the common leaving work is done.
  CGUIWindowManager::GetInstance().RemoveDialog(m_windowId);
  Window::OnDeinitWindow(nextWindowId);
}

bool WindowXMLDialog::LoadXML(const std::string& path, const std::string& lowerPath)
{
  if (!WindowXML::LoadXML(path, lowerPath))
    return false;
  // Checked after loading, so an order set by then stands: 2 stays 2, and 0 becomes 1, the order
  // WindowDialog uses to be drawn over the windows. The interceptor exists here, as the load above
  // fails without one.
  if (m_xmlInterceptor->GetRenderOrder() == 0)
    m_xmlInterceptor->SetRenderOrder(1);
  return true;
}

} // namespace VRINAddon::vringui
