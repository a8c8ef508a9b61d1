#include "compat/upnp/UPnPKit.h"

#include <libgupnp/gupnp.h>

#include <algorithm>
#include <arpa/inet.h>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pthread.h>
#include <thread>

namespace
{
// ---- logging ----
std::mutex g_logLock;
std::function<void(const NPT_LogRecord&)> g_logHandler;
int g_logLevel = NPT_LOG_LEVEL_FINE;
bool g_customHandler = false;

int LevelByName(const std::string& name)
{
  static const std::pair<const char*, int> levels[] = {{"FATAL", NPT_LOG_LEVEL_FATAL},
                                                       {"SEVERE", NPT_LOG_LEVEL_SEVERE},
                                                       {"WARNING", NPT_LOG_LEVEL_WARNING},
                                                       {"INFO", NPT_LOG_LEVEL_INFO},
                                                       {"FINE", NPT_LOG_LEVEL_FINE},
                                                       {"FINER", NPT_LOG_LEVEL_FINER},
                                                       {"FINEST", NPT_LOG_LEVEL_FINEST},
                                                       {"ALL", 0},
                                                       {"OFF", 1000}};
  for (const auto& [text, level] : levels)
  {
    if (name == text)
      return level;
  }
  return NPT_LOG_LEVEL_FINE;
}

int KitLevelOf(GLogLevelFlags flags)
{
  if (flags & G_LOG_LEVEL_ERROR)
    return NPT_LOG_LEVEL_FATAL;
  if (flags & G_LOG_LEVEL_CRITICAL)
    return NPT_LOG_LEVEL_SEVERE;
  if (flags & G_LOG_LEVEL_WARNING)
    return NPT_LOG_LEVEL_WARNING;
  if (flags & G_LOG_LEVEL_MESSAGE)
    return NPT_LOG_LEVEL_INFO;
  if (flags & G_LOG_LEVEL_INFO)
    return NPT_LOG_LEVEL_FINE;
  return NPT_LOG_LEVEL_FINER;
}

// GLib records (GUPnP, GSSDP, libsoup use it) become kit records, so they
// reach the program's log only through its handler and never stderr.
GLogWriterOutput WriteGLibRecord(GLogLevelFlags flags, const GLogField* fields, gsize count,
                                 gpointer)
{
  std::string domain = "glib";
  std::string message;
  for (gsize i = 0; i < count; ++i)
  {
    const std::string key = fields[i].key;
    if (fields[i].length >= 0 && fields[i].value)
    {
      const std::string value(static_cast<const char*>(fields[i].value),
                              fields[i].length > 0 ? static_cast<size_t>(fields[i].length) : 0);
      if (key == "GLIB_DOMAIN")
        domain = value;
      else if (key == "MESSAGE")
        message = value;
    }
    else if (fields[i].value)
    {
      if (key == "GLIB_DOMAIN")
        domain = static_cast<const char*>(fields[i].value);
      else if (key == "MESSAGE")
        message = static_cast<const char*>(fields[i].value);
    }
  }
  NPT_LogManager::Log(domain, KitLevelOf(flags), message);
  return G_LOG_WRITER_HANDLED;
}

std::string XmlEscape(const std::string& text)
{
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
  {
    switch (c)
    {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void AddElement(std::string& xml, const char* name, const std::string& value)
{
  if (value.empty())
    return;
  xml += "<";
  xml += name;
  xml += ">" + XmlEscape(value) + "</";
  xml += name;
  xml += ">";
}

std::string NewUUID()
{
  char* text = g_uuid_string_random();
  std::string uuid(text);
  g_free(text);
  return uuid;
}
} // namespace

void NPT_LogManager::Configure(const std::string& config)
{
  std::string text = config;
  if (text.rfind("plist:", 0) == 0)
    text = text.substr(6);
  std::lock_guard lock(g_logLock);
  size_t start = 0;
  while (start < text.size())
  {
    size_t end = text.find(';', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string entry = text.substr(start, end - start);
    const size_t equals = entry.find('=');
    if (equals != std::string::npos)
    {
      const std::string key = entry.substr(0, equals);
      const std::string value = entry.substr(equals + 1);
      if (key == ".level")
        g_logLevel = LevelByName(value);
      else if (key == ".handlers")
        g_customHandler = value.find("CustomHandler") != std::string::npos;
    }
    start = end + 1;
  }
  static std::once_flag writerOnce;
  std::call_once(writerOnce, [] { g_log_set_writer_func(WriteGLibRecord, nullptr, nullptr); });
}

void NPT_LogManager::SetCustomHandler(std::function<void(const NPT_LogRecord&)> handler)
{
  std::lock_guard lock(g_logLock);
  g_logHandler = std::move(handler);
}

void NPT_LogManager::Log(const std::string& logger, int level, const std::string& message)
{
  std::function<void(const NPT_LogRecord&)> handler;
  {
    std::lock_guard lock(g_logLock);
    if (!g_customHandler || level < g_logLevel || !g_logHandler)
      return;
    handler = g_logHandler;
  }
  // Outside the lock: the handler may log again.
  handler(NPT_LogRecord{logger, level, message});
}

// ---- files ----
namespace
{
std::mutex g_bridgeLock;
NPT_FileBridge g_bridge;

NPT_FileBridge Bridge()
{
  std::lock_guard lock(g_bridgeLock);
  return g_bridge;
}
} // namespace

void NPT_SetFileBridge(NPT_FileBridge bridge)
{
  std::lock_guard lock(g_bridgeLock);
  g_bridge = std::move(bridge);
}

NPT_File::NPT_File(const std::string& path) : m_Path(path)
{
  const NPT_FileBridge bridge = Bridge();
  if (bridge.createInterface)
    m_Delegate = bridge.createInterface(*this);
}

NPT_File::~NPT_File() = default;

int NPT_File::Open(unsigned int mode)
{
  return m_Delegate ? m_Delegate->Open(mode) : NPT_ERROR_NO_SUCH_FILE;
}

int NPT_File::Close()
{
  return m_Delegate ? m_Delegate->Close() : NPT_SUCCESS;
}

int NPT_File::GetInputStream(NPT_InputStreamReference& stream)
{
  stream.reset();
  const NPT_FileBridge bridge = Bridge();
  if (!m_Delegate || !bridge.getInputStream)
    return NPT_ERROR_FILE_NOT_OPEN;
  return bridge.getInputStream(*m_Delegate, stream);
}

int NPT_File::GetOutputStream(NPT_OutputStreamReference& stream)
{
  stream.reset();
  const NPT_FileBridge bridge = Bridge();
  if (!m_Delegate || !bridge.getOutputStream)
    return NPT_ERROR_FILE_NOT_OPEN;
  return bridge.getOutputStream(*m_Delegate, stream);
}

int NPT_File::GetInfo(const std::string& path, NPT_FileInfo* info)
{
  const NPT_FileBridge bridge = Bridge();
  if (!bridge.getInfo)
    return NPT_FAILURE;
  return bridge.getInfo(path, info);
}

int NPT_File::Load(const std::string& path, std::string& data)
{
  data.clear();
  NPT_File file(path);
  int result = file.Open(NPT_FILE_OPEN_MODE_READ);
  if (result != NPT_SUCCESS)
    return result;
  NPT_InputStreamReference stream;
  result = file.GetInputStream(stream);
  if (result != NPT_SUCCESS)
    return result;
  char buffer[16384];
  for (;;)
  {
    size_t read = 0;
    result = stream->Read(buffer, sizeof(buffer), &read);
    if (result == NPT_ERROR_EOS)
      return NPT_SUCCESS;
    if (result != NPT_SUCCESS)
      return result;
    data.append(buffer, read);
  }
}

// ---- the loop ----
struct PLT_UPnP::Loop
{
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;
  std::thread::id threadId;
};

struct PLT_DeviceHost::Hosted
{
  GUPnPContext* context = nullptr;
  GUPnPRootDevice* root = nullptr;
  std::filesystem::path folder;
  std::string location;
};

struct PLT_CtrlPoint::Hosted
{
  GUPnPContext* context = nullptr;
  GUPnPControlPoint* ctrlPoint = nullptr;
};

PLT_DeviceHost::PLT_DeviceHost(const std::string& deviceType, const std::string& friendlyName,
                               const std::string& uuid, unsigned int port)
    : m_FriendlyName(friendlyName), m_DeviceType(deviceType),
      m_UUID(uuid.empty() ? NewUUID() : uuid), m_Port(port)
{}

PLT_DeviceHost::~PLT_DeviceHost() = default;

std::string PLT_DeviceHost::GetDescriptionURL() const
{
  return m_Hosted ? m_Hosted->location : "";
}

std::string PLT_DeviceHost::GetDescription() const
{
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                    "<root xmlns=\"urn:schemas-upnp-org:device-1-0\" "
                    "xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">"
                    "<specVersion><major>1</major><minor>0</minor></specVersion><device>";
  AddElement(xml, "deviceType", m_DeviceType);
  AddElement(xml, "friendlyName", m_FriendlyName);
  AddElement(xml, "manufacturer", m_Manufacturer);
  AddElement(xml, "manufacturerURL", m_ManufacturerURL);
  AddElement(xml, "modelDescription", m_ModelDescription);
  AddElement(xml, "modelName", m_ModelName);
  AddElement(xml, "modelNumber", m_ModelNumber);
  AddElement(xml, "modelURL", m_ModelURL);
  AddElement(xml, "serialNumber", m_SerialNumber);
  AddElement(xml, "UDN", "uuid:" + m_UUID);
  AddElement(xml, "presentationURL", m_PresentationURL);
  xml += "</device></root>";
  return xml;
}

PLT_CtrlPoint::PLT_CtrlPoint(const std::string& searchCriteria) : m_SearchCriteria(searchCriteria)
{}

PLT_CtrlPoint::~PLT_CtrlPoint() = default;

bool PLT_CtrlPoint::IsActive() const
{
  return m_Hosted && m_Hosted->ctrlPoint;
}

PLT_UPnP::PLT_UPnP() = default;

PLT_UPnP::~PLT_UPnP()
{
  Stop();
}

bool PLT_UPnP::IsRunning() const
{
  std::lock_guard lock(m_Lock);
  return m_Started;
}

void PLT_UPnP::RunOnKitThread(const std::function<void()>& function)
{
  GMainContext* context = nullptr;
  {
    std::lock_guard lock(m_Lock);
    if (m_Loop && std::this_thread::get_id() != m_Loop->threadId)
      context = m_Loop->context;
  }
  if (!context)
  {
    function();
    return;
  }
  struct Call
  {
    const std::function<void()>* function;
    std::promise<void> done;
  } call{&function, {}};
  std::future<void> done = call.done.get_future();
  g_main_context_invoke(
      context,
      [](gpointer data) -> gboolean {
        auto* call = static_cast<Call*>(data);
        (*call->function)();
        call->done.set_value();
        return G_SOURCE_REMOVE;
      },
      &call);
  done.wait();
}

int PLT_UPnP::Start()
{
  std::lock_guard lock(m_Lock);
  if (m_Started)
    return NPT_ERROR_INVALID_STATE;
  m_Loop = std::make_unique<Loop>();
  m_Loop->context = g_main_context_new();
  m_Loop->loop = g_main_loop_new(m_Loop->context, FALSE);
  std::promise<std::thread::id> running;
  auto id = running.get_future();
  Loop* loop = m_Loop.get();
  loop->thread = std::thread([loop, &running] {
    pthread_setname_np(pthread_self(), "UPnP");
    g_main_context_push_thread_default(loop->context);
    running.set_value(std::this_thread::get_id());
    g_main_loop_run(loop->loop);
    g_main_context_pop_thread_default(loop->context);
  });
  m_Loop->threadId = id.get();
  m_Started = true;
  for (const auto& device : m_Devices)
    RunOnKitThread([&] { StartDevice(*device); });
  for (const auto& ctrlPoint : m_CtrlPoints)
    RunOnKitThread([&] { StartCtrlPoint(*ctrlPoint); });
  return NPT_SUCCESS;
}

int PLT_UPnP::Stop()
{
  std::unique_ptr<Loop> loop;
  {
    std::lock_guard lock(m_Lock);
    if (!m_Started)
      return NPT_ERROR_INVALID_STATE;
    for (const auto& device : m_Devices)
      RunOnKitThread([&] { StopDevice(*device); });
    for (const auto& ctrlPoint : m_CtrlPoints)
      RunOnKitThread([&] { StopCtrlPoint(*ctrlPoint); });
    m_Started = false;
    loop = std::move(m_Loop);
  }
  g_main_loop_quit(loop->loop);
  loop->thread.join();
  // What the stopped objects still had queued is dropped with the context.
  while (g_main_context_iteration(loop->context, FALSE))
  {}
  g_main_loop_unref(loop->loop);
  g_main_context_unref(loop->context);
  return NPT_SUCCESS;
}

int PLT_UPnP::AddDevice(const PLT_DeviceHostReference& device)
{
  if (!device)
    return NPT_ERROR_INVALID_PARAMETERS;
  std::lock_guard lock(m_Lock);
  int result = device->SetupServices();
  if (result == NPT_SUCCESS)
    result = device->SetupIcons();
  if (result != NPT_SUCCESS)
    return result;
  if (m_Started)
  {
    RunOnKitThread([&] { result = StartDevice(*device); });
    if (result != NPT_SUCCESS)
      return result;
  }
  m_Devices.push_back(device);
  return NPT_SUCCESS;
}

int PLT_UPnP::RemoveDevice(const PLT_DeviceHostReference& device)
{
  std::lock_guard lock(m_Lock);
  const auto found = std::find(m_Devices.begin(), m_Devices.end(), device);
  if (found == m_Devices.end())
    return NPT_FAILURE;
  RunOnKitThread([&] { StopDevice(*device); });
  m_Devices.erase(found);
  return NPT_SUCCESS;
}

int PLT_UPnP::AddCtrlPoint(const PLT_CtrlPointReference& ctrlPoint)
{
  if (!ctrlPoint)
    return NPT_ERROR_INVALID_PARAMETERS;
  std::lock_guard lock(m_Lock);
  int result = NPT_SUCCESS;
  if (m_Started)
  {
    RunOnKitThread([&] { result = StartCtrlPoint(*ctrlPoint); });
    if (result != NPT_SUCCESS)
      return result;
  }
  m_CtrlPoints.push_back(ctrlPoint);
  return NPT_SUCCESS;
}

int PLT_UPnP::RemoveCtrlPoint(const PLT_CtrlPointReference& ctrlPoint)
{
  std::lock_guard lock(m_Lock);
  const auto found = std::find(m_CtrlPoints.begin(), m_CtrlPoints.end(), ctrlPoint);
  if (found == m_CtrlPoints.end())
    return NPT_FAILURE;
  RunOnKitThread([&] { StopCtrlPoint(*ctrlPoint); });
  m_CtrlPoints.erase(found);
  return NPT_SUCCESS;
}

int PLT_UPnP::GetIPAddresses(std::vector<std::string>& addresses)
{
  addresses.clear();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0)
    return NPT_FAILURE;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
  {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
      continue;
    const unsigned int flags = entry->ifa_flags;
    if (!(flags & IFF_UP) || (flags & IFF_LOOPBACK) || !(flags & IFF_MULTICAST))
      continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)))
      addresses.emplace_back(text);
  }
  freeifaddrs(list);
  return NPT_SUCCESS;
}

namespace
{
// A context on the first address the kit lists (loopback when none), with
// the program's server string, lease and multicast time-to-live.
GUPnPContext* NewContext(unsigned int port, std::string& error)
{
  std::vector<std::string> addresses;
  PLT_UPnP::GetIPAddresses(addresses);
  const std::string host = addresses.empty() ? "127.0.0.1" : addresses.front();
  GInetAddress* address = g_inet_address_new_from_string(host.c_str());
  GError* failure = nullptr;
  auto* context = static_cast<GUPnPContext*>(
      g_initable_new(GUPNP_TYPE_CONTEXT, nullptr, &failure, "address", address, "port",
                     static_cast<guint>(port), "uda-version", GSSDP_UDA_VERSION_1_0, "socket-ttl",
                     static_cast<guint>(PLT_MULTICAST_TTL), nullptr));
  g_object_unref(address);
  if (!context)
  {
    error = failure ? failure->message : "no context";
    g_clear_error(&failure);
    return nullptr;
  }
  gssdp_client_set_server_id(GSSDP_CLIENT(context), PLT_SERVER_STRING);
  gupnp_context_set_subscription_timeout(context, PLT_DEFAULT_LEASE_SECONDS);
  SoupServer* server = gupnp_context_get_server(context);
  if (!server)
  {
    error = "no HTTP server";
    g_object_unref(context);
    return nullptr;
  }
  g_object_set(server, "server-header", PLT_SERVER_STRING, nullptr);
  return context;
}
} // namespace

int PLT_UPnP::StartDevice(PLT_DeviceHost& device)
{
  if (device.m_Hosted)
    return NPT_SUCCESS;
  std::string error;
  auto hosted = std::make_unique<PLT_DeviceHost::Hosted>();
  hosted->context = NewContext(device.m_Port, error);
  if (!hosted->context)
  {
    NPT_LogManager::Log("vrin.upnp.kit", NPT_LOG_LEVEL_WARNING,
                        "cannot start " + device.m_DeviceType + ": " + error);
    return NPT_FAILURE;
  }
  // GUPnP serves the description and service descriptions from a folder: one
  // of the device's own, so nothing else of the disk is reachable through it.
  char folder[] = "/tmp/pemtar-upnp-XXXXXX";
  if (!mkdtemp(folder))
  {
    g_object_unref(hosted->context);
    return NPT_FAILURE;
  }
  hosted->folder = folder;
  // GUPnP serves the description from the folder, as written here.
  {
    const std::string description = device.GetDescription();
    FILE* out = fopen((hosted->folder / "description.xml").c_str(), "wb");
    const bool written = out && fwrite(description.data(), 1, description.size(), out) ==
                                    description.size();
    if (out)
      fclose(out);
    if (!written)
    {
      g_object_unref(hosted->context);
      std::filesystem::remove_all(hosted->folder);
      return NPT_FAILURE;
    }
  }
  GError* failure = nullptr;
  hosted->root = gupnp_root_device_new(hosted->context, "description.xml", folder, &failure);
  if (!hosted->root)
  {
    NPT_LogManager::Log("vrin.upnp.kit", NPT_LOG_LEVEL_WARNING,
                        "cannot describe " + device.m_DeviceType + ": " +
                            (failure ? failure->message : "bad description"));
    g_clear_error(&failure);
    g_object_unref(hosted->context);
    std::filesystem::remove_all(hosted->folder);
    return NPT_FAILURE;
  }
  gssdp_resource_group_set_max_age(gupnp_root_device_get_ssdp_resource_group(hosted->root),
                                   PLT_DEFAULT_LEASE_SECONDS);
  gupnp_root_device_set_available(hosted->root, TRUE);
  device.m_Port = gupnp_context_get_port(hosted->context);
  const char* location = gupnp_device_info_get_location(GUPNP_DEVICE_INFO(hosted->root));
  hosted->location = location ? location : "";
  device.m_Hosted = std::move(hosted);
  return NPT_SUCCESS;
}

void PLT_UPnP::StopDevice(PLT_DeviceHost& device)
{
  if (!device.m_Hosted)
    return;
  // Unavailable sends the byebye announcements before the objects go.
  gupnp_root_device_set_available(device.m_Hosted->root, FALSE);
  g_object_unref(device.m_Hosted->root);
  g_object_unref(device.m_Hosted->context);
  std::error_code ignored;
  std::filesystem::remove_all(device.m_Hosted->folder, ignored);
  device.m_Hosted.reset();
}

int PLT_UPnP::StartCtrlPoint(PLT_CtrlPoint& ctrlPoint)
{
  if (ctrlPoint.m_Hosted)
    return NPT_SUCCESS;
  std::string error;
  auto hosted = std::make_unique<PLT_CtrlPoint::Hosted>();
  hosted->context = NewContext(0, error);
  if (!hosted->context)
  {
    NPT_LogManager::Log("vrin.upnp.kit", NPT_LOG_LEVEL_WARNING,
                        "cannot start the control point: " + error);
    return NPT_FAILURE;
  }
  hosted->ctrlPoint = gupnp_control_point_new(hosted->context, ctrlPoint.m_SearchCriteria.c_str());
  gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(hosted->ctrlPoint), TRUE);
  ctrlPoint.m_Hosted = std::move(hosted);
  return NPT_SUCCESS;
}

void PLT_UPnP::StopCtrlPoint(PLT_CtrlPoint& ctrlPoint)
{
  if (!ctrlPoint.m_Hosted)
    return;
  gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(ctrlPoint.m_Hosted->ctrlPoint), FALSE);
  g_object_unref(ctrlPoint.m_Hosted->ctrlPoint);
  g_object_unref(ctrlPoint.m_Hosted->context);
  ctrlPoint.m_Hosted.reset();
}
