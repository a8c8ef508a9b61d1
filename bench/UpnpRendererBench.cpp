// 1,000 GetPositionInfo actions and 1,000 LastChange events against the
// program's renderer device, against the same counts by a bare GUPnP root
// device with the same service descriptions (constant answers, a constant
// event text), in the same run and on the same address. One libcurl client
// with a kept-alive connection sends the same SOAP request to both, and
// one subscriber counts the NOTIFY requests of each, so both pay the same
// HTTP, SOAP and GENA stack; the difference is the renderer's state reads,
// its dispatch and its LastChange documents.

#include "application/ServiceWiring.h"
#include "compat/upnp/UPnPKit.h"
#include "core/Variant.h"
#include "network/upnp/UPnPRendererHost.h"
#include "network/upnp/UPnPServices.h"
#include "network/upnp/renderer/UPnPRenderer.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <curl/curl.h>
#include <libgupnp/gupnp.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace
{
// Runs the program's renderer beside a bare GUPnP device and compares them under two loads. For
// actions, Drive posts the same request to either control URL; for events, a CSubscriber per
// device counts what arrives while that device is made to send 1,000. CRunningRenderer has to
// start first, because CBareRenderer copies its description documents and CSubscriber listens on
// its host. Each benchmark stores its ratio in a global for main to print.
constexpr int Actions = 1000;
constexpr const char* AVTransportType = "urn:schemas-upnp-org:service:AVTransport:1";
double g_ratio = 0;

// libcurl's write callback, with a std::string behind out. It has to return the full byte count,
// since any other number makes libcurl fail the transfer. The data has no terminating null, hence
// the explicit length.
size_t Collect(char* data, size_t size, size_t count, void* out)
{
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The actions on one connection; the count of answers holding RelTime.
long Drive(const std::string& controlUrl)
{
  const std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
      "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
      "<u:GetPositionInfo xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
      "<InstanceID>0</InstanceID></u:GetPositionInfo></s:Body></s:Envelope>";
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: text/xml; charset=\"utf-8\"");
  headers = curl_slist_append(
      headers, "SOAPACTION: \"urn:schemas-upnp-org:service:AVTransport:1#GetPositionInfo\"");
  std::string answer;
  curl_easy_setopt(curl, CURLOPT_URL, controlUrl.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps pointers to the body and the header list without copying them, so both have to
  // last until the final request is done.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  // The asterisk rules out a proxy for all hosts, so a proxy set in the environment cannot come
  // between client and device.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  long answered = 0;
  for (int i = 0; i < Actions; ++i)
  {
    // Collect appends. Without the clear, a RelTime from an earlier answer would make a later,
    // failed one count.
    answer.clear();
    if (curl_easy_perform(curl) == CURLE_OK && answer.find("<RelTime>") != std::string::npos)
      ++answered;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answered;
}

// Handles GetPositionInfo on the bare device's loop. The first call only stores the output values,
// among them the RelTime that Drive looks for; the second one sends the answer.
void AnswerConstant(GUPnPService*, GUPnPServiceAction* action, gpointer)
{
  gupnp_service_action_set(
      action, "Track", G_TYPE_STRING, "1", "TrackDuration", G_TYPE_STRING, "00:10:00",
      "TrackMetaData", G_TYPE_STRING, "", "TrackURI", G_TYPE_STRING, "http://192.0.2.1/film.mp4",
      "RelTime", G_TYPE_STRING, "00:01:30", "AbsTime", G_TYPE_STRING, "00:01:30", "RelCount",
      G_TYPE_STRING, "2147483647", "AbsCount", G_TYPE_STRING, "2147483647", nullptr);
  gupnp_service_action_return_success(action);
}

// A GENA subscriber on the device's address: counts the NOTIFY requests it
// is sent, answering each.
class CSubscriber
{
public:
  explicit CSubscriber(const std::string& host)
  {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    // The port is 0 here, so the system picks a free one. getsockname reads it back for the
    // callback URL, which GENA wants in angle brackets.
    bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_callback = "<http://" + host + ":" + std::to_string(ntohs(address.sin_port)) + "/>";
    // Listening starts before the thread does, so a connection that comes in early waits in the
    // queue.
    listen(m_socket, 16);
    m_thread = std::thread([this] { Serve(); });
  }

  // shutdown wakes the thread that blocks in accept, which then fails and ends the loop. The join
  // also waits for the connection threads, and those end when their peer closes or a read or write
  // fails.
  ~CSubscriber()
  {
    m_stop = true;
    shutdown(m_socket, SHUT_RDWR);
    close(m_socket);
    m_thread.join();
  }

  const std::string& Callback() const { return m_callback; }
  long Count() const { return m_count; }

  // Waits until count notifications came after the one given.
  bool WaitFor(long from, long count) const
  {
    // Looks at the counter every 200 microseconds for up to 60 seconds. With from = 1 and count =
    // 1000 it succeeds once the counter reaches 1001.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_count < from + count && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    return m_count >= from + count;
  }

private:
  // Each accepted connection gets its own thread, so one that is kept open does not hold up the
  // others. All are joined before this returns, because they use the object's members.
  void Serve()
  {
    std::vector<std::thread> connections;
    while (!m_stop)
    {
      const int connection = accept(m_socket, nullptr, nullptr);
      if (connection < 0)
        break;
      connections.emplace_back([this, connection] {
        std::string data;
        char buffer[65536];
        while (true)
        {
          // data holds the bytes received but not yet handled. A request is complete once its
          // headers, the blank line and the body are there: headers ending at 180 and a length of
          // 300 need 180 + 4 + 300 = 484 bytes. Until then the code falls through to another read.
          const size_t end = data.find("\r\n\r\n");
          if (end != std::string::npos)
          {
            // Tries two spellings and accepts a hit only ahead of the end of the headers, so that
            // text in a body or in a following request is not taken for the length. Either name is
            // 15 characters long with its colon. Without the field the body counts as empty.
            const size_t field = data.find("Content-Length:");
            const size_t at = data.find("CONTENT-LENGTH:");
            const size_t which = field != std::string::npos && field < end ? field : at;
            const size_t body = which != std::string::npos && which < end
                                    ? std::strtoul(data.c_str() + which + 15, nullptr, 10)
                                    : 0;
            if (data.size() >= end + 4 + body)
            {
              // Searching backwards from position 0 can match only at the very start, so this
              // tests the request's method and nothing else.
              if (data.rfind("NOTIFY", 0) == 0)
                ++m_count;
              data.erase(0, end + 4 + body);
              const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
              if (write(connection, answer, sizeof(answer) - 1) < 0)
                break;
              // Goes back to the buffer before reading, since a second request may have come in
              // with the first and a read could then block for nothing.
              continue;
            }
          }
          const ssize_t got = read(connection, buffer, sizeof(buffer));
          if (got <= 0)
            break;
          data.append(buffer, static_cast<size_t>(got));
        }
        close(connection);
      });
    }
    for (auto& connection : connections)
      connection.join();
  }

  int m_socket = -1;
  std::string m_callback;
  // Raised by the connection threads and read by the benchmark's thread, hence atomic.
  std::atomic<long> m_count{0};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Asks a device to send its events to callback for 300 seconds. The status has to be fetched
// before the handle is cleaned up, and only a finished exchange with status 200 counts as success.
bool Subscribe(const std::string& eventUrl, const std::string& callback)
{
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("CALLBACK: " + callback).c_str());
  headers = curl_slist_append(headers, "NT: upnp:event");
  headers = curl_slist_append(headers, "TIMEOUT: Second-300");
  std::string answer;
  curl_easy_setopt(curl, CURLOPT_URL, eventUrl.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "SUBSCRIBE");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  long status = 0;
  const bool sent = curl_easy_perform(curl) == CURLE_OK;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return sent && status == 200;
}

// The bare device: the same description and service descriptions, served
// by GUPnP on a main loop of its own, GetPositionInfo answered constantly.
class CBareRenderer
{
public:
  // Writes the running renderer's documents to a folder, builds a GUPnP device from them on a new
  // thread, and returns once that device exists and its port is known.
  explicit CBareRenderer(const UPNP::CUPnPRendererHost& renderer)
  {
    char folder[] = "/tmp/pemtar-bench-XXXXXX";
    m_folder = mkdtemp(folder);
    std::ofstream(m_folder / "description.xml") << renderer.GetDescription();
    // The files have to be on disk before the root device is made, because GUPnP reads its
    // description from this folder and serves the rest from there.
    for (const char* type :
         {UPNP::CUPnPRendererHost::AVTransportType, UPNP::CUPnPRendererHost::RenderingControlType,
          UPNP::CUPnPRendererHost::ConnectionManagerType})
    {
      PLT_Service* service = nullptr;
      renderer.FindServiceByType(type, service);
      std::filesystem::create_directories(m_folder / service->GetName());
      std::ofstream(m_folder / service->GetName() / "scpd.xml") << service->GetSCPD();
    }
    std::promise<std::string> ready;
    auto url = ready.get_future();
    // ready lives on the constructor's stack. The wait on url below keeps it alive until the
    // thread has set the value, and also makes m_service visible to the constructing thread.
    m_thread = std::thread([this, &ready] {
      // GUPnP attaches its work to the thread's default context. Without this push it would land
      // in the global context, which nothing here runs.
      g_main_context_push_thread_default(m_context);
      std::vector<std::string> addresses;
      PLT_UPnP::GetIPAddresses(addresses);
      const std::string host = addresses.empty() ? "127.0.0.1" : addresses.front();
      GInetAddress* address = g_inet_address_new_from_string(host.c_str());
      auto* context = static_cast<GUPnPContext*>(g_initable_new(
          GUPNP_TYPE_CONTEXT, nullptr, nullptr, "address", address, "port", 0, nullptr));
      g_object_unref(address);
      GUPnPRootDevice* root = gupnp_root_device_new(context, "description.xml", m_folder.c_str(),
                                                    nullptr);
      gupnp_root_device_set_available(root, TRUE);
      auto* service = gupnp_device_info_get_service(GUPNP_DEVICE_INFO(root), AVTransportType);
      g_signal_connect(service, "action-invoked::GetPositionInfo", G_CALLBACK(AnswerConstant),
                       nullptr);
      m_service = GUPNP_SERVICE(service);
      // The context was made with port 0, so the port actually chosen is read back. Url() and
      // EventUrl() append their endings to this base.
      ready.set_value("http://" + host + ":" + std::to_string(gupnp_context_get_port(context)) +
                      "/AVTransport");
      g_main_loop_run(m_loop);
      // The objects are released on the thread that made them, after its loop has been told to
      // quit.
      g_object_unref(service);
      g_object_unref(root);
      g_object_unref(context);
      g_main_context_pop_thread_default(m_context);
    });
    m_url = url.get();
  }

  ~CBareRenderer()
  {
    // The thread uses the loop and the context until it ends, so the join has to come before both
    // are released.
    g_main_loop_quit(m_loop);
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
    std::filesystem::remove_all(m_folder);
  }

  std::string Url() const { return m_url + "/control"; }
  std::string EventUrl() const { return m_url + "/event"; }

  // Events of a constant LastChange text, sent from the device's loop.
  void Notify(int count)
  {
    struct Batch
    {
      GUPnPService* service;
      int count;
    };
    // The events are sent on the device's own thread, so this call may return before they are out,
    // and the caller has to wait on its subscriber. The batch is on the heap for that reason and
    // is freed by the last callback.
    g_main_context_invoke_full(
        m_context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* batch = static_cast<Batch*>(data);
          // Even steps send speed 2 and odd ones speed 1, so neighbouring events differ. 1,000
          // steps end on speed 1, so the next batch starts with a change as well.
          for (int i = 0; i < batch->count; ++i)
            gupnp_service_notify(batch->service, "LastChange", G_TYPE_STRING,
                                 i % 2 ? LastChangeOne : LastChangeTwo, nullptr);
          return G_SOURCE_REMOVE;
        },
        new Batch{m_service, count}, [](gpointer data) { delete static_cast<Batch*>(data); });
  }

  static constexpr const char* LastChangeOne =
      "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\"><InstanceID val=\"0\">"
      "<TransportPlaySpeed val=\"1\"/></InstanceID></Event>";
  static constexpr const char* LastChangeTwo =
      "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\"><InstanceID val=\"0\">"
      "<TransportPlaySpeed val=\"2\"/></InstanceID></Event>";

private:
  GUPnPService* m_service = nullptr;
  std::filesystem::path m_folder;
  // Has to stay declared ahead of m_loop, whose initialiser uses it.
  GMainContext* m_context = g_main_context_new();
  GMainLoop* m_loop = g_main_loop_new(m_context, FALSE);
  std::thread m_thread;
  std::string m_url;
};

// The port the kit picks may be taken meanwhile on a shared machine: a few
// tries.
std::shared_ptr<UPNP::CUPnPRendererHost> StartRenderer(PLT_UPnP& kit)
{
  for (int attempt = 0; attempt < 5; ++attempt)
  {
    auto renderer = GetServices<UPnPServices>()->createRenderer("Bench Renderer", "", 0);
    if (renderer && kit.AddDevice(renderer) == NPT_SUCCESS)
      return renderer;
  }
  return nullptr;
}

// The renderer as the wiring builds it, on a kit context of its own.
class CRunningRenderer
{
public:
  CRunningRenderer()
  {
    // StartRenderer takes its factory from the services, so they are wired first. After a failed
    // start the renderer stays null and the root empty.
    WireServices();
    m_kit.Start();
    m_renderer = StartRenderer(m_kit);
    if (!m_renderer)
      return;
    const std::string location = m_renderer->GetDescriptionURL();
    // Cuts the URL at the first slash after the host. With http and a host part of host:1234, the
    // search starts at 7 and finds the slash at 16, so the first 16 characters remain.
    m_root = location.substr(0, location.find('/', location.find("://") + 3));
  }
  ~CRunningRenderer() { Stop(); }
  CRunningRenderer(const CRunningRenderer&) = delete;
  CRunningRenderer& operator=(const CRunningRenderer&) = delete;

  // Null when it did not start.
  UPNP::CUPnPRendererHost* Renderer() const { return m_renderer.get(); }
  // Scheme, host and port of its URLs.
  const std::string& Root() const { return m_root; }

  // The benchmarks call this themselves and the destructor calls it again; the second time
  // m_renderer is null and the removal is skipped. The device leaves the kit before the last steps
  // drop it and stop the kit.
  void Stop()
  {
    if (m_renderer)
      m_kit.RemoveDevice(m_renderer);
    m_renderer.reset();
    m_kit.Stop();
  }

private:
  PLT_UPnP m_kit;
  std::shared_ptr<UPNP::CUPnPRendererHost> m_renderer;
  std::string m_root;
};

void BM_GetPositionInfo(benchmark::State& state)
{
  CRunningRenderer running;
  if (!running.Renderer())
  {
    state.SkipWithError("the renderer did not start");
    return;
  }
  const std::string ours = running.Root() + "/AVTransport/control";
  CBareRenderer bare(*running.Renderer());
  // Both sides go through the same Drive function, and only the URL differs.
  g_ratio = bench::TimeSideBySide(
      state, [&] { return Drive(bare.Url()); }, [&] { return Drive(ours); },
      "renderer_over_bare_gupnp");
  running.Stop();
}
BENCHMARK(BM_GetPositionInfo)->Unit(benchmark::kMillisecond)->Iterations(5);

double g_eventRatio = 0;

void BM_LastChange(benchmark::State& state)
{
  CRunningRenderer running;
  if (!running.Renderer())
  {
    state.SkipWithError("the renderer did not start");
    return;
  }
  auto* announcer = dynamic_cast<UPNP::CUPnPRenderer*>(running.Renderer());
  const std::string& root = running.Root();
  // Drops the 7 characters of the scheme and ends at the last colon: for host:1234 that colon is
  // at 11, and 11 - 7 = 4 characters give host.
  const std::string host = root.substr(7, root.rfind(':') - 7);
  CBareRenderer bare(*running.Renderer());
  CSubscriber ourSubscriber(host);
  CSubscriber bareSubscriber(host);
  // A device sends a first event with its current state to a new subscriber. Waiting for it here
  // keeps it out of the timed counts.
  if (!Subscribe(root + "/AVTransport/event", ourSubscriber.Callback()) ||
      !Subscribe(bare.EventUrl(), bareSubscriber.Callback()) || !ourSubscriber.WaitFor(0, 1) ||
      !bareSubscriber.WaitFor(0, 1))
  {
    state.SkipWithError("no subscription");
    return;
  }
  int speed = 1;
  g_eventRatio = bench::TimeSideBySide(
      state,
      [&] {
        // Read before the events are sent. Read afterwards, it could already include some of them,
        // and the wait would then run to its limit.
        const long from = bareSubscriber.Count();
        bare.Notify(Actions);
        return bareSubscriber.WaitFor(from, Actions) ? static_cast<long>(Actions) : 0;
      },
      [&] {
        const long from = ourSubscriber.Count();
        for (int i = 0; i < Actions; ++i)
        {
          CVariant data(CVariant::VariantTypeObject);
          // speed lives outside the lambda, so the switch between 1 and 2 carries on from one
          // iteration to the next and each announcement brings a changed value.
          speed = speed == 1 ? 2 : 1;
          data["player"]["speed"] = speed;
          announcer->Announce(ANNOUNCEMENT::Player, "vrin", "OnSpeedChanged", data);
        }
        return ourSubscriber.WaitFor(from, Actions) ? static_cast<long>(Actions) : 0;
      },
      "lastchange_over_bare_gupnp");
  running.Stop();
}
BENCHMARK(BM_LastChange)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    // A benchmark that was filtered out or skipped leaves its ratio at the starting value of 0.
    std::printf("1,000 GetPositionInfo actions: %.2f x a bare GUPnP renderer (goal <= 1.5)\n",
                g_ratio);
    std::printf("1,000 LastChange events: %.2f x a bare GUPnP renderer (goal <= 1.5)\n",
                g_eventRatio);
  });
}
