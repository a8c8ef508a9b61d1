// Windows a JSON-RPC client opens on the built program: every one it may
// name leaves the screen to Back, the dialogs that wait for their owner
// stay shut, and no window lists a folder outside the media sources.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/JsonRpcPort.h"

#include <set>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

// Opens each window named in the list file over one connection, presses
// Back, and waits until Home is active with no modal dialog on it; prints,
// per name, the answer and whether Home came back (a second Back is tried
// only to go on with the next name).
constexpr const char* Walker = R"(
import json, socket, sys, time
port, names = int(sys.argv[1]), json.load(open(sys.argv[2]))
sock = socket.create_connection(('127.0.0.1', port), timeout=60)
decoder, pending, serial = json.JSONDecoder(), '', 0
def call(method, params=None):
    global pending, serial
    serial += 1
    body = {'jsonrpc': '2.0', 'id': serial, 'method': method}
    if params is not None:
        body['params'] = params
    sock.sendall(json.dumps(body).encode())
    while True:
        pending = pending.lstrip()
        try:
            value, end = decoder.raw_decode(pending)
        except ValueError:
            pending += sock.recv(65536).decode('utf-8', 'replace')
            continue
        pending = pending[end:]
        if value.get('id') == serial:
            return value
def home():
    until = time.time() + 20
    while time.time() < until:
        seen = call('VRIN.GetInfoBooleans', {'booleans': [
            'Window.IsActive(home)', 'System.HasModalDialog']})['result']
        if seen['Window.IsActive(home)'] and not seen['System.HasModalDialog']:
            return True
        time.sleep(0.1)
    return False
report = {}
for name in names:
    answer = call('GUI.ActivateWindow', {'window': name})
    call('Input.Back')
    back = home()
    shown = call('VRIN.GetInfoLabels', {'labels': ['System.CurrentWindow']})['result']
    if not back:
        print('left on', name, shown, file=sys.stderr)
        call('Input.Back')
        home()
    report[name] = {'answer': answer, 'home': back, 'shown': shown}
print(json.dumps(report))
)";

class ClientWindowsOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!testsupport::HaveTool("/usr/bin/python3"))
      GTEST_SKIP() << "python3 is not installed";
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  }

  CVariant Call(const std::string& method, const std::string& params = "{}")
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port, {apptest::Request(method, params)}, m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString());
  }

  bool Bool(const std::string& condition)
  {
    return Call("VRIN.GetInfoBooleans",
                R"({"booleans":[")" + condition + "\"]}")["result"][condition]
        .asBoolean();
  }

  int m_port = 0;
};

} // namespace

TEST_F(ClientWindowsOnDisplayTest, EveryWindowAClientNamesLeavesWithBack)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  // The names the program's own description offers.
  const CVariant types = Call("JSONRPC.Introspect",
                              R"({"getdescriptions":false,"filter":{"id":"GUI.Window",)"
                              R"("type":"type"}})")["result"]["types"];
  const CVariant& names = types["GUI.Window"]["enums"];
  ASSERT_GT(names.size(), 100U) << apptest::Compact(types);
  m_root.Write("walker.py", Walker);
  m_root.Write("names.json", apptest::Compact(names));
  ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/python3", m_root.Path("walker.py"),
                                     std::to_string(m_port), m_root.Path("names.json")},
                                    "", m_root.Path("walked.json"), false, 900s))
      << Log();
  const std::string out = ReadFile(m_root / "walked.json");
  const CVariant report = apptest::Json(out);
  ASSERT_EQ(names.size(), report.size()) << out;

  // Dialogs that only answer whoever waits on them, and those of what plays
  // while nothing does, are refused by name; an answer is OK only where
  // something opened.
  const std::set<std::string> owned = {"progressdialog", "busydialog",   "yesnodialog",
                                       "okdialog",       "selectdialog", "virtualkeyboard",
                                       "numericinput",   "infodialog",   "contextmenu"};
  const std::set<std::string> playback = {"pvrosdguide", "musicosd", "videobookmarks"};
  for (auto it = report.memberBegin(); it != report.memberEnd(); ++it)
  {
    const std::string& name = it->first;
    const CVariant& answer = it->second["answer"];
    EXPECT_TRUE(it->second["home"].asBoolean()) << name << " " << apptest::Compact(it->second);
    std::string refusal;
    if (owned.count(name) > 0)
      refusal = name + " does not open on its own";
    else if (playback.count(name) > 0)
      refusal = name + " opens only while something plays";
    else if (name == "loginscreen")
      refusal = name + " opens only for the program itself";
    if (!refusal.empty())
    {
      EXPECT_EQ(-32602, answer["error"]["code"].asInteger()) << name;
      EXPECT_EQ(refusal, answer["error"]["data"]["message"].asString()) << name;
    }
    if (name == "home" || name == "settings" || name == "favourites")
    {
      EXPECT_EQ("OK", answer["result"].asString()) << name << " " << apptest::Compact(answer);
    }
    if (name == "addon" || name == "filebrowser" || name == "seekbar")
    {
      EXPECT_TRUE(answer.isMember("error")) << name << " " << apptest::Compact(answer);
    }
  }
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// A client opens a window on a source, a library or a list of add-ons, but
// never on a folder outside them: nothing of it is listed.
TEST_F(ClientWindowsOnDisplayTest, AWindowOpensOnlyWhereTheSourcesReach)
{
  const fs::path shared = m_root / "shared";
  fs::create_directories(shared);
  testsupport::WriteFile(shared / "holiday.mkv", "");
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><video><source><name>Shared</name><path pathversion=\"1\">" +
                             shared.string() + "/</path></source></video></sources>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  const auto items = [&] {
    std::vector<std::string> labels;
    for (int i = 0; i < 8; ++i)
      labels.push_back("Container.ListItemAbsolute(" + std::to_string(i) + ").Label");
    std::string listed;
    for (const std::string& label : apptest::InfoLabels(m_port, labels, m_root.Path("l.json")))
      listed += label + "|";
    return listed;
  };
  for (const std::string& outside : std::vector<std::string>{
           "/etc/", "file:///etc/", "special://profile/", "/etc/../etc/", shared.string() + "/../"})
  {
    SCOPED_TRACE(outside);
    const CVariant refused = Call("GUI.ActivateWindow",
                                  R"({"window":"videos","parameters":[")" + outside + R"("]})");
    EXPECT_EQ(-32602, refused["error"]["code"].asInteger()) << apptest::Compact(refused);
    EXPECT_EQ("videos does not open on " + outside + ": it lies outside the media sources",
              refused["error"]["data"]["message"].asString());
    EXPECT_TRUE(Bool("Window.IsActive(home)"));
    const std::string listed = items();
    EXPECT_EQ(std::string::npos, listed.find("passwd")) << listed;
    EXPECT_EQ(std::string::npos, listed.find("guisettings")) << listed;
  }

  // Inside the source it lists, and so do the library's own places.
  EXPECT_EQ("OK", Call("GUI.ActivateWindow", R"({"window":"videos","parameters":[")" +
                                                 shared.string() + R"(/"]})")["result"]
                      .asString());
  EXPECT_TRUE(
      testsupport::Eventually([&] { return items().find("holiday") != std::string::npos; }, 30s))
      << items() << Log();
  EXPECT_EQ("OK", Call("GUI.ActivateWindow",
                       R"({"window":"addonbrowser","parameters":["addons://user/all/"]})")["result"]
                      .asString());
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}
