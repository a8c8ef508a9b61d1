// The built program changing its settings, switching profiles and powering
// off at a client's request: a python3 client on the TCP port, the screen
// under Xvfb, the login manager a stand-in on a private system bus, and the
// files the program leaves read back with xmllint.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/SettledScreen.h"
#include "application/test/WebPasswordClient.h"
#include "core/MD5.h"
#include "core/Variant.h"
#include "database/test/SqliteTool.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "testsupport/FakeLoginManager.h"
#include "testsupport/JsonRpcPort.h"

#include <cctype>
#include <csignal>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

// The folder is fixed and outside the test's own root, and the tests share it, so each name passed
// to Settled has to differ from those in the other tests.
const fs::path Shots = "/tmp/shots-rpcsettings";

using apptest::Compact;
using apptest::Json;
using apptest::Request;

// SetUp prepares the user data, both ports, the bus and the login manager, but leaves the program
// stopped, so that a test can still add files such as profiles.xml before it calls StartOnHome.
// From then on Calls and Call carry the requests and keep the replies in m_replies, which
// ExpectRepliesFitTheirSchemas checks near the end of a test. That check asks the program itself
// for its schemas, so it has to run before the shutdown or the signal that ends the program.
class JsonRpcSettingsOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    // A skip or a fatal failure in the base class only returns from the base SetUp, so it has to
    // be tested here or the preparation would carry on regardless.
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : {"xmllint", "dbus-daemon"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    // Settings, the power and the texture cache are a client's that proved
    // itself: over the web server with its password, opened after a first
    // start.
    ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                      std::chrono::seconds(60)));
    // The web server's settings go in only after the first start has exited with 0, and before
    // StartOnHome, which waits for the log line of that server.
    m_web = testsupport::FreeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), apptest::WebServerWithPassword(m_web)));
    fs::create_directories(Shots);
    ASSERT_TRUE(m_bus.Start());
    // The two answers differ on purpose: "yes" has to turn into canshutdown true, and "na",
    // logind's word for not available, into canreboot false. Two equal answers could not show that
    // each property follows its own question.
    m_logind.answers["CanPowerOff"] = "yes";
    m_logind.answers["CanReboot"] = "na";
    // The bus has to be up first, since its address exists only then.
    ASSERT_TRUE(m_logind.Start(m_bus.Address()));
  }

  // The program on Home, on the test's system bus.
  void StartOnHome(std::optional<CRunning>& program)
  {
    std::vector<std::string> command = Command({"--debug"}, m_xvfb.Display());
    // The position depends on the order in which Command lays out its words, so a change there has
    // to be matched here. The address comes from m_bus, which SetUp has started by now.
    command.insert(command.begin() + 2, "DBUS_SYSTEM_BUS_ADDRESS=" + m_bus.Address());
    // The caller owns the optional, so the program outlives this function and runs for the rest of
    // the test body.
    program.emplace(command);
    ASSERT_TRUE(program->Started());
    // Home alone is not enough: the tests go on to call the TCP port and to use the web server's
    // password, so each of these is waited for before the first request.
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
    ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
  }

  // Replies come back in the order of the requests, and the tests index them by that order. Each
  // reply is also appended to m_replies for the schema check, including those a test expects to be
  // errors.
  std::vector<CVariant> Calls(const std::vector<std::string>& requests)
  {
    return apptest::CallsKeepingReplies(m_port, requests, m_root.Path("requests.json"), m_replies);
  }
  CVariant Call(const std::string& method, const std::string& params = "{}")
  {
    return Calls({Request(method, params)}).front();
  }
  // The request as a client with the web server's password sends it.
  std::string WithPassword(const std::string& request) const
  {
    return apptest::WithPassword(request, m_web);
  }
  static int64_t Code(const CVariant& reply) { return reply["error"]["code"].asInteger(); }

  // The introspection goes through Call as well, so its own reply lands last in m_replies. It is
  // taken off again, which leaves just the replies the test asked for to be held against the
  // schemas.
  void ExpectRepliesFitTheirSchemas()
  {
    const CVariant introspect = Call("JSONRPC.Introspect");
    m_replies.pop_back();
    apptest::ExpectRepliesFitTheirSchemas(introspect["result"], m_replies, m_root.Path("run.json"));
  }

  CScreen Settled(const std::string& name)
  {
    return SettledScreen(m_xvfb.Display(), m_root / "settle.png", Shots / (name + ".png"));
  }

  // Gives the value as text without its trailing newlines. For "10\n" the last other character is
  // at index 1, so two characters are kept: "10". With no output the search gives npos, npos + 1
  // wraps to 0, and the result is an empty string. The tool's exit status is not looked at, so a
  // failure shows up in the caller's comparison.
  std::string XPath(const fs::path& file, const std::string& expression)
  {
    std::string out;
    testsupport::RunToolForOutput({"xmllint", "--xpath", expression, file.string()}, out, true);
    return out.substr(0, out.find_last_not_of('\n') + 1);
  }

  // Whether the current profile becomes the named one: the server goes down
  // and up again around a switch, and a refused connection only means later.
  bool CurrentProfileBecomes(const std::string& name)
  {
    // A separate script does the asking because here a failed connection is an expected outcome. A
    // refused connection, a timeout or an incomplete reply raises an exception, python3 exits with
    // a non-zero status, and the attempt counts as "not yet". These replies do not enter
    // m_replies.
    const std::string probe =
        "import json,socket\n"
        "s=socket.create_connection(('127.0.0.1'," +
        std::to_string(m_port) +
        "),timeout=5)\n"
        "s.sendall(b'{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"Profiles.GetCurrentProfile\"}')\n"
        "print(json.loads(s.recv(65536))['result']['label'])\n";
    return testsupport::Eventually(
        [&] {
          // A fresh string for each attempt, so that output from an earlier one cannot mix in. The
          // newline in the comparison is the one print adds.
          std::string out;
          return testsupport::RunToolForOutput({"/usr/bin/python3", "-c", probe}, out, true) == 0 &&
                 out == name + "\n";
        },
        60s);
  }

  // The JSON-RPC port over TCP; requests sent here without WithPassword are those of a client that
  // proved nothing.
  int m_port = 0;
  // The web server's port, which WithPassword needs.
  int m_web = 0;
  std::vector<CVariant> m_replies;
  // Members are destroyed in reverse order, so the login manager goes before the bus it is
  // connected to. Swapping the two would take the bus away first.
  testsupport::CPrivateSystemBus m_bus;
  testsupport::CFakeLoginManager m_logind;
};

} // namespace

// The zoom a client sets is drawn, kept and written; the power answers are
// the login manager's; a shutdown answers first, stops the program in order
// and only then reaches the login manager.
TEST_F(JsonRpcSettingsOnDisplayTest, AClientZoomsTheSkinAndPowersOff)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  // The picture to compare with has to be taken before the zoom changes.
  const CScreen home = Settled("home");

  const std::vector<CVariant> tree = Calls({
      Request("Settings.GetSections", R"({"level":"basic"})"),
      Request("Settings.GetSections", R"({"level":"expert","properties":["categories"]})"),
      Request("Settings.GetSettings",
              R"({"level":"expert","filter":{"section":"appearance","category":"lookandfeel"}})"),
  });
  // Strictly fewer sections at the basic level shows that the level really filters; equal counts
  // would pass a server that ignores it.
  EXPECT_LT(tree[0]["result"]["sections"].size(), tree[1]["result"]["sections"].size())
      << Compact(tree[0]) << Compact(tree[1]);
  bool listed = false;
  for (auto it = tree[2]["result"]["settings"].arrayBegin();
       it != tree[2]["result"]["settings"].arrayEnd(); ++it)
    listed = listed || (*it)["id"].asString() == "lookandfeel.skinzoom";
  EXPECT_TRUE(listed) << Compact(tree[2]);

  // One request text is sent twice, first bare and then with the password, so the proof is the
  // sole difference between the refusal and the success.
  const std::string zoom = Request("Settings.SetSettingValue",
                                   R"({"setting":"lookandfeel.skinzoom","value":10})");
  EXPECT_EQ(-32099, Code(Calls({zoom}).front()));
  EXPECT_TRUE(Calls({WithPassword(zoom)}).front()["result"].asBoolean());
  EXPECT_TRUE(Shows([&](const CScreen& screen) { return Difference(screen, home) > 0.01; }, 20s));
  Settled("zoomed");
  // The order matters: the value is read back after both bad writes, so the 10 shows that neither
  // of them took effect. Reading needs no password, unlike writing.
  const std::vector<CVariant> values = Calls({
      WithPassword(
          Request("Settings.SetSettingValue", R"({"setting":"lookandfeel.skinzoom","value":50})")),
      WithPassword(
          Request("Settings.SetSettingValue", R"({"setting":"lookandfeel.skinzoom","value":"5"})")),
      Request("Settings.GetSettingValue", R"({"setting":"lookandfeel.skinzoom"})"),
      Request("Settings.GetSettingValue", R"({"setting":"no.such.setting"})"),
  });
  // 50 is a whole number and passes the parameter check, so the setting itself turns it down with
  // a plain false. The text "5" has the wrong type and gets -32602, the JSON-RPC code for invalid
  // params.
  EXPECT_FALSE(values[0]["result"].asBoolean()) << Compact(values[0]);
  EXPECT_EQ(-32602, Code(values[1]));
  EXPECT_EQ(10, values[2]["result"]["value"].asInteger()) << Compact(values[2]);
  EXPECT_EQ(-32602, Code(values[3]));
  EXPECT_TRUE(LogShows("CSettingsManager: requested setting (no.such.setting) was not found."))
      << Log();

  const std::vector<CVariant> power = Calls({
      WithPassword(
          Request("System.GetProperties", R"({"properties":["canshutdown","canreboot"]})")),
      WithPassword(Request("System.Reboot", "{}")),
      // A client that proved nothing may not power the machine.
      Request("System.GetProperties", R"({"properties":["canshutdown","canreboot"]})"),
      Request("System.Shutdown", "{}"),
  });
  // The whole text is compared, so the order of members counts: canreboot comes first here
  // although the request names canshutdown first.
  EXPECT_EQ(R"({"canreboot":false,"canshutdown":true})", Compact(power[0]["result"]));
  // With the password, a reboot fails for another reason than a missing proof, hence -32100 here
  // and -32099 for the bare shutdown below.
  EXPECT_EQ(-32100, Code(power[1]));
  EXPECT_EQ(R"({"canreboot":false,"canshutdown":false})", Compact(power[2]["result"]));
  EXPECT_EQ(-32099, Code(power[3]));
  // Checked before the real shutdown, so the single PowerOff found later can come only from that
  // one.
  EXPECT_TRUE(m_logind.Actions().empty());
  ExpectRepliesFitTheirSchemas();

  EXPECT_EQ("OK", Calls({WithPassword(Request("System.Shutdown"))}).front()["result"].asString());
  // The wait comes before the actions and the settings file are read, since both are complete only
  // once the program has ended. The status 64 also tells this end from the 0 that the other tests
  // expect after SIGTERM.
  EXPECT_EQ(std::optional<int>(64), program->Wait(60s)) << Log();
  EXPECT_EQ(std::vector<std::string>{"PowerOff"}, m_logind.Actions());
  EXPECT_TRUE(LogShows("NOTICE: Saving settings")) << Log();
  EXPECT_EQ("10", XPath(UserData() / "guisettings.xml", "string(/settings/lookandfeel/skinzoom)"));
}

// A switch to a profile named in other letter case, and to a locked one
// behind each form of its code; the program reloads for the profile.
TEST_F(JsonRpcSettingsOnDisplayTest, AClientSwitchesProfiles)
{
  const std::string digest = CMD5::GetMD5("open sesame");
  // The profile keeps the digest as GetMD5 gives it, while the client sends it in small letters,
  // so the match may not depend on the case of the hex digits. The cast to unsigned char is needed
  // because tolower is undefined for negative values.
  std::string lowered = digest;
  for (char& c : lowered)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // This has to be in place before the program starts. With lastloaded at 0 it comes up as "Master
  // user", and the five entries are the total that the listing has to report.
  testsupport::WriteFile(
      UserData() / "profiles.xml",
      "<profiles><lastloaded>0</lastloaded><useloginscreen>false</useloginscreen>"
      "<profile><id>0</id><name>Master user</name><directory>special://masterprofile/"
      "</directory></profile>"
      "<profile><id>1</id><name>Kids</name><directory>profiles/kids/</directory></profile>"
      "<profile><id>2</id><name>Locked</name><directory>profiles/locked/</directory>"
      "<lockmode>1</lockmode><lockcode>" +
          digest +
          "</lockcode></profile>"
          "<profile><id>3</id><name>Gone</name><directory>profiles/gone/</directory></profile>"
          "<profile><id>4</id><name>Odd</name><directory>profiles/odd/</directory></profile>"
          "</profiles>");
  // Gone's folder is missing; Odd's settings file is a folder.
  fs::create_directories(UserData() / "profiles/odd/guisettings.xml");
  // Each profile reads its own advanced settings: the same port for all.
  for (const char* folder : {"profiles/kids", "profiles/locked"})
  {
    fs::create_directories(UserData() / folder);
    fs::copy_file(UserData() / "advancedsettings.xml",
                  UserData() / folder / "advancedsettings.xml");
  }
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  const CScreen master = Settled("profile-master");
  // The master's file as the program wrote it, with the kids' own zoom.
  std::string settings = ReadFile(UserData() / "guisettings.xml");
  // The opening tag is searched without its closing bracket so that attributes do not matter.
  // Everything up to the closing tag is replaced: <skinzoom a="b">0</skinzoom> becomes
  // <skinzoom>-10</skinzoom>. If the opening tag is absent, from is npos, the second search gives
  // npos too, and the one assertion covers both cases.
  const size_t from = settings.find("<skinzoom");
  const size_t to = settings.find("</skinzoom>", from);
  ASSERT_NE(std::string::npos, to) << settings;
  settings.replace(from, to - from, "<skinzoom>-10");
  // Written after the start, because the text comes from the master's file, and before the switch
  // to Kids that reads it.
  testsupport::WriteFile(UserData() / "profiles/kids/guisettings.xml", settings);

  // The limit cuts the list to two profiles, while the total still counts all five.
  const CVariant listed = Call("Profiles.GetProfiles",
                               R"({"properties":["lockmode","thumbnail"],"limits":{"end":2}})");
  EXPECT_EQ(5, listed["result"]["limits"]["total"].asInteger()) << Compact(listed);
  EXPECT_EQ(2u, listed["result"]["profiles"].size()) << Compact(listed);
  EXPECT_EQ("Master user", Call("Profiles.GetCurrentProfile")["result"]["label"].asString());

  EXPECT_EQ("OK", Call("Profiles.LoadProfile", R"({"profile":"KIDS"})")["result"].asString());
  ASSERT_TRUE(
      LogShows("special://profile/ is mapped to: special://masterprofile/profiles/kids/", 1, 60s))
      << Log();
  // The log line comes while the switch is under way and the server may still be down, so the next
  // Call has to wait until the port answers for the new profile.
  ASSERT_TRUE(CurrentProfileBecomes("Kids")) << Log();
  EXPECT_EQ(-10, Call("Settings.GetSettingValue",
                      R"({"setting":"lookandfeel.skinzoom"})")["result"]["value"]
                     .asInteger());
  EXPECT_GT(Difference(Settled("profile-kids"), master), 0.01);

  // In turn: no code and no prompt allowed, the plain code declared as an md5 digest, and a name
  // that no profile has. All three are refused as invalid params.
  const std::vector<CVariant> refused = Calls({
      Request("Profiles.LoadProfile", R"({"profile":"Locked","prompt":false})"),
      Request("Profiles.LoadProfile",
              R"({"profile":"Locked","password":{"value":"open sesame","encryption":"md5"}})"),
      Request("Profiles.LoadProfile", R"({"profile":"nobody"})"),
  });
  for (const CVariant& reply : refused)
    EXPECT_EQ(-32602, Code(reply)) << Compact(reply);
  // Profiles that cannot load answer why, and the program stays where it
  // is, without a failed switch.
  for (const auto& [name, reason] : {std::pair{"Gone", "The profile's folder is missing"},
                                     std::pair{"Odd", "The profile's settings file is a folder"}})
  {
    const CVariant reply = Call("Profiles.LoadProfile",
                                R"({"profile":")" + std::string(name) + R"("})");
    EXPECT_EQ(-32602, Code(reply)) << Compact(reply);
    EXPECT_EQ(reason, reply["error"]["data"]["message"].asString()) << Compact(reply);
  }
  // A switch that should not happen gives nothing to wait for, so a wrongly started one gets a
  // second to show itself before the profile and the log are checked.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ("Kids", Call("Profiles.GetCurrentProfile")["result"]["label"].asString());
  EXPECT_EQ(std::string::npos, Log().find("unable to load settings")) << Log();
  EXPECT_EQ("OK", Call("Profiles.LoadProfile", R"({"profile":"Locked","password":{"value":")" +
                                                   lowered + R"(","encryption":"md5"}})")["result"]
                      .asString());
  ASSERT_TRUE(
      LogShows("special://profile/ is mapped to: special://masterprofile/profiles/locked/", 1, 60s))
      << Log();
  ASSERT_TRUE(CurrentProfileBecomes("Locked")) << Log();
  // The code never reaches the log.
  EXPECT_EQ(std::string::npos, Log().find("open sesame"));
  EXPECT_EQ(std::string::npos, Log().find(lowered));
  ExpectRepliesFitTheirSchemas();

  // SIGTERM asks for an orderly end, and the status 0 shows that the program closed normally after
  // its reloads.
  ASSERT_EQ(0, kill(program->Pid(), SIGTERM));
  EXPECT_EQ(std::optional<int>(0), program->Wait(60s)) << Log();
}

// The textures of pictures the program has shown: listed as sqlite3 reads
// them, found by either form of their URL, and forgotten with their files;
// a row edited to name a file outside the thumbnails folder deletes no file.
TEST_F(JsonRpcSettingsOnDisplayTest, AClientListsAndForgetsShownTextures)
{
  const fs::path shots = m_root / "shots";
  fs::create_directories(shots);
  // Three plain pictures of different colours give three textures, enough to remove one normally,
  // one without its file and one with an edited path.
  for (const char* colour : {"red", "lime", "blue"})
    ASSERT_EQ(0,
              testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                    std::string("color=c=") + colour + ":s=320x240", "-frames:v",
                                    "1", "-y", (shots / (std::string(colour) + ".png")).string()},
                                   "", "", false, 60s));
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><pictures><source><name>Shots</name><path pathversion=\"1\">" +
                             shots.string() + "/</path></source></pictures></sources>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  const std::string database = (UserData() / "Database/Textures13.db").string();
  // Queries the database afresh at each call, so that counts can be compared before and after a
  // removal. The columns are used by index below: 0 id, 1 url, 2 cachedurl, 3 width, 4 height, 5
  // usecount. The join drops textures that have no row of size 1, and the order by id is the one
  // the replies are compared in.
  const auto rows = [&] {
    return dbtest::Sqlite3Rows(database,
                               "SELECT texture.id, url, cachedurl, width, height, usecount FROM "
                               "texture JOIN sizes ON texture.id=sizes.idtexture AND sizes.size=1 "
                               "ORDER BY texture.id");
  };

  EXPECT_EQ("OK", Call("GUI.ActivateWindow", R"({"window":"pictures","parameters":[")" +
                                                 shots.string() + "/\"]}")["result"]
                      .asString());
  ASSERT_TRUE(testsupport::Eventually([&] { return rows().size() >= 3; }, 60s)) << Log();
  // The snapshot in stored is taken once the screen has settled, since the use counts and rows are
  // then compared with what the program answers.
  Settled("pictures");
  const auto stored = rows();

  const std::vector<CVariant> listed = Calls({
      Request("Textures.GetTextures", "{}"),
      Request("Textures.GetTextures", R"({"properties":["url","cachedurl","sizes"]})"),
  });
  // Fatal on a mismatch, because the loop below indexes the reply by the rows of the database.
  ASSERT_EQ(stored.size(), listed[0]["result"]["textures"].size()) << Compact(listed[0]);
  EXPECT_EQ(R"({"textureid":)" + stored[0][0] + "}", Compact(listed[0]["result"]["textures"][0]));
  for (unsigned i = 0; i < stored.size(); ++i)
  {
    const CVariant& texture = listed[1]["result"]["textures"][i];
    SCOPED_TRACE(Compact(texture));
    EXPECT_EQ(stored[i][0], texture["textureid"].asString());
    // The database holds the bare URL and the reply gives the wrapped form, so the stored one is
    // wrapped before comparing. The other values are compared as text because sqlite3 prints text.
    EXPECT_EQ(CImageUrlUtils::GetWrappedImageURL(stored[i][1]), texture["url"].asString());
    EXPECT_EQ(stored[i][2], texture["cachedurl"].asString());
    EXPECT_EQ(stored[i][3], texture["sizes"][0]["width"].asString());
    EXPECT_EQ(stored[i][4], texture["sizes"][0]["height"].asString());
    EXPECT_EQ(stored[i][5], texture["sizes"][0]["usecount"].asString());
  }

  // Either form of a URL, and either of two rules.
  const auto rule = [](const std::string& value) {
    // Building the rule as a variant leaves the quoting of the URL to the JSON writer; the
    // finished object can then be spliced into a request as it is.
    CVariant object;
    object["field"] = "url";
    object["operator"] = "is";
    object["value"] = value;
    return Compact(object);
  };
  // The first two requests name the same texture by its bare and its wrapped URL and have to give
  // equal results. The third joins two rules with "or" and skips the middle texture; the last
  // filters on a field that is refused.
  const std::vector<CVariant> found = Calls({
      Request("Textures.GetTextures", R"({"filter":)" + rule(stored[1][1]) + "}"),
      Request("Textures.GetTextures",
              R"({"filter":)" + rule(CImageUrlUtils::GetWrappedImageURL(stored[1][1])) + "}"),
      Request("Textures.GetTextures",
              R"({"filter":{"or":[)" + rule(stored[0][1]) + "," + rule(stored[2][1]) + "]}}"),
      Request("Textures.GetTextures",
              R"({"filter":{"field":"title","operator":"is","value":"x"}})"),
  });
  EXPECT_EQ(R"([{"textureid":)" + stored[1][0] + "}]", Compact(found[0]["result"]["textures"]));
  EXPECT_EQ(Compact(found[0]["result"]), Compact(found[1]["result"]));
  EXPECT_EQ(R"([{"textureid":)" + stored[0][0] + R"(},{"textureid":)" + stored[2][0] + "}]",
            Compact(found[2]["result"]["textures"]));
  EXPECT_EQ(-32602, Code(found[3]));

  // The row and its file go; the same id again is refused.
  const fs::path cached = UserData() / "Thumbnails" / stored[0][2];
  // Without this the later check that the file is gone would also pass if it had never been there.
  ASSERT_TRUE(fs::exists(cached));
  const std::string remove0 = WithPassword(
      Request("Textures.RemoveTexture", R"({"textureid":)" + stored[0][0] + "}"));
  const std::vector<CVariant> removed = Calls({remove0, remove0});
  EXPECT_EQ("OK", removed[0]["result"].asString()) << Compact(removed[0]);
  EXPECT_EQ(-32602, Code(removed[1]));
  EXPECT_FALSE(fs::exists(cached));
  EXPECT_EQ(stored.size() - 1, rows().size());

  // A row whose file is gone, and one edited to lead outside the folder.
  fs::remove(UserData() / "Thumbnails" / stored[1][2]);
  dbtest::Sqlite3(database,
                  "UPDATE texture SET cachedurl='../../guisettings.xml' WHERE id=" + stored[2][0]);
  // Thumbnails/.. is the user data folder and the second .. its parent, so the edited row points
  // at guisettings.xml one level above the user data. A file is put there so that a deletion would
  // be noticed.
  const fs::path outside = (UserData() / "Thumbnails/../../guisettings.xml").lexically_normal();
  testsupport::WriteFile(outside, "<settings/>");
  const std::vector<CVariant> more = Calls({
      WithPassword(Request("Textures.RemoveTexture", R"({"textureid":)" + stored[1][0] + "}")),
      WithPassword(Request("Textures.RemoveTexture", R"({"textureid":)" + stored[2][0] + "}")),
  });
  EXPECT_EQ("OK", more[0]["result"].asString()) << Compact(more[0]);
  EXPECT_EQ("OK", more[1]["result"].asString()) << Compact(more[1]);
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(UserData() / "guisettings.xml"));
  // One row went with the first removal and two with these, so the row goes even when its file is
  // missing or lies outside the folder.
  EXPECT_EQ(stored.size() - 3, rows().size());
  ExpectRepliesFitTheirSchemas();

  ASSERT_EQ(0, kill(program->Pid(), SIGTERM));
  EXPECT_EQ(std::optional<int>(0), program->Wait(60s)) << Log();
}
