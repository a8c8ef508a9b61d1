#pragma once

#include "addons/Addon.h"
#include "core/DateTime.h"
#include "network/web/HTTPRequestHandler.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Web interface add-ons of the WSGI kind: every request under one is
// answered by its Python application, run once per request through the
// scripting runtime (WebScriptServices), which is built above this library.
class CHTTPPythonHandler : public IHTTPRequestHandler
{
public:
  // The request body an application is given; a longer one is answered 413
  // rather than run with a part of it.
  static constexpr size_t MaxPostSize = 20000;
  static constexpr unsigned RunTimeoutMs = 30000;

  CHTTPPythonHandler() = default;
  explicit CHTTPPythonHandler(const WebRequest& request);

  std::unique_ptr<IHTTPRequestHandler> NewForRequest(const WebRequest& request) const override
  {
    return std::make_unique<CHTTPPythonHandler>(request);
  }
  int Priority() const override { return 3; }
  bool Accepts(const WebRequest& request) const override;
  bool Serve() override;
  bool LastModified(CDateTime& lastModified) const override;
  std::vector<CHttpResponseRange> ResponseBody() const override;
  std::string RedirectTarget() const override { return m_redirectTarget; }
  bool AppendPostData(const char* data, size_t size) override;

  // Host and port of the "Host" header; the port is 80 without one. False
  // for an empty host or a port that is no number up to 65535.
  static bool ParseHostHeader(const std::string& header, std::string& host, uint16_t& port);
  static bool IsWsgiWebinterface(const ADDON::AddonPtr& addon);
  // "/addons/<id>".
  static std::string BaseLocation(const ADDON::AddonPtr& addon);

private:
  std::string m_scriptPath;
  ADDON::AddonPtr m_addon;
  CDateTime m_lastModified;
  std::string m_requestData;
  bool m_postRefused = false;
  std::string m_responseData;
  std::string m_redirectTarget;
};
