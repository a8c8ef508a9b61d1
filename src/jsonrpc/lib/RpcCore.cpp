/*
 * Answers JSON-RPC 2.0 requests, from the incoming text to the text of the reply. HandleRequest
 * runs a build that is still due, parses the text and gives each call to HandleMethodCall, which
 * has the description check it, runs the handler and fills in the response; AnswerText then writes
 * that and limits its length. The handlers of the JSONRPC namespace itself stand at the end.
 * Threads share the description, the start-up mutex and two atomics that tell whether a
 * description is built or a build is due; when neither holds, only a ping succeeds. Requests are
 * masked by LoggedText before they are logged.
 */
#include "jsonrpc/lib/RpcCore.h"

#include "commands/AnnouncementManager.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "jsonrpc/lib/ApiDescription.h"
#include "jsonrpc/lib/IClient.h"
#include "settings/AdvancedSettings.h"

#include <atomic>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

namespace JSONRPC
{
namespace
{

// The extra-logging component of JSON-RPC requests.
constexpr int LogComponentJsonRpc = 0x400;
// At most this much of a request reaches the log.
constexpr size_t MaxLoggedText = 512;

// Changed through SetInitialized and read without a lock, so a request pays only an atomic load
// once the build is done.
std::atomic<bool> initialized{false};
// The build a first request runs; null when none is due.
std::atomic<void (*)()> buildOnFirstUse{nullptr};

// Runs a build left to the first use; the build itself holds the start-up
// lock and returns at once when another thread has built already.
void BuildIfDue()
{
  if (initialized.load())
    return;
  // The pointer is read once into a local: Clear may set it to null between the test and the call.
  if (void (*build)() = buildOnFirstUse.load())
    build();
}

struct ErrorText
{
  CallStatus status;
  const char* message;
};

// BuildResponse answers a failure status that has no row here as InternalError, so a new
// CallStatus needs a row to reach the client under its own code.
constexpr ErrorText ErrorTexts[] = {
    {ParseError, "Parse error."},
    {InvalidRequest, "Invalid request."},
    {MethodNotFound, "Method not found."},
    {InvalidParams, "Invalid params."},
    {FailedToExecuteMethod, "Failed to execute method."},
    {BadClientPermission, "Bad client permission."},
    {InternalError, "Internal error."},
};

bool IsObject(const CVariant& value)
{
  return value.type() == CVariant::VariantTypeObject;
}

bool IsBoolean(const CVariant& value)
{
  return value.type() == CVariant::VariantTypeBoolean;
}

bool IsPasswordKey(const std::string& key)
{
  return strcasecmp(key.c_str(), "password") == 0;
}

// A setting's new value may be a password shown masked; which setting is the
// settings' business, so no value of a change reaches the log.
bool ChangesASetting(const CVariant& call)
{
  return call["method"].isString() &&
         strcasecmp(call["method"].asString().c_str(), "settings.setsettingvalue") == 0;
}

// Declared ahead because it and WithoutSettingValue call each other.
CVariant WithoutPasswords(const CVariant& value);

// Masks the new value in either form of the parameters: the member "value" of an object, or the
// second element of an array. ["some.id", 5] is logged as ["some.id","..."].
CVariant WithoutSettingValue(const CVariant& params)
{
  CVariant out = WithoutPasswords(params);
  if (IsObject(out) && out.isMember("value"))
    out["value"] = "...";
  else if (out.isArray() && out.size() > 1)
    out[1] = "...";
  return out;
}

// Builds a copy without the password members, at any depth. Arrays are walked element by element,
// so in a batch each call is tested on its own for being a setting change.
CVariant WithoutPasswords(const CVariant& value)
{
  if (value.isArray())
  {
    CVariant out(CVariant::VariantTypeArray);
    for (auto it = value.arrayBegin(); it != value.arrayEnd(); ++it)
      out.push_back(WithoutPasswords(*it));
    return out;
  }
  if (!IsObject(value))
    return value;
  CVariant out(CVariant::VariantTypeObject);
  const bool setting = ChangesASetting(value);
  for (auto it = value.memberBegin(); it != value.memberEnd(); ++it)
  {
    if (IsPasswordKey(it->first))
      continue;
    out[it->first] = setting && it->first == "params" ? WithoutSettingValue(it->second)
                                                      : WithoutPasswords(it->second);
  }
  return out;
}

bool ExtraLogging()
{
  const CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  return settings.extraLogEnabled && (settings.extraLogLevels & LogComponentJsonRpc) != 0;
}

bool CompactOutput()
{
  return CAdvancedSettings::GetInstance().jsonOutputCompact;
}

// Method names are matched in ASCII lower case, whatever the locale.
std::string Lowered(std::string text)
{
  // Changes letters in place and keeps the length, so a position found in the lowered text is
  // valid in the original too. LoggedText relies on this.
  for (char& c : text)
  {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Whatever stops a reply from being written (a double that is not finite)
// must not leave the client waiting: the call is answered as failed.
void ReplaceUnwritable(CVariant& response)
{
  if (!CJsonWriter::Write(response, true).empty())
    return;
  // Only the id is carried over, as BuildResponse reads nothing else from a request.
  CVariant request(CVariant::VariantTypeObject);
  if (response.isMember("id"))
    request["id"] = response["id"];
  // BuildResponse only adds members, so the old reply must go first or its "result" would stay
  // beside the new "error".
  response = CVariant();
  CRpcCore::BuildResponse(InternalError, request, CVariant(), response);
}

// The text of one answer. Whatever stops it from being written leaves no
// client waiting, nor does an answer too long to hold: each is answered as
// failed.
std::string AnswerText(CVariant& response, bool compact)
{
  // An empty text is the writer's sign of failure. The length is checked only after that, and an
  // answer of exactly MaxAnswerBytes is still sent.
  std::string text = CJsonWriter::Write(response, compact);
  if (text.empty())
  {
    CLog::Log(LOGERROR, "JSONRPC: Could not write the reply; answering with an internal error");
    ReplaceUnwritable(response);
    return CJsonWriter::Write(response, compact);
  }
  if (text.size() <= CRpcCore::MaxAnswerBytes)
    return text;
  CLog::Log(LOGWARNING, "JSONRPC: An answer of %zu bytes was not sent (at most %zu)", text.size(),
            CRpcCore::MaxAnswerBytes);
  CVariant request(CVariant::VariantTypeObject);
  if (response.isMember("id"))
    request["id"] = response["id"];
  // The "message" member is what makes BuildResponse attach this as "data" for a status other than
  // InvalidParams.
  CVariant why;
  why["message"] = "The answer of " + std::to_string(text.size()) +
                   " bytes is longer than an answer may be (" +
                   std::to_string(CRpcCore::MaxAnswerBytes) + " bytes): ask for less at a time";
  response = CVariant();
  CRpcCore::BuildResponse(FailedToExecuteMethod, request, why, response);
  return CJsonWriter::Write(response, compact);
}

// A call of a batch past its bounds, answered without being run.
void AnswerPastTheBound(const CVariant& call, CVariant& response)
{
  CVariant why;
  why["message"] = "Not run: a batch runs at most " + std::to_string(CRpcCore::MaxBatchCalls) +
                   " calls, and none once its answers hold " +
                   std::to_string(CRpcCore::MaxBatchAnswerBytes) +
                   " bytes; send the rest in another request";
  CRpcCore::BuildResponse(InvalidRequest, call, why, response);
}

// Nothing is built before a profile is chosen (the login screen): a client
// can still see the program answer, and learn why nothing else does.
CallStatus AnswerBeforeAProfile(const std::string& methodName, CVariant& result)
{
  // The name arrives already in lower case, so it is compared in that form.
  if (methodName == "jsonrpc.ping")
  {
    result = "pong";
    return Success;
  }
  result["message"] = "No profile is loaded: one must first be chosen at the login screen";
  return FailedToExecuteMethod;
}

} // namespace

// Masks first and cuts afterwards, so the limit applies to the masked text: 600 bytes are logged
// as the first 512 and "...".
std::string CRpcCore::LoggedText(const CVariant& value)
{
  std::string text = CJsonWriter::Write(WithoutPasswords(value), true);
  if (text.size() > MaxLoggedText)
    text = text.substr(0, MaxLoggedText) + "...";
  return text;
}

// For text with no parsed form to mask. All that follows the first telling word is dropped, as
// there is no way to know where the value ends: {"password":"x" is logged as {"password...
// instead.
std::string CRpcCore::LoggedText(const std::string& rawText)
{
  std::string text = rawText.substr(0, MaxLoggedText);
  const std::string lowered = Lowered(text);
  // Text that did not parse is cut before a password or a setting's value.
  size_t key = lowered.find("password");
  size_t keep = std::strlen("password");
  // The earlier of the two words decides. A word that is not found gives npos, the largest size_t,
  // so it loses to any real position.
  if (const size_t change = lowered.find("setsettingvalue"); change < key)
  {
    key = change;
    keep = std::strlen("setsettingvalue");
  }
  if (key != std::string::npos)
    text = text.substr(0, key + keep) + "...";
  else if (rawText.size() > MaxLoggedText)
    text += "...";
  return text;
}

// Returns the description as it stands, perhaps still empty. HandleMethodCall can use it directly
// because HandleRequest has already run a build that was due.
CApiDescription& CRpcCore::Description()
{
  static CApiDescription description;
  return description;
}

// For callers that do not come through HandleRequest and may be the first to need the description.
CApiDescription& CRpcCore::BuiltDescription()
{
  BuildIfDue();
  return Description();
}

// Only stores the function; it runs at the next BuildIfDue. A later call replaces it and a null
// pointer cancels it.
void CRpcCore::InitializeOnFirstUse(void (*build)())
{
  buildOnFirstUse.store(build);
}

bool CRpcCore::IsInitialized()
{
  return initialized.load();
}

void CRpcCore::SetInitialized(bool value)
{
  initialized.store(value);
}

// Not recursive: code that already holds it must not call Clear, which locks it again.
std::mutex& CRpcCore::StartupMutex()
{
  static std::mutex mutex;
  return mutex;
}

// Waits for a build that holds the lock. The pending build is dropped before initialized turns
// false, so no request can start it in between; later calls are answered as before a profile is
// chosen.
void CRpcCore::Clear()
{
  std::lock_guard<std::mutex> lock(StartupMutex());
  buildOnFirstUse.store(nullptr);
  Description().ClearAll();
  SetInitialized(false);
}

// Returns an empty string when there is nothing to send back: for a single notification, or a
// batch made up only of them.
std::string CRpcCore::HandleRequest(const std::string& inputString, ITransportLayer* transport,
                                    IClient* client)
{
  BuildIfDue();
  // Every method, and what it runs on this thread, works for the client.
  const CCallerRule::CScope caller(
      client != nullptr ? client->Caller() : CCaller{CallerDoor::Tcp, false, "a JSON-RPC client"});
  CVariant reply;
  // Checked before parsing, so the work spent on a request is bounded. Its id is not known at this
  // point, and the reply carries a null id.
  if (inputString.size() > MaxRequestSize)
  {
    CLog::Log(LOGERROR, "JSONRPC: Refused a request of %zu bytes (at most %zu are read)",
              inputString.size(), MaxRequestSize);
    BuildResponse(InvalidRequest, CVariant(), CVariant(), reply);
    return CJsonWriter::Write(reply, CompactOutput());
  }

  // A null value is taken as text that did not parse, which is why the raw text is logged in that
  // case.
  CVariant request = CJsonParser::Parse(inputString.data(), inputString.size());
  if (ExtraLogging())
  {
    CLog::Log(LOGDEBUG, "JSONRPC: Incoming request: %s",
              request.isNull() ? LoggedText(inputString).c_str() : LoggedText(request).c_str());
  }

  const bool compact = CompactOutput();
  if (request.isArray() && !request.empty())
  {
    std::string text;
    // Counts the calls that were run, notifications included, and not the answers.
    size_t run = 0;
    for (auto it = request.arrayBegin(); it != request.arrayEnd(); ++it)
    {
      CVariant response;
      // The size is tested before a call runs, so the last answer may carry the text past
      // MaxBatchAnswerBytes; that answer is itself limited by AnswerText.
      if (run < MaxBatchCalls && text.size() < MaxBatchAnswerBytes)
      {
        ++run;
        if (!HandleMethodCall(*it, response, transport, client))
          continue;
      }
      else if (IsObject(*it) && !it->isMember("id") && IsProperRequest(*it))
        continue;
      else
        AnswerPastTheBound(*it, response);
      // The first answer opens the list and each later one adds a comma: "[a", then "[a,b", closed
      // at the end. Text that is still empty means nothing was answered, and no brackets are sent.
      text += text.empty() ? "[" : ",";
      text += AnswerText(response, compact);
    }
    if (run < request.size())
      CLog::Log(LOGWARNING,
                "JSONRPC: Ran %zu of the %zu calls of a batch; the rest were answered with an "
                "error (at most %zu calls, and none once the answers hold %zu bytes)",
                run, static_cast<size_t>(request.size()), MaxBatchCalls, MaxBatchAnswerBytes);
    return text.empty() ? text : text + "]";
  }
  // An empty batch gets one error object, not a list.
  if (request.isArray())
  {
    CLog::Log(LOGERROR, "JSONRPC: Empty batch call\n");
    BuildResponse(InvalidRequest, request, CVariant(), reply);
  }
  else if (request.isNull())
  {
    CLog::Log(LOGERROR, "JSONRPC: Failed to parse '%s'\n", LoggedText(inputString).c_str());
    BuildResponse(ParseError, request, CVariant(), reply);
  }
  else if (!HandleMethodCall(request, reply, transport, client))
    return {};
  return AnswerText(reply, compact);
}

// Returns whether the response is to be sent; it is filled in for a notification as well. The
// request may lose its parameter values on the way, but its id and method are still read
// afterwards.
bool CRpcCore::HandleMethodCall(CVariant& request, CVariant& response, ITransportLayer* transport,
                                IClient* client)
{
  CallStatus status = InternalError;
  CVariant result;
  // Stays false for a malformed request, so the client hears of the error even when there is no
  // id.
  bool isNotification = false;
  if (!IsProperRequest(request))
  {
    CLog::Log(LOGERROR, "JSONRPC: Failed to parse '%s'\n", LoggedText(request).c_str());
    status = InvalidRequest;
  }
  else
  {
    isNotification = !request.isMember("id");
    const std::string methodName = Lowered(std::as_const(request)["method"].asString());
    // Absent, it reads as the shared null. Nothing reads the parameters
    // after their check: their values are moved, not copied, into the call.
    const CVariant& params = std::as_const(request)["params"];
    // Looked up only when present, because the non-const operator[] would add a missing member.
    CVariant* consumed = request.isMember("params") ? &request["params"] : nullptr;
    MethodHandler handler = nullptr;
    CVariant callParams;
    if (!initialized.load() && buildOnFirstUse.load() == nullptr)
      status = AnswerBeforeAProfile(methodName, result);
    else
    {
      // After success callParams holds the checked parameters, after a failure the error data,
      // which becomes the result and so the reply's "data". Success with a null handler is
      // answered as MethodNotFound.
      status = Description().CheckMethodCall(methodName, params, transport, client, isNotification,
                                             handler, callParams, consumed);
      if (status == Success && handler != nullptr)
        status = handler(methodName, transport, client, callParams, result);
      else if (status == Success)
        status = MethodNotFound;
      else
        result = std::move(callParams);
      // A null handler shows that the check refused the call. A handler may return the same status
      // for its own reasons, as SetConfiguration does, and that is not logged here.
      if (status == BadClientPermission && handler == nullptr)
        CLog::Log(LOGWARNING,
                  "JSONRPC: %s - refused, asked for by %s: it needs a permission the client "
                  "does not hold (JSONRPC.Permission)",
                  std::as_const(request)["method"].asString().substr(0, 64).c_str(),
                  CCallerRule::Current().Shown().c_str());
    }
  }
  if (status == Success)
  {
    // The result is moved, not copied, into the reply.
    response["jsonrpc"] = "2.0";
    const CVariant& id = std::as_const(request)["id"];
    // A new null is stored, as a copy of the shared constant null refuses to be assigned.
    if (id.isNull())
      response["id"] = CVariant();
    else
      response["id"] = id;
    response["result"] = std::move(result);
  }
  else
    BuildResponse(status, request, result, response);
  return !isNotification;
}

bool CRpcCore::IsProperRequest(const CVariant& request)
{
  // A member that is absent reads as the shared null, which is no string.
  if (!IsObject(request))
    return false;
  const CVariant& version = request["jsonrpc"];
  // The version must be the string "2.0"; the number 2.0 is refused. The size is compared as well
  // because strcmp stops at the first null character.
  if (!version.isString() || version.size() != 3 || std::strcmp(version.c_str(), "2.0") != 0)
    return false;
  if (!request["method"].isString())
    return false;
  const CVariant& params = request["params"];
  // Leaving out "params" is allowed, while an explicit "params": null is not.
  if (params.isNull())
    return !request.isMember("params");
  return params.isArray() || IsObject(params);
}

// Adds to response, which should come in empty. A request that is not an object, such as text that
// failed to parse, gets a null id. Unlike the success path of HandleMethodCall, this copies the
// result.
void CRpcCore::BuildResponse(CallStatus status, const CVariant& request, const CVariant& result,
                             CVariant& response)
{
  response["jsonrpc"] = "2.0";
  const CVariant& id = IsObject(request) ? request["id"] : CVariant::ConstNullValue;
  if (id.isNull())
    response["id"] = CVariant();
  else
    response["id"] = id;
  if (status == Success)
  {
    response["result"] = result;
    return;
  }
  // Lets a handler report that it accepted the call without producing a result; NotifyAll uses it.
  if (status == Acknowledged)
  {
    response["result"] = "OK";
    return;
  }
  const char* message = "Internal error.";
  // The fallback for a status that is not in ErrorTexts.
  CallStatus code = InternalError;
  for (const ErrorText& entry : ErrorTexts)
  {
    if (entry.status == status)
    {
      message = entry.message;
      code = status;
    }
  }
  CVariant& error = response["error"];
  error["code"] = static_cast<int64_t>(code);
  error["message"] = message;
  // Other errors carry data only where the handler said why, as a call of
  // a library that did not open does.
  if (!result.isNull() &&
      (code == InvalidParams || (IsObject(result) && result.isMember("message"))))
    error["data"] = result;
}

// ---- the JSONRPC namespace ----

CallStatus CRpcCore::Introspect(const std::string&, ITransportLayer* transport, IClient* client,
                                const CVariant& parameterObject, CVariant& result)
{
  const CVariant& filter = parameterObject["filter"];
  // Only a real boolean turns references on. Without a filter the member reads as null, which
  // leaves them off.
  const bool withReferences = IsBoolean(filter["getreferences"]) &&
                              filter["getreferences"].asBoolean();
  return Description().BuildIntrospection(
      result, transport, client, parameterObject["getdescriptions"].asBoolean(),
      parameterObject["getmetadata"].asBoolean(), parameterObject["filterbytransport"].asBoolean(),
      filter["id"].asString(), filter["type"].asString(), withReferences);
}

CallStatus CRpcCore::Version(const std::string&, ITransportLayer*, IClient*, const CVariant&,
                             CVariant& result)
{
  // The version text is fixed: its numbers are read once.
  static const CVariant version = [] {
    CVariant numbers;
    const char* parts[] = {"major", "minor", "patch"};
    // Parts that the version text lacks stay 0. "12.3" gives major 12 and minor 3; start then
    // moves to 5, past the size of 4, and the loop ends with patch still 0.
    for (const char* part : parts)
      numbers[part] = 0;
    const std::string text = VersionText;
    size_t start = 0;
    for (const char* part : parts)
    {
      if (start > text.size())
        break;
      const size_t dot = text.find('.', start);
      // stoi throws when a part has no leading digit, so VersionText must not contain an empty
      // part.
      numbers[part] = std::stoi(text.substr(start, dot - start));
      start = dot == std::string::npos ? text.size() + 1 : dot + 1;
    }
    return numbers;
  }();
  result["version"] = version;
  return Success;
}

CallStatus CRpcCore::Permission(const std::string&, ITransportLayer*, IClient* client,
                                const CVariant&, CVariant& result)
{
  const int flags = client->GetPermissionFlags();
  // Visits each single bit below OperationPermissionAll and reports the ones not held as false.
  // The client is not null here, as CheckCall refuses a call without one.
  for (int bit = 1; bit < OperationPermissionAll; bit <<= 1)
    result[PermissionFlagName(bit)] = (flags & bit) == bit;
  return Success;
}

CallStatus CRpcCore::Ping(const std::string&, ITransportLayer*, IClient*, const CVariant&,
                          CVariant& result)
{
  result = "pong";
  return Success;
}

CallStatus CRpcCore::GetConfiguration(const std::string&, ITransportLayer*, IClient* client,
                                      const CVariant&, CVariant& result)
{
  const int flags = client->GetAnnouncementFlags();
  // Visits the bits 1 to 512, ten in all; the next, 1024, is past the limit.
  for (int bit = 1; bit < 1023; bit <<= 1)
  {
    result["notifications"][ANNOUNCEMENT::AnnouncementFlagToString(
        static_cast<ANNOUNCEMENT::AnnouncementFlag>(bit))] = (flags & bit) == bit;
  }
  return Success;
}

CallStatus CRpcCore::SetConfiguration(const std::string& method, ITransportLayer* transport,
                                      IClient* client, const CVariant& parameterObject,
                                      CVariant& result)
{
  using namespace ANNOUNCEMENT;
  const int current = client->GetAnnouncementFlags();
  // The flags are built anew. A group that is null or absent keeps its current bit, true sets it
  // and any other value clears it: with Player and GUI on, {"GUI": false, "System": true} leaves
  // Player and System.
  int flags = 0;
  if (parameterObject.isMember("notifications"))
  {
    const CVariant notifications = parameterObject["notifications"];
    const std::pair<const char*, AnnouncementFlag> groups[] = {
        {"Player", Player},
        {"Playlist", Playlist},
        {"GUI", GUI},
        {"System", System},
        {"VideoLibrary", VideoLibrary},
        {"AudioLibrary", AudioLibrary},
        {"Application", Application},
        {"Input", Input},
        {"Other", Other},
    };
    for (const auto& [name, bit] : groups)
    {
      const CVariant& value = notifications[name];
      if (value.isNull())
        flags |= current & bit;
      else if (IsBoolean(value) && value.asBoolean())
        flags |= bit;
    }
  }
  if (!client->SetAnnouncementFlags(flags))
    return BadClientPermission;
  // The reply is read back from the client, so it shows the flags now in force and not those asked
  // for.
  return GetConfiguration(method, transport, client, parameterObject, result);
}

CallStatus CRpcCore::NotifyAll(const std::string&, ITransportLayer*, IClient*,
                               const CVariant& parameterObject, CVariant&)
{
  const CVariant& data = parameterObject["data"];
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(
      ANNOUNCEMENT::Other, parameterObject["sender"].asString(),
      parameterObject["message"].asString(), data.isNull() ? CVariant() : data);
  // Makes BuildResponse answer "OK"; the result argument is left untouched.
  return Acknowledged;
}

} // namespace JSONRPC
