/*
 * Loads one font file twice, as the text and as its black border, and gives both to a GUI text
 * layout that draws outlined subtitles. Create makes the fonts and the layout; after that Update
 * sets the text, which can then be measured and drawn. UnloadFonts finds the fonts by the fixed
 * names Create loaded them under.
 */
#include "rendering/gui/SubtitleTextLayout.h"

#include "gui/lib/Resolution.h"
#include "rendering/gui/GUIFont.h"
#include "rendering/gui/GUIFontManager.h"
#include "rendering/gui/GUITextLayout.h"

namespace
{

constexpr const char* SubtitleFont = "__subtitle__";
constexpr const char* SubtitleBorderFont = "__subtitleborder__";

} // namespace

std::unique_ptr<ISubtitleTextLayout>
CSubtitleTextLayout::Create(const std::string& fontPath, int size, int style, uint32_t color)
{
  // Sizes are meant for a PAL frame, whatever the GUI's resolution.
  CDisplayResolution reference(0.0f, 720, 576);
  // The whole reference frame counts as visible, with no margin cut off.
  reference.overscan = {0, 0, 720, 576};
  GUIFontManager& fonts = GUIFontManager::GetInstance();
  CGUIFont* font = fonts.LoadFont(SubtitleFont, fontPath, color, 0, size, style, false, 1.0f, 1.0f,
                                  &reference, true);
  CGUIFont* border = fonts.LoadFont(SubtitleBorderFont, fontPath, 0xFF000000, 0, size, style, true,
                                    1.0f, 1.0f, &reference, true);
  if (font == nullptr || border == nullptr)
    return nullptr;
  return std::make_unique<CSubtitleTextLayout>(font, border);
}

void CSubtitleTextLayout::UnloadFonts()
{
  GUIFontManager::GetInstance().Unload(SubtitleFont);
  GUIFontManager::GetInstance().Unload(SubtitleBorderFont);
}

CSubtitleTextLayout::CSubtitleTextLayout(CGUIFont* font, CGUIFont* borderFont)
    : m_layout(std::make_unique<CGUITextLayout>(font, true, 0.0f, borderFont))
{}

// Defined here, where CGUITextLayout is a complete type, because the unique_ptr has to delete it.
CSubtitleTextLayout::~CSubtitleTextLayout() = default;

void CSubtitleTextLayout::Update(const std::string& text, float maxWidth)
{
  m_layout->Update(text, maxWidth, false, true);
}

void CSubtitleTextLayout::GetTextExtent(float& width, float& height) const
{
  m_layout->GetTextExtent(width, height);
}

// x is the horizontal centre of the text, not its left edge.
void CSubtitleTextLayout::RenderOutlined(float x, float y)
{
  m_layout->RenderOutline(x, y, 0, TEXT_ALIGN_CENTER_X);
}
