// The Settings, System, Profiles and Textures methods answered through the
// program's wiring: the shipped settings with a section of the test's own
// beside them, the power manager on a private system bus with the fake login
// manager, profiles.xml and the Textures database made by the test. Requests
// run on a thread of their own while this thread drains the messenger.

#include "application/ServiceWiring.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/MD5.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "database/test/SqliteTool.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/windows/lib/GUIPassword.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "jsonrpc/methods/ProfilesMethods.h"
#include "jsonrpc/methods/SettingsMethods.h"
#include "jsonrpc/methods/test/MethodsTestSupport.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDetails.h"
#include "platform/win32/PowerManager.h"
#include "profiles/ProfilesManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingControl.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/FakeLoginManager.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedBuiltins.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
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

// A section beside the shipped ones with the kinds they lack: a number, a
// list, a masked text, a title row, a group whose only setting is hidden.
const char* const TestDefinitions = R"(<settings>
  <section id="rpctest" label="100">
    <category id="values" label="101" help="102">
      <group id="1">
        <setting id="rpctest.ratio" type="number" label="200">
          <level>0</level><default>1.5</default>
          <constraints><minimum>0</minimum><step>0.5</step><maximum>10</maximum></constraints>
          <control type="slider" format="number"/>
        </setting>
        <setting id="rpctest.tags" type="list[integer]" label="201">
          <level>0</level><default>1|2</default>
          <constraints><minimum>1</minimum><step>1</step><maximum>5</maximum></constraints>
          <control type="list" format="integer"><multiselect>true</multiselect></control>
        </setting>
        <setting id="rpctest.count" type="integer" label="202">
          <level>0</level><default>3</default>
          <constraints><minimum>0</minimum><step>1</step><maximum>10</maximum></constraints>
          <control type="spinner" format="integer"/>
        </setting>
        <setting id="rpctest.secret" type="string" label="203">
          <level>0</level><default></default>
          <constraints><allowempty>true</allowempty></constraints>
          <control type="edit" format="string"><hidden>true</hidden></control>
        </setting>
        <setting id="rpctest.run" type="action" label="204">
          <level>0</level><control type="button" format="action"/>
        </setting>
        <setting id="rpctest.expert" type="boolean" label="205">
          <level>3</level><default>false</default><control type="toggle"/>
        </setting>
      </group>
      <group id="2">
        <setting id="rpctest.shy" type="boolean" label="206">
          <level>0</level><visible>false</visible><default>false</default>
          <control type="toggle"/>
        </setting>
      </group>
    </category>
  </section>
</settings>)";

// The application's messages the handlers post, by id and first parameter.
class CPostRecorder : public MIVO::MESSAGING::IMessageTarget
{
public:
  int GetMessageMask() override { return MIVO::MESSAGING::AppMsgMaskApplication; }
  void OnApplicationMessage(AppMessage* message) override
  {
    std::lock_guard lock(m_lock);
    m_posted.emplace_back(message->dwMessage, message->param1);
  }
  std::vector<std::pair<uint32_t, int>> Take()
  {
    std::lock_guard lock(m_lock);
    return std::exchange(m_posted, {});
  }

private:
  std::mutex m_lock;
  std::vector<std::pair<uint32_t, int>> m_posted;
};

class SettingsSystemMethodsTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    fs::create_directories(Path("vrin/system/settings"));
    for (const char* file : {"settings.xml", "win32.xml"})
      fs::create_symlink(fs::path(PEMTAR_DATA_DIR) / "settings" / file,
                         Path(std::string("vrin/system/settings/") + file));
    Write("vrin/system/settings/appliance.xml", TestDefinitions);
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    JSONRPC::CRpcCore::Clear();
    JSONRPC::CRpcCore::Initialize();
    CAppMessenger::Get().RegisterReceiver(&m_posts);
    m_posts.Take();
  }

  void TearDown() override
  {
    CAppMessenger::Get().Cleanup();
    JSONRPC::CRpcCore::Clear();
    CSettings::Get().Uninitialize();
    SpecialRootsTest::TearDown();
  }

  // The reply to one request made on a request thread, while this thread
  // drains the messenger as the main loop does.
  CVariant Call(const std::string& method, const std::string& params,
                JSONRPC::CLocalTransport* transport = nullptr)
  {
    JSONRPC::CLocalTransport& via = transport != nullptr ? *transport : m_transport;
    const std::string request = R"({"jsonrpc":"2.0","id":1,"method":")" + method +
                                R"(","params":)" + params + "}";
    const std::string reply = jsonrpcmethodstest::HandleWhileDraining(
        via, request, [] { CAppMessenger::Get().ProcessMessages(); });
    m_replies.push_back({method, reply});
    return Json(reply);
  }

  static int64_t Code(const CVariant& reply) { return reply["error"]["code"].asInteger(); }

  // Back to the master profile alone, where the other tests of the binary
  // find the manager's folders.
  // The wrong codes tried are forgotten with them, as the master code at
  // the screen would.
  void ForgetProfiles()
  {
    CProfilesManager::GetInstance().Load(Path("master/none.xml"));
    g_passwordManager.ScreenCodeEntered(0, true);
  }

  static std::vector<std::string> Ids(const CVariant& list)
  {
    std::vector<std::string> ids;
    for (auto it = list.arrayBegin(); it != list.arrayEnd(); ++it)
      ids.push_back((*it)["id"].asString());
    return ids;
  }

  void ExpectRepliesFitTheirSchemas()
  {
    jsonrpcmethodstest::ExpectRepliesFitTheirSchemas(m_transport, m_replies, Path("run.json"));
  }

  static inline CPostRecorder m_posts;
  JSONRPC::CLocalTransport m_transport;
  jsonrpcmethodstest::Replies m_replies;
};

using Posted = std::vector<std::pair<uint32_t, int>>;

} // namespace

// The tree at each level, sections found in any letter case, groups kept when
// their settings are hidden, and every answer held to its result schema.
TEST_F(SettingsSystemMethodsTest, SettingsTreeByLevel)
{
  const CVariant basic = Call("Settings.GetSections", R"({"level":"basic"})");
  const CVariant expert = Call("Settings.GetSections",
                               R"({"level":"expert","properties":["categories"]})");
  ASSERT_TRUE(basic["result"]["sections"].isArray()) << Compact(basic);
  EXPECT_LT(basic["result"]["sections"].size(), expert["result"]["sections"].size());
  EXPECT_FALSE(basic["result"]["sections"][0].isMember("categories"));
  for (auto it = expert["result"]["sections"].arrayBegin();
       it != expert["result"]["sections"].arrayEnd(); ++it)
  {
    EXPECT_FALSE((*it)["categories"].empty()) << Compact(*it);
    EXPECT_FALSE((*it)["categories"][0].isMember("groups"));
  }

  EXPECT_EQ(Compact(Call("Settings.GetCategories", R"({"section":"appearance"})")["result"]),
            Compact(Call("Settings.GetCategories", R"({"section":"APPEARANCE"})")["result"]));
  EXPECT_EQ(-32602, Code(Call("Settings.GetCategories", R"({"section":"nosuchsection"})")));

  const CVariant values = Call(
      "Settings.GetCategories",
      R"({"section":"rpctest","level":"basic","properties":["settings"]})");
  const CVariant& groups = values["result"]["categories"][0]["groups"];
  ASSERT_EQ(2u, groups.size()) << Compact(values);
  EXPECT_EQ("[]", Compact(groups[1]["settings"]));
  // The description asks for at least one setting per group, which such a
  // group cannot give: that reply is kept from the schema check.
  m_replies.pop_back();
  // The list, number, masked text and action are listed; the expert setting
  // is not at this level.
  EXPECT_EQ((std::vector<std::string>{"rpctest.ratio", "rpctest.tags", "rpctest.count",
                                      "rpctest.secret", "rpctest.run"}),
            Ids(groups[0]["settings"]));

  const struct
  {
    const char* params;
    std::vector<std::string> ids; // empty: refused
  } filters[] = {
      {R"({"level":"expert","filter":{"section":"rpctest","category":"VALUES"}})",
       {"rpctest.ratio", "rpctest.tags", "rpctest.count", "rpctest.secret", "rpctest.run",
        "rpctest.expert"}},
      {R"({"level":"basic","filter":{"section":"RPCtest","category":"values"}})",
       {"rpctest.ratio", "rpctest.tags", "rpctest.count", "rpctest.secret", "rpctest.run"}},
      {R"({"filter":{"section":"rpctest","category":"nosuchcategory"}})", {}},
      {R"({"filter":{"section":"nosuchsection","category":"values"}})", {}},
  };
  for (const auto& f : filters)
  {
    SCOPED_TRACE(f.params);
    const CVariant reply = Call("Settings.GetSettings", f.params);
    if (f.ids.empty())
      EXPECT_EQ(-32602, Code(reply)) << Compact(reply);
    else
      EXPECT_EQ(f.ids, Ids(reply["result"]["settings"])) << Compact(reply);
  }

  // Unfiltered at expert: every shipped setting a client may see, each of a
  // kind the schema knows.
  const CVariant all = Call("Settings.GetSettings", R"({"level":"expert"})");
  EXPECT_GT(all["result"]["settings"].size(), 100u);
  ExpectRepliesFitTheirSchemas();
}

// The members of each control kind, the ones a client relies on to draw it.
TEST_F(SettingsSystemMethodsTest, ControlDetails)
{
  CSettingControlSpinner spinner;
  CSettingControlRange range;
  range.SetFormatLabel(-1);
  CSettingControlSlider slider;
  slider.SetFormatString("%i %%");
  CSettingControlTitle title;
  const struct
  {
    const ISettingControl* control;
    const char* expected; // empty: refused
  } cases[] = {
      {&spinner, R"({"delayed":false,"format":"","type":"spinner"})"},
      {&range,
       R"({"delayed":false,"format":"","formatlabel":"","formatvalue":"%s","type":"range"})"},
      {&slider,
       R"({"delayed":false,"format":"","formatlabel":"%i %%","popup":false,"type":"slider"})"},
      {&title, ""},
      {nullptr, ""},
  };
  for (const auto& c : cases)
  {
    CVariant out(CVariant::VariantTypeObject);
    const bool accepted = JSONRPC::SettingsMethods::FillControlDetails(c.control, out);
    EXPECT_EQ(std::string(c.expected).empty(), !accepted) << c.expected;
    if (accepted)
    {
      EXPECT_EQ(c.expected, Compact(out));
    }
  }
}

// Each kind takes a value of its own kind only; a refused value changes
// nothing; a client that may not change data changes no setting.
TEST_F(SettingsSystemMethodsTest, ValuesReadChangedAndReset)
{
  const struct
  {
    const char* setting;
    const char* value;
    const char* answer; // the result, or the error code
    const char* after; // the value read back afterwards
  } cases[] = {
      {"lookandfeel.skinzoom", "10", "true", "10"},
      {"lookandfeel.skinzoom", "50", "false", "10"},
      {"lookandfeel.skinzoom", "\"10\"", "-32602", "10"},
      {"lookandfeel.skinzoom", "4.0", "-32602", "10"},
      {"rpctest.ratio", "5", "-32602", "1.5"},
      {"rpctest.ratio", "5.0", "true", "5.0"},
      {"rpctest.ratio", "11.0", "false", "5.0"},
      {"rpctest.tags", "[3,4]", "true", "[3,4]"},
      {"rpctest.tags", "[1,9]", "false", "[3,4]"},
      {"rpctest.tags", "3", "-32602", "[3,4]"},
      // A password is taken, but never read back.
      {"rpctest.secret", "\"hunter2-secret\"", "true", "\"\""},
      {"rpctest.secret", "7", "-32602", "\"\""},
      {"rpctest.run", "true", "-32602", ""},
      {"rpctest.shy", "true", "-32602", ""},
      {"no.such.setting", "true", "-32602", ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.setting) + " " + c.value);
    const CVariant reply = Call("Settings.SetSettingValue", std::string(R"({"setting":")") +
                                                                c.setting + R"(","value":)" +
                                                                c.value + "}");
    EXPECT_EQ(c.answer, reply.isMember("error") ? reply["error"]["code"].asString()
                                                : Compact(reply["result"]));
    const CVariant read = Call("Settings.GetSettingValue",
                               std::string(R"({"setting":")") + c.setting + "\"}");
    if (*c.after == '\0')
      EXPECT_EQ(-32602, Code(read)) << Compact(read);
    else
      EXPECT_EQ(Compact(Json(c.after)), Compact(read["result"]["value"]));
  }
  EXPECT_EQ(10, CSettings::Get().GetInt("lookandfeel.skinzoom"));
  EXPECT_EQ("hunter2-secret", CSettings::Get().GetString("rpctest.secret"));
  EXPECT_TRUE(Call("Settings.GetSettingValue", R"({"setting":"rpctest.secret"})")["result"]["isset"]
                  .asBoolean());
  const std::string listed = Compact(
      Call("Settings.GetSettings", R"({"filter":{"section":"RPCtest","category":"values"}})"));
  EXPECT_EQ(std::string::npos, listed.find("hunter2")) << listed;
  EXPECT_NE(std::string::npos, listed.find(R"("isset":true)")) << listed;

  // A client that may read but not change data.
  JSONRPC::CLocalTransport reader(JSONRPC::Response, JSONRPC::ReadData);
  EXPECT_EQ(-32099, Code(Call("Settings.SetSettingValue",
                              R"({"setting":"lookandfeel.skinzoom","value":0})", &reader)));
  EXPECT_EQ(-32099,
            Code(Call("Settings.ResetSettingValue", R"({"setting":"rpctest.ratio"})", &reader)));
  EXPECT_EQ(10, CSettings::Get().GetInt("lookandfeel.skinzoom"));

  // Back to the default, "OK" also when already there.
  for (const char* setting : {"lookandfeel.skinzoom", "lookandfeel.skinzoom", "rpctest.tags"})
    EXPECT_EQ("OK", Call("Settings.ResetSettingValue",
                         std::string(R"({"setting":")") + setting + "\"}")["result"]
                        .asString());
  EXPECT_EQ(0, CSettings::Get().GetInt("lookandfeel.skinzoom"));
  EXPECT_EQ("[1,2]", Compact(Call("Settings.GetSettingValue",
                                  R"({"setting":"rpctest.tags"})")["result"]["value"]));
  EXPECT_EQ(-32602, Code(Call("Settings.ResetSettingValue", R"({"setting":"rpctest.run"})")));
  ExpectRepliesFitTheirSchemas();
}

// A masked text never reaches the log, changed or refused, with the request
// log on; the unknown id leaves the settings manager's debug line.
TEST_F(SettingsSystemMethodsTest, MaskedValuesStayOutOfTheLog)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  advanced.extraLogEnabled = true;
  advanced.extraLogLevels = 0x400; // the JSON-RPC component
  Call("Settings.SetSettingValue", R"({"setting":"rpctest.secret","value":"hunter2-secret"})");
  Call("Settings.SetSettingValue", R"({"setting":"rpctest.ratio","value":"hunter3-secret"})");
  Call("Settings.SetSettingValue", R"({"setting":"no.such","value":"hunter4-secret"})");
  // Text that does not parse is logged only up to the method.
  EXPECT_NE(std::string::npos,
            m_transport
                .Handle(R"({"jsonrpc":"2.0","id":1,"method":"Settings.SetSettingValue",)"
                        R"("params":{"setting":"rpctest.secret","value":"hunter5-secret"})")
                .find("-32700"));
  advanced.extraLogEnabled = false;
  const std::string text = log.Text();
  EXPECT_NE(std::string::npos, text.find("JSONRPC: Incoming request")) << text;
  EXPECT_NE(std::string::npos,
            text.find("CSettingsManager: requested setting (no.such) was not found."))
      << text;
  EXPECT_EQ(std::string::npos, text.find("hunter")) << text;
}

// The power answers of the login manager, read through the power manager
// and the client's permission; actions posted only when possible.
TEST_F(SettingsSystemMethodsTest, PowerPropertiesAndActions)
{
  if (!testsupport::HaveTool("dbus-daemon"))
    GTEST_SKIP() << "dbus-daemon is not installed";
  testsupport::CPrivateSystemBus bus;
  ASSERT_TRUE(bus.Start());
  testsupport::CFakeLoginManager logind;
  logind.answers["CanPowerOff"] = "yes";
  logind.answers["CanReboot"] = "na";
  logind.answers["CanSuspend"] = "yes";
  logind.answers["CanHibernate"] = "no";
  ASSERT_TRUE(logind.Start(bus.Address()));
  CPowerManager::GetInstance().Initialize();

  const std::string asked = R"({"properties":["canreboot","canshutdown","cansuspend"]})";
  EXPECT_EQ(R"({"canreboot":false,"canshutdown":true,"cansuspend":true})",
            Compact(Call("System.GetProperties", asked)["result"]));
  JSONRPC::CLocalTransport powerless(JSONRPC::Response,
                                     JSONRPC::OperationPermissionAll & ~JSONRPC::ControlPower);
  EXPECT_EQ(R"({"canreboot":false,"canshutdown":false,"cansuspend":false})",
            Compact(Call("System.GetProperties", asked, &powerless)["result"]));
  EXPECT_EQ(-32602, Code(Call("System.GetProperties", R"({"properties":["canfly"]})")));

  const struct
  {
    const char* method;
    const char* answer;
    Posted posted;
  } actions[] = {
      {"System.Reboot", "-32100", {}},
      {"System.Hibernate", "-32100", {}},
      {"System.Suspend", "OK", {{MIVO::MESSAGING::AppMsgSuspend, -1}}},
      {"System.Shutdown", "OK", {{MIVO::MESSAGING::AppMsgPowerOff, -1}}},
  };
  for (const auto& a : actions)
  {
    SCOPED_TRACE(a.method);
    const CVariant reply = Call(a.method, "{}");
    EXPECT_EQ(a.answer, reply.isMember("error") ? reply["error"]["code"].asString()
                                                : reply["result"].asString());
    EXPECT_EQ(a.posted, m_posts.Take());
  }
  // Nothing was carried out: the handlers only post.
  EXPECT_TRUE(logind.Actions().empty());
  EXPECT_EQ(-32099, Code(Call("System.Shutdown", "{}", &powerless)));
  EXPECT_TRUE(m_posts.Take().empty());

  // The tray command's answer decides; without the command, nothing ran.
  EXPECT_EQ(-32100, Code(Call("System.EjectOpticalDrive", "{}")));
  int trayAnswer = 0;
  int trayRuns = 0;
  testsupport::CScopedBuiltins tray({{"ejecttray", {0, [&](const std::vector<std::string>&) {
                                                      ++trayRuns;
                                                      return trayAnswer;
                                                    }}}});
  EXPECT_EQ("OK", Call("System.EjectOpticalDrive", "{}")["result"].asString());
  trayAnswer = 1;
  EXPECT_EQ(-32100, Code(Call("System.EjectOpticalDrive", "{}")));
  EXPECT_EQ(2, trayRuns);
  ExpectRepliesFitTheirSchemas();

  bus.StopDaemon();
  CPowerManager::GetInstance().Initialize();
}

// Listing with limits and lock modes, the current profile, and the switch
// behind each kind of password; a wrong one never says what was wrong.
TEST_F(SettingsSystemMethodsTest, ProfilesListedAndLoaded)
{
  const std::string digest = CMD5::GetMD5("open sesame"); // upper case
  std::string lowered = digest;
  for (char& c : lowered)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Write("master/profiles.xml",
        "<profiles><profile><id>0</id><name>Master user</name>"
        "<directory>special://masterprofile/</directory><thumbnail>/pics/master.png</thumbnail>"
        "</profile><profile><id>1</id><name>Kids</name><directory>profiles/kids/</directory>"
        "</profile><profile><id>2</id><name>Locked</name><directory>profiles/locked/</directory>"
        "<lockmode>1</lockmode><lockcode>" +
            digest +
            "</lockcode></profile><profile><id>3</id><name>Gone</name>"
            "<directory>profiles/gone/</directory></profile><profile><id>4</id><name>Odd</name>"
            "<directory>profiles/odd/</directory></profile></profiles>");
  // The folders of the profiles that load; Gone's is missing, and Odd's
  // settings file is a folder.
  for (const char* folder : {"kids", "locked", "odd/guisettings.xml"})
    std::filesystem::create_directories(Path(std::string("master/profiles/") + folder));
  CProfilesManager& profiles = CProfilesManager::GetInstance();
  ASSERT_TRUE(profiles.Load(Path("master/profiles.xml")));

  const CVariant listed = Call(
      "Profiles.GetProfiles",
      R"({"properties":["lockmode","thumbnail"],"limits":{"start":1,"end":3}})");
  EXPECT_EQ(R"({"end":3,"start":1,"total":5})", Compact(listed["result"]["limits"]));
  EXPECT_EQ(R"([{"label":"Kids","lockmode":0,"thumbnail":""},)"
            R"({"label":"Locked","lockmode":1,"thumbnail":""}])",
            Compact(listed["result"]["profiles"]));
  const CVariant first = Call("Profiles.GetProfiles", R"({"properties":["thumbnail"]})");
  EXPECT_EQ("image://%2fpics%2fmaster.png/", first["result"]["profiles"][0]["thumbnail"].asString())
      << Compact(first);
  EXPECT_EQ(R"({"label":"Master user","lockmode":0,"thumbnail":"/pics/master.png"})",
            Compact(Call("Profiles.GetCurrentProfile",
                         R"({"properties":["lockmode","thumbnail"]})")["result"]));

  const struct
  {
    std::string params;
    int loads; // the index posted, or -1 for refused
    std::string reason = "";
  } loads[] = {
      {R"({"profile":"KIDS"})", 1},
      {R"({"profile":"nobody"})", -1},
      {R"({"profile":"locked","prompt":false})", -1},
      {R"({"profile":"locked","password":{"value":"open sesame","encryption":"none"}})", 2},
      {R"({"profile":"locked","password":{"value":"open sesame","encryption":"md5"}})", -1},
      {R"({"profile":"locked","password":{"value":")" + lowered + R"(","encryption":"md5"}})", 2},
      {R"({"profile":"locked","password":{"value":")" + digest + R"(","encryption":"none"}})", -1},
      {R"({"profile":"locked","password":{"value":"open sesame"}})", -1},
      {R"({"profile":"Gone"})", -1, "The profile's folder is missing"},
      {R"({"profile":"Odd"})", -1, "The profile's settings file is a folder"},
  };
  for (const auto& l : loads)
  {
    SCOPED_TRACE(l.params);
    const CVariant reply = Call("Profiles.LoadProfile", l.params);
    if (l.loads < 0)
    {
      EXPECT_EQ(-32602, Code(reply)) << Compact(reply);
      EXPECT_TRUE(m_posts.Take().empty());
      // A profile that exists but cannot load says why; the others say
      // nothing more.
      EXPECT_EQ(l.reason, reply["error"]["data"]["message"].asString());
      continue;
    }
    EXPECT_EQ("OK", reply["result"].asString()) << Compact(reply);
    EXPECT_EQ((Posted{{MIVO::MESSAGING::AppMsgSwitchProfile, l.loads}}), m_posts.Take());
  }
  ExpectRepliesFitTheirSchemas();
  ForgetProfiles();
}

// Rows as sqlite3 reads them, filters on the texture fields, and removal of
// the row with its file, which never reaches outside the thumbnails folder.
TEST_F(SettingsSystemMethodsTest, TexturesListedFilteredAndRemoved)
{
  testsupport::CTempFolder databases("pemtar-rpctex");
  // The program's table, the database folder the test's.
  testsupport::CScopedServices<DatabaseServices> databaseFolder(
      *CServiceStore<DatabaseServices>::Get());
  databaseFolder.Update([folder = databases.Folder()](DatabaseServices& services) {
    services.getDatabaseFolder = [folder] { return folder; };
  });
  Write("master/profiles.xml", "<profiles><profile><id>0</id><name>Master user</name>"
                               "<directory>special://masterprofile/</directory>"
                               "</profile></profiles>");
  ASSERT_TRUE(CProfilesManager::GetInstance().Load(Path("master/profiles.xml")));
  CDatabaseManager::GetInstance().Initialize(false);
  CTextureCache& cache = CTextureCache::GetInstance();
  cache.Initialize();

  EXPECT_EQ("[]", Compact(Call("Textures.GetTextures", "{}")["result"]["textures"]));
  const std::string thumbs = CSpecialPaths::TranslatePath("special://thumbnails/");
  ASSERT_FALSE(thumbs.empty());
  const std::vector<std::string> sources = {"/pics/a.png", "/pics/b.png", "/pics/c.png"};
  for (size_t i = 0; i < sources.size(); ++i)
  {
    CTextureDetails details;
    details.file = "0/cached" + std::to_string(i) + ".png";
    details.width = 64;
    details.height = 48;
    Write(fs::relative(fs::path(thumbs) / details.file, Path("")).string(), "png");
    ASSERT_TRUE(cache.AddCachedTexture(sources[i], details));
  }

  // Only the id without properties; the rows sqlite3 reads with them.
  const CVariant bare = Call("Textures.GetTextures", "{}");
  ASSERT_EQ(3u, bare["result"]["textures"].size()) << Compact(bare);
  EXPECT_EQ(1u, bare["result"]["textures"][0].size());
  const CVariant full = Call("Textures.GetTextures",
                             R"({"properties":["url","cachedurl","sizes"]})");
  const auto rows = dbtest::Sqlite3Rows(
      databases.Path("Textures13.db"),
      "SELECT texture.id, url, cachedurl, width, height FROM texture JOIN sizes ON "
      "texture.id=sizes.idtexture AND sizes.size=1 ORDER BY texture.id");
  ASSERT_EQ(3u, rows.size());
  for (unsigned i = 0; i < 3; ++i)
  {
    const CVariant& texture = full["result"]["textures"][i];
    EXPECT_EQ(rows[i][0], texture["textureid"].asString());
    EXPECT_EQ(CImageUrlUtils::GetWrappedImageURL(rows[i][1]), texture["url"].asString());
    EXPECT_EQ(rows[i][2], texture["cachedurl"].asString());
    EXPECT_EQ(rows[i][3], texture["sizes"][0]["width"].asString());
    EXPECT_FALSE(texture.isMember("imagehash"));
  }

  const struct
  {
    std::string filter;
    std::vector<std::string> urls; // {"refused"} for a refused filter
  } filters[] = {
      {R"({"field":"url","operator":"is","value":"/pics/b.png"})", {"/pics/b.png"}},
      {R"({"field":"url","operator":"is","value":"image://%2fpics%2fb.png/"})", {"/pics/b.png"}},
      {R"({"or":[{"field":"url","operator":"is","value":"/pics/a.png"},)"
       R"({"field":"cachedurl","operator":"is","value":"0/cached2.png"}]})",
       {"/pics/a.png", "/pics/c.png"}},
      {R"({"field":"title","operator":"is","value":"x"})", {"refused"}},
  };
  for (const auto& f : filters)
  {
    SCOPED_TRACE(f.filter);
    const CVariant reply = Call("Textures.GetTextures",
                                R"({"properties":["url"],"filter":)" + f.filter + "}");
    if (f.urls == std::vector<std::string>{"refused"})
    {
      EXPECT_EQ(-32602, Code(reply)) << Compact(reply);
      continue;
    }
    std::vector<std::string> urls;
    for (auto it = reply["result"]["textures"].arrayBegin();
         it != reply["result"]["textures"].arrayEnd(); ++it)
      urls.push_back((*it)["url"].asString());
    std::vector<std::string> wrapped;
    for (const std::string& url : f.urls)
      wrapped.push_back(CImageUrlUtils::GetWrappedImageURL(url));
    EXPECT_EQ(wrapped, urls) << Compact(reply);
  }

  // The row and its file; again: no such row; a file already gone.
  const std::string id0 = rows[0][0];
  EXPECT_EQ("OK",
            Call("Textures.RemoveTexture", R"({"textureid":)" + id0 + "}")["result"].asString());
  EXPECT_FALSE(fs::exists(fs::path(thumbs) / "0/cached0.png"));
  EXPECT_TRUE(
      dbtest::Sqlite3Rows(databases.Path("Textures13.db"), "SELECT id FROM texture WHERE id=" + id0)
          .empty());
  EXPECT_EQ(-32602, Code(Call("Textures.RemoveTexture", R"({"textureid":)" + id0 + "}")));
  fs::remove(fs::path(thumbs) / "0/cached1.png");
  EXPECT_EQ(
      "OK",
      Call("Textures.RemoveTexture", R"({"textureid":)" + rows[1][0] + "}")["result"].asString());

  // A row edited to name a file outside the folder loses the row only.
  const fs::path outside = (fs::path(thumbs) / "../../guisettings.xml").lexically_normal();
  std::ofstream(outside) << "<settings/>";
  ASSERT_TRUE(fs::exists(outside));
  dbtest::Sqlite3(databases.Path("Textures13.db"),
                  "UPDATE texture SET cachedurl='../../guisettings.xml' WHERE id=" + rows[2][0]);
  EXPECT_EQ(
      "OK",
      Call("Textures.RemoveTexture", R"({"textureid":)" + rows[2][0] + "}")["result"].asString());
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ("[]", Compact(Call("Textures.GetTextures", "{}")["result"]["textures"]));
  ExpectRepliesFitTheirSchemas();

  cache.Deinitialize();
  CDatabaseManager::GetInstance().Deinitialize();
  ForgetProfiles();
}
