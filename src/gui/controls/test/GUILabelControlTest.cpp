/*
 * Checks the text a label control ends up with, its width and the colours of its characters. The
 * fixture supplies a style with known colours, and its helpers run the control through UpdateInfo
 * before reading the result. Colours goes on through Process and Render and hands back the colours
 * of the drawn quads in order. Expected text widths are measured with the test font, so the tests
 * need no fixed letter sizes.
 */
#include "gui/controls/GUILabelControl.h"

#include "gui/controls/test/LabelTestFont.h"
#include "gui/lib/GUIMessage.h"

#include <gtest/gtest.h>

namespace
{

// Three different values, so a quad's colour tells which style colour it was drawn with.
constexpr std::uint32_t kText = 0xFF101010, kDisabled = 0xFF202020, kSelected = 0xFF303030;

class GUILabelControlTest : public LabelFontTest
{
protected:
  CTextStyle Style(std::uint32_t selected = kSelected)
  {
    CTextStyle style;
    style.font = m_font.get();
    style.textColor = CInfoColor(kText);
    style.disabledColor = CInfoColor(kDisabled);
    style.selectedColor = CInfoColor(selected);
    return style;
  }

  std::string Shortened(const std::string& path, float width)
  {
    // The last argument turns path shortening on; the other tests leave it false.
    CGUILabelControl control(1, 2, 0, 0, width, 30, Style(), false, true);
    control.SetLabel(path);
    control.UpdateInfo();
    return control.GetLabelComponent().GetText();
  }

  std::vector<std::uint32_t> Colours(CGUILabelControl& control)
  {
    control.UpdateInfo();
    CDirtyRegionList dirty;
    control.Process(0, dirty);
    return QuadColours(Drawn([&] { control.Render(); }));
  }
};

TEST_F(GUILabelControlTest, TheSetLabelMessageChangesOnlyANewText)
{
  CGUILabelControl control(1, 2, 0, 0, 200, 30, Style(), false, false);
  CGUIMessage message(GuiMsgLabelSet, 1, 2);
  message.SetLabel("Hello");
  EXPECT_TRUE(control.OnMessage(message));
  control.UpdateInfo();
  EXPECT_EQ("Hello", control.GetLabelComponent().GetText());
  EXPECT_EQ("Hello", control.GetDescription());

  CDirtyRegionList dirty;
  // A pass clears the invalidated flag, so the check after the repeated message shows that an
  // equal text is accepted without asking for a redraw.
  control.DoProcess(0, dirty);
  ASSERT_FALSE(control.IsInvalidated());
  EXPECT_TRUE(control.OnMessage(message));
  EXPECT_FALSE(control.IsInvalidated());

  CGUIMessage other(GuiMsgLabelSet, 1, 3);
  other.SetLabel("Other");
  EXPECT_FALSE(control.OnMessage(other));
  EXPECT_EQ("Hello", control.GetDescription());
}

TEST_F(GUILabelControlTest, PathsLoseTheirInnermostFoldersFirst)
{
  const std::string drive = "C:\\Music\\Rock\\Album\\song.mp3";
  const std::string slash = "/home/user/music/song.mp3";
  const float dots = Width(L"...");
  // The drive path gives up Album, then Rock, then Music as the width shrinks. The extra pixel
  // makes sure the wanted text itself fits. A trailing slash is dropped, so user counts as the
  // last name and stays, and a width of 0 leaves the path whole.
  const struct
  {
    std::string path;
    float width;
    std::string shown;
  } cases[] = {
      {drive, 1000, drive},
      {drive, Width(L"C:\\Music\\Rock\\...\\song.mp3") + 1, "C:\\Music\\Rock\\...\\song.mp3"},
      {drive, Width(L"C:\\Music\\...\\...\\song.mp3") + 1, "C:\\Music\\...\\...\\song.mp3"},
      // Never the drive part nor the file name.
      {drive, 10, "C:\\...\\...\\...\\song.mp3"},
      {slash, Width(L"/home/user/.../song.mp3") + 1, "/home/user/.../song.mp3"},
      // A path from the root ends at the first folder instead of wrapping.
      {slash, 10, "/.../.../.../song.mp3"},
      // Folders no longer than the dots are passed over.
      {"/home/ab/music/x.mp3", 10, "/.../ab/.../x.mp3"},
      {"/home/user/", dots, "/.../user"},
      {"C:\\", 1, "C:\\"},
      {"smb://", 1, "smb://"},
      {"no separator at all", 10, "no separator at all"},
      {drive, 0, drive},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.shown, Shortened(c.path, c.width)) << c.path << " at " << c.width;
}

TEST_F(GUILabelControlTest, AutoWidthStaysBetweenTheMinimumAndTheMaximum)
{
  const std::wstring narrow = L"ab";
  const std::wstring wide = L"A rather long text for the label here";
  // If the font changed, these checks would stop the test before a text in the wrong range made it
  // meaningless.
  ASSERT_LT(Width(narrow), 100);
  ASSERT_GT(Width(wide), 300);
  const std::wstring middle = L"About two hundred";
  ASSERT_GT(Width(middle), 100);
  ASSERT_LT(Width(middle), 300);
  for (const auto& [text, width] :
       {std::pair{narrow, 100.0f}, {middle, Width(middle)}, {wide, 300.0f}})
  {
    CGUILabelControl control(1, 2, 0, 0, 300, 30, Style(), false, false);
    control.SetWidthControl(100, false);
    control.SetLabel(std::string(text.begin(), text.end()));
    control.UpdateInfo();
    EXPECT_FLOAT_EQ(width, control.GetWidth()) << std::string(text.begin(), text.end());
  }
}

TEST_F(GUILabelControlTest, HighlightSelectionAndCursorColourTheCharacters)
{
  CGUILabelControl highlight(1, 2, 0, 0, 400, 30, Style(), false, false);
  highlight.SetLabel("abcdef");
  // The end is exclusive: 2 to 4 covers c and d. The selection 1 to 3 below covers b and c
  // likewise, and with a selected colour of 0 it is drawn in 0xFFFF0000.
  highlight.SetHighlight(2, 4);
  EXPECT_EQ((std::vector<std::uint32_t>{kDisabled, kDisabled, kText, kText, kDisabled, kDisabled}),
            Colours(highlight));

  CGUILabelControl selection(1, 2, 0, 0, 400, 30, Style(0), false, false);
  selection.SetLabel("abcdef");
  selection.SetSelection(1, 3);
  EXPECT_EQ((std::vector<std::uint32_t>{kText, 0xFFFF0000, 0xFFFF0000, kText, kText, kText}),
            Colours(selection));

  // The cursor sits after the text once the position is clamped to it.
  CGUILabelControl cursor(1, 2, 0, 0, 400, 30, Style(), false, false);
  cursor.SetCursorPos(10);
  cursor.SetLabel("abc");
  EXPECT_EQ(3, cursor.GetCursorPos());
  cursor.ShowCursor(true);
  EXPECT_EQ((std::vector<std::uint32_t>{kText, kText, kText, 0xFF000000}), Colours(cursor));
  // Colours above was the first update with the cursor shown, so the loop brings the count to 26
  // and the Colours call below makes it 27. By then the blink has hidden the cursor and the last
  // quad is the letter c.
  for (int frame = 2; frame <= 26; ++frame)
    cursor.UpdateInfo();
  EXPECT_EQ(kText, Colours(cursor).back());
}

TEST_F(GUILabelControlTest, ADisabledLabelIsDrawnInTheDisabledColourAndStill)
{
  CGUILabelControl control(1, 2, 0, 0, 40, 30, Style(), false, false);
  control.SetWidthControl(0, true);
  control.SetLabel("A text far too wide for forty pixels");
  control.SetEnabled(false);
  // Scrolling is on and the text is too wide, so sixty frames give a scroll time to begin if the
  // disabled state did not hold it.
  for (int i = 0; i < 60; ++i)
    Colours(control);
  const auto colours = Colours(control);
  ASSERT_FALSE(colours.empty());
  for (std::uint32_t colour : colours)
    EXPECT_EQ(kDisabled, colour);
  EXPECT_EQ(0.0f, control.GetLabelComponent().GetScrollState().position);
}

} // namespace
