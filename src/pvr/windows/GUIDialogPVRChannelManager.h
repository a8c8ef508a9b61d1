#pragma once

#include "gui/engine/GUIDialog.h"
#include "windows/GUIViewControl.h"

#include <memory>
#include <string>
#include <vector>

class CFileItem;
class CFileItemList;
class CGUIMessage;
class CVariant;

namespace PVR
{
class CPVRChannelGroup;
class CPVRClient;

// The channels of one kind edited at once: active, name, logo, guide use,
// lock and order. The edits live in a private list of entries, one per
// channel of the all-channels group, and reach the channels only when the
// user saves. GUI thread.
class CGUIDialogPVRChannelManager : public CGUIDialog
{
public:
  CGUIDialogPVRChannelManager();
  ~CGUIDialogPVRChannelManager() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  bool HasListItems() const override { return true; }
  std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0) override;

  // Read by the tests: the entries as the dialog holds them.
  const CFileItemList& Entries() const { return *m_channelItems; }
  int SelectedIndex() const { return m_iSelected; }
  bool IsRadio() const { return m_bIsRadio; }
  bool InMoveMode() const { return m_bMovingMode; }
  bool HasUnsavedChanges() const { return m_bContainsChanges; }

protected:
  void OnDeinitWindow(int nextWindowID) override;
  void OnWindowUnload() override;
  void OnWindowLoaded() override;
  void OnInitWindow() override;

  virtual bool ShowChannelMenu(int index);
  virtual bool HandleChannelMenuChoice(int index, int button);
  virtual bool HandleMoveAction(const CAction& action);
  virtual bool DispatchClick(const CGUIMessage& message);
  virtual bool OnChannelListClicked(const CGUIMessage& message);
  virtual bool OnOkClicked(const CGUIMessage& message);
  virtual bool OnApplyClicked(const CGUIMessage& message);
  virtual bool OnCancelClicked(const CGUIMessage& message);
  virtual bool OnRadioTvClicked(const CGUIMessage& message);
  virtual bool OnActiveToggled(const CGUIMessage& message);
  virtual bool OnParentalLockToggled(const CGUIMessage& message);
  virtual bool OnNameEdited(const CGUIMessage& message);
  virtual bool OnLogoClicked(const CGUIMessage& message);
  virtual bool OnUseEpgToggled(const CGUIMessage& message);
  virtual bool OnEpgSourceClicked(const CGUIMessage& message);
  virtual bool OnGroupManagerClicked(const CGUIMessage& message);
  virtual bool OnNewChannelClicked(const CGUIMessage& message);
  virtual bool StoreChannel(const CFileItem& item, CPVRChannelGroup& group, int& number);
  virtual void ClearChangedMarks();

  void ShowSelectedChannel(int index);
  void LoadChannels();
  void RenameOnClient(const CFileItem& item);
  void SaveChannels();
  void RefreshNumbers();

  std::shared_ptr<CFileItem> Entry(int index) const;
  // Sets one property of an entry and marks it, and the list, as changed.
  void MarkChanged(CFileItem& entry, const std::string& property, const CVariant& value);

  bool m_bIsRadio = false;
  bool m_bMovingMode = false;
  bool m_bContainsChanges = false;
  bool m_bAllowNewChannel = false;
  int m_iSelected = 0;
  std::unique_ptr<CFileItemList> m_channelItems;
  CGUIViewControl m_viewControl;
  std::vector<std::shared_ptr<CPVRClient>> m_clientsWithSettingsList;

private:
  // The state of a radio button of this dialog.
  bool IsSelected(int controlId);
  void SetSelected(int controlId, bool selected);
  void Rebind();
};

} // namespace PVR
