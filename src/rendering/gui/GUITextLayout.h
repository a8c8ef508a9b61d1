#pragma once

#include "core/LiteralMarks.h"
#include "rendering/gui/GUIFont.h"

#include <cstdint>
#include <string>
#include <vector>

// One laid-out line; lineBreak is false when wrapping ended it.
class CTextLine
{
public:
  CTextLine(const StyledText& text, bool lineBreak) : m_text(text), m_lineBreak(lineBreak) {}

  StyledText m_text;
  bool m_lineBreak;
};

// A label's text made ready to draw: formatting tags become style and colour
// bits, the text is split at line breaks, optionally wrapped to a width and
// cut to a height, and right-to-left runs are put in display order.
class CGUITextLayout
{
public:
  CGUITextLayout(CGUIFont* font, bool wrap, float maxHeight = 0.0f, CGUIFont* borderFont = nullptr);
  ~CGUITextLayout() = default;

  // False when the text is the one set last (unless forced); a new width
  // alone lays nothing out again.
  bool Update(const std::string& text, float maxWidth = 0.0f, bool forceUpdate = false,
              bool forceLTRReadingOrder = false);
  bool UpdateWide(const std::wstring& text, float maxWidth = 0.0f, bool forceUpdate = false);
  void SetStyledText(const StyledText& text, const ColorTable& colors, float maxWidth = 0.0f,
                     bool forceLTRReadingOrder = false);
  void Reset();

  void Render(float x, float y, float angle, std::uint32_t color, std::uint32_t shadowColor,
              std::uint32_t alignment, float maxWidth, bool solid = false);
  void RenderScrolling(float x, float y, float angle, std::uint32_t color,
                       std::uint32_t shadowColor, std::uint32_t alignment, float maxWidth,
                       CTextScrollState& scrollState);
  void RenderOutline(float x, float y, std::uint32_t color, std::uint32_t alignment);

  float GetTextWidth() const { return m_textWidth; }
  float GetTextHeight() const { return m_textHeight; }
  void GetTextExtent(float& width, float& height) const
  {
    width = m_textWidth;
    height = m_textHeight;
  }
  float MeasureWideText(const std::wstring& text) const;
  std::size_t GetLineCount() const { return m_lines.size(); }
  // Advances a marquee over the first line; true when it moved.
  bool UpdateScrollinfo(CTextScrollState& scrollState);
  std::string GetText() const;

  // Before a "[", makes it text that opens no tag; dropped when drawn.
  static constexpr wchar_t LiteralMark = LiteralMarks::Wide;
  // The text drawn as it is, every "[" in it marked: for texts from outside
  // (titles from another device) that must not style a label.
  static std::string EscapeMarkup(const std::string& text);
  // The escaped text as it was written, for a peer that reads no marks.
  static std::string UnescapeMarkup(const std::string& text);

  static void ParseMarkup(const std::wstring& text, std::uint32_t defaultStyle,
                          std::uint32_t defaultColor, ColorTable& colors, StyledText& parsedText);
  // Each character as UTF-16 units, ORed with styleAndColor.
  static void AppendStyled(const std::wstring& text, std::uint32_t styleAndColor, StyledText& out);
  static void AppendStyled(const std::string& text, std::uint32_t styleAndColor, StyledText& out);
  static void DrawPlainText(CGUIFont* font, float x, float y, const std::string& text);

protected:
  void UpdateCommon(const std::wstring& text, float maxWidth, bool forceLTRReadingOrder);
  void SplitLines(const StyledText& text, std::vector<CTextLine>& lines) const;
  void WrapLines(const StyledText& text, float maxWidth);
  static void BidiTransform(std::vector<CTextLine>& lines, bool forceLTRReadingOrder);
  void CalcTextExtent();
  // The line limit of the maximum height; 0 without one.
  std::size_t MaxLines() const;

  ColorTable m_colors;
  std::vector<CTextLine> m_lines;
  CGUIFont* m_font;
  CGUIFont* m_borderFont;
  bool m_wrap;
  float m_maxHeight;
  std::uint32_t m_textColor = 0;
  std::string m_lastUtf8Text;
  std::wstring m_lastText;
  bool m_lastUpdateW = false;
  float m_textWidth = 0.0f;
  float m_textHeight = 0.0f;
};
