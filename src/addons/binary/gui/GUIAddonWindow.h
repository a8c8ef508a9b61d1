#pragma once

#include "addons/binary/AddonInterface.h"
#include "core/Event.h"
#include "windows/GUIMediaWindow.h"

#include <atomic>
#include <memory>
#include <string>

class CFileItem;

namespace ADDON
{

class CAddon;

// A binary add-on's window: a media window loaded from the add-on's skin
// file whose initialisation, focus, click and action events go to the
// add-on's functions, and whose list the add-on fills. Images next to the
// file are found while it loads and renders. Main thread, GUI lock held,
// except where a member says otherwise.
class CGUIAddonWindow : public CGUIMediaWindow
{
public:
  CGUIAddonWindow(int id, const std::string& xmlFile, CAddon* addon);
  ~CGUIAddonWindow() override;

  // Images load while the window processes (dynamic loading) and draws.
  void DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  void FreeResources(bool forceUnload = false) override;
  void AllocResources(bool forceLoad = false) override;

  // ---- what the add-on's entries use ----
  void SetCallbacks(GUIHANDLE client, GUI_OnInit onInit, GUI_OnClick onClick, GUI_OnFocus onFocus,
                    GUI_OnAction onAction);
  // The add-on is gone: nothing is called in its library any more.
  void ForgetAddon();
  CAddon* Addon() const { return m_addon; }

  void AddItem(const std::shared_ptr<CFileItem>& item, int position);
  void RemoveItem(int position);
  void ClearList();
  std::shared_ptr<CFileItem> GetListItem(int position) const;
  int GetListSize() const;
  int GetCurrentListPosition() const;
  void SetCurrentListPosition(int position);
  void SetCoordsRes(const CDisplayResolution& res) { m_skinResolution = res; }
  const CDisplayResolution& CoordsRes() const { return m_skinResolution; }

  int m_windowId;
  int m_oldWindowId = 0;
  bool m_bModal = false;
  bool m_bIsDialog = false;
  CEvent m_actionEvent{true};

protected:
  void SetupShares() override;
  bool OnClick(int item) override;
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;

private:
  std::string MediaFolder() const;

  GUI_OnInit m_onInit = nullptr;
  GUI_OnFocus m_onFocus = nullptr;
  GUI_OnClick m_onClick = nullptr;
  GUI_OnAction m_onAction = nullptr;
  GUIHANDLE m_clientHandle = nullptr;
  CAddon* m_addon;
  std::string m_mediaDir;
};

// The same window shown as a modal dialog that runs the program's frames
// until it is hidden.
class CGUIAddonWindowDialog : public CGUIAddonWindow
{
public:
  CGUIAddonWindowDialog(int id, const std::string& xmlFile, CAddon* addon);
  ~CGUIAddonWindowDialog() override;

  bool OnMessage(CGUIMessage& message) override;
  bool IsDialog() const override { return true; }
  bool IsDialogRunning() const override { return m_bRunning; }
  bool IsModalDialog() const override { return true; }
  bool IsMediaWindow() const override { return false; }
  // On the dialogs' layer, so that one opened from a dialog draws over it.
  void SetDefaults() override;

  // Any thread: gives up every level of the GUI lock it holds, has the main
  // thread show or hide the dialog, and takes the levels back.
  void Show(bool show = true);
  // Main thread: showing returns when the dialog is hidden again.
  void Show_Internal(bool show = true);
  // The add-on is gone while the dialog runs: the dialog deletes itself when
  // its loop ends.
  void DeleteWhenHidden() { m_deleteWhenHidden = true; }

private:
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_deleteWhenHidden{false};
};

} // namespace ADDON
