/*
 * Declares the JSON-RPC handlers for live TV as static members that share one signature, so that
 * any of them can be given as a template argument. A handler reads its input from parameterObject,
 * writes its answer to result and reports the outcome as a CallStatus. SayingWhyNotStarted takes
 * such a handler at compile time, runs it and then lets a private helper work on the same result.
 * Open stands apart from them: it receives nothing but the item and has no result to fill, because
 * Player.Open calls it directly for a channel or a recording.
 */
#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <memory>
#include <string>

// A forward declaration is enough for CVariant, and for CPVRChannelGroup below, as this header
// names them just by reference or inside a shared_ptr. Code that reads their members has to
// include the full definitions.
class CVariant;

namespace PVR
{
class CPVRChannelGroup;
}

namespace JSONRPC
{

// The PVR namespace over the live-TV manager: availability, channel groups
// and channels, the guide, instant recordings, the channel scan, timers and
// recordings. Every method fails to execute while live TV is not started.
class CPVRMethods
{
public:
  // These handlers keep no object state, being static. A new one must keep this exact parameter
  // list, or SayingWhyNotStarted cannot take it as its Handler.
  static CallStatus GetProperties(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
  static CallStatus GetChannelGroups(const std::string& method, ITransportLayer* transport,
                                     IClient* client, const CVariant& parameterObject,
                                     CVariant& result);
  static CallStatus GetChannelGroupDetails(const std::string& method, ITransportLayer* transport,
                                           IClient* client, const CVariant& parameterObject,
                                           CVariant& result);
  static CallStatus GetChannels(const std::string& method, ITransportLayer* transport,
                                IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus GetChannelDetails(const std::string& method, ITransportLayer* transport,
                                      IClient* client, const CVariant& parameterObject,
                                      CVariant& result);
  static CallStatus GetBroadcasts(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
  static CallStatus GetBroadcastDetails(const std::string& method, ITransportLayer* transport,
                                        IClient* client, const CVariant& parameterObject,
                                        CVariant& result);
  static CallStatus Record(const std::string& method, ITransportLayer* transport, IClient* client,
                           const CVariant& parameterObject, CVariant& result);
  static CallStatus Scan(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus GetTimers(const std::string& method, ITransportLayer* transport,
                              IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus GetTimerDetails(const std::string& method, ITransportLayer* transport,
                                    IClient* client, const CVariant& parameterObject,
                                    CVariant& result);
  static CallStatus GetRecordings(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
  static CallStatus GetRecordingDetails(const std::string& method, ITransportLayer* transport,
                                        IClient* client, const CVariant& parameterObject,
                                        CVariant& result);

  // Player.Open of {"channelid"} or {"recordingid"}: a channel of the kind
  // that plays switches the stream, anything else starts a new playback.
  static CallStatus Open(const CVariant& item);

  // The handler, whose failure while live TV could not start says why in
  // the error's data.
  template<MethodHandler Handler>
  static CallStatus SayingWhyNotStarted(const std::string& method, ITransportLayer* transport,
                                        IClient* client, const CVariant& parameterObject,
                                        CVariant& result)
  {
    // The handler has to run first: the helper needs both the status it ended with and the result
    // it left behind.
    const CallStatus status = Handler(method, transport, client, parameterObject, result);
    SayWhyNotStarted(status, result);
    // The status goes back as the handler gave it. The helper receives it by value, so it can add
    // to result but cannot turn a failure into a success.
    return status;
  }

private:
  // Kept out of the template, so that the work is compiled once in the source file and not again
  // for each wrapped handler.
  static void SayWhyNotStarted(CallStatus status, CVariant& result);
  static CallStatus ReadProperty(const std::string& property, CVariant& value);
  static void WriteChannelGroup(const std::shared_ptr<PVR::CPVRChannelGroup>& group,
                                const CVariant& parameterObject, CVariant& out, bool append);
};

} // namespace JSONRPC
