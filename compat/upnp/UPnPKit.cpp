/*
 * Runs UPnP devices and control points on GUPnP and libsoup, all driven by one GLib main loop on a
 * thread of its own. PLT_UPnP starts that thread, and RunOnKitThread carries each start and stop
 * of a device or control point over to it. A started device turns SOAP actions, file requests and
 * GET requests into calls on PLT_DeviceHost virtuals and writes their answers back. Actions that
 * may wait and file reads get threads of their own, which hand results back through the main
 * context. State set on a PLT_Service from other threads reaches subscribers the same way.
 */
#include "compat/upnp/UPnPKit.h"
#include "compat/upnp/Connections.h"
#include "compat/upnp/CtrlPointHosted.h"
#include "compat/upnp/Didl.h"
#include "compat/upnp/Eventing.h"

#include <libgupnp/gupnp.h>
#include <libsoup/soup.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <arpa/inet.h>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <ifaddrs.h>
#include <list>
#include <net/if.h>
#include <netinet/in.h>
#include <pthread.h>
#include <thread>

namespace
{
std::string XmlEscape(const std::string& text)
{
  std::string out;
  PLT_Didl::AppendEscaped(out, text);
  return out;
}

// ---- logging ----
std::mutex g_logLock;
// This and the next two settings are read and written under g_logLock.
std::function<void(const NPT_LogRecord&)> g_logHandler;
// Records with a level below this number are dropped; the kit's levels grow with severity.
int g_logLevel = NPT_LOG_LEVEL_FINE;
// Stays false until Configure names a custom handler, so records are dropped before that even when
// a handler has been set.
bool g_customHandler = false;

// Matches the name exactly, case included, so "info" is not found and gives the FINE fallback just
// as an unknown word does.
int LevelByName(const std::string& name)
{
  // ALL and OFF are not levels a record carries but thresholds for the test in Log: with 0 no
  // record of a non-negative level is below it, with 1000 a record needs at least 1000 to pass.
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

// The flags are a bit mask that can hold several bits at once, so they are tested from the most
// severe down and the first match wins. What is left, debug output above all, becomes FINER.
int KitLevelOf(GLogLevelFlags flags)
{
  if (flags & G_LOG_LEVEL_ERROR)
    return NPT_LOG_LEVEL_FATAL;
  if (flags & G_LOG_LEVEL_CRITICAL)
    return NPT_LOG_LEVEL_SEVERE;
  if (flags & G_LOG_LEVEL_WARNING)
    return NPT_LOG_LEVEL_WARNING;
  // From here on names shift down by one: GLib's message level counts as the kit's INFO, and
  // GLib's info as the kit's FINE.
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
    // GLib gives a field's size in bytes, or -1 when the value is a zero-terminated string. The
    // first branch copies exactly that many bytes, since such a value need not end in a zero; the
    // other one relies on the terminator.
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
  // Log applies the kit's own level and handler settings, so a GLib record may be dropped there.
  NPT_LogManager::Log(domain, KitLevelOf(flags), message);
  // Reported as handled even if Log dropped the record; otherwise GLib would take the writer as
  // having failed.
  return G_LOG_WRITER_HANDLED;
}

// Appends one element with its text escaped, or nothing at all for an empty value, so optional
// description fields that were not set leave no empty tags. The name goes in unescaped and has to
// be a plain element name. "width" with "48" appends <width>48</width>.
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

// Gives the bare identifier; GetDescription puts "uuid:" in front of it. GLib allocates the text,
// so it is copied and freed here.
std::string NewUUID()
{
  char* text = g_uuid_string_random();
  std::string uuid(text);
  g_free(text);
  return uuid;
}
} // namespace

// Reads entries of the form key=value separated by semicolons.
// "plist:.level=INFO;.handlers=CustomHandler" sets the threshold to INFO and turns the custom
// handler on. Other keys and entries without "=" are skipped, and a setting that is not mentioned
// keeps its value.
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
    // Split at the first "=", so a value may contain further ones.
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
    // For the last entry end is text.size(), so start moves past the text and the loop ends.
    start = end + 1;
  }
  // GLib allows its writer function to be set once per process, while Configure may be called
  // again to change the levels.
  static std::once_flag writerOnce;
  std::call_once(writerOnce, [] { g_log_set_writer_func(WriteGLibRecord, nullptr, nullptr); });
}

void NPT_LogManager::SetCustomHandler(std::function<void(const NPT_LogRecord&)> handler)
{
  std::lock_guard lock(g_logLock);
  g_logHandler = std::move(handler);
}

// Drops the record unless a custom handler is configured and set and the level reaches the
// threshold. The handler runs on the caller's thread, which can be any thread that logs, so it has
// to cope with calls from several at once.
void NPT_LogManager::Log(const std::string& logger, int level, const std::string& message)
{
  std::function<void(const NPT_LogRecord&)> handler;
  {
    std::lock_guard lock(g_logLock);
    if (!g_customHandler || level < g_logLevel || !g_logHandler)
      return;
    // Copied under the lock, so SetCustomHandler may replace the handler while this call still
    // runs the old one.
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

// Returns a copy, so the bridge's functions are called without the lock held and a bridge set
// meanwhile does not pull them away from a call in progress.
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

// The delegate that does the file work is made here and not in Open. A file built before a bridge
// was set stays without one, and its Open reports no such file.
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

// Closing a file that has no delegate counts as success, as there is nothing to close.
int NPT_File::Close()
{
  return m_Delegate ? m_Delegate->Close() : NPT_SUCCESS;
}

int NPT_File::GetInputStream(NPT_InputStreamReference& stream)
{
  // Emptied first, so on the early return below the caller holds no stream from before.
  stream.reset();
  const NPT_FileBridge bridge = Bridge();
  if (!m_Delegate || !bridge.getInputStream)
    return NPT_ERROR_FILE_NOT_OPEN;
  return bridge.getInputStream(*m_Delegate, stream);
}

int NPT_File::GetOutputStream(NPT_OutputStreamReference& stream)
{
  // The same rule as for the input stream: an early failure leaves the caller with an empty
  // reference.
  stream.reset();
  const NPT_FileBridge bridge = Bridge();
  if (!m_Delegate || !bridge.getOutputStream)
    return NPT_ERROR_FILE_NOT_OPEN;
  return bridge.getOutputStream(*m_Delegate, stream);
}

// Asks the bridge directly by path and builds no NPT_File; without a bridge function it fails and
// leaves info untouched.
int NPT_File::GetInfo(const std::string& path, NPT_FileInfo* info)
{
  const NPT_FileBridge bridge = Bridge();
  if (!bridge.getInfo)
    return NPT_FAILURE;
  return bridge.getInfo(path, info);
}

// Reads the whole file into memory in pieces. With full reads 40000 bytes arrive as 16384, 16384
// and 7232. Earlier content of data is dropped even if the open fails, and after a failed read
// data holds the part read so far, so callers must look at the result before using it.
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
    // The end of the stream is the one way out with success; every other result but NPT_SUCCESS is
    // passed on as the error.
    if (result == NPT_ERROR_EOS)
      return NPT_SUCCESS;
    if (result != NPT_SUCCESS)
      return result;
    data.append(buffer, read);
  }
}

// ---- requests, responses, actions ----
namespace
{
bool EqualsNoCase(const std::string& a, const std::string& b)
{
  // The sizes are compared first because std::equal with three iterators reads as many characters
  // from b as a has. The ASCII folding does not depend on the locale.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return g_ascii_tolower(x) == g_ascii_tolower(y);
         });
}

// Returns the first header of that name, whatever its case, or null. The pointer is into the
// vector and holds only until the vector changes, so callers copy the text at once.
const std::string* FindHeader(const std::vector<std::pair<std::string, std::string>>& headers,
                              const std::string& name)
{
  for (const auto& [key, value] : headers)
  {
    if (EqualsNoCase(key, name))
      return &value;
  }
  return nullptr;
}
} // namespace

// A missing header and an empty one both give ""; HasHeader tells them apart.
std::string PLT_HttpRequestContext::GetHeader(const std::string& name) const
{
  const std::string* value = FindHeader(headers, name);
  return value ? *value : "";
}

bool PLT_HttpRequestContext::HasHeader(const std::string& name) const
{
  return FindHeader(headers, name) != nullptr;
}

std::string PLT_HttpResponse::GetHeader(const std::string& name) const
{
  const std::string* value = FindHeader(headers, name);
  return value ? *value : "";
}

// Keeps one entry per name: a header already there under another case, such as "content-type" for
// "Content-Type", gets the new value but keeps its old spelling.
void PLT_HttpResponse::SetHeader(const std::string& name, const std::string& value)
{
  for (auto& [key, old] : headers)
  {
    if (EqualsNoCase(key, name))
    {
      old = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

// Only notes the path. The file is opened later by ReadFile on its own thread, so success here
// does not say that the file exists.
int PLT_HttpServer::ServeFile(const PLT_HttpRequestContext&, PLT_HttpResponse& response,
                              const std::string& path)
{
  response.filePath = path;
  return NPT_SUCCESS;
}

std::string PLT_HttpServer::GetMimeType(const std::string& extension,
                                        const PLT_HttpRequestContext* request)
{
  // Some consoles only play what they are told is AVI under their own name.
  if (request && extension == "avi" &&
      request->GetHeader("User-Agent").find("Xbox") != std::string::npos)
    return "video/avi";
  // The keys are lower case and have no dot, and the lookup is exact. WriteResponse strips the dot
  // and lowers the case before it asks; other callers have to do the same, or get the fallback
  // type.
  static const std::map<std::string, std::string> types = {
      {"3gp", "video/3gpp"},       {"aac", "audio/aac"},        {"ac3", "audio/ac3"},
      {"aif", "audio/aiff"},       {"aiff", "audio/aiff"},      {"asf", "video/x-ms-asf"},
      {"avi", "video/x-msvideo"},  {"bmp", "image/bmp"},        {"divx", "video/divx"},
      {"flac", "audio/flac"},      {"flv", "video/x-flv"},      {"gif", "image/gif"},
      {"jpeg", "image/jpeg"},      {"jpg", "image/jpeg"},       {"m2ts", "video/MP2T"},
      {"m3u", "audio/x-mpegurl"},  {"m4a", "audio/mp4"},        {"m4v", "video/mp4"},
      {"mka", "audio/x-matroska"}, {"mkv", "video/x-matroska"}, {"mov", "video/quicktime"},
      {"mp2", "audio/mpeg"},       {"mp3", "audio/mpeg"},       {"mp4", "video/mp4"},
      {"mpeg", "video/mpeg"},      {"mpg", "video/mpeg"},       {"oga", "audio/ogg"},
      {"ogg", "audio/ogg"},        {"ogv", "video/ogg"},        {"opus", "audio/ogg"},
      {"png", "image/png"},        {"smi", "smi/caption"},      {"srt", "text/srt"},
      {"ssa", "text/ssa"},         {"ass", "text/ssa"},         {"tif", "image/tiff"},
      {"tiff", "image/tiff"},      {"ts", "video/MP2T"},        {"txt", "text/plain"},
      {"vob", "video/mpeg"},       {"wav", "audio/wav"},        {"webm", "video/webm"},
      {"webp", "image/webp"},      {"wma", "audio/x-ms-wma"},   {"wmv", "video/x-ms-wmv"},
      {"xml", "text/xml"},         {"sub", "text/sub"},
  };
  const auto found = types.find(extension);
  return found == types.end() ? "application/octet-stream" : found->second;
}

std::string PLT_HttpServer::GetDlnaExtension(const std::string& mimeType,
                                             const PLT_HttpRequestContext*)
{
  // Each entry ends in ";", so it can be put straight in front of the common part below. A type
  // that is not listed gets the common part alone.
  static const std::map<std::string, std::string> profiles = {
      {"image/jpeg", "DLNA.ORG_PN=JPEG_LRG;"},
      {"image/png", "DLNA.ORG_PN=PNG_LRG;"},
      {"audio/mpeg", "DLNA.ORG_PN=MP3;"},
      {"audio/wav", "DLNA.ORG_PN=LPCM;"},
  };
  const auto found = profiles.find(mimeType);
  const std::string profile = found == profiles.end() ? "" : found->second;
  // Seekable by byte range, streamed, no conversion.
  return profile + "DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01500000000000000000000000000000";
}

// Builds the URL under which OnFileRequest receives the key again. The port and path of rootUrl
// stay and the host is replaced: authority "a:1234" with host "b" becomes "b:1234".
std::string PLT_HttpServer::SafeResourceUri(const std::string& rootUrl, const std::string& host,
                                            const std::string& key)
{
  // rootUrl is "http://address:port/path/": the host is swapped in.
  std::string url = rootUrl;
  const size_t scheme = url.find("://");
  if (scheme != std::string::npos)
  {
    const size_t start = scheme + 3;
    const size_t pathStart = url.find('/', start);
    // With no slash after the host pathStart is npos, and the difference is still large enough for
    // substr to take the rest of the text.
    std::string authority = url.substr(start, pathStart - start);
    const size_t colon = authority.rfind(':');
    // Keeps the colon with the port, so it can be joined directly to the new host; without a port
    // it is empty.
    const std::string port = colon == std::string::npos ? "" : authority.substr(colon);
    url = url.substr(0, start) + host + port +
          (pathStart == std::string::npos ? "/" : url.substr(pathStart));
  }
  if (url.empty() || url.back() != '/')
    url += '/';
  // Slashes stay as they are, so a key that is a path keeps its shape; other reserved characters
  // and all non-ASCII bytes are percent-encoded. "a b/c" becomes "a%20b/c".
  char* escaped = g_uri_escape_string(key.c_str(), "/", FALSE);
  url += SafeResourceMarker;
  url += escaped;
  g_free(escaped);
  return url;
}

// An argument the client left out reads as "", the same as one sent empty.
std::string PLT_Action::GetArgumentValue(const std::string& name) const
{
  const auto found = m_Arguments.find(name);
  return found == m_Arguments.end() ? "" : found->second;
}

// Writes to the output list, apart from the arguments GetArgumentValue reads, so an answer cannot
// overwrite the request. Values are returned in the order they were set, and setting a name twice
// adds two entries.
void PLT_Action::SetArgumentValue(const std::string& name, const std::string& value)
{
  m_Output.emplace_back(name, value);
}

// A code other than 0 decides the answer: ReturnAction then sends this error and ignores both the
// output values and the handler's result.
void PLT_Action::SetError(int code, const std::string& text)
{
  m_ErrorCode = code;
  m_ErrorText = text;
}

// ---- services ----
// The service as GUPnP hosts it while its device runs; cleared when the
// device stops, so a late notification finds nothing to send to.
struct PLT_Service::Link
{
  // Guards the two pointers below. StartDevice sets them and StopDevice clears them on the kit
  // thread, while Send reads them from the thread that changes a variable.
  std::mutex lock;
  upnpkit::CEventPublisher* publisher = nullptr;
  GMainContext* context = nullptr;
};

namespace
{
// The evented variables and each action's input arguments, from the SCPD.
void ReadScpd(const std::string& scpd, std::vector<std::string>& evented,
              std::map<std::string, std::vector<std::string>>* inputs)
{
  // XML_PARSE_NONET keeps the parser from fetching anything over the network for a service
  // description.
  xmlDocPtr doc = xmlReadMemory(scpd.data(), static_cast<int>(scpd.size()), nullptr, "utf-8",
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  // Text that does not parse leaves both outputs as they were, so such a service has no evented
  // variables and no known actions.
  if (!doc)
    return;
  // Finds the first direct child element of that name. A null node gives null, so lookups can be
  // chained without a test at each step.
  auto child = [](xmlNodePtr node, const char* name) -> xmlNodePtr {
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, BAD_CAST name) == 0)
        return c;
    return nullptr;
  };
  auto text = [](xmlNodePtr node) {
    if (!node)
      return std::string();
    // The content is a copy made by libxml2, so it has to be freed here.
    xmlChar* content = xmlNodeGetContent(node);
    std::string value = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return value;
  };
  xmlNodePtr root = xmlDocGetRootElement(doc);
  for (xmlNodePtr c = child(root, "serviceStateTable") ? child(root, "serviceStateTable")->children
                                                       : nullptr;
       c; c = c->next)
  {
    if (c->type != XML_ELEMENT_NODE)
      continue;
    xmlChar* events = xmlGetProp(c, BAD_CAST "sendEvents");
    // Only the exact value "yes" makes a variable evented; without the attribute it is not taken
    // as one.
    if (events && xmlStrcmp(events, BAD_CAST "yes") == 0)
      evented.push_back(text(child(c, "name")));
    xmlFree(events);
  }
  if (inputs)
  {
    for (xmlNodePtr a = child(root, "actionList") ? child(root, "actionList")->children : nullptr;
         a; a = a->next)
    {
      if (a->type != XML_ELEMENT_NODE)
        continue;
      // The entry is created here even if the action takes no input. StartDevice connects a
      // handler for each entry and OnActionInvoked answers 401 for names without one, so actions
      // with no arguments need it too.
      std::vector<std::string>& names = (*inputs)[text(child(a, "name"))];
      for (xmlNodePtr arg = child(a, "argumentList") ? child(a, "argumentList")->children : nullptr;
           arg; arg = arg->next)
      {
        // Output arguments are left out; the input names keep the order of the description.
        if (arg->type == XML_ELEMENT_NODE && text(child(arg, "direction")) == "in")
          names.push_back(text(child(arg, "name")));
      }
    }
  }
  xmlFreeDoc(doc);
}
} // namespace

PLT_Service::PLT_Service(std::string type, std::string id, std::string name, std::string scpd)
    : m_Type(std::move(type)), m_Id(std::move(id)), m_Name(std::move(name)),
      m_Scpd(std::move(scpd)), m_Link(std::make_shared<Link>())
{
  // Reads m_Scpd and not the parameter, which was moved from above. The action inputs are not
  // wanted here; StartDevice parses the text again to get them.
  ReadScpd(m_Scpd, m_Evented, nullptr);
}

PLT_Service::~PLT_Service() = default;

bool PLT_Service::IsEvented(const std::string& name) const
{
  return std::find(m_Evented.begin(), m_Evented.end(), name) != m_Evented.end();
}

// Stores the value and, if the variable is evented, notifies subscribers at once or when eventing
// resumes. With clearAfterSend the stored value is emptied once it has been taken for sending, so
// a later read does not see that change again.
int PLT_Service::SetStateVariable(const std::string& name, const std::string& value,
                                  bool clearAfterSend)
{
  std::vector<std::pair<std::string, std::string>> changes;
  {
    std::lock_guard lock(m_Lock);
    m_Values[name] = value;
    if (!IsEvented(name))
      return NPT_SUCCESS;
    if (m_Paused > 0)
    {
      // Only the name and the clear flag are kept, not the value, since PauseEventing reads the
      // latest one when it resumes. Setting a variable to 1 and then 2 while paused sends one
      // change with 2. The flag stays set once any of the calls asked for it.
      m_Pending[name] = m_Pending[name] || clearAfterSend;
      return NPT_SUCCESS;
    }
    // The value is copied for sending before the stored one may be cleared.
    changes.emplace_back(name, value);
    if (clearAfterSend)
      m_Values[name].clear();
  }
  // Called after m_Lock is released: on the kit thread the notice can run inside this very call,
  // and it takes the link's lock and calls the publisher.
  Send(std::move(changes));
  return NPT_SUCCESS;
}

// On failure value is left alone, so a caller that passes an empty string still has one
// afterwards.
int PLT_Service::GetStateVariableValue(const std::string& name, std::string& value) const
{
  std::lock_guard lock(m_Lock);
  const auto found = m_Values.find(name);
  if (found == m_Values.end())
    return NPT_FAILURE;
  value = found->second;
  return NPT_SUCCESS;
}

// Sets what a new subscriber or a query is told in place of the current value. It sends no event
// and does not change what GetStateVariableValue returns.
void PLT_Service::SetInitialStateVariable(const std::string& name, const std::string& value)
{
  std::lock_guard lock(m_Lock);
  m_Initial[name] = value;
}

// The value set for new subscribers wins, and the current one is used when none was set. This
// matters for variables whose stored value is cleared after each event.
int PLT_Service::GetInitialStateVariableValue(const std::string& name, std::string& value) const
{
  std::lock_guard lock(m_Lock);
  const auto initial = m_Initial.find(name);
  if (initial != m_Initial.end())
  {
    value = initial->second;
    return NPT_SUCCESS;
  }
  const auto found = m_Values.find(name);
  if (found == m_Values.end())
    return NPT_FAILURE;
  value = found->second;
  return NPT_SUCCESS;
}

// Adds one to the stored number and passes it on as any other change, so "41" becomes "42" and is
// evented or held back by the same rules. Text that does not begin with a number counts as 0 and
// becomes "1". An unknown variable fails and is not created.
int PLT_Service::IncStateVariable(const std::string& name)
{
  std::string value;
  {
    std::lock_guard lock(m_Lock);
    const auto found = m_Values.find(name);
    if (found == m_Values.end())
      return NPT_FAILURE;
    // Computed under the lock but set after it is released, since SetStateVariable takes the same
    // lock itself.
    value = std::to_string(std::strtoul(found->second.c_str(), nullptr, 10) + 1);
  }
  return SetStateVariable(name, value);
}

// Pauses nest: after two pauses the first resume only lowers the count from 2 to 1, and the second
// one sends. All variables changed in between go out together in one notice.
int PLT_Service::PauseEventing(bool pause)
{
  std::vector<std::pair<std::string, std::string>> changes;
  {
    std::lock_guard lock(m_Lock);
    if (pause)
    {
      ++m_Paused;
      return NPT_SUCCESS;
    }
    // A resume with no pause before it is refused, which keeps the count from going below zero.
    if (m_Paused == 0)
      return NPT_ERROR_INVALID_STATE;
    if (--m_Paused > 0)
      return NPT_SUCCESS;
    for (const auto& [name, clear] : m_Pending)
    {
      // The value is looked up now, so subscribers get the latest one and not each step made
      // during the pause.
      changes.emplace_back(name, m_Values[name]);
      if (clear)
        m_Values[name].clear();
    }
    m_Pending.clear();
  }
  if (!changes.empty())
    Send(std::move(changes));
  return NPT_SUCCESS;
}

// Hands the changes to the kit thread, where the publisher lives. With no device running they are
// dropped; the values themselves stay in the service, and the publisher reads them for its initial
// state once a device runs.
void PLT_Service::Send(std::vector<std::pair<std::string, std::string>> changes)
{
  struct Notice
  {
    // The notice owns a share of the link and its own copy of the changes, so it does not depend
    // on the service still being there when it runs.
    std::shared_ptr<Link> link;
    std::vector<std::pair<std::string, std::string>> changes;
  };
  GMainContext* context = nullptr;
  {
    std::lock_guard lock(m_Link->lock);
    if (!m_Link->publisher)
      return;
    // The reference keeps the context alive after the lock is released. The lock must be released
    // before the invoke, because on the kit thread the notice may run at once and takes the same
    // lock.
    context = g_main_context_ref(m_Link->context);
  }
  // Not waited for: the caller may hold locks a kit-thread action takes.
  g_main_context_invoke_full(
      context, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* notice = static_cast<Notice*>(data);
        std::lock_guard lock(notice->link->lock);
        // Tested again, as the device may have stopped between queueing and running. Holding the
        // lock during Notify keeps StopDevice from clearing the pointer meanwhile.
        if (notice->link->publisher)
          notice->link->publisher->Notify(notice->changes);
        return G_SOURCE_REMOVE;
      },
      new Notice{m_Link, std::move(changes)},
      [](gpointer data) { delete static_cast<Notice*>(data); });
  g_main_context_unref(context);
}

int PLT_DeviceHost::AddService(const PLT_ServiceReference& service)
{
  if (!service)
    return NPT_ERROR_INVALID_PARAMETERS;
  m_Services.push_back(service);
  return NPT_SUCCESS;
}

int PLT_DeviceHost::AddIcon(const Icon& icon, const std::string& path)
{
  m_Icons.emplace_back(icon, path);
  return NPT_SUCCESS;
}

// The types must match exactly, version included, and the first match wins. The pointer handed out
// is not owned by the caller and lasts as long as the device keeps the service.
int PLT_DeviceHost::FindServiceByType(const std::string& type, PLT_Service*& service) const
{
  service = nullptr;
  for (const auto& candidate : m_Services)
  {
    if (candidate->GetServiceType() == type)
    {
      service = candidate.get();
      return NPT_SUCCESS;
    }
  }
  return NPT_FAILURE;
}

// The default for a device that handles no actions; a subclass overrides it.
int PLT_DeviceHost::OnAction(PLT_Service&, PLT_Action& action, const PLT_HttpRequestContext&)
{
  action.SetError(401, "Invalid Action");
  return NPT_FAILURE;
}

// Returns success because the response is filled in; a failure would make OnFileRequest throw it
// away and build a 404 of its own.
int PLT_DeviceHost::ProcessFileRequest(const PLT_HttpRequestContext&, PLT_HttpResponse& response,
                                       const std::string&)
{
  response.status = 404;
  response.reason = "File Not Found";
  return NPT_SUCCESS;
}

// ---- the loop ----
struct PLT_UPnP::Loop
{
  // A context of the kit's own and not GLib's default one, so nothing else in the program that
  // runs the default loop dispatches kit events.
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;
  // Lets RunOnKitThread see that it is already on the loop's thread.
  std::thread::id threadId;
};

// What a device has only while it runs. m_Hosted being null means stopped, and StartDevice and
// StopDevice both test it first.
struct PLT_DeviceHost::Hosted
{
  GUPnPContext* context = nullptr;
  GUPnPRootDevice* root = nullptr;
  // The temporary folder the descriptions and icons are written to; StopDevice removes it with all
  // its content.
  std::filesystem::path folder;
  std::string location;
  // One per service, and the user data of that service's GUPnP signals. It has to keep its address
  // until those handlers are disconnected.
  struct Served
  {
    // Hosted stays on the heap and only the unique_ptr to it is moved, so this pointer remains
    // right after StartDevice hands it to the device.
    Hosted* owner = nullptr;
    PLT_DeviceHost* device = nullptr;
    PLT_Service* service = nullptr;
    GUPnPService* hosted = nullptr;
    // The service's eventing, the kit's own in place of GUPnP's, which
    // bounds nothing.
    std::unique_ptr<upnpkit::CEventPublisher> publisher;
    std::map<std::string, std::vector<std::string>> inputs;
    // Kept so that StopDevice can disconnect each handler before the Served they point to is
    // destroyed.
    std::vector<gulong> actionHandlers;
    gulong queryHandler = 0;
  };
  // Held by pointer, so a growing vector does not move the entries GUPnP has the addresses of.
  std::vector<std::unique_ptr<Served>> services;
  bool fileHandler = false;
  // An action that may wait, run on its thread and answered on the kit
  // thread, once: when it ends, or when the device stops first.
  struct Waiting
  {
    // Must be answered exactly once, by AnswerWaiting or by StopDevice.
    GUPnPServiceAction* invoked = nullptr;
    PLT_Action action;
    PLT_HttpRequestContext request;
    // Written by the action's thread and read on the kit thread after that thread has queued its
    // answer or has been joined.
    int result = NPT_FAILURE;
    bool answered = false; // kit thread only
    std::thread thread;
  };
  // Touched on the kit thread only, so it needs no lock. Its length is what MaxWaitingActions
  // limits.
  std::list<std::shared_ptr<Waiting>> waiting;
  // Refusals past MaxWaitingActions are logged once until none waits.
  bool refusing = false;
};

// Without a uuid each object gets a new random one, so clients see another device after every
// restart of the program. Port 0 leaves the choice to GUPnP when the device starts.
PLT_DeviceHost::PLT_DeviceHost(const std::string& deviceType, const std::string& friendlyName,
                               const std::string& uuid, unsigned int port)
    : m_FriendlyName(friendlyName), m_DeviceType(deviceType),
      m_UUID(uuid.empty() ? NewUUID() : uuid), m_Port(port)
{}

PLT_DeviceHost::~PLT_DeviceHost() = default;

// Empty while the device is stopped, as the port may not be known before it listens.
std::string PLT_DeviceHost::GetDescriptionURL() const
{
  return m_Hosted ? m_Hosted->location : "";
}

// Builds the description from the fields as they are now. StartDevice writes it out once, so later
// changes to names or icons show only after the device is started again. Fields left empty are
// omitted by AddElement.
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
  if (!m_Icons.empty())
  {
    xml += "<iconList>";
    for (const auto& [icon, path] : m_Icons)
    {
      xml += "<icon>";
      AddElement(xml, "mimetype", icon.mimeType);
      AddElement(xml, "width", std::to_string(icon.width));
      AddElement(xml, "height", std::to_string(icon.height));
      AddElement(xml, "depth", std::to_string(icon.depth));
      AddElement(xml, "url", icon.url);
      xml += "</icon>";
    }
    xml += "</iconList>";
  }
  if (!m_Services.empty())
  {
    xml += "<serviceList>";
    for (const auto& service : m_Services)
    {
      xml += "<service>";
      AddElement(xml, "serviceType", service->GetServiceType());
      AddElement(xml, "serviceId", service->GetServiceID());
      // These paths have to agree with StartDevice: it writes the service description to the same
      // name in the folder and gives the publisher the same "/event" path.
      AddElement(xml, "SCPDURL", "/" + service->GetName() + "/scpd.xml");
      AddElement(xml, "controlURL", "/" + service->GetName() + "/control");
      AddElement(xml, "eventSubURL", "/" + service->GetName() + "/event");
      xml += "</service>";
    }
    xml += "</serviceList>";
  }
  AddElement(xml, "presentationURL", m_PresentationURL);
  xml += "</device></root>";
  return xml;
}

PLT_CtrlPoint::PLT_CtrlPoint(const std::string& searchCriteria) : m_SearchCriteria(searchCriteria)
{}

PLT_CtrlPoint::~PLT_CtrlPoint()
{
  // Waits before the members go away, so nothing queued is left that could still use this object.
  WaitForQueued();
}

bool PLT_CtrlPoint::IsActive() const
{
  return m_Hosted && m_Hosted->ctrlPoint;
}

PLT_UPnP::PLT_UPnP() = default;

PLT_UPnP::~PLT_UPnP()
{
  // If the kit is not running Stop only returns an error, so destroying a stopped object is fine.
  Stop();
}

bool PLT_UPnP::IsRunning() const
{
  std::lock_guard lock(m_Lock);
  return m_Started;
}

// Runs the function on the kit thread and returns when it has finished. Without a loop, or when
// already on that thread, it is called directly. A function that throws is not caught, so those
// passed in must not throw.
void PLT_UPnP::RunOnKitThread(const std::function<void()>& function)
{
  GMainContext* context = nullptr;
  {
    std::lock_guard lock(m_Lock);
    // On the kit thread waiting would block forever, since the loop that should run the function
    // is the one waiting.
    if (m_Loop && std::this_thread::get_id() != m_Loop->threadId)
      context = m_Loop->context;
  }
  if (!context)
  {
    function();
    return;
  }
  // Lives on this stack and only points to the caller's function. Both stay valid because the wait
  // below does not end before the callback has called the function and set the promise.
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

// Starts the loop thread and then every device and control point added so far. m_Lock is held
// throughout, and RunOnKitThread takes it again on the same thread, so the lock has to be a
// recursive one.
int PLT_UPnP::Start()
{
  std::lock_guard lock(m_Lock);
  if (m_Started)
    return NPT_ERROR_INVALID_STATE;
  // libxml2 sets up its globals once, before threads share it: GUPnP
  // parses on the kit thread while callers read DIDL-Lite on theirs.
  xmlInitParser();
  m_Loop = std::make_unique<Loop>();
  m_Loop->context = g_main_context_new();
  m_Loop->loop = g_main_loop_new(m_Loop->context, FALSE);
  std::promise<std::thread::id> running;
  auto id = running.get_future();
  Loop* loop = m_Loop.get();
  loop->thread = std::thread([loop, &running] {
    pthread_setname_np(pthread_self(), "UPnP");
    // GUPnP, GSSDP and libsoup attach their sources to the thread's default context, and the code
    // below fetches it with g_main_context_get_thread_default. Without this push both would end up
    // outside the kit's loop.
    g_main_context_push_thread_default(loop->context);
    running.set_value(std::this_thread::get_id());
    g_main_loop_run(loop->loop);
    // What the stopped objects still had queued runs out here: libsoup ends
    // a cancelled message only on the thread whose default context it has.
    while (g_main_context_iteration(loop->context, FALSE))
    {}
    g_main_context_pop_thread_default(loop->context);
  });
  // Waits until the thread has made the context its default, and so has the id that RunOnKitThread
  // compares before anything is sent there.
  m_Loop->threadId = id.get();
  m_Started = true;
  // Results are not looked at: a device that cannot start, for example because its port is taken,
  // does not keep the others or the control points from running.
  for (const auto& device : m_Devices)
    RunOnKitThread([&] { StartDevice(*device); });
  for (const auto& ctrlPoint : m_CtrlPoints)
    RunOnKitThread([&] { StartCtrlPoint(*ctrlPoint); });
  return NPT_SUCCESS;
}

// Takes everything down on the kit thread first, while its loop still runs, then ends the loop and
// joins the thread.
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
    // Moved out under the lock, so from here RunOnKitThread finds no loop and calls directly, and
    // the join below happens without the lock held.
    loop = std::move(m_Loop);
  }
  g_main_loop_quit(loop->loop);
  loop->thread.join();
  // Released only after the join, since the thread still uses the context to run out what is
  // queued once the loop has quit.
  g_main_loop_unref(loop->loop);
  g_main_context_unref(loop->context);
  return NPT_SUCCESS;
}

// Services and icons are set up before the start because the description is built from them. While
// the kit is stopped the device is only kept, and Start brings it up later. A device that fails to
// set up or start is not added.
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

// Stops the device before it leaves the list, so the kit's reference to it lasts through the stop.
// For a device that is not running StopDevice does nothing.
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

// Like AddDevice, without the set-up step: it is started at once if the kit runs, otherwise by
// Start, and it is kept only if that worked.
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
  // Compares pointers, so only the very object that was added is found.
  const auto found = std::find(m_CtrlPoints.begin(), m_CtrlPoints.end(), ctrlPoint);
  if (found == m_CtrlPoints.end())
    return NPT_FAILURE;
  RunOnKitThread([&] { StopCtrlPoint(*ctrlPoint); });
  m_CtrlPoints.erase(found);
  return NPT_SUCCESS;
}

// Lists the IPv4 addresses that UPnP can be offered on, in the system's order. NewContext takes
// the first, so that order decides which interface is used. An empty list still counts as success.
int PLT_UPnP::GetIPAddresses(std::vector<std::string>& addresses)
{
  addresses.clear();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0)
    return NPT_FAILURE;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
  {
    // The system may list an interface without any address, so the pointer is tested before its
    // family is read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
      continue;
    const unsigned int flags = entry->ifa_flags;
    // Discovery is by multicast, so the interface must be up and able to multicast; loopback is
    // left out.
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
// the program's server string, lease and multicast time-to-live, and the
// connections of its HTTP server bounded.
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
  // The context has its own reference to the address by now.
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
  // The server is created on request, and this can fail after the context itself was made, for
  // example when nothing can listen on the port. The context is then released here, so callers get
  // either a complete one or null with the reason in error.
  if (!server)
  {
    error = "no HTTP server";
    g_object_unref(context);
    return nullptr;
  }
  g_object_set(server, "server-header", PLT_SERVER_STRING, nullptr);
  upnpkit::CConnectionBounds::Attach(server);
  return context;
}
} // namespace

namespace
{
// Copies everything out of the message, so the result can go along to an action's thread and does
// not depend on the message staying alive.
PLT_HttpRequestContext RequestOf(SoupServerMessage* message)
{
  PLT_HttpRequestContext request;
  auto addressOf = [](GSocketAddress* address, unsigned int* port) {
    // An address that is missing or not an internet one gives an empty text and leaves the port as
    // it was.
    if (!address || !G_IS_INET_SOCKET_ADDRESS(address))
      return std::string();
    auto* inet = G_INET_SOCKET_ADDRESS(address);
    if (port)
      *port = g_inet_socket_address_get_port(inet);
    gchar* text = g_inet_address_to_string(g_inet_socket_address_get_address(inet));
    std::string value = text ? text : "";
    g_free(text);
    return value;
  };
  request.localAddress = addressOf(soup_server_message_get_local_address(message),
                                   &request.localPort);
  request.remoteAddress = addressOf(soup_server_message_get_remote_address(message), nullptr);
  request.method = soup_server_message_get_method(message);
  GUri* uri = soup_server_message_get_uri(message);
  request.path = uri ? g_uri_get_path(uri) : "";
  const char* query = uri ? g_uri_get_query(uri) : nullptr;
  request.query = query ? query : "";
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
  const char* name = nullptr;
  const char* value = nullptr;
  // Repeated headers are all kept in the order they came; GetHeader then finds the first.
  while (soup_message_headers_iter_next(&iter, &name, &value))
    request.headers.emplace_back(name, value);
  return request;
}

// Gives the one answer an action gets. An error set on the action comes first, even if the handler
// returned success; then a plain failure becomes 501; only after both are output values sent.
// GUPnP is done with the action after this, so it must not be touched again.
void ReturnAction(GUPnPServiceAction* invoked, const PLT_Action& action, int result)
{
  if (action.GetErrorCode() != 0)
  {
    gupnp_service_action_return_error(invoked, static_cast<guint>(action.GetErrorCode()),
                                      action.GetErrorText().c_str());
    return;
  }
  if (result != NPT_SUCCESS)
  {
    gupnp_service_action_return_error(invoked, 501, "Action Failed");
    return;
  }
  for (const auto& [argument, text] : action.GetOutput())
  {
    GValue value = G_VALUE_INIT;
    // All output goes out as strings, so handlers format numbers themselves.
    g_value_init(&value, G_TYPE_STRING);
    g_value_set_string(&value, text.c_str());
    gupnp_service_action_set_value(invoked, argument.c_str(), &value);
    g_value_unset(&value);
  }
  gupnp_service_action_return_success(invoked);
}

using Waiting = PLT_DeviceHost::Hosted::Waiting;

// On the kit thread, once the action's thread is done with it. One the
// stopping device already answered is no more the owner's.
void AnswerWaiting(PLT_DeviceHost::Hosted& owner, const std::shared_ptr<Waiting>& waiting)
{
  // Tested before owner is used: StopDevice may have answered already and destroyed that object
  // while this call was still queued.
  if (waiting->answered)
    return;
  waiting->answered = true;
  ReturnAction(waiting->invoked, waiting->action, waiting->result);
  // The thread queued this call as nearly its last step, so the join is short. It must come before
  // the last reference to waiting goes, as destroying a thread that was not joined ends the
  // program.
  waiting->thread.join();
  owner.waiting.remove(waiting);
  // With nothing waiting any more, the next time the limit is reached is logged again.
  if (owner.waiting.empty())
    owner.refusing = false;
}

// GUPnP holds the action, its answer pending, until it is returned.
void RunWaiting(PLT_DeviceHost::Hosted::Served& served, std::shared_ptr<Waiting> waiting)
{
  // Keeps the Waiting alive until the answer has been given, even if the owner's list has dropped
  // it by then.
  struct Done
  {
    PLT_DeviceHost::Hosted* owner;
    std::shared_ptr<Waiting> waiting;
  };
  // Fetched here because the new thread has no default context of its own. That thread releases
  // the reference when it is done.
  GMainContext* context = g_main_context_ref(g_main_context_get_thread_default());
  served.owner->waiting.push_back(waiting);
  // The thread works on the object through a plain reference; the share held by Done keeps it in
  // place.
  Waiting& work = *waiting;
  // The answer cannot be given before this assignment is complete: it runs on the kit thread, and
  // that thread is busy here until the function returns.
  work.thread = std::thread([&served, &work, context, done = new Done{served.owner, waiting}] {
    pthread_setname_np(pthread_self(), "UPnPAction");
    work.result = served.device->OnActionFromKit(*served.service, work.action, work.request);
    // Queued after the result is stored, so the kit thread sees the finished result.
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* done = static_cast<Done*>(data);
          AnswerWaiting(*done->owner, done->waiting);
          return G_SOURCE_REMOVE;
        },
        done, [](gpointer data) { delete static_cast<Done*>(data); });
    g_main_context_unref(context);
  });
}

// Called by GUPnP on the kit thread for each action. It answers at once, or leaves the action
// pending with a thread when the device says it may wait, so a slow one does not hold up the loop.
void OnActionInvoked(GUPnPService*, GUPnPServiceAction* invoked, gpointer data)
{
  auto* served = static_cast<PLT_DeviceHost::Hosted::Served*>(data);
  const std::string name = gupnp_service_action_get_name(invoked);
  std::map<std::string, std::string> arguments;
  const auto inputs = served->inputs.find(name);
  if (inputs == served->inputs.end())
  {
    gupnp_service_action_return_error(invoked, 401, "Invalid Action");
    return;
  }
  // Only inputs named in the service description are read. One the client did not send is left out
  // of the map, or comes as whatever empty text GUPnP gives.
  for (const std::string& argument : inputs->second)
  {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_STRING);
    gupnp_service_action_get_value(invoked, argument.c_str(), &value);
    if (const char* text = g_value_get_string(&value))
      arguments[argument] = text;
    g_value_unset(&value);
  }
  PLT_Action action(name, std::move(arguments));
  const PLT_HttpRequestContext request = RequestOf(gupnp_service_action_get_message(invoked));
  if (served->device->ActionMayWait(action))
  {
    PLT_DeviceHost::Hosted& owner = *served->owner;
    // Checked before a thread is started, so no more than this many action threads exist per
    // device. With a limit of n, the next action is refused while n still wait.
    if (owner.waiting.size() >= PLT_DeviceHost::MaxWaitingActions)
    {
      if (!owner.refusing)
        NPT_LogManager::Log("vrin.upnp.kit", NPT_LOG_LEVEL_WARNING,
                            served->device->GetType() + ": " +
                                std::to_string(PLT_DeviceHost::MaxWaitingActions) +
                                " actions wait already; more are refused until they end");
      owner.refusing = true;
      // Refused at once and not queued, so the client learns of it and can try again later.
      gupnp_service_action_return_error(invoked, 720, "Cannot process the request");
      return;
    }
    RunWaiting(*served, std::make_shared<Waiting>(
                            Waiting{invoked, std::move(action), request, NPT_FAILURE, false, {}}));
    // No answer yet: invoked now belongs to the entry in the waiting list.
    return;
  }
  const int result = served->device->OnActionFromKit(*served->service, action, request);
  ReturnAction(invoked, action, result);
}

// GUPnP passes the value uninitialised, so it is set up here. For an unknown variable text stays
// empty and an empty string is returned.
void OnQueryVariable(GUPnPService*, char* variable, GValue* value, gpointer data)
{
  auto* served = static_cast<PLT_DeviceHost::Hosted::Served*>(data);
  std::string text;
  served->service->GetInitialStateVariableValue(variable, text);
  g_value_init(value, G_TYPE_STRING);
  g_value_set_string(value, text.c_str());
}

// The served-resource marker "%25" as libsoup matches handlers: unescaped.
constexpr const char* FileHandlerPath = "/%";

// A file sent in pieces as the connection takes them, so a large file is
// never held in memory. Its file is opened and read on a thread of its own,
// a piece at a time while the message waits paused: a file server that does
// not answer holds neither the kit's thread nor its other clients, nor a
// stop. The transfer lives as long as the message or its reader.
struct Transfer
{
  // Set before the reader starts.
  std::string path;
  // Gives the HTTP status for a file that did not open. It is called on the reader's thread, not
  // the kit's.
  std::function<int()> unopenedStatus;
  // Holds a reference, as the reader can outlive the device and the loop; the destructor releases
  // it.
  GMainContext* context = nullptr;
  // Kit thread only; the message only until it ends.
  SoupServerMessage* message = nullptr;
  // Once true, message must not be used: ToKitThread drops late results of the reader because of
  // it.
  bool ended = false;
  bool head = false;
  // True once a first piece was handed to libsoup. Up to then the status and headers can still be
  // changed.
  bool started = false;
  std::string contentType;
  // Offset in the file of the next byte to send.
  uint64_t position = 0;
  // Bytes of the promised length that are not yet handed to libsoup; 0 ends the body.
  uint64_t remaining = 0;
  // Told when a transfer breaks off: the offset reached, and whether a read failed as opposed to
  // the file being shorter than announced.
  std::function<void(uint64_t at, bool readFailed)> cut;
  // The reader's orders, under the lock.
  std::mutex lock;
  std::condition_variable wake;
  // Final: once set, the reader leaves at its next look, even if a piece is asked for as well.
  bool over = false;
  // One piece at most is outstanding, so a single flag with one offset and size is enough.
  bool asked = false;
  uint64_t askedAt = 0;
  size_t askedSize = 0;

  ~Transfer() { g_main_context_unref(context); }
};

// Also the most that is read ahead for one client. A file of 600 KiB goes out as 256, 256 and 88
// KiB when the reads are full.
constexpr size_t PieceSize = 256 * 1024;

// Runs on the kit thread, for a transfer whose message has not ended.
void ToKitThread(const std::shared_ptr<Transfer>& transfer, std::function<void(Transfer&)> function)
{
  struct Call
  {
    std::shared_ptr<Transfer> transfer;
    std::function<void(Transfer&)> function;
  };
  g_main_context_invoke_full(
      transfer->context, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* call = static_cast<Call*>(data);
        // Tested on the kit thread, where the flag is also set, so the message cannot end between
        // the test and the call.
        if (!call->transfer->ended)
          call->function(*call->transfer);
        return G_SOURCE_REMOVE;
      },
      new Call{transfer, std::move(function)},
      [](gpointer data) { delete static_cast<Call*>(data); });
}

// Sets the flag under the lock, so a reader just about to sleep does not miss the wake-up. It does
// not wait for the reader, which may be stuck in a read.
void StopReader(Transfer& transfer)
{
  {
    std::lock_guard lock(transfer.lock);
    transfer.over = true;
  }
  transfer.wake.notify_one();
}

void AskPiece(Transfer& transfer)
{
  {
    std::lock_guard lock(transfer.lock);
    transfer.asked = true;
    transfer.askedAt = transfer.position;
    // The minimum is taken in 64 bits before the cast, so a very large remainder is not cut off
    // where size_t is smaller.
    transfer.askedSize = static_cast<size_t>(std::min<uint64_t>(transfer.remaining, PieceSize));
  }
  transfer.wake.notify_one();
}

// The answer is whole: what is left of the message is libsoup's.
void EndAnswer(Transfer& transfer)
{
  StopReader(transfer);
  soup_server_message_unpause(transfer.message);
}

// Takes what the reader brought. Data is passed to libsoup and the message goes on; a failure or
// an empty piece ends the transfer, because there were still bytes promised when it was asked for.
void OnPiece(Transfer& transfer, const std::vector<char>& piece, int result, bool seekFailed)
{
  SoupServerMessage* message = transfer.message;
  if (result != NPT_SUCCESS || piece.empty())
  {
    transfer.remaining = 0;
    StopReader(transfer);
    // The message is still paused and no header has gone out, so a file that cannot seek to the
    // start of a range can be answered with a proper 500. The range header and the length set in
    // OnOpened no longer fit and are replaced.
    if (!transfer.started && seekFailed)
    {
      SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
      soup_message_headers_remove(headers, "Content-Range");
      soup_message_headers_set_content_length(headers, 0);
      soup_server_message_set_status(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, nullptr);
      soup_message_body_complete(soup_server_message_get_response_body(message));
      soup_server_message_unpause(message);
      return;
    }
    if (transfer.cut)
      transfer.cut(transfer.position, result != NPT_SUCCESS && result != NPT_ERROR_EOS);
    // The length is promised: a short file can only end the connection.
    transfer.ended = true;
    // Takes the connection away from libsoup to close it. The client then sees fewer bytes than
    // the Content-Length said and knows that the file is incomplete.
    if (GIOStream* stream = soup_server_message_steal_connection(message))
    {
      g_io_stream_close(stream, nullptr, nullptr);
      g_object_unref(stream);
    }
    return;
  }
  transfer.started = true;
  // Counted by what was really read, so a short read is no problem: the next piece is asked for
  // from there. A piece is no larger than was asked, which keeps remaining from going below 0.
  transfer.position += piece.size();
  transfer.remaining -= piece.size();
  // Copied, as the piece is freed when the reader's call is done.
  soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                           piece.data(), piece.size());
  soup_server_message_unpause(message);
}

// libsoup calls this when a piece has gone out, and only then is the next one asked for. The
// client's speed therefore sets the speed of reading.
void OnWroteChunk(SoupServerMessage* message, gpointer data)
{
  auto& transfer = *static_cast<std::shared_ptr<Transfer>*>(data)->get();
  if (transfer.remaining == 0)
  {
    // Ends the body; libsoup then finishes the message.
    soup_message_body_complete(soup_server_message_get_response_body(message));
    return;
  }
  // libsoup pauses the message until the piece is there.
  AskPiece(transfer);
}

// Runs when the message is over, whether it was sent in full or the client went away. From here on
// the message pointer is dead, and the reader is told to leave.
void OnTransferFinished(SoupServerMessage*, gpointer data)
{
  auto& transfer = *static_cast<std::shared_ptr<Transfer>*>(data)->get();
  transfer.ended = true;
  StopReader(transfer);
}

// Decides the answer once the file is open and its size known: an error status, 416 for a range
// that does not fit, or the whole file or a part of it. The message is paused until then, so
// headers can be set freely.
void OnOpened(Transfer& transfer, int status, uint64_t size)
{
  SoupServerMessage* message = transfer.message;
  if (status != SOUP_STATUS_OK)
  {
    soup_server_message_set_status(message, static_cast<guint>(status),
                                   status == 404 ? "File Not Found" : nullptr);
    EndAnswer(transfer);
    return;
  }
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(headers, "Accept-Ranges", "bytes");
  if (!transfer.contentType.empty())
    soup_message_headers_replace(headers, "Content-Type", transfer.contentType.c_str());
  uint64_t start = 0;
  // Without a Range header the whole file is sent.
  uint64_t length = size;
  int answer = SOUP_STATUS_OK;
  SoupRange* ranges = nullptr;
  int count = 0;
  SoupMessageHeaders* requestHeaders = soup_server_message_get_request_headers(message);
  if (soup_message_headers_get_one(requestHeaders, "Range"))
  {
    if (!soup_message_headers_get_ranges(requestHeaders, static_cast<goffset>(size), &ranges,
                                         &count) ||
        count < 1)
    {
      soup_message_headers_free_ranges(requestHeaders, ranges);
      // Tells the client the real size, so it can ask again with a range that fits.
      const std::string range = "bytes */" + std::to_string(size);
      soup_message_headers_replace(headers, "Content-Range", range.c_str());
      soup_server_message_set_status(message, SOUP_STATUS_REQUESTED_RANGE_NOT_SATISFIABLE, nullptr);
      EndAnswer(transfer);
      return;
    }
    // One range is answered; further ones of the same request are dropped.
    start = static_cast<uint64_t>(ranges[0].start);
    // Both ends of a range are included, hence the 1. "bytes=500-" on a file of 1200 bytes gives
    // start 500 and end 1199, so 700 bytes and "bytes 500-1199/1200".
    length = static_cast<uint64_t>(ranges[0].end - ranges[0].start + 1);
    soup_message_headers_free_ranges(requestHeaders, ranges);
    soup_message_headers_set_content_range(headers, static_cast<goffset>(start),
                                           static_cast<goffset>(start + length - 1),
                                           static_cast<goffset>(size));
    answer = SOUP_STATUS_PARTIAL_CONTENT;
  }
  soup_server_message_set_status(message, static_cast<guint>(answer), nullptr);
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CONTENT_LENGTH);
  soup_message_headers_set_content_length(headers, static_cast<goffset>(length));
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  // Otherwise libsoup would keep each piece after sending it, and a large film would pile up in
  // memory.
  soup_message_body_set_accumulate(body, FALSE);
  // HEAD gets the same headers, length included, but no body. An empty file has nothing to ask the
  // reader for, so it ends here as well.
  if (transfer.head || length == 0)
  {
    soup_message_body_complete(body);
    EndAnswer(transfer);
    return;
  }
  transfer.position = start;
  transfer.remaining = length;
  // The message stays paused until OnPiece has the first data.
  AskPiece(transfer);
}

// The reader: opens the file, then reads each piece asked for until the
// message ends. A read of a server that does not answer ends on its own.
void ReadFile(const std::shared_ptr<Transfer>& transfer)
{
  pthread_setname_np(pthread_self(), "UPnPFile");
  NPT_File file(transfer->path);
  NPT_InputStreamReference stream;
  uint64_t size = 0;
  // All three steps must work: without the size no length or range could be given.
  const bool opened = file.Open(NPT_FILE_OPEN_MODE_READ) == NPT_SUCCESS &&
                      file.GetInputStream(stream) == NPT_SUCCESS &&
                      stream->GetSize(size) == NPT_SUCCESS;
  int status = SOUP_STATUS_OK;
  if (!opened)
    status = transfer->unopenedStatus ? transfer->unopenedStatus() : SOUP_STATUS_NOT_FOUND;
  // A file that did not open is no success, whatever the device says.
  if (!opened && status < 400)
    status = SOUP_STATUS_NOT_FOUND;
  ToKitThread(transfer, [status, size](Transfer& kit) { OnOpened(kit, status, size); });
  if (!opened)
    return;
  // Where the stream stands. Pieces of a plain download follow each other, so no seek is made; a
  // range that starts at 500 differs from 0 and seeks once.
  uint64_t at = 0;
  for (;;)
  {
    uint64_t from = 0;
    size_t count = 0;
    {
      std::unique_lock lock(transfer->lock);
      // The condition covers orders given before the wait began, and wake-ups without a cause.
      transfer->wake.wait(lock, [&] { return transfer->over || transfer->asked; });
      if (transfer->over)
        return;
      // Taken back together with the offset and size, so each order is carried out once.
      transfer->asked = false;
      from = transfer->askedAt;
      count = transfer->askedSize;
    }
    bool seekFailed = false;
    int result = NPT_SUCCESS;
    if (from != at)
    {
      result = stream->Seek(from);
      seekFailed = result != NPT_SUCCESS;
      if (!seekFailed)
        at = from;
    }
    std::vector<char> piece(count);
    size_t read = 0;
    if (result == NPT_SUCCESS)
      result = stream->Read(piece.data(), piece.size(), &read);
    // A failed read brings no bytes, so OnPiece cannot mistake the unused part of the buffer for
    // data.
    piece.resize(result == NPT_SUCCESS ? read : 0);
    at += piece.size();
    ToKitThread(transfer, [piece = std::move(piece), result, seekFailed](Transfer& kit) {
      OnPiece(kit, piece, result, seekFailed);
    });
  }
}

// Sets up the transfer and returns at once with the message paused; OnOpened sets the status and
// headers later. Has to run on the kit thread, whose context is stored for the way back.
void SendFile(SoupServerMessage* message, const PLT_HttpRequestContext& request,
              const PLT_HttpResponse& response, const std::string& contentType)
{
  auto transfer = std::make_shared<Transfer>();
  transfer->path = response.filePath;
  transfer->unopenedStatus = response.unopenedStatus;
  transfer->context = g_main_context_ref(g_main_context_get_thread_default());
  transfer->message = message;
  transfer->head = request.method == "HEAD";
  transfer->contentType = contentType;
  transfer->cut = response.cut;
  // Paused before the reader starts; otherwise libsoup would send an empty answer as soon as the
  // request handler returns.
  soup_server_message_pause(message);
  // This share belongs to the message and is freed with it. The signal handlers get its address,
  // so it has to last as long as they can be called.
  auto* held = new std::shared_ptr<Transfer>(transfer);
  g_object_set_data_full(G_OBJECT(message), "pemtar-transfer", held, [](gpointer data) {
    delete static_cast<std::shared_ptr<Transfer>*>(data);
  });
  g_signal_connect(message, "wrote-chunk", G_CALLBACK(OnWroteChunk), held);
  g_signal_connect(message, "finished", G_CALLBACK(OnTransferFinished), held);
  // Detached, so neither the end of the message nor a stop waits for a file server that does not
  // answer. The thread's own share keeps the transfer alive until it leaves.
  std::thread(ReadFile, transfer).detach();
}

// Headers of the response come first, then either a file transfer or a plain body. If a file path
// is set, the status, reason and body of the response are not used, as the transfer works them out
// itself.
void WriteResponse(SoupServerMessage* message, const PLT_HttpRequestContext& request,
                   const PLT_HttpResponse& response)
{
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : response.headers)
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  if (!response.filePath.empty())
  {
    std::string type = response.contentType;
    // A type the device gave wins; otherwise it comes from the file name: "Film.MKV" gives ".MKV",
    // then "MKV", then "mkv", which is found in the table.
    if (type.empty())
    {
      std::string extension = std::filesystem::path(response.filePath).extension().string();
      if (!extension.empty())
        extension.erase(0, 1);
      std::transform(extension.begin(), extension.end(), extension.begin(),
                     [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
      type = PLT_HttpServer::GetMimeType(extension, &request);
    }
    SendFile(message, request, response, type);
    return;
  }
  soup_server_message_set_status(message, static_cast<guint>(response.status),
                                 response.reason.empty() ? nullptr : response.reason.c_str());
  // A 200 with no body still gets a content type and a length of 0. Other statuses without a body
  // get only their status line and headers.
  if (!response.body.empty() || response.status == 200)
    soup_server_message_set_response(
        message, response.contentType.empty() ? "text/plain" : response.contentType.c_str(),
        SOUP_MEMORY_COPY, response.body.data(), response.body.size());
}

// Serves the URLs that SafeResourceUri builds. The key is what follows the marker, so "/%/a/b"
// asks the device for "a/b". An empty key is answered with 404 without asking the device.
void OnFileRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                   gpointer data)
{
  auto* device = static_cast<PLT_DeviceHost*>(data);
  const std::string method = soup_server_message_get_method(message);
  if (method != "GET" && method != "HEAD")
  {
    soup_server_message_set_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    return;
  }
  // libsoup hands the path over unescaped once: "/%25/" arrives as "/%/",
  // and what follows is the key.
  const std::string raw = path ? path : "";
  const std::string marker = std::string(FileHandlerPath) + "/";
  // Only a marker at the very start counts.
  const std::string key = raw.rfind(marker, 0) == 0 ? raw.substr(marker.size()) : "";
  const PLT_HttpRequestContext request = RequestOf(message);
  PLT_HttpResponse response;
  if (key.empty() || device->FileRequestFromKit(request, response, key) != NPT_SUCCESS)
  {
    // Starts afresh, so headers or a file path the device had set before it failed do not go out
    // with the 404.
    response = PLT_HttpResponse();
    response.status = 404;
    response.reason = "File Not Found";
  }
  WriteResponse(message, request, response);
}

// Serves the paths added with AddHttpPath. The device gets the whole request and finds the path in
// it; a failure gives 404, as for files.
void OnHttpGetRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                      gpointer data)
{
  auto* device = static_cast<PLT_DeviceHost*>(data);
  const std::string method = soup_server_message_get_method(message);
  if (method != "GET" && method != "HEAD")
  {
    soup_server_message_set_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    return;
  }
  const PLT_HttpRequestContext request = RequestOf(message);
  PLT_HttpResponse response;
  if (device->HttpGetRequestFromKit(request, response) != NPT_SUCCESS)
  {
    response = PLT_HttpResponse();
    response.status = 404;
    response.reason = "File Not Found";
  }
  WriteResponse(message, request, response);
}

bool WriteFolderFile(const std::filesystem::path& file, const std::string& data)
{
  // A folder that could not be made is not reported here, because the open that follows then fails
  // and tells the same.
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  FILE* out = fopen(file.c_str(), "wb");
  // A partial write counts as failure; empty data does not, as long as the file could be created.
  const bool written = out && fwrite(data.data(), 1, data.size(), out) == data.size();
  if (out)
    fclose(out);
  return written;
}
} // namespace

// The way for the callbacks above into the virtual OnAction. It may be called on an action's own
// thread, when ActionMayWait said so, and not only on the kit thread.
int PLT_DeviceHost::OnActionFromKit(PLT_Service& service, PLT_Action& action,
                                    const PLT_HttpRequestContext& request)
{
  return OnAction(service, action, request);
}

int PLT_DeviceHost::FileRequestFromKit(const PLT_HttpRequestContext& request,
                                       PLT_HttpResponse& response, const std::string& key)
{
  return ProcessFileRequest(request, response, key);
}

int PLT_DeviceHost::HttpGetRequestFromKit(const PLT_HttpRequestContext& request,
                                          PLT_HttpResponse& response)
{
  return ProcessHttpGetRequest(request, response);
}

// By default no GET path is served, and the failure turns into a 404.
int PLT_DeviceHost::ProcessHttpGetRequest(const PLT_HttpRequestContext&, PLT_HttpResponse&)
{
  return NPT_FAILURE;
}

// Only records the path; StartDevice registers it with the server, so paths belong here before the
// device is started.
int PLT_DeviceHost::AddHttpPath(const std::string& path)
{
  if (path.empty() || path[0] != '/')
    return NPT_ERROR_INVALID_PARAMETERS;
  m_HttpPaths.push_back(path);
  return NPT_SUCCESS;
}

// Brings a device up in steps: context, folder with its files, root device, services, HTTP
// handlers. Each failure on the way releases what was made so far, and m_Hosted is set only at the
// end, so a failed start leaves the device stopped. Has to run on the kit thread.
int PLT_UPnP::StartDevice(PLT_DeviceHost& device)
{
  if (device.m_Hosted)
    return NPT_SUCCESS;
  // Left set by the previous stop; waiting actions would otherwise give up at once after a
  // restart.
  device.m_Stopping = false;
  std::string error;
  auto hosted = std::make_unique<PLT_DeviceHost::Hosted>();
  hosted->context = NewContext(device.m_Port, error);
  // A port GUPnP picks itself can be taken by another process before it
  // listens there: it picks again. A port asked for is not changed.
  for (int retry = 0; !hosted->context && device.m_Port == 0 && retry < 3; ++retry)
    hosted->context = NewContext(0, error);
  if (!hosted->context)
  {
    NPT_LogManager::Log("vrin.upnp.kit", NPT_LOG_LEVEL_WARNING,
                        "cannot start " + device.m_DeviceType + ": " + error);
    return NPT_FAILURE;
  }
  // GUPnP serves the description and service descriptions from a folder: one
  // of the device's own, so nothing else of the disk is reachable through it.
  std::error_code noTemp;
  std::string folder =
      (std::filesystem::temp_directory_path(noTemp) / "pemtar-upnp-XXXXXX").string();
  // mkdtemp writes the final name over the X characters in place and creates the folder for the
  // current user only, so folder holds the real path afterwards.
  if (noTemp || !mkdtemp(folder.data()))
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
    bool others = true;
    for (const auto& service : device.m_Services)
      others = others && WriteFolderFile(hosted->folder / service->GetName() / "scpd.xml",
                                         service->GetSCPD());
    for (const auto& [icon, path] : device.m_Icons)
    {
      // An icon that cannot be loaded is left out and does not stop the device, whereas one that
      // cannot be written does. The url has to begin with a slash, which is cut off so the path
      // stays inside the folder.
      std::string data;
      if (NPT_File::Load(path, data) == NPT_SUCCESS)
        others = others && WriteFolderFile(hosted->folder / icon.url.substr(1), data);
    }
    // Nothing is announced with an incomplete set of files; the folder goes away again.
    if (!written || !others)
    {
      g_object_unref(hosted->context);
      std::filesystem::remove_all(hosted->folder);
      return NPT_FAILURE;
    }
  }
  GError* failure = nullptr;
  hosted->root = gupnp_root_device_new(hosted->context, "description.xml", folder.c_str(),
                                       &failure);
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
  // Requests are dispatched by the loop this function runs on, so none can arrive before the
  // services below are connected.
  gupnp_root_device_set_available(hosted->root, TRUE);
  for (const auto& service : device.m_Services)
  {
    // Returns a reference of our own, which StopDevice releases.
    auto* info = gupnp_device_info_get_service(GUPNP_DEVICE_INFO(hosted->root),
                                               service->GetServiceType().c_str());
    if (!info)
      continue;
    auto served = std::make_unique<PLT_DeviceHost::Hosted::Served>();
    served->owner = hosted.get();
    served->device = &device;
    served->service = service.get();
    served->hosted = GUPNP_SERVICE(info);
    // The evented names are copied into the publisher's callback below, and the inputs stay in
    // served for OnActionInvoked.
    std::vector<std::string> evented;
    ReadScpd(service->GetSCPD(), evented, &served->inputs);
    // GUPnP only dispatches an action that has a handler of its own name.
    for (const auto& [action, arguments] : served->inputs)
      served->actionHandlers.push_back(g_signal_connect(served->hosted,
                                                        ("action-invoked::" + action).c_str(),
                                                        G_CALLBACK(OnActionInvoked), served.get()));
    served->queryHandler = g_signal_connect(served->hosted, "query-variable",
                                            G_CALLBACK(OnQueryVariable), served.get());
    PLT_Service* state = service.get();
    served->publisher = std::make_unique<upnpkit::CEventPublisher>(
        gupnp_context_get_server(hosted->context), "/" + service->GetName() + "/event",
        [state, evented] {
          upnpkit::CEventPublisher::Variables variables;
          for (const std::string& name : evented)
          {
            std::string value;
            state->GetInitialStateVariableValue(name, value);
            variables.emplace_back(name, value);
          }
          return variables;
        });
    {
      // From here changes made on any thread reach the publisher; before this Send dropped them.
      std::lock_guard lock(service->m_Link->lock);
      service->m_Link->publisher = served->publisher.get();
      service->m_Link->context = g_main_context_get_thread_default();
    }
    hosted->services.push_back(std::move(served));
  }
  {
    soup_server_add_handler(gupnp_context_get_server(hosted->context), FileHandlerPath,
                            OnFileRequest, &device, nullptr);
    hosted->fileHandler = true;
    for (const std::string& path : device.m_HttpPaths)
      soup_server_add_handler(gupnp_context_get_server(hosted->context), path.c_str(),
                              OnHttpGetRequest, &device, nullptr);
  }
  // Stores the port really used, so with 0 given the device asks for the same one if it is started
  // again.
  device.m_Port = gupnp_context_get_port(hosted->context);
  const char* location = gupnp_device_info_get_location(GUPNP_DEVICE_INFO(hosted->root));
  hosted->location = location ? location : "";
  // The unique_ptr moves but not the object, so the owner pointers stored above still point to it.
  device.m_Hosted = std::move(hosted);
  return NPT_SUCCESS;
}

// Undoes StartDevice on the kit thread. Actions are finished first, then events are cut off, then
// signals and HTTP handlers are removed, and the GUPnP objects go last, so no callback can meet a
// part that is already gone.
void PLT_UPnP::StopDevice(PLT_DeviceHost& device)
{
  if (!device.m_Hosted)
    return;
  // An action still waiting gives up; whatever it answers goes out before
  // its service is gone.
  device.m_Stopping = true;
  for (const std::shared_ptr<Waiting>& waiting : device.m_Hosted->waiting)
  {
    // Holds the kit thread until the action returns, so an action that may wait has to notice that
    // the device is stopping. Its queued answer still runs later, finds answered set and does
    // nothing.
    waiting->thread.join();
    if (!waiting->answered)
      ReturnAction(waiting->invoked, waiting->action, waiting->result);
    waiting->answered = true;
  }
  device.m_Hosted->waiting.clear();
  for (const auto& served : device.m_Hosted->services)
  {
    {
      // Waits for a notice being sent. Those still queued find no publisher afterwards and do
      // nothing, so it can be destroyed below.
      std::lock_guard lock(served->service->m_Link->lock);
      served->service->m_Link->publisher = nullptr;
      served->service->m_Link->context = nullptr;
    }
    served->publisher.reset();
    // The handlers carry a pointer to served, which is destroyed when the list is cleared.
    for (const gulong handler : served->actionHandlers)
      g_signal_handler_disconnect(served->hosted, handler);
    g_signal_handler_disconnect(served->hosted, served->queryHandler);
    g_object_unref(served->hosted);
  }
  device.m_Hosted->services.clear();
  if (device.m_Hosted->fileHandler)
  {
    // These handlers hold a plain pointer to the device, and the device may be destroyed after the
    // stop.
    soup_server_remove_handler(gupnp_context_get_server(device.m_Hosted->context), FileHandlerPath);
    for (const std::string& path : device.m_HttpPaths)
      soup_server_remove_handler(gupnp_context_get_server(device.m_Hosted->context), path.c_str());
  }
  // Left available: disposed so, GSSDP sends every byebye at once, where
  // after set_available(FALSE) it drops all but the first still queued.
  g_object_unref(device.m_Hosted->root);
  // Released after the root device, which still needs the context to send its goodbyes.
  g_object_unref(device.m_Hosted->context);
  std::error_code ignored;
  // With an error code given nothing is thrown; files left behind do not make the stop fail.
  std::filesystem::remove_all(device.m_Hosted->folder, ignored);
  device.m_Hosted.reset();
}

// Runs on the kit thread, with a context and so an HTTP server of its own on a port GUPnP picks.
// Calling it for a running control point does nothing and succeeds.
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
  ctrlPoint.m_Hosted = std::move(hosted);
  ctrlPoint.Attach();
  // Discovery begins here, so Attach has already run when the first device is found.
  gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(ctrlPoint.m_Hosted->ctrlPoint), TRUE);
  return NPT_SUCCESS;
}

// The reverse order of the start: discovery ends first, then Detach runs while the GUPnP objects
// still exist, and then the control point goes before the context it was made with.
void PLT_UPnP::StopCtrlPoint(PLT_CtrlPoint& ctrlPoint)
{
  if (!ctrlPoint.m_Hosted)
    return;
  gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(ctrlPoint.m_Hosted->ctrlPoint), FALSE);
  ctrlPoint.Detach();
  g_object_unref(ctrlPoint.m_Hosted->ctrlPoint);
  g_object_unref(ctrlPoint.m_Hosted->context);
  ctrlPoint.m_Hosted.reset();
}
