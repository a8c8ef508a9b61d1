#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <cstddef>
#include <mutex>
#include <string>

class CVariant;

namespace JSONRPC
{

class CApiDescription;

// The door of every JSON-RPC transport: a request text in, the reply text
// out. Keeps nothing between requests; any thread, no lock held.
class CRpcCore
{
public:
  // The reply text, or "" when nothing is to be answered (notifications).
  static std::string HandleRequest(const std::string& inputString, ITransportLayer* transport,
                                   IClient* client);

  // Fills the service description unless it is filled already. Defined by
  // the jsonrpc library, which holds the description's texts and builds its
  // enumerations from the libraries that own them.
  static void Initialize();
  // Lets the first request build the description with `build` (Initialize):
  // kept built, it holds megabytes that an idle program need not. Any
  // thread.
  static void InitializeOnFirstUse(void (*build)());
  // Empties the description, so that the next Initialize builds it again;
  // a build left to the first request is dropped too.
  static void Clear();
  static bool IsInitialized();

  // The process-wide service description, as filled so far.
  static CApiDescription& Description();
  // The description after a build left to the first use has run.
  static CApiDescription& BuiltDescription();

  // The interface version; also logged at start-up.
  static constexpr const char* VersionText = "6.32.5";
  // Request texts longer than this are refused unread.
  static constexpr size_t MaxRequestSize = 1024 * 1024;
  // A batch runs at most MaxBatchCalls calls, and none once its answers
  // hold MaxBatchAnswerBytes; a call past either bound is answered with an
  // error naming them. An answer longer than MaxAnswerBytes is answered
  // with an error instead. Each answer is written as it is made, so what a
  // reply holds is bounded whatever the batch asks for.
  static constexpr size_t MaxBatchCalls = 1000;
  static constexpr size_t MaxBatchAnswerBytes = 8 * 1024 * 1024;
  static constexpr size_t MaxAnswerBytes = 64 * 1024 * 1024;

  // The JSONRPC namespace.
  static CallStatus Introspect(const std::string& method, ITransportLayer* transport,
                               IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus Version(const std::string& method, ITransportLayer* transport, IClient* client,
                            const CVariant& parameterObject, CVariant& result);
  static CallStatus Permission(const std::string& method, ITransportLayer* transport,
                               IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus Ping(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus GetConfiguration(const std::string& method, ITransportLayer* transport,
                                     IClient* client, const CVariant& parameterObject,
                                     CVariant& result);
  static CallStatus SetConfiguration(const std::string& method, ITransportLayer* transport,
                                     IClient* client, const CVariant& parameterObject,
                                     CVariant& result);
  static CallStatus NotifyAll(const std::string& method, ITransportLayer* transport,
                              IClient* client, const CVariant& parameterObject, CVariant& result);

  // The request's parameters are used up by the call.
  static bool HandleMethodCall(CVariant& request, CVariant& response, ITransportLayer* transport,
                               IClient* client);
  static bool IsProperRequest(const CVariant& request);
  static void BuildResponse(CallStatus status, const CVariant& request, const CVariant& result,
                            CVariant& response);

  // What the log may show of a request, at most 512 bytes: the parsed value
  // without "password" members at any depth; text that does not parse cut
  // after such a key.
  static std::string LoggedText(const CVariant& value);
  static std::string LoggedText(const std::string& rawText);

private:
  // Set by Initialize, cleared by Clear.
  static void SetInitialized(bool initialized);
  // Held by Initialize and Clear: a profile switch and a teardown may meet.
  static std::mutex& StartupMutex();
};

} // namespace JSONRPC
