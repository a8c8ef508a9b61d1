#pragma once

// The control point's GUPnP side, shared by the kit's context code and
// the device and action code of the control point.

#include "compat/upnp/UPnPKit.h"

#include <libgupnp/gupnp.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct PLT_CtrlPoint::Hosted
{
  GUPnPContext* context = nullptr;
  GUPnPControlPoint* ctrlPoint = nullptr;
  GCancellable* cancellable = nullptr;
  gulong availableHandler = 0;
  gulong unavailableHandler = 0;
  // Kit thread only: the proxies of the devices listed, by UUID.
  std::map<std::string, GUPnPDeviceProxy*> proxies;
  struct Subscription
  {
    PLT_CtrlPoint* owner = nullptr;
    std::string uuid;
    std::string serviceType;
    std::string variable;
    GUPnPServiceProxy* proxy = nullptr;
  };
  std::vector<std::unique_ptr<Subscription>> subscriptions;
};
