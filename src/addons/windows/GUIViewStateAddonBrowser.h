#pragma once

#include "windows/GUIViewState.h"

#include <string>

// The addons:// listings in any window: the browser's root entries, listings
// by label with folders among the files, stored per path for the browser.
class CGUIViewStateAddonBrowser : public CGUIViewState
{
public:
  explicit CGUIViewStateAddonBrowser(const CFileItemList& items);

  std::string GetExtensions() override { return std::string(); }
  // Rebuilt on every call: outdated and repository entries come and go with
  // the add-ons.
  MediaSourceList GetSources() override;

protected:
  void SaveViewState() override;
};
