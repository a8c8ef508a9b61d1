#pragma once

// The UPnP kit: one context (PLT_UPnP) hosting root devices and control
// points on a single "UPnP" thread that runs the GLib main loop. Every call
// from another thread is handed to that thread and waited for; callbacks
// run on it. Results are the kit's integers: 0 success, negative failure.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

constexpr int NPT_SUCCESS = 0;
constexpr int NPT_FAILURE = -1;
constexpr int NPT_ERROR_INVALID_PARAMETERS = -20000;
constexpr int NPT_ERROR_PERMISSION_DENIED = -20001;
constexpr int NPT_ERROR_OUT_OF_RANGE = -20007;
constexpr int NPT_ERROR_INVALID_STATE = -20012;
constexpr int NPT_ERROR_NO_SUCH_FILE = -20200;
constexpr int NPT_ERROR_FILE_NOT_OPEN = -20201;
constexpr int NPT_ERROR_FILE_BUSY = -20202;
constexpr int NPT_ERROR_FILE_ALREADY_OPEN = -20203;
constexpr int NPT_ERROR_FILE_NOT_READABLE = -20204;
constexpr int NPT_ERROR_FILE_NOT_WRITABLE = -20205;
constexpr int NPT_ERROR_FILE_NOT_DIRECTORY = -20206;
constexpr int NPT_ERROR_FILE_ALREADY_EXISTS = -20207;
constexpr int NPT_ERROR_FILE_NOT_ENOUGH_SPACE = -20208;
constexpr int NPT_ERROR_DIRECTORY_NOT_EMPTY = -20209;
constexpr int NPT_ERROR_WRITE_FAILED = -20301;
constexpr int NPT_ERROR_EOS = -20302;

// Values the program sets in the kit.
inline constexpr const char* PLT_SERVER_STRING = "UPnP/1.0 DLNADOC/1.50 Mivo";
constexpr int PLT_DEFAULT_LEASE_SECONDS = 1800;
constexpr int PLT_MULTICAST_TTL = 2;

// ---- logging ----
// Kit levels: 700 FATAL, 600 SEVERE, 500 WARNING, 400 INFO, 300 FINE,
// 200 FINER, 100 FINEST.
enum NPT_LogLevel
{
  NPT_LOG_LEVEL_FINEST = 100,
  NPT_LOG_LEVEL_FINER = 200,
  NPT_LOG_LEVEL_FINE = 300,
  NPT_LOG_LEVEL_INFO = 400,
  NPT_LOG_LEVEL_WARNING = 500,
  NPT_LOG_LEVEL_SEVERE = 600,
  NPT_LOG_LEVEL_FATAL = 700,
};

struct NPT_LogRecord
{
  std::string m_LoggerName;
  int m_Level = 0;
  std::string m_Message;
};

class NPT_LogManager
{
public:
  // The configuration text "plist:<logger>.level=<NAME>;...handlers=CustomHandler;":
  // the root level and whether the custom handler is on. Also routes the
  // libraries' own records (GUPnP, GSSDP, libsoup, GLib) through the kit.
  static void Configure(const std::string& config);
  // Called on whichever thread logs; may be empty.
  static void SetCustomHandler(std::function<void(const NPT_LogRecord&)> handler);
  static void Log(const std::string& logger, int level, const std::string& message);
};

// ---- the file hook ----
// The kit reads files (served files, description icons) only through this
// interface, which the program supplies over its file system.
class NPT_FileInterface
{
public:
  virtual ~NPT_FileInterface() = default;
  virtual int Open(unsigned int mode) = 0;
  virtual int Close() = 0;
};

class NPT_InputStream
{
public:
  virtual ~NPT_InputStream() = default;
  virtual int Read(void* buffer, size_t count, size_t* bytesRead) = 0;
  virtual int Seek(uint64_t offset) = 0;
  virtual int Tell(uint64_t& offset) = 0;
  virtual int GetSize(uint64_t& size) = 0;
  virtual int GetAvailable(uint64_t& available) = 0;
};

class NPT_OutputStream
{
public:
  virtual ~NPT_OutputStream() = default;
  virtual int Write(const void* buffer, size_t count, size_t* bytesWritten) = 0;
  virtual int Seek(uint64_t offset) = 0;
  virtual int Tell(uint64_t& offset) = 0;
  virtual int Flush() = 0;
};

using NPT_InputStreamReference = std::shared_ptr<NPT_InputStream>;
using NPT_OutputStreamReference = std::shared_ptr<NPT_OutputStream>;

enum NPT_FileOpenFlags : unsigned int
{
  NPT_FILE_OPEN_MODE_READ = 1,
  NPT_FILE_OPEN_MODE_WRITE = 2,
  NPT_FILE_OPEN_MODE_CREATE = 4,
  NPT_FILE_OPEN_MODE_TRUNCATE = 8,
  NPT_FILE_OPEN_MODE_APPEND = 32,
};

struct NPT_FileInfo
{
  enum FileType
  {
    FILE_TYPE_NONE = 0,
    FILE_TYPE_REGULAR = 1,
    FILE_TYPE_DIRECTORY = 2,
    FILE_TYPE_SPECIAL = 3,
    FILE_TYPE_OTHER = 4,
  };
  FileType m_Type = FILE_TYPE_NONE;
  uint64_t m_Size = 0;
  unsigned int m_AttributesMask = 0;
  unsigned int m_Attributes = 0;
  uint64_t m_CreationTime = 0;
  uint64_t m_ModificationTime = 0; // nanoseconds
};

class NPT_File;

// What the program supplies: the implementation behind each NPT_File, the
// streams it hands out and GetInfo. Until it is set, every open answers
// NPT_ERROR_NO_SUCH_FILE and GetInfo NPT_FAILURE.
struct NPT_FileBridge
{
  std::function<std::unique_ptr<NPT_FileInterface>(NPT_File& delegator)> createInterface;
  std::function<int(NPT_FileInterface&, NPT_InputStreamReference&)> getInputStream;
  std::function<int(NPT_FileInterface&, NPT_OutputStreamReference&)> getOutputStream;
  std::function<int(const std::string& path, NPT_FileInfo* info)> getInfo;
};
void NPT_SetFileBridge(NPT_FileBridge bridge);

class NPT_File
{
public:
  explicit NPT_File(const std::string& path = "");
  ~NPT_File();
  NPT_File(const NPT_File&) = delete;
  NPT_File& operator=(const NPT_File&) = delete;

  const std::string& GetPath() const { return m_Path; }
  int Open(unsigned int mode);
  int Close();
  int GetInputStream(NPT_InputStreamReference& stream);
  int GetOutputStream(NPT_OutputStreamReference& stream);
  static int GetInfo(const std::string& path, NPT_FileInfo* info);
  // Reads the whole file through the input stream (the kit's loader).
  static int Load(const std::string& path, std::string& data);

private:
  std::string m_Path;
  std::unique_ptr<NPT_FileInterface> m_Delegate;
};

// ---- HTTP requests, actions and services of hosted devices ----
class PLT_UPnP;

// What the kit's HTTP server knows of a request: the addresses it came to
// and from, its method, path and headers.
struct PLT_HttpRequestContext
{
  std::string localAddress;
  unsigned int localPort = 0;
  std::string remoteAddress;
  std::string method;
  std::string path;
  // The query as sent, still escaped; "" when there is none.
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;

  // The first header of the name, ASCII case ignored; "" when absent.
  std::string GetHeader(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

// The answer a device fills for a file request: a status with a body, or
// a file the kit then sends (ranges, length and type are the kit's), opened
// and read through the file hook on a thread of the transfer's own.
struct PLT_HttpResponse
{
  int status = 200;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType;
  std::string body;
  // Set by PLT_HttpServer::ServeFile.
  std::string filePath;
  // For a file: the status to answer when it does not open (empty: 404),
  // asked on the thread that opens it, not the kit's; and what to do when
  // its transfer ends short of the length answered (the connection is
  // closed then), told on the kit thread the byte it reached and whether a
  // read failed (else the file ended early).
  std::function<int()> unopenedStatus;
  std::function<void(uint64_t at, bool readFailed)> cut;

  std::string GetHeader(const std::string& name) const;
  void SetHeader(const std::string& name, const std::string& value);
};

class PLT_HttpServer
{
public:
  // The response sends the file, read through the file hook.
  static int ServeFile(const PLT_HttpRequestContext& request, PLT_HttpResponse& response,
                       const std::string& path);
  // The mime type of an extension (lower case, without dot);
  // "application/octet-stream" for one the kit does not know. The request
  // may choose a device's own entries.
  static std::string GetMimeType(const std::string& extension,
                                 const PLT_HttpRequestContext* request = nullptr);
  // The fourth protocolInfo field the kit writes for a mime type.
  static std::string GetDlnaExtension(const std::string& mimeType,
                                      const PLT_HttpRequestContext* request = nullptr);
  // The served URL of a key: "http://host:port" + the root path + "%25/" +
  // the key URL-escaped; the text after the marker of a request comes back
  // unescaped as the key.
  static std::string SafeResourceUri(const std::string& rootUrl, const std::string& host,
                                     const std::string& key);
  static constexpr const char* SafeResourceMarker = "%25/";
};

// One SOAP action of a request: its input arguments, the output arguments
// set in order, and the UPnP error the answer carries instead.
class PLT_Action
{
public:
  PLT_Action(std::string name, std::map<std::string, std::string> arguments)
      : m_Name(std::move(name)), m_Arguments(std::move(arguments))
  {}
  const std::string& GetName() const { return m_Name; }
  bool HasArgument(const std::string& name) const { return m_Arguments.count(name) != 0; }
  std::string GetArgumentValue(const std::string& name) const;
  void SetArgumentValue(const std::string& name, const std::string& value);
  void SetError(int code, const std::string& text);
  int GetErrorCode() const { return m_ErrorCode; }
  const std::string& GetErrorText() const { return m_ErrorText; }
  const std::vector<std::pair<std::string, std::string>>& GetOutput() const { return m_Output; }

private:
  std::string m_Name;
  std::map<std::string, std::string> m_Arguments;
  std::vector<std::pair<std::string, std::string>> m_Output;
  int m_ErrorCode = 0;
  std::string m_ErrorText;
};

// A service of a hosted device: its description and its state variables.
// Evented variables reach subscribers when they change, or once when
// eventing resumes after a pause. Any thread; nothing here waits for the
// kit thread.
class PLT_Service
{
public:
  PLT_Service(std::string type, std::string id, std::string name, std::string scpd);
  ~PLT_Service();
  PLT_Service(const PLT_Service&) = delete;
  PLT_Service& operator=(const PLT_Service&) = delete;

  const std::string& GetServiceType() const { return m_Type; }
  const std::string& GetServiceID() const { return m_Id; }
  // The short name the URLs of the service use ("ContentDirectory").
  const std::string& GetName() const { return m_Name; }
  const std::string& GetSCPD() const { return m_Scpd; }

  // An evented variable set with clearAfterSend goes out once and then
  // reads "" again.
  int SetStateVariable(const std::string& name, const std::string& value,
                       bool clearAfterSend = false);
  int GetStateVariableValue(const std::string& name, std::string& value) const;
  // What a new subscriber's first event carries for a variable that reads
  // "" between sends, so one that subscribes late (again after a byebye)
  // still learns what changed.
  void SetInitialStateVariable(const std::string& name, const std::string& value);
  int GetInitialStateVariableValue(const std::string& name, std::string& value) const;
  // A decimal variable raised by one.
  int IncStateVariable(const std::string& name);
  int PauseEventing(bool pause = true);
  bool IsEvented(const std::string& name) const;

  struct Link;

private:
  friend class PLT_UPnP;
  void Send(std::vector<std::pair<std::string, std::string>> changes);

  std::string m_Type;
  std::string m_Id;
  std::string m_Name;
  std::string m_Scpd;
  mutable std::mutex m_Lock;
  std::map<std::string, std::string> m_Values;
  std::map<std::string, std::string> m_Initial;
  std::vector<std::string> m_Evented;
  std::map<std::string, bool> m_Pending; // name -> clear after send
  int m_Paused = 0;
  std::shared_ptr<Link> m_Link;
};

using PLT_ServiceReference = std::shared_ptr<PLT_Service>;

// ---- devices and control points ----

// A root device: its type, identity and description fields. The UUID is
// generated when none is given, the port chosen when 0. Add it to a
// PLT_UPnP to announce and describe it.
class PLT_DeviceHost
{
public:
  PLT_DeviceHost(const std::string& deviceType, const std::string& friendlyName,
                 const std::string& uuid = "", unsigned int port = 0);
  virtual ~PLT_DeviceHost();
  PLT_DeviceHost(const PLT_DeviceHost&) = delete;
  PLT_DeviceHost& operator=(const PLT_DeviceHost&) = delete;

  const std::string& GetUUID() const { return m_UUID; }
  const std::string& GetType() const { return m_DeviceType; }
  // The configured port before the device is added, the port it listens
  // on after.
  unsigned int GetPort() const { return m_Port; }
  // The description document's URL once the device runs, else "".
  std::string GetDescriptionURL() const;
  // The device description as served.
  std::string GetDescription() const;

  std::string m_FriendlyName;
  std::string m_Manufacturer;
  std::string m_ManufacturerURL;
  std::string m_ModelDescription;
  std::string m_ModelName;
  std::string m_ModelNumber;
  std::string m_ModelURL;
  std::string m_PresentationURL;
  std::string m_SerialNumber;

  int FindServiceByType(const std::string& type, PLT_Service*& service) const;

  struct Icon
  {
    std::string mimeType;
    int width = 0;
    int height = 0;
    int depth = 0;
    std::string url;
  };

protected:
  // Called by PLT_UPnP::AddDevice before the device starts; services and
  // icons are added here by the device kinds that have them.
  virtual int SetupServices() { return NPT_SUCCESS; }
  virtual int SetupIcons() { return NPT_SUCCESS; }
  int AddService(const PLT_ServiceReference& service);
  // An icon of the description, served from the file at the path.
  int AddIcon(const Icon& icon, const std::string& path);
  // A GET and HEAD path of the device's HTTP server (and the paths below
  // it) answered by ProcessHttpGetRequest; before the device is added.
  int AddHttpPath(const std::string& path);

  // A SOAP action on one of the device's services, on the kit thread
  // unless ActionMayWait; output arguments and the error go into the
  // action. Default: 401.
  virtual int OnAction(PLT_Service& service, PLT_Action& action,
                       const PLT_HttpRequestContext& request);
  // Set while the device stops: an action that waits gives up. Any thread.
  const std::atomic<bool>& Stopping() const { return m_Stopping; }
  // A request for a served resource URL, with the key it carries; on the
  // kit thread. Default: 404.
  virtual int ProcessFileRequest(const PLT_HttpRequestContext& request, PLT_HttpResponse& response,
                                 const std::string& key);
  // A GET or HEAD request on a path of AddHttpPath, on the kit thread.
  // Anything but success answers 404. Default: not handled.
  virtual int ProcessHttpGetRequest(const PLT_HttpRequestContext& request,
                                    PLT_HttpResponse& response);

public:
  // Whether the action may wait (on a file server, say): it then runs on a
  // thread of its own and is answered when it ends, so that the kit thread
  // serves the other clients meanwhile. Asked on the kit thread. Default:
  // none.
  virtual bool ActionMayWait(const PLT_Action&) const { return false; }
  // Actions that may wait, at once, of one device: each holds a thread
  // until its wait ends, however soon its client went. One past it is
  // answered 720 at once, and none of its work is done.
  static constexpr size_t MaxWaitingActions = 16;
  // The kit's entries into the three above.
  int OnActionFromKit(PLT_Service& service, PLT_Action& action,
                      const PLT_HttpRequestContext& request);
  int FileRequestFromKit(const PLT_HttpRequestContext& request, PLT_HttpResponse& response,
                         const std::string& key);
  int HttpGetRequestFromKit(const PLT_HttpRequestContext& request, PLT_HttpResponse& response);
  struct Hosted;

private:
  friend class PLT_UPnP;
  std::vector<PLT_ServiceReference> m_Services;
  std::vector<std::pair<Icon, std::string>> m_Icons;
  std::vector<std::string> m_HttpPaths;
  std::string m_DeviceType;
  std::string m_UUID;
  unsigned int m_Port;
  std::atomic<bool> m_Stopping{false};
  std::unique_ptr<Hosted> m_Hosted;
};

using PLT_DeviceHostReference = std::shared_ptr<PLT_DeviceHost>;

// A device another host announces: its identity and description fields,
// its best PNG icon and its services (type, id).
struct PLT_DeviceData
{
  std::string uuid;
  std::string type;
  std::string friendlyName;
  std::string modelName;
  std::string manufacturer;
  std::string iconUrl;
  std::vector<std::pair<std::string, std::string>> services;

  bool HasServiceType(const std::string& type) const;
};

using PLT_DeviceDataReference = std::shared_ptr<const PLT_DeviceData>;

// Told on the kit thread; a listener is not called once RemoveListener
// returned.
class PLT_CtrlPointListener
{
public:
  virtual ~PLT_CtrlPointListener() = default;
  virtual void OnDeviceAdded(const PLT_DeviceDataReference&) {}
  virtual void OnDeviceRemoved(const PLT_DeviceDataReference&) {}
  // An evented variable of a subscribed service changed.
  virtual void OnEventNotify(const PLT_DeviceDataReference&, const std::string& /*serviceType*/,
                             const std::string& /*variable*/, const std::string& /*value*/)
  {}
};

// An action's answer: the kit's result and the output arguments asked for.
using PLT_ActionResult =
    std::function<void(int result, const std::map<std::string, std::string>& outputs)>;

// A control point searching for every root device ("ssdp:all"). Listeners
// are told on the kit thread.
class PLT_CtrlPoint
{
public:
  explicit PLT_CtrlPoint(const std::string& searchCriteria = "ssdp:all");
  ~PLT_CtrlPoint();
  PLT_CtrlPoint(const PLT_CtrlPoint&) = delete;
  PLT_CtrlPoint& operator=(const PLT_CtrlPoint&) = delete;

  const std::string& GetSearchCriteria() const { return m_SearchCriteria; }
  // Whether it is added to a running context.
  bool IsActive() const;

  // Any thread (CtrlPoint.cpp).
  void AddListener(PLT_CtrlPointListener* listener);
  void RemoveListener(PLT_CtrlPointListener* listener);
  std::vector<PLT_DeviceDataReference> GetDevices() const;
  PLT_DeviceDataReference FindDevice(const std::string& uuid) const;
  // Sends the action on the kit thread; done is called there with the
  // outputs named (also on failure, with a negative result), unless the
  // control point stops first. Fails at once for an unknown device or
  // service.
  int InvokeAction(const std::string& uuid, const std::string& serviceType,
                   const std::string& action,
                   const std::vector<std::pair<std::string, std::string>>& arguments,
                   const std::vector<std::string>& outputs, PLT_ActionResult done);
  // Events of the variable of the device's service reach the listeners.
  int Subscribe(const std::string& uuid, const std::string& serviceType,
                const std::string& variable);

  struct Hosted;
  // The kit's entry for a subscribed variable's event.
  void NotifyEvent(const std::string& uuid, const std::string& serviceType,
                   const std::string& variable, const std::string& value);

private:
  friend class PLT_UPnP;
  void Attach();
  void Detach();
  void DeviceAvailable(void* proxy);
  void DeviceUnavailable(void* proxy);
  void OnKitThread(std::function<void(Hosted&)> function);
  void WaitForQueued();
  std::string m_SearchCriteria;
  std::unique_ptr<Hosted> m_Hosted;
  mutable std::recursive_mutex m_ListenerLock;
  std::vector<PLT_CtrlPointListener*> m_Listeners;
  mutable std::mutex m_DeviceLock;
  std::map<std::string, PLT_DeviceDataReference> m_Devices;
  // The kit thread's loop while started (GMainContext).
  void* m_KitLoop = nullptr;
  int m_Queued = 0;
  std::condition_variable m_QueueDone;
};

using PLT_CtrlPointReference = std::shared_ptr<PLT_CtrlPoint>;

class PLT_UPnP
{
public:
  PLT_UPnP();
  ~PLT_UPnP();
  PLT_UPnP(const PLT_UPnP&) = delete;
  PLT_UPnP& operator=(const PLT_UPnP&) = delete;

  // Starts the "UPnP" thread; devices added before are started with it.
  int Start();
  // Takes every device and control point off the network and ends the thread.
  int Stop();
  bool IsRunning() const;

  // Fails when the device cannot start (its port is taken, no address).
  int AddDevice(const PLT_DeviceHostReference& device);
  int RemoveDevice(const PLT_DeviceHostReference& device);
  int AddCtrlPoint(const PLT_CtrlPointReference& ctrlPoint);
  int RemoveCtrlPoint(const PLT_CtrlPointReference& ctrlPoint);

  // The IPv4 addresses of the host's interfaces that are up, have
  // multicast and are not loopback, in the kernel's order.
  static int GetIPAddresses(std::vector<std::string>& addresses);

  // Runs the function on the kit thread and waits for it; at once when
  // called on it or when the thread does not run.
  void RunOnKitThread(const std::function<void()>& function);

private:
  int StartDevice(PLT_DeviceHost& device);
  void StopDevice(PLT_DeviceHost& device);
  int StartCtrlPoint(PLT_CtrlPoint& ctrlPoint);
  void StopCtrlPoint(PLT_CtrlPoint& ctrlPoint);

  struct Loop;
  std::unique_ptr<Loop> m_Loop;
  mutable std::recursive_mutex m_Lock;
  std::vector<PLT_DeviceHostReference> m_Devices;
  std::vector<PLT_CtrlPointReference> m_CtrlPoints;
  bool m_Started = false;
};
