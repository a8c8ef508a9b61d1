/*
 * Turns a colour text of the skin into a fixed colour or an info id, and reads that info's text
 * again on request.
 */
#include "gui/InfoColor.h"

#include "core/TextUtils.h"
#include "gui/GUIColorManager.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/SkinVariableLookup.h"

namespace
{

// The label without its first `prefix` characters and its last one.
std::string Inner(const std::string& label, std::size_t prefix)
{
  // Guards the length below from wrapping. "$VAR[Tint]" with prefix 5 has size 10 and gives 4
  // characters, "Tint".
  if (label.size() <= prefix)
    return std::string();
  return label.substr(prefix, label.size() - prefix - 1);
}

} // namespace

void CInfoColor::Parse(const std::string& label, int context)
{
  if (label == "-")
    return;

  if (TextUtils::StartsWithNoCase(label, "$var["))
  {
    m_info = SkinVariableInfo(Inner(label, 5), context);
    return;
  }

  const std::string name = TextUtils::StartsWithNoCase(label, "$info[") ? Inner(label, 6) : label;
  // A bare name is tried as an info first; only when that yields 0 is it read as a colour.
  m_info = GetServices<GUIInfoManagerServices>()->translateString(name);
  if (m_info == 0)
    m_color = CGUIColorManager::GetInstance().GetColor(label);
}

bool CInfoColor::Update()
{
  if (m_info == 0)
    return false;
  const std::string text = GetServices<GUIInfoManagerServices>()->getLabel(m_info, 0, nullptr);
  const std::uint32_t color = text.empty() ? 0 : CGUIColorManager::GetInstance().GetColor(text);
  if (color == m_color)
    return false;
  m_color = color;
  return true;
}
