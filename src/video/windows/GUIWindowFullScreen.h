#pragma once

#include "gui/GUIInfoBool.h"
#include "gui/engine/GUIWindow.h"

#include <cstdint>

// The window over video playing full screen: the render manager draws the
// video under the skin's controls, three label rows tell codec, view-mode
// and time-code details, and the keys that make sense during playback
// open the on-screen display, type a time to jump to or cycle the view mode.
class CGUIWindowFullScreen : public CGUIWindow
{
public:
  CGUIWindowFullScreen();
  ~CGUIWindowFullScreen() override;

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  void RenderEx() override;
  bool OnAction(const CAction& action) override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool OnMessage(CGUIMessage& message) override;
  void FrameMove() override;
  void ClearBackground() override;

  // Time-code entry: kind 0 absolute, 1 relative; direction 0 forward, 1 back.
  void EnterTimeCodeDigit(int actionId);
  double GetTimeCodeSeconds() const;
  void SeekToTimeCode(int kind, int direction);
  int GetTimeCodeCount() const { return m_timeCodeCount; }
  bool IsTimeCodeShown() const { return m_timeCodeShown; }
  bool IsViewModeInfoShown() const { return m_showViewModeInfo; }

protected:
  void OnWindowLoaded() override;

private:
  void ToggleOSD();
  void TriggerOSD();
  void SetLabel(int control, const std::string& text);
  void SetVisible(int control, bool visible);
  void WriteCodecRows();
  void WriteViewModeRows();
  void WriteTimeCodeRow();

  bool m_showViewModeInfo = false;
  uint32_t m_viewModeInfoStart = 0;
  CGUIInfoBool m_showCodec;
  bool m_showCurrentTime = false;
  bool m_timeCodeShown = false;
  uint32_t m_timeCodeStart = 0;
  int m_timeCodeDigits[6] = {};
  int m_timeCodeCount = 0;
};
