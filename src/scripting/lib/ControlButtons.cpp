/*
 * Keeps the script-side state of three clickable controls and turns it into GUI controls.
 * Constructors only fill fields: geometry, image names, font name, colours and text.
 * BuildGuiControl later creates the GUI object from those fields and records it in pGUIControl.
 * The label and colour setters write the fields first, then take the GUI lock and repeat the
 * change on the live control if there is one, so a change made before the control is built is
 * picked up by BuildGuiControl. Selection is different: it has no field here and is read and
 * written on the live control alone.
 */
#include "scripting/lib/ControlButtons.h"

#include "gui/TextStyle.h"
#include "gui/TextureInfo.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUICheckMarkControl.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "rendering/gui/GUIFontManager.h"
#include "scripting/lib/Controls.h"
#include "scripting/lib/GuiLockGuard.h"

namespace VRINAddon::vringui
{
namespace
{
// Fills in the file name alone; the other texture settings keep the defaults of CTextureInfo.
CTextureInfo Texture(const std::string& file)
{
  CTextureInfo texture;
  texture.filename = file;
  return texture;
}

float F(int value)
{
  return static_cast<float>(value);
}

// Null alone selects the fallback. An empty string counts as given and is kept, so a font of ""
// does not turn into "font13".
std::string TextOr(const char* text, const char* fallback)
{
  return text ? std::string(text) : std::string(fallback);
}

// Narrows the script's long values to the int fields of the wrapper. It touches no GUI object, so
// a caller that wants a live control moved has to pass the new values on itself, as
// setRadioDimension does.
void Place(Control& control, long x, long y, long width, long height)
{
  control.dwPosX = static_cast<int>(x);
  control.dwPosY = static_cast<int>(y);
  control.dwWidth = static_cast<int>(width);
  control.dwHeight = static_cast<int>(height);
}

// The style buttons and radio buttons share.
CTextStyle ButtonStyle(const std::string& font, uint32_t textColor, uint32_t disabledColor,
                       uint32_t shadowColor, uint32_t focusedColor, int offsetX, int offsetY,
                       uint32_t align, int angle)
{
  CTextStyle style;
  // The font name is resolved here, while the GUI control is being built, so a font name changed
  // by setLabel before then is the one looked up.
  style.font = GUIFontManager::GetInstance().GetFont(font, true);
  style.textColor = CInfoColor(textColor);
  style.disabledColor = CInfoColor(disabledColor);
  style.shadowColor = CInfoColor(shadowColor);
  style.focusedColor = CInfoColor(focusedColor);
  style.offsetX = F(offsetX);
  style.offsetY = F(offsetY);
  style.align = align;
  // The sign is flipped between the script's angle and the GUI's: an iAngle of 90 becomes -90.0f.
  // Code that reads an angle back from a style has to negate it again.
  style.angle = static_cast<float>(-angle);
  return style;
}

// Null keeps the stored font, while an empty string replaces it. Labels follow another rule in the
// setLabel methods, where an empty text means no change.
void ReplaceFont(std::string& stored, const char* font)
{
  if (font)
    stored = font;
}
} // namespace

// ----------------------------------------------------------------- button --

ControlButton::ControlButton(long x, long y, long width, long height, const std::string& label,
                             const char* focusTexture, const char* noFocusTexture, long textOffsetX,
                             long textOffsetY, long alignment, const char* font,
                             const char* textColor, const char* disabledColor, long angle,
                             const char* shadowColor, const char* focusedColor)
    : textOffsetX(static_cast<int>(textOffsetX)), textOffsetY(static_cast<int>(textOffsetY)),
      align(static_cast<uint32_t>(alignment)), strFont(TextOr(font, "font13")),
      textColor(0xFFFFFFFF), disabledColor(0x60FFFFFF), iAngle(static_cast<int>(angle)),
      focusedColor(0xFFFFFFFF), strText(label)
{
  // In this body the plain names are the parameters, which hide the members of the same name. That
  // is why the colour members are written as this->textColor and so on; without this-> the
  // parameter would be meant.
  Place(*this, x, y, width, height);
  // A null image name falls back to the skin's image for this element, with the last argument as
  // the default file. The choice is made once, at construction, and the result is stored as if the
  // script had given it.
  strTextureFocus = focusTexture ? focusTexture
                                 : LookupDefaultImage("button", "texturefocus", "button-focus.png");
  strTextureNoFocus = noFocusTexture
                          ? noFocusTexture
                          : LookupDefaultImage("button", "texturenofocus", "button-nofocus.jpg");
  // The members already hold their starting colours when ParseColor gets them: white text, the
  // paler 0x60FFFFFF for disabled, and for shadowColor the 0 from the class definition, as the
  // initialiser list leaves it out.
  ParseColor(textColor, this->textColor);
  ParseColor(disabledColor, this->disabledColor);
  ParseColor(shadowColor, this->shadowColor);
  ParseColor(focusedColor, this->focusedColor);
}

// Needs iParentId and iControlId to be set already, because the GUI control receives them in its
// constructor. The object is made with a plain new and not freed here; the caller gets the same
// pointer that pGUIControl keeps.
CGUIControl* ControlButton::BuildGuiControl()
{
  const CTextStyle style = ButtonStyle(strFont, textColor, disabledColor, shadowColor, focusedColor,
                                       textOffsetX, textOffsetY, align, iAngle);
  auto* button = new CGUIButtonControl(iParentId, iControlId, F(dwPosX), F(dwPosY), F(dwWidth),
                                       F(dwHeight), Texture(strTextureFocus),
                                       Texture(strTextureNoFocus), style, false);
  // The texts are no constructor arguments, so both are handed over afterwards. Leaving this out
  // would show a button without the label stored so far.
  button->SetLabel(strText);
  button->SetLabel2(strText2);
  pGUIControl = button;
  return button;
}

// Changes the stored values first and the live button second. With label "" and label2 "Off",
// strText stays as it was and only strText2 changes; an empty text therefore cannot be used to
// clear a label.
void ControlButton::setLabel(const std::string& label, const char* font, const char* textColor,
                             const char* disabledColor, const char* shadowColor,
                             const char* focusedColor, const std::string& label2)
{
  if (!label.empty())
    strText = label;
  if (!label2.empty())
    strText2 = label2;
  ReplaceFont(strFont, font);
  ParseColor(textColor, this->textColor);
  ParseColor(disabledColor, this->disabledColor);
  ParseColor(shadowColor, this->shadowColor);
  ParseColor(focusedColor, this->focusedColor);
  // The lock covers the lookup and the use of the live control together. The pointer from
  // LiveGuiControl must not be kept beyond this scope.
  CGuiLockWithBlockingCall lock(Hook());
  // dynamic_cast gives null both when there is no live control and when it is of another type. In
  // either case the stored fields have still been updated.
  if (auto* button = dynamic_cast<CGUIButtonControl*>(LiveGuiControl()))
  {
    // The stored values are passed, not the arguments, so whatever the caller left out is applied
    // again unchanged. ApplyLabelStyle takes neither the second label nor the disabled colour,
    // hence the two calls after it.
    button->ApplyLabelStyle(strFont, strText, this->textColor, this->shadowColor,
                            this->focusedColor);
    button->SetLabel2(strText2);
    button->SetDisabledColor(this->disabledColor);
  }
}

void ControlButton::setDisabledColor(const char* color)
{
  ParseColor(color, disabledColor);
  CGuiLockWithBlockingCall lock(Hook());
  if (auto* button = dynamic_cast<CGUIButtonControl*>(LiveGuiControl()))
    button->SetDisabledColor(disabledColor);
}

// Reads the live button rather than strText. After setLabel("Play") on a button that is in no
// window, strText holds "Play" but this still returns an empty string.
std::string ControlButton::getLabel()
{
  CGuiLockWithBlockingCall lock(Hook());
  const auto* button = dynamic_cast<const CGUIButtonControl*>(LiveGuiControl());
  // The returned string is built before the lock is released at the end of the scope, so the GUI
  // text is read entirely under the lock.
  return button ? button->GetLabel() : std::string();
}

std::string ControlButton::getLabel2()
{
  CGuiLockWithBlockingCall lock(Hook());
  const auto* button = dynamic_cast<const CGUIButtonControl*>(LiveGuiControl());
  return button ? button->GetLabel2() : std::string();
}

// ------------------------------------------------------------- check mark --

ControlCheckMark::ControlCheckMark(long x, long y, long width, long height,
                                   const std::string& label, const char* focusTexture,
                                   const char* noFocusTexture, long checkWidth, long checkHeight,
                                   long alignment, const char* font, const char* textColor,
                                   const char* disabledColor)
    : strFont(TextOr(font, "font13")), checkWidth(static_cast<int>(checkWidth)),
      checkHeight(static_cast<int>(checkHeight)), align(static_cast<uint32_t>(alignment)),
      textColor(0xFFFFFFFF), disabledColor(0x60FFFFFF), strText(label)
{
  Place(*this, x, y, width, height);
  // Same null rule as for the button, but looked up under the "checkmark" element, so a skin can
  // give check marks images of their own.
  strTextureFocus = focusTexture ? focusTexture
                                 : LookupDefaultImage("checkmark", "texturefocus", "check-box.png");
  strTextureNoFocus = noFocusTexture
                          ? noFocusTexture
                          : LookupDefaultImage("checkmark", "texturenofocus", "check-boxNF.png");
  ParseColor(textColor, this->textColor);
  ParseColor(disabledColor, this->disabledColor);
}

// Builds its style by hand instead of through ButtonStyle, since a check mark stores no shadow
// colour, offsets or angle; those keep the defaults of CTextStyle.
CGUIControl* ControlCheckMark::BuildGuiControl()
{
  CTextStyle style;
  style.font = GUIFontManager::GetInstance().GetFont(strFont, true);
  style.textColor = CInfoColor(textColor);
  // The text colour doubles as the focused colour, so the label does not change colour on focus.
  // Focus is told apart by the two textures.
  style.focusedColor = CInfoColor(textColor);
  style.disabledColor = CInfoColor(disabledColor);
  style.align = align;
  auto* mark = new CGUICheckMarkControl(
      iParentId, iControlId, F(dwPosX), F(dwPosY), F(dwWidth), F(dwHeight),
      Texture(strTextureFocus), Texture(strTextureNoFocus), F(checkWidth), F(checkHeight), style);
  mark->SetLabel(strText);
  pGUIControl = mark;
  return mark;
}

// Null is tested before the state is read, so a check mark without a live control answers false,
// the same as an unselected one.
bool ControlCheckMark::getSelected()
{
  CGuiLockWithBlockingCall lock(Hook());
  const auto* mark = dynamic_cast<const CGUICheckMarkControl*>(LiveGuiControl());
  return mark && mark->GetSelected();
}

// Nothing is remembered when there is no live control: a selection made before the control is
// built is lost and has to be made again afterwards.
void ControlCheckMark::setSelected(bool selected)
{
  CGuiLockWithBlockingCall lock(Hook());
  if (auto* mark = dynamic_cast<CGUICheckMarkControl*>(LiveGuiControl()))
  {
    mark->SetSelected(selected);
    // Marks the control as changed after its state was set from outside, so that it is processed
    // again.
    mark->SetInvalid();
  }
}

// The unnamed parameters keep the signature in line with the other setLabel methods. Font, text
// and the two colours follow the same store first, apply second order as in ControlButton.
void ControlCheckMark::setLabel(const std::string& label, const char* font, const char* textColor,
                                const char* disabledColor, const char*, const char*,
                                const std::string&)
{
  if (!label.empty())
    strText = label;
  ReplaceFont(strFont, font);
  ParseColor(textColor, this->textColor);
  ParseColor(disabledColor, this->disabledColor);
  CGuiLockWithBlockingCall lock(Hook());
  if (auto* mark = dynamic_cast<CGUICheckMarkControl*>(LiveGuiControl()))
  {
    mark->SetLabelAndStyle(strFont, strText, this->textColor);
    mark->SetDisabledColor(this->disabledColor);
  }
}

// The stored colour is updated even without a live control, and BuildGuiControl then puts it into
// the style.
void ControlCheckMark::setDisabledColor(const char* color)
{
  ParseColor(color, disabledColor);
  CGuiLockWithBlockingCall lock(Hook());
  if (auto* mark = dynamic_cast<CGUICheckMarkControl*>(LiveGuiControl()))
    mark->SetDisabledColor(disabledColor);
}

// ----------------------------------------------------------- radio button --

ControlRadioButton::ControlRadioButton(
    long x, long y, long width, long height, const std::string& label, const char* focusOnTexture,
    const char* noFocusOnTexture, const char* focusOffTexture, const char* noFocusOffTexture,
    const char* focusTexture, const char* noFocusTexture, long textOffsetX, long textOffsetY,
    long alignment, const char* font, const char* textColor, const char* disabledColor, long angle,
    const char* shadowColor, const char* focusedColor, const char* /*disabledOnTexture*/,
    const char* /*disabledOffTexture*/)
    : strFont(TextOr(font, "font13")), strText(label), textColor(0xFFFFFFFF),
      disabledColor(0x60FFFFFF), textOffsetX(static_cast<int>(textOffsetX)),
      textOffsetY(static_cast<int>(textOffsetY)), align(static_cast<uint32_t>(alignment)),
      iAngle(static_cast<int>(angle)), focusedColor(0xFFFFFFFF)
{
  Place(*this, x, y, width, height);
  strTextureFocus = focusTexture ? focusTexture
                                 : LookupDefaultImage("button", "texturefocus", "button-focus.png");
  strTextureNoFocus = noFocusTexture
                          ? noFocusTexture
                          : LookupDefaultImage("button", "texturenofocus", "button-nofocus.jpg");
  // The two "on" images count only as a pair. With focusOnTexture "a.png", noFocusOnTexture null
  // and focusTexture "f.png", "a.png" is ignored and both "on" images become "f.png".
  if (focusOnTexture && noFocusOnTexture)
  {
    strTextureRadioOnFocus = focusOnTexture;
    strTextureRadioOnNoFocus = noFocusOnTexture;
  }
  else
    strTextureRadioOnFocus = strTextureRadioOnNoFocus =
        focusTexture
            ? focusTexture
            : LookupDefaultImage("radiobutton", "textureradiofocus", "radiobutton-focus.png");
  // The "off" images follow the same pair rule, except that the button's own noFocusTexture stands
  // in for them, so "on" and "off" can still look different when just the two button textures are
  // given.
  if (focusOffTexture && noFocusOffTexture)
  {
    strTextureRadioOffFocus = focusOffTexture;
    strTextureRadioOffNoFocus = noFocusOffTexture;
  }
  else
    strTextureRadioOffFocus = strTextureRadioOffNoFocus =
        noFocusTexture
            ? noFocusTexture
            : LookupDefaultImage("radiobutton", "textureradiofocus", "radiobutton-focus.png");
  ParseColor(textColor, this->textColor);
  ParseColor(disabledColor, this->disabledColor);
  ParseColor(shadowColor, this->shadowColor);
  ParseColor(focusedColor, this->focusedColor);
}

CGUIControl* ControlRadioButton::BuildGuiControl()
{
  const CTextStyle style = ButtonStyle(strFont, textColor, disabledColor, shadowColor, focusedColor,
                                       textOffsetX, textOffsetY, align, iAngle);
  // The four radio images go in the order on-focus, on-no-focus, off-focus, off-no-focus, followed
  // by the two disabled ones. All are of the same type, so the compiler would not notice a swap.
  auto* radio = new CGUIRadioButtonControl(
      iParentId, iControlId, F(dwPosX), F(dwPosY), F(dwWidth), F(dwHeight),
      Texture(strTextureFocus), Texture(strTextureNoFocus), style, Texture(strTextureRadioOnFocus),
      Texture(strTextureRadioOnNoFocus), Texture(strTextureRadioOffFocus),
      Texture(strTextureRadioOffNoFocus), Texture(strTextureRadioOnDisabled),
      Texture(strTextureRadioOffDisabled));
  radio->SetLabel(strText);
  pGUIControl = radio;
  return radio;
}

void ControlRadioButton::setSelected(bool selected)
{
  CGuiLockWithBlockingCall lock(Hook());
  auto* radio = dynamic_cast<CGUIRadioButtonControl*>(LiveGuiControl());
  // Acts only on a real change, so setting the state it already has neither touches the control
  // nor invalidates it.
  if (radio && radio->IsSelected() != selected)
  {
    radio->SetSelected(selected);
    radio->SetInvalid();
  }
}

bool ControlRadioButton::isSelected()
{
  CGuiLockWithBlockingCall lock(Hook());
  const auto* radio = dynamic_cast<const CGUIRadioButtonControl*>(LiveGuiControl());
  return radio && radio->IsSelected();
}

// Works like ControlButton::setLabel, without a second label: the stored fields are changed first
// and then applied as a whole to the live control.
void ControlRadioButton::setLabel(const std::string& label, const char* font, const char* textColor,
                                  const char* disabledColor, const char* shadowColor,
                                  const char* focusedColor, const std::string&)
{
  if (!label.empty())
    strText = label;
  ReplaceFont(strFont, font);
  ParseColor(textColor, this->textColor);
  ParseColor(disabledColor, this->disabledColor);
  ParseColor(shadowColor, this->shadowColor);
  ParseColor(focusedColor, this->focusedColor);
  CGuiLockWithBlockingCall lock(Hook());
  if (auto* radio = dynamic_cast<CGUIRadioButtonControl*>(LiveGuiControl()))
  {
    radio->ApplyLabelStyle(strFont, strText, this->textColor, this->shadowColor,
                           this->focusedColor);
    radio->SetDisabledColor(this->disabledColor);
  }
}

void ControlRadioButton::setRadioDimension(long x, long y, long width, long height)
{
  // The values pass through the wrapper's int fields first, and the call below reads them back
  // from there, so the GUI gets exactly what the object reports.
  Place(*this, x, y, width, height);
  CGuiLockWithBlockingCall lock(Hook());
  if (auto* radio = dynamic_cast<CGUIRadioButtonControl*>(LiveGuiControl()))
    radio->SetRadioDimensions(F(dwPosX), F(dwPosY), F(dwWidth), F(dwHeight));
}

} // namespace VRINAddon::vringui
