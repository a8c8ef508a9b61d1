// JSONRPC.Ping posted by `wrk -t4 -c64 -d10s` (bench/JsonRpcPing.lua) to the
// web server's /jsonrpc handler, against a bare libmicrohttpd program with
// the same daemon flags that collects the same POST and answers it by
// handing the body to the same framework call: the difference is the
// handler look-up, the credentials check, the handler and the response
// path.

#include "bench/BenchMain.h"
#include "jsonrpc/lib/IClient.h"
#include "jsonrpc/lib/JSONRPCTypes.h"
#include "jsonrpc/lib/RpcCore.h"
#include "network/web/HTTPJsonRpcHandler.h"
#include "network/web/WebServer.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <microhttpd.h>
#include <string>

namespace
{
double g_server = 0;
double g_bare = 0;

double Load(testsupport::CTempFolder& folder, const std::string& url)
{
  const std::string out = folder.Path("wrk.out");
  if (testsupport::RunTool({"wrk", "-t4", "-c64", "-d10s", "-s",
                            std::string(PEMTAR_SOURCE_DIR) + "/bench/JsonRpcPing.lua", url},
                           "", out, true, std::chrono::seconds(60)) != 0)
    return 0;
  const std::string text = testsupport::ReadFile(out);
  if (text.find("Non-2xx") != std::string::npos)
    return 0;
  const size_t at = text.find("Requests/sec:");
  return at == std::string::npos ? 0 : std::atof(text.c_str() + at + 13);
}

class CBareTransport : public JSONRPC::ITransportLayer
{
public:
  bool PrepareDownload(const char*, CVariant&, std::string&) override { return false; }
  bool Download(const char*, CVariant&) override { return false; }
  int GetCapabilities() override { return 5; }
};

class CBareClient : public JSONRPC::IClient
{
public:
  int GetPermissionFlags() override { return JSONRPC::OperationPermissionAll; }
  int GetAnnouncementFlags() override { return 0; }
  bool SetAnnouncementFlags(int) override { return false; }
};

CBareTransport g_transport;

MHD_Result AnswerBare(void*, MHD_Connection* connection, const char*, const char*, const char*,
                      const char* upload, size_t* uploadSize, void** context)
{
  auto* body = static_cast<std::string*>(*context);
  if (body == nullptr)
  {
    *context = new std::string;
    return MHD_YES;
  }
  if (*uploadSize != 0)
  {
    body->append(upload, *uploadSize);
    *uploadSize = 0;
    return MHD_YES;
  }
  CBareClient client;
  const std::string answer = JSONRPC::CRpcCore::HandleRequest(*body, &g_transport, &client);
  MHD_Response* response = MHD_create_response_from_buffer(
      answer.size(), const_cast<char*>(answer.data()), MHD_RESPMEM_MUST_COPY);
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
  const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
  MHD_destroy_response(response);
  return result;
}

void Completed(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode)
{
  delete static_cast<std::string*>(*context);
  *context = nullptr;
}

struct CSetup
{
  CSetup()
  {
    CAdvancedSettings::GetInstance().Initialize();
    JSONRPC::CRpcCore::Initialize();
  }
  testsupport::CTempFolder data{"pemtar-rpchttpbench"};
};

CSetup& Setup()
{
  static CSetup setup;
  return setup;
}

void BM_ServerJsonRpc(benchmark::State& state)
{
  CSetup& setup = Setup();
  CHTTPJsonRpcHandler handler;
  CWebServer::RegisterRequestHandler(&handler);
  CWebServer server;
  const int port = testsupport::FreeLoopbackPort();
  if (!server.Start(port, "", ""))
  {
    state.SkipWithError("the web server did not start");
    return;
  }
  for (auto _ : state)
    g_server = Load(setup.data, "http://127.0.0.1:" + std::to_string(port) + "/jsonrpc");
  server.Stop();
  CWebServer::UnregisterRequestHandler(&handler);
  state.counters["requests_per_s"] = g_server;
}

void BM_BareLibrary(benchmark::State& state)
{
  CSetup& setup = Setup();
  const int port = testsupport::FreeLoopbackPort();
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  MHD_Daemon* daemon = MHD_start_daemon(
      MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG,
      static_cast<uint16_t>(port), nullptr, nullptr, &AnswerBare, nullptr,
      MHD_OPTION_CONNECTION_LIMIT, 512u, MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(advanced.webServerIdleTimeout), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
      static_cast<unsigned>(advanced.webServerConnectionsPerIp), MHD_OPTION_NOTIFY_COMPLETED,
      &Completed, nullptr, MHD_OPTION_END);
  if (daemon == nullptr)
  {
    state.SkipWithError("the bare daemon did not start");
    return;
  }
  for (auto _ : state)
    g_bare = Load(setup.data, "http://127.0.0.1:" + std::to_string(port) + "/jsonrpc");
  MHD_stop_daemon(daemon);
  state.counters["requests_per_s"] = g_bare;
}

BENCHMARK(BM_ServerJsonRpc)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BareLibrary)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    if (g_bare > 0)
      std::printf("web server /jsonrpc: %.0f requests/s, bare libmicrohttpd: %.0f requests/s, "
                  "ratio %.2f (goal >= 0.8)\n",
                  g_server, g_bare, g_server / g_bare);
  });
}
