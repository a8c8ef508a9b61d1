// VRIN.GetInfoLabels of 50 labels answered through the request path on a
// request thread, while a main thread drains the messenger as the main loop
// does, against the same 50 look-ups and reads run on that main thread
// through one messenger send from the same request thread: the same thread
// hop and the same info work.

#include "application/ServiceWiring.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "gui/info/GUIInfoManager.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "settings/AdvancedSettings.h"

#include "BenchMain.h"
#include "MessagePump.h"
#include "SideBySide.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

using MIVO::MESSAGING::CAppMessenger;

const std::vector<std::string>& Labels()
{
  static const std::vector<std::string> labels = [] {
    const char* names[] = {"System.FreeMemory", "System.ScreenWidth",   "System.ScreenHeight",
                           "System.Date",       "System.Time",          "Player.Title",
                           "System.FPS",        "System.CurrentWindow", "System.CurrentControl",
                           "System.ScreenMode"};
    std::vector<std::string> list;
    for (int i = 0; i < 50; ++i)
      list.push_back(names[i % 10]);
    return list;
  }();
  return labels;
}

// The program's wiring and the info manager as the messenger's receiver,
// then the main loop's part.
class CMainThread
{
public:
  CMainThread()
  {
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    JSONRPC::CRpcCore::Initialize();
    CAppMessenger::Get().RegisterReceiver(&CGUIInfoManager::GetInstance());
    m_pump.emplace();
  }

private:
  std::optional<bench::CMessagePump> m_pump;
};

double g_ratio = 0.0;

void BM_InfoLabels(benchmark::State& state)
{
  static CMainThread mainThread;
  std::string request =
      R"({"jsonrpc":"2.0","id":1,"method":"VRIN.GetInfoLabels","params":{"labels":[)";
  for (size_t i = 0; i < Labels().size(); ++i)
    request += (i ? ",\"" : "\"") + Labels()[i] + "\"";
  request += "]}}";
  JSONRPC::CLocalTransport transport;

  const auto plain = [] {
    std::vector<std::string> texts;
    MIVO::MESSAGING::AppMessageCallback call;
    call.callback = [](void* data) {
      auto* out = static_cast<std::vector<std::string>*>(data);
      CGUIInfoManager& info = CGUIInfoManager::GetInstance();
      for (const std::string& label : Labels())
        out->push_back(info.GetLabel(info.TranslateString(label)));
    };
    call.userptr = &texts;
    CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1, &call);
    return static_cast<long>(texts.size());
  };
  const auto ours = [&] {
    benchmark::DoNotOptimize(transport.Handle(request));
    return static_cast<long>(Labels().size());
  };
  g_ratio = bench::TimeSideBySide(state, plain, ours, "request_over_one_send_time");
}
BENCHMARK(BM_InfoLabels)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("50 info labels: %.2f x one send of the same reads to the main thread "
                "(goal <= 1.3)\n",
                g_ratio);
  });
}
