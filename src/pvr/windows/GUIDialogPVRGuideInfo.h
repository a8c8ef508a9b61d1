#pragma once

#include "gui/engine/GUIDialog.h"

#include <memory>

class CFileItem;

namespace PVR
{

// The details of one programme: record it or cancel its timer, switch to
// its channel or play its recording, find similar programmes. The shown
// item is the dialog's own copy, so a guide update that drops the
// programme leaves the dialog showing it. GUI thread.
class CGUIDialogPVRGuideInfo : public CGUIDialog
{
public:
  CGUIDialogPVRGuideInfo();
  ~CGUIDialogPVRGuideInfo() override;

  bool OnMessage(CGUIMessage& message) override;
  std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0) override;
  bool HasListItems() const override { return true; }

  // Copies the programme item to show.
  void SetProgInfo(const CFileItem& item);

protected:
  void OnInitWindow() override;

  bool OnRecordClicked();
  bool OnSwitchClicked(int control);
  bool OnFindClicked();
  bool AddTimerForProgramme();
  bool DeleteTimerOfProgramme(const CFileItem& timer);

  std::shared_ptr<CFileItem> m_item;
};

} // namespace PVR
