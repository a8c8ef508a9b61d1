/*
 * Declares the bridge between a binary add-on and the program's GUI. Register makes one group per
 * call and returns the group's CB_GUILib table; the add-on works through such function pointers,
 * which is why the entries are static. Those taking addonData find their object through Of, then
 * check the window or item handle against the group's own records. Windows are remembered in
 * m_windows, items in m_unowned and m_known. The table belongs to the group, so a table pointer
 * must not be used after Unregister or after a second Register for the same root.
 */
#pragma once

#include "addons/binary/AddonInterface.h"

#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

// This and the types below are only named through pointers and smart pointers here, so
// declarations are enough. Code that creates, calls or deletes one of them needs the full header.
class CFileItem;

namespace ADDON
{

// The root table's class: the one pointer that Register, Unregister and the constructor work from.
class CAddonCallbacks;
class CAddonDllBase;
class CGUIAddonWindow;
class CGUIAddonWindowDialog;

// The GUI group of one add-on: windows from its skin files, their lists and
// controls, rendering proxies and the program's standard dialogs. Entries
// that take addonData answer their failure result at once for a null or
// unregistered one, without a log line. Window handles are checked against
// the windows this group made; item handles against the items it made or
// handed out, so a list never takes an item it cannot own. Texts handed out
// are C-heap copies given back through FreeString. Any thread.
class CAddonCallbacksGUI
{
public:
  // Explicit, so a bare root pointer never turns into a temporary group, whose destructor would
  // then close windows at the end of the expression.
  explicit CAddonCallbacksGUI(CAddonCallbacks* root);
  // Closes the windows the add-on left; they call nothing more in it.
  ~CAddonCallbacksGUI();
  // A group owns its table and keeps raw pointers to its windows. A copy would hold the same
  // window pointers, and both destructors would then try to close them.
  CAddonCallbacksGUI(const CAddonCallbacksGUI&) = delete;
  CAddonCallbacksGUI& operator=(const CAddonCallbacksGUI&) = delete;

  // The pointer is borrowed from m_callbacks: the caller must not free it, and it ends with the
  // group.
  CB_GUILib* GetCallbacks() { return m_callbacks.get(); }
  // Returns the stored plain pointer; ownership does not pass to the caller.
  CAddonDllBase* GetAddon() const { return m_addon; }

  // The registrations of the root table: a new group (the old one goes) and
  // its table, or the group dropped.
  static CB_GUILib* Register(CAddonCallbacks* root);
  // Ends the group and with it the table that Register returned, so the add-on must make no more
  // calls through that table.
  static void Unregister(CAddonCallbacks* root);
  // The group behind a handle; null when none is registered.
  static CAddonCallbacksGUI* Of(void* addonData);
  // The add-on dialog a message's payload names, when a group made it and
  // still has it; null for anything else.
  static CGUIAddonWindowDialog* DialogOf(void* payload);

  // ---- the entries, in table order ----
  static void Lock();
  // Lock and Unlock take no addonData, so they are not tied to one group. Levels are counted per
  // thread, as LockDepth reports: two Lock calls need two Unlock calls on that same thread.
  static void Unlock();
  // The three screen queries take neither addonData nor a window, so the registration check of the
  // other entries does not apply to them.
  static int GetScreenHeight();
  static int GetScreenWidth();
  static int GetVideoResolution();

  // The result is an opaque handle to keep and pass back unchanged: later entries compare it with
  // the entries of m_windows.
  static GUIHANDLE Window_New(void* addonData, const char* xmlFilename, const char* defaultSkin,
                              bool forceFallback, bool asDialog);
  // A modal dialog may still be inside its loop in CGUIAddonWindowDialog::Show_Internal when it is
  // to go. That loop reads members of the window, so such a dialog is deleted by Show_Internal
  // itself, on m_deleteWhenHidden, and not underneath it.
  static void Window_Delete(void* addonData, GUIHANDLE window);
  // The client value comes back as the first argument of each callback. CGUIAddonWindow tests each
  // function for null before the call, so an add-on may leave out those it does not need. A true
  // result from clickCB or actionCB ends the handling of that event; the results of initCB and
  // focusCB are not looked at.
  static void Window_SetCallbacks(void* addonData, GUIHANDLE window, GUIHANDLE client,
                                  GUI_OnInit initCB, GUI_OnClick clickCB, GUI_OnFocus focusCB,
                                  GUI_OnAction actionCB);
  static bool Window_Show(void* addonData, GUIHANDLE window);
  static bool Window_Close(void* addonData, GUIHANDLE window);
  static bool Window_DoModal(void* addonData, GUIHANDLE window);
  static bool Window_SetFocusId(void* addonData, GUIHANDLE window, int controlId);
  static int Window_GetFocusId(void* addonData, GUIHANDLE window);
  static bool SetCoordinateResolution(void* addonData, GUIHANDLE window, int res);
  // The property entries share the checks of OnWindowProperty. Because the key is lower-cased
  // there, "Title" and "title" name the same property, for writing and for reading.
  static void Window_SetProperty(void* addonData, GUIHANDLE window, const char* key,
                                 const char* value);
  static void Window_SetPropertyInt(void* addonData, GUIHANDLE window, const char* key, int value);
  static void Window_SetPropertyBool(void* addonData, GUIHANDLE window, const char* key,
                                     bool value);
  static void Window_SetPropertyDouble(void* addonData, GUIHANDLE window, const char* key,
                                       double value);
  // The text is the caller's own copy: changing it does not change the property, and it must go
  // back through FreeString even after the window is gone.
  static char* Window_GetProperty(void* addonData, GUIHANDLE window, const char* key);
  // A failure is reported in the same type as the value, so the caller cannot tell it from a
  // property that holds that very number. The bool and double readers below share this limit.
  static int Window_GetPropertyInt(void* addonData, GUIHANDLE window, const char* key);
  static bool Window_GetPropertyBool(void* addonData, GUIHANDLE window, const char* key);
  static double Window_GetPropertyDouble(void* addonData, GUIHANDLE window, const char* key);
  static void Window_ClearProperties(void* addonData, GUIHANDLE window);
  static int Window_GetListSize(void* addonData, GUIHANDLE window);
  static void Window_ClearList(void* addonData, GUIHANDLE window);
  // The handle must come from ListItem_Create or from an entry that handed out an item. OwnedItem
  // turns it back into the shared owner, so that the list and the group count references together.
  // CGUIAddonWindow::AddItem explains how positions are read.
  static GUIHANDLE Window_AddItem(void* addonData, GUIHANDLE window, GUIHANDLE item, int position);
  static GUIHANDLE Window_AddStringItem(void* addonData, GUIHANDLE window, const char* label,
                                        int position);
  static void Window_RemoveItem(void* addonData, GUIHANDLE window, int position);
  // The handle does not keep the item alive, since m_known holds only a weak reference. Once the
  // list drops the item and no other owner is left, the handle no longer stands for an item.
  static GUIHANDLE Window_GetListItem(void* addonData, GUIHANDLE window, int position);
  static void Window_SetCurrentListPosition(void* addonData, GUIHANDLE window, int position);
  static int Window_GetCurrentListPosition(void* addonData, GUIHANDLE window);
  static GUIHANDLE Window_GetControl_Spin(void* addonData, GUIHANDLE window, int controlId);
  static GUIHANDLE Window_GetControl_Button(void* addonData, GUIHANDLE window, int controlId);
  static GUIHANDLE Window_GetControl_RadioButton(void* addonData, GUIHANDLE window, int controlId);
  static GUIHANDLE Window_GetControl_Edit(void* addonData, GUIHANDLE window, int controlId);
  static GUIHANDLE Window_GetControl_Progress(void* addonData, GUIHANDLE window, int controlId);
  // Unlike the other look-ups, this one gives out a CGUIAddonRenderingControl, a proxy that the
  // add-on shares with the control. It has to be released with RenderAddon_Delete, exactly once
  // per look-up.
  static GUIHANDLE Window_GetControl_RenderAddon(void* addonData, GUIHANDLE window, int controlId);
  static void Window_SetControlLabel(void* addonData, GUIHANDLE window, int controlId,
                                     const char* label);
  static void Window_MarkDirtyRegion(void* addonData, GUIHANDLE window);

  static void Control_SetVisible(void* addonData, GUIHANDLE control, bool visible);
  static void Control_Spin_SetText(void* addonData, GUIHANDLE control, const char* text);
  static void Control_Spin_Clear(void* addonData, GUIHANDLE control);
  static void Control_Spin_AddLabel(void* addonData, GUIHANDLE control, const char* label,
                                    int value);
  static int Control_Spin_GetValue(void* addonData, GUIHANDLE control);
  static void Control_Spin_SetValue(void* addonData, GUIHANDLE control, int value);
  static void Control_RadioButton_SetText(void* addonData, GUIHANDLE control, const char* text);
  static void Control_RadioButton_SetSelected(void* addonData, GUIHANDLE control, bool selected);
  static bool Control_RadioButton_IsSelected(void* addonData, GUIHANDLE control);
  static void Control_Progress_SetPercentage(void* addonData, GUIHANDLE control, float percent);
  static float Control_Progress_GetPercentage(void* addonData, GUIHANDLE control);
  static void Control_Progress_SetInfo(void* addonData, GUIHANDLE control, int info);
  static int Control_Progress_GetInfo(void* addonData, GUIHANDLE control);
  // The description is a heap copy like the other texts, so it too goes back through FreeString.
  static char* Control_GetDescription(void* addonData, GUIHANDLE control);

  // No list holds the new item yet, so the group keeps it in m_unowned; with only a raw handle
  // outside, it would otherwise be destroyed at once.
  static GUIHANDLE ListItem_Create(void* addonData, const char* label, const char* label2,
                                   const char* iconImage, const char* thumbnailImage,
                                   const char* path);
  static char* ListItem_GetLabel(void* addonData, GUIHANDLE item);
  static void ListItem_SetLabel(void* addonData, GUIHANDLE item, const char* label);
  static char* ListItem_GetLabel2(void* addonData, GUIHANDLE item);
  static void ListItem_SetLabel2(void* addonData, GUIHANDLE item, const char* label);
  static void ListItem_SetIconImage(void* addonData, GUIHANDLE item, const char* image);
  static void ListItem_SetThumbnailImage(void* addonData, GUIHANDLE item, const char* image);
  static void ListItem_SetInfo(void* addonData, GUIHANDLE item, const char* info);
  static void ListItem_SetProperty(void* addonData, GUIHANDLE item, const char* key,
                                   const char* value);
  static char* ListItem_GetProperty(void* addonData, GUIHANDLE item, const char* key);
  static void ListItem_SetPath(void* addonData, GUIHANDLE item, const char* path);

  // The functions are stored in the proxy, which is then handed to its control. Without createCB
  // the proxy's Create fails and nothing is drawn by the add-on; without dirtyCB the proxy counts
  // as dirty each time it is asked.
  static void RenderAddon_SetCallbacks(void* addonData, GUIHANDLE handle, GUIHANDLE client,
                                       GUI_RenderCreate createCB, GUI_RenderRender renderCB,
                                       GUI_RenderStop stopCB, GUI_RenderDirty dirtyCB);
  // Gives up the add-on's share only. If the control has created its side, the proxy lives on
  // until Stop, and the add-on's functions can still be called until then.
  static void RenderAddon_Delete(void* addonData, GUIHANDLE handle);

  // The slider look-ups stand here and not beside the other Window_GetControl entries because the
  // list follows the order of the table.
  static GUIHANDLE Window_GetControl_Slider(void* addonData, GUIHANDLE window, int controlId);
  static GUIHANDLE Window_GetControl_SettingsSlider(void* addonData, GUIHANDLE window,
                                                    int controlId);
  static void Control_SettingsSlider_SetText(void* addonData, GUIHANDLE control, const char* text);
  static void Control_Slider_SetIntRange(void* addonData, GUIHANDLE control, int start, int end);
  static void Control_Slider_SetIntValue(void* addonData, GUIHANDLE control, int value);
  static int Control_Slider_GetIntValue(void* addonData, GUIHANDLE control);
  static void Control_Slider_SetIntInterval(void* addonData, GUIHANDLE control, int interval);
  static void Control_Slider_SetPercentage(void* addonData, GUIHANDLE control, float percent);
  static float Control_Slider_GetPercentage(void* addonData, GUIHANDLE control);
  static void Control_Slider_SetFloatRange(void* addonData, GUIHANDLE control, float start,
                                           float end);
  static void Control_Slider_SetFloatValue(void* addonData, GUIHANDLE control, float value);
  static float Control_Slider_GetFloatValue(void* addonData, GUIHANDLE control);
  static void Control_Slider_SetFloatInterval(void* addonData, GUIHANDLE control, float interval);

  // The dialog entries from here on take no addonData and use no group state. The text buffer
  // belongs to the caller and receives the answer in place; size is needed because a char pointer
  // does not carry its room.
  static bool Dialog_Keyboard_ShowAndGetInputWithHead(char* text, unsigned int size,
                                                      const char* heading, bool allowEmpty,
                                                      bool hiddenInput, unsigned int autoCloseMs);
  static bool Dialog_Keyboard_ShowAndGetInput(char* text, unsigned int size, bool allowEmpty,
                                              unsigned int autoCloseMs);
  static bool Dialog_Keyboard_ShowAndGetNewPasswordWithHead(char* text, unsigned int size,
                                                            const char* heading, bool allowEmpty,
                                                            unsigned int autoCloseMs);
  static bool Dialog_Keyboard_ShowAndGetNewPassword(char* text, unsigned int size,
                                                    unsigned int autoCloseMs);
  static bool Dialog_Keyboard_ShowAndVerifyNewPasswordWithHead(char* text, unsigned int size,
                                                               const char* heading, bool allowEmpty,
                                                               unsigned int autoCloseMs);
  static bool Dialog_Keyboard_ShowAndVerifyNewPassword(char* text, unsigned int size,
                                                       unsigned int autoCloseMs);
  // The result is an int, unlike the bool of the neighbouring entries, so a caller must compare it
  // with values and not test it as a plain success flag.
  static int Dialog_Keyboard_ShowAndVerifyPassword(char* text, unsigned int size,
                                                   const char* heading, int retries,
                                                   unsigned int autoCloseMs);
  static bool Dialog_Keyboard_ShowAndGetFilter(char* text, unsigned int size, bool searching,
                                               unsigned int autoCloseMs);
  static bool Dialog_Keyboard_SendTextToActiveKeyboard(const char* text, bool closeKeyboard);
  static bool Dialog_Keyboard_IsKeyboardActive();
  static bool Dialog_Numeric_ShowAndVerifyNewPassword(char* text, unsigned int size);
  static int Dialog_Numeric_ShowAndVerifyPassword(char* text, unsigned int size,
                                                  const char* heading, int retries);
  static bool Dialog_Numeric_ShowAndVerifyInput(char* text, unsigned int size, const char* heading,
                                                bool verifyInput);
  // The caller owns the struct. By the C standard tm_mon counts from 0 and tm_year from 1900, so
  // tm_mon 2 is March and tm_year 100 is the year 2000.
  static bool Dialog_Numeric_ShowAndGetTime(struct tm* time, const char* heading);
  static bool Dialog_Numeric_ShowAndGetDate(struct tm* date, const char* heading);
  static bool Dialog_Numeric_ShowAndGetIPAddress(char* text, unsigned int size,
                                                 const char* heading);
  static bool Dialog_Numeric_ShowAndGetNumber(char* text, unsigned int size, const char* heading,
                                              unsigned int autoCloseMs);
  static bool Dialog_Numeric_ShowAndGetSeconds(char* text, unsigned int size, const char* heading);
  // Two kinds of text are passed here: directory, mask and heading are only read, while path is
  // the caller's buffer of the given size for the chosen file.
  static bool Dialog_FileBrowser_ShowAndGetFile(const char* directory, const char* mask,
                                                const char* heading, char* path, unsigned int size,
                                                bool useThumbs, bool useFileDirectories,
                                                bool singleList);
  static void Dialog_OK_ShowAndGetInputSingleText(const char* heading, const char* text);
  static void Dialog_OK_ShowAndGetInputLineText(const char* heading, const char* line0,
                                                const char* line1, const char* line2);
  // The bool result has room for yes and no only, so a cancelled dialog is reported apart from it,
  // through the cancelled pointer.
  static bool Dialog_YesNo_ShowAndGetInputSingleText(const char* heading, const char* text,
                                                     bool* cancelled, const char* noLabel,
                                                     const char* yesLabel);
  // This variant has no cancelled pointer, so its caller cannot tell a cancelled dialog from a
  // "no".
  static bool Dialog_YesNo_ShowAndGetInputLineText(const char* heading, const char* line0,
                                                   const char* line1, const char* line2,
                                                   const char* noLabel, const char* yesLabel);
  static bool Dialog_YesNo_ShowAndGetInputLineButtonText(const char* heading, const char* line0,
                                                         const char* line1, const char* line2,
                                                         bool* cancelled, const char* noLabel,
                                                         const char* yesLabel);
  static void Dialog_TextViewer(const char* heading, const char* text);
  // An array parameter is just a pointer in C++, so size must give the number of entries; a larger
  // value would make the reader run past the end.
  static int Dialog_Select(const char* heading, const char* entries[], unsigned int size,
                           int selected);

  // How many levels of the add-on GUI lock the calling thread holds.
  static unsigned LockDepth();

private:
  // Searches by pointer value alone, so a stale or foreign handle is turned away without being
  // dereferenced.
  CGUIAddonWindow* Known(GUIHANDLE window) const;
  // Finds the shared_ptr that already owns the item. Building a new shared_ptr from the raw handle
  // would start a second reference count, and the item would be freed twice.
  std::shared_ptr<CFileItem> OwnedItem(GUIHANDLE item);
  // The counterpart of OwnedItem: notes the item in m_known and gives its raw address as the
  // handle, so that the add-on can pass it back later.
  GUIHANDLE HandOut(const std::shared_ptr<CFileItem>& item);
  // Takes a window out of the group's records, so that Known no longer accepts its handle and the
  // destructor does not close it again.
  void Forget(CGUIAddonWindow* window);
  void LogError(const char* format) const;
  void LogError(const char* format, const std::string& path) const;
  // The checks of every window property entry: a handle and the arguments
  // it needs (else the error line), a window the group made and shows; the
  // key is lower-cased and the use runs under the add-on lock.
  template<typename Result, typename Use>
  static Result OnWindowProperty(void* addonData, GUIHANDLE handle, const char* key,
                                 bool argumentsGiven, const char* error, Result failure, Use use);

  // Held by pointer, so the table's address, which the add-on keeps, is independent of the group's
  // layout.
  std::unique_ptr<CB_GUILib> m_callbacks;
  // A plain pointer that the group does not own.
  CAddonDllBase* m_addon;
  // Mutable, so that const members such as Known can lock it too.
  mutable std::mutex m_lock;
  // Ordered by address and without duplicates; the pointers are compared with handles coming from
  // the add-on.
  std::set<CGUIAddonWindow*> m_windows;
  // Items made by ListItem_Create that no list holds yet, and every item
  // handed to the add-on, so that a list takes a known item's own owner.
  std::unordered_map<CFileItem*, std::shared_ptr<CFileItem>> m_unowned;
  // Weak, so that being known does not keep an item alive. The address alone proves nothing, as
  // memory can be reused for a later item; an expired entry shows that the item it was made for is
  // gone.
  std::unordered_map<CFileItem*, std::weak_ptr<CFileItem>> m_known;
};

} // namespace ADDON
