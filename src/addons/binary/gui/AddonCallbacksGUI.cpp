/*
 * Answers the GUI calls of binary add-ons: windows, lists, controls, list items, sliders and
 * dialogs. Register builds a table of static functions for one add-on root; the add-on passes that
 * root back as addonData, and Of finds its group again. Window handles are checked against the
 * group's own set before use. A list item belongs to the group until it is added to a window,
 * after which the group remembers it only weakly. List, property and control entries run under the
 * graphics lock, which an add-on can also hold across several calls with Lock and Unlock. The
 * dialog entries need no root: they copy text in, run the dialog and copy the result back on
 * success.
 */
#include "addons/binary/gui/AddonCallbacksGUI.h"

#include "addons/AddonProps.h"
#include "addons/AddonType.h"
#include "addons/binary/AddonCallbacks.h"
#include "addons/binary/AddonDll.h"
#include "addons/binary/gui/GUIAddonRenderingControl.h"
#include "addons/binary/gui/GUIAddonWindow.h"
#include "addons/kinds/SkinInfo.h"
#include "application/lib/MessengerServices.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogNumeric.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogTextViewer.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/File.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIEditControl.h"
#include "gui/controls/GUIProgressControl.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/GUIRenderingControl.h"
#include "gui/controls/GUISettingsSliderControl.h"
#include "gui/controls/GUISliderControl.h"
#include "gui/controls/GUISpinControlEx.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

namespace ADDON
{

namespace
{

// Guards g_groups. An add-on that holds the graphics lock through Lock and then calls an entry
// takes this mutex second, so code holding this mutex must not wait for the graphics lock. That is
// why Register and Unregister destroy a group only after letting go of it.
std::mutex g_groupsLock;
// One group per add-on root, owned here. The key is the same pointer the add-on hands back as
// addonData.
std::map<CAddonCallbacks*, std::unique_ptr<CAddonCallbacksGUI>> g_groups;

// How often the current thread holds the add-on GUI lock. Being thread_local it needs no guard of
// its own, and an Unlock on one thread cannot release what another thread took.
thread_local unsigned t_lockDepth = 0;

// Text for the add-on is a strdup copy, so it is malloc memory that belongs to the receiver and
// stays valid when the window, control or item it came from changes or goes.
char* Copy(const std::string& text)
{
  return strdup(text.c_str());
}

// The dialogs' copy back: at most size - 1 bytes and always a terminator,
// so the add-on never reads past its buffer.
void CopyBack(const std::string& text, char* buffer, unsigned int size)
{
  // With no room there is not even space for the terminator, and size - 1 would wrap round to the
  // largest unsigned value.
  if (size == 0)
    return;
  // For "hello" and a size of 4 the length is min(5, 3) = 3, so the buffer ends as "hel" plus the
  // terminator. With a size of 6 or more the text fits whole.
  const size_t length = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

// Lets an add-on leave out an optional label: null becomes empty text, since a std::string must
// not be built from a null pointer.
CVariant Text(const char* text)
{
  return CVariant(text != nullptr ? text : "");
}

// The slider's stored values, which its own setters do not reach in the
// add-on's way.
struct SliderFields : CGUISliderControl
{
  // The members are reached through member pointers named by way of this derived struct, which may
  // name protected members of its base. The resulting pointer has the base class's member type, so
  // it applies to a plain CGUISliderControl and no object of this struct is needed.
  static int& Type(CGUISliderControl& s) { return s.*(&SliderFields::m_iType); }
  static bool Range(CGUISliderControl& s) { return s.*(&SliderFields::m_rangeSelection); }
  static float* Percent(CGUISliderControl& s) { return s.*(&SliderFields::m_percentValues); }
  static int* Ints(CGUISliderControl& s) { return s.*(&SliderFields::m_intValues); }
  static float* Floats(CGUISliderControl& s) { return s.*(&SliderFields::m_floatValues); }
  static int& IntStart(CGUISliderControl& s) { return s.*(&SliderFields::m_iStart); }
  static int& IntEnd(CGUISliderControl& s) { return s.*(&SliderFields::m_iEnd); }
  static int& IntInterval(CGUISliderControl& s) { return s.*(&SliderFields::m_iInterval); }
  static float& FloatStart(CGUISliderControl& s) { return s.*(&SliderFields::m_fStart); }
  static float& FloatEnd(CGUISliderControl& s) { return s.*(&SliderFields::m_fEnd); }
  static float& FloatInterval(CGUISliderControl& s) { return s.*(&SliderFields::m_fInterval); }
};

// The setters' rule: the type switches, the value is limited to the range,
// and with range selection a value above the upper one moves both.
template<class T>
void SetSliderValue(CGUISliderControl& slider, int type, T* values, T value, T start, T end)
{
  // The type is set even when the value itself ends up unchanged. The interval setters and
  // Control_Slider_GetFloatValue look at it to choose which stored field they use.
  SliderFields::Type(slider) = type;
  // Limiting comes before the comparison with the upper value, so the range test below works on
  // the final number. In a range of 0 to 100 a value of 130 is treated as 100 from here on.
  if (value > end)
    value = end;
  else if (value < start)
    value = start;
  // With range selection and stored values 20 and 50, setting 70 gives 50 and 70, so the lower
  // value stays at or below the upper one. Setting 30 gives 30 and 50. Without range selection the
  // first value alone is written.
  if (SliderFields::Range(slider) && value > values[1])
  {
    values[0] = values[1];
    values[1] = value;
  }
  else
    values[0] = value;
}

template<class T>
T* ControlOf(void* addonData, GUIHANDLE control)
{
  // Tests that the root still has a group and the handle is not null, and nothing more. The handle
  // must be one that this group handed out for a T, since a cast from void* cannot check the type.
  if (CAddonCallbacksGUI::Of(addonData) == nullptr || control == nullptr)
    return nullptr;
  return static_cast<T*>(control);
}

} // namespace

// ------------------------------------------------------------ the group --

CAddonCallbacksGUI::CAddonCallbacksGUI(CAddonCallbacks* root)
    : m_callbacks(std::make_unique<CB_GUILib>()), m_addon(root->GetAddon())
{
  // The table holds static member functions, because the add-on calls through plain function
  // pointers that carry no object. The group is found anew from addonData on each call that needs
  // one. The table is owned by the group and goes with it, so the add-on must not use it after
  // Unregister.
  CB_GUILib& t = *m_callbacks;
  t.Lock = Lock;
  t.Unlock = Unlock;
  t.GetScreenHeight = GetScreenHeight;
  t.GetScreenWidth = GetScreenWidth;
  t.GetVideoResolution = GetVideoResolution;
  t.Window_New = Window_New;
  t.Window_Delete = Window_Delete;
  t.Window_SetCallbacks = Window_SetCallbacks;
  t.Window_Show = Window_Show;
  t.Window_Close = Window_Close;
  t.Window_DoModal = Window_DoModal;
  t.Window_SetFocusId = Window_SetFocusId;
  t.Window_GetFocusId = Window_GetFocusId;
  t.SetCoordinateResolution = SetCoordinateResolution;
  t.Window_SetProperty = Window_SetProperty;
  t.Window_SetPropertyInt = Window_SetPropertyInt;
  t.Window_SetPropertyBool = Window_SetPropertyBool;
  t.Window_SetPropertyDouble = Window_SetPropertyDouble;
  t.Window_GetProperty = Window_GetProperty;
  t.Window_GetPropertyInt = Window_GetPropertyInt;
  t.Window_GetPropertyBool = Window_GetPropertyBool;
  t.Window_GetPropertyDouble = Window_GetPropertyDouble;
  t.Window_ClearProperties = Window_ClearProperties;
  t.Window_GetListSize = Window_GetListSize;
  t.Window_ClearList = Window_ClearList;
  t.Window_AddItem = Window_AddItem;
  t.Window_AddStringItem = Window_AddStringItem;
  t.Window_RemoveItem = Window_RemoveItem;
  t.Window_GetListItem = Window_GetListItem;
  t.Window_SetCurrentListPosition = Window_SetCurrentListPosition;
  t.Window_GetCurrentListPosition = Window_GetCurrentListPosition;
  t.Window_GetControl_Spin = Window_GetControl_Spin;
  t.Window_GetControl_Button = Window_GetControl_Button;
  t.Window_GetControl_RadioButton = Window_GetControl_RadioButton;
  t.Window_GetControl_Edit = Window_GetControl_Edit;
  t.Window_GetControl_Progress = Window_GetControl_Progress;
  t.Window_GetControl_RenderAddon = Window_GetControl_RenderAddon;
  t.Window_SetControlLabel = Window_SetControlLabel;
  t.Window_MarkDirtyRegion = Window_MarkDirtyRegion;
  // Spin, radio button, slider and settings slider share this one entry, which treats the handle
  // as a plain CGUIControl. The same holds for Control_GetDescription, shared by progress, slider
  // and settings slider. A change in either one therefore reaches several slots.
  t.Control_Spin_SetVisible = Control_SetVisible;
  t.Control_Spin_SetText = Control_Spin_SetText;
  t.Control_Spin_Clear = Control_Spin_Clear;
  t.Control_Spin_AddLabel = Control_Spin_AddLabel;
  t.Control_Spin_GetValue = Control_Spin_GetValue;
  t.Control_Spin_SetValue = Control_Spin_SetValue;
  t.Control_RadioButton_SetVisible = Control_SetVisible;
  t.Control_RadioButton_SetText = Control_RadioButton_SetText;
  t.Control_RadioButton_SetSelected = Control_RadioButton_SetSelected;
  t.Control_RadioButton_IsSelected = Control_RadioButton_IsSelected;
  t.Control_Progress_SetPercentage = Control_Progress_SetPercentage;
  t.Control_Progress_GetPercentage = Control_Progress_GetPercentage;
  t.Control_Progress_SetInfo = Control_Progress_SetInfo;
  t.Control_Progress_GetInfo = Control_Progress_GetInfo;
  t.Control_Progress_GetDescription = Control_GetDescription;
  t.ListItem_Create = ListItem_Create;
  t.ListItem_GetLabel = ListItem_GetLabel;
  t.ListItem_SetLabel = ListItem_SetLabel;
  t.ListItem_GetLabel2 = ListItem_GetLabel2;
  t.ListItem_SetLabel2 = ListItem_SetLabel2;
  t.ListItem_SetIconImage = ListItem_SetIconImage;
  t.ListItem_SetThumbnailImage = ListItem_SetThumbnailImage;
  t.ListItem_SetInfo = ListItem_SetInfo;
  t.ListItem_SetProperty = ListItem_SetProperty;
  t.ListItem_GetProperty = ListItem_GetProperty;
  t.ListItem_SetPath = ListItem_SetPath;
  t.RenderAddon_SetCallbacks = RenderAddon_SetCallbacks;
  t.RenderAddon_Delete = RenderAddon_Delete;
  t.Window_GetControl_Slider = Window_GetControl_Slider;
  t.Control_Slider_SetVisible = Control_SetVisible;
  t.Control_Slider_GetDescription = Control_GetDescription;
  t.Control_Slider_SetIntRange = Control_Slider_SetIntRange;
  t.Control_Slider_SetIntValue = Control_Slider_SetIntValue;
  t.Control_Slider_GetIntValue = Control_Slider_GetIntValue;
  t.Control_Slider_SetIntInterval = Control_Slider_SetIntInterval;
  t.Control_Slider_SetPercentage = Control_Slider_SetPercentage;
  t.Control_Slider_GetPercentage = Control_Slider_GetPercentage;
  t.Control_Slider_SetFloatRange = Control_Slider_SetFloatRange;
  t.Control_Slider_SetFloatValue = Control_Slider_SetFloatValue;
  t.Control_Slider_GetFloatValue = Control_Slider_GetFloatValue;
  t.Control_Slider_SetFloatInterval = Control_Slider_SetFloatInterval;
  t.Window_GetControl_SettingsSlider = Window_GetControl_SettingsSlider;
  t.Control_SettingsSlider_SetVisible = Control_SetVisible;
  t.Control_SettingsSlider_SetText = Control_SettingsSlider_SetText;
  t.Control_SettingsSlider_GetDescription = Control_GetDescription;
  // The value, range and interval slots of the settings slider are the plain slider's functions,
  // which read the handle as a CGUISliderControl. Setting the text and looking the control up have
  // functions of their own.
  t.Control_SettingsSlider_SetIntRange = Control_Slider_SetIntRange;
  t.Control_SettingsSlider_SetIntValue = Control_Slider_SetIntValue;
  t.Control_SettingsSlider_GetIntValue = Control_Slider_GetIntValue;
  t.Control_SettingsSlider_SetIntInterval = Control_Slider_SetIntInterval;
  t.Control_SettingsSlider_SetPercentage = Control_Slider_SetPercentage;
  t.Control_SettingsSlider_GetPercentage = Control_Slider_GetPercentage;
  t.Control_SettingsSlider_SetFloatRange = Control_Slider_SetFloatRange;
  t.Control_SettingsSlider_SetFloatValue = Control_Slider_SetFloatValue;
  t.Control_SettingsSlider_GetFloatValue = Control_Slider_GetFloatValue;
  t.Control_SettingsSlider_SetFloatInterval = Control_Slider_SetFloatInterval;
  t.Dialog_Keyboard_ShowAndGetInputWithHead = Dialog_Keyboard_ShowAndGetInputWithHead;
  t.Dialog_Keyboard_ShowAndGetInput = Dialog_Keyboard_ShowAndGetInput;
  t.Dialog_Keyboard_ShowAndGetNewPasswordWithHead = Dialog_Keyboard_ShowAndGetNewPasswordWithHead;
  t.Dialog_Keyboard_ShowAndGetNewPassword = Dialog_Keyboard_ShowAndGetNewPassword;
  t.Dialog_Keyboard_ShowAndVerifyNewPasswordWithHead =
      Dialog_Keyboard_ShowAndVerifyNewPasswordWithHead;
  t.Dialog_Keyboard_ShowAndVerifyNewPassword = Dialog_Keyboard_ShowAndVerifyNewPassword;
  t.Dialog_Keyboard_ShowAndVerifyPassword = Dialog_Keyboard_ShowAndVerifyPassword;
  t.Dialog_Keyboard_ShowAndGetFilter = Dialog_Keyboard_ShowAndGetFilter;
  t.Dialog_Keyboard_SendTextToActiveKeyboard = Dialog_Keyboard_SendTextToActiveKeyboard;
  t.Dialog_Keyboard_IsKeyboardActive = Dialog_Keyboard_IsKeyboardActive;
  t.Dialog_Numeric_ShowAndVerifyNewPassword = Dialog_Numeric_ShowAndVerifyNewPassword;
  t.Dialog_Numeric_ShowAndVerifyPassword = Dialog_Numeric_ShowAndVerifyPassword;
  t.Dialog_Numeric_ShowAndVerifyInput = Dialog_Numeric_ShowAndVerifyInput;
  t.Dialog_Numeric_ShowAndGetTime = Dialog_Numeric_ShowAndGetTime;
  t.Dialog_Numeric_ShowAndGetDate = Dialog_Numeric_ShowAndGetDate;
  t.Dialog_Numeric_ShowAndGetIPAddress = Dialog_Numeric_ShowAndGetIPAddress;
  t.Dialog_Numeric_ShowAndGetNumber = Dialog_Numeric_ShowAndGetNumber;
  t.Dialog_Numeric_ShowAndGetSeconds = Dialog_Numeric_ShowAndGetSeconds;
  t.Dialog_FileBrowser_ShowAndGetFile = Dialog_FileBrowser_ShowAndGetFile;
  t.Dialog_OK_ShowAndGetInputSingleText = Dialog_OK_ShowAndGetInputSingleText;
  t.Dialog_OK_ShowAndGetInputLineText = Dialog_OK_ShowAndGetInputLineText;
  t.Dialog_YesNo_ShowAndGetInputSingleText = Dialog_YesNo_ShowAndGetInputSingleText;
  t.Dialog_YesNo_ShowAndGetInputLineText = Dialog_YesNo_ShowAndGetInputLineText;
  t.Dialog_YesNo_ShowAndGetInputLineButtonText = Dialog_YesNo_ShowAndGetInputLineButtonText;
  t.Dialog_TextViewer = Dialog_TextViewer;
  t.Dialog_Select = Dialog_Select;
}

// Takes down the windows the add-on left open. The graphics lock is held throughout, so the
// windows are removed in one step as seen by other threads that use that lock.
CAddonCallbacksGUI::~CAddonCallbacksGUI()
{
  CScopedLock gui(CGraphicContext::GetInstance());
  std::set<CGUIAddonWindow*> windows;
  {
    // The set is emptied in one swap under m_lock, which is then released. From here on Known
    // refuses these handles, and the loop works on a private copy that nothing else can change.
    std::lock_guard<std::mutex> lock(m_lock);
    windows.swap(m_windows);
  }
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  for (CGUIAddonWindow* window : windows)
  {
    // The tie to the add-on is cut first, before the window is hidden or freed, since those steps
    // may send the window messages that it would otherwise pass to the library. The event then
    // wakes whatever waits for the window's next action.
    window->ForgetAddon();
    window->m_actionEvent.Set();
    // A dialog whose loop is running must not be deleted here, because that loop would go on using
    // a freed object. Such a dialog is hidden and skips the removal and delete below.
    auto* dialog = dynamic_cast<CGUIAddonWindowDialog*>(window);
    if (dialog != nullptr && dialog->IsDialogRunning())
    {
      // Its loop still runs on the main thread: it ends there and deletes
      // the window after it.
      dialog->DeleteWhenHidden();
      dialog->Show_Internal(false);
      continue;
    }
    // An active window is replaced before it is freed and removed, so the manager is not left
    // showing a window that no longer exists. Home stands in when the remembered window is gone.
    if (manager.GetActiveWindow() == window->m_windowId)
      manager.ActivateWindow(
          manager.GetWindow(window->m_oldWindowId) != nullptr ? window->m_oldWindowId : WindowHome);
    // The order matters: resources are freed while the window is still known to the manager, the
    // manager then drops its pointer, and the object is deleted last.
    window->FreeResources(true);
    manager.Remove(window->m_windowId);
    delete window;
  }
}

// Makes a new group for the root and returns its table. A group already stored for the same root
// is replaced: the new one is in place before the old one is destroyed, so handles from the old
// group are unknown to the new one and are refused.
CB_GUILib* CAddonCallbacksGUI::Register(CAddonCallbacks* root)
{
  auto group = std::make_unique<CAddonCallbacksGUI>(root);
  CB_GUILib* table = group->GetCallbacks();
  std::unique_ptr<CAddonCallbacksGUI> old;
  {
    std::lock_guard<std::mutex> lock(g_groupsLock);
    // operator[] creates an empty entry for a new root, so the move yields null on a first
    // registration and the destruction of "old" does nothing. Since "old" is declared outside the
    // locked block, a real group is destroyed after the mutex is released.
    old = std::move(g_groups[root]);
    g_groups[root] = std::move(group);
  }
  return table;
}

// Takes the group out of the map under the lock and destroys it on return, after the lock is gone.
// A root without a group is ignored, so a second call does no harm.
void CAddonCallbacksGUI::Unregister(CAddonCallbacks* root)
{
  std::unique_ptr<CAddonCallbacksGUI> old;
  {
    std::lock_guard<std::mutex> lock(g_groupsLock);
    auto found = g_groups.find(root);
    if (found == g_groups.end())
      return;
    old = std::move(found->second);
    g_groups.erase(found);
  }
}

// Turns the add-on's root pointer back into its group, or null if it is null or not registered.
// The pointer serves as a map key and is not dereferenced, so a root that is already gone is
// simply not found. The returned pointer is borrowed from g_groups and must not be kept beyond
// Unregister.
CAddonCallbacksGUI* CAddonCallbacksGUI::Of(void* addonData)
{
  if (addonData == nullptr)
    return nullptr;
  std::lock_guard<std::mutex> lock(g_groupsLock);
  auto found = g_groups.find(static_cast<CAddonCallbacks*>(addonData));
  return found != g_groups.end() ? found->second.get() : nullptr;
}

// Finds the dialog a message payload refers to by asking the groups in turn whether they know the
// pointer. A payload that is no longer a window, or is a window but no dialog, gives null. The
// locks nest here as g_groupsLock, then the group's m_lock; nothing may take them the other way
// round.
CGUIAddonWindowDialog* CAddonCallbacksGUI::DialogOf(void* payload)
{
  std::lock_guard<std::mutex> lock(g_groupsLock);
  for (const auto& [root, group] : g_groups)
  {
    CGUIAddonWindow* window = group->Known(payload);
    if (window != nullptr && window->m_bIsDialog)
      return static_cast<CGUIAddonWindowDialog*>(window);
  }
  return nullptr;
}

// The check behind the window handles: the pointer is looked up in the group's set and is not
// dereferenced, so a handle that was already deleted, or that belongs to another add-on, gives
// null.
CGUIAddonWindow* CAddonCallbacksGUI::Known(GUIHANDLE window) const
{
  std::lock_guard<std::mutex> lock(m_lock);
  auto* addonWindow = static_cast<CGUIAddonWindow*>(window);
  return m_windows.count(addonWindow) != 0 ? addonWindow : nullptr;
}

// Drops the handle from the set without touching the window. Window_Delete calls it before the
// delete, so the set does not keep the address of a freed window.
void CAddonCallbacksGUI::Forget(CGUIAddonWindow* window)
{
  std::lock_guard<std::mutex> lock(m_lock);
  m_windows.erase(window);
}

// Returns a shared pointer for a raw item handle, or null if the group does not know it. For an
// item that is still unowned this also gives up the group's ownership: the caller then holds the
// last reference and has to pass it on, or the item is freed.
std::shared_ptr<CFileItem> CAddonCallbacksGUI::OwnedItem(GUIHANDLE item)
{
  auto* raw = static_cast<CFileItem*>(item);
  std::lock_guard<std::mutex> lock(m_lock);
  // The unowned map is searched first. A new item can get the address of a freed one whose expired
  // entry still sits in m_known, and looking there first would refuse the live item.
  auto unowned = m_unowned.find(raw);
  if (unowned != m_unowned.end())
  {
    std::shared_ptr<CFileItem> owner = std::move(unowned->second);
    m_unowned.erase(unowned);
    return owner;
  }
  auto known = m_known.find(raw);
  if (known == m_known.end())
    return nullptr;
  // Locking the weak pointer tells whether something still holds the item. If nothing does, the
  // entry is stale and is removed at once, and the null result tells the caller that the handle is
  // dead.
  std::shared_ptr<CFileItem> owner = known->second.lock();
  if (!owner)
    m_known.erase(known);
  return owner;
}

// Records an item weakly and returns its address as the handle, so that the handle can be
// recognised later without keeping the item alive. A stale entry under the same address is
// overwritten. The sweep runs when the map is above 1024 entries and at a multiple of 1024: not at
// 1024 itself, but at 2048, 3072 and so on.
GUIHANDLE CAddonCallbacksGUI::HandOut(const std::shared_ptr<CFileItem>& item)
{
  std::lock_guard<std::mutex> lock(m_lock);
  // Items the lists let go of leave their entries behind; sweep them now
  // and then.
  if (m_known.size() > 1024 && m_known.size() % 1024 == 0)
    std::erase_if(m_known, [](const auto& entry) { return entry.second.expired(); });
  m_known[item.get()] = item;
  return item.get();
}

// The format must hold exactly two %s, for the add-on's type and its name. They are filled through
// a C-style argument list, so a wrong count is not caught here.
void CAddonCallbacksGUI::LogError(const char* format) const
{
  CLog::Log(LOGERROR, format, TranslateType(m_addon->Type()).c_str(), m_addon->Name().c_str());
}

// This form needs four %s in the order type, name, path, author. It serves the message about a
// missing window XML, which asks the user to contact the developer.
void CAddonCallbacksGUI::LogError(const char* format, const std::string& path) const
{
  CLog::Log(LOGERROR, format, TranslateType(m_addon->Type()).c_str(), m_addon->Name().c_str(),
            path.c_str(), m_addon->Author().c_str());
}

// ------------------------------------------------------------- lock, screen --

unsigned CAddonCallbacksGUI::LockDepth()
{
  return t_lockDepth;
}

// Takes the graphics lock at the first level only and merely counts deeper ones. If an add-on
// calls Lock and then Window_ClearList, the depth goes 1, 2 and back to 1, and the graphics lock
// stays held until the add-on's own Unlock.
void CAddonCallbacksGUI::Lock()
{
  if (t_lockDepth == 0)
    CGraphicContext::GetInstance().Lock();
  ++t_lockDepth;
}

void CAddonCallbacksGUI::Unlock()
{
  // An Unlock without a matching Lock on this thread is ignored. Without the test the unsigned
  // counter would wrap, and later calls to Lock would no longer take the graphics lock.
  if (t_lockDepth == 0)
    return;
  if (--t_lockDepth == 0)
    CGraphicContext::GetInstance().Unlock();
}

int CAddonCallbacksGUI::GetScreenHeight()
{
  return CGraphicContext::GetInstance().GetHeight();
}

int CAddonCallbacksGUI::GetScreenWidth()
{
  return CGraphicContext::GetInstance().GetWidth();
}

// The resolution index goes out as a plain int, the same kind of number SetCoordinateResolution
// takes back from the add-on.
int CAddonCallbacksGUI::GetVideoResolution()
{
  return static_cast<int>(CGraphicContext::GetInstance().GetVideoResolution());
}

// ------------------------------------------------------------------ windows --

namespace
{

// An add-on's names stay inside its skin folders.
bool LeavesFolder(const std::string& name)
{
  // Both kinds of slash are refused, so a name is one path component: "Main.xml" passes,
  // "sub/Main.xml" does not.
  if (name.find('\\') != std::string::npos || name.find('/') != std::string::npos)
    return true;
  // These two names contain no slash but still point at the folder itself or its parent. An empty
  // name is not caught here; Window_New tests the XML name for that separately.
  return name == ".." || name == ".";
}

// The window manager still knows the window under its id.
bool Registered(const CGUIAddonWindow* window)
{
  // Compares the manager's window under this id with the pointer itself, because the id alone
  // might by now belong to a different window.
  return CGUIWindowManager::GetInstance().GetWindow(window->m_windowId) == window;
}

// The add-on GUI lock for the length of one entry.
class CAddonLock
{
public:
  // Goes through Lock and Unlock rather than the graphics lock directly, so the depth count stays
  // right when the add-on already holds the lock. Copying is disabled because a copy would unlock
  // twice.
  CAddonLock() { CAddonCallbacksGUI::Lock(); }
  ~CAddonLock() { CAddonCallbacksGUI::Unlock(); }
  CAddonLock(const CAddonLock&) = delete;
  CAddonLock& operator=(const CAddonLock&) = delete;
};

} // namespace

// Finds the window's XML file, creates the window under a free add-on id and hands it out as a
// handle. The XML is looked for in three places in turn: the current skin, the add-on's folder for
// that skin, and the add-on's default skin folder. forceFallback goes straight to the last one.
// Null comes back when the root is unknown, a name is refused, no file is found or no id is free.
GUIHANDLE CAddonCallbacksGUI::Window_New(void* addonData, const char* xmlFilename,
                                         const char* defaultSkin, bool forceFallback, bool asDialog)
{
  CAddonCallbacksGUI* group = Of(addonData);
  if (group == nullptr)
    return nullptr;
  CAddonDllBase* addon = group->m_addon;
  const std::string xml = xmlFilename != nullptr ? xmlFilename : "";
  const std::string skinFolder = defaultSkin != nullptr ? defaultSkin : "";
  // Used with the LogError that takes a path. The first use passes the name the add-on gave, the
  // second the path the last search came up with, which may be empty.
  const char* missing =
      "Window_New: %s/%s - XML File '%s' for Window is missing, contact Developer '%s' of this "
      "AddOn";
  if (xml.empty() || LeavesFolder(xml) || LeavesFolder(skinFolder))
  {
    group->LogError(missing, xml);
    return nullptr;
  }

  // The coordinate size the window's layout was made for, 1280 by 720 unless GetSkinPath writes
  // another one through the pointer. The window gets it at the end by SetCoordsRes.
  CDisplayResolution res(0.0f, 1280, 720);
  std::string path;
  const std::string addonSkins = PathUtils::AddFileToFolder(
      PathUtils::AddFileToFolder(addon->Path(), "resources"), "skins");
  const std::shared_ptr<CSkinInfo> skin = CurrentSkin();
  if (!forceFallback && skin)
  {
    path = skin->GetSkinPath(xml, &res);
    if (path.empty() || !XFILE::CFile::Exists(path))
    {
      // The slash at the end has to go before GetFileName, which would otherwise find nothing
      // after it. A skin in ".../skins/blue/" thus gives "blue", and the add-on's own
      // "resources/skins/blue" is searched with the current skin's rules.
      std::string skinPath = skin->Path();
      PathUtils::RemoveSlashAtEnd(skinPath);
      const std::string base = PathUtils::AddFileToFolder(addonSkins,
                                                          PathUtils::GetFileName(skinPath));
      path = skin->GetSkinPath(xml, &res, base);
      if (path.empty() || !XFILE::CFile::Exists(path))
        path.clear();
    }
  }
  // An empty path means that the current skin was skipped, is not there or has no such file. An
  // earlier path that did not exist was cleared above, so this test is enough.
  if (path.empty())
  {
    const std::string folder = PathUtils::AddFileToFolder(addonSkins, skinFolder);
    // A temporary skin object stands for the add-on's own folder, so the same GetSkinPath search
    // can be used on it. It exists for this lookup alone; the id and versions are placeholders,
    // and the path is what matters.
    AddonProps props("none", ADDON_SKIN, "none", "none");
    props.path = folder;
    CSkinInfo fallback(props, CDisplayResolution(0.0f, 1280, 720));
    fallback.Start();
    path = fallback.GetSkinPath(xml, &res, folder);
    if (path.empty() || !XFILE::CFile::Exists(path))
    {
      group->LogError(missing, path);
      return nullptr;
    }
  }

  // Declared as the base type for both kinds of window, so the handle returned is the address of
  // the CGUIAddonWindow part. Known casts the void* back to exactly that type.
  CGUIAddonWindow* window = nullptr;
  {
    // Choosing the id and adding the window happen under one lock. Otherwise two add-ons could
    // find the same free id and both try to use it.
    CAddonLock lock;
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    // Once the last id is taken, no further window is made. Because the last id is known to be
    // free after this test, the loop below can stop on it without testing it again.
    if (manager.GetWindow(WindowAddonEnd) != nullptr)
    {
      group->LogError("Window_New: %s/%s - maximum number of windows reached");
      return nullptr;
    }
    // Takes the lowest free id: if the first two of the range are in use, the new window gets the
    // third.
    int id = WindowAddonStart;
    while (id < WindowAddonEnd && manager.GetWindow(id) != nullptr)
      ++id;
    if (asDialog)
      window = new CGUIAddonWindowDialog(id, path, addon);
    else
      window = new CGUIAddonWindow(id, path, addon);
    manager.Add(window);
    // m_lock is taken while the graphics lock is already held. The destructor and
    // Window_GetListItem nest them the same way, and the opposite order could deadlock.
    std::lock_guard<std::mutex> known(group->m_lock);
    group->m_windows.insert(window);
  }
  window->SetCoordsRes(res);
  return window;
}

// Removes a window for good, after which its handle is no longer accepted. A handle that is
// unknown, or whose window the manager no longer has under its id, is ignored, so deleting twice
// does nothing the second time.
void CAddonCallbacksGUI::Window_Delete(void* addonData, GUIHANDLE handle)
{
  CAddonCallbacksGUI* group = Of(addonData);
  if (group == nullptr || handle == nullptr)
    return;
  CAddonLock lock;
  // The handle is checked after the lock is taken, so that two calls deleting the same window
  // cannot both find it known.
  CGUIAddonWindow* window = group->Known(handle);
  if (window == nullptr || !Registered(window))
    return;
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  // An active window first gives way to the one shown before it, or to Home if that one is gone.
  // While the application is stopping no other window is activated.
  if (manager.GetActiveWindow() == window->m_windowId &&
      !GetServices<MIVO::MESSAGING::MessengerServices>()->isStopping())
  {
    const int previous = window->m_oldWindowId;
    manager.ActivateWindow(manager.GetWindow(previous) != nullptr ? previous : WindowHome);
  }
  // From here the order is fixed: clean up while the manager still knows the window, take it from
  // the manager, take it from the group's set, delete it. Forgetting it after the delete would
  // leave a moment in which Known accepts a freed window.
  window->ClearProperties();
  window->FreeResources(true);
  manager.Remove(window->m_windowId);
  group->Forget(window);
  delete window;
}

// Stores the add-on's functions and its client handle in the window. They are replaced together
// under the lock, so code that reads them under the same lock does not meet a new function with an
// old client.
void CAddonCallbacksGUI::Window_SetCallbacks(void* addonData, GUIHANDLE handle, GUIHANDLE client,
                                             GUI_OnInit initCB, GUI_OnClick clickCB,
                                             GUI_OnFocus focusCB, GUI_OnAction actionCB)
{
  CAddonCallbacksGUI* group = Of(addonData);
  if (group == nullptr || handle == nullptr)
    return;
  CAddonLock lock;
  if (CGUIAddonWindow* window = group->Known(handle))
    window->SetCallbacks(client, initCB, clickCB, focusCB, actionCB);
}

bool CAddonCallbacksGUI::Window_Show(void* addonData, GUIHANDLE handle)
{
  CAddonCallbacksGUI* group = Of(addonData);
  if (group == nullptr)
    return false;
  CGUIAddonWindow* window = handle != nullptr ? group->Known(handle) : nullptr;
  if (window == nullptr)
  {
    group->LogError("Window_Show: %s/%s - No Window");
    return false;
  }
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  if (!Registered(window))
    return false;
  // Remembers where to go back to when the window closes. If window 5 is active when window 9 is
  // shown, 5 is stored in window 9. Showing 9 again while it is active keeps the 5; without that
  // test the window would return to itself.
  if (window->m_oldWindowId != window->m_windowId &&
      manager.GetActiveWindow() != window->m_windowId)
    window->m_oldWindowId = manager.GetActiveWindow();
  CAddonLock lock;
  // A dialog is shown by its own Show, while a full window is made the active one by the manager.
  // m_bIsDialog decides this, and the static_cast relies on it being true for dialog objects
  // alone.
  if (window->m_bIsDialog)
    static_cast<CGUIAddonWindowDialog*>(window)->Show(true);
  else
    manager.ActivateWindow(window->m_windowId, "");
  return true;
}

bool CAddonCallbacksGUI::Window_Close(void* addonData, GUIHANDLE handle)
{
  CAddonCallbacksGUI* group = Of(addonData);
  if (group == nullptr)
    return false;
  CGUIAddonWindow* window = handle != nullptr ? group->Known(handle) : nullptr;
  if (window == nullptr)
  {
    group->LogError("Window_Close: %s/%s - No Window");
    return false;
  }
  if (!Registered(window))
    return false;
  // The modal flag is cleared before the event is set, so that a loop woken by the event finds the
  // flag already down and can end instead of waiting again.
  window->m_bModal = false;
  window->m_actionEvent.Set();
  {
    // The lock covers the switch of windows alone. The event has been set before it is taken, so a
    // thread woken by the event is not held up by a lock this call took earlier.
    CAddonLock lock;
    if (window->m_bIsDialog)
      static_cast<CGUIAddonWindowDialog*>(window)->Show(false);
    else
      CGUIWindowManager::GetInstance().ActivateWindow(window->m_oldWindowId, "");
  }
  // The way back is cleared after it has been used above. The next Window_Show stores the window
  // that is active at that time.
  window->m_oldWindowId = 0;
  return true;
}

bool CAddonCallbacksGUI::Window_DoModal(void* addonData, GUIHANDLE handle)
{
  CAddonCallbacksGUI* group = Of(addonData);
  if (group == nullptr)
    return false;
  CGUIAddonWindow* window = handle != nullptr ? group->Known(handle) : nullptr;
  if (window == nullptr)
  {
    group->LogError("Window_DoModal: %s/%s - No Window");
    return false;
  }
  if (!Registered(window))
    return false;
  // The flag goes up before the window is shown, so the window's own code already finds it set
  // while it is being shown. Window_Close takes it down again.
  window->m_bModal = true;
  // A window that is already active just becomes modal. Otherwise Window_Show also stores the
  // window to return to, so that need not be done here.
  if (CGUIWindowManager::GetInstance().GetActiveWindow() != window->m_windowId)
    Window_Show(addonData, handle);
  return true;
}

bool CAddonCallbacksGUI::Window_SetFocusId(void* addonData, GUIHANDLE handle, int controlId)
{
  CAddonCallbacksGUI* group = Of(addonData);
  if (group == nullptr)
    return false;
  CGUIAddonWindow* window = handle != nullptr ? group->Known(handle) : nullptr;
  if (window == nullptr)
  {
    group->LogError("Window_SetFocusId: %s/%s - No Window");
    return false;
  }
  if (!Registered(window))
    return false;
  // The control is looked up first so that a wrong id is logged and answered with false. The focus
  // message by itself would give the add-on no such answer, as its result is not used.
  if (window->GetControl(controlId) == nullptr)
  {
    group->LogError("Window_SetFocusId: %s/%s - Control does not exist in window");
    return false;
  }
  CAddonLock lock;
  // Focus is set by a message handled by the window rather than by touching the control, so the
  // window's own focus handling runs as it does for other focus changes.
  CGUIMessage focus(GuiMsgSetfocus, window->m_windowId, controlId);
  window->OnMessage(focus);
  return true;
}

int CAddonCallbacksGUI::Window_GetFocusId(void* addonData, GUIHANDLE handle)
{
  CAddonCallbacksGUI* group = Of(addonData);
  if (group == nullptr)
    return -1;
  CGUIAddonWindow* window = handle != nullptr ? group->Known(handle) : nullptr;
  if (window == nullptr)
  {
    group->LogError("Window_GetFocusId: %s/%s - No Window");
    return -1;
  }
  if (!Registered(window))
    return -1;
  CAddonLock lock;
  // The window answers 0 when nothing has the focus.
  const int id = window->GetFocusedControlID();
  // Zero or less is turned into -1 with a log line, so the add-on has one failure value for an
  // unknown root, a wrong window and a missing focus.
  if (id <= 0)
  {
    group->LogError("Window_GetFocusId: %s/%s - No control in this window has focus");
    return -1;
  }
  return id;
}

bool CAddonCallbacksGUI::SetCoordinateResolution(void* addonData, GUIHANDLE handle, int res)
{
  CAddonCallbacksGUI* group = Of(addonData);
  if (group == nullptr)
    return false;
  CGUIAddonWindow* window = handle != nullptr ? group->Known(handle) : nullptr;
  if (window == nullptr)
  {
    group->LogError("SetCoordinateResolution: %s/%s - No Window");
    return false;
  }
  // The number comes from the add-on and is about to be cast to an enum and used for a lookup, so
  // it is limited to 0 to 14 first. A value of 15 is logged and refused.
  if (res < 0 || res > 14)
  {
    group->LogError("SetCoordinateResolution: %s/%s - Invalid resolution");
    return false;
  }
  if (!Registered(window))
    return false;
  window->SetCoordsRes(
      CGraphicContext::GetInstance().GetResInfo(static_cast<ResolutionIndex>(res)));
  return true;
}

// The common frame of the property entries: find the group, check the arguments, check the window,
// put the key in lower case, take the lock and run "use". The caller supplies the failure value,
// whose type is also the result type. The setters pass false and drop the result, because the
// template needs some value to return.
template<typename Result, typename Use>
Result CAddonCallbacksGUI::OnWindowProperty(void* addonData, GUIHANDLE handle, const char* key,
                                            bool argumentsGiven, const char* error, Result failure,
                                            Use use)
{
  CAddonCallbacksGUI* group = Of(addonData);
  if (group == nullptr)
    return failure;
  // A null handle or argument is logged with the entry's own text. A handle that is given but
  // unknown, or whose window is not registered, fails below without a log line.
  if (handle == nullptr || !argumentsGiven)
  {
    group->LogError(error);
    return failure;
  }
  CGUIAddonWindow* window = group->Known(handle);
  if (window == nullptr || !Registered(window))
    return failure;
  // Keys are stored and read in lower case, so "MyKey" and "mykey" name the same property. The
  // null test serves Window_ClearProperties, which has no key to give.
  std::string lower = key != nullptr ? key : "";
  TextUtils::ToLower(lower);
  CAddonLock lock;
  // The lock is still held while "use" runs, and its result is made before the lock is released.
  // Text results must therefore be copies, as in Window_GetProperty.
  return use(*window, lower);
}

void CAddonCallbacksGUI::Window_SetProperty(void* addonData, GUIHANDLE handle, const char* key,
                                            const char* value)
{
  OnWindowProperty(addonData, handle, key, key != nullptr && value != nullptr,
                   "Window_SetProperty: %s/%s - No Window or NULL key or value", false,
                   [value](CGUIAddonWindow& window, const std::string& lower) {
                     window.SetProperty(lower, CVariant(value));
                     return true;
                   });
}

void CAddonCallbacksGUI::Window_SetPropertyInt(void* addonData, GUIHANDLE handle, const char* key,
                                               int value)
{
  OnWindowProperty(addonData, handle, key, key != nullptr,
                   "Window_SetPropertyInt: %s/%s - No Window or NULL key", false,
                   [value](CGUIAddonWindow& window, const std::string& lower) {
                     // The cast picks the 64-bit integer constructor of CVariant, so the call does
                     // not depend on how a plain int would be matched to its overloads.
                     window.SetProperty(lower, CVariant(static_cast<int64_t>(value)));
                     return true;
                   });
}

void CAddonCallbacksGUI::Window_SetPropertyBool(void* addonData, GUIHANDLE handle, const char* key,
                                                bool value)
{
  OnWindowProperty(addonData, handle, key, key != nullptr,
                   "Window_SetPropertyBool: %s/%s - No Window or NULL key", false,
                   [value](CGUIAddonWindow& window, const std::string& lower) {
                     window.SetProperty(lower, CVariant(value));
                     return true;
                   });
}

void CAddonCallbacksGUI::Window_SetPropertyDouble(void* addonData, GUIHANDLE handle,
                                                  const char* key, double value)
{
  OnWindowProperty(addonData, handle, key, key != nullptr,
                   "Window_SetPropertyDouble: %s/%s - No Window or NULL key", false,
                   [value](CGUIAddonWindow& window, const std::string& lower) {
                     window.SetProperty(lower, CVariant(value));
                     return true;
                   });
}

char* CAddonCallbacksGUI::Window_GetProperty(void* addonData, GUIHANDLE handle, const char* key)
{
  return OnWindowProperty(
      addonData, handle, key, key != nullptr, "Window_GetProperty: %s/%s - No Window or NULL key",
      static_cast<char*>(nullptr), [](CGUIAddonWindow& window, const std::string& lower) {
        // asString may yield a temporary that ends with this statement. Copy makes memory that
        // outlives it and belongs to the add-on.
        return Copy(window.GetProperty(lower).asString());
      });
}

int CAddonCallbacksGUI::Window_GetPropertyInt(void* addonData, GUIHANDLE handle, const char* key)
{
  // The failure value -1 can also be a stored property, so an add-on cannot tell the two apart by
  // the result. The same goes for false and 0.0 in the two getters that follow.
  return OnWindowProperty(addonData, handle, key, key != nullptr,
                          "Window_GetPropertyInt: %s/%s - No Window or NULL key", -1,
                          [](CGUIAddonWindow& window, const std::string& lower) {
                            return static_cast<int>(window.GetProperty(lower).asInteger());
                          });
}

bool CAddonCallbacksGUI::Window_GetPropertyBool(void* addonData, GUIHANDLE handle, const char* key)
{
  return OnWindowProperty(addonData, handle, key, key != nullptr,
                          "Window_GetPropertyBool: %s/%s - No Window or NULL key", false,
                          [](CGUIAddonWindow& window, const std::string& lower) {
                            return window.GetProperty(lower).asBoolean();
                          });
}

double CAddonCallbacksGUI::Window_GetPropertyDouble(void* addonData, GUIHANDLE handle,
                                                    const char* key)
{
  return OnWindowProperty(addonData, handle, key, key != nullptr,
                          "Window_GetPropertyDouble: %s/%s - No Window or NULL key", 0.0,
                          [](CGUIAddonWindow& window, const std::string& lower) {
                            return window.GetProperty(lower).asDouble();
                          });
}

void CAddonCallbacksGUI::Window_ClearProperties(void* addonData, GUIHANDLE handle)
{
  // There is no key to test, so the arguments count as given and a null handle is the one case
  // that gets logged.
  OnWindowProperty(addonData, handle, nullptr, true, "Window_ClearProperties: %s/%s - No Window",
                   false, [](CGUIAddonWindow& window, const std::string&) {
                     window.ClearProperties();
                     return true;
                   });
}

// The list entries work on a window the group made, registered or not.
#define LIST_WINDOW(failure)                                                                       \
  CAddonCallbacksGUI* group = Of(addonData);                                                       \
  CGUIAddonWindow* window = group != nullptr ? group->Known(handle) : nullptr;                     \
  if (window == nullptr)                                                                           \
    return failure;

int CAddonCallbacksGUI::Window_GetListSize(void* addonData, GUIHANDLE handle)
{
  // The macro declares "group" and "window" in this function and returns the given value when
  // either is missing. The entries that follow use both names without declaring them.
  LIST_WINDOW(-1)
  CAddonLock lock;
  return window->GetListSize();
}

void CAddonCallbacksGUI::Window_ClearList(void* addonData, GUIHANDLE handle)
{
  // The macro's argument is left empty because the function returns void, so the expansion is a
  // bare return.
  LIST_WINDOW()
  CAddonLock lock;
  window->ClearList();
}

// Puts an item into the window's list and returns the same handle. The handle may come from
// ListItem_Create or from an entry that handed out a list item. It can be added again later as
// long as something still holds the item.
GUIHANDLE CAddonCallbacksGUI::Window_AddItem(void* addonData, GUIHANDLE handle, GUIHANDLE item,
                                             int position)
{
  LIST_WINDOW(nullptr)
  if (item == nullptr)
    return nullptr;
  // Asking for the owner also proves that the handle is real. A pointer the group does not know,
  // or an item that has since been freed, gives null and is logged instead of being used.
  std::shared_ptr<CFileItem> owned = group->OwnedItem(item);
  if (!owned)
  {
    CLog::Log(LOGERROR, "Window_AddItem: %s/%s - Unknown list item",
              TranslateType(group->m_addon->Type()).c_str(), group->m_addon->Name().c_str());
    return nullptr;
  }
  // OwnedItem has just taken a new item out of the unowned map, so without this call the group
  // would no longer recognise the handle. The shared pointer "owned" keeps the item alive until
  // the window has it.
  group->HandOut(owned);
  CAddonLock lock;
  window->AddItem(owned, position);
  return item;
}

GUIHANDLE CAddonCallbacksGUI::Window_AddStringItem(void* addonData, GUIHANDLE handle,
                                                   const char* label, int position)
{
  LIST_WINDOW(nullptr)
  if (label == nullptr)
    return nullptr;
  auto item = std::make_shared<CFileItem>(std::string(label));
  // The handle is recorded weakly while "item" still holds the object. The group does not own it
  // at any time, unlike an item from ListItem_Create.
  GUIHANDLE result = group->HandOut(item);
  CAddonLock lock;
  window->AddItem(item, position);
  return result;
}

void CAddonCallbacksGUI::Window_RemoveItem(void* addonData, GUIHANDLE handle, int position)
{
  LIST_WINDOW()
  CAddonLock lock;
  window->RemoveItem(position);
}

// Gives the item at a position as a handle. A position without an item is logged and gives null.
// The handle does not keep the item alive: once the list and other holders let it go, the handle
// must no longer be used.
GUIHANDLE CAddonCallbacksGUI::Window_GetListItem(void* addonData, GUIHANDLE handle, int position)
{
  LIST_WINDOW(nullptr)
  CAddonLock lock;
  std::shared_ptr<CFileItem> item = window->GetListItem(position);
  if (!item)
  {
    group->LogError("Window_GetListItem: %s/%s - Index out of range");
    return nullptr;
  }
  // Recording the item makes the handle usable in Window_AddItem, for example to put an item from
  // one window into another. Asking twice for the same item returns the same address and keeps one
  // entry.
  return group->HandOut(item);
}

void CAddonCallbacksGUI::Window_SetCurrentListPosition(void* addonData, GUIHANDLE handle,
                                                       int position)
{
  LIST_WINDOW()
  CAddonLock lock;
  window->SetCurrentListPosition(position);
}

int CAddonCallbacksGUI::Window_GetCurrentListPosition(void* addonData, GUIHANDLE handle)
{
  LIST_WINDOW(-1)
  CAddonLock lock;
  return window->GetCurrentListPosition();
}

namespace
{

// Finds a control of a window by id and checks its kind before casting. The caller must already
// have checked the window handle, as the macro below does, because here it is cast and used
// directly.
template<class T>
T* LookUp(void* addonData, GUIHANDLE handle, int controlId, int type)
{
  auto* group = CAddonCallbacksGUI::Of(addonData);
  if (group == nullptr || handle == nullptr)
    return nullptr;
  CScopedLock gui(CGraphicContext::GetInstance());
  CGUIControl* control = static_cast<CGUIAddonWindow*>(handle)->GetControl(controlId);
  // The type number is the one guard for the static_cast below, so the class and the number passed
  // in must belong together. Asking for a spin control with the id of a button gives null.
  if (control == nullptr || control->GetControlType() != type)
    return nullptr;
  return static_cast<T*>(control);
}

} // namespace

// Makes one lookup entry per control kind from a name, a class and a type number. A new kind needs
// a line below, and also a declaration and a slot in the table.
#define CONTROL_LOOKUP(Name, Class, Type)                                                          \
  GUIHANDLE CAddonCallbacksGUI::Window_GetControl_##Name(void* addonData, GUIHANDLE handle,        \
                                                         int controlId)                            \
  {                                                                                                \
    LIST_WINDOW(nullptr)                                                                           \
    return LookUp<Class>(addonData, window, controlId, Type);                                      \
  }

// The seven kinds whose handle is the control itself. The handle is borrowed from the window: it
// ends when the window drops its controls, and there is nothing for the add-on to free.
CONTROL_LOOKUP(Spin, CGUISpinControlEx, GuiControlSpinEx)
CONTROL_LOOKUP(Button, CGUIButtonControl, GuiControlButton)
CONTROL_LOOKUP(RadioButton, CGUIRadioButtonControl, GuiControlRadio)
CONTROL_LOOKUP(Edit, CGUIEditControl, GuiControlEdit)
CONTROL_LOOKUP(Progress, CGUIProgressControl, GuiControlProgress)
CONTROL_LOOKUP(Slider, CGUISliderControl, GuiControlSlider)
CONTROL_LOOKUP(SettingsSlider, CGUISettingsSliderControl, GuiControlSettingsSlider)

#undef CONTROL_LOOKUP

GUIHANDLE CAddonCallbacksGUI::Window_GetControl_RenderAddon(void* addonData, GUIHANDLE handle,
                                                            int controlId)
{
  LIST_WINDOW(nullptr)
  auto* control = LookUp<CGUIRenderingControl>(addonData, window, controlId, GuiControlRendering);
  if (control == nullptr)
    return nullptr;
  // Unlike the lookups above, this returns a new object that stands between the control and the
  // add-on, so two calls for the same control give two handles. It fits the RenderAddon entries
  // and no others, and RenderAddon_Delete is its counterpart.
  return new CGUIAddonRenderingControl(control);
}

void CAddonCallbacksGUI::Window_SetControlLabel(void* addonData, GUIHANDLE handle, int controlId,
                                                const char* label)
{
  LIST_WINDOW()
  if (label == nullptr)
    return;
  CScopedLock gui(CGraphicContext::GetInstance());
  // The label travels as a message to the control id. The control need not be looked up or cast,
  // so the entry is not tied to one class of control.
  CGUIMessage message(GuiMsgLabelSet, window->m_windowId, controlId);
  message.SetLabel(label);
  window->OnMessage(message);
}

void CAddonCallbacksGUI::Window_MarkDirtyRegion(void* addonData, GUIHANDLE handle)
{
  LIST_WINDOW()
  CScopedLock gui(CGraphicContext::GetInstance());
  // Marked under the graphics lock, like the other changes to a window.
  window->MarkDirtyRegion();
}

#undef LIST_WINDOW

// ----------------------------------------------------------------- controls --

void CAddonCallbacksGUI::Control_SetVisible(void* addonData, GUIHANDLE handle, bool visible)
{
  // The null tests sit in ControlOf, so an unknown root or a null handle makes this do nothing.
  // The cast goes straight from void* to the base class without adjusting the address, so the base
  // must lie at the start of the control classes that share this entry.
  if (auto* control = ControlOf<CGUIControl>(addonData, handle))
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    control->SetVisible(visible, false);
  }
}

void CAddonCallbacksGUI::Control_Spin_SetText(void* addonData, GUIHANDLE handle, const char* text)
{
  auto* spin = ControlOf<CGUISpinControlEx>(addonData, handle);
  // The text is tested apart from the handle because ControlOf covers only the root and the
  // handle. A null text leaves the control as it is; an empty one is passed on.
  if (spin == nullptr || text == nullptr)
    return;
  CScopedLock gui(CGraphicContext::GetInstance());
  spin->SetText(text);
}

void CAddonCallbacksGUI::Control_Spin_Clear(void* addonData, GUIHANDLE handle)
{
  if (auto* spin = ControlOf<CGUISpinControlEx>(addonData, handle))
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    spin->Clear();
  }
}

void CAddonCallbacksGUI::Control_Spin_AddLabel(void* addonData, GUIHANDLE handle, const char* label,
                                               int value)
{
  auto* spin = ControlOf<CGUISpinControlEx>(addonData, handle);
  if (spin == nullptr || label == nullptr)
    return;
  CScopedLock gui(CGraphicContext::GetInstance());
  // The add-on gives both the text shown and the number that belongs to it.
  spin->AddLabel(label, value);
}

int CAddonCallbacksGUI::Control_Spin_GetValue(void* addonData, GUIHANDLE handle)
{
  auto* spin = ControlOf<CGUISpinControlEx>(addonData, handle);
  // -1 stands for a missing control. It can also be a real value if the add-on gave a label that
  // number.
  if (spin == nullptr)
    return -1;
  CScopedLock gui(CGraphicContext::GetInstance());
  return spin->GetValue();
}

void CAddonCallbacksGUI::Control_Spin_SetValue(void* addonData, GUIHANDLE handle, int value)
{
  if (auto* spin = ControlOf<CGUISpinControlEx>(addonData, handle))
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    spin->SetValue(value);
  }
}

void CAddonCallbacksGUI::Control_RadioButton_SetText(void* addonData, GUIHANDLE handle,
                                                     const char* text)
{
  auto* radio = ControlOf<CGUIRadioButtonControl>(addonData, handle);
  if (radio == nullptr || text == nullptr)
    return;
  // The graphics lock is taken directly here and not through the add-on's count. The scoped object
  // releases what it took, so the add-on's own depth is not changed.
  CScopedLock gui(CGraphicContext::GetInstance());
  radio->SetLabel(text);
}

void CAddonCallbacksGUI::Control_RadioButton_SetSelected(void* addonData, GUIHANDLE handle,
                                                         bool selected)
{
  if (auto* radio = ControlOf<CGUIRadioButtonControl>(addonData, handle))
  {
    // The state is written under the same lock under which Control_RadioButton_IsSelected reads
    // it.
    CScopedLock gui(CGraphicContext::GetInstance());
    radio->SetSelected(selected);
  }
}

bool CAddonCallbacksGUI::Control_RadioButton_IsSelected(void* addonData, GUIHANDLE handle)
{
  auto* radio = ControlOf<CGUIRadioButtonControl>(addonData, handle);
  if (radio == nullptr)
    return false;
  CScopedLock gui(CGraphicContext::GetInstance());
  return radio->IsSelected();
}

void CAddonCallbacksGUI::Control_Progress_SetPercentage(void* addonData, GUIHANDLE handle,
                                                        float percent)
{
  if (auto* progress = ControlOf<CGUIProgressControl>(addonData, handle))
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    progress->SetPercentage(percent);
  }
}

float CAddonCallbacksGUI::Control_Progress_GetPercentage(void* addonData, GUIHANDLE handle)
{
  auto* progress = ControlOf<CGUIProgressControl>(addonData, handle);
  // 0 for a missing control looks the same as an empty progress bar, so an add-on that needs to
  // know must check the handle when it gets it.
  if (progress == nullptr)
    return 0.0f;
  CScopedLock gui(CGraphicContext::GetInstance());
  return progress->GetPercentage();
}

void CAddonCallbacksGUI::Control_Progress_SetInfo(void* addonData, GUIHANDLE handle, int info)
{
  if (auto* progress = ControlOf<CGUIProgressControl>(addonData, handle))
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    progress->SetInfo(info);
  }
}

int CAddonCallbacksGUI::Control_Progress_GetInfo(void* addonData, GUIHANDLE handle)
{
  auto* progress = ControlOf<CGUIProgressControl>(addonData, handle);
  if (progress == nullptr)
    return -1;
  CScopedLock gui(CGraphicContext::GetInstance());
  return progress->GetInfo();
}

char* CAddonCallbacksGUI::Control_GetDescription(void* addonData, GUIHANDLE handle)
{
  auto* control = ControlOf<CGUIControl>(addonData, handle);
  if (control == nullptr)
    return nullptr;
  CScopedLock gui(CGraphicContext::GetInstance());
  // The copy is made while the lock is held, so the description cannot change halfway through. The
  // result is null only when the root or handle is missing, or when no memory can be had.
  return Copy(control->GetDescription());
}

// ---------------------------------------------------------------- list items --

GUIHANDLE CAddonCallbacksGUI::ListItem_Create(void* addonData, const char* label,
                                              const char* label2, const char* iconImage,
                                              const char* thumbnailImage, const char* path)
{
  CAddonCallbacksGUI* group = Of(addonData);
  if (group == nullptr)
    return nullptr;
  // Arguments left null keep whatever a new CFileItem starts with, so an add-on may give just a
  // label and leave out the rest.
  auto item = std::make_shared<CFileItem>();
  if (label != nullptr)
    item->SetLabel(label);
  if (label2 != nullptr)
    item->SetLabel2(label2);
  if (iconImage != nullptr)
    item->SetIconImage(iconImage);
  if (thumbnailImage != nullptr)
    item->SetArt("thumb", thumbnailImage);
  if (path != nullptr)
    item->SetPath(path);
  std::lock_guard<std::mutex> lock(group->m_lock);
  // The group keeps the item alive here until Window_AddItem takes it over by OwnedItem. An item
  // that is not added to a window stays until the group is destroyed, since the table has no entry
  // for deleting one.
  group->m_unowned[item.get()] = item;
  return item.get();
}

namespace
{

// Items use the same check as controls: a registered root and a handle that is not null. Neither
// m_unowned nor m_known is searched, so the item must still be alive, either unowned or held by a
// list or another owner.
CFileItem* ItemOf(void* addonData, GUIHANDLE item)
{
  return ControlOf<CFileItem>(addonData, item);
}

} // namespace

char* CAddonCallbacksGUI::ListItem_GetLabel(void* addonData, GUIHANDLE handle)
{
  CFileItem* item = ItemOf(addonData, handle);
  // The result is a copy the add-on owns. Null means that the root or handle was missing, while an
  // item without a label gives empty text.
  return item != nullptr ? Copy(item->GetLabel()) : nullptr;
}

void CAddonCallbacksGUI::ListItem_SetLabel(void* addonData, GUIHANDLE handle, const char* label)
{
  CFileItem* item = ItemOf(addonData, handle);
  if (item != nullptr && label != nullptr)
    item->SetLabel(label);
}

char* CAddonCallbacksGUI::ListItem_GetLabel2(void* addonData, GUIHANDLE handle)
{
  CFileItem* item = ItemOf(addonData, handle);
  return item != nullptr ? Copy(item->GetLabel2()) : nullptr;
}

void CAddonCallbacksGUI::ListItem_SetLabel2(void* addonData, GUIHANDLE handle, const char* label)
{
  CFileItem* item = ItemOf(addonData, handle);
  if (item != nullptr && label != nullptr)
    item->SetLabel2(label);
}

void CAddonCallbacksGUI::ListItem_SetIconImage(void* addonData, GUIHANDLE handle, const char* image)
{
  CFileItem* item = ItemOf(addonData, handle);
  if (item != nullptr && image != nullptr)
    item->SetIconImage(image);
}

void CAddonCallbacksGUI::ListItem_SetThumbnailImage(void* addonData, GUIHANDLE handle,
                                                    const char* image)
{
  CFileItem* item = ItemOf(addonData, handle);
  // The thumbnail is stored as the art named "thumb", the same name ListItem_Create uses, so
  // either call replaces what the other has set.
  if (item != nullptr && image != nullptr)
    item->SetArt("thumb", image);
}

void CAddonCallbacksGUI::ListItem_SetInfo(void*, GUIHANDLE, const char*) {}

void CAddonCallbacksGUI::ListItem_SetProperty(void* addonData, GUIHANDLE handle, const char* key,
                                              const char* value)
{
  CFileItem* item = ItemOf(addonData, handle);
  // The key is used as given. Window properties are put in lower case first, item properties are
  // not, so the add-on must write an item's key the same way when setting and reading it.
  if (item != nullptr && key != nullptr && value != nullptr)
    item->SetProperty(key, CVariant(value));
}

char* CAddonCallbacksGUI::ListItem_GetProperty(void* addonData, GUIHANDLE handle, const char* key)
{
  CFileItem* item = ItemOf(addonData, handle);
  if (item == nullptr || key == nullptr)
    return nullptr;
  // The stored variant is turned into text whatever its kind, then copied for the add-on.
  return Copy(item->GetProperty(key).asString());
}

void CAddonCallbacksGUI::ListItem_SetPath(void* addonData, GUIHANDLE handle, const char* path)
{
  CFileItem* item = ItemOf(addonData, handle);
  if (item != nullptr && path != nullptr)
    item->SetPath(path);
}

// ----------------------------------------------------------------- rendering --

void CAddonCallbacksGUI::RenderAddon_SetCallbacks(void* addonData, GUIHANDLE handle,
                                                  GUIHANDLE client, GUI_RenderCreate createCB,
                                                  GUI_RenderRender renderCB, GUI_RenderStop stopCB,
                                                  GUI_RenderDirty dirtyCB)
{
  // The handle has to come from Window_GetControl_RenderAddon, as it is read as the proxy and not
  // as the control.
  auto* proxy = ControlOf<CGUIAddonRenderingControl>(addonData, handle);
  if (proxy == nullptr)
    return;
  {
    // The callbacks are in place before the proxy is handed to the control below. In the other
    // order the control could call a proxy that has no functions yet. The block ends this entry's
    // own hold on the lock before InitCallback runs.
    CAddonLock lock;
    proxy->SetCallbacks(client, createCB, renderCB, stopCB, dirtyCB);
  }
  proxy->Control()->InitCallback(proxy);
}

void CAddonCallbacksGUI::RenderAddon_Delete(void* addonData, GUIHANDLE handle)
{
  auto* proxy = ControlOf<CGUIAddonRenderingControl>(addonData, handle);
  if (proxy == nullptr)
    return;
  CAddonLock lock;
  // The proxy is ended through its own Delete and not by a delete expression here. The add-on must
  // treat the handle as gone after this call.
  proxy->Delete();
}

// ------------------------------------------------------------------- sliders --

void CAddonCallbacksGUI::Control_SettingsSlider_SetText(void* addonData, GUIHANDLE handle,
                                                        const char* text)
{
  auto* slider = ControlOf<CGUISettingsSliderControl>(addonData, handle);
  if (slider == nullptr || text == nullptr)
    return;
  // The text is specific to the settings slider; its numbers go through the plain slider entries
  // that follow.
  CScopedLock gui(CGraphicContext::GetInstance());
  slider->SetText(text);
}

void CAddonCallbacksGUI::Control_Slider_SetIntRange(void* addonData, GUIHANDLE handle, int start,
                                                    int end)
{
  if (auto* slider = ControlOf<CGUISliderControl>(addonData, handle))
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    // Changes the integer limits that Control_Slider_SetIntValue later reads. An add-on should set
    // the range first, because a value is limited to the range in force when it is set.
    slider->SetRange(start, end);
  }
}

void CAddonCallbacksGUI::Control_Slider_SetIntValue(void* addonData, GUIHANDLE handle, int value)
{
  if (auto* slider = ControlOf<CGUISliderControl>(addonData, handle))
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    // The value is written to the slider's fields by the common rule, together with the limits
    // read at this moment. The caller holds the graphics lock, so limits and values belong to the
    // same state.
    SetSliderValue(*slider, CGUISliderControl::SLIDER_CONTROL_TYPE_INT, SliderFields::Ints(*slider),
                   value, SliderFields::IntStart(*slider), SliderFields::IntEnd(*slider));
  }
}

int CAddonCallbacksGUI::Control_Slider_GetIntValue(void* addonData, GUIHANDLE handle)
{
  auto* slider = ControlOf<CGUISliderControl>(addonData, handle);
  if (slider == nullptr)
    return 0;
  CScopedLock gui(CGraphicContext::GetInstance());
  return slider->GetIntValue();
}

void CAddonCallbacksGUI::Control_Slider_SetIntInterval(void* addonData, GUIHANDLE handle,
                                                       int interval)
{
  if (auto* slider = ControlOf<CGUISliderControl>(addonData, handle))
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    // The interval goes to the field of the type in force, whatever the entry is called. An
    // interval of 2 given to a float slider is stored as 2.0 in the float field. Since setting a
    // value switches the type, the value should be set before the interval.
    if (SliderFields::Type(*slider) == CGUISliderControl::SLIDER_CONTROL_TYPE_FLOAT)
      SliderFields::FloatInterval(*slider) = static_cast<float>(interval);
    else
      SliderFields::IntInterval(*slider) = interval;
  }
}

void CAddonCallbacksGUI::Control_Slider_SetPercentage(void* addonData, GUIHANDLE handle,
                                                      float percent)
{
  if (auto* slider = ControlOf<CGUISliderControl>(addonData, handle))
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    // The limits are fixed at 0 and 100 here, so a percentage does not depend on the integer or
    // float range. A value of -5 becomes 0, and 120 becomes 100.
    SetSliderValue(*slider, CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE,
                   SliderFields::Percent(*slider), percent, 0.0f, 100.0f);
  }
}

float CAddonCallbacksGUI::Control_Slider_GetPercentage(void* addonData, GUIHANDLE handle)
{
  auto* slider = ControlOf<CGUISliderControl>(addonData, handle);
  if (slider == nullptr)
    return 0.0f;
  CScopedLock gui(CGraphicContext::GetInstance());
  // Reads the first percentage field directly, whatever type is in force. After an integer or
  // float value was set it therefore gives the stored percentage and not one worked out from that
  // value.
  return SliderFields::Percent(*slider)[0];
}

void CAddonCallbacksGUI::Control_Slider_SetFloatRange(void* addonData, GUIHANDLE handle,
                                                      float start, float end)
{
  if (auto* slider = ControlOf<CGUISliderControl>(addonData, handle))
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    // Sets the float limits that Control_Slider_SetFloatValue reads; the integer limits have their
    // own entry.
    slider->SetFloatRange(start, end);
  }
}

void CAddonCallbacksGUI::Control_Slider_SetFloatValue(void* addonData, GUIHANDLE handle,
                                                      float value)
{
  if (auto* slider = ControlOf<CGUISliderControl>(addonData, handle))
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    // Switches the slider to float, so a later interval goes to the float field and
    // Control_Slider_GetFloatValue reads the value written here.
    SetSliderValue(*slider, CGUISliderControl::SLIDER_CONTROL_TYPE_FLOAT,
                   SliderFields::Floats(*slider), value, SliderFields::FloatStart(*slider),
                   SliderFields::FloatEnd(*slider));
  }
}

float CAddonCallbacksGUI::Control_Slider_GetFloatValue(void* addonData, GUIHANDLE handle)
{
  auto* slider = ControlOf<CGUISliderControl>(addonData, handle);
  if (slider == nullptr)
    return 0.0f;
  CScopedLock gui(CGraphicContext::GetInstance());
  // Answers from the field of the type in force: an integer slider standing at 7 gives 7.0, and a
  // slider that is neither float nor integer gives its percentage. With range selection this is
  // the lower of the two values.
  switch (SliderFields::Type(*slider))
  {
    case CGUISliderControl::SLIDER_CONTROL_TYPE_FLOAT:
      return SliderFields::Floats(*slider)[0];
    case CGUISliderControl::SLIDER_CONTROL_TYPE_INT:
      return static_cast<float>(SliderFields::Ints(*slider)[0]);
    default:
      return SliderFields::Percent(*slider)[0];
  }
}

void CAddonCallbacksGUI::Control_Slider_SetFloatInterval(void* addonData, GUIHANDLE handle,
                                                         float interval)
{
  if (auto* slider = ControlOf<CGUISliderControl>(addonData, handle))
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    // The counterpart of the integer interval, with the same choice by type. If the slider is not
    // in float mode the fraction is cut off, so 2.7 is stored as 2.
    if (SliderFields::Type(*slider) == CGUISliderControl::SLIDER_CONTROL_TYPE_FLOAT)
      SliderFields::FloatInterval(*slider) = interval;
    else
      SliderFields::IntInterval(*slider) = static_cast<int>(interval);
  }
}

// ------------------------------------------------------------------- dialogs --

bool CAddonCallbacksGUI::Dialog_Keyboard_ShowAndGetInputWithHead(char* text, unsigned int size,
                                                                 const char* heading,
                                                                 bool allowEmpty, bool hiddenInput,
                                                                 unsigned int autoCloseMs)
{
  if (text == nullptr || heading == nullptr)
    return false;
  // The add-on's buffer is both input and output: its text is what the dialog starts with, so it
  // must be terminated before the call. The dialog works on a std::string, and so its length is
  // not bound by the buffer while the user types.
  std::string value = text;
  const bool ok = CKeyboardDialogs::ShowAndGetInput(value, CVariant(heading), allowEmpty,
                                                    hiddenInput, autoCloseMs);
  // The buffer is written on success alone. After a cancel it still holds the add-on's own text.
  // An input longer than the buffer is cut by CopyBack, and the result is still true.
  if (ok)
    CopyBack(value, text, size);
  return ok;
}

bool CAddonCallbacksGUI::Dialog_Keyboard_ShowAndGetInput(char* text, unsigned int size,
                                                         bool allowEmpty, unsigned int autoCloseMs)
{
  if (text == nullptr)
    return false;
  std::string value = text;
  // The same as the entry with a heading, with empty text in its place and the input shown as
  // typed.
  const bool ok = CKeyboardDialogs::ShowAndGetInput(value, CVariant(""), allowEmpty, false,
                                                    autoCloseMs);
  if (ok)
    CopyBack(value, text, size);
  return ok;
}

bool CAddonCallbacksGUI::Dialog_Keyboard_ShowAndGetNewPasswordWithHead(
    char* text, unsigned int size, const char* heading, bool allowEmpty, unsigned int autoCloseMs)
{
  if (text == nullptr || heading == nullptr)
    return false;
  std::string value = text;
  // Differs from the plain input in that hidden input is always on, so the text does not show on
  // the screen.
  const bool ok = CKeyboardDialogs::ShowAndGetInput(value, CVariant(heading), allowEmpty, true,
                                                    autoCloseMs);
  if (ok)
    CopyBack(value, text, size);
  return ok;
}

bool CAddonCallbacksGUI::Dialog_Keyboard_ShowAndGetNewPassword(char* text, unsigned int size,
                                                               unsigned int autoCloseMs)
{
  if (text == nullptr)
    return false;
  std::string value = text;
  // The heading is passed as a number and not as text; the cast selects the integer form of
  // CVariant. Empty input is not allowed here, and the input is hidden.
  const bool ok = CKeyboardDialogs::ShowAndGetInput(value, CVariant(static_cast<int64_t>(12340)),
                                                    false, true, autoCloseMs);
  if (ok)
    CopyBack(value, text, size);
  return ok;
}

bool CAddonCallbacksGUI::Dialog_Keyboard_ShowAndVerifyNewPasswordWithHead(
    char* text, unsigned int size, const char* heading, bool allowEmpty, unsigned int autoCloseMs)
{
  if (text == nullptr || heading == nullptr)
    return false;
  std::string value = text;
  // Uses the dialog call that asks for confirmation, where the entries above take a single input.
  // The copy back works the same way.
  const bool ok = CKeyboardDialogs::ShowAndConfirmNewPassword(value, CVariant(heading), allowEmpty,
                                                              autoCloseMs);
  if (ok)
    CopyBack(value, text, size);
  return ok;
}

bool CAddonCallbacksGUI::Dialog_Keyboard_ShowAndVerifyNewPassword(char* text, unsigned int size,
                                                                  unsigned int autoCloseMs)
{
  if (text == nullptr)
    return false;
  std::string value = text;
  // The heading is the same number as in Dialog_Keyboard_ShowAndGetNewPassword, and empty input is
  // refused as well.
  const bool ok = CKeyboardDialogs::ShowAndConfirmNewPassword(
      value, CVariant(static_cast<int64_t>(12340)), false, autoCloseMs);
  if (ok)
    CopyBack(value, text, size);
  return ok;
}

int CAddonCallbacksGUI::Dialog_Keyboard_ShowAndVerifyPassword(char* text, unsigned int size,
                                                              const char* heading, int retries,
                                                              unsigned int autoCloseMs)
{
  if (text == nullptr || heading == nullptr)
    return -1;
  std::string value = text;
  // The dialog's result code goes back unchanged, so the add-on can tell the outcomes apart. The
  // text is copied back just for the correct password. A missing argument gives -1 without showing
  // a dialog.
  const int result = CKeyboardDialogs::ShowAndVerifyPassword(value, heading, retries, autoCloseMs);
  if (result == CKeyboardDialogs::PasswordCorrect)
    CopyBack(value, text, size);
  return result;
}

bool CAddonCallbacksGUI::Dialog_Keyboard_ShowAndGetFilter(char* text, unsigned int size,
                                                          bool searching, unsigned int autoCloseMs)
{
  if (text == nullptr)
    return false;
  std::string value = text;
  // The flag tells the dialog whether the text is for searching or for filtering; the text itself
  // is handled as in the other inputs.
  const bool ok = CKeyboardDialogs::ShowAndGetFilterText(value, searching, autoCloseMs);
  if (ok)
    CopyBack(value, text, size);
  return ok;
}

bool CAddonCallbacksGUI::Dialog_Keyboard_SendTextToActiveKeyboard(const char* text,
                                                                  bool closeKeyboard)
{
  if (text == nullptr)
    return false;
  // Passes text to a keyboard that is already open, so no buffer comes back and the result says
  // whether the call succeeded.
  return CKeyboardDialogs::PassTextToActiveKeyboard(text, closeKeyboard);
}

bool CAddonCallbacksGUI::Dialog_Keyboard_IsKeyboardActive()
{
  return CKeyboardDialogs::IsKeyboardShown();
}

bool CAddonCallbacksGUI::Dialog_Numeric_ShowAndVerifyNewPassword(char* text, unsigned int size)
{
  if (text == nullptr)
    return false;
  std::string value = text;
  // The numeric dialogs follow the pattern of the keyboard ones: copy in, run, copy back on
  // success.
  const bool ok = CGUIDialogNumeric::ShowAndVerifyNewPassword(value);
  if (ok)
    CopyBack(value, text, size);
  return ok;
}

int CAddonCallbacksGUI::Dialog_Numeric_ShowAndVerifyPassword(char* text, unsigned int size,
                                                             const char* heading, int retries)
{
  if (text == nullptr || heading == nullptr)
    return -1;
  std::string value = text;
  const int result = CGUIDialogNumeric::ShowAndVerifyPassword(value, heading, retries);
  // Here 0 is the one result that copies the text back, so the result must not be read as a truth
  // value. Null arguments give -1.
  if (result == 0)
    CopyBack(value, text, size);
  return result;
}

bool CAddonCallbacksGUI::Dialog_Numeric_ShowAndVerifyInput(char* text, unsigned int size,
                                                           const char* heading, bool verifyInput)
{
  if (text == nullptr || heading == nullptr)
    return false;
  std::string value = text;
  // verifyInput goes to the dialog unchanged, and the add-on's text is the value it starts from.
  const bool ok = CGUIDialogNumeric::ShowAndVerifyInput(value, heading, verifyInput);
  if (ok)
    CopyBack(value, text, size);
  return ok;
}

namespace
{

SystemTime FromTm(const struct tm& record)
{
  SystemTime time;
  // A struct tm counts years from 1900 and months from 0, while SystemTime uses the full year and
  // months from 1. So tm_year 124 and tm_mon 2 become 2024 and 3.
  time.wYear = static_cast<uint16_t>(record.tm_year + 1900);
  time.wMonth = static_cast<uint16_t>(record.tm_mon + 1);
  time.wDayOfWeek = static_cast<uint16_t>(record.tm_wday);
  time.wDay = static_cast<uint16_t>(record.tm_mday);
  time.wHour = static_cast<uint16_t>(record.tm_hour);
  time.wMinute = static_cast<uint16_t>(record.tm_min);
  time.wSecond = static_cast<uint16_t>(record.tm_sec);
  return time;
}

void ToTm(const SystemTime& time, struct tm& record)
{
  // Undoes the offsets of FromTm: 2024 and 3 become 124 and 2 again.
  record.tm_year = time.wYear - 1900;
  record.tm_mon = time.wMonth - 1;
  record.tm_wday = time.wDayOfWeek;
  record.tm_mday = time.wDay;
  record.tm_hour = time.wHour;
  record.tm_min = time.wMinute;
  record.tm_sec = time.wSecond;
  // A value of -1 lets mktime decide whether summer time applies to this date. A flag left over
  // from the old date could move the hour.
  record.tm_isdst = -1;
  // Called for its effect on the record and not for its result: it works out the weekday and the
  // day of the year from the date and brings fields that are out of range into range.
  mktime(&record);
}

} // namespace

bool CAddonCallbacksGUI::Dialog_Numeric_ShowAndGetTime(struct tm* time, const char* heading)
{
  if (time == nullptr || heading == nullptr)
    return false;
  // The whole record is converted, date included, so the date the add-on passed goes through the
  // dialog call together with the time.
  SystemTime value = FromTm(*time);
  if (!CGUIDialogNumeric::ShowAndGetTime(value, heading))
    return false;
  // The add-on's record is written after the dialog has confirmed; a cancel returns earlier and
  // leaves it unchanged.
  ToTm(value, *time);
  return true;
}

bool CAddonCallbacksGUI::Dialog_Numeric_ShowAndGetDate(struct tm* date, const char* heading)
{
  if (date == nullptr || heading == nullptr)
    return false;
  // As with the time, the complete record goes in and comes back, so the time of day is carried
  // along with the date.
  SystemTime value = FromTm(*date);
  if (!CGUIDialogNumeric::ShowAndGetDate(value, heading))
    return false;
  ToTm(value, *date);
  return true;
}

bool CAddonCallbacksGUI::Dialog_Numeric_ShowAndGetIPAddress(char* text, unsigned int size,
                                                            const char* heading)
{
  if (text == nullptr || heading == nullptr)
    return false;
  std::string value = text;
  // The address is handled as text throughout; its form is left to the dialog.
  const bool ok = CGUIDialogNumeric::ShowAndGetIPAddress(value, heading);
  if (ok)
    CopyBack(value, text, size);
  return ok;
}

bool CAddonCallbacksGUI::Dialog_Numeric_ShowAndGetNumber(char* text, unsigned int size,
                                                         const char* heading,
                                                         unsigned int autoCloseMs)
{
  if (text == nullptr || heading == nullptr)
    return false;
  std::string value = text;
  // The number stays text in the add-on's buffer, so the add-on converts it itself. The buffer
  // must be large enough for the digits and the terminator, or the last digits are cut off.
  const bool ok = CGUIDialogNumeric::ShowAndGetNumber(value, heading, autoCloseMs);
  if (ok)
    CopyBack(value, text, size);
  return ok;
}

bool CAddonCallbacksGUI::Dialog_Numeric_ShowAndGetSeconds(char* text, unsigned int size,
                                                          const char* heading)
{
  if (text == nullptr || heading == nullptr)
    return false;
  std::string value = text;
  // The duration is also passed as text both ways.
  const bool ok = CGUIDialogNumeric::ShowAndGetSeconds(value, heading);
  if (ok)
    CopyBack(value, text, size);
  return ok;
}

bool CAddonCallbacksGUI::Dialog_FileBrowser_ShowAndGetFile(const char* directory, const char* mask,
                                                           const char* heading, char* path,
                                                           unsigned int size, bool useThumbs,
                                                           bool useFileDirectories, bool singleList)
{
  // All four texts are needed. "path" may be empty but not null, since it holds the first choice
  // and receives the result.
  if (directory == nullptr || mask == nullptr || heading == nullptr || path == nullptr)
    return false;
  std::string value = path;
  const bool ok = CGUIDialogFileBrowser::ShowAndGetFile(directory, mask, heading, value, useThumbs,
                                                        useFileDirectories, singleList);
  // A path longer than the buffer is cut and would then name another file, so the add-on should
  // pass a buffer with room for long paths.
  if (ok)
    CopyBack(value, path, size);
  return ok;
}

void CAddonCallbacksGUI::Dialog_OK_ShowAndGetInputSingleText(const char* heading, const char* text)
{
  // Without a heading or a text no dialog is shown. The function returns nothing, so the add-on is
  // not told.
  if (heading == nullptr || text == nullptr)
    return;
  CGUIDialogOK::ShowAndGetInput(CVariant(heading), CVariant(text));
}

void CAddonCallbacksGUI::Dialog_OK_ShowAndGetInputLineText(const char* heading, const char* line0,
                                                           const char* line1, const char* line2)
{
  // Lines that are not wanted must be given as empty text; a null line means that the dialog is
  // not shown at all.
  if (heading == nullptr || line0 == nullptr || line1 == nullptr || line2 == nullptr)
    return;
  CGUIDialogOK::ShowAndGetInput(CVariant(heading), CVariant(line0), CVariant(line1),
                                CVariant(line2));
}

bool CAddonCallbacksGUI::Dialog_YesNo_ShowAndGetInputSingleText(const char* heading,
                                                                const char* text, bool* cancelled,
                                                                const char* noLabel,
                                                                const char* yesLabel)
{
  // "cancelled" is required because it is dereferenced below. It lets the add-on tell a "no" from
  // a cancelled dialog, as both may give false. The button labels may be null and then become
  // empty text.
  if (heading == nullptr || text == nullptr || cancelled == nullptr)
    return false;
  return CGUIDialogYesNo::ShowAndGetInput(CVariant(heading), CVariant(text), *cancelled,
                                          Text(noLabel), Text(yesLabel), 0);
}

bool CAddonCallbacksGUI::Dialog_YesNo_ShowAndGetInputLineText(const char* heading,
                                                              const char* line0, const char* line1,
                                                              const char* line2,
                                                              const char* noLabel,
                                                              const char* yesLabel)
{
  if (heading == nullptr || line0 == nullptr || line1 == nullptr || line2 == nullptr)
    return false;
  // This form has no way to report a cancel, so the add-on gets just yes or not yes.
  return CGUIDialogYesNo::ShowAndGetInput(CVariant(heading), CVariant(line0), CVariant(line1),
                                          CVariant(line2), Text(noLabel), Text(yesLabel));
}

bool CAddonCallbacksGUI::Dialog_YesNo_ShowAndGetInputLineButtonText(
    const char* heading, const char* line0, const char* line1, const char* line2, bool* cancelled,
    const char* noLabel, const char* yesLabel)
{
  if (heading == nullptr || line0 == nullptr || line1 == nullptr || line2 == nullptr ||
      cancelled == nullptr)
    return false;
  // The three-line form with "cancelled", for add-ons that must tell a refusal from a closed
  // dialog.
  return CGUIDialogYesNo::ShowAndGetInput(CVariant(heading), CVariant(line0), CVariant(line1),
                                          CVariant(line2), *cancelled, Text(noLabel),
                                          Text(yesLabel), 0);
}

void CAddonCallbacksGUI::Dialog_TextViewer(const char* heading, const char* text)
{
  if (heading == nullptr || text == nullptr)
    return;
  auto* viewer = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogTextViewer>(
      WindowDialogTextViewer);
  // The viewer is one shared window found by its id. If it is missing, or is not of the expected
  // class, nothing is shown.
  if (viewer == nullptr)
    return;
  // Heading and text are set before Open, so the viewer does not come up with what an earlier call
  // left in it.
  viewer->SetHeading(heading);
  viewer->SetText(text);
  viewer->Open();
}

int CAddonCallbacksGUI::Dialog_Select(const char* heading, const char* entries[], unsigned int size,
                                      int selected)
{
  // A null list is accepted when the size is 0; with a larger size the loop below would read
  // through it.
  if (heading == nullptr || (entries == nullptr && size > 0))
    return -1;
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  if (dialog == nullptr)
    return -1;
  // The dialog is shared with the rest of the application, so entries and choices of an earlier
  // use are cleared first. Without this the returned index would not match the add-on's list.
  dialog->Reset();
  dialog->SetHeading(CVariant(heading));
  // A null entry is added as empty text and not skipped, so that positions in the dialog stay
  // equal to positions in the add-on's array.
  for (unsigned int i = 0; i < size; ++i)
    dialog->Add(entries[i] != nullptr ? entries[i] : "");
  // Preselects an entry from index 1 upwards. With 0 or a negative number nothing is preselected
  // by this function.
  if (selected > 0)
    dialog->SetSelected(selected);
  dialog->Open();
  const std::vector<int>& chosen = dialog->GetSelectedIndices();
  // The first chosen index, or -1 if nothing was chosen. The list is a reference into the shared
  // dialog, so it is read at once and not kept.
  return chosen.empty() ? -1 : chosen.front();
}

} // namespace ADDON
