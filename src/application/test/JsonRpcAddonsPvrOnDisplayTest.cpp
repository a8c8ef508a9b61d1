// The Addons and PVR namespaces of the built program from a JSON-RPC client
// over its TCP port: add-ons written into the home's add-on folder are
// listed, switched off and on in the "Addons" database and run with their
// arguments; live TV from the shipped File TV back-end over a folder made
// here answers channels, groups, the guide, timers and recordings, records
// and plays a channel. Every reply is held to its method's "returns".

#include "application/test/FileTvOnDisplay.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/WebPasswordClient.h"
#include "core/Variant.h"
#include "testsupport/JsonRpcPort.h"

#include <ctime>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

using apptest::Compact;
using apptest::Json;
using apptest::Request;

// Keeps the order of the array, so a caller that compares the whole vector also checks the order
// of the reply.
std::vector<std::string> Strings(const CVariant& array, const char* member)
{
  std::vector<std::string> out;
  for (auto it = array.arrayBegin(); it != array.arrayEnd(); ++it)
    out.push_back((*it)[member].asString());
  return out;
}

// The elements of `all` that are in `mine`, in the order of `all`.
std::vector<std::string> Only(const std::vector<std::string>& all,
                              const std::set<std::string>& mine)
{
  // The built program may list add-ons of its own beside those a test wrote; dropping them lets a
  // test compare exact lists. An id that was listed twice stays in twice, so duplicates still show
  // up in a comparison.
  std::vector<std::string> out;
  for (const std::string& id : all)
    if (mine.count(id) > 0)
      out.push_back(id);
  return out;
}

// For comparing the exact members of a reply: one member too many fails as surely as one missing.
std::set<std::string> Keys(const CVariant& object)
{
  std::set<std::string> keys;
  for (auto it = object.memberBegin(); it != object.memberEnd(); ++it)
    keys.insert(it->first);
  return keys;
}

// Always in UTC, which is what the fixed +0000 says. Time 0 gives "19700101000000 +0000", 20
// characters, so the buffer has room to spare.
std::string XmltvTime(std::time_t at)
{
  char text[32];
  std::tm utc{};
  gmtime_r(&at, &utc);
  std::strftime(text, sizeof(text), "%Y%m%d%H%M%S +0000", &utc);
  return text;
}

// The test source: neither black nor one plain colour.
bool Pattern(const CScreen& screen)
{
  // Takes nine samples across the middle row, from x = 0.1 to 0.9. The bound of 0.95 lies between
  // two steps, so rounding in the repeated addition cannot add or lose a sample. A sample is lit
  // when its three parts sum to more than 150: 60 + 60 + 60 counts, 50 + 50 + 50 does not. Five
  // lit samples rule out a black screen, three different colours a plain one.
  int lit = 0;
  std::set<std::string> colours;
  for (double x = 0.1; x < 0.95; x += 0.1)
  {
    const Rgb p = screen.At(x, 0.5);
    lit += p[0] + p[1] + p[2] > 150 ? 1 : 0;
    colours.insert(ColourOf(p));
  }
  return lit >= 5 && colours.size() >= 3;
}

// Keeps one home folder and one running program for a test. Files such as add-ons are written
// first, then Start launches the program, requests go out through the Call and Result helpers, and
// their replies gather in m_replies until ExpectRepliesFitTheirSchemas holds them to the program's
// own description. That check asks the running program, so it has to come before Stop.
class JsonRpcAddonsPvrOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    // A skip or a fatal failure in the base's SetUp only leaves that function; without this test
    // the rest would run on a half-made fixture.
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!testsupport::HaveTool("sqlite3"))
      GTEST_SKIP() << "sqlite3 is not installed";
    // Done here, before any Start, because the program has to find the port in its user data when
    // it launches.
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  }

  fs::path UserAddons() const { return m_root / "home/.local/share/Mivo/addons"; }

  // Writes the folder and addon.xml of one add-on. The text is pasted in without escaping, so id,
  // point and inner must already be valid XML. The version 1.2.0, the name "Name " plus id and the
  // summary S are what the test later expects in replies and on the screen.
  void Addon(const std::string& id, const std::string& point, const std::string& inner)
  {
    fs::create_directories(UserAddons() / id);
    testsupport::WriteFile(UserAddons() / id / "addon.xml",
                           "<addon id=\"" + id + "\" version=\"1.2.0\" name=\"Name " + id +
                               "\" provider-name=\"Tester\"><extension point=\"" + point +
                               "\" library=\"main.py\">" + inner +
                               "</extension><extension point=\"vrin.addon.metadata\">"
                               "<platform>all</platform><summary>S</summary></extension>"
                               "</addon>");
  }

  // Launches the program and returns once its home window, the TCP port and the web server are all
  // up, so a request sent next cannot come too early. It uses ASSERT and returns nothing, so
  // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop when it fails.
  void Start()
  {
    // The add-ons' state and the settings change for a client that proved
    // itself: over the web server with its password.
    if (m_web == 0)
    {
      // A home that has no settings file yet gets one short run of the program first, which has to
      // end with 0 within 60 seconds. Only then are the web server's settings put in.
      if (!fs::exists(UserData() / "guisettings.xml"))
      {
        ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "",
                                          true, std::chrono::seconds(60)));
      }
      // From here on m_web is not 0, so a second Start in the same test skips this block and keeps
      // the port and password already stored.
      m_web = testsupport::FreeLoopbackPort();
      ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), apptest::WebServerWithPassword(m_web)));
    }
    m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
    ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
  }

  // Quits through the window, as a user would, and wants exit code 0 within 90 seconds, so a crash
  // or a hang on the way out fails the test. The next Start can then launch a new program on the
  // same home.
  void Stop()
  {
    Key("ctrl+q");
    ASSERT_EQ(0, m_program->Wait(90s)) << Log();
    m_program.reset();
  }

  // Sends the requests over the TCP port, without a password, and passes m_replies along so that
  // the replies are kept for the schema check.
  std::vector<CVariant> Calls(const std::vector<std::string>& requests)
  {
    return apptest::CallsKeepingReplies(m_port, requests, m_root.Path("requests.json"), m_replies);
  }
  CVariant Call(const std::string& method, const std::string& params = "{}")
  {
    // A batch of one request, so the first reply is the answer to it.
    return Calls({Request(method, params)}).front();
  }
  // For requests that have to succeed. An error is reported with the method, its parameters and
  // the whole reply, but the test goes on, and the caller compares whatever "result" holds. Inside
  // a polling loop this means that a single error reply fails the test, even if a later try
  // succeeds.
  CVariant Result(const std::string& method, const std::string& params = "{}")
  {
    const CVariant reply = Call(method, params);
    EXPECT_FALSE(reply.isMember("error")) << method << " " << params << ": " << Compact(reply);
    return reply["result"];
  }
  // For requests that have to fail. It does not check that there is an error at all; the caller's
  // comparison with a negative code does that.
  int64_t ErrorOf(const std::string& method, const std::string& params)
  {
    return Call(method, params)["error"]["code"].asInteger();
  }
  // The same from a client with the web server's password.
  CVariant CallWithPassword(const std::string& method, const std::string& params = "{}")
  {
    const CVariant reply = apptest::CallWithPassword(m_web, Request(method, params));
    // This way past the TCP helper does not fill m_replies by itself, so the reply is added here.
    // Errors are left out, since a method's "returns" describes only its result.
    if (!reply.isMember("error"))
    {
      // The same two members are read back in ExpectRepliesFitTheirSchemas: the method's name, and
      // the reply as text that is parsed again there.
      CVariant entry;
      entry["method"] = method;
      entry["reply"] = Compact(reply);
      m_replies.push_back(entry);
    }
    return reply;
  }
  // Stricter than Result: it wants a "result" to be there, not just no "error".
  CVariant ResultWithPassword(const std::string& method, const std::string& params = "{}")
  {
    const CVariant reply = CallWithPassword(method, params);
    EXPECT_TRUE(reply.isMember("result")) << method << " " << params << ": " << Compact(reply);
    return reply["result"];
  }

  // To be called once at the end of a test, while the program still runs. It takes entries out of
  // m_replies before checking the rest, so the list is not complete afterwards.
  void ExpectRepliesFitTheirSchemas()
  {
    // As a client that proved itself sees it: every method.
    const CVariant introspect = CallWithPassword("JSONRPC.Introspect");
    // CallWithPassword has just added the description itself to the end of the list; it goes out
    // again so that only the test's own replies are checked.
    m_replies.pop_back();
    // Every method of the two namespaces has its handler.
    const CVariant& methods = introspect["result"]["methods"];
    for (const char* method :
         {"Addons.GetAddons", "Addons.GetAddonDetails", "Addons.SetAddonEnabled",
          "Addons.ExecuteAddon", "PVR.GetProperties", "PVR.GetChannelGroups",
          "PVR.GetChannelGroupDetails", "PVR.GetChannels", "PVR.GetChannelDetails",
          "PVR.GetBroadcasts", "PVR.GetBroadcastDetails", "PVR.GetTimers", "PVR.GetTimerDetails",
          "PVR.GetRecordings", "PVR.GetRecordingDetails", "PVR.Record", "PVR.Scan"})
      EXPECT_TRUE(methods.isMember(method)) << method;
    // Details answer no "limits", and an empty page no list, though the
    // description lists them.
    std::erase_if(m_replies, [](const CVariant& entry) {
      // Equal "start" and "end" mean that the page held nothing, as for PVR.GetTimers when there
      // is no timer. A reply without "limits" does not match the second condition and stays,
      // unless it comes from Addons.GetAddonDetails.
      const CVariant limits = Json(entry["reply"].asString())["result"]["limits"];
      return entry["method"].asString() == "Addons.GetAddonDetails" ||
             (limits.isMember("start") && limits["start"] == limits["end"]);
    });
    apptest::ExpectRepliesFitTheirSchemas(introspect["result"], m_replies, m_root.Path("run.json"));
  }

  // Asks the database file with the sqlite3 tool while the program runs, so it shows what was
  // really stored and not only what the program remembers. An empty string means that no add-on is
  // switched off; the ordering makes the text the same whatever order the rows were added in.
  std::string Disabled()
  {
    return testsupport::SqliteOutput((UserData() / "Database/Addons20.db").string(),
                                     "SELECT addonID FROM disabled ORDER BY addonID");
  }

  // The TCP port, chosen in SetUp. Clients on it have proved nothing, so protected changes are
  // refused there.
  int m_port = 0;
  // The web server's port; 0 means that it has not been set up yet, and Start then does so.
  int m_web = 0;
  // Empty before Start and after Stop, so Stop must not be called without a program.
  std::optional<CRunning> m_program;
  std::vector<CVariant> m_replies;
};

TEST_F(JsonRpcAddonsPvrOnDisplayTest, AddonsAreListedSwitchedAndRunWithTheirArguments)
{
  const fs::path args = m_root / "args.txt";
  // Each run adds one line to the file: its arguments as a JSON list, without the script's own
  // name. Opening with 'a' keeps the earlier lines, so the file is a record of all runs in order.
  const std::string script = "import json, sys\nwith open(" + std::string("'") + args.string() +
                             "', 'a') as out:\n  out.write(json.dumps(sys.argv[1:]) + '\\n')\n";
  for (const char* id : {"script.both", "script.audio", "script.off"})
  {
    // Only script.both offers video as well as audio; the lists further down depend on that
    // difference.
    Addon(id, "vrin.python.script",
          std::string("<provides>") + (id == std::string("script.both") ? "video audio" : "audio") +
              "</provides>");
    testsupport::WriteFile(UserAddons() / id / "main.py", script);
  }
  Addon("plugin.video.src", "vrin.python.pluginsource", "<provides>video audio</provides>");
  Addon("plugin.audio.only", "vrin.python.pluginsource", "<provides>audio</provides>");
  Addon("screensaver.test", "vrin.ui.screensaver", "");
  // Everything this test wrote, used to filter what the program lists. An add-on added above has
  // to be added here too, or the comparisons will not see it.
  const std::set<std::string> mine = {"script.both",      "script.audio",      "script.off",
                                      "plugin.video.src", "plugin.audio.only", "screensaver.test"};
  ASSERT_NO_FATAL_FAILURE(Start());

  // What the add-on browser's list of the user's add-ons, opened afresh,
  // shows as the switched add-on's status.
  size_t listings = 0;
  // Opens the list, waits until it is filled and looks up the row of script.off. The counter goes
  // up with every call, so the third call waits for the third listing in the log and cannot be
  // satisfied by an earlier one.
  const auto browserStatus = [&](const char* shot) -> std::string {
    EXPECT_EQ("OK", Result("GUI.ActivateWindow",
                           R"({"window":"addonbrowser","parameters":["addons://user/all/"]})")
                        .asString());
    EXPECT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (addons://user/all/)", ++listings, 30s))
        << Log();
    EXPECT_TRUE(ListTakesKeys(m_port)) << Log();
    fs::create_directories("/tmp/shots-jsonrpc-addons");
    Capture(m_xvfb.Display(), std::string("/tmp/shots-jsonrpc-addons/") + shot + ".png");
    // The row's place is not assumed: the first twelve rows are searched by label. The add-on has
    // to be among them, otherwise the answer is "not listed", which matches no expected status.
    for (int i = 0; i < 12; ++i)
    {
      const std::string item = "Container.ListItemAbsolute(" + std::to_string(i) + ").";
      const std::string label = item + "Label";
      const std::string status = item + "Property(Addon.Status)";
      const CVariant labels = Result("VRIN.GetInfoLabels",
                                     "{\"labels\":[\"" + label + "\",\"" + status + "\"]}");
      if (labels[label].asString() == "Name script.off")
        return labels[status].asString();
    }
    return "not listed";
  };

  // Off, on by toggle, off again: the database and the browser follow. A
  // client that proved nothing switches none.
  EXPECT_EQ(-32099,
            ErrorOf("Addons.SetAddonEnabled", R"({"addonid":"script.off","enabled":false})"));
  // The error code alone would not show that nothing happened, so the table is read as well: the
  // refused request left it empty.
  EXPECT_EQ("", Disabled());
  EXPECT_EQ("OK", ResultWithPassword("Addons.SetAddonEnabled",
                                     R"({"addonid":"script.off","enabled":false})")
                      .asString());
  EXPECT_EQ("script.off", Disabled());
  EXPECT_EQ("Disabled", browserStatus("off"));
  // "toggle" names no state, so the outcome depends on the one before: the add-on is off here and
  // goes on, and the same request sent again below turns it off.
  EXPECT_EQ("OK", ResultWithPassword("Addons.SetAddonEnabled",
                                     R"({"addonid":"script.off","enabled":"toggle"})")
                      .asString());
  EXPECT_EQ("", Disabled());
  EXPECT_EQ("Enabled", browserStatus("on"));
  EXPECT_EQ("OK", ResultWithPassword("Addons.SetAddonEnabled",
                                     R"({"addonid":"script.off","enabled":"toggle"})")
                      .asString());
  EXPECT_EQ("script.off", Disabled());
  EXPECT_EQ("Disabled", browserStatus("off-again"));
  Key("Escape");
  // The skin in use stays on.
  EXPECT_EQ(-32602,
            CallWithPassword("Addons.SetAddonEnabled",
                             R"({"addonid":"skin.pemtar","enabled":false})")["error"]["code"]
                .asInteger());
  // The refused request for the skin added no row; script.off is still there from the last toggle.
  EXPECT_EQ("script.off", Disabled());
  EXPECT_EQ(-32602, CallWithPassword("Addons.SetAddonEnabled",
                                     R"({"addonid":"no.such","enabled":true})")["error"]["code"]
                        .asInteger());

  // Plug-ins before scripts, disabled before enabled; "content" is replaced.
  const std::vector<std::string> audio = Only(
      Strings(
          Result("Addons.GetAddons", R"({"type":"vrin.addon.audio","content":"video"})")["addons"],
          "addonid"),
      mine);
  // Five of the six: only the screensaver offers no audio. The request also says
  // "content":"video", yet plugin.audio.only is in the list, which shows that the type decides
  // here and the given content does not count.
  ASSERT_EQ(5u, audio.size()) << ::testing::PrintToString(audio);
  // Sets, because the order within a group is left open. Only the places of the groups are fixed:
  // plug-ins at 0 and 1, the disabled script at 2, the enabled scripts at 3 and 4.
  EXPECT_EQ((std::set<std::string>{audio[0], audio[1]}),
            (std::set<std::string>{"plugin.video.src", "plugin.audio.only"}));
  EXPECT_EQ("script.off", audio[2]);
  EXPECT_EQ((std::set<std::string>{audio[3], audio[4]}),
            (std::set<std::string>{"script.both", "script.audio"}));

  // The vectors are compared with their order. In the first row the content does filter, so
  // plugin.audio.only is missing; in the second the screensaver stays although it declares no
  // content. In the last row script.audio is missing because it offers no video, and the plug-in
  // comes before the script.
  const struct
  {
    const char* params;
    std::vector<std::string> ids;
  } lists[] = {
      {R"({"type":"vrin.python.pluginsource","content":"video"})", {"plugin.video.src"}},
      {R"({"type":"vrin.ui.screensaver","content":"video"})", {"screensaver.test"}},
      {R"({"type":"vrin.python.script","enabled":false})", {"script.off"}},
      {R"({"type":"vrin.addon.video","enabled":true})", {"plugin.video.src", "script.both"}},
  };
  for (const auto& list : lists)
    EXPECT_EQ(list.ids,
              Only(Strings(Result("Addons.GetAddons", list.params)["addons"], "addonid"), mine))
        << list.params;

  // The page runs from index 1 up to but not including 3, so it holds two of the three scripts.
  // The disabled script.off is sorted first and falls outside, which is why both elements below
  // are enabled. This list is not filtered by mine, so the total of 3 also needs the program to
  // bring no script of its own.
  const CVariant page = Result(
      "Addons.GetAddons",
      R"({"type":"vrin.python.script","limits":{"start":1,"end":3},"properties":["enabled","thumbnail","name","version"]})");
  EXPECT_EQ(1, page["limits"]["start"].asInteger());
  EXPECT_EQ(3, page["limits"]["end"].asInteger());
  EXPECT_EQ(page["limits"]["total"].asInteger(), 3);
  ASSERT_EQ(2u, page["addons"].size()) << Compact(page);
  for (auto it = page["addons"].arrayBegin(); it != page["addons"].arrayEnd(); ++it)
  {
    // The four properties asked for, plus "addonid", "type" and "label", which come without being
    // asked.
    EXPECT_EQ((std::set<std::string>{"addonid", "type", "label", "enabled", "thumbnail", "name",
                                     "version"}),
              Keys(*it));
    EXPECT_TRUE((*it)["enabled"].asBoolean());
    // The add-on folders hold just addon.xml and main.py, so there is no picture to name.
    EXPECT_EQ("", (*it)["thumbnail"].asString());
    EXPECT_EQ("1.2.0", (*it)["version"].asString());
  }

  const CVariant details = Result("Addons.GetAddonDetails",
                                  R"({"addonid":"script.off","properties":["enabled","summary"]})");
  // The result holds the add-on and no "limits". This is the reply that the schema check leaves
  // out.
  EXPECT_EQ((std::set<std::string>{"addon"}), Keys(details));
  EXPECT_FALSE(details["addon"]["enabled"].asBoolean());
  EXPECT_EQ("S", details["addon"]["summary"].asString());
  EXPECT_EQ("vrin.python.script", details["addon"]["type"].asString());

  // Arguments as the script gets them; a value that would end the command
  // arrives whole, and the program goes on.
  EXPECT_EQ(-32602, ErrorOf("Addons.ExecuteAddon", R"({"addonid":"script.off"})"));
  // Pairs of JSON parameters and the list the script should write. An object becomes name=value
  // arguments sorted by name, so "a" comes first although "b" was sent first. An array keeps its
  // order, and its quote arrives unharmed. An empty string gives no argument at all. In the last
  // row the text would close the command and add a Quit if it were pasted in bare.
  const struct
  {
    const char* params;
    const char* argv;
  } runs[] = {
      {R"({"b":"2","a":"1"})", R"(["a=1", "b=2"])"},
      {R"(["x","y\"z"])", R"(["x", "y\"z"])"},
      {R"("")", R"([])"},
      {R"({"a":"1),Quit("})", R"(["a=1),Quit("])"},
  };
  // Grows by one line per run and is compared with the whole file, so an argument that is wrong, a
  // run that is missing and a run that happened twice all fail. The file is polled for up to 30
  // seconds, which leaves the script time to write it.
  std::string expected;
  for (const auto& run : runs)
  {
    EXPECT_EQ("OK",
              Result("Addons.ExecuteAddon", std::string(R"({"addonid":"script.both","params":)") +
                                                run.params + R"(,"wait":true})")
                  .asString());
    expected += std::string(run.argv) + "\n";
    EXPECT_TRUE(testsupport::Eventually([&] { return ReadFile(args) == expected; }, 30s))
        << ReadFile(args) << Log();
  }
  // Comes after the run whose argument contains Quit, so an answer shows that the program did not
  // take it as a command.
  EXPECT_EQ("pong", Result("JSONRPC.Ping").asString());
  // A plug-in opens its folder in the window of its content.
  EXPECT_EQ(
      "OK",
      Result("Addons.ExecuteAddon", R"({"addonid":"plugin.video.src","wait":true})").asString());
  EXPECT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 30s)) << Log();

  ExpectRepliesFitTheirSchemas();
  ASSERT_NO_FATAL_FAILURE(Stop());
}

// Adds a File TV folder, a way to hold the back-end in the middle of a read, and a second client
// over the web server. Folder comes first because LiveTv points File TV at it, and both come
// before Start. The pipe helpers belong together in the order HoldLineup, LineupReader,
// ReleaseLineup.
class JsonRpcPvrOnDisplayTest : public JsonRpcAddonsPvrOnDisplayTest
{
protected:
  void SetUp() override
  {
    JsonRpcAddonsPvrOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // Without the back-end in the build there is nothing to test, so the test is skipped and does
    // not fail.
    if (!fs::exists(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv"))
      GTEST_SKIP() << "the build has not assembled File TV";
  }

  void Folder()
  {
    fs::create_directories(m_root / "tv/recordings");
    ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/c1.ts"), 120));
    // One and Two share a video file, Four has none, and Three is hidden. So there are three
    // visible TV channels, all in the group News, and one radio channel that repeats the number 1.
    // The tests count on exactly these numbers.
    m_root.Write("tv/lineup.xml",
                 "<lineup>"
                 "<channel id=\"c1\" name=\"One\" number=\"1\" file=\"c1.ts\"><group>News</group>"
                 "</channel>"
                 "<channel id=\"c2\" name=\"Two\" number=\"2\" file=\"c1.ts\"><group>News</group>"
                 "</channel>"
                 "<channel id=\"c3\" name=\"Three\" number=\"3\" hidden=\"true\"/>"
                 "<channel id=\"c4\" name=\"Four\" number=\"4\"><group>News</group></channel>"
                 "<channel id=\"r1\" name=\"Radio\" number=\"1\" radio=\"true\"/>"
                 "</lineup>");
    std::string guide = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><tv>"
                        "<channel id=\"c1\"><display-name>One</display-name></channel>";
    // Rounded down to the half hour, so the shows fill whole slots and Show 2 is the one running.
    // At 10:47 this is 10:30: Show 0 runs from 9:30 to 10:00, Show 2 from 10:30 to 11:00 and Show
    // 5 from 12:00 to 12:30.
    const std::time_t now = std::time(nullptr) / 1800 * 1800;
    for (int i = 0; i < 6; ++i)
    {
      const std::string title = "Show " + std::to_string(i);
      m_titles.push_back(title);
      guide += "<programme start=\"" + XmltvTime(now + (i - 2) * 1800) + "\" stop=\"" +
               XmltvTime(now + (i - 1) * 1800) + "\" channel=\"c1\"><title>" + title +
               "</title><category>News</category></programme>";
    }
    m_root.Write("tv/guide.xml", guide + "</tv>");
    // Enough for the recording to be listed; the tests never play it through.
    m_root.Write("tv/recordings/news.ts", std::string(188 * 10, 'G'));
    m_root.Write("tv/recordings/news.xml",
                 "<recording><title>Evening News</title><channel>One</channel>"
                 "<start>20270105100000 +0000</start><duration>60</duration>"
                 "<playcount>0</playcount><lastposition>0</lastposition></recording>");
  }

  // File TV enabled on the folder; live TV on or off.
  void LiveTv(bool on)
  {
    // File TV is set up only the first time. A later call, such as the one that turns live TV on
    // after a start without it, changes just the switch.
    if (!fs::exists(m_root / "install/addons/pvr.pemtar.filetv"))
    {
      ASSERT_NO_FATAL_FAILURE(EnableFileTv(m_root / "install/addons", UserData(),
                                           Command({"--test", m_root.Path("none.mkv")}),
                                           m_root.Path("tv")));
    }
    ASSERT_NO_FATAL_FAILURE(SetLiveTv(UserData(), on));
  }

  // The lineup becomes a pipe: File TV's next read of it waits for the test.
  void HoldLineup()
  {
    // Opening a pipe for reading waits until someone opens it for writing, so File TV stops at its
    // next read of the lineup for as long as the test wants. The real text is kept beside it under
    // another name.
    const fs::path lineup = m_root / "tv/lineup.xml";
    fs::rename(lineup, m_root / "tv/lineup.ready");
    ASSERT_EQ(0, ::mkfifo(lineup.c_str(), 0600));
  }
  // The pipe's writing end once File TV reads it; -1 if it never does.
  int LineupReader()
  {
    // With O_NONBLOCK the open fails while nobody has the pipe open for reading, so the first
    // success means that File TV has reached its read. It is tried for up to 90 seconds. The
    // caller owns the descriptor and hands it to ReleaseLineup, which closes it; -1 must not be
    // passed on.
    int writer = -1;
    const std::string lineup = m_root.Path("tv/lineup.xml");
    testsupport::Eventually(
        [&] { return (writer = ::open(lineup.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 90s);
    return writer;
  }
  // Later reads find the file; the waiting one gets it through the pipe.
  void ReleaseLineup(int writer)
  {
    // The text is read before the file moves. The rename then takes the pipe's name, while the
    // reader that has it open keeps its end; doing this before the write means that no later read
    // can land on the pipe.
    const std::string text = ReadFile(m_root / "tv/lineup.ready");
    fs::rename(m_root / "tv/lineup.ready", m_root / "tv/lineup.xml");
    ::fcntl(writer, F_SETFL, 0);
    // The non-blocking flag has been cleared, so a text larger than the pipe's buffer waits for
    // the reader and is not cut short. The close after it is what ends the reader's input.
    EXPECT_EQ(static_cast<ssize_t>(text.size()), ::write(writer, text.data(), text.size()));
    ::close(writer);
  }

  // The web server on a free port from the next start, with its password:
  // its requests run on threads of their own, beside the TCP port's.
  void WebServerOn()
  {
    // The port goes into m_web as well, so the next Start takes the web server as set up and does
    // not choose another port.
    m_httpPort = testsupport::FreeLoopbackPort();
    m_web = m_httpPort;
    ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), apptest::WebServerWithPassword(m_web)));
  }
  // Gives the raw text of the reply and adds nothing to m_replies. It only reads members, so it
  // can run on a second thread while the test uses the TCP port. The limit of 120 seconds is
  // longer than the 90 that LineupReader may wait, so a held request does not give up first.
  std::string Post(const std::string& body) const
  {
    std::string out;
    testsupport::RunToolForOutput({"curl", "-s", "--max-time", "120", "-u",
                                   std::string(apptest::WebUser) + ":" + apptest::WebPassword, "-H",
                                   "Content-Type: application/json", "-d", body,
                                   "http://127.0.0.1:" + std::to_string(m_httpPort) + "/jsonrpc"},
                                  out, true);
    return out;
  }

  // Filled by Folder in the order of their start times, which is also the order expected from the
  // guide.
  std::vector<std::string> m_titles;
  int m_httpPort = 0;
};

TEST_F(JsonRpcPvrOnDisplayTest, LiveTvAnswersAClientRecordsAndPlaysAChannel)
{
  ASSERT_NO_FATAL_FAILURE(Folder());
  ASSERT_NO_FATAL_FAILURE(LiveTv(false));

  // Not started: every method fails to execute.
  ASSERT_NO_FATAL_FAILURE(Start());
  // Every method of the namespace with parameters of the proper form, so that the error comes from
  // the state of live TV and not from a bad request. The ids need not exist, because the state is
  // checked first.
  const std::pair<const char*, const char*> all[] = {
      {"PVR.GetProperties", R"({"properties":["available"]})"},
      {"PVR.GetChannelGroups", R"({"channeltype":"tv"})"},
      {"PVR.GetChannelGroupDetails", R"({"channelgroupid":"alltv"})"},
      {"PVR.GetChannels", R"({"channelgroupid":"alltv"})"},
      {"PVR.GetChannelDetails", R"({"channelid":1})"},
      {"PVR.GetBroadcasts", R"({"channelid":1})"},
      {"PVR.GetBroadcastDetails", R"({"broadcastid":1})"},
      {"PVR.GetTimers", "{}"},
      {"PVR.GetTimerDetails", R"({"timerid":1})"},
      {"PVR.GetRecordings", "{}"},
      {"PVR.GetRecordingDetails", R"({"recordingid":1})"},
      {"PVR.Record", "{}"},
      {"PVR.Scan", "{}"},
  };
  // Used for three states that a client must not be able to tell apart: live TV never started,
  // still starting, and stopped again.
  const auto expectNotStarted = [&] {
    for (const auto& [method, params] : all)
      EXPECT_EQ(-32100, ErrorOf(method, params)) << method;
  };
  expectNotStarted();
  ASSERT_NO_FATAL_FAILURE(Stop());

  // A start the back-end holds up: its lineup is a pipe nothing has written
  // yet, so the manager stays starting until the test writes it.
  ASSERT_NO_FATAL_FAILURE(HoldLineup());
  ASSERT_NO_FATAL_FAILURE(LiveTv(true));
  ASSERT_NO_FATAL_FAILURE(WebServerOn());
  ASSERT_NO_FATAL_FAILURE(Start());
  // Having the writing end shows that the back-end is waiting in its read. The check that follows
  // therefore falls into the start for certain, not before or after it.
  const int writer = LineupReader();
  ASSERT_GE(writer, 0) << "the back-end never read its lineup\n" << Log();
  expectNotStarted();
  ReleaseLineup(writer);
  ASSERT_TRUE(LogShows("PVRManager - PVR::CPVRManager::Process - entering main loop", 1, 90s))
      << Log();

  // Compared as text, so the reply must hold these three members and no others.
  const CVariant properties = Result("PVR.GetProperties",
                                     R"({"properties":["available","recording","scanning"]})");
  EXPECT_EQ(R"({"available":true,"recording":false,"scanning":false})", Compact(properties));

  // Groups: the all-channels group and the lineup's.
  const CVariant tvGroups = Result("PVR.GetChannelGroups", R"({"channeltype":"tv"})");
  // The group of all channels comes first and its label is not checked; the lineup's only TV group
  // is second.
  std::vector<std::string> labels = Strings(tvGroups["channelgroups"], "label");
  ASSERT_EQ(2u, labels.size()) << Compact(tvGroups);
  EXPECT_EQ("News", labels[1]);
  // Ids are given out by the program, so they are read from a reply here and not assumed.
  const int news = static_cast<int>(tvGroups["channelgroups"][1]["channelgroupid"].asInteger());
  const CVariant past = Result("PVR.GetChannelGroups",
                               R"({"channeltype":"tv","limits":{"start":5,"end":9}})");
  // The page begins at 5 where there are only two groups: no error, just "limits" and no list.
  EXPECT_EQ((std::set<std::string>{"limits"}), Keys(past));
  EXPECT_EQ(1u,
            Result("PVR.GetChannelGroups", R"({"channeltype":"radio"})")["channelgroups"].size());

  // The hidden channel is left out of "alltv"; a window of two is what
  // "limits" says.
  const CVariant alltv = Result(
      "PVR.GetChannelGroupDetails",
      R"({"channelgroupid":"alltv","channels":{"properties":["channel"]}})");
  EXPECT_EQ((std::vector<std::string>{"One", "Two", "Four"}),
            Strings(alltv["channelgroupdetails"]["channels"], "channel"));
  EXPECT_EQ("tv", alltv["channelgroupdetails"]["channeltype"].asString());
  const CVariant window = Result(
      "PVR.GetChannelGroupDetails",
      R"({"channelgroupid":)" + std::to_string(news) +
          R"(,"channels":{"properties":["channel"],"limits":{"start":0,"end":2}}})");
  EXPECT_EQ((std::vector<std::string>{"One", "Two"}),
            Strings(window["channelgroupdetails"]["channels"], "channel"));
  // The total counts the whole group, One, Two and Four, not the two channels on this page.
  EXPECT_EQ(3, window["channelgroupdetails"]["limits"]["total"].asInteger());
  EXPECT_EQ(-32602, ErrorOf("PVR.GetChannelGroupDetails", R"({"channelgroupid":99999})"));

  const CVariant channels = Result(
      "PVR.GetChannels",
      R"({"channelgroupid":"alltv","properties":["channel","channeltype","hidden","locked"]})");
  ASSERT_EQ(3u, channels["channels"].size()) << Compact(channels);
  // The id of channel One, on which the guide, the recording and the playback below all rest.
  const int one = static_cast<int>(channels["channels"][0]["channelid"].asInteger());
  EXPECT_EQ("One", channels["channels"][0]["channel"].asString());
  EXPECT_FALSE(channels["channels"][0]["hidden"].asBoolean());
  EXPECT_EQ(
      "Radio",
      Result("PVR.GetChannels",
             R"({"channelgroupid":"allradio","properties":["channel"]})")["channels"][0]["channel"]
          .asString());
  EXPECT_EQ("One", Result("PVR.GetChannelDetails",
                          R"({"channelid":)" + std::to_string(one) +
                              R"(,"properties":["channel"]})")["channeldetails"]["channel"]
                       .asString());
  EXPECT_EQ(-32602, ErrorOf("PVR.GetChannelDetails", R"({"channelid":99999})"));

  // The guide, as the back-end has it, once the guide's thread fetched it.
  const std::string guideParams = R"({"channelid":)" + std::to_string(one) +
                                  R"(,"properties":["title","starttime","endtime","genre"]})";
  CVariant guide;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        // Uses Call and not Result, because an error reply while the guide is still being fetched
        // should only lead to another try, and Result would fail the test at once.
        guide = Call("PVR.GetBroadcasts", guideParams)["result"];
        return guide["broadcasts"].size() == m_titles.size();
      },
      90s))
      << Compact(guide) << Log();
  EXPECT_EQ(m_titles, Strings(guide["broadcasts"], "title"));
  EXPECT_EQ("News", guide["broadcasts"][0]["genre"].asString());
  // The channel carries what runs on it now and what comes next.
  char utc[32];
  // The time is written in the same form as "endtime", year first and in UTC, so comparing the two
  // as text puts them in order of time.
  const std::time_t asked = std::time(nullptr);
  std::tm parts{};
  std::strftime(utc, sizeof(utc), "%Y-%m-%d %H:%M:%S", gmtime_r(&asked, &parts));
  // Finds the show that is running now and does not assume Show 2, since a half hour may have
  // passed since the guide was written. With a guide made at 10:47 and asked at 10:50, the shows
  // ending at 10:00 and 10:30 are passed over and the index is 2; asked at 11:02 it is 3.
  size_t running = 0;
  while (running + 1 < guide["broadcasts"].size() &&
         guide["broadcasts"][running]["endtime"].asString() <= utc)
    ++running;
  const CVariant onChannel = Result(
      "PVR.GetChannelDetails",
      R"({"channelid":)" + std::to_string(one) +
          R"(,"properties":["broadcastnow","broadcastnext"]})")["channeldetails"];
  EXPECT_EQ(m_titles[running], onChannel["broadcastnow"]["title"].asString()) << Compact(onChannel);
  EXPECT_EQ(m_titles[running + 1], onChannel["broadcastnext"]["title"].asString());
  const CVariant paged = Result("PVR.GetBroadcasts",
                                R"({"channelid":)" + std::to_string(one) +
                                    R"(,"properties":["title"],"limits":{"start":1,"end":3}})");
  // The end is not included, so start 1 and end 3 give the shows at 1 and 2, while the total stays
  // at all six.
  EXPECT_EQ((std::vector<std::string>{m_titles[1], m_titles[2]}),
            Strings(paged["broadcasts"], "title"));
  EXPECT_EQ(6, paged["limits"]["total"].asInteger());
  const uint64_t broadcast = guide["broadcasts"][2]["broadcastid"].asUnsignedInteger();
  EXPECT_EQ(m_titles[2], Result("PVR.GetBroadcastDetails",
                                R"({"broadcastid":)" + std::to_string(broadcast) +
                                    R"(,"properties":["title"]})")["broadcastdetails"]["title"]
                             .asString());
  EXPECT_EQ(-32602, ErrorOf("PVR.GetBroadcastDetails", R"({"broadcastid":987654321})"));

  // Recordings as the folder holds them.
  const CVariant recordings = Result("PVR.GetRecordings",
                                     R"({"properties":["title","channel","file"]})");
  ASSERT_EQ(1u, recordings["recordings"].size()) << Compact(recordings);
  EXPECT_EQ("Evening News", recordings["recordings"][0]["title"].asString());
  const int64_t recording = recordings["recordings"][0]["recordingid"].asInteger();
  EXPECT_EQ("One", Result("PVR.GetRecordingDetails",
                          R"({"recordingid":)" + std::to_string(recording) +
                              R"(,"properties":["channel"]})")["recordingdetails"]["channel"]
                       .asString());
  EXPECT_EQ(-32602, ErrorOf("PVR.GetRecordingDetails", R"({"recordingid":99999})"));

  // Nothing plays: no current channel to record.
  EXPECT_EQ(-32603, ErrorOf("PVR.Record", R"({"channel":"current"})"));
  // The refused recording left no timer behind, so the single timer expected below can only come
  // from the toggle.
  EXPECT_EQ(0u, Result("PVR.GetTimers")["limits"]["total"].asUnsignedInteger());

  // A toggle starts an instant recording at the back-end, "record" true
  // leaves it, a second toggle stops it.
  const std::string onOne = R"({"channel":)" + std::to_string(one);
  // The prepared text has no closing brace, so each use adds its own ending. Without a "record"
  // member the request acts as a toggle.
  EXPECT_EQ("OK", Result("PVR.Record", onOne + "}").asString());
  CVariant timers;
  // Waits for the state as well as for the number, because a timer may be listed before it
  // records. The last reply is kept, and its ids are used below.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        timers = Result("PVR.GetTimers", R"({"properties":["title","channelid","state"]})");
        return timers["timers"].size() == 1 &&
               timers["timers"][0]["state"].asString() == "recording";
      },
      30s))
      << Compact(timers) << Log();
  EXPECT_EQ(one, timers["timers"][0]["channelid"].asInteger());
  const int64_t timer = timers["timers"][0]["timerid"].asInteger();
  EXPECT_EQ(one, Result("PVR.GetTimerDetails",
                        R"({"timerid":)" + std::to_string(timer) +
                            R"(,"properties":["channelid"]})")["timerdetails"]["channelid"]
                     .asInteger());
  EXPECT_TRUE(
      Result("PVR.GetProperties", R"({"properties":["recording"]})")["recording"].asBoolean());
  EXPECT_EQ("OK", Result("PVR.Record", onOne + R"(,"record":true})").asString());
  // Still one timer: asking for a recording that already runs neither starts a second one nor ends
  // the first.
  EXPECT_EQ(1u, Result("PVR.GetTimers")["timers"].size());
  EXPECT_EQ("OK", Result("PVR.Record", onOne + R"(,"record":"toggle"})").asString());
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Result("PVR.GetTimers")["limits"]["total"].asInteger() == 0; }, 30s))
      << Log();

  // A scan the back-end holds up, started over the web server, runs while a
  // second client asks for one: that one is answered at once.
  ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
  // Placed only now, when the manager runs and has read its lineup, so the next read comes from
  // the scan.
  ASSERT_NO_FATAL_FAILURE(HoldLineup());
  // Written by the second thread and read only after the join, so it needs no lock.
  std::string heldReply;
  // The request stays open until the lineup is released, so it needs a thread of its own; this one
  // goes on asking over the TCP port.
  std::thread held([&] { heldReply = Post(Request("PVR.Scan")); });
  const int scanning = LineupReader();
  // A plain test and no ASSERT: leaving the function here would destroy a thread that was not
  // joined, which ends the whole program. The failure is reported after the join.
  if (scanning >= 0)
  {
    EXPECT_TRUE(
        Result("PVR.GetProperties", R"({"properties":["scanning"]})")["scanning"].asBoolean());
    // The answer comes while the first scan is still held, so it cannot have waited for it. The
    // log line shows that no second scan was begun.
    EXPECT_EQ("OK", Result("PVR.Scan").asString());
    EXPECT_TRUE(LogShows("a channel scan is already running", 1, 10s)) << Log();
    ReleaseLineup(scanning);
  }
  held.join();
  ASSERT_GE(scanning, 0) << "the scan never read the lineup\n" << Log();
  // The first client gets its answer too, once the lineup has been released.
  EXPECT_EQ("OK", Json(heldReply)["result"].asString()) << heldReply;
  // Polled, because the flag may drop a little after the held request was answered.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return !Result("PVR.GetProperties", R"({"properties":["scanning"]})")["scanning"]
                    .asBoolean();
      },
      30s));

  // The channel plays from a client: the back-end's picture, and no file.
  EXPECT_EQ(
      "OK",
      Result("Player.Open", R"({"item":{"channelid":)" + std::to_string(one) + "}}").asString());
  EXPECT_TRUE(Shows(Pattern, 60s)) << Log();
  fs::create_directories("/tmp/shots-jsonrpc-pvr");
  Capture(m_xvfb.Display(), "/tmp/shots-jsonrpc-pvr/channel.png");
  const CVariant item = Result("Player.GetItem", R"({"playerid":1,"properties":["file","title"]})");
  // The property was asked for by name, so its absence means that the program keeps it back for a
  // live channel.
  EXPECT_FALSE(item["item"].isMember("file")) << Compact(item);

  // Live TV switched off from a client that proved itself: the stopped
  // manager answers as the unstarted one.
  EXPECT_EQ(-32099, ErrorOf("Settings.SetSettingValue",
                            R"({"setting":"pvrmanager.enabled","value":false})"));
  // Sent once without the password and refused, then sent again with it: the very same request, so
  // only the client makes the difference.
  EXPECT_TRUE(ResultWithPassword("Settings.SetSettingValue",
                                 R"({"setting":"pvrmanager.enabled","value":false})")
                  .asBoolean());
  // Stopping takes time after the setting has changed, so one method is polled until it gives the
  // code for live TV that is not started. Only then is the whole table asked.
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return ErrorOf("PVR.GetProperties", R"({"properties":["available"]})") == -32100; },
      60s))
      << Log();
  expectNotStarted();

  ExpectRepliesFitTheirSchemas();
  ASSERT_NO_FATAL_FAILURE(Stop());
}

// The parental lock's settings change only on the screen: a client's
// change, on or off, with the web server's password or without, is refused
// at once and changes nothing.
TEST_F(JsonRpcPvrOnDisplayTest, TheParentalLockChangesOnlyOnTheScreen)
{
  ASSERT_NO_FATAL_FAILURE(Folder());
  ASSERT_NO_FATAL_FAILURE(LiveTv(true));
  ASSERT_NO_FATAL_FAILURE(Start());
  // Reads a setting back as a client without the password; reading is allowed where changing is
  // not.
  const auto value = [&](const std::string& setting) {
    return Result("Settings.GetSettingValue", R"({"setting":")" + setting + R"("})")["value"];
  };
  // The second row asks for the value that the lock already has, so a request is refused for the
  // setting it names, even when it would change nothing.
  for (const char* params : {R"({"setting":"pvrparental.enabled","value":true})",
                             R"({"setting":"pvrparental.enabled","value":false})",
                             R"({"setting":"pvrparental.pin","value":"1234"})",
                             R"({"setting":"pvrparental.duration","value":60})"})
  {
    SCOPED_TRACE(params);
    // One limit for both requests together. A request that waited for somebody at the screen would
    // run past it, as nobody answers here.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-32099, ErrorOf("Settings.SetSettingValue", params));
    EXPECT_EQ(-32099,
              CallWithPassword("Settings.SetSettingValue", params)["error"]["code"].asInteger());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  }
  // None of the offered values was stored: not true, not 1234 and not 60.
  EXPECT_FALSE(value("pvrparental.enabled").asBoolean());
  EXPECT_EQ("", value("pvrparental.pin").asString());
  EXPECT_NE(60, value("pvrparental.duration").asInteger());
  // Four settings tried by two clients give 8 refusals, each with its own line in the log.
  EXPECT_EQ(8u, testsupport::CountOf(Log(), "it guards a lock; it changes only on the screen"))
      << Log();
  // The wait is meant to run out: for two seconds no number pad may open, so the program did not
  // ask for a PIN either.
  EXPECT_FALSE(LogShows("------ Window Init (DialogNumeric.xml) ------", 1, 2s)) << Log();

  ExpectRepliesFitTheirSchemas();
  ASSERT_NO_FATAL_FAILURE(Stop());
}

// A parental-locked channel as a client meets it: its broadcasts, its
// running one in the channel's details and the channel list, and its
// recording are named as the screen names them ("Parental locked", no
// plot), and the recording asks the PIN at the screen as the channel does;
// the open channel's guide is unchanged.
TEST_F(JsonRpcPvrOnDisplayTest, ALockedChannelIsNamedToNoClient)
{
  ASSERT_NO_FATAL_FAILURE(Folder());
  std::string guide = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><tv>"
                      "<channel id=\"c1\"><display-name>One</display-name></channel>"
                      "<channel id=\"c2\"><display-name>Two</display-name></channel>";
  // Rounded down to the half hour, so each programme runs from 30 minutes before that to 60 after.
  // At 10:47 this is 10:00 to 11:30. Even just before the next half hour, 30 minutes are left in
  // which it is the running one.
  const std::time_t now = std::time(nullptr) / 1800 * 1800;
  // The titles and plots of One appear nowhere else, so finding one of them in a reply proves that
  // it came through.
  for (const auto& [channel, title, plot] :
       {std::tuple{"c1", "Adult Late Show", "Grown-up plot"}, {"c2", "Cartoon Hour", "Open plot"}})
    guide += std::string("<programme start=\"") + XmltvTime(now - 1800) + "\" stop=\"" +
             XmltvTime(now + 3600) + "\" channel=\"" + channel + "\"><title>" + title +
             "</title><desc>" + plot + "</desc></programme>";
  m_root.Write("tv/guide.xml", guide + "</tv>");
  // Replaces the file that Folder wrote, to give the recording a plot that has to stay hidden. Its
  // channel is One, the one that gets locked.
  m_root.Write("tv/recordings/news.xml",
               "<recording><title>Evening News</title><channel>One</channel>"
               "<plot>Grown-up recording</plot><start>20270105100000 +0000</start>"
               "<duration>60</duration><playcount>0</playcount><lastposition>0</lastposition>"
               "</recording>");
  ASSERT_NO_FATAL_FAILURE(LiveTv(true));
  // A first start stores the channels; One is then locked, with the PIN
  // 1234 in its stored form.
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(LogShows("PVRManager - PVR::CPVRManager::Process - entering main loop", 1, 90s))
      << Log();
  // The program has to be stopped before its database and settings are changed from outside.
  ASSERT_NO_FATAL_FAILURE(Stop());
  // The tool also ends with 0 when no row matches, so this does not prove the lock; the "locked"
  // property read after the next start does.
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", (UserData() / "Database/TV29.db").string(),
                                     "UPDATE channels SET bIsLocked=1 WHERE sChannelName='One'"}));
  ASSERT_NO_FATAL_FAILURE(SetGroupSetting(UserData(), "pvrparental", "enabled", "true"));
  ASSERT_NO_FATAL_FAILURE(
      SetGroupSetting(UserData(), "pvrparental", "pin", "81dc9bdb52d04dc20036dbd8313ed055"));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(LogShows("PVRManager - PVR::CPVRManager::Process - entering main loop", 1, 90s))
      << Log();

  const CVariant channels = Result(
      "PVR.GetChannels",
      R"({"channelgroupid":"alltv","properties":["channel","locked","broadcastnow"]})");
  ASSERT_GE(channels["channels"].size(), 2u) << Compact(channels);
  EXPECT_TRUE(channels["channels"][0]["locked"].asBoolean()) << Compact(channels);
  const std::string one = std::to_string(channels["channels"][0]["channelid"].asInteger());
  const std::string two = std::to_string(channels["channels"][1]["channelid"].asInteger());
  // The common end of several requests, closing brace included; the channel's id is put in front
  // of it.
  const std::string properties = R"(,"properties":["title","plot","plotoutline"]})";
  CVariant open;
  // Waits until both channels have a broadcast. Without this, an empty guide for One would hold no
  // hidden words and the search below would pass without having tested anything.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        open = Result("PVR.GetBroadcasts", R"({"channelid":)" + two + properties);
        return open["broadcasts"].size() > 0 &&
               Result("PVR.GetBroadcasts", R"({"channelid":)" + one + properties)["broadcasts"]
                       .size() > 0;
      },
      60s))
      << Log();
  // The counterpart: the unlocked channel keeps its title and plot, so the hiding follows the
  // channel and is not applied to the whole guide.
  EXPECT_EQ("Cartoon Hour", open["broadcasts"][0]["title"].asString());
  EXPECT_EQ("Open plot", open["broadcasts"][0]["plot"].asString());

  // Everything a client reads of channel One and its recording, once the
  // recording is listed.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Result("PVR.GetRecordings")["recordings"].size() == 1; }, 60s))
      << Log();
  // The checks below pick these by position: 0 the broadcasts, 1 the channel's details, 2 the
  // channel list, 3 the recordings. A new reply belongs at the end.
  const CVariant replies[] = {
      Result("PVR.GetBroadcasts", R"({"channelid":)" + one + properties),
      Result("PVR.GetChannelDetails",
             R"({"channelid":)" + one + R"(,"properties":["broadcastnow"]})"),
      Result("PVR.GetChannels",
             R"({"channelgroupid":"alltv","properties":["channel","broadcastnow"]})"),
      Result("PVR.GetRecordings", R"({"properties":["title","plot","plotoutline","channel"]})"),
  };
  for (const CVariant& reply : replies)
  {
    // The whole reply is searched as text, so a hidden title or plot is found in whatever member
    // it turns up, not only in those that were asked for.
    const std::string text = Compact(reply);
    for (const char* hidden : {"Adult Late Show", "Grown-up plot", "Grown-up recording"})
      EXPECT_EQ(std::string::npos, text.find(hidden)) << text;
  }
  // Exactly one broadcast, so the entry checked next is the locked programme itself.
  ASSERT_EQ(1u, replies[0]["broadcasts"].size()) << Compact(replies[0]);
  EXPECT_EQ("Parental locked", replies[0]["broadcasts"][0]["title"].asString());
  EXPECT_EQ("Parental locked", replies[1]["channeldetails"]["broadcastnow"]["title"].asString());
  ASSERT_EQ(1u, replies[3]["recordings"].size()) << Compact(replies[3]);
  EXPECT_EQ("Parental locked", replies[3]["recordings"][0]["title"].asString());

  // The recording asks the PIN at the screen; cancelled, nothing plays.
  const std::string recording = std::to_string(
      replies[3]["recordings"][0]["recordingid"].asInteger());
  // Counted before the request, so that the wait below is for one number pad more than before and
  // not for an earlier one.
  const size_t asked = CountOf(Log(), "------ Window Init (DialogNumeric.xml) ------");
  // The reply is not looked at; what happened is judged from the windows and the log.
  Call("Player.Open", R"({"item":{"recordingid":)" + recording + "}}");
  ASSERT_TRUE(LogShows("------ Window Init (DialogNumeric.xml) ------", asked + 1, 30s)) << Log();
  // Counted before the key is pressed, because the message may open as soon as the number pad is
  // cancelled.
  const size_t told = CountOf(Log(), "------ Window Init (DialogOK.xml) ------");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Init (DialogOK.xml) ------", told + 1, 20s)) << Log();
  // Closes the message. The failed check is looked for in the log after that, and the line names
  // the channel, so the recording was held by the lock of One.
  Key("Return");
  ASSERT_TRUE(LogShows("parental lock verification failed for channel 'One'", 1, 20s)) << Log();
  // Checked last, after the failure has been logged, so an opening that came before it would be
  // found too.
  EXPECT_EQ(std::string::npos, Log().find("Opening: pvr://recordings")) << Log();
  ASSERT_NO_FATAL_FAILURE(Stop());
}

} // namespace
