#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CGUIFontTTFBase;

// One character of laid-out text: the UTF-16 unit in bits 0-15, the index
// into the run's colour table in bits 16-23 and the style bits in 24-31.
using StyledChar = std::uint32_t;
using StyledText = std::vector<StyledChar>;
// 0xAARRGGBB colours; entry 0 is the run's default colour.
using ColorTable = std::vector<std::uint32_t>;

// Font style bits. The first three select glyph variants; the others change
// letter case when the text is laid out.
constexpr std::uint32_t STYLE_NORMAL = 0;
constexpr std::uint32_t STYLE_BOLD = 1;
constexpr std::uint32_t STYLE_ITALICS = 2;
constexpr std::uint32_t STYLE_LIGHT = 4;
constexpr std::uint32_t STYLE_UPPERCASE = 8;
constexpr std::uint32_t STYLE_LOWERCASE = 16;
constexpr std::uint32_t STYLE_CAPITALIZE = 32;
constexpr std::uint32_t FONT_STYLE_MASK = 0xFF;

constexpr std::uint32_t TEXT_ALIGN_LEFT = 0;
constexpr std::uint32_t TEXT_ALIGN_RIGHT = 1;
constexpr std::uint32_t TEXT_ALIGN_CENTER_X = 2;
constexpr std::uint32_t TEXT_ALIGN_CENTER_Y = 4;
constexpr std::uint32_t TEXT_ALIGN_TRUNCATED = 8;
constexpr std::uint32_t TEXT_ALIGN_JUSTIFIED = 16;

// The scroll state a scrolling label keeps between frames. The label
// controls create and reset it; the font reads and advances it.
class CTextScrollState
{
public:
  explicit CTextScrollState(float speed = 0.0f, unsigned int initialWait = 0,
                            float initialPosition = 0.0f);

  // Back to the start for a new text: the widths are measured again.
  void Reset();
  // GUI pixels to move this frame: the speed times a smoothed frame time
  // read from the application's frame clock.
  float PixelsThisFrame();
  float PixelsThisFrame(unsigned int now);

  float position = 0.0f;
  float speed = 0.0f; // pixels per millisecond; the sign is the direction
  unsigned int wait = 0; // frames
  unsigned int initialWait = 0;
  float initialPosition = 0.0f;
  StyledText suffix;
  float textWidth = 0.0f;
  float totalWidth = 0.0f;
  bool widthsValid = false;

private:
  float m_averageFrameTime = 1000.0f / 60.0f;
  std::uint32_t m_lastFrameTime = 0;
};

// A named font of the skin: a shared TrueType font file plus the skin's
// style, colours and line spacing. Sizes are in GUI (skin) pixels.
class CGUIFont
{
public:
  CGUIFont(const std::string& name, std::uint32_t style, std::uint32_t textColor,
           std::uint32_t shadowColor, float lineSpacing, float requestedHeight,
           CGUIFontTTFBase* fontFile);
  virtual ~CGUIFont();
  CGUIFont(const CGUIFont&) = delete;
  CGUIFont& operator=(const CGUIFont&) = delete;

  const std::string& GetFontName() const { return m_name; }
  std::uint32_t GetStyle() const { return m_style; }
  std::uint32_t GetTextColor() const { return m_textColor; }
  std::uint32_t GetShadowColor() const { return m_shadowColor; }
  float GetLineSpacing() const { return m_lineSpacing; }
  float GetRequestedHeight() const { return m_requestedHeight; }
  CGUIFontTTFBase* GetFontFile() const { return m_font; }
  void SetFontFile(CGUIFontTTFBase* fontFile);

  void DrawText(float x, float y, std::uint32_t color, std::uint32_t shadowColor,
                const StyledText& text, std::uint32_t alignment, float maxPixelWidth);
  void DrawText(float x, float y, const ColorTable& colors, std::uint32_t shadowColor,
                const StyledText& text, std::uint32_t alignment, float maxPixelWidth);
  void DrawScrollingText(float x, float y, const ColorTable& colors, std::uint32_t shadowColor,
                         const StyledText& text, std::uint32_t alignment, float maxPixelWidth,
                         CTextScrollState& scrollState);
  // Once per frame; true when the position moved.
  bool UpdateScrollPosition(const StyledText& text, CTextScrollState& scrollState);

  float GetTextWidth(const StyledText& text);
  float GetCharWidth(StyledChar ch);
  float GetTextHeight(int numLines) const;
  float GetTextBaseLine() const;
  float GetLineHeight() const;

  // Brackets many draws of this font so that they share one batch.
  void Begin();
  void End();

protected:
  // Pushes the clip region of the run's box; true when nothing of it is
  // visible (and nothing was pushed).
  bool IsClippedAway(float x, float y, float width, std::uint32_t alignment) const;
  ColorTable RenderColors(const ColorTable& colors) const;
  std::uint32_t ShadowColorFor(std::uint32_t shadowColor) const;
  static ColorTable ShadowTable(const ColorTable& renderColors, std::uint32_t shadowColor);

private:
  std::string m_name;
  std::uint32_t m_style;
  std::uint32_t m_shadowColor;
  std::uint32_t m_textColor;
  float m_lineSpacing;
  float m_requestedHeight;
  CGUIFontTTFBase* m_font;
};
