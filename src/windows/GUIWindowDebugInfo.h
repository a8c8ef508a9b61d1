#pragma once

#include "gui/engine/GUIDialog.h"

#include <memory>
#include <string>

class CGUITextLayout;

// Window 98: a few lines of diagnostics over everything at the most verbose
// log level (log file, memory, frame rate, processor use) and in a
// debugging skin (window, mouse position, focused control). It moves a
// little every few seconds so its text does not stay on the same pixels.
class CGUIWindowDebugInfo : public CGUIDialog
{
public:
  CGUIWindowDebugInfo();
  ~CGUIWindowDebugInfo() override;

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnMessage(CGUIMessage& message) override;
  void UpdateDialogVisibility() override;

  // The text of the last frame.
  const std::string& GetText() const { return m_text; }

  // The free and total memory of /proc/meminfo in KB; false without it.
  static bool ReadMemory(const std::string& meminfo, unsigned long long& available,
                         unsigned long long& total);
  // The offsets after a frame at now whose previous shift was at last
  // (seconds); true when they changed.
  static bool Shift(long long now, long long& last, float& x, float& y);

private:
  std::unique_ptr<CGUITextLayout> m_layout;
  std::string m_text;
};
