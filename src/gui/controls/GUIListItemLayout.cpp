#include "gui/controls/GUIListItemLayout.h"

#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/TextStyle.h"
#include "gui/TextureAspect.h"
#include "gui/TextureInfo.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIListLabel.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/engine/GUIControlFactoryServices.h"
#include "items/FileItem.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{

// Item counts per page are computed from these sizes, so only finite sizes
// in a range any screen can hold are taken.
constexpr float MaxLayoutSize = 1.0e6f;

float ReadLayoutSize(const TiXmlElement* layout, const char* name)
{
  const char* text = layout->Attribute(name);
  if (text == nullptr)
    return 0.0f;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || !std::isfinite(value) || value < 0.0 || value > MaxLayoutSize)
    return 0.0f;
  return static_cast<float>(value);
}

// The same range for sizes given in code; anything else is 1.
float SaneSize(float size)
{
  return std::isfinite(size) && size >= 1.0f && size <= MaxLayoutSize ? size : 1.0f;
}

} // namespace

CGUIListItemLayout::CGUIListItemLayout() : m_group(0, 0, 0.0f, 0.0f, 0.0f, 0.0f)
{
  m_group.SetPushUpdates(true);
}

CGUIListItemLayout::CGUIListItemLayout(const CGUIListItemLayout& other)
    : m_group(other.m_group), m_width(other.m_width), m_height(other.m_height),
      m_focused(other.m_focused), m_condition(other.m_condition), m_isPlaying(other.m_isPlaying)
{}

CGUIListItemLayout::~CGUIListItemLayout() = default;

bool CGUIListItemLayout::CheckCondition()
{
  return m_condition == nullptr || m_condition->Get();
}

void CGUIListItemLayout::LoadLayout(const TiXmlElement* layout, int context, bool focused)
{
  m_focused = focused;
  m_width = ReadLayoutSize(layout, "width");
  m_height = ReadLayoutSize(layout, "height");
  const auto info = GetServices<GUIInfoManagerServices>();
  if (const char* condition = layout->Attribute("condition"))
    m_condition = info->registerCondition(condition, context);
  m_isPlaying.Parse("listitem.isplaying", context);
  m_group.SetWidth(m_width);
  m_group.SetHeight(m_height);
  for (const TiXmlElement* child = layout->FirstChildElement("control"); child != nullptr;
       child = child->NextSiblingElement("control"))
    LoadControl(child, &m_group);
  if (m_width < 1.0f)
    m_width = 1.0f;
  if (m_height < 1.0f)
    m_height = 1.0f;
}

void CGUIListItemLayout::CreateDefaultListLayout(
    float width, float height, bool focused, const CTextStyle& labelInfo,
    const CTextStyle& labelInfo2, const CTextureInfo& texture, const CTextureInfo& textureFocus,
    float texHeight, float iconWidth, float /*iconHeight*/, const std::string& nofocusCondition,
    const std::string& focusCondition)
{
  m_width = SaneSize(width);
  m_height = SaneSize(height);
  m_focused = focused;
  m_isPlaying.Parse("listitem.isplaying", 0);

  auto* image = new CGUIImage(0, 0, 0, 0, width, texHeight, texture);
  image->SetVisibleCondition(nofocusCondition);
  m_group.AddControl(image);
  if (focused)
  {
    auto* focusedImage = new CGUIImage(0, 0, 0, 0, width, texHeight, textureFocus);
    focusedImage->SetVisibleCondition(focusCondition);
    m_group.AddControl(focusedImage);
  }

  auto* icon = new CGUIImage(0, 0, 8, 0, iconWidth, texHeight, CTextureInfo());
  icon->SetInfo(CInfoLabelText("$INFO[ListItem.Icon]", "", 0));
  CTextureAspect aspect;
  aspect.ratio = CTextureAspect::AspectKeep;
  icon->SetAspectRatio(aspect);
  m_group.AddControl(icon);

  const float x = iconWidth + labelInfo.offsetX + 10;
  m_group.AddControl(new CGUIListLabel(0, 0, x, labelInfo.offsetY, width - x - 18, height,
                                       labelInfo, CInfoLabelText("$INFO[ListItem.Label]", "", 0),
                                       CGUIListLabel::SCROLL_WHEN_FOCUSED));

  // The second label ends at x2. Skins of the current GUI API place a label
  // by its left edge, so a right-aligned one is handed that edge.
  const float x2 = labelInfo2.offsetX != 0 ? labelInfo2.offsetX : width - 16;
  const float width2 = x2 - iconWidth - 20;
  float left2 = x2;
  if ((labelInfo2.align & FONT_ALIGN_RIGHT) != 0 &&
      !GetServices<GUIControlFactoryServices>()->isSkinGuiApiBelow("5.1.0"))
    left2 = x2 - width2;
  m_group.AddControl(new CGUIListLabel(0, 0, left2, labelInfo2.offsetY, width2, height, labelInfo2,
                                       CInfoLabelText("$INFO[ListItem.Label2]", "", 0),
                                       CGUIListLabel::SCROLL_WHEN_FOCUSED));
}

void CGUIListItemLayout::LoadControl(const TiXmlElement* control, CGUIControlGroup* group)
{
  if (group == nullptr)
    return;
  const CRect rect(group->GetXPosition(), group->GetYPosition(),
                   group->GetXPosition() + group->GetWidth(),
                   group->GetYPosition() + group->GetHeight());
  CGUIControlFactory factory;
  CGUIControl* created = factory.Create(0, rect, control, true);
  if (created == nullptr)
    return;
  group->AddControl(created);
  if (!created->IsGroup())
    return;
  auto* nested = static_cast<CGUIControlGroup*>(created);
  for (const TiXmlElement* child = control->FirstChildElement("control"); child != nullptr;
       child = child->NextSiblingElement("control"))
    LoadControl(child, nested);
}

void CGUIListItemLayout::Process(CGUIListItem* item, int /*parentID*/, unsigned int currentTime,
                                 CDirtyRegionList& dirtyregions)
{
  const unsigned int changes = item->GetChangeCount();
  if (m_invalidated || changes != m_readChanges)
  {
    m_invalidated = false;
    m_readChanges = changes;
    std::unique_ptr<CFileItem> temporary;
    const CFileItem* fileItem = nullptr;
    if (item->IsFileItem())
      fileItem = static_cast<const CFileItem*>(item);
    else
    {
      temporary = std::make_unique<CFileItem>(*item);
      fileItem = temporary.get();
    }
    m_isPlaying.Update(item);
    m_group.SetInvalid();
    m_group.UpdateInfo(fileItem);
  }

  // A focused layout scrolls its labels only while its row has the focus: the
  // row that lost it keeps its focused layout, told so every frame.
  m_group.SetState(item->IsSelected() || m_isPlaying, m_focused && m_group.HasFocus());
  m_group.UpdateVisibility(item);
  m_group.DoProcess(currentTime, dirtyregions);
}

void CGUIListItemLayout::Render()
{
  m_group.DoRender();
}

void CGUIListItemLayout::SetWidth(float width)
{
  if (m_width == width)
    return;
  m_group.GrowChildWidths(width - m_width);
  m_width = width;
  SetInvalid();
}

void CGUIListItemLayout::WireListItemServices(GUIListItemServices& services)
{
  services.deleteLayout = [](CGUIListItemLayout* layout, bool immediately) {
    layout->GetGroup().FreeResources(immediately);
    delete layout;
  };
}
