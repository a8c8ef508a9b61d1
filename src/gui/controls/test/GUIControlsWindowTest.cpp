// The controls of this library loaded from a window file through the
// factory and the window manager, drawn at 1920 x 1080 on headless EGL and
// read back. The frame is kept as "controls-window.png" beside the test.
#include "gui/GraphicContext.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIEditControl.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/controls/test/HeadlessScreen.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/lib/GUIMessage.h"
#include "rendering/gui/GUIFontManager.h"
#include "rendering/gui/test/GUIFontTestSupport.h"
#include "testsupport/TextureTestFiles.h"

#include <gtest/gtest.h>

namespace
{

using namespace rendertest;

// Two bases work together here: one brings the window file helpers, the other the headless screen.
// This class adds the font and the plain textures that the window files name, and draws single
// frames for counting pixels.
class GUIControlsWindowTest : public windowtest::WindowTest, protected CHeadlessScreen
{
protected:
  void SetUp() override
  {
    // The base comes first, since the folder and the log have to be ready when the screen is
    // opened with them.
    WindowTest::SetUp();
    RegisterGUIControls();

    // A fatal failure inside a called function ends only that function. The wrapper ends SetUp as
    // well, so no texture or font is loaded without a screen.
    ASSERT_NO_FATAL_FAILURE(OpenScreen(m_folder, m_log));
    // Each texture is 4 x 4 pixels, hence 16 values, of a single colour. Stretched over a control
    // it stays that colour, so an area can be counted pixel by pixel.
    for (const auto& [name, colour] :
         {std::pair{"red.png", kRed}, {"blue.png", kBlue}, {"green.png", kGreen}})
      ASSERT_TRUE(texturetest::WritePng(m_folder.Folder() + "media/" + name, 4, 4,
                                        std::vector<uint32_t>(16, colour)));
    ASSERT_NE(nullptr, GUIFontManager::GetInstance().LoadFont(
                           "font13", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0xFFFFFFFF,
                           0, 40, 0));
  }

  void TearDown() override
  {
    // The order is the reverse of SetUp: the windows go first, as their controls use the fonts,
    // then the fonts, and the screen they were drawn on last.
    WindowTest::TearDown();
    for (int type : {GuiControlFadeLabel, GuiControlMultiSelect})
      CGUIControlFactory::UnregisterCreator(type);
    GUIFontManager::GetInstance().Clear();
    CloseScreen();
  }

  // Draws one whole frame and returns its pixels. The graphics lock is held from processing to
  // reading back, processing comes before rendering so that the layout is current, and the clear
  // to black keeps an earlier frame out of the counts.
  std::vector<uint32_t> Frame(unsigned int time)
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.Process(time);
    manager.FrameMove();
    EXPECT_TRUE(m_rs.BeginRender());
    m_rs.ClearBuffers(kBlack);
    manager.Render();
    manager.AfterRender();
    return m_rs.ReadBackBuffer(0, 0, kWidth, kHeight);
  }
};

// Each control has an area of its own on the screen, so a colour counted inside a rectangle can be
// put down to one control.
TEST_F(GUIControlsWindowTest, EachControlLoadsAndDraws)
{
  // Skin units of 1280 x 720: 1.5 pixels each.
  WriteWindow("Home.xml", R"(<defaultcontrol>3</defaultcontrol><controls>
      <control type="image" id="1"><left>50</left><top>50</top><width>200</width><height>100</height>
        <texture>red.png</texture></control>
      <control type="largeimage" id="2"><left>300</left><top>50</top><width>200</width><height>100</height>
        <texture fallback="green.png">/pictures/none.jpg</texture></control>
      <control type="button" id="3"><left>50</left><top>200</top><width>300</width><height>50</height>
        <texturefocus>blue.png</texturefocus><texturenofocus>red.png</texturenofocus>
        <font>font13</font><textcolor>FFFFFFFF</textcolor><label>Button</label><pulseonselect>false</pulseonselect></control>
      <control type="label" id="4"><left>50</left><top>300</top><width>400</width><height>40</height>
        <font>font13</font><textcolor>FFFFFFFF</textcolor><label>A label</label></control>
      <control type="fadelabel" id="5"><left>50</left><top>380</top><width>400</width><height>40</height>
        <font>font13</font><textcolor>FF00FF00</textcolor><label>Fading</label></control>
      <control type="multiselect" id="6"><left>50</left><top>460</top><width>600</width><height>40</height>
        <font>font13</font><textcolor>FFFFFFFF</textcolor>
        <label>Pick [ONCLICK Info]one[/ONCLICK] or [ONCLICK Back]two[/ONCLICK]</label></control>
    </controls>)");
  CGUIWindow* window = OpenHome();
  ASSERT_NE(nullptr, window);
  // The large image reports the same type as the plain image. Control 6 is only checked for being
  // there.
  ASSERT_NO_FATAL_FAILURE(ExpectControlTypes(*window, {{1, GuiControlImage},
                                                       {2, GuiControlImage},
                                                       {3, GuiControlButton},
                                                       {4, GuiControlLabel},
                                                       {5, GuiControlFadeLabel}}));
  ASSERT_NE(nullptr, window->GetControl(6));

  std::vector<uint32_t> pixels;
  // Five frames 16 apart let the controls settle; only the pixels of the last one are kept.
  for (unsigned int time = 0; time < 5; ++time)
    pixels = Frame(time * 16);
  // A fatal check, since the counts below take the buffer to hold a full screen.
  ASSERT_EQ(static_cast<size_t>(kWidth * kHeight), pixels.size());
  texturetest::WritePng("controls-window.png", kWidth, kHeight, pixels);

  // In pixels the image covers 75 to 375 across and 75 to 225 down. One pixel is left out on each
  // side, where the edge may be blended, which leaves 298 x 148 that must all be red.
  EXPECT_EQ(298 * 148, Count(pixels, CRect(76, 76, 374, 224), kRed)) << "image";
  // The strip from 230 to 290 lies between the end of the image at 225 and the start of the button
  // at 300.
  EXPECT_EQ(0, Count(pixels, CRect(70, 230, 380, 290), kRed)) << "nothing below the image";
  // Without the large-texture manager the large picture fails; its fallback
  // is taken (it draws once it comes from the skin's texture bundle).
  EXPECT_EQ("green.png", window->GetControl(2)->GetDescription());
  // The button is 300 x 50 units, so 450 x 75 pixels. It is the default control and shows its blue
  // focus texture; half the area is enough, because the text covers part of it.
  EXPECT_GT(Count(pixels, CRect(75, 300, 525, 375), kBlue), 450 * 75 / 2) << "focused button";
  // Only pixels of the full text colour count, not the smoothed edges of the glyphs, so the limits
  // for text are low and merely show that something was written.
  EXPECT_GT(Count(pixels, CRect(75, 300, 525, 375), 0xFFFFFFFF), 50) << "button text";
  EXPECT_GT(Count(pixels, CRect(75, 450, 675, 510), 0xFFFFFFFF), 50) << "label text";
  // The same label rectangle from x 400 on is empty, so the short text sits at the left and is not
  // stretched over the width.
  EXPECT_EQ(0, Count(pixels, CRect(400, 450, 675, 510), 0xFFFFFFFF)) << "short label";
  EXPECT_GT(Count(pixels, CRect(75, 570, 675, 630), kGreen), 50) << "fade label text";
  EXPECT_GT(Count(pixels, CRect(75, 690, 975, 750), 0xFFFFFFFF), 50) << "multiselect text";
}

// The second field is the default control, which keeps the first out of focus, as its hint
// requires.
TEST_F(GUIControlsWindowTest, EditFieldsLoadWithTheirSettings)
{
  WriteWindow("Home.xml", R"(<defaultcontrol>2</defaultcontrol><controls>
      <control type="edit" id="1"><left>50</left><top>50</top><width>600</width><height>50</height>
        <font>font13</font><textcolor>FFFFFFFF</textcolor><label>Name</label>
        <hinttext>Type a name</hinttext><ontextchange>SetFocus(2)</ontextchange></control>
      <control type="edit" id="2"><left>50</left><top>150</top><width>600</width><height>50</height>
        <font>font13</font><textcolor>FFFFFFFF</textcolor><password>true</password></control>
    </controls>)");
  CGUIWindow* window = OpenHome();
  ASSERT_NE(nullptr, window);
  // The cast shows that the factory made the edit class itself, and the failure prints the log,
  // where a loading error would be found.
  auto* name = dynamic_cast<CGUIEditControl*>(window->GetControl(1));
  auto* password = dynamic_cast<CGUIEditControl*>(window->GetControl(2));
  ASSERT_NE(nullptr, name) << m_log.Text();
  ASSERT_NE(nullptr, password);
  EXPECT_EQ(GuiControlEdit, name->GetControlType());
  EXPECT_EQ(CGUIEditControl::INPUT_TYPE_TEXT, name->GetInputType());
  EXPECT_EQ(CGUIEditControl::INPUT_TYPE_PASSWORD, password->GetInputType());
  EXPECT_EQ("Name", name->GetDescription());

  // Six letters, so six stars are expected below; the stars cover few pixels, hence the lower
  // limit of 20.
  password->SetLabel2("secret");
  std::vector<uint32_t> pixels;
  for (unsigned int time = 0; time < 3; ++time)
    pixels = Frame(time * 16);
  // The empty field out of focus shows its hint; the password its stars.
  EXPECT_EQ("Type a name", name->GetLabel2Component().GetText());
  EXPECT_EQ(L"******", password->GetDisplayedText());
  EXPECT_GT(Count(pixels, CRect(75, 75, 975, 150), 0xFFFFFFFF), 50) << "caption and hint";
  EXPECT_GT(Count(pixels, CRect(75, 225, 975, 300), 0xFFFFFFFF), 20) << "stars";
}

TEST_F(GUIControlsWindowTest, LabelsLayOutAgainWhenTheWindowChangesShape)
{
  WriteWindow("Home.xml", R"(<controls>
      <control type="label" id="1"><left>100</left><top>100</top><width>1000</width><height>60</height>
        <font>font13</font><align>right</align><label>Wednesday, 30 December 2026</label></control>
    </controls>)");
  CGUIWindow* window = OpenHome();
  ASSERT_NE(nullptr, window);
  auto* label = dynamic_cast<CGUILabelControl*>(window->GetControl(1));
  ASSERT_NE(nullptr, label);
  // The first frame lays the text out with the font of the full-size screen. Without it there
  // would be no old layout for the switch to replace.
  Frame(0);

  // A window dragged to another shape: the program's own switch to the
  // windowed mode, whose broadcast reloads the fonts and reaches the windows.
  CGUIWindowManager::GetInstance().AddMsgTarget(&GUIFontManager::GetInstance());
  // The graphics context reaches the windows through this table. Here its notice becomes a message
  // of the window manager, which also reaches the font manager added as a target above.
  m_contextServices->Update([](GraphicContextServices& table) {
    table.notifyAllWindows = [](int param1) {
      CGUIWindowManager::GetInstance().SendMessage(GuiMsgNotifyAll, 0, 0, param1);
    };
  });
  // 900 x 600 is 3:2 and the skin 16:9, so the scale differs by direction: 900 / 1280 is about
  // 0.70 across, 600 / 720 about 0.83 down. A text width taken before the switch no longer fits.
  CDisplayResolution windowed(0.0f, 900, 600, "Windowed");
  windowed.overscan = {0, 0, 900, 600};
  // The switch names the mode only by its index, so the new size has to be stored under that index
  // first.
  CDisplaySettings::Get().SetResolutionInfo(ResWindow, windowed);
  CGraphicContext::GetInstance().SetVideoResolutionInternal(ResWindow, true);
  Frame(16);

  // The text is measured with the font it is now drawn with, so that its
  // region covers every glyph.
  CGUIFont* font = GUIFontManager::GetInstance().GetFont("font13");
  ASSERT_NE(nullptr, font);
  // The reference width must be measured under the scaling the label is drawn with, so the
  // window's skin resolution is set again before asking the font.
  CGraphicContext::GetInstance().SetScalingResolution(window->GetSkinResolution(), true);
  const float width = font->GetTextWidth(fonttest::Styled(L"Wednesday, 30 December 2026"));
  EXPECT_NEAR(width, label->GetLabelComponent().GetTextWidth(), 0.01f);
  // The text is aligned right in a label from 100 to 1100, so its left edge is 1100 less its
  // width. A stale width would move this edge.
  EXPECT_NEAR(1100 - width, label->GetLabelComponent().GetRenderRect().x1, 0.01f);
}

} // namespace
