#pragma once

#include "gui/engine/GUIWindow.h"

#include <memory>

class CTestPatternDrawer;

// WindowTestPattern: full-screen calibration patterns for adjusting a display,
// drawn by the test pattern renderer over the overscan area of the current
// resolution. The direction keys step through the five patterns.
class CTestPatternWindow : public CGUIWindow
{
public:
  static constexpr int PatternCount = 5;

  CTestPatternWindow();
  ~CTestPatternWindow() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;

  int GetPattern() const;

private:
  std::unique_ptr<CTestPatternDrawer> m_drawer;
};
