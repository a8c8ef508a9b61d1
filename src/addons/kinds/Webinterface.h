#pragma once

#include "addons/Addon.h"

#include <cstdint>
#include <string>

namespace ADDON
{

enum WebinterfaceKind : int32_t
{
  WEBINTERFACE_STATIC = 0,
  WEBINTERFACE_WSGI = 1,
};

// A web interface the web server serves: static pages with an entry page,
// or a WSGI application.
class CWebinterface : public CAddon
{
public:
  explicit CWebinterface(const CPluginExtension* ext);
  CWebinterface(const AddonProps& props, const std::string& entryPoint);
  CWebinterface(const CWebinterface& other) = default;
  ~CWebinterface() override;

  AddonPtr Clone() const override;

  WebinterfaceKind GetKind() const { return m_kind; }
  const std::string& EntryPoint() const { return m_entryPoint; }
  // The file a request below path starts at: the application's script, or
  // the entry page in that folder.
  std::string GetEntryPoint(const std::string& path) const;
  // Where a WSGI application lives on the server; "" for static pages.
  std::string GetBaseLocation() const;

private:
  WebinterfaceKind m_kind = WEBINTERFACE_STATIC;
  std::string m_entryPoint = "index.html";
};

} // namespace ADDON
