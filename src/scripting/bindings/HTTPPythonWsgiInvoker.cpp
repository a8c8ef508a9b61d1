/*
 * Answers one web request by running a Python WSGI application and waiting for it to end.
 * RunWsgiApplication builds an invoker for the request, starts it through the invocation manager
 * and polls its state until the end or the deadline. Meanwhile RunScript imports the module, calls
 * the entry point and gathers the body in m_response, while OnRunAborted and OnRunError write a
 * 500 straight into the request record. FinishedRequest chooses between those two results, so it
 * is called only after the run has ended.
 */
#include "scripting/bindings/HTTPPythonWsgiInvoker.h"

#include "commands/CallerRule.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "network/web/HTTPScriptRequest.h"
#include "network/web/WebScriptServices.h"
#include "paths/HTMLUtil.h"
#include "paths/PathUtils.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"
#include "scripting/bindings/BindingModules.h"
#include "scripting/bindings/PythonBindings.h"
#include "scripting/bindings/WsgiConversions.h"
#include "scripting/lib/WsgiErrorStream.h"
#include "scripting/lib/WsgiInputStream.h"
#include "scripting/lib/WsgiResponse.h"

#include <chrono>
#include <thread>

using VRINAddon::vrinwsgi::WsgiErrorStream;
using VRINAddon::vrinwsgi::WsgiInputStream;
using VRINAddon::vrinwsgi::WsgiResponse;

namespace
{
constexpr const char* Prefix = "CHTTPPythonWsgiInvoker";

// A new reference, or null with the Python error set.
PyObject* NativeString(const std::string& text)
{
  // PEP 3333: environment values are str of the bytes as Latin-1.
  return PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

// Takes over the reference to value whether or not it is stored, so a new object can be passed
// inline. A null value means its maker failed; the error it set is left alone.
bool SetItem(PyObject* dictionary, const char* key, PyObject* value)
{
  if (value == nullptr)
    return false;
  const bool stored = PyDict_SetItemString(dictionary, key, value) == 0;
  // The dictionary took its own reference, so the one passed in is dropped here.
  Py_DECREF(value);
  return stored;
}

// The bound instance of a new API object; the instance holds it.
PyObject* Bound(VRINAddon::AddonClass* api)
{
  // Holds api across the call: NewBoundInstance takes a reference for the instance and gives it
  // back if allocation fails, which could otherwise be the last one.
  api->Acquire();
  PyObject* instance = nullptr;
  try
  {
    instance = PythonBindings::NewBoundInstance(api);
  }
  catch (...)
  {
    // A type without a class record makes NewBoundInstance throw before it takes a reference, so
    // only the one added above is undone.
    api->Release();
    throw;
  }
  api->Release();
  return instance;
}

// Header names match without regard to case, which the map's own ordering does not do, hence the
// scan. An absent header gives an empty text, so CONTENT_LENGTH is then present but empty.
std::string HeaderNamed(const std::multimap<std::string, std::string>& headers,
                        const std::string& name)
{
  for (const auto& [key, value] : headers)
    if (TextUtils::EqualsNoCase(key, name))
      return value;
  return {};
}
} // namespace

// The texts are copied, so run may go once this returns. The shared request lives at least as long
// as the invoker, even after the web side stopped waiting.
CHTTPPythonWsgiInvoker::CHTTPPythonWsgiInvoker(ILanguageInvocationHandler* handler,
                                               const WsgiRun& run,
                                               std::shared_ptr<CHTTPScriptRequest> request)
    : CPythonInvoker(handler), m_entryPoint(run.entryPoint), m_scriptName(run.baseLocation),
      m_request(std::move(request))
{}

// Gives back the reference RunScript took; m_response is null when the run ended before the
// response was made.
CHTTPPythonWsgiInvoker::~CHTTPPythonWsgiInvoker()
{
  if (m_response != nullptr)
    m_response->Release();
}

ScriptModuleTable CHTTPPythonWsgiInvoker::ModuleTable() const
{
  ScriptModuleTable table;
  const ScriptModuleTable registered = RegisteredScriptModules();
  const auto vrin = registered.find("vrin");
  // StartupSource begins by importing this module, so it has to be in the table.
  if (vrin != registered.end())
    table.emplace("vrin", vrin->second);
  table.emplace("vrinwsgi", &PythonBindings::InitModule_vrinwsgi);
  return table;
}

const char* CHTTPPythonWsgiInvoker::StartupSource() const
{
  // Python run ahead of the script: it sends print output to the log at LOGNOTICE and stderr at
  // LOGERROR. It also creates abortRequested, the flag IsAbortRequested in PythonBindings.cpp
  // looks up.
  return "import vrin\n"
         "vrin.abortRequested = False\n"
         "class vrinout:\n"
         "  def __init__(self, loglevel=vrin.LOGNOTICE):\n"
         "    self.ll=loglevel\n"
         "  def write(self, data):\n"
         "    vrin.log(data,self.ll)\n"
         "  def close(self):\n"
         "    vrin.log('.')\n"
         "  def flush(self):\n"
         "    vrin.log('.')\n"
         "import sys\n"
         "sys.stdout = vrinout()\n"
         "sys.stderr = vrinout(vrin.LOGERROR)\n"
         "vrin.log('-->HTTP Python WSGI Interpreter Initialized<--', vrin.LOGNOTICE)\n";
}

std::map<std::string, std::string>
CHTTPPythonWsgiInvoker::BuildCgiEnvironment(const CHTTPScriptRequest& request,
                                            const std::string& scriptName)
{
  std::map<std::string, std::string> environment;
  // Any method other than Post and Head is reported as GET.
  const char* method = request.method == WebMethod::Post   ? "POST"
                       : request.method == WebMethod::Head ? "HEAD"
                                                           : "GET";
  environment.emplace("REQUEST_METHOD", method);
  environment.emplace("SCRIPT_NAME", scriptName);
  // Relies on the path beginning with scriptName: "/app/list" under "/app" gives "/list", and
  // "/app" alone gives an empty text.
  environment.emplace("PATH_INFO", request.path.size() > scriptName.size()
                                       ? request.path.substr(scriptName.size())
                                       : std::string());
  // Splits at the first question mark only: "/app?a=1?b" gives "a=1?b".
  const size_t query = request.url.find('?');
  environment.emplace("QUERY_STRING",
                      query == std::string::npos ? std::string() : request.url.substr(query + 1));
  environment.emplace("CONTENT_TYPE", HeaderNamed(request.headerValues, "Content-Type"));
  environment.emplace("CONTENT_LENGTH", HeaderNamed(request.headerValues, "Content-Length"));
  environment.emplace("SERVER_NAME", request.hostName);
  environment.emplace("SERVER_PORT", std::to_string(request.port));
  environment.emplace("SERVER_PROTOCOL", request.version);
  for (const auto& [name, value] : request.headerValues)
  {
    // CGI gives these two without the prefix only (PEP 3333's checker
    // refuses the prefixed names).
    if (TextUtils::EqualsNoCase(name, "Content-Type") ||
        TextUtils::EqualsNoCase(name, "Content-Length"))
      continue;
    // "Accept-Language" becomes "HTTP_ACCEPT_LANGUAGE". The prefix also keeps a header from
    // colliding with the plain variables set above.
    std::string key = "HTTP_" + name;
    TextUtils::ToUpper(key);
    TextUtils::Replace(key, '-', '_');
    environment.emplace(key, value);
  }
  return environment;
}

std::string CHTTPPythonWsgiInvoker::ErrorPage(const std::string& type, const std::string& value)
{
  // The runtime names the type as its class, "<class 'ValueError'>".
  std::string name = type;
  // Cuts the 8 characters before the name and the 2 after it: "<class 'ValueError'>" has 20, so 10
  // are kept from position 8.
  if (TextUtils::StartsWith(name, "<class '") && TextUtils::EndsWith(name, "'>"))
    name = name.substr(8, name.size() - 10);
  std::string text;
  if (!name.empty())
  {
    // Exception texts may contain markup characters, so both parts are escaped before they enter
    // the page.
    text = "<b>" + HTML::CHTMLUtil::EscapeText(name);
    if (!value.empty())
      text += ": " + HTML::CHTMLUtil::EscapeText(value);
    text += "</b>";
  }
  return "<html><head><title>Pemtar: python error</title></head><body>" + text + "</body></html>";
}

// A step that fails in Python logs and returns with the Python error still set; nothing here
// clears it. m_response is made only once a callable entry point is found.
void CHTTPPythonWsgiInvoker::RunScript(const std::string& realFilename, void* mainDict)
{
  const char* script = realFilename.c_str();
  if (m_request == nullptr || mainDict == nullptr || realFilename.empty())
    return;
  // The stop protocol reaches a run only while it is Running.
  RaiseState(InvokerState::Running);
  // The application's JSON-RPC calls and commands are the request's, not
  // the program's own.
  const CCallerRule::CScope caller(m_request->caller);

  // "/addon/app.py" is imported as "app", so Python has to find the script's directory on its
  // module search path.
  std::string moduleName = PathUtils::GetFileName(realFilename);
  PathUtils::RemoveExtension(moduleName);
  CLog::Log(LOGDEBUG, "%s: loading WSGI script \"%s\"", Prefix, script);
  PyObject* module = PyImport_ImportModule(moduleName.c_str());
  if (module == nullptr)
  {
    CLog::Log(LOGERROR, "%s: failed to load WSGI script \"%s\"", Prefix, script);
    return;
  }
  CLog::Log(LOGDEBUG, "%s: loading entry point \"%s\" from WSGI script \"%s\"", Prefix,
            m_entryPoint.c_str(), script);
  PyObject* entry = PyObject_GetAttrString(module, m_entryPoint.c_str());
  Py_DECREF(module);
  if (entry == nullptr)
  {
    CLog::Log(LOGERROR, "%s: failed to entry point \"%s\" from WSGI script \"%s\"", Prefix,
              m_entryPoint.c_str(), script);
    return;
  }
  // Unlike a failed import or lookup, this sets no Python error. m_response is still null here, so
  // FinishedRequest has no response to fill in from.
  if (!PyCallable_Check(entry))
  {
    CLog::Log(LOGERROR, "%s: defined entry point \"%s\" from WSGI script \"%s\" is not callable",
              Prefix, m_entryPoint.c_str(), script);
    Py_DECREF(entry);
    return;
  }

  m_response = new WsgiResponse;
  // The invoker's own reference: the response must still be there for FinishedRequest when the
  // script's instance of it may be gone.
  m_response->Acquire();
  PyObject* start = nullptr;
  PyObject* environment = nullptr;
  bool prepared = false;
  try
  {
    start = Bound(m_response);
    environment = PyDict_New();
    if (start != nullptr && environment != nullptr)
    {
      // Works as a chain: after the first failure no further value is built, so the Python error
      // that stopped it is not overwritten.
      prepared = true;
      for (const auto& [name, value] : BuildCgiEnvironment(*m_request, m_scriptName))
        prepared = prepared && SetItem(environment, name.c_str(), NativeString(value));
      auto* input = new WsgiInputStream;
      // The streams get a plain pointer; m_request keeps the record alive behind it.
      input->SetRequest(m_request.get());
      auto* errors = new WsgiErrorStream;
      errors->SetRequest(m_request.get());
      // run_once is true because every request gets an invoker of its own, which calls the entry
      // point a single time.
      prepared = prepared && SetItem(environment, "wsgi.version", Py_BuildValue("(ii)", 1, 0)) &&
                 SetItem(environment, "wsgi.url_scheme", NativeString("http")) &&
                 SetItem(environment, "wsgi.input", Bound(input)) &&
                 SetItem(environment, "wsgi.errors", Bound(errors)) &&
                 SetItem(environment, "wsgi.multithread", PyBool_FromLong(0)) &&
                 SetItem(environment, "wsgi.multiprocess", PyBool_FromLong(0)) &&
                 SetItem(environment, "wsgi.run_once", PyBool_FromLong(1));
    }
  }
  catch (const VRINAddon::WrongTypeException& e)
  {
    CLog::Log(LOGERROR,
              "%s: failed to prepare WsgiResponse object for WSGI script \"%s\" with wrong type "
              "exception: %s",
              Prefix, script, e.GetMessage());
    // Goes on rather than returning, so that the references below are still dropped; the call
    // itself is skipped.
    prepared = false;
  }
  catch (const VrinCommons::Exception& e)
  {
    CLog::Log(LOGERROR,
              "%s: failed to prepare WsgiResponse object for WSGI script \"%s\" with exception: %s",
              Prefix, script, e.GetMessage());
    prepared = false;
  }
  catch (...)
  {
    CLog::Log(LOGERROR,
              "%s: failed to prepare WsgiResponse object for WSGI script \"%s\" with unknown "
              "exception",
              Prefix, script);
    prepared = false;
  }

  PyObject* result = nullptr;
  if (prepared)
  {
    result = PyObject_CallFunctionObjArgs(entry, environment, start, nullptr);
    if (result == nullptr)
      CLog::Log(LOGERROR, "%s: no result for WSGI script \"%s\"", Prefix, script);
  }
  // Either may be null when its creation failed. The application keeps its own references to what
  // it still needs.
  Py_XDECREF(environment);
  Py_XDECREF(start);
  Py_DECREF(entry);
  if (result == nullptr)
    return;

  // The result is kept beside its iterator because close() belongs to the result; for a list the
  // two are different objects.
  PyObject* iterator = PyObject_GetIter(result);
  if (iterator == nullptr)
    CLog::Log(LOGERROR, "%s: result of WSGI script \"%s\" is not iterable", Prefix, script);
  else
  {
    // A null item means either the end or an exception; only the pending Python error, saved
    // below, tells them apart. For a generator the application's code runs inside this loop, so it
    // may call start_response only now.
    while (PyObject* item = PyIter_Next(iterator))
    {
      bool failed = true;
      try
      {
        std::string data;
        PythonBindings::ConvertWsgiBytes(data, item, "result", "handle_request");
        m_response->Body().Append(data);
        failed = false;
      }
      catch (const VRINAddon::WrongTypeException& e)
      {
        CLog::Log(LOGERROR,
                  "%s: failed to parse result iterable object for WSGI script \"%s\" with wrong "
                  "type exception: %s",
                  Prefix, script, e.GetMessage());
      }
      catch (const VrinCommons::Exception& e)
      {
        CLog::Log(LOGERROR,
                  "%s: failed to parse result iterable object for WSGI script \"%s\" with "
                  "exception: %s",
                  Prefix, script, e.GetMessage());
      }
      catch (...)
      {
        CLog::Log(LOGERROR,
                  "%s: failed to parse result iterable object for WSGI script \"%s\" with "
                  "unknown exception",
                  Prefix, script);
      }
      Py_DECREF(item);
      // A chunk that cannot be converted ends the loop, but close() still runs and the earlier
      // chunks stay in the body.
      if (failed)
        break;
    }
    Py_DECREF(iterator);
  }

  // close() runs whatever happened above; an error of the iteration stays
  // the run's error.
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  // Fetching also clears the pending error, since Python code must not be called with one set.
  PyErr_Fetch(&type, &value, &traceback);
  if (PyObject_HasAttrString(result, "close"))
  {
    PyObject* closed = PyObject_CallMethod(result, "close", nullptr);
    if (closed == nullptr)
    {
      CLog::Log(LOGERROR, "%s: failed to close iterator object for WSGI script \"%s\"", Prefix,
                script);
      // The error of close() counts only when the iteration had none; otherwise it is dropped in
      // favour of the first.
      if (type == nullptr)
        PyErr_Fetch(&type, &value, &traceback);
      else
        PyErr_Clear();
    }
    Py_XDECREF(closed);
  }
  // Takes back the three references. With all of them null it leaves no error pending, as after a
  // normal run.
  PyErr_Restore(type, value, traceback);
  Py_DECREF(result);
}

void CHTTPPythonWsgiInvoker::OnRunAborted()
{
  // Makes FinishedRequest return the record as set here and ignore a partly filled m_response.
  m_internalError = true;
  if (m_request == nullptr)
    return;
  m_request->responseType = ResponseError;
  m_request->responseStatus = 500;
}

void CHTTPPythonWsgiInvoker::OnRunError(const std::string& type, const std::string& value,
                                        const std::string& /*traceback*/)
{
  // The base logged the traceback; the page names the exception only.
  m_internalError = true;
  if (m_request == nullptr)
    return;
  m_request->responseType = ResponseBufferCopied;
  m_request->responseStatus = 500;
  // Stands in for whatever the application had produced: chunks already gathered in m_response are
  // not sent with it.
  m_request->responseData = ErrorPage(type, value);
}

std::shared_ptr<CHTTPScriptRequest> CHTTPPythonWsgiInvoker::FinishedRequest()
{
  if (m_request == nullptr)
    return nullptr;
  if (m_internalError)
    return m_request;
  // FillHttpResponse refuses when start_response was not called, so a body alone is no answer.
  if (m_response == nullptr || !m_response->FillHttpResponse(m_request.get()))
  {
    CLog::Log(LOGERROR, "%s: WSGI script \"%s\" did not start its response", Prefix,
              ScriptPath().c_str());
    return nullptr;
  }
  return m_request;
}

namespace
{
int RunWsgiApplication(const WsgiRun& run, const std::shared_ptr<CHTTPScriptRequest>& request)
{
  CScriptInvocationManager* manager = CScriptInvocationManager::Existing();
  if (manager == nullptr || request == nullptr)
    return WebScriptServices::RunNotStarted;
  // Shared, because this loop, the manager and the stopping thread below may each need it last.
  auto invoker = std::make_shared<CHTTPPythonWsgiInvoker>(&VNPython::Get(), run, request);
  const int id = manager->ExecuteAsync(run.scriptPath, invoker, run.addon, {run.scriptPath});
  if (id < 0)
    return WebScriptServices::RunNotStarted;

  // The time counts from after the start, on a clock that changes to the system time do not move.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(run.timeoutMs);
  // Relies on the order of InvokerState: values below Done count as not finished. IsRunning ends
  // the wait if the state never gets that far.
  while (invoker->GetState() < InvokerState::Done && manager->IsRunning(id))
  {
    if (std::chrono::steady_clock::now() >= until)
    {
      // The stop protocol may wait for the script for seconds: the request
      // is answered now, and the invocation manager keeps the script's
      // thread.
      std::thread([invoker] { invoker->Stop(true); }).detach();
      // FinishedRequest is not called on this path, as it expects a run that has ended.
      return WebScriptServices::RunTimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Ended, or its thread is gone: what the record got is all there is.
  return invoker->FinishedRequest() != nullptr ? WebScriptServices::RunEnded : 1;
}
} // namespace

void WireWsgiHandler()
{
  // RunWsgiApplication is local to this source, so callers elsewhere reach it through this
  // pointer.
  CServiceStore<WebScriptServices>::Update(
      [](WebScriptServices& services) { services.runWsgiApplication = &RunWsgiApplication; });
}
