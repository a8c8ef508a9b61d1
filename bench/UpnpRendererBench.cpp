// 1,000 GetPositionInfo actions against the program's renderer device,
// against the same count answered with constant values by a bare GUPnP
// root device with the same service descriptions, in the same run and on
// the same address. One libcurl client with a kept-alive connection sends
// the same SOAP request to both, so both pay the same HTTP and SOAP stack;
// the difference is the renderer's state reads and its dispatch.

#include "application/ServiceWiring.h"
#include "compat/upnp/UPnPKit.h"
#include "network/upnp/UPnPRendererHost.h"
#include "network/upnp/UPnPServices.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <curl/curl.h>
#include <libgupnp/gupnp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

namespace
{
constexpr int Actions = 1000;
constexpr const char* AVTransportType = "urn:schemas-upnp-org:service:AVTransport:1";
double g_ratio = 0;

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
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  long answered = 0;
  for (int i = 0; i < Actions; ++i)
  {
    answer.clear();
    if (curl_easy_perform(curl) == CURLE_OK && answer.find("<RelTime>") != std::string::npos)
      ++answered;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answered;
}

void AnswerConstant(GUPnPService*, GUPnPServiceAction* action, gpointer)
{
  gupnp_service_action_set(
      action, "Track", G_TYPE_STRING, "1", "TrackDuration", G_TYPE_STRING, "00:10:00",
      "TrackMetaData", G_TYPE_STRING, "", "TrackURI", G_TYPE_STRING, "http://192.0.2.1/film.mp4",
      "RelTime", G_TYPE_STRING, "00:01:30", "AbsTime", G_TYPE_STRING, "00:01:30", "RelCount",
      G_TYPE_STRING, "2147483647", "AbsCount", G_TYPE_STRING, "2147483647", nullptr);
  gupnp_service_action_return_success(action);
}

// The bare device: the same description and service descriptions, served
// by GUPnP on a main loop of its own, GetPositionInfo answered constantly.
class CBareRenderer
{
public:
  explicit CBareRenderer(const UPNP::CUPnPRendererHost& renderer)
  {
    char folder[] = "/tmp/pemtar-bench-XXXXXX";
    m_folder = mkdtemp(folder);
    std::ofstream(m_folder / "description.xml") << renderer.GetDescription();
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
    m_thread = std::thread([this, &ready] {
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
      ready.set_value("http://" + host + ":" + std::to_string(gupnp_context_get_port(context)) +
                      "/AVTransport/control");
      g_main_loop_run(m_loop);
      g_object_unref(service);
      g_object_unref(root);
      g_object_unref(context);
      g_main_context_pop_thread_default(m_context);
    });
    m_url = url.get();
  }

  ~CBareRenderer()
  {
    g_main_loop_quit(m_loop);
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
    std::filesystem::remove_all(m_folder);
  }

  const std::string& Url() const { return m_url; }

private:
  std::filesystem::path m_folder;
  GMainContext* m_context = g_main_context_new();
  GMainLoop* m_loop = g_main_loop_new(m_context, FALSE);
  std::thread m_thread;
  std::string m_url;
};

void BM_GetPositionInfo(benchmark::State& state)
{
  WireServices();
  PLT_UPnP kit;
  kit.Start();
  auto renderer = GetServices<UPnPServices>()->createRenderer("Bench Renderer", "", 0);
  if (!renderer || kit.AddDevice(renderer) != NPT_SUCCESS)
  {
    state.SkipWithError("the renderer did not start");
    return;
  }
  const std::string location = renderer->GetDescriptionURL();
  const std::string ours = location.substr(0, location.find('/', location.find("://") + 3)) +
                           "/AVTransport/control";
  CBareRenderer bare(*renderer);
  g_ratio = bench::TimeSideBySide(
      state, [&] { return Drive(bare.Url()); }, [&] { return Drive(ours); },
      "renderer_over_bare_gupnp");
  kit.RemoveDevice(renderer);
  kit.Stop();
}
BENCHMARK(BM_GetPositionInfo)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("1,000 GetPositionInfo actions: %.2f x a bare GUPnP renderer (goal <= 1.5)\n",
                g_ratio);
  });
}
