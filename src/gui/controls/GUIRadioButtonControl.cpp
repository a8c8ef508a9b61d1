/*
 * Adds an on/off state and its image to a button. The state changes through the select action or,
 * when a toggle condition is set, by following that condition in Process. Six images cover on and
 * off in the focused, unfocused and disabled cases; they share one position and are handled
 * together, and Render picks one of them. The position depends on the control's size and on the
 * image size, so the methods that change either of these end in SetPosition.
 */
#include "gui/controls/GUIRadioButtonControl.h"

#include "gui/GUIInfoManagerServices.h"
#include "gui/LocalizeStrings.h"
#include "input/lib/Action.h"

#include <algorithm>

namespace
{
// The localized words for the radio's two states.
constexpr unsigned int StringOn = 16041;
constexpr unsigned int StringOff = 351;
} // namespace

// The images start at 16 by 16 until SetRadioDimensions gives another size, and keep their aspect
// ratio inside it.
CGUIRadioButtonControl::CGUIRadioButtonControl(
    int parentID, int controlID, float posX, float posY, float width, float height,
    const CTextureInfo& textureFocus, const CTextureInfo& textureNoFocus,
    const CTextStyle& labelInfo, const CTextureInfo& radioOnFocus,
    const CTextureInfo& radioOnNoFocus, const CTextureInfo& radioOffFocus,
    const CTextureInfo& radioOffNoFocus, const CTextureInfo& radioOnDisabled,
    const CTextureInfo& radioOffDisabled)
    : CGUIButtonControl(parentID, controlID, posX, posY, width, height, textureFocus,
                        textureNoFocus, labelInfo),
      m_imgRadioOnFocus(posX, posY, 16, 16, radioOnFocus),
      m_imgRadioOnNoFocus(posX, posY, 16, 16, radioOnNoFocus),
      m_imgRadioOffFocus(posX, posY, 16, 16, radioOffFocus),
      m_imgRadioOffNoFocus(posX, posY, 16, 16, radioOffNoFocus),
      m_imgRadioOnDisabled(posX, posY, 16, 16, radioOnDisabled),
      m_imgRadioOffDisabled(posX, posY, 16, 16, radioOffDisabled)
{
  ControlType = GuiControlRadio;
  CTextureAspect keep;
  keep.ratio = CTextureAspect::AspectKeep;
  ForEachRadio([&keep](CGUITextureBase& texture) { texture.SetAspectRatio(keep); });
}

void CGUIRadioButtonControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  if (m_toggleSelect)
  {
    // The condition has the last word: a click flips m_bSelected at once, but if the condition has
    // not changed by the next Process, the state flips back.
    const bool selected = m_toggleSelect->Get();
    if (selected != m_bSelected)
    {
      MarkDirtyRegion();
      m_bSelected = selected;
    }
  }
  bool changed = false;
  ForEachRadio([&](CGUITextureBase& texture) { changed |= texture.Process(currentTime); });
  if (changed)
    MarkDirtyRegion();
  // Written in every frame, so the word follows both the state and a change of language, and
  // before the button's own Process so that it works with the current label.
  if (m_useLabel2)
    SetLabel2(CLocalizeStrings::GetApplicationStrings().Get(m_bSelected ? StringOn : StringOff));
  CGUIButtonControl::Process(currentTime, dirtyregions);
}

// Disabled is tested first and wins over focus; a disabled control looks the same with or without
// it.
const CGUITextureBase& CGUIRadioButtonControl::GetRadioImage() const
{
  if (IsDisabled())
    return m_bSelected ? m_imgRadioOnDisabled : m_imgRadioOffDisabled;
  if (m_bSelected)
    return HasFocus() ? m_imgRadioOnFocus : m_imgRadioOnNoFocus;
  return HasFocus() ? m_imgRadioOffFocus : m_imgRadioOffNoFocus;
}

void CGUIRadioButtonControl::Render()
{
  CGUIButtonControl::Render();
  // The image goes on top of the button. The cast is needed because the shared getter is const
  // while drawing is not; the textures themselves are non-const members.
  const_cast<CGUITextureBase&>(GetRadioImage()).Render();
}

bool CGUIRadioButtonControl::OnAction(const CAction& action)
{
  if (action.GetID() == ActionSelectItem)
  {
    // The state flips before OnClick, so whatever the click runs already sees the new value.
    m_bSelected = !m_bSelected;
    MarkDirtyRegion();
    OnClick();
    return true;
  }
  return CGUIButtonControl::OnAction(action);
}

void CGUIRadioButtonControl::AllocResources()
{
  CGUIButtonControl::AllocResources();
  ForEachRadio([](CGUITextureBase& texture) { texture.AllocResources(); });
  SetPosition(m_posX, m_posY);
}

void CGUIRadioButtonControl::FreeResources(bool immediately)
{
  CGUIButtonControl::FreeResources(immediately);
  ForEachRadio([immediately](CGUITextureBase& texture) { texture.FreeResources(immediately); });
}

void CGUIRadioButtonControl::DynamicResourceAlloc(bool allocateDynamically)
{
  CGUIControl::DynamicResourceAlloc(allocateDynamically);
  ForEachRadio([allocateDynamically](CGUITextureBase& texture) {
    texture.SetAllocateDynamically(allocateDynamically);
  });
}

// An offset of 0 selects the default place: 8 from the right edge and centred vertically. With
// posX 100, width 300 and a 16 wide image, x is 100 + 300 - 8 - 16 = 376; with posY 50, height 40
// and a 16 high image, y is 50 + 12 = 62. The focused "on" image supplies the size for all six.
void CGUIRadioButtonControl::SetPosition(float posX, float posY)
{
  CGUIButtonControl::SetPosition(posX, posY);
  const float x = m_radioPosX != 0.0f ? posX + m_radioPosX
                                      : posX + m_width - 8 - m_imgRadioOnFocus.GetWidth();
  const float y = m_radioPosY != 0.0f ? posY + m_radioPosY
                                      : posY + (m_height - m_imgRadioOnFocus.GetHeight()) * 0.5f;
  ForEachRadio([x, y](CGUITextureBase& texture) { texture.SetPosition(x, y); });
}

void CGUIRadioButtonControl::SetWidth(float width)
{
  CGUIControl::SetWidth(width);
  // The default x is measured from the right edge, so a new width moves the images.
  SetPosition(m_posX, m_posY);
}

void CGUIRadioButtonControl::SetHeight(float height)
{
  CGUIControl::SetHeight(height);
  SetPosition(m_posX, m_posY);
}

void CGUIRadioButtonControl::SetInvalid()
{
  CGUIButtonControl::SetInvalid();
  ForEachRadio([](CGUITextureBase& texture) { texture.SetInvalid(); });
}

std::string CGUIRadioButtonControl::GetDescription() const
{
  // The mark shows the state in text: a button described as "Shuffle" reads "Shuffle (*)" when on
  // and "Shuffle ( )" when off.
  return CGUIButtonControl::GetDescription() + (m_bSelected ? " (*)" : " ( )");
}

bool CGUIRadioButtonControl::UpdateColors()
{
  bool changed = CGUIButtonControl::UpdateColors();
  ForEachRadio(
      [&](CGUITextureBase& texture) { changed |= texture.SetDiffuseColor(m_diffuseColor); });
  return changed;
}

// A width or height of 0 keeps the present image size, and an offset of 0 keeps the default place
// on that axis.
void CGUIRadioButtonControl::SetRadioDimensions(float posX, float posY, float width, float height)
{
  m_radioPosX = posX;
  m_radioPosY = posY;
  if (width != 0.0f)
    ForEachRadio([width](CGUITextureBase& texture) { texture.SetWidth(width); });
  if (height != 0.0f)
    ForEachRadio([height](CGUITextureBase& texture) { texture.SetHeight(height); });
  // A second label of the control's own must be set before this call. If it is still empty here
  // and no size is given, Process writes the on/off word over the label from then on.
  if (GetLabel2().empty() && width == 0.0f && height == 0.0f)
    m_useLabel2 = true;
  // Comes last, as the default place is computed from the size set above.
  SetPosition(m_posX, m_posY);
}

void CGUIRadioButtonControl::SetToggleSelect(const std::string& toggleSelect)
{
  // Registered for the parent window's id. Until this is called m_toggleSelect is empty, and
  // Process leaves the state to the clicks.
  m_toggleSelect = GetServices<GUIInfoManagerServices>()->registerCondition(toggleSelect,
                                                                            GetParentID());
}
