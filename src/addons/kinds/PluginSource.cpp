#include "addons/kinds/PluginSource.h"

#include "addons/AddonMgr.h"
#include "core/TextUtils.h"

#include <memory>

namespace ADDON
{

CPluginSource::CPluginSource(const CPluginExtension* ext) : CAddon(ext)
{
  std::string provides;
  if (ext != nullptr)
    provides = CAddonMgr::GetInstance().GetExtValue(&ext->configuration, "provides");
  if (!provides.empty())
    Props().extrainfo["provides"] = provides;
  SetProvides(provides);
}

CPluginSource::CPluginSource(const AddonProps& props) : CAddon(props)
{
  const auto found = props.extrainfo.find("provides");
  SetProvides(found != props.extrainfo.end() ? found->second : std::string());
}

CPluginSource::~CPluginSource() = default;

AddonPtr CPluginSource::Clone() const
{
  return std::make_shared<CPluginSource>(*this);
}

void CPluginSource::SetProvides(const std::string& content)
{
  if (!content.empty())
  {
    for (const std::string& word : TextUtils::Split(content, " "))
    {
      const Content provided = ContentFromText(word);
      if (provided != UNKNOWN)
        m_providedContent.insert(provided);
    }
  }
  if (Type() == ADDON_SCRIPT && m_providedContent.empty())
    m_providedContent.insert(EXECUTABLE);
}

CPluginSource::Content CPluginSource::ContentFromText(const std::string& text)
{
  if (text == "audio")
    return AUDIO;
  if (text == "image")
    return IMAGE;
  if (text == "executable")
    return EXECUTABLE;
  if (text == "video")
    return VIDEO;
  return UNKNOWN;
}

bool CPluginSource::Provides(Content content) const
{
  return content != UNKNOWN && m_providedContent.count(content) > 0;
}

TYPE CPluginSource::FullType() const
{
  if (Provides(VIDEO))
    return ADDON_VIDEO;
  if (Provides(AUDIO))
    return ADDON_AUDIO;
  if (Provides(IMAGE))
    return ADDON_IMAGE;
  if (Provides(EXECUTABLE))
    return ADDON_EXECUTABLE;
  return Type();
}

bool CPluginSource::IsType(TYPE type) const
{
  switch (type)
  {
    case ADDON_VIDEO:
      return Provides(VIDEO);
    case ADDON_AUDIO:
      return Provides(AUDIO);
    case ADDON_IMAGE:
      return Provides(IMAGE);
    case ADDON_EXECUTABLE:
      return Provides(EXECUTABLE);
    default:
      return false;
  }
}

} // namespace ADDON
