#pragma once

// A DejaVu Sans font at a 1280 x 720 screen and skin (one skin unit is one
// pixel), measured but drawn into memory; for the label tests.

#include "rendering/gui/test/GUIFontTestSupport.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

class LabelFontTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fonttest::RegisterProtocolsOnce();
    fonttest::SetScreen(1280, 720);
    m_file = new fonttest::CMemoryFontFile();
    ASSERT_TRUE(m_file->Load(fonttest::kSans, 20.0f, 1.0f, false));
    m_font = std::make_unique<CGUIFont>("font13", 0, 0xFFFFFFFF, 0, 1.0f, 20.0f, m_file);
  }

  // Everything drawn between Begin and End, as one batch of glyph quads.
  std::vector<SVertex> Drawn(const std::function<void()>& draw)
  {
    m_file->flushes.clear();
    m_font->Begin();
    draw();
    m_font->End();
    return m_file->flushes.empty() ? std::vector<SVertex>() : m_file->flushes.back().vertices;
  }

  // The colour of each quad, four vertices each.
  static std::vector<std::uint32_t> QuadColours(const std::vector<SVertex>& vertices)
  {
    const auto byte = [](float f) { return static_cast<std::uint32_t>(std::lround(f * 255.0f)); };
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < vertices.size(); i += 4)
      colours.push_back(byte(vertices[i].a) << 24 | byte(vertices[i].r) << 16 |
                        byte(vertices[i].g) << 8 | byte(vertices[i].b));
    return colours;
  }

  float Width(const std::wstring& text) { return m_font->GetTextWidth(fonttest::Styled(text)); }

  fonttest::CMemoryFontFile* m_file = nullptr;
  std::unique_ptr<CGUIFont> m_font;
};
