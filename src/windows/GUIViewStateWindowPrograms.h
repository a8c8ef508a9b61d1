#pragma once

#include "windows/GUIViewState.h"

// The programs window's listings: by label, their view and sort kept per
// folder and as the "programs" default.
class CGUIViewStateWindowPrograms : public CGUIViewState
{
public:
  explicit CGUIViewStateWindowPrograms(const CFileItemList& items);

  std::string GetSourceType() override { return "programs"; }
  std::string GetExtensions() override;
  MediaSourceList GetSources() override;

protected:
  void SaveViewState() override;
};
