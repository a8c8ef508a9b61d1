/*
 * Reads from the descriptor whether a web interface is static pages or a WSGI application, and
 * derives from that where requests start and which base path it has.
 */
#include "addons/kinds/Webinterface.h"

#include "addons/AddonMgr.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "paths/PathUtils.h"

#include <memory>

namespace ADDON
{

CWebinterface::CWebinterface(const CPluginExtension* ext) : CAddon(ext)
{
  // Without an extension the member defaults stand: static pages starting at index.html.
  if (ext == nullptr)
    return;
  const CAddonMgr& manager = CAddonMgr::GetInstance();
  const std::string type = manager.GetExtValue(&ext->configuration, "@type");
  // Any other type, an empty one included, leaves the static default in place; unsupported ones
  // are logged as well.
  if (TextUtils::EqualsNoCase(type, "wsgi"))
    m_kind = WEBINTERFACE_WSGI;
  else if (!type.empty() && !TextUtils::EqualsNoCase(type, "static") &&
           !TextUtils::EqualsNoCase(type, "html"))
    CLog::Log(LOGWARNING, "Webinterface addon \"%s\" has specified an unsupported type \"%s\"",
              ID().c_str(), type.c_str());

  const std::string entry = manager.GetExtValue(&ext->configuration, "@entry");
  if (!entry.empty())
    m_entryPoint = entry;
}

CWebinterface::CWebinterface(const AddonProps& props, const std::string& entryPoint)
    : CAddon(props), m_entryPoint(entryPoint)
{}

CWebinterface::~CWebinterface() = default;

AddonPtr CWebinterface::Clone() const
{
  return std::make_shared<CWebinterface>(*this);
}

std::string CWebinterface::GetEntryPoint(const std::string& path) const
{
  // A WSGI application starts at its library, so path and the entry page play no part.
  if (m_kind == WEBINTERFACE_WSGI)
    return LibPath();
  return PathUtils::AddFileToFolder(path, m_entryPoint);
}

std::string CWebinterface::GetBaseLocation() const
{
  if (m_kind == WEBINTERFACE_WSGI)
    return "/addons/" + ID();
  return "";
}

} // namespace ADDON
