#include "gui/GUIInfoBool.h"

#include "gui/GUIInfoManagerServices.h"

CGUIInfoBool::~CGUIInfoBool() = default;

void CGUIInfoBool::Parse(const std::string& expression, int context)
{
  if (expression == "true")
  {
    m_value = true;
    return;
  }
  if (expression == "false")
  {
    m_value = false;
    return;
  }
  m_info = GetServices<GUIInfoManagerServices>()->registerCondition(expression, context);
  Update();
}

void CGUIInfoBool::Update(const CGUIListItem* item)
{
  if (m_info)
    m_value = m_info->Get(item);
}
