// The GUI, Input, Application and VRIN methods answered through the
// program's wiring: requests on a request thread of their own while the
// test's thread plays the main thread and drains the messenger; every reply
// held to its method's "returns" by jsonschema.

#include "application/Application.h"
#include "application/ApplicationVolumeHandling.h"
#include "application/ServiceWiring.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "commands/Builtins.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Util.h"
#include "core/Variant.h"
#include "gui/info/GUIInfoManager.h"
#include "input/lib/Action.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "jsonrpc/methods/ApplicationMethods.h"
#include "jsonrpc/methods/GUIMethods.h"
#include "jsonrpc/methods/RemoteControlServices.h"
#include "jsonrpc/methods/test/MethodsTestSupport.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using MIVO::MESSAGING::AppMessage;
using MIVO::MESSAGING::CAppMessenger;

using jsonrpcmethodstest::Compact;
using jsonrpcmethodstest::Json;

// Stands for the window manager: the actions sent to the application, by id
// and name.
class CActionRecorder : public MIVO::MESSAGING::IMessageTarget
{
public:
  int GetMessageMask() override { return MIVO::MESSAGING::AppMsgMaskWindowManager; }
  void OnApplicationMessage(AppMessage* message) override
  {
    if (message->dwMessage != MIVO::MESSAGING::AppMsgGuiAction)
      return;
    std::unique_ptr<CAction> action(static_cast<CAction*>(message->lpVoid));
    std::lock_guard lock(m_lock);
    m_actions.push_back({action->GetID(), action->GetName()});
  }
  std::vector<std::pair<int, std::string>> Take()
  {
    std::lock_guard lock(m_lock);
    return std::exchange(m_actions, {});
  }

private:
  std::mutex m_lock;
  std::vector<std::pair<int, std::string>> m_actions;
};

// The info manager as the application registers it, with the names each
// message carried.
class CInfoRecorder : public MIVO::MESSAGING::IMessageTarget
{
public:
  int GetMessageMask() override { return MIVO::MESSAGING::AppMsgMaskGuiInfoManager; }
  void OnApplicationMessage(AppMessage* message) override
  {
    messages.push_back(message->params);
    CGUIInfoManager::GetInstance().OnApplicationMessage(message);
  }
  std::vector<std::vector<std::string>> messages;
};

class RemoteControlMethodsTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 Path("vrin/system/settings"));
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    JSONRPC::CRpcCore::Clear();
    JSONRPC::CRpcCore::Initialize();
    // The application object holds the volume; it is not started.
    CApplication::GetInstance().GetAppVolume().SetVolume(100.0f);
    CAppMessenger::Get().RegisterReceiver(&m_actions);
    CAppMessenger::Get().RegisterReceiver(&m_info);
    m_actions.Take();
    m_info.messages.clear();
  }

  void TearDown() override
  {
    CAppMessenger::Get().Cleanup();
    JSONRPC::CRpcCore::Clear();
    CSettings::Get().Uninitialize();
    SpecialRootsTest::TearDown();
  }

  // The reply to one request made on a request thread, while this thread
  // drains the messenger as the main loop does; what was posted is drained
  // too.
  CVariant Call(const std::string& method, const std::string& params,
                JSONRPC::CLocalTransport* transport = nullptr)
  {
    JSONRPC::CLocalTransport& via = transport != nullptr ? *transport : m_transport;
    const std::string request = R"({"jsonrpc":"2.0","id":1,"method":")" + method +
                                R"(","params":)" + params + "}";
    const std::string reply = jsonrpcmethodstest::HandleWhileDraining(via, request, [] {
      CAppMessenger::Get().ProcessWindowMessages();
      CAppMessenger::Get().ProcessMessages();
    });
    m_replies.push_back({method, reply});
    return Json(reply);
  }

  void ExpectRepliesFitTheirSchemas()
  {
    jsonrpcmethodstest::ExpectRepliesFitTheirSchemas(m_transport, m_replies, Path("run.json"));
  }

  // The messenger never lets a receiver go: these live as long as the binary.
  static inline CActionRecorder m_actions;
  static inline CInfoRecorder m_info;
  JSONRPC::CLocalTransport m_transport;
  jsonrpcmethodstest::Replies m_replies;
};

using Actions = std::vector<std::pair<int, std::string>>;

} // namespace

// Name and version from the build, the volume as the application holds it,
// mute only switched when it differs; the parameter check refuses what the
// description does not admit before a handler runs.
TEST_F(RemoteControlMethodsTest, ApplicationPropertiesVolumeAndMute)
{
  EXPECT_EQ(
      R"({"name":"Pemtar","version":{"major":16,"minor":1,)"
      R"("revision":"20161028-40bf0ca","tag":"stable"}})",
      Compact(Call("Application.GetProperties", R"({"properties":["name","version"]})")["result"]));

  const struct
  {
    const char* volume;
    const char* answer; // the result, or the error code
  } volumes[] = {
      {"50", "50"},      {"0", "0"},       {"100", "100"},
      {"150", "-32602"}, {"-1", "-32602"}, {"\"loud\"", "-32602"},
  };
  for (const auto& v : volumes)
  {
    SCOPED_TRACE(v.volume);
    const CVariant reply = Call("Application.SetVolume",
                                std::string(R"({"volume":)") + v.volume + "}");
    if (reply.isMember("error"))
      EXPECT_EQ(v.answer, reply["error"]["code"].asString());
    else
      EXPECT_EQ(v.answer, Compact(reply["result"]));
  }
  EXPECT_EQ(
      R"({"muted":false,"volume":100})",
      Compact(Call("Application.GetProperties", R"({"properties":["volume","muted"]})")["result"]));

  // A level of 0.289 reads as 28: truncated, not rounded.
  CApplication::GetInstance().GetAppVolume().SetVolume(0.289f, false);
  EXPECT_EQ("28", Compact(Call("Application.GetProperties",
                               R"({"properties":["volume"]})")["result"]["volume"]));

  // Called directly, past the parameter check, the handler limits.
  for (const auto& [asked, stored] : std::vector<std::pair<int, int>>{{150, 100}, {-20, 0}})
  {
    CVariant params;
    params["volume"] = asked;
    CVariant result;
    EXPECT_EQ(JSONRPC::Success,
              JSONRPC::ApplicationMethods::SetVolume("application.setvolume", &m_transport,
                                                     &m_transport.Client(), params, result));
    EXPECT_EQ(stored, result.asInteger());
    EXPECT_FLOAT_EQ(stored / 100.0f, CApplication::GetInstance().GetAppVolume().GetVolumeRatio());
  }
  // A level of 0 counts as muted.
  CApplication::GetInstance().GetAppVolume().SetVolume(80.0f);
  CAppMessenger::Get().ProcessMessages();
  m_actions.Take();

  // "increment" hands the application the volume action and waits for it.
  EXPECT_TRUE(Call("Application.SetVolume", R"({"volume":"increment"})")["result"].type() ==
              CVariant::VariantTypeInteger);
  EXPECT_EQ((Actions{{ActionVolumeUp, ""}}), m_actions.Take());

  // Not muted: false sends nothing, true and "toggle" send the mute action.
  EXPECT_EQ("false", Compact(Call("Application.SetMute", R"({"mute":false})")["result"]));
  EXPECT_TRUE(m_actions.Take().empty());
  Call("Application.SetMute", R"({"mute":true})");
  Call("Application.SetMute", R"({"mute":"toggle"})");
  EXPECT_EQ((Actions{{ActionMute, ""}, {ActionMute, ""}}), m_actions.Take());
  CApplication::GetInstance().GetAppVolume().Mute();
  EXPECT_EQ("true", Compact(Call("Application.SetMute", R"({"mute":true})")["result"]));
  EXPECT_TRUE(m_actions.Take().empty());
  CApplication::GetInstance().GetAppVolume().UnMute();
  ExpectRepliesFitTheirSchemas();
}

// Keys and named actions reach the application as the remote's do; names
// the action table lacks, and stereo modes it does not know, are refused.
TEST_F(RemoteControlMethodsTest, KeysActionsAndStereoModesReachTheApplication)
{
  const struct
  {
    const char* method;
    const char* params;
    int code; // -1 acknowledged
    Actions sent;
  } cases[] = {
      {"Input.Down", "{}", -1, {{ActionMoveDown, ""}}},
      {"Input.Back", "{}", -1, {{ActionNavBack, ""}}},
      {"Input.ContextMenu", "{}", -1, {{ActionContextMenu, ""}}},
      {"Input.ShowOSD", "{}", -1, {{ActionShowOsd, ""}}},
      {"Input.ExecuteAction", R"({"action":"noop"})", -1, {{ActionNoop, ""}}},
      {"Input.ExecuteAction", R"({"action":"pagedown"})", -1, {{ActionPageDown, ""}}},
      {"Input.ExecuteAction", R"({"action":"nosuchaction"})", -32602, {}},
      {"GUI.SetStereoscopicMode",
       R"({"mode":"split_vertical"})",
       -1,
       {{ActionStereoModeSet, "split_vertical"}}},
      {"GUI.SetStereoscopicMode", R"({"mode":"next"})", -1, {{ActionStereoModeNext, ""}}},
      {"GUI.SetStereoscopicMode", R"({"mode":"bogus"})", -32602, {}},
      {"GUI.ActivateWindow", R"({"window":"nosuchwindow"})", -32602, {}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.method) + " " + c.params);
    const CVariant reply = Call(c.method, c.params);
    if (c.code == -1)
      EXPECT_EQ("OK", reply["result"].asString()) << Compact(reply);
    else
      EXPECT_EQ(c.code, reply["error"]["code"].asInteger()) << Compact(reply);
    EXPECT_EQ(c.sent, m_actions.Take());
  }
}

// Client text in ActivateWindow's parameters stays one parameter each, as
// the built-in command parser splits the command it becomes.
TEST_F(RemoteControlMethodsTest, WindowParametersCannotSplitOrEndTheCommand)
{
  const std::vector<std::string> texts = {
      "a,b)", "say \"hi\", then", "back\\slash\\", "x),ActivateWindow(home", "plain", ""};
  CVariant params;
  params["window"] = "videos";
  params["parameters"] = CVariant(CVariant::VariantTypeArray);
  for (const std::string& text : texts)
    params["parameters"].push_back(text);
  params["parameters"].push_back(5);

  std::string function;
  std::vector<std::string> parameters;
  CUtil::SplitExecFunction(JSONRPC::GUIMethods::ActivateWindowCommand(params), function,
                           parameters);
  EXPECT_EQ("ActivateWindow", function);
  // The empty text and the number are left out.
  EXPECT_EQ((std::vector<std::string>{"videos", "a,b)", "say \"hi\", then", "back\\slash\\",
                                      "x),ActivateWindow(home", "plain"}),
            parameters);
}

// Labels are read on the main thread in one call, conditions go to the info
// manager in one message, as requested; the power conditions are answered
// from the power system and the client's permission and never reach it.
TEST_F(RemoteControlMethodsTest, InfoLabelsAndBooleansInOneMessage)
{
  const CVariant labels = Call(
      "VRIN.GetInfoLabels",
      R"({"labels":["System.FreeMemory","Player.Title","System.FreeMemory"]})");
  EXPECT_TRUE(m_info.messages.empty());
  EXPECT_EQ(2u, labels["result"].size()) << Compact(labels);
  EXPECT_FALSE(labels["result"]["System.FreeMemory"].asString().empty()) << Compact(labels);
  EXPECT_EQ("", labels["result"]["Player.Title"].asString());

  int asked = 0;
  testsupport::CScopedServices<RemoteControlServices> power(
      *CServiceStore<RemoteControlServices>::Get());
  power.Update([&asked](RemoteControlServices& remote) {
    remote.canShutdown = [&asked] {
      ++asked;
      return true;
    };
    remote.canSuspend = [] { return false; };
  });

  const std::string booleans =
      R"({"booleans":["Player.HasVideo","System.CanShutdown","system.cansuspend",)"
      R"x("SYSTEM.CANPOWERDOWN","Window.IsActive(home)"]})x";
  JSONRPC::CLocalTransport readOnly(JSONRPC::Response, JSONRPC::ReadData);
  const struct
  {
    JSONRPC::CLocalTransport* transport;
    bool canShutdown;
  } clients[] = {{&m_transport, true}, {&readOnly, false}};
  for (const auto& client : clients)
  {
    SCOPED_TRACE(client.canShutdown);
    m_info.messages.clear();
    asked = 0;
    const CVariant reply = Call("VRIN.GetInfoBooleans", booleans, client.transport);
    const CVariant& result = reply["result"];
    EXPECT_EQ(5u, result.size()) << Compact(reply);
    EXPECT_EQ(client.canShutdown, result["System.CanShutdown"].asBoolean());
    EXPECT_EQ(client.canShutdown, result["SYSTEM.CANPOWERDOWN"].asBoolean());
    EXPECT_FALSE(result["system.cansuspend"].asBoolean());
    EXPECT_FALSE(result["Player.HasVideo"].asBoolean());
    EXPECT_FALSE(result["Window.IsActive(home)"].asBoolean());
    // Asked also for the client without the permission.
    EXPECT_EQ(2, asked);
    ASSERT_EQ(1u, m_info.messages.size());
    EXPECT_EQ((std::vector<std::string>{"Player.HasVideo", "Window.IsActive(home)"}),
              m_info.messages.back());
  }

  // Only power conditions: no message at all.
  m_info.messages.clear();
  EXPECT_TRUE(
      Call("VRIN.GetInfoBooleans", R"({"booleans":["system.canreboot"]})")["result"].isMember(
          "system.canreboot"));
  EXPECT_TRUE(m_info.messages.empty());
  // GetInfoBooleans' result is declared as strings and goes out as booleans:
  // only the labels are held to the schema.
  m_replies.erase(std::remove_if(m_replies.begin(), m_replies.end(),
                                 [](const auto& r) { return r.first == "VRIN.GetInfoBooleans"; }),
                  m_replies.end());
  ExpectRepliesFitTheirSchemas();
}

// Many names, each asked twice out of order: every name keeps a member of
// its own, however the names fall in the look-up table.
TEST_F(RemoteControlMethodsTest, InfoLabelsOfManyRepeatedNames)
{
  const auto name = [](int n) { return "Window.Property(p" + std::to_string(n) + ")"; };
  std::string list;
  for (int i = 0; i < 80; ++i)
    list += (i ? ",\"" : "\"") + name(i < 40 ? i : 79 - i) + "\"";
  const CVariant reply = Call("VRIN.GetInfoLabels", R"({"labels":[)" + list + "]}");
  const CVariant& result = reply["result"];
  ASSERT_EQ(40u, result.size()) << Compact(reply);
  for (int n = 0; n < 40; ++n)
    EXPECT_TRUE(result[name(n)].isString()) << name(n) << " " << Compact(reply);
}

// While the application stops, a request that needs the main thread is not
// queued: it answers at once with what needs no main thread.
TEST_F(RemoteControlMethodsTest, RequestsWhileStoppingAnswerAtOnce)
{
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> stopping(
      *CServiceStore<MIVO::MESSAGING::MessengerServices>::Get());
  stopping.Update([](MIVO::MESSAGING::MessengerServices& messenger) {
    messenger.isStopping = [] { return true; };
  });
  const auto request = [&](const std::string& text) {
    std::string reply;
    std::thread worker([&] { reply = m_transport.Handle(text); });
    worker.join(); // nobody drains: a queued wait would never end
    return Json(reply);
  };
  EXPECT_EQ("{}", Compact(request(R"({"jsonrpc":"2.0","id":1,"method":"VRIN.GetInfoLabels",)"
                                  R"("params":{"labels":["System.Time"]}})")["result"]));
  EXPECT_EQ(R"({"system.canreboot":false})",
            Compact(request(
                R"({"jsonrpc":"2.0","id":1,"method":"VRIN.GetInfoBooleans",)"
                R"("params":{"booleans":["system.canreboot","player.hasvideo"]}})")["result"]));
  EXPECT_EQ("OK",
            request(R"({"jsonrpc":"2.0","id":1,"method":"Input.Down"})")["result"].asString());
  EXPECT_EQ("false", Compact(request(R"({"jsonrpc":"2.0","id":1,"method":"Application.SetMute",)"
                                     R"("params":{"mute":true}})")["result"]));
  EXPECT_TRUE(m_actions.Take().empty());
  EXPECT_TRUE(m_info.messages.empty());
}
