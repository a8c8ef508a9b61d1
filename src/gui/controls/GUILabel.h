#pragma once

#include "gui/TextStyle.h"
#include "gui/lib/Geometry.h"
#include "rendering/gui/GUITextLayout.h"

#include <cstdint>
#include <string>
#include <vector>

// The marquee state of a scrolling text: the font's scroll state.
using CScrollState = CTextScrollState;

constexpr std::uint32_t FONT_ALIGN_RIGHT = 1;
constexpr std::uint32_t FONT_ALIGN_CENTER_X = 2;
constexpr std::uint32_t FONT_ALIGN_CENTER_Y = 4;
constexpr std::uint32_t FONT_TRUNCATED = 8;
constexpr std::uint32_t FONT_JUSTIFIED = 16;

// The text of a text-showing control: a style, the laid-out text, where it
// is drawn inside the space its owner allows, its colour state and its
// marquee. The owner sets text, space and state every frame and draws it.
// GUI thread, under the GUI lock.
class CGUILabel
{
public:
  enum LabelOverflow : std::uint32_t
  {
    OVER_FLOW_TRUNCATE = 0,
    OVER_FLOW_SCROLL = 1,
    OVER_FLOW_WRAP = 2,
    OVER_FLOW_CLIP = 3,
  };

  enum LabelColorState : std::uint32_t
  {
    COLOR_TEXT = 0,
    COLOR_SELECTED = 1,
    COLOR_FOCUSED = 2,
    COLOR_DISABLED = 3,
    COLOR_INVALID = 4,
  };

  CGUILabel(float posX, float posY, float width, float height, const CTextStyle& labelInfo,
            LabelOverflow overflow = OVER_FLOW_TRUNCATE);

  // True when the layout changed.
  bool SetText(const std::string& label);
  bool SetTextW(const std::wstring& label);
  void SetStyledText(const StyledText& text, const ColorTable& colors);
  // True when the maximum rectangle changed.
  bool SetMaxRect(float x, float y, float w, float h);
  bool SetScrolling(bool scrolling);
  bool SetColor(LabelColorState color);
  void SetInvalid() { m_invalid = true; }
  bool UpdateScroll();
  // Places the text again after a change of style.
  void UpdateRenderRect();
  void Render();
  bool UpdateColors();

  std::uint32_t GetColor() const;
  float GetTextWidth() const { return m_textLayout.GetTextWidth(); }
  std::string GetText() const { return m_textLayout.GetText(); }
  float GetMaxWidth() const;
  const CRect& GetRenderRect() const { return m_renderRect; }
  const CRect& GetMaxRect() const { return m_maxRect; }
  CTextStyle& GetStyle() { return m_label; }
  const CTextStyle& GetStyle() const { return m_label; }
  const CScrollState& GetScrollState() const { return m_scrollInfo; }
  bool IsScrolling() const { return m_scrolling; }
  LabelColorState GetColorState() const { return m_colorState; }

  // Pulls a left label and a right-aligned one on the same line apart;
  // true when it moved their edges.
  static bool CheckAndCorrectOverlap(CGUILabel& label1, CGUILabel& label2);
  static bool ResolveOverlap(CGUILabel& a, CGUILabel& b) { return CheckAndCorrectOverlap(a, b); }

private:
  bool Overflows() const;

  CTextStyle m_label;
  CGUITextLayout m_textLayout;
  bool m_scrolling;
  LabelOverflow m_overflowType;
  CScrollState m_scrollInfo;
  CRect m_renderRect;
  CRect m_maxRect;
  bool m_invalid = true;
  LabelColorState m_colorState = COLOR_TEXT;
};
