#include "gui/GUIColorManager.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GUIColorManagerServices.h"
#include "paths/PathUtils.h"
#include "rendering/TextureBundleTPK.h"

#include <cstdlib>

namespace
{

// The "%x" conversion of the C library: blanks, an optional sign and "0x",
// hexadecimal digits up to the first other character. False when no digit
// was read; value is then left alone.
bool ScanHex(const std::string& text, std::uint32_t& value)
{
  const char* start = text.c_str();
  char* end = nullptr;
  const unsigned long long read = std::strtoull(start, &end, 16);
  if (end == start)
    return false;
  value = static_cast<std::uint32_t>(read);
  return true;
}

bool LoadDocument(CVRINTinyXML& document, const std::string& path)
{
  return !path.empty() && document.LoadFile(path);
}

} // namespace

CGUIColorManager::CGUIColorManager() = default;

CGUIColorManager::~CGUIColorManager()
{
  Clear();
}

CGUIColorManager& CGUIColorManager::GetInstance()
{
  static CGUIColorManager manager;
  return manager;
}

void CGUIColorManager::Clear()
{
  m_colors.clear();
}

void CGUIColorManager::Load(const std::string& theme)
{
  Clear();

  CVRINTinyXML own;
  if (LoadDocument(own, CSpecialPaths::TranslatePath("special://vrin/system/colors.xml")))
    LoadColorFile(own);

  const std::string skin = GetServices<GUIColorManagerServices>()->getSkinPath();
  if (skin.empty())
    return;
  const std::string base = PathUtils::AddFileToFolder(skin, "colors");
  CVRINTinyXML defaults;
  if (LoadDocument(defaults,
                   CSpecialPaths::TranslatePath(PathUtils::AddFileToFolder(base, "defaults.xml"))))
    LoadColorFile(defaults);

  if (TextUtils::EqualsNoCase(theme, "SKINDEFAULT"))
    return;
  // The setting names a file of the skin's colours folder, never a path.
  if (!CTextureBundleTPK::IsSafeThemeName(theme))
  {
    CLog::Log(LOGWARNING, "CGUIColorManager::Load - refusing colour theme %s", theme.c_str());
    return;
  }

  std::string path = PathUtils::AddFileToFolder(base, theme);
  if (!PathUtils::HasExtension(path))
    path += ".xml";
  CLog::Log(LOGINFO, "Loading colors from %s", path.c_str());
  CVRINTinyXML themeDocument;
  if (LoadDocument(themeDocument, path))
    LoadColorFile(themeDocument);
}

bool CGUIColorManager::LoadColorFile(const TiXmlDocument& document)
{
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || root->ValueStr() != "colors")
  {
    CLog::Log(LOGERROR, "color file doesnt start with <colors>");
    return false;
  }

  for (const TiXmlElement* color = root->FirstChildElement("color"); color != nullptr;
       color = color->NextSiblingElement("color"))
  {
    const char* name = color->Attribute("name");
    if (color->FirstChild() == nullptr || name == nullptr)
      continue;
    std::uint32_t value = 0xFFFFFFFF;
    ScanHex(color->FirstChild()->ValueStr(), value);
    m_colors[name] = value;
  }
  return true;
}

std::uint32_t CGUIColorManager::GetColor(const std::string& color) const
{
  const std::size_t start = color.find_first_not_of("= ");
  const std::string name = start == std::string::npos ? std::string() : color.substr(start);

  const auto found = m_colors.find(name);
  if (found != m_colors.end())
    return found->second;

  std::uint32_t value = 0;
  ScanHex(name, value);
  return value;
}
