#include "gui/controls/GUIListItemLayout.h"

#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIControlFactory.h"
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
  if (m_invalidated)
  {
    m_invalidated = false;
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

  m_group.SetState(item->IsSelected() || m_isPlaying, m_focused);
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
  services.invalidateLayout = [](CGUIListItemLayout* layout) { layout->SetInvalid(); };
}
