#pragma once

// A DejaVu Sans font at a 1280 x 720 screen and skin (one skin unit is one
// pixel), measured but drawn into memory; for the label tests.

#include "rendering/gui/test/GUIFontTestSupport.h"

#include <memory>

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

  float Width(const std::wstring& text) { return m_font->GetTextWidth(fonttest::Styled(text)); }

  fonttest::CMemoryFontFile* m_file = nullptr;
  std::unique_ptr<CGUIFont> m_font;
};
