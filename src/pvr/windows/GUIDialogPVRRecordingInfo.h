#pragma once

#include "gui/engine/GUIDialog.h"

#include <memory>

class CFileItem;

namespace PVR
{

// The details of one recording; its only button closes it. GUI thread.
class CGUIDialogPVRRecordingInfo : public CGUIDialog
{
public:
  CGUIDialogPVRRecordingInfo();
  ~CGUIDialogPVRRecordingInfo() override;

  bool OnMessage(CGUIMessage& message) override;
  std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0) override;
  bool HasListItems() const override { return true; }

  // Copies the recording item to show.
  void SetRecording(const CFileItem& item);

protected:
  void OnInitWindow() override;

private:
  std::shared_ptr<CFileItem> m_item;
};

} // namespace PVR
