/*
 * Drives a fade label control through simulated frames and checks which label it shows, when it
 * scrolls and how messages change its list. The fixture builds the control around the font
 * inherited from LabelFontTest, and Run feeds it passes 10 ms apart, so the tests steer time by
 * the ranges they hand over. State carries on from one Run to the next, so the ranges given to one
 * control must follow in rising order. The last test builds its own control around a font file
 * rewritten on the spot.
 */
#include "gui/controls/GUIFadeLabelControl.h"

#include "gui/controls/test/LabelTestFont.h"
#include "gui/lib/GUIMessage.h"

#include <gtest/gtest.h>

namespace
{

class GUIFadeLabelControlTest : public LabelFontTest
{
protected:
  // The style holds a plain pointer into m_font, so the returned control may be used only while
  // the fixture lives. The id 3 is the one the message test addresses.
  CGUIFadeLabelControl Fade(const std::vector<std::string>& labels, int speed = 60,
                            bool scrollOut = false, float width = 200)
  {
    CTextStyle style;
    style.font = m_font.get();
    style.scrollSpeed = speed;
    CGUIFadeLabelControl fade(1, 3, 0, 0, width, 30, style, scrollOut, 0, true, false);
    std::vector<CInfoLabelText> infos;
    for (const std::string& label : labels)
      infos.emplace_back(label);
    fade.SetInfo(infos);
    return fade;
  }

  // Both ends count: Run(fade, 0, 0) is one pass and Run(fade, 0, 490) is fifty. The dirty regions
  // are thrown away after each pass.
  static void Run(CGUIFadeLabelControl& fade, unsigned int from, unsigned int to)
  {
    for (unsigned int time = from; time <= to; time += 10)
    {
      CDirtyRegionList dirty;
      fade.DoProcess(time, dirty);
    }
  }
};

TEST_F(GUIFadeLabelControlTest, LabelsComeInTurnWithAFadeBetween)
{
  CGUIFadeLabelControl fade = Fade({"one", "", "three"});
  Run(fade, 0, 0);
  EXPECT_EQ(0u, fade.GetCurrentLabel());
  EXPECT_EQ("one", fade.GetDescription());
  Run(fade, 10, 100);
  EXPECT_EQ(AnimProcessNormal, fade.GetFadeAnimation().GetProcess()) << "fading out";
  EXPECT_EQ(0u, fade.GetCurrentLabel());
  // Each label fades out over 200 ms and the next comes; the empty one is
  // passed over.
  std::vector<std::string> shown{"one"};
  // Recording a text only when it differs from the last one folds many passes of one label into
  // one entry. At 200 ms a fade, the run to 1100 ms has room for five changes, hence six entries.
  for (unsigned int time = 110; time <= 1100; time += 10)
  {
    Run(fade, time, time);
    const std::string text = fade.GetDescription();
    if (!text.empty() && text != shown.back())
      shown.push_back(text);
  }
  EXPECT_EQ((std::vector<std::string>{"one", "three", "one", "three", "one", "three"}), shown);
}

TEST_F(GUIFadeLabelControlTest, ALongLabelScrollsOutBeforeTheNext)
{
  const std::string text = "A label far too long for the fade label's two hundred pixels";
  CGUIFadeLabelControl fade = Fade({text, "next"}, 600, true);
  Run(fade, 0, 10 * 49);
  EXPECT_EQ(0.0f, fade.GetScrollState().position) << "the 50-pass wait";
  Run(fade, 500, 500 + 10 * 200);
  EXPECT_GT(fade.GetScrollState().position, 0.0f);
  Run(fade, 2510, 8000);
  EXPECT_EQ(1u, fade.GetCurrentLabel());

  // Speed 0 never moves.
  CGUIFadeLabelControl still = Fade({text}, 0);
  Run(still, 0, 3000);
  EXPECT_EQ(0.0f, still.GetScrollState().position);
  EXPECT_EQ(0u, still.GetCurrentLabel());
}

TEST_F(GUIFadeLabelControlTest, MessagesSetAndAddLabels)
{
  CGUIFadeLabelControl fade = Fade({"one", "two"});
  Run(fade, 0, 0);
  CGUIMessage add(GuiMsgLabelAdd, 1, 3);
  add.SetLabel("three");
  EXPECT_TRUE(fade.OnMessage(add));
  EXPECT_EQ(3u, fade.GetLabelCount());
  EXPECT_EQ("one", fade.GetDescription());

  CGUIMessage set(GuiMsgLabelSet, 1, 3);
  set.SetLabel("only");
  EXPECT_TRUE(fade.OnMessage(set));
  EXPECT_EQ(1u, fade.GetLabelCount());
  Run(fade, 10, 10);
  EXPECT_EQ("only", fade.GetDescription());

  CGUIMessage reset(GuiMsgLabelReset, 1, 3);
  EXPECT_TRUE(fade.OnMessage(reset));
  EXPECT_EQ(0u, fade.GetLabelCount());
  EXPECT_EQ("", fade.GetDescription());
  // No expectation follows: the passes over an empty list just have to return.
  Run(fade, 20, 40);
}

} // namespace

// A font whose blank has no width must not divide the separator by zero.
TEST_F(GUIFadeLabelControlTest, AFontWithoutABlankWidthStillScrolls)
{
  testsupport::CTempFolder folder("pemtar-fadefont");
  const std::string path = (folder.Root() / "noblank.ttf").string();
  const std::string script = "import sys\n"
                             "from fontTools.ttLib import TTFont\n"
                             "f = TTFont(sys.argv[1])\n"
                             "f['hmtx']['space'] = (0, 0)\n"
                             "f.save(sys.argv[2])\n";
  ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/python3", "-c", script, fonttest::kSans, path}));
  auto* file = new fonttest::CMemoryFontFile("noblank");
  ASSERT_TRUE(file->Load(path, 20.0f, 1.0f, false));
  CGUIFont font("noblank", 0, 0xFFFFFFFF, 0, 1.0f, 20.0f, file);
  StyledText blank;
  CGUITextLayout::AppendStyled(std::wstring(L" "), 0, blank);
  // Proves that the rewritten font really measures a blank as zero; with a normal blank the checks
  // below would not reach the case.
  ASSERT_EQ(0.0f, font.GetTextWidth(blank));

  CTextStyle style;
  style.font = &font;
  CGUIFadeLabelControl fade(1, 3, 0, 0, 200, 30, style, true, 0, true, false);
  fade.SetInfo({CInfoLabelText("A label far too long for two hundred pixels of fade label")});
  // These are 101 passes, enough to get past the 50-pass wait and start moving.
  Run(fade, 0, 1000);
  // One pixel a blank: at least the control's width of separator.
  EXPECT_EQ(201u, fade.GetScrollState().suffix.size());
  EXPECT_GT(fade.GetScrollState().position, 0.0f);
}
