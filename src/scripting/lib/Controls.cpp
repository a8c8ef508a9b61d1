#include "scripting/lib/Controls.h"

#include "core/ServiceStore.h"
#include "gui/GraphicContext.h"
#include "gui/SkinIncludes.h"
#include "gui/TextStyle.h"
#include "gui/TextureAspect.h"
#include "gui/TextureInfo.h"
#include "gui/controls/GUIEditControl.h"
#include "gui/controls/GUIFadeLabelControl.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/controls/GUIProgressControl.h"
#include "gui/controls/GUISliderControl.h"
#include "gui/controls/GUITextBox.h"
#include "gui/engine/GUIControlGroup.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/lib/GUIMessage.h"
#include "rendering/gui/GUIFontManager.h"
#include "scripting/lib/GuiLockGuard.h"
#include "scripting/lib/LanguageHook.h"

#include <tinyxml.h>

namespace VRINAddon::vringui
{
namespace
{

CTextureInfo Texture(const std::string& file)
{
  CTextureInfo texture;
  texture.filename = file;
  return texture;
}

CGUIFont* Font(const std::string& name)
{
  return GUIFontManager::GetInstance().GetFont(name, true);
}

CTextStyle Style(const std::string& font, uint32_t textColor)
{
  CTextStyle style;
  style.font = Font(font);
  style.textColor = CInfoColor(textColor);
  style.focusedColor = CInfoColor(textColor);
  return style;
}

float F(int value)
{
  return static_cast<float>(value);
}

std::string TextOr(const char* text, const std::string& fallback)
{
  return text ? std::string(text) : fallback;
}

// A fresh GUI text control starts from nothing: it has been handed no
// label.
void ResetLabels(CGUIControl* control, int parentId, int controlId)
{
  CGUIMessage message(GuiMsgLabelReset, parentId, controlId);
  control->OnMessage(message);
}
} // namespace

std::string LookupDefaultImage(const char* controlType, const char* element, const char* fallback)
{
  CGuiLockWithBlockingCall lock(ThreadHook());
  CSkinIncludes* includes = GetServices<GUIWindowManagerServices>()->getSkinIncludes();
  if (includes)
  {
    // The skin's defaults of the type, as a window's control of it gets them.
    TiXmlElement control("control");
    control.SetAttribute("type", controlType);
    includes->Resolve(&control);
    const TiXmlElement* texture = control.FirstChildElement(element);
    if (texture && texture->FirstChild())
    {
      const std::string value = texture->FirstChild()->ValueStr();
      if (!value.empty() && value[0] != '-')
        return value;
    }
  }
  return fallback;
}

// ------------------------------------------------------------------ label --

ControlLabel::ControlLabel(long x, long y, long width, long height, const std::string& label,
                           const char* font, const char* textColor, const char* disabledColor,
                           long alignment, bool hasPath, long angle)
    : strFont(TextOr(font, "font13")), strText(label), align(static_cast<uint32_t>(alignment)),
      bHasPath(hasPath), iAngle(static_cast<int>(angle))
{
  dwPosX = static_cast<int>(x);
  dwPosY = static_cast<int>(y);
  dwWidth = static_cast<int>(width);
  dwHeight = static_cast<int>(height);
  ParseColor(textColor, this->textColor);
  ParseColor(disabledColor, this->disabledColor);
}

CGUIControl* ControlLabel::BuildGuiControl()
{
  CTextStyle style = Style(strFont, textColor);
  style.disabledColor = CInfoColor(disabledColor);
  style.align = align;
  style.angle = static_cast<float>(-iAngle);
  auto* label = new CGUILabelControl(iParentId, iControlId, F(dwPosX), F(dwPosY), F(dwWidth),
                                     F(dwHeight), style, false, bHasPath);
  label->SetLabel(strText);
  pGUIControl = label;
  return label;
}

std::string ControlLabel::getLabel()
{
  return pGUIControl ? strText : std::string();
}

void ControlLabel::setLabel(const std::string& label, const char*, const char*, const char*,
                            const char*, const char*, const std::string&)
{
  strText = label;
  PostMessage(GuiMsgLabelSet, label);
}

// ------------------------------------------------------------------- edit --

ControlEdit::ControlEdit(long x, long y, long width, long height, const std::string& label,
                         const char* font, const char* textColor, const char* disabledColor,
                         long alignment, const char* focusTexture, const char* noFocusTexture,
                         bool isPassword)
    : strFont(TextOr(font, "font13")), strText(label), align(static_cast<uint32_t>(alignment)),
      bIsPassword(isPassword)
{
  dwPosX = static_cast<int>(x);
  dwPosY = static_cast<int>(y);
  dwWidth = static_cast<int>(width);
  dwHeight = static_cast<int>(height);
  strTextureFocus = focusTexture ? focusTexture
                                 : LookupDefaultImage("edit", "texturefocus", "button-focus.png");
  strTextureNoFocus = noFocusTexture
                          ? noFocusTexture
                          : LookupDefaultImage("edit", "texturenofocus", "button-focus.png");
  ParseColor(textColor, this->textColor);
  ParseColor(disabledColor, this->disabledColor);
}

CGUIControl* ControlEdit::BuildGuiControl()
{
  CTextStyle style = Style(strFont, textColor);
  style.disabledColor = CInfoColor(disabledColor);
  style.align = align;
  auto* edit = new CGUIEditControl(iParentId, iControlId, F(dwPosX), F(dwPosY), F(dwWidth),
                                   F(dwHeight), Texture(strTextureFocus),
                                   Texture(strTextureNoFocus), style, strText);
  if (bIsPassword)
    edit->SetInputType(CGUIEditControl::INPUT_TYPE_PASSWORD, 0);
  pGUIControl = edit;
  return edit;
}

void ControlEdit::setLabel(const std::string& label, const char*, const char*, const char*,
                           const char*, const char*, const std::string&)
{
  strText = label;
  PostMessage(GuiMsgLabelSet, label);
}

std::string ControlEdit::getLabel()
{
  return pGUIControl ? strText : std::string();
}

void ControlEdit::setText(const std::string& text)
{
  PostMessage(GuiMsgLabel2Set, text);
}

std::string ControlEdit::getText()
{
  CGuiLockWithBlockingCall lock(Hook());
  if (!pGUIControl)
    return {};
  CGUIMessage message(GuiMsgItemSelected, iParentId, iControlId);
  CGUIWindowManager::GetInstance().SendMessage(message, iParentId);
  return message.GetLabel();
}

// ------------------------------------------------------------- fade label --

ControlFadeLabel::ControlFadeLabel(long x, long y, long width, long height, const char* font,
                                   const char* textColor, long alignment)
    : strFont(TextOr(font, "font13")), align(static_cast<uint32_t>(alignment))
{
  dwPosX = static_cast<int>(x);
  dwPosY = static_cast<int>(y);
  dwWidth = static_cast<int>(width);
  dwHeight = static_cast<int>(height);
  ParseColor(textColor, this->textColor);
}

CGUIControl* ControlFadeLabel::BuildGuiControl()
{
  CTextStyle style = Style(strFont, textColor);
  style.align = align;
  auto* label = new CGUIFadeLabelControl(iParentId, iControlId, F(dwPosX), F(dwPosY), F(dwWidth),
                                         F(dwHeight), style, true, 0, true, false);
  ResetLabels(label, iParentId, iControlId);
  pGUIControl = label;
  return label;
}

void ControlFadeLabel::addLabel(const std::string& label)
{
  PostMessage(GuiMsgLabelAdd, label);
}

void ControlFadeLabel::setScrolling(bool scroll)
{
  CGuiLockWithBlockingCall lock(Hook());
  if (auto* label = dynamic_cast<CGUIFadeLabelControl*>(LiveGuiControl()))
    label->SetScrolling(scroll);
}

void ControlFadeLabel::reset()
{
  vecLabels.clear();
  PostMessage(GuiMsgLabelReset, "");
}

// --------------------------------------------------------------- text box --

ControlTextBox::ControlTextBox(long x, long y, long width, long height, const char* font,
                               const char* textColor)
    : strFont(TextOr(font, "font13"))
{
  dwPosX = static_cast<int>(x);
  dwPosY = static_cast<int>(y);
  dwWidth = static_cast<int>(width);
  dwHeight = static_cast<int>(height);
  ParseColor(textColor, this->textColor);
}

CGUIControl* ControlTextBox::BuildGuiControl()
{
  auto* box = new CGUITextBox(iParentId, iControlId, F(dwPosX), F(dwPosY), F(dwWidth), F(dwHeight),
                              Style(strFont, textColor), 200);
  ResetLabels(box, iParentId, iControlId);
  pGUIControl = box;
  return box;
}

void ControlTextBox::setText(const std::string& text)
{
  PostMessage(GuiMsgLabelSet, text);
}

std::string ControlTextBox::getText()
{
  CGuiLockWithBlockingCall lock(Hook());
  const CGUIControl* box = LiveGuiControl();
  return box ? box->GetDescription() : std::string();
}

void ControlTextBox::reset()
{
  PostMessage(GuiMsgLabelReset, "");
}

void ControlTextBox::scroll(long id)
{
  CGuiLockWithBlockingCall lock(Hook());
  if (auto* box = dynamic_cast<CGUITextBox*>(LiveGuiControl()))
    box->ScrollToOffset(static_cast<int>(id));
}

void ControlTextBox::autoScroll(int delay, int time, int repeat)
{
  CGuiLockWithBlockingCall lock(Hook());
  if (auto* box = dynamic_cast<CGUITextBox*>(LiveGuiControl()))
    box->SetAutoScrolling(delay, time, repeat, "");
}

// ------------------------------------------------------------------ image --

ControlImage::ControlImage(long x, long y, long width, long height, const char* filename,
                           long aspectRatio, const char* colorDiffuse)
    : strFileName(TextOr(filename, "")), aspectRatio(static_cast<int>(aspectRatio))
{
  dwPosX = static_cast<int>(x);
  dwPosY = static_cast<int>(y);
  dwWidth = static_cast<int>(width);
  dwHeight = static_cast<int>(height);
  ParseColor(colorDiffuse, this->colorDiffuse);
}

CGUIControl* ControlImage::BuildGuiControl()
{
  auto* image = new CGUIImage(iParentId, iControlId, F(dwPosX), F(dwPosY), F(dwWidth), F(dwHeight),
                              Texture(strFileName));
  if (aspectRatio <= CTextureAspect::AspectKeep)
  {
    CTextureAspect aspect;
    aspect.ratio = aspectRatio;
    aspect.align = 0;
    aspect.scaleDiffuse = true;
    image->SetAspectRatio(aspect);
  }
  if (colorDiffuse)
    image->SetColorDiffuse(CInfoColor(colorDiffuse));
  pGUIControl = image;
  return image;
}

void ControlImage::setImage(const char* imageFilename, bool useCache)
{
  strFileName = TextOr(imageFilename, "");
  CGuiLockWithBlockingCall lock(Hook());
  if (auto* image = dynamic_cast<CGUIImage*>(LiveGuiControl()))
    image->SetFileName(strFileName, false, useCache);
}

void ControlImage::setColorDiffuse(const char* hexString)
{
  if (hexString)
    ParseColor(hexString, colorDiffuse);
  else
    colorDiffuse = 0;
  CGuiLockWithBlockingCall lock(Hook());
  if (CGUIControl* image = LiveGuiControl())
  {
    image->SetColorDiffuse(CInfoColor(colorDiffuse));
    image->SetInvalid();
  }
}

// --------------------------------------------------------------- progress --

ControlProgress::ControlProgress(long x, long y, long width, long height, const char* texturebg,
                                 const char* textureleft, const char* texturemid,
                                 const char* textureright, const char* textureoverlay)
{
  dwPosX = static_cast<int>(x);
  dwPosY = static_cast<int>(y);
  dwWidth = static_cast<int>(width);
  dwHeight = static_cast<int>(height);
  strTextureBg = texturebg ? texturebg
                           : LookupDefaultImage("progress", "texturebg", "progress_back.png");
  strTextureLeft = textureleft ? textureleft
                               : LookupDefaultImage("progress", "lefttexture", "progress_left.png");
  strTextureMid = texturemid ? texturemid
                             : LookupDefaultImage("progress", "midtexture", "progress_mid.png");
  strTextureRight = textureright
                        ? textureright
                        : LookupDefaultImage("progress", "righttexture", "progress_right.png");
  strTextureOverlay = textureoverlay
                          ? textureoverlay
                          : LookupDefaultImage("progress", "overlaytexture", "progress_over.png");
}

CGUIControl* ControlProgress::BuildGuiControl()
{
  auto* bar = new CGUIProgressControl(iParentId, iControlId, F(dwPosX), F(dwPosY), F(dwWidth),
                                      F(dwHeight), Texture(strTextureBg), Texture(strTextureLeft),
                                      Texture(strTextureMid), Texture(strTextureRight),
                                      Texture(strTextureOverlay), false);
  if (colorDiffuse)
    bar->SetColorDiffuse(CInfoColor(colorDiffuse));
  pGUIControl = bar;
  return bar;
}

void ControlProgress::setPercent(float pct)
{
  CGuiLockWithBlockingCall lock(Hook());
  if (auto* bar = dynamic_cast<CGUIProgressControl*>(LiveGuiControl()))
    bar->SetPercentage(pct);
}

float ControlProgress::getPercent()
{
  CGuiLockWithBlockingCall lock(Hook());
  auto* bar = dynamic_cast<CGUIProgressControl*>(LiveGuiControl());
  return bar ? bar->GetPercentage() : 0.0f;
}

// ----------------------------------------------------------------- slider --

ControlSlider::ControlSlider(long x, long y, long width, long height, const char* textureback,
                             const char* texture, const char* texturefocus)
{
  dwPosX = static_cast<int>(x);
  dwPosY = static_cast<int>(y);
  dwWidth = static_cast<int>(width);
  dwHeight = static_cast<int>(height);
  strTextureBack = textureback
                       ? textureback
                       : LookupDefaultImage("slider", "texturesliderbar", "osd_slider_bg_2.png");
  strTexture = texture ? texture
                       : LookupDefaultImage("slider", "textureslidernib", "osd_slider_nibNF.png");
  strTextureFoc = texturefocus
                      ? texturefocus
                      : LookupDefaultImage("slider", "textureslidernibfocus", "osd_slider_nib.png");
}

CGUIControl* ControlSlider::BuildGuiControl()
{
  auto* slider = new CGUISliderControl(iParentId, iControlId, F(dwPosX), F(dwPosY), F(dwWidth),
                                       F(dwHeight), Texture(strTextureBack), Texture(strTexture),
                                       Texture(strTextureFoc), 0);
  pGUIControl = slider;
  return slider;
}

float ControlSlider::getPercent()
{
  CGuiLockWithBlockingCall lock(Hook());
  auto* slider = dynamic_cast<CGUISliderControl*>(LiveGuiControl());
  return slider ? slider->GetPercentage() : 0.0f;
}

void ControlSlider::setPercent(float pct)
{
  CGuiLockWithBlockingCall lock(Hook());
  if (auto* slider = dynamic_cast<CGUISliderControl*>(LiveGuiControl()))
    slider->SetPercentage(pct);
}

// ------------------------------------------------------------------ group --

ControlGroup::ControlGroup(long x, long y, long width, long height)
{
  dwPosX = static_cast<int>(x);
  dwPosY = static_cast<int>(y);
  dwWidth = static_cast<int>(width);
  dwHeight = static_cast<int>(height);
}

CGUIControl* ControlGroup::BuildGuiControl()
{
  auto* group = new CGUIControlGroup(iParentId, iControlId, F(dwPosX), F(dwPosY), F(dwWidth),
                                     F(dwHeight));
  pGUIControl = group;
  return group;
}

} // namespace VRINAddon::vringui
