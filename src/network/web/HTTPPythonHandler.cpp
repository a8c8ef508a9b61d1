#include "network/web/HTTPPythonHandler.h"

#include "addons/AddonMgr.h"
#include "addons/AddonRecords.h"
#include "addons/AddonType.h"
#include "addons/PluginFramework.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "network/web/HTTPFileHandler.h"
#include "network/web/HTTPScriptRequest.h"
#include "network/web/HTTPWebinterfaceHandler.h"
#include "network/web/WebScriptServices.h"
#include "network/web/WebServer.h"
#include "paths/PathUtils.h"

#include <cstdlib>
#include <sys/stat.h>

namespace
{
constexpr const char* WebinterfacePoint = "vrin.webinterface";

std::string ExtensionValue(const ADDON::AddonPtr& addon, const char* name)
{
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  const ADDON::PluginInfoPtr plugin = manager.GetPluginInfo(addon->ID());
  const ADDON::CPluginExtension* extension = ADDON::CAddonMgr::GetExtension(plugin.get(),
                                                                            WebinterfacePoint);
  return extension != nullptr ? manager.GetExtValue(&extension->configuration, name) : "";
}
} // namespace

bool CHTTPPythonHandler::IsWsgiWebinterface(const ADDON::AddonPtr& addon)
{
  return addon != nullptr && addon->Type() == ADDON::ADDON_WEB_INTERFACE &&
         TextUtils::EqualsNoCase(ExtensionValue(addon, "@type"), "wsgi");
}

std::string CHTTPPythonHandler::BaseLocation(const ADDON::AddonPtr& addon)
{
  return "/addons/" + addon->ID();
}

bool CHTTPPythonHandler::ParseHostHeader(const std::string& header, std::string& host,
                                         uint16_t& port)
{
  if (header.empty())
    return false;
  const size_t colon = header.find(':');
  const std::string name = header.substr(0, colon);
  if (name.empty())
    return false;
  if (colon == std::string::npos)
  {
    host = name;
    port = 80;
    return true;
  }
  const std::string number = header.substr(colon + 1);
  if (!TextUtils::IsNaturalNumber(number) || number.size() > 16)
    return false;
  const unsigned long value = std::strtoul(number.c_str(), nullptr, 0);
  if (value > 65535)
    return false;
  host = name;
  port = static_cast<uint16_t>(value);
  return true;
}

CHTTPPythonHandler::CHTTPPythonHandler(const WebRequest& request) : IHTTPRequestHandler(request)
{
  m_response.type = ResponseBufferCopied;
  std::string file;
  m_response.status = CHTTPWebinterfaceHandler::ResolveUrl(request.path, file, m_addon);
  if (!IsWsgiWebinterface(m_addon))
  {
    m_response.type = ResponseError;
    m_response.status = 500;
    return;
  }
  m_scriptPath = m_addon->LibPath();
  const std::string base = BaseLocation(m_addon);
  const bool inside = TextUtils::StartsWith(request.path, base) &&
                      (request.path.size() == base.size() || request.path[base.size()] == '/');
  if (!inside)
  {
    m_response.type = ResponseRedirect;
    m_response.status = 301;
    m_redirectTarget = base + request.path;
    return;
  }
  if (m_response.status == 200)
  {
    struct stat info = {};
    if (XFILE::CFile::Stat(m_scriptPath, &info) == 0 && info.st_mtime > 0)
      m_lastModified.SetFromUTCDateTime(info.st_mtime);
  }
}

bool CHTTPPythonHandler::Accepts(const WebRequest& request) const
{
  if (CHTTPFileHandler::HasUnsafePieces(request.path, request.fullUrl))
    return false;
  ADDON::AddonPtr addon;
  std::string file;
  return CHTTPWebinterfaceHandler::ResolveAddon(request.path, addon, file) &&
         IsWsgiWebinterface(addon);
}

bool CHTTPPythonHandler::AppendPostData(const char* data, size_t size)
{
  return AppendBoundedPostData(m_requestData, m_postRefused, data, size, MaxPostSize);
}

bool CHTTPPythonHandler::LastModified(CDateTime& lastModified) const
{
  if (!m_lastModified.IsValid())
    return false;
  lastModified = m_lastModified;
  return true;
}

bool CHTTPPythonHandler::Serve()
{
  if (m_response.type == ResponseError || m_response.type == ResponseRedirect)
    return true;
  if (m_postRefused)
  {
    m_response.type = ResponseError;
    m_response.status = 413;
    return true;
  }

  auto record = std::make_shared<CHTTPScriptRequest>();
  record->connection = m_request.connection;
  record->caller = {CallerDoor::Http, CarriedPassword(), "a web page through " + m_addon->ID()};
  record->file = PathUtils::GetFileName(m_request.path);
  CWebServer::QueryArguments(m_request.connection, record->getValues);
  CWebServer::HeaderValues(m_request.connection, record->headerValues);
  record->method = m_request.method;
  record->postValues = m_postFields;
  record->requestContent = m_requestData;
  record->url = m_request.fullUrl;
  record->path = m_request.path;
  record->version = m_request.version;
  record->requestTime = CDateTime::GetCurrentDateTime();
  record->lastModified = m_lastModified;
  std::string host;
  uint16_t port = 80;
  if (ParseHostHeader(CWebServer::HeaderValue(m_request.connection, "Host"), host, port))
  {
    record->hostName = host;
    record->port = port;
  }

  WsgiRun run;
  run.scriptPath = m_scriptPath;
  run.addon = AddonRecordOf(m_addon);
  run.entryPoint = ExtensionValue(m_addon, "@entry");
  run.baseLocation = BaseLocation(m_addon);
  run.timeoutMs = RunTimeoutMs;
  const int result = GetServices<WebScriptServices>()->runWsgiApplication(run, record);
  if (result == WebScriptServices::RunTimedOut)
  {
    m_response.type = ResponseError;
    m_response.status = 408;
    return true;
  }
  if (result != WebScriptServices::RunEnded)
  {
    m_response.type = ResponseError;
    m_response.status = 500;
    return true;
  }

  m_response.type = record->responseType;
  m_response.status = record->responseStatus;
  if (m_response.status < 400)
  {
    if (m_response.type == ResponseNone)
      m_response.type = ResponseBufferCopied;
    m_response.headers = record->responseHeaders;
    if (record->lastModified.IsValid())
      m_lastModified = record->lastModified;
  }
  else
  {
    if (m_response.type == ResponseNone)
      m_response.type = ResponseError;
    m_response.headers = record->responseHeadersError;
  }
  m_responseData = record->responseData;
  m_response.totalLength = record->responseLength != 0 &&
                                   record->responseLength <= m_responseData.size()
                               ? record->responseLength
                               : m_responseData.size();
  if (!record->responseContentType.empty())
    m_response.contentType = record->responseContentType;
  return true;
}

std::vector<CHttpResponseRange> CHTTPPythonHandler::ResponseBody() const
{
  if (m_responseData.empty())
    return {};
  return {CHttpResponseRange(m_responseData.data(), 0, m_responseData.size() - 1)};
}
