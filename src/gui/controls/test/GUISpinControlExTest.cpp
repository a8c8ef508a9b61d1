/*
 * Checks a spin control that is drawn as a full-width row, with a button for the name, the value
 * text and the arrows at the right end. Row builds it with one value too long to fit, and a Step
 * lays it out before positions are read. The control's own position and width are those of the
 * row, so the arrows are measured through their textures.
 */
#include "gui/controls/GUISpinControlEx.h"
#include "gui/controls/test/ValueControlTest.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{

CTextureInfo Named(const std::string& name)
{
  CTextureInfo info;
  info.filename = name;
  return info;
}

class GUISpinControlExTest : public ValueControlTest
{
protected:
  std::unique_ptr<CGUISpinControlEx> Row(float spinPosX = 0)
  {
    auto row = std::make_unique<CGUISpinControlEx>(
        1, 12, 100, 200, 600, 40, 16, 16, Style(10), CTextureInfo(), CTextureInfo(), Named("up"),
        Named("down"), Named("up-focus"), Named("down-focus"), Named("up-disabled"),
        Named("down-disabled"), Style(10), CGUISpinControl::SPIN_CONTROL_TYPE_TEXT);
    row->SetSpinPosition(spinPosX);
    row->SetText("Audio output");
    row->AddLabel("A very long name of an output device that does not fit", 0);
    row->AddLabel("HDMI", 1);
    row->AllocResources();
    Step(*row);
    return row;
  }
};

TEST_F(GUISpinControlExTest, TheSpinSitsInTheRightEndOfTheRow)
{
  // The row ends at 100 + 600 = 700. With a spin position of 0 the up arrow ends 10 short of that,
  // with 30 it ends 30 short. Vertically 200 + (40 - 16) / 2 = 212.
  const struct
  {
    float spinPosX, upRight;
  } cases[] = {{0, 690}, {30, 670}};
  for (const auto& c : cases)
  {
    auto row = Row(c.spinPosX);
    EXPECT_FLOAT_EQ(c.upRight, row->GetTextureUp().GetXPosition() + row->GetTextureUp().GetWidth());
    EXPECT_FLOAT_EQ(212, row->GetTextureUp().GetYPosition()) << "centred in the row";
    EXPECT_FLOAT_EQ(100, row->GetXPosition()) << "the row is the button";
    EXPECT_FLOAT_EQ(600, row->GetWidth());
  }

  // Moving the row places the spin again on the next pass.
  auto row = Row();
  row->SetPosition(0, 0);
  Step(*row);
  EXPECT_FLOAT_EQ(590, row->GetTextureUp().GetXPosition() + row->GetTextureUp().GetWidth());
}

TEST_F(GUISpinControlExTest, TheValueKeepsClearOfTheNameAndScrollsWithFocus)
{
  auto row = Row();
  row->SetFocus(true);
  Step(*row);
  row->Render();
  const CGUILabel& value = row->GetLabelComponent();
  const float nameRight = row->GetButton().GetLabelComponent().GetRenderRect().x2;
  // The value gets what is left between the name and the spin: it starts 10 after the name's drawn
  // text and ends 5 before the arrows. The long label does not fit in there, so it scrolls.
  EXPECT_FLOAT_EQ(nameRight + 10, value.GetMaxRect().x1);
  EXPECT_FLOAT_EQ(row->GetSpinX() - 5, value.GetMaxRect().x2);
  EXPECT_TRUE(value.IsScrolling());
  // The mask leaves just the horizontal alignment bits, so other flags in the style do not matter.
  EXPECT_EQ(FONT_ALIGN_RIGHT, value.GetStyle().align & (FONT_ALIGN_RIGHT | FONT_ALIGN_CENTER_X));
  EXPECT_EQ("Audio output (A very long name of an output device that does not fit)",
            row->GetDescription());
}

TEST_F(GUISpinControlExTest, ADisabledRowLooksDisabled)
{
  auto row = Row();
  row->SetEnabled(false);
  Step(*row);
  row->Render();
  EXPECT_TRUE(row->GetButton().IsDisabled());
  EXPECT_EQ(CGUILabel::COLOR_DISABLED, row->GetLabelComponent().GetColorState());
  EXPECT_EQ("up-disabled", row->GetDrawnArrows().first->GetFileName());
}

} // namespace
