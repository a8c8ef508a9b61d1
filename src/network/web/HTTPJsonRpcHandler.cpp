#include "network/web/HTTPJsonRpcHandler.h"

#include "core/JsonWriter.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "jsonrpc/lib/ApiDescription.h"
#include "jsonrpc/lib/IClient.h"
#include "jsonrpc/lib/JSONRPCTypes.h"
#include "jsonrpc/lib/RpcCore.h"
#include "network/web/WebServer.h"

#include <map>

namespace
{
// Every HTTP request is a client of its own, with no notifications, which
// an HTTP answer cannot carry. A page in a browser can make a GET (a link,
// an image, a script tag) and a POST of a form's types without asking
// first: those only read; a POST of JSON, which a foreign page cannot send
// unasked, holds what the caller rule grants it.
class CHTTPClient : public JSONRPC::IClient
{
public:
  CHTTPClient(bool mayWrite, bool authenticated)
      : m_permissions(mayWrite ? JSONRPC::GrantedPermissions({CallerDoor::Http, authenticated, ""})
                               : JSONRPC::ReadData),
        m_authenticated(authenticated)
  {}
  int GetPermissionFlags() override { return m_permissions; }
  int GetAnnouncementFlags() override { return 0; }
  bool SetAnnouncementFlags(int /*flags*/) override { return false; }
  // Whether it got here with the web server's password.
  CCaller Caller() override
  {
    return {CallerDoor::Http, m_authenticated, "a JSON-RPC client over HTTP"};
  }

private:
  const int m_permissions;
  const bool m_authenticated;
};

bool IsJsonType(const std::string& type)
{
  return type == "application/json-rpc" || type == "application/json" ||
         type == "application/jsonrequest";
}
} // namespace

bool CHTTPJsonRpcHandler::IsCallbackName(const std::string& name)
{
  if (name.empty() || name.size() > MaxCallbackLength)
    return false;
  for (const char c : name)
  {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '_' && c != '$' && c != '.')
      return false;
  }
  return true;
}

bool CHTTPJsonRpcHandler::AppendPostData(const char* data, size_t size)
{
  return AppendBoundedPostData(m_requestData, m_postRefused, data, size, MaxPostSize);
}

bool CHTTPJsonRpcHandler::Serve()
{
  std::map<std::string, std::string> arguments;
  CWebServer::QueryArguments(m_request.connection, arguments);
  const auto argument = [&arguments](const char* name) {
    const auto found = arguments.find(name);
    return found == arguments.end() ? std::string() : found->second;
  };

  bool isRequest = false;
  bool json = false;
  if (m_request.method == WebMethod::Post)
  {
    const std::string type = CWebServer::HeaderValue(m_request.connection, "Content-Type");
    json = IsJsonType(type);
    if (!type.empty() && !json)
    {
      m_response.type = ResponseError;
      m_response.status = 415;
      return true;
    }
    if (m_postRefused)
    {
      m_response.type = ResponseError;
      m_response.status = 413;
      return true;
    }
    isRequest = true;
  }
  else if (m_request.method == WebMethod::Get && !argument("request").empty())
  {
    m_requestData = argument("request");
    isRequest = true;
  }

  std::string callback = argument("jsonp");
  if (callback.empty())
    callback = argument("callback");
  if (!callback.empty() && !IsCallbackName(callback))
  {
    m_response.type = ResponseError;
    m_response.status = 400;
    return true;
  }

  // A JSONP answer is a script any page may load: it only ever reads.
  CHTTPClient client(json && callback.empty(), CarriedPassword());
  auto* transport = static_cast<JSONRPC::ITransportLayer*>(m_request.webServer);
  if (isRequest)
  {
    m_responseData = JSONRPC::CRpcCore::HandleRequest(m_requestData, transport, &client);
    if (!callback.empty())
      m_responseData = callback + "(" + m_responseData + ");";
  }
  else if (!callback.empty())
  {
    m_response.type = ResponseError;
    m_response.status = 400;
    return true;
  }
  else
  {
    // The whole description, as a POST of JSON may call it: reading it runs
    // nothing.
    CHTTPClient reader(true, false);
    CVariant description;
    JSONRPC::CRpcCore::BuiltDescription().BuildIntrospection(description, transport, &reader, true,
                                                             false, true, "", "", true);
    m_responseData = CJsonWriter::Write(description, false);
  }
  m_requestData.clear();

  m_response.type = ResponseBufferCopied;
  m_response.status = 200;
  m_response.contentType = "application/json";
  m_response.totalLength = m_responseData.size();
  // The answer is script for JSONP clients: never sniffed into another type.
  AddResponseHeader("X-Content-Type-Options", "nosniff");
  return true;
}

std::vector<CHttpResponseRange> CHTTPJsonRpcHandler::ResponseBody() const
{
  // A request without an id has no answer: the invalid range makes the
  // server report it.
  if (m_responseData.empty())
    return {CHttpResponseRange(nullptr, 1, 0)};
  return {CHttpResponseRange(m_responseData.data(), 0, m_responseData.size() - 1)};
}
