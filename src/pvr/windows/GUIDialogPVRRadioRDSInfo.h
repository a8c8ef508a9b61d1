#pragma once

#include "gui/engine/GUIDialog.h"

#include <array>
#include <memory>
#include <string>

class CFileItem;

namespace PVR
{
class CPVRRadioRDSInfoTag;

// The RadioText+ pages of the radio channel that plays: a spin chooses the
// page, a text box shows it, and each change of the playing item's tag adds
// new pages and jumps to a page whose text changed. GUI thread.
class CGUIDialogPVRRadioRDSInfo : public CGUIDialog
{
public:
  CGUIDialogPVRRadioRDSInfo();
  ~CGUIDialogPVRRadioRDSInfo() override;

  bool OnMessage(CGUIMessage& message) override;
  std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0) override;
  bool HasListItems() const override { return true; }

  static constexpr int PageCount = 9;

protected:
  void OnInitWindow() override;
  void OnDeinitWindow(int nextWindowID) override;

private:
  struct Page
  {
    bool present = false;
    std::string lastText;
  };

  void Update();
  void ShowPageText(const std::string& text);
  void ShowPanel();
  void AddSpinEntry(int page);

  std::shared_ptr<CFileItem> m_item;
  // Held while open: a channel switch frees the old tag while the dialog
  // may still read it.
  std::shared_ptr<CPVRRadioRDSInfoTag> m_tag;
  bool m_anyPage = false;
  std::array<Page, PageCount> m_pages;
};

} // namespace PVR
