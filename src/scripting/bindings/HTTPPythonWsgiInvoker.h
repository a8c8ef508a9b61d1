#pragma once

#include "scripting/PythonInvoker.h"

#include <map>
#include <memory>
#include <string>

struct CHTTPScriptRequest;
struct WsgiRun;

namespace VRINAddon::vrinwsgi
{
class WsgiResponse;
}

// Runs a web interface add-on's WSGI application for one request: imports
// the add-on's script as a module, calls its entry point with the
// environment and start_response, and collects the body. Its interpreter
// gets "vrin" and "vrinwsgi" only; the add-on scripts' invoker never offers
// "vrinwsgi".
class CHTTPPythonWsgiInvoker : public CPythonInvoker
{
public:
  CHTTPPythonWsgiInvoker(ILanguageInvocationHandler* handler, const WsgiRun& run,
                         std::shared_ptr<CHTTPScriptRequest> request);
  ~CHTTPPythonWsgiInvoker() override;

  // After the run: the record with the application's answer, or null when
  // there is none to send (the run failed before start_response). Status
  // 500 with the error page when the application raised.
  std::shared_ptr<CHTTPScriptRequest> FinishedRequest();

  // The CGI variables of the environment; a name already present keeps its
  // first value.
  static std::map<std::string, std::string> BuildCgiEnvironment(const CHTTPScriptRequest& request,
                                                                const std::string& scriptName);
  // The answer page of an application's exception: its type and value,
  // escaped; the traceback stays in the log.
  static std::string ErrorPage(const std::string& type, const std::string& value);

protected:
  ScriptModuleTable ModuleTable() const override;
  const char* StartupSource() const override;
  void RunScript(const std::string& realFilename, void* mainDict) override;
  void OnRunAborted() override;
  void OnRunError(const std::string& type, const std::string& value,
                  const std::string& traceback) override;

private:
  std::string m_entryPoint;
  std::string m_scriptName;
  std::shared_ptr<CHTTPScriptRequest> m_request;
  VRINAddon::vrinwsgi::WsgiResponse* m_response = nullptr;
  bool m_internalError = false;
};

// Fills the web server's Python handler's seam.
void WireWsgiHandler();
