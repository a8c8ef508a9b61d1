// The built program browsing its sources for a JSON-RPC client: media made
// by ffmpeg and exiftool in a private home, requests over the TCP port from
// a python3 client, a favourite added and seen in the favourites dialog.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "core/Variant.h"
#include "testsupport/ServerProcess.h"

#include <csignal>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

using apptest::Compact;
using apptest::Json;

class JsonRpcFilesOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : {"exiftool", "xmllint", "zip"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    MakeMedia();
    m_port = testsupport::FreeLoopbackPort();
    const std::string media = m_root.Path("media") + "/";
    const auto source = [](const std::string& name, const std::string& path,
                           const std::string& extra) {
      return "<source><name>" + name + "</name><path pathversion=\"1\">" + path + "</path>" +
             extra + "</source>";
    };
    fs::create_directories(UserData());
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><jsonrpc><tcpport>" + std::to_string(m_port) +
                               "</tcpport></jsonrpc></advancedsettings>");
    testsupport::WriteFile(
        UserData() / "sources.xml",
        "<sources><video>" + source("Media", media, "") +
            source("Locked", m_root.Path("locked") + "/",
                   "<lockmode>1</lockmode><lockcode>1</lockcode>") +
            source("Nas", "smb://someone:hunter2@nas/films/", "") + "</video><music>" +
            source("Media", media, "") + "</music><pictures>" + source("Media", media, "") +
            "</pictures><files>" + source("Media", media, "") + "</files></sources>");
    testsupport::WriteFile(
        UserData() / "favourites.xml",
        "<favourites>"
        "<favourite name=\"Pictures\">ActivateWindow(10002)</favourite>"
        "<favourite name=\"Clip\">PlayMedia(&quot;" +
            media +
            "clip.mp4&quot;)</favourite>"
            "<favourite name=\"Hello\">RunScript(&quot;script.hello&quot;)</favourite>"
            "<favourite name=\"Bare\">Quit</favourite>"
            "</favourites>");
  }

  void Tool(const std::vector<std::string>& command)
  {
    ASSERT_EQ(0, testsupport::RunTool(command, "", "", false, 60s)) << command.front();
  }

  void MakeMedia()
  {
    const std::string media = m_root.Path("media");
    fs::create_directories(media + "/nested/deeper");
    fs::create_directories(media + "/empty");
    fs::create_directories(m_root.Path("locked"));
    Tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=64x48:d=1", "-f", "lavfi",
          "-i", "sine=duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-shortest", "-y",
          media + "/clip.mp4"});
    Tool({"ffmpeg", "-v", "error", "-i", media + "/clip.mp4", "-c", "copy", "-y",
          media + "/nested/clip.mkv"});
    Tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=1", "-y",
          media + "/nested/deeper/tone.flac"});
    fs::copy_file(media + "/clip.mp4", media + "/" + m_oddName);
    Tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=blue:s=32x32", "-frames:v", "1",
          "-y", media + "/photo.jpg"});
    Tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=lime:s=32x32", "-frames:v", "1",
          "-y", media + "/drawing.png"});
    Tool({"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2020:05:06 07:08:09",
          "-Model=TestCam", media + "/photo.jpg"});
    Tool(
        {"zip", "-q", "-j", media + "/pictures.zip", media + "/photo.jpg", media + "/drawing.png"});
  }

  // The replies to the requests, in order, each also kept for the schema
  // check.
  std::vector<CVariant> Calls(const std::vector<std::string>& requests)
  {
    const CVariant replies = apptest::RunJsonRpcClient("calls", m_port, requests,
                                                       m_root.Path("requests.json"));
    std::vector<CVariant> parsed;
    for (size_t i = 0; i < requests.size(); ++i)
    {
      const std::string text = replies[static_cast<unsigned>(i)].asString();
      const CVariant request = Json(requests[i]);
      parsed.push_back(Json(text));
      CVariant entry;
      entry["method"] = request["method"];
      entry["reply"] = text;
      m_replies.push_back(entry);
    }
    return parsed;
  }

  static std::string Request(const std::string& method, const std::string& params)
  {
    return R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" + params + "}";
  }

  void ExpectRepliesFitTheirSchemas()
  {
    const CVariant introspect =
        Calls({R"({"jsonrpc":"2.0","id":1,"method":"JSONRPC.Introspect"})"}).front();
    m_replies.pop_back();
    apptest::ExpectRepliesFitTheirSchemas(introspect["result"], m_replies, m_root.Path("run.json"));
  }

  std::string XPath(const std::string& expression)
  {
    std::string out;
    testsupport::RunToolForOutput(
        {"xmllint", "--xpath", expression, (UserData() / "favourites.xml").string()}, out, true);
    while (!out.empty() && out.back() == '\n')
      out.pop_back();
    return out;
  }

  bool Listening() const { return apptest::JsonRpcPortListening(m_port); }

  // The program on Home, its TCP door listening.
  void Start(std::optional<CRunning>& program)
  {
    program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(Listening()) << Log();
  }

  const std::string m_oddName = "a b & c #1 \xc3\xa9t\xc3\xa9.mp4";
  int m_port = 0;
  std::vector<CVariant> m_replies;
};

} // namespace

TEST_F(JsonRpcFilesOnDisplayTest, ClientsBrowseTheSourcesAndAddAFavourite)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program));

  const std::string media = m_root.Path("media") + "/";
  const std::string properties =
      R"(["title","size","mimetype","thumbnail","art","lastmodified","file"])";
  const std::vector<CVariant> replies = Calls({
      Request("Files.GetSources", R"({"media":"video"})"),
      Request("Files.GetDirectory", R"({"directory":")" + media +
                                        R"(","media":"video",)"
                                        R"("properties":)" +
                                        properties + R"(,"sort":{"method":"file"}})"),
      Request("Files.GetDirectory", R"({"directory":")" + media +
                                        R"(","media":"pictures",)"
                                        R"("properties":["file"],"sort":{"method":"file"}})"),
      Request("Files.GetDirectory", R"({"directory":")" + media + R"(empty/"})"),
      Request("Files.GetFileDetails",
              R"({"file":")" + media + m_oddName + R"(","properties":["size","mimetype"]})"),
      Request("Files.GetDirectory", R"({"directory":")" + media + R"(../"})"),
      Request("Files.GetDirectory", R"({"directory":"file:///etc/"})"),
      Request("Files.PrepareDownload", R"({"path":")" + media + R"(clip.mp4"})"),
      Request("Favourites.GetFavourites", R"({"properties":["window","path"]})"),
  });
  ASSERT_EQ(9u, replies.size());
  // An empty folder has no items, so no "files", which the description
  // calls required: that reply stays out of the schema check.
  m_replies.erase(m_replies.begin() + 3);

  const CVariant& sources = replies[0]["result"]["sources"];
  ASSERT_EQ(2u, sources.size()) << Compact(replies[0]);
  EXPECT_EQ(media, sources[0u]["file"].asString());
  EXPECT_EQ("smb://nas/films/", sources[1u]["file"].asString());
  EXPECT_EQ(Log().find("hunter2"), std::string::npos);

  std::vector<std::string> videos;
  const CVariant& files = replies[1]["result"]["files"];
  for (auto it = files.arrayBegin(); it != files.arrayEnd(); ++it)
  {
    videos.push_back((*it)["label"].asString() + ":" + (*it)["filetype"].asString());
    EXPECT_TRUE((*it)["art"].type() == CVariant::VariantTypeObject) << Compact(*it);
    EXPECT_TRUE((*it).isMember("thumbnail")) << Compact(*it);
  }
  EXPECT_EQ((std::vector<std::string>{m_oddName + ":file", "clip.mp4:file", "empty:directory",
                                      "nested:directory"}),
            videos)
      << Compact(replies[1]);
  EXPECT_EQ(media + m_oddName, files[0u]["file"].asString());

  std::vector<std::string> pictures;
  const CVariant& listed = replies[2]["result"]["files"];
  for (auto it = listed.arrayBegin(); it != listed.arrayEnd(); ++it)
    pictures.push_back((*it)["label"].asString());
  EXPECT_EQ(
      (std::vector<std::string>{"drawing.png", "empty", "nested", "photo.jpg", "pictures.zip"}),
      pictures)
      << Compact(replies[2]);

  EXPECT_EQ(R"({"limits":{"end":0,"start":0,"total":0}})", Compact(replies[3]["result"]));
  EXPECT_EQ("file", replies[4]["result"]["filedetails"]["filetype"].asString())
      << Compact(replies[4]);
  EXPECT_EQ(media + m_oddName, replies[4]["result"]["filedetails"]["file"].asString());
  for (size_t refused : {5u, 6u})
    EXPECT_EQ(-32602, replies[refused]["error"]["code"].asInteger()) << Compact(replies[refused]);
  // The TCP transport offers no download.
  EXPECT_EQ(-32601, replies[7]["error"]["code"].asInteger()) << Compact(replies[7]);
  EXPECT_EQ(R"([{"title":"Pictures","type":"window","window":"pictures"},)"
            R"({"path":")" +
                media +
                R"(clip.mp4","title":"Clip","type":"media"},)"
                R"({"path":"script.hello","title":"Hello","type":"script"}])",
            Compact(replies[8]["result"]["favourites"]));

  // A window favourite added, then seen in the favourites dialog.
  const std::string add = Request("Favourites.AddFavourite",
                                  R"({"title":"Browse my media","type":"window",)"
                                  R"("window":"videos","windowparameter":")" +
                                      media + R"("})");
  const std::vector<CVariant> added = Calls(
      {add, Request("Favourites.AddFavourite",
                    R"({"title":"X","type":"window","window":"nosuchwindow"})")});
  EXPECT_EQ("OK", added[0]["result"].asString()) << Compact(added[0]);
  EXPECT_EQ(-32602, added[1]["error"]["code"].asInteger());
  EXPECT_EQ("ActivateWindow(10025,\"" + media + "\",return)",
            XPath("string(//favourite[@name='Browse my media'])"));
  EXPECT_EQ("5", XPath("count(//favourite)"));

  ASSERT_TRUE(FindWindow());
  for (int i = 0; i < 6; ++i)
    Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogFavourites.xml) ------", 1, 20s)) << Log();
  // The fifth row, the added favourite's label: light text where four
  // favourites leave the list empty.
  EXPECT_TRUE(Shows(
      [](const CScreen& screen) {
        for (double y = 0.59; y < 0.64; y += 0.005)
          for (double x = 0.32; x < 0.47; x += 0.005)
          {
            const Rgb p = screen.At(x, y);
            if (p[0] > 150 && p[1] > 150 && p[2] > 150)
              return true;
          }
        return false;
      },
      10s));
  const fs::path shots = "/tmp/shots-rpcfiles";
  fs::create_directories(shots);
  Capture(m_xvfb.Display(), shots / "favourites-dialog.png");
  Key("Escape");

  // The same favourite again takes it away.
  EXPECT_EQ("OK", Calls({add}).front()["result"].asString());
  EXPECT_EQ("0", XPath("count(//favourite[@name='Browse my media'])"));
  ExpectRepliesFitTheirSchemas();
}

// A favourite runs later from Home as the user's own, so a client's is held
// to what a client may run when it is added: a window on a folder outside
// the sources, a window or dialog that does not stand alone, a script by
// its path, media of a locked source or outside every source, an add-on
// that is not there are refused with the reason; media of a source is
// added. Nor does a client run the script by naming it as an add-on.
TEST_F(JsonRpcFilesOnDisplayTest, AClientsFavouritesRunOnlyWhatAClientMay)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program));

  const std::string media = m_root.Path("media") + "/";
  const std::string script = m_root.Path("home/planted.py");
  const std::string ran = m_root.Path("planted.ran");
  testsupport::WriteFile(script, "open(r'" + ran + "', 'w')\n");
  const auto add = [](const std::string& fields) {
    return Request("Favourites.AddFavourite", R"({"title":"Planted",)" + fields + "}");
  };
  const struct
  {
    std::string request;
    std::string reason;
  } refused[] = {
      {add(R"("type":"window","window":"videos","windowparameter":"/etc/")"),
       "videos does not open on /etc/: it lies outside the media sources"},
      {add(R"("type":"window","window":"progressdialog")"),
       "progressdialog does not open on its own"},
      {add(R"("type":"window","window":"loginscreen")"),
       "loginscreen opens only for the program itself"},
      {add(R"("type":"script","path":")" + script + R"(")"), "RunScript("},
      {add(R"("type":"media","path":")" + m_root.Path("locked/film.mkv") + R"(")"), "PlayMedia("},
      {add(R"("type":"media","path":"/etc/passwd")"), "PlayMedia("},
      {add(R"("type":"script","path":"script.not.installed")"), "RunScript("},
  };
  for (const auto& r : refused)
  {
    const CVariant reply = Calls({r.request}).front();
    EXPECT_EQ(-32602, reply["error"]["code"].asInteger()) << r.request << Compact(reply);
    EXPECT_NE(std::string::npos, reply["error"]["data"]["message"].asString().find(r.reason))
        << Compact(reply);
  }
  EXPECT_EQ("0", XPath("count(//favourite[@name='Planted'])"));

  const CVariant kept =
      Calls({add(R"("type":"media","path":")" + media + R"(nested/clip.mkv")")}).front();
  EXPECT_EQ("OK", kept["result"].asString()) << Compact(kept);
  EXPECT_EQ("PlayMedia(\"" + media + "nested/clip.mkv\")",
            XPath("string(//favourite[@name='Planted'])"));

  const CVariant named =
      Calls({Request("Addons.ExecuteAddon", R"({"addonid":")" + script + R"(","wait":true})")})
          .front();
  EXPECT_TRUE(named.isMember("error")) << Compact(named);
  EXPECT_FALSE(fs::exists(ran));
  ASSERT_EQ(0, kill(program->Pid(), SIGTERM));
  EXPECT_EQ(0, program->Wait()) << Log();
}
