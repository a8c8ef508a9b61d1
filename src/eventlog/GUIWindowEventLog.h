#pragma once

#include "windows/GUIMediaWindow.h"

// Window 10050: the current profile's event log, kept loaded; listed again
// whenever an event is added while it is shown.
class CGUIWindowEventLog : public CGUIMediaWindow
{
public:
  CGUIWindowEventLog();

  bool OnBackAction() override;

protected:
  bool Update(const std::string& path, bool updateFilterPath = true) override;
  std::string GetStartFolder(const std::string& dir) override;
  // An event is nothing to play or open.
  bool OnClick(int item) override;
};
