/*
 * Turns the device proxies that a GUPnP control point finds into a list of PLT_DeviceData keyed by
 * UUID, and runs actions and event subscriptions on them. Callers look a device up under
 * m_DeviceLock, then OnKitThread passes a function to the main context, where the proxies and
 * subscriptions are used. Answers come back through the done function of a call, events and device
 * changes through the listeners. Attach has to run before work can be queued, and Detach closes
 * the queue first and then takes the rest down.
 */
#include "compat/upnp/CtrlPointHosted.h"
#include "compat/upnp/UPnPKit.h"

#include <algorithm>

namespace
{
std::string Text(const char* text)
{
  return text ? text : "";
}

// For getters that hand over a string the caller must free. It must not be used on a borrowed
// string such as the UDN, which the info object still owns.
std::string Owned(char* text)
{
  std::string value = Text(text);
  g_free(text);
  return value;
}

std::string UuidOf(GUPnPDeviceInfo* info)
{
  std::string udn = Text(gupnp_device_info_get_udn(info));
  // A UDN of "uuid:1234" gives "1234"; one without the prefix is kept whole. This bare form is the
  // key of both m_Devices and the proxies map.
  if (udn.compare(0, 5, "uuid:") == 0)
    udn.erase(0, 5);
  return udn;
}

// Copies what is needed out of GUPnP, so the result holds no GObject and can be read on other
// threads and after the device has left.
std::shared_ptr<PLT_DeviceData> DataOf(GUPnPDeviceInfo* info)
{
  auto data = std::make_shared<PLT_DeviceData>();
  data->uuid = UuidOf(info);
  data->type = Text(gupnp_device_info_get_device_type(info));
  data->friendlyName = Owned(gupnp_device_info_get_friendly_name(info));
  data->modelName = Owned(gupnp_device_info_get_model_name(info));
  data->manufacturer = Owned(gupnp_device_info_get_manufacturer(info));
  // -1 leaves depth and size open. A null result becomes an empty iconUrl.
  data->iconUrl = Owned(gupnp_device_info_get_icon_url(info, "image/png", -1, -1, -1, TRUE, nullptr,
                                                       nullptr, nullptr, nullptr));
  GList* services = gupnp_device_info_list_services(info);
  for (GList* entry = services; entry; entry = entry->next)
  {
    auto* service = GUPNP_SERVICE_INFO(entry->data);
    data->services.emplace_back(Text(gupnp_service_info_get_service_type(service)),
                                Owned(gupnp_service_info_get_id(service)));
  }
  // The caller owns the list and one reference on each service in it, so both are released.
  g_list_free_full(services, g_object_unref);
  return data;
}

// Carries one action from InvokeAction to OnActionDone. The service pointer is set only in the
// copy given to GUPnP, and that copy owns the reference.
struct ActionCall
{
  std::string action;
  std::vector<std::pair<std::string, std::string>> arguments;
  std::vector<std::string> outputs;
  PLT_ActionResult done;
  GUPnPServiceProxy* service = nullptr;
};

void OnActionDone(GObject* source, GAsyncResult* result, gpointer data)
{
  // Takes back the object that InvokeAction released into the async call, so it is freed on each
  // way out.
  std::unique_ptr<ActionCall> call(static_cast<ActionCall*>(data));
  GError* error = nullptr;
  GUPnPServiceProxyAction* action = gupnp_service_proxy_call_action_finish(
      GUPNP_SERVICE_PROXY(source), result, &error);
  std::map<std::string, std::string> outputs;
  int code = NPT_SUCCESS;
  if (!action)
    code = NPT_FAILURE;
  else
  {
    // The keys are borrowed from call->outputs, which outlives the table, so no key destructor is
    // given. The values are allocated here and freed with the table.
    GHashTable* hash = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, [](gpointer value) {
      g_value_unset(static_cast<GValue*>(value));
      g_free(value);
    });
    for (const std::string& name : call->outputs)
    {
      auto* value = g_new0(GValue, 1);
      // The type set here tells GUPnP what to convert the output to, so numbers arrive as text
      // too.
      g_value_init(value, G_TYPE_STRING);
      g_hash_table_insert(hash, const_cast<char*>(name.c_str()), value);
    }
    if (!gupnp_service_proxy_action_get_result_hash(action, hash, &error))
      code = NPT_FAILURE;
    else
    {
      for (const std::string& name : call->outputs)
      {
        auto* value = static_cast<GValue*>(g_hash_table_lookup(hash, name.c_str()));
        outputs[name] = value ? Text(g_value_get_string(value)) : "";
      }
    }
    // The finished action stays the call's: GUPnP drops it.
    g_hash_table_unref(hash);
  }
  if (error)
  {
    NPT_LogManager::Log("vrin.upnp.kit", NPT_LOG_LEVEL_INFO,
                        call->action + " failed: " + Text(error->message));
    g_clear_error(&error);
  }
  g_object_unref(call->service);
  // Comes last, when the GUPnP objects are released. On failure the map is empty and the code is
  // NPT_FAILURE.
  if (call->done)
    call->done(code, outputs);
}

// Declared early because Subscribe registers it and DropSubscriptions must name the same function
// to remove it.
void OnNotify(GUPnPServiceProxy*, const char* variable, GValue* value, gpointer data);
} // namespace

bool PLT_DeviceData::HasServiceType(const std::string& wanted) const
{
  // The whole string has to match, version suffix included: a type ending in ":1" does not answer
  // for ":2".
  return std::any_of(services.begin(), services.end(),
                     [&](const auto& service) { return service.first == wanted; });
}

// The pointer is kept, not owned, so the listener must be removed before it is destroyed. Devices
// already listed are not reported to it; GetDevices gives those.
void PLT_CtrlPoint::AddListener(PLT_CtrlPointListener* listener)
{
  std::lock_guard lock(m_ListenerLock);
  m_Listeners.push_back(listener);
}

void PLT_CtrlPoint::RemoveListener(PLT_CtrlPointListener* listener)
{
  // Notifications hold this lock while they call out, so a removal from another thread waits until
  // the running round is over.
  std::lock_guard lock(m_ListenerLock);
  m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener),
                    m_Listeners.end());
}

std::vector<PLT_DeviceDataReference> PLT_CtrlPoint::GetDevices() const
{
  std::lock_guard lock(m_DeviceLock);
  std::vector<PLT_DeviceDataReference> devices;
  for (const auto& [uuid, device] : m_Devices)
    devices.push_back(device);
  return devices;
}

PLT_DeviceDataReference PLT_CtrlPoint::FindDevice(const std::string& uuid) const
{
  std::lock_guard lock(m_DeviceLock);
  const auto found = m_Devices.find(uuid);
  return found == m_Devices.end() ? nullptr : found->second;
}

// Runs the function on the kit thread unless the control point has stopped
// by then; the destructor waits for what is queued.
void PLT_CtrlPoint::OnKitThread(std::function<void(Hosted&)> function)
{
  std::unique_lock lock(m_DeviceLock);
  if (!m_KitLoop)
    return;
  // Counted under the lock before the work is handed over, so WaitForQueued cannot see zero while
  // this entry is pending.
  ++m_Queued;
  struct Queued
  {
    PLT_CtrlPoint* owner;
    std::function<void(Hosted&)> function;
  };
  auto* queued = new Queued{this, std::move(function)};
  auto* loop = static_cast<GMainContext*>(m_KitLoop);
  // g_main_context_invoke may run the function at once on this thread, and the function takes
  // m_DeviceLock itself. Holding the lock here would then deadlock.
  lock.unlock();
  g_main_context_invoke(
      loop,
      [](gpointer data) -> gboolean {
        std::unique_ptr<Queued> queued(static_cast<Queued*>(data));
        PLT_CtrlPoint* owner = queued->owner;
        // The state may have changed while the entry was queued, so it is checked again. The count
        // goes down even when the function is skipped.
        if (owner->m_Hosted && owner->m_Hosted->ctrlPoint)
          queued->function(*owner->m_Hosted);
        std::lock_guard lock(owner->m_DeviceLock);
        --owner->m_Queued;
        // Notifying under the lock keeps the waiter from returning, and the owner from being
        // destroyed, before notify_all has finished.
        owner->m_QueueDone.notify_all();
        return G_SOURCE_REMOVE;
      },
      queued);
}

// NPT_SUCCESS means only that the call was passed on; its outcome comes later through done. When
// an error is returned here, done is not called.
int PLT_CtrlPoint::InvokeAction(const std::string& uuid, const std::string& serviceType,
                                const std::string& action,
                                const std::vector<std::pair<std::string, std::string>>& arguments,
                                const std::vector<std::string>& outputs, PLT_ActionResult done)
{
  const PLT_DeviceDataReference device = FindDevice(uuid);
  if (!device || !device->HasServiceType(serviceType))
    return NPT_FAILURE;
  {
    std::lock_guard lock(m_DeviceLock);
    if (!m_KitLoop)
      return NPT_ERROR_INVALID_STATE;
  }
  // The arguments are copied because the caller's references are gone by the time the kit thread
  // runs. A shared pointer keeps the lambda copyable, as std::function requires.
  auto call = std::make_shared<ActionCall>();
  call->action = action;
  call->arguments = arguments;
  call->outputs = outputs;
  call->done = std::move(done);
  OnKitThread([uuid, serviceType, call](Hosted& hosted) {
    const auto found = hosted.proxies.find(uuid);
    GUPnPServiceInfo* service = found == hosted.proxies.end()
                                    ? nullptr
                                    : gupnp_device_info_get_service(
                                          GUPNP_DEVICE_INFO(found->second), serviceType.c_str());
    // The device can leave between FindDevice and this point, so the failure is reported through
    // done.
    if (!service)
    {
      if (call->done)
        call->done(NPT_FAILURE, {});
      return;
    }
    // Names and values are parallel lists, joined by position. The names borrow strings from call,
    // so only their list nodes are freed, while each value is a GValue that has to be unset and
    // freed.
    GList* names = nullptr;
    GList* values = nullptr;
    for (const auto& [name, value] : call->arguments)
    {
      names = g_list_append(names, const_cast<char*>(name.c_str()));
      auto* holder = g_new0(GValue, 1);
      g_value_init(holder, G_TYPE_STRING);
      g_value_set_string(holder, value.c_str());
      values = g_list_append(values, holder);
    }
    GUPnPServiceProxyAction* proxyAction = gupnp_service_proxy_action_new_from_list(
        call->action.c_str(), names, values);
    g_list_free(names);
    g_list_free_full(values, [](gpointer value) {
      g_value_unset(static_cast<GValue*>(value));
      g_free(value);
    });
    // GUPnP needs plain data that lives until the answer comes. OnActionDone frees this copy and
    // drops the service reference it holds. Detach ends a pending call through the cancellable.
    auto* owned = new ActionCall(*call);
    owned->service = GUPNP_SERVICE_PROXY(service);
    gupnp_service_proxy_call_action_async(owned->service, proxyAction, hosted.cancellable,
                                          OnActionDone, owned);
    gupnp_service_proxy_action_unref(proxyAction);
  });
  return NPT_SUCCESS;
}

// Success means the device and service are listed, not that events are flowing. Calling twice with
// the same arguments adds a second subscription.
int PLT_CtrlPoint::Subscribe(const std::string& uuid, const std::string& serviceType,
                             const std::string& variable)
{
  const PLT_DeviceDataReference device = FindDevice(uuid);
  if (!device || !device->HasServiceType(serviceType))
    return NPT_FAILURE;
  OnKitThread([this, uuid, serviceType, variable](Hosted& hosted) {
    const auto found = hosted.proxies.find(uuid);
    if (found == hosted.proxies.end())
      return;
    GUPnPServiceInfo* service = gupnp_device_info_get_service(GUPNP_DEVICE_INFO(found->second),
                                                              serviceType.c_str());
    if (!service)
      return;
    auto subscription = std::make_unique<Hosted::Subscription>();
    subscription->owner = this;
    subscription->uuid = uuid;
    subscription->serviceType = serviceType;
    subscription->variable = variable;
    subscription->proxy = GUPNP_SERVICE_PROXY(service);
    // GUPnP keeps the raw pointer as callback data. The object sits behind a unique_ptr, so its
    // address stays the same when the vector grows, and DropSubscriptions must unregister it
    // before freeing it.
    gupnp_service_proxy_add_notify(subscription->proxy, variable.c_str(), G_TYPE_STRING, OnNotify,
                                   subscription.get());
    gupnp_service_proxy_set_subscribed(subscription->proxy, TRUE);
    hosted.subscriptions.push_back(std::move(subscription));
  });
  return NPT_SUCCESS;
}

namespace
{
void OnNotify(GUPnPServiceProxy*, const char* variable, GValue* value, gpointer data)
{
  auto* subscription = static_cast<PLT_CtrlPoint::Hosted::Subscription*>(data);
  subscription->owner->NotifyEvent(subscription->uuid, subscription->serviceType, Text(variable),
                                   G_VALUE_HOLDS_STRING(value) ? Text(g_value_get_string(value))
                                                               : "");
}
} // namespace

void PLT_CtrlPoint::NotifyEvent(const std::string& uuid, const std::string& serviceType,
                                const std::string& variable, const std::string& value)
{
  // FindDevice releases m_DeviceLock before the listeners run, so a listener can look up devices
  // or start an action. An event for a device no longer listed is dropped.
  const PLT_DeviceDataReference device = FindDevice(uuid);
  if (!device)
    return;
  std::lock_guard lock(m_ListenerLock);
  for (PLT_CtrlPointListener* listener : std::vector(m_Listeners))
    listener->OnEventNotify(device, serviceType, variable, value);
}

namespace
{
// A null uuid drops every subscription, otherwise only those of that device go. Removing the
// notify needs the same variable, function and data as adding it did.
void DropSubscriptions(PLT_CtrlPoint::Hosted& hosted, const std::string* uuid)
{
  auto& subscriptions = hosted.subscriptions;
  for (auto it = subscriptions.begin(); it != subscriptions.end();)
  {
    if (uuid && (*it)->uuid != *uuid)
    {
      ++it;
      continue;
    }
    gupnp_service_proxy_remove_notify((*it)->proxy, (*it)->variable.c_str(), OnNotify, it->get());
    gupnp_service_proxy_set_subscribed((*it)->proxy, FALSE);
    g_object_unref((*it)->proxy);
    it = subscriptions.erase(it);
  }
}
} // namespace

void PLT_CtrlPoint::DeviceAvailable(void* proxyPointer)
{
  auto* proxy = static_cast<GUPnPDeviceProxy*>(proxyPointer);
  std::shared_ptr<PLT_DeviceData> data = DataOf(GUPNP_DEVICE_INFO(proxy));
  // A device announced again is listed once.
  if (data->uuid.empty() || m_Hosted->proxies.count(data->uuid))
    return;
  // The signal only lends the proxy, so the map takes its own reference. Proxy and list entry are
  // stored before the listeners run, so a listener can subscribe from OnDeviceAdded.
  m_Hosted->proxies[data->uuid] = GUPNP_DEVICE_PROXY(g_object_ref(proxy));
  {
    std::lock_guard lock(m_DeviceLock);
    m_Devices[data->uuid] = data;
  }
  std::lock_guard lock(m_ListenerLock);
  for (PLT_CtrlPointListener* listener : std::vector(m_Listeners))
    listener->OnDeviceAdded(data);
}

void PLT_CtrlPoint::DeviceUnavailable(void* proxyPointer)
{
  auto* proxy = static_cast<GUPnPDeviceProxy*>(proxyPointer);
  const std::string uuid = UuidOf(GUPNP_DEVICE_INFO(proxy));
  const auto found = m_Hosted->proxies.find(uuid);
  if (found == m_Hosted->proxies.end())
    return;
  // Goes before the proxy is released, while the services are still in use by their subscriptions.
  DropSubscriptions(*m_Hosted, &uuid);
  g_object_unref(found->second);
  m_Hosted->proxies.erase(found);
  PLT_DeviceDataReference device;
  {
    std::lock_guard lock(m_DeviceLock);
    const auto listed = m_Devices.find(uuid);
    if (listed != m_Devices.end())
    {
      // Keeps the data alive for OnDeviceRemoved after the entry is gone from the list.
      device = listed->second;
      m_Devices.erase(listed);
    }
  }
  if (!device)
    return;
  std::lock_guard lock(m_ListenerLock);
  for (PLT_CtrlPointListener* listener : std::vector(m_Listeners))
    listener->OnDeviceRemoved(device);
}

// Needs m_Hosted->ctrlPoint to be set, and has to run on the kit thread, because the thread's
// default context becomes the queue's target.
void PLT_CtrlPoint::Attach()
{
  m_Hosted->cancellable = g_cancellable_new();
  m_Hosted->availableHandler = g_signal_connect(
      m_Hosted->ctrlPoint, "device-proxy-available",
      G_CALLBACK(+[](GUPnPControlPoint*, GUPnPDeviceProxy* proxy, gpointer self) {
        static_cast<PLT_CtrlPoint*>(self)->DeviceAvailable(proxy);
      }),
      this);
  m_Hosted->unavailableHandler = g_signal_connect(
      m_Hosted->ctrlPoint, "device-proxy-unavailable",
      G_CALLBACK(+[](GUPnPControlPoint*, GUPnPDeviceProxy* proxy, gpointer self) {
        static_cast<PLT_CtrlPoint*>(self)->DeviceUnavailable(proxy);
      }),
      this);
  std::lock_guard lock(m_DeviceLock);
  // Set last: from here on OnKitThread accepts work.
  m_KitLoop = g_main_context_ref_thread_default();
}

void PLT_CtrlPoint::Detach()
{
  {
    // Clearing the loop first makes OnKitThread turn new work away while the rest is taken down.
    std::lock_guard lock(m_DeviceLock);
    if (m_KitLoop)
      g_main_context_unref(static_cast<GMainContext*>(m_KitLoop));
    m_KitLoop = nullptr;
  }
  g_cancellable_cancel(m_Hosted->cancellable);
  g_object_unref(m_Hosted->cancellable);
  m_Hosted->cancellable = nullptr;
  // Disconnected before the proxies are cleared, so no signal can add one again.
  g_signal_handler_disconnect(m_Hosted->ctrlPoint, m_Hosted->availableHandler);
  g_signal_handler_disconnect(m_Hosted->ctrlPoint, m_Hosted->unavailableHandler);
  DropSubscriptions(*m_Hosted, nullptr);
  std::vector<PLT_DeviceDataReference> gone;
  for (auto& [uuid, proxy] : m_Hosted->proxies)
    g_object_unref(proxy);
  m_Hosted->proxies.clear();
  {
    std::lock_guard lock(m_DeviceLock);
    // The devices are collected under the lock and reported after it is released, so each listed
    // device still gets its OnDeviceRemoved.
    for (const auto& [uuid, device] : m_Devices)
      gone.push_back(device);
    m_Devices.clear();
  }
  std::lock_guard lock(m_ListenerLock);
  for (const PLT_DeviceDataReference& device : gone)
  {
    for (PLT_CtrlPointListener* listener : std::vector(m_Listeners))
      listener->OnDeviceRemoved(device);
  }
}

void PLT_CtrlPoint::WaitForQueued()
{
  std::unique_lock lock(m_DeviceLock);
  // The wait gives up the lock while it sleeps, which the queued entries need in order to count
  // themselves down. It lasts five seconds at most.
  m_QueueDone.wait_for(lock, std::chrono::seconds(5), [this] { return m_Queued == 0; });
}
