#pragma once

#include "network/web/HTTPRequestHandler.h"

#include <cstddef>
#include <memory>
#include <string>

// JSON-RPC over HTTP: "/jsonrpc" hands a POST body, or the "request"
// argument of a GET, to the JSON-RPC framework with the web server as the
// transport; a GET without one gets the service description. Answers may be
// wrapped for JSONP.
class CHTTPJsonRpcHandler : public IHTTPRequestHandler
{
public:
  // A body past it is refused whole (413): a cut text would reach the
  // framework otherwise.
  static constexpr size_t MaxPostSize = 20000;
  // The longest JSONP callback name taken.
  static constexpr size_t MaxCallbackLength = 128;

  CHTTPJsonRpcHandler() = default;
  explicit CHTTPJsonRpcHandler(const WebRequest& request) : IHTTPRequestHandler(request) {}

  std::unique_ptr<IHTTPRequestHandler> NewForRequest(const WebRequest& request) const override
  {
    return std::make_unique<CHTTPJsonRpcHandler>(request);
  }
  int Priority() const override { return 5; }
  bool Accepts(const WebRequest& request) const override { return request.path == "/jsonrpc"; }
  bool Serve() override;
  std::vector<CHttpResponseRange> ResponseBody() const override;
  bool AppendPostData(const char* data, size_t size) override;

  // A JavaScript identifier path: letters, digits, "_", "$" and ".", at most
  // MaxCallbackLength characters. Anything else would run as script in the
  // client's page.
  static bool IsCallbackName(const std::string& name);

private:
  std::string m_requestData;
  std::string m_responseData;
  bool m_postRefused = false;
};
