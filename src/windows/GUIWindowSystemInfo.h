#pragma once

#include "gui/engine/GUIWindow.h"

#include <string>
#include <vector>

// Window 10007: one page of system information at a time, chosen by the
// focused section button (94 to 99); the lines are read again from the info
// manager every frame, so changing values stay current.
class CGUIWindowSystemInfo : public CGUIWindow
{
public:
  CGUIWindowSystemInfo();
  ~CGUIWindowSystemInfo() override;

  bool OnMessage(CGUIMessage& message) override;
  void FrameMove() override;

  int GetSection() const { return m_section; }

private:
  void ClearInfoLines();
  void SetInfoLine(int control, const char* format, int stringId, int info);
  void SetLabel(int control, const std::string& text);

  int m_section = 95;
  std::vector<std::string> m_diskUsage;
};
