#pragma once

#include "addons/Addon.h"
#include "network/web/HTTPFileHandler.h"

#include <memory>
#include <string>

// The catch-all: files of the default web interface, and "/addons/<id>/..."
// files of any enabled add-on (a web interface's folder, another add-on's
// "htdocs" folder).
class CHTTPWebinterfaceHandler : public CHTTPFileHandler
{
public:
  CHTTPWebinterfaceHandler() = default;
  explicit CHTTPWebinterfaceHandler(const WebRequest& request);

  std::unique_ptr<IHTTPRequestHandler> NewForRequest(const WebRequest& request) const override
  {
    return std::make_unique<CHTTPWebinterfaceHandler>(request);
  }
  int Priority() const override { return 0; }
  bool Accepts(const WebRequest& /*request*/) const override { return true; }

  // The add-on a URL path names and the file it maps to; false when there is
  // none or the file would lie outside the add-on's folder.
  static bool ResolveAddon(const std::string& urlPath, ADDON::AddonPtr& addon,
                           std::string& filePath);
  // 200, 302 for a folder without its trailing slash, 404.
  static int ResolveUrl(const std::string& urlPath, std::string& filePath, ADDON::AddonPtr& addon);
  // The page a web interface add-on opens a folder with: its descriptor's
  // "entry" ("index.html" unless it names another), or its library for a
  // WSGI application.
  static std::string EntryPoint(const ADDON::AddonPtr& addon, const std::string& folder);
};

// "/addons" and "/addons/": the list of the installed web interfaces.
class CHTTPWebinterfaceAddonsHandler : public IHTTPRequestHandler
{
public:
  CHTTPWebinterfaceAddonsHandler() = default;
  explicit CHTTPWebinterfaceAddonsHandler(const WebRequest& request) : IHTTPRequestHandler(request)
  {}

  std::unique_ptr<IHTTPRequestHandler> NewForRequest(const WebRequest& request) const override
  {
    return std::make_unique<CHTTPWebinterfaceAddonsHandler>(request);
  }
  int Priority() const override { return 4; }
  bool Accepts(const WebRequest& request) const override;
  bool Serve() override;
  std::vector<CHttpResponseRange> ResponseBody() const override;

private:
  std::string m_page;
};
