#pragma once

#include "player/video/VideoRenderServices.h"

#include <memory>

class CGUIFont;
class CGUITextLayout;

// The video renderer's subtitle layout over the GUI's text layout.
class CSubtitleTextLayout : public ISubtitleTextLayout
{
public:
  // Loads both subtitle fonts; null when either fails.
  static std::unique_ptr<ISubtitleTextLayout> Create(const std::string& fontPath, int size,
                                                     int style, uint32_t color);
  static void UnloadFonts();

  CSubtitleTextLayout(CGUIFont* font, CGUIFont* borderFont);
  ~CSubtitleTextLayout() override;

  void Update(const std::string& text, float maxWidth) override;
  void GetTextExtent(float& width, float& height) const override;
  void RenderOutlined(float x, float y) override;

private:
  std::unique_ptr<CGUITextLayout> m_layout;
};
