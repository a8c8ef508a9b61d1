/*
 * Checks that a settings row places its slider and value text from its own box, and that disabling
 * it reaches both button and value.
 */
#include "gui/controls/GUISettingsSliderControl.h"
#include "gui/controls/test/ValueControlTest.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{

using GUISettingsSliderControlTest = ValueControlTest;

TEST_F(GUISettingsSliderControlTest, TheSettingsRowPlacesItsSliderAndValue)
{
  auto row = std::make_unique<CGUISettingsSliderControl>(
      1, 14, 100, 200, 600, 40, 150, 16, CTextureInfo(), CTextureInfo(), CTextureInfo(),
      CTextureInfo(), CTextureInfo(), Style(10), CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE);
  row->SetText("Volume");
  row->SetPercentage(50);
  row->AllocResources();
  Step(*row);
  // The row ends at 100 + 600 = 700; less the slider's 150 and a gap of 10 this is 540, where the
  // value's area also ends. Vertically 200 + (40 - 16) / 2 = 212.
  EXPECT_FLOAT_EQ(540, row->GetSliderX());
  EXPECT_FLOAT_EQ(212, row->GetSliderY());
  EXPECT_FLOAT_EQ(540, row->GetValueLabel().GetMaxRect().x2);
  EXPECT_EQ("50%", row->GetValueLabel().GetText());
  EXPECT_EQ("Volume 50%", row->GetDescription());
  EXPECT_FLOAT_EQ(600, row->GetWidth()) << "the row is the button";

  row->SetFocus(true);
  row->SetEnabled(false);
  Step(*row);
  EXPECT_TRUE(row->GetButton().IsDisabled());
  EXPECT_EQ(CGUILabel::COLOR_DISABLED, row->GetValueLabel().GetColorState());
}

} // namespace
