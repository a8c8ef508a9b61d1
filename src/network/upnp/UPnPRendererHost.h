#pragma once

// The renderer device host: the AVTransport, RenderingControl and
// ConnectionManager services with their descriptions and state, the
// instance check, the actions that only read state, and the LastChange
// events of the two evented services. What the transport and volume
// actions do is the program's (CUPnPRenderer). Actions run on the kit
// thread; state may be written from any thread.

#include "compat/upnp/UPnPKit.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace UPNP
{
class CUPnPRendererHost : public PLT_DeviceHost
{
public:
  static constexpr const char* AVTransportType = "urn:schemas-upnp-org:service:AVTransport:1";
  static constexpr const char* RenderingControlType =
      "urn:schemas-upnp-org:service:RenderingControl:1";
  static constexpr const char* ConnectionManagerType =
      "urn:schemas-upnp-org:service:ConnectionManager:1";
  // The kit's results of the handlers beside success and failure.
  static constexpr int NoSuchItem = -20005;
  static constexpr int InvalidState = -20009;

  CUPnPRendererHost(const std::string& friendlyName, const std::string& uuid, unsigned int port);

  // Refreshes the state from what the program plays; on the main thread.
  virtual void UpdateState() {}
  // Before the device is taken off the kit: an action waiting for the main
  // thread stops waiting, since the main thread now waits for the kit.
  virtual void Close() {}

  // A state variable of a service; a changed one that LastChange carries
  // waits for the next FlushChanges (the actions flush when they end).
  int SetValue(PLT_Service& service, const std::string& name, const std::string& value);
  int GetValue(PLT_Service& service, const std::string& name, std::string& value) const;
  // Sends one LastChange event per service with the changes since the last.
  void FlushChanges();
  // The out arguments of an action from the state variables it relates to.
  int FillOutArguments(PLT_Service& service, PLT_Action& action) const;
  // The LastChange document of the changes (name, value) of a service type.
  static std::string
  LastChangeDocument(const std::string& serviceType,
                     const std::vector<std::pair<std::string, std::string>>& changes);
  // The sink protocol information, as ConnectionManager answers it.
  static std::string SinkProtocolInfo();

protected:
  int SetupServices() override;
  int OnAction(PLT_Service& service, PLT_Action& action,
               const PLT_HttpRequestContext& request) override;

  virtual int OnNext(PLT_Action&) { return NPT_FAILURE; }
  virtual int OnPause(PLT_Action&) { return NPT_FAILURE; }
  virtual int OnPlay(PLT_Action&) { return NPT_FAILURE; }
  virtual int OnPrevious(PLT_Action&) { return NPT_FAILURE; }
  virtual int OnSeek(PLT_Action&) { return NPT_FAILURE; }
  virtual int OnStop(PLT_Action&) { return NPT_FAILURE; }
  virtual int OnSetAVTransportURI(PLT_Action&) { return NPT_FAILURE; }
  virtual int OnSetNextAVTransportURI(PLT_Action&) { return NPT_FAILURE; }
  virtual int OnSetVolume(PLT_Action&) { return NPT_FAILURE; }
  virtual int OnSetMute(PLT_Action&) { return NPT_FAILURE; }

private:
  int Dispatch(PLT_Service& service, PLT_Action& action);

  // Each action's out arguments with the variable each relates to.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> m_outputs;
  mutable std::mutex m_changesLock;
  std::map<PLT_Service*, std::vector<std::pair<std::string, std::string>>> m_changes;
};
} // namespace UPNP
