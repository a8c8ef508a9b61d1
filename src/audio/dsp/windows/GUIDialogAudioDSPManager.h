#pragma once

#include "gui/engine/GUIDialog.h"
#include "windows/GUIViewControl.h"

#include <memory>
#include <string>

class CFileItem;
class CFileItemList;
class CGUIDialogBusy;

namespace ActiveAE
{

class CActiveAEDSPAddon;
class CActiveAEDSPMode;

// Which modes of the DSP add-ons take part in processing and in which
// order: per mode type the available modes (list 20) and the active ones in
// processing order (list 21), changed by context menu and cursor keys and
// written to the "ADSP" database at once (radio 22) or on request (23).
// GUI thread.
class CGUIDialogAudioDSPManager : public CGUIDialog
{
public:
  static constexpr int ModeTypes = 5;

  CGUIDialogAudioDSPManager();
  ~CGUIDialogAudioDSPManager() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  bool HasListItems() const override { return true; }
  void OnDeinitWindow(int nextWindowID) override;
  void OnWindowUnload() override;
  void OnWindowLoaded() override;
  void OnInitWindow() override;

  // "inputresampling", "preprocessing", ... (any case) to the mode type;
  // -1 for anything else.
  static int ModeTypeFromText(const std::string& text);

protected:
  virtual bool OnPopupMenu(int itemNumber, int listType);
  virtual bool OnContextButton(int itemNumber, int button, int listType);
  virtual bool OnActionMove(const CAction& action);
  virtual bool OnClick(CGUIMessage& message);

  void Update();
  void SaveList();
  bool UpdateDatabase(CGUIDialogBusy* busy);
  void ShowModeType();
  void ClearLists();
  void ClearChangedFlags();
  void RenumberActiveModes();
  std::shared_ptr<CFileItem> CreateModeItem(const std::shared_ptr<CActiveAEDSPMode>& mode,
                                            int menuHookCategory, int* listNumber);
  int helper_GetDialogId(const std::shared_ptr<CActiveAEDSPMode>& mode,
                         const CActiveAEDSPAddon& addon, int menuHookCategory);
  bool OnClickListAvailable(CGUIMessage& message);
  bool OnClickListActive(CGUIMessage& message);
  bool OnClickRadioContinousSaving();
  bool ClearActiveModes();

  CGUIViewControl m_availableViewControl;
  CGUIViewControl m_activeViewControl;
  bool m_bMovingMode = false;
  bool m_bContainsChanges = false;
  bool m_bContinousSaving = true;
  int m_iCurrentType = 2;
  int m_iSelected = 0;
  std::unique_ptr<CFileItemList> m_activeItems[ModeTypes];
  std::unique_ptr<CFileItemList> m_availableItems[ModeTypes];

private:
  CFileItemList& Active() { return *m_activeItems[m_iCurrentType]; }
  CFileItemList& Available() { return *m_availableItems[m_iCurrentType]; }
  bool ValidType() const { return m_iCurrentType >= 0 && m_iCurrentType < ModeTypes; }
  void ShowLists();
  static void SortAscending(CFileItemList& list);
};

} // namespace ActiveAE
