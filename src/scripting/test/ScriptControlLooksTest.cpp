// What scripts cannot read back from their controls: the looks each one
// hands its GUI control, with the defaults and the skin's textures.

#include "core/VRINTinyXML.h"
#include "gui/SkinIncludes.h"
#include "gui/controls/GUIEditControl.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "scripting/lib/Controls.h"
#include "testsupport/ScopedServices.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{
using namespace VRINAddon::vringui;

// Builds the GUI control without a window and moves its ownership to the caller. The script
// control must have its ids first, and afterwards it no longer knows the GUI control, so later
// calls on it do not reach what was built.
template<class G, class C>
std::unique_ptr<G> Build(C& control)
{
  control.iParentId = 13000;
  control.iControlId = 3001;
  std::unique_ptr<CGUIControl> built(control.BuildGuiControl());
  EXPECT_EQ(built.get(), control.pGUIControl);
  // The script control lets go of the pointer here, because the caller's unique_ptr will delete
  // the object.
  control.pGUIControl = nullptr;
  auto* typed = dynamic_cast<G*>(built.get());
  EXPECT_NE(nullptr, typed);
  // Ownership is given up only when the cast worked. Otherwise the built control is deleted on
  // return and the caller gets null.
  if (typed)
    built.release();
  return std::unique_ptr<G>(typed);
}

TEST(ScriptControlLooksTest, ColourTextsAndTheDefaultsReachTheGuiControl)
{
  // The prefix 0x is optional and letter case does not matter. Text that is unreadable, empty or
  // null leaves the colour as it was, which is why each round starts from a recognisable value.
  const struct
  {
    const char* text;
    uint32_t expected;
  } colours[] = {
      {"0xFF00FF00", 0xFF00FF00}, {"FF00FF00", 0xFF00FF00}, {"80aBcDeF", 0x80ABCDEF},
      {"zz", 0x12345678},         {"", 0x12345678},         {nullptr, 0x12345678},
  };
  for (const auto& each : colours)
  {
    uint32_t colour = 0x12345678;
    ParseColor(each.text, colour);
    EXPECT_EQ(each.expected, colour) << (each.text ? each.text : "null");
  }

  ControlLabel plain(10, 20, 200, 30, "x");
  EXPECT_EQ("font13", plain.strFont);
  auto label = Build<CGUILabelControl>(plain);
  ASSERT_TRUE(label);
  const CTextStyle& style = label->GetLabelComponent().GetStyle();
  EXPECT_EQ(0xFFFFFFFFu, static_cast<uint32_t>(style.textColor));
  EXPECT_EQ(0xFFFFFFFFu, static_cast<uint32_t>(style.focusedColor));
  EXPECT_EQ(0x60FFFFFFu, static_cast<uint32_t>(style.disabledColor));

  // "zz" cannot be read as a colour, so the disabled colour keeps its default 0x60FFFFFF. The
  // angle changes sign on its way to the GUI label: 90 arrives as -90.
  ControlLabel given(10, 20, 200, 30, "x", "font30", "0xFF00FF00", "zz", 2, false, 90);
  EXPECT_EQ("font30", given.strFont);
  // The assignment destroys the first label, so the reference taken from it above must not be used
  // from here on.
  label = Build<CGUILabelControl>(given);
  ASSERT_TRUE(label);
  const CTextStyle& givenStyle = label->GetLabelComponent().GetStyle();
  EXPECT_EQ(0xFF00FF00u, static_cast<uint32_t>(givenStyle.textColor));
  EXPECT_EQ(0x60FFFFFFu, static_cast<uint32_t>(givenStyle.disabledColor));
  EXPECT_EQ(2u, givenStyle.align);
  EXPECT_FLOAT_EQ(-90.0f, givenStyle.angle);
}

// Set before the window builds the control: the place is kept, the
// disabling has nothing to act on.
TEST(ScriptControlLooksTest, GeometryBeforeAddingIsBuiltAndEnablingIsNot)
{
  // The constructor's numbers all differ from the ones set below, so a setter whose value got lost
  // would show in the built image.
  ControlImage picture(1, 2, 3, 4, "red.png");
  picture.setPosition(100, 200);
  picture.setWidth(64);
  picture.setHeight(32);
  picture.setEnabled(false);
  picture.setVisible(false);
  auto image = Build<CGUIImage>(picture);
  ASSERT_TRUE(image);
  EXPECT_FLOAT_EQ(100.0f, image->GetXPosition());
  EXPECT_FLOAT_EQ(200.0f, image->GetYPosition());
  EXPECT_FLOAT_EQ(64.0f, image->GetWidth());
  EXPECT_FLOAT_EQ(32.0f, image->GetHeight());
  EXPECT_FALSE(image->IsDisabled());
  EXPECT_EQ("red.png", image->GetFileName());
}

TEST(ScriptControlLooksTest, EditTexturesComeFromTheSkinElseOneFile)
{
  {
    ControlEdit edit(10, 10, 300, 40, "caption");
    // With no skin default to draw on, the focused and unfocused states share one file.
    EXPECT_EQ("button-focus.png", edit.strTextureFocus);
    EXPECT_EQ("button-focus.png", edit.strTextureNoFocus);
    // The final true makes the GUI control a password field. The two textures given replace the
    // default for both states.
    ControlEdit password(10, 10, 300, 40, "caption", nullptr, nullptr, nullptr, 0, "f.png", "n.png",
                         true);
    auto gui = Build<CGUIEditControl>(password);
    ASSERT_TRUE(gui);
    EXPECT_EQ(CGUIEditControl::INPUT_TYPE_PASSWORD, gui->GetInputType());
    EXPECT_EQ("f.png", password.strTextureFocus);
    EXPECT_EQ("n.png", password.strTextureNoFocus);
  }

  // A skin default wins unless it is "-".
  CSkinIncludes includes;
  CVRINTinyXML document;
  ASSERT_TRUE(document.Parse("<includes><default type=\"edit\"><texturefocus>skin-focus.png"
                             "</texturefocus><texturenofocus>-</texturenofocus></default>"
                             "<default type=\"slider\"><textureslidernib>nib.png"
                             "</textureslidernib></default></includes>"));
  ASSERT_TRUE(includes.LoadDefinitions(document.RootElement()));
  testsupport::CScopedServices<GUIWindowManagerServices> services;
  // Skin defaults are looked up when a script control is constructed, as the textures are checked
  // without building anything. The hook therefore has to be in place before the controls below are
  // made.
  services.Update(
      [&](GUIWindowManagerServices& table) { table.getSkinIncludes = [&] { return &includes; }; });
  ControlEdit edit(10, 10, 300, 40, "caption");
  EXPECT_EQ("skin-focus.png", edit.strTextureFocus);
  EXPECT_EQ("button-focus.png", edit.strTextureNoFocus);
  ControlSlider slider(10, 10, 300, 20, nullptr);
  EXPECT_EQ("osd_slider_bg_2.png", slider.strTextureBack);
  // Each texture falls back separately: the skin names only the nib, so the background and the
  // focused nib keep their built-in files.
  EXPECT_EQ("nib.png", slider.strTexture);
  EXPECT_EQ("osd_slider_nib.png", slider.strTextureFoc);
  // The skin document has no entry for this type, so its textures are the built-in ones.
  ControlProgress progress(10, 10, 300, 20, nullptr);
  EXPECT_EQ("progress_back.png", progress.strTextureBg);
  EXPECT_EQ("progress_over.png", progress.strTextureOverlay);
}

} // namespace
