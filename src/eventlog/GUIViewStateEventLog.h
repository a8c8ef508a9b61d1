#pragma once

#include "windows/GUIViewState.h"

// The event log's listing: newest first by default, by date or by name,
// without a parent item, remembered per path for the event log window.
class CGUIViewStateEventLog : public CGUIViewState
{
public:
  explicit CGUIViewStateEventLog(const CFileItemList& items);

  bool HideParentDirItems() override { return true; }
  std::string GetExtensions() override { return std::string(); }

protected:
  void SaveViewState() override;
};
