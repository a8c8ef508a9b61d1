// What the running program's web server hands out of its pictures, with a
// password set: only art of its sources and its library, each with the type
// of what goes out, frames of films cut when asked for; nothing else of
// the disk, however the path is written, whether it exists or not.

#include "application/ServiceWiring.h"
#include "application/test/HeadlessBrowser.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "network/web/test/WebClient.h"
#include "paths/URL.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/ServerProcess.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

using apptest::Compact;
using apptest::Json;

class WebFilesOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : {"curl", "identify", "file"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
#ifdef PEMTAR_ADDONS_DIR
    fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "webinterface.default",
                                 m_root / "install/addons/webinterface.default");
#endif
    ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
    m_port = testsupport::FreeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), {{"webserver", "true"},
                                                         {"webserverport", std::to_string(m_port)},
                                                         {"webserverusername", "vrin"},
                                                         {"webserverpassword", "secret"}}));
    for (const char* folder : {"Pictures", "Holiday", "Videos", "Posters", "Elsewhere"})
      fs::create_directories(m_root / folder);
    ASSERT_NO_FATAL_FAILURE(Picture("Pictures/red.jpg", "color=c=red:s=64x48"));
    ASSERT_NO_FATAL_FAILURE(Picture("Pictures/lime.png", "color=c=lime:s=64x48"));
    ASSERT_NO_FATAL_FAILURE(Picture("Holiday/beach.jpg", "color=c=yellow:s=64x48"));
    ASSERT_NO_FATAL_FAILURE(Picture("Posters/poster.jpg", "color=c=blue:s=64x96"));
    ASSERT_NO_FATAL_FAILURE(Picture("Elsewhere/private.jpg", "color=c=white:s=64x48"));
    // A link inside a source leads out of it.
    fs::create_symlink(m_root / "Elsewhere/private.jpg", m_root / "Pictures/escape.jpg");
  }

  void Picture(const std::string& name, const std::string& source)
  {
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", source,
                                       "-frames:v", "1", "-y", m_root.Path(name)}));
  }

  // The shared sources, each a folder under the test's root, by kind.
  void Sources(const std::map<std::string, std::vector<std::string>>& sources)
  {
    std::string xml = "<sources>";
    for (const auto& [kind, folders] : sources)
    {
      xml += "<" + kind + ">";
      for (const std::string& folder : folders)
        xml += "<source><name>" + folder + "</name><path pathversion=\"1\">" + m_root.Path(folder) +
               "/</path></source>";
      xml += "</" + kind + ">";
    }
    testsupport::WriteFile(UserData() / "sources.xml", xml + "</sources>");
  }

  // Films of the video source in the library, their art as given; what a
  // scan leaves.
  void Library(const std::vector<std::pair<std::string, std::map<std::string, std::string>>>& films)
  {
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();
    CVideoDatabase db;
    ASSERT_TRUE(db.Update(settings));
    for (const auto& [title, art] : films)
    {
      CVideoInfoTag tag;
      tag.m_strTitle = title;
      tag.m_strFileNameAndPath = Film(title);
      ASSERT_GT(db.SetDetailsForMovie(tag.m_strFileNameAndPath, tag, art), 0) << title;
    }
    db.Close();
  }

  std::string Film(const std::string& title) const
  {
    return m_root.Path("Videos/" + title + ".mkv");
  }

  void MakeFilm(const std::string& title, const std::string& colour)
  {
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "color=c=" + colour + ":s=320x240:d=3", "-c:v", "libx264",
                                       "-preset", "ultrafast", "-y", Film(title)},
                                      "", "", false, 60s));
  }

  // The program started in the folder given (relative paths are taken from
  // it), else where the test runs, its web server answering.
  void Start(const std::string& folder = "")
  {
    std::vector<std::string> command = Command({"--debug"}, m_xvfb.Display());
    if (!folder.empty())
      command.insert(command.begin() + 1, "--chdir=" + folder);
    m_program.emplace(command);
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return Rpc("JSONRPC.Ping")["result"].asString() == "pong"; }, 60s))
        << Compact(Rpc("JSONRPC.Ping")) << Log();
  }

  void Stop()
  {
    kill(m_program->Pid(), SIGTERM);
    ASSERT_EQ(0, m_program->Wait(60s).value_or(-1)) << Log();
    m_program.reset();
  }

  // The answer to a GET of the path, with the password unless told not to.
  webtest::Answer Get(const std::string& path, bool password = true)
  {
    const std::string headers = m_root.Path("answer.headers");
    const std::string body = m_root.Path("answer.body");
    fs::remove(headers);
    fs::remove(body);
    std::vector<std::string> args = {"curl", "-s",    "--path-as-is", "--max-time", "60",
                                     "-D",   headers, "-o",           body};
    if (password)
      args.insert(args.end(), {"-u", "vrin:secret"});
    args.push_back("http://127.0.0.1:" + std::to_string(m_port) + path);
    webtest::Answer answer;
    if (testsupport::RunTool(args, "", "", true, 90s) != 0)
      return answer;
    answer.headers = webtest::ParseHeaders(testsupport::ReadFile(headers), answer.status);
    answer.body = testsupport::ReadFile(body);
    return answer;
  }

  // A whole JSON-RPC answer over HTTP.
  CVariant Rpc(const std::string& method, const std::string& params = "{}") const
  {
    std::string out;
    testsupport::RunToolForOutput(
        {"curl", "-s", "--max-time", "60", "-u", "vrin:secret", "-H",
         "Content-Type: application/json", "-d",
         R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" + params + "}",
         "http://127.0.0.1:" + std::to_string(m_port) + "/jsonrpc"},
        out, true);
    return Json(out);
  }

  // What the file tool and identify make of a body: its type and width.
  std::pair<std::string, int> Described(const std::string& body)
  {
    const std::string file = m_root.Path("described.bin");
    testsupport::WriteFile(file, body);
    std::string type;
    std::string width;
    testsupport::RunToolForOutput({"file", "-b", "--mime-type", file}, type, true);
    testsupport::RunToolForOutput({"identify", "-format", "%w", file}, width, true);
    while (!type.empty() && type.back() == '\n')
      type.pop_back();
    return {type, std::atoi(width.c_str())};
  }

  static std::string ImagePath(const std::string& address)
  {
    return "/image/" + CURL::Encode(address);
  }

  std::string Wrapped(const std::string& name) const
  {
    return CImageUrlUtils::GetWrappedImageURL(m_root.Path(name));
  }

  std::string FrameOf(const std::string& title) const
  {
    return CImageUrlUtils::GetWrappedImageURL(Film(title), "video");
  }

  std::optional<CRunning> m_program;
  int m_port = 0;
};

const char NotFound[] =
    "<html><head><title>File not found</title></head><body>File not found</body></html>";

} // namespace

// The paths of the disk a client may write, plainly, escaped, through the
// special folders, relative to the program's folder, wrapped as image
// addresses, through a link or as a thumbnail the screen once showed: each
// answers 404 through "/image/" and "/vfs/", and Files.PrepareDownload
// refuses them alike whether the file exists or not, while the art of the
// sources and the library is served with the type of what goes out.
TEST_F(WebFilesOnDisplayTest, OnlyTheArtOfTheSourcesAndTheLibraryIsServed)
{
  ASSERT_NO_FATAL_FAILURE(MakeFilm("Outside Poster", "gray"));
  ASSERT_NO_FATAL_FAILURE(
      Library({{"Outside Poster", {{"poster", m_root.Path("Posters/poster.jpg")}}}}));

  // The holiday pictures shown while their folder is a source: the picture
  // window caches their thumbnails.
  Sources({{"pictures", {"Pictures", "Holiday"}}, {"video", {"Videos"}}});
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ("OK", Rpc("GUI.ActivateWindow", R"({"window":"pictures","parameters":[")" +
                                                m_root.Path("Holiday") + R"(/"]})")["result"]
                      .asString())
      << Log();
  std::string thumbnail;
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        const CVariant textures = Rpc("Textures.GetTextures",
                                      R"({"properties":["url"]})")["result"]["textures"];
        for (auto it = textures.arrayBegin(); it != textures.arrayEnd(); ++it)
          if ((*it)["url"].asString().find("beach.jpg") != std::string::npos)
            thumbnail = (*it)["url"].asString();
        return !thumbnail.empty();
      },
      60s))
      << Log();
  const webtest::Answer shown = Get(ImagePath(thumbnail));
  EXPECT_EQ(200, shown.status) << thumbnail << Log();
  EXPECT_EQ(std::make_pair(std::string("image/jpeg"), 64), Described(shown.body));
  ASSERT_NO_FATAL_FAILURE(Stop());

  // The holiday folder is no longer shared; its thumbnails stay cached.
  Sources({{"pictures", {"Pictures"}}, {"video", {"Videos"}}});
  ASSERT_NO_FATAL_FAILURE(Start(m_root.Path("home")));

  std::string climb;
  std::string escapedClimb;
  for (int i = 0; i < 16; ++i)
  {
    climb += "../";
    escapedClimb += "..%2F";
  }
  const std::string settings = m_root.Path("home/.local/share/Mivo/userdata/guisettings.xml");
  const std::string refused[] = {
      "/image/" + climb + "etc/passwd",
      "/image/" + escapedClimb + "etc%2Fpasswd",
      "/image/special://skin/" + climb + "etc/passwd",
      "/image/" + CURL::Encode("special://skin/" + climb + "etc/passwd"),
      "/image/special://temp/../userdata/guisettings.xml",
      "/image/" + CURL::Encode("special://temp/../userdata/guisettings.xml"),
      "/image/special://thumbnails/../guisettings.xml",
      "/image/.local/share/Mivo/userdata/guisettings.xml",
      "/image/" + settings,
      ImagePath(CImageUrlUtils::GetWrappedImageURL("/etc/passwd")),
      ImagePath(CImageUrlUtils::GetWrappedImageURL(settings)),
      ImagePath(CImageUrlUtils::GetWrappedImageURL("special://temp/../userdata/guisettings.xml")),
      ImagePath(CImageUrlUtils::GetWrappedImageURL(".local/share/Mivo/userdata/guisettings.xml")),
      ImagePath(Wrapped("Elsewhere/private.jpg")),
      ImagePath(Wrapped("Elsewhere/missing.jpg")),
      ImagePath(Wrapped("Pictures/escape.jpg")),
      // The library's art counts for nothing outside the sources: any
      // client can set it.
      ImagePath(Wrapped("Posters/poster.jpg")),
      ImagePath(Wrapped("Posters/poster.jpg")) + "?width=32",
      ImagePath(Wrapped("Pictures/" + climb + "etc/passwd")),
      ImagePath(thumbnail),
      ImagePath(thumbnail) + "?width=32",
      ImagePath(Wrapped("Elsewhere/private.jpg")) + "?width=32",
      "/vfs/" + CURL::Encode(thumbnail),
      "/vfs/" + CURL::Encode(Wrapped("Elsewhere/private.jpg")),
      "/vfs/" + CURL::Encode(CImageUrlUtils::GetWrappedImageURL(settings)),
  };
  for (const std::string& path : refused)
  {
    const webtest::Answer answer = Get(path);
    EXPECT_EQ(404, answer.status) << path;
    EXPECT_EQ(NotFound, answer.body) << path;
  }
  EXPECT_NE(std::string::npos, Log().find("CHTTPImageHandler: not serving")) << Log();

  // Served: a source's pictures, each of the type of the copy that goes out
  // (a PNG without alpha is kept as a JPEG).
  const struct
  {
    std::string path;
    int width;
  } served[] = {
      {ImagePath(Wrapped("Pictures/red.jpg")), 64},
      {ImagePath(Wrapped("Pictures/lime.png")), 64},
      {ImagePath(Wrapped("Pictures/red.jpg")) + "?width=32", 32},
      {"/vfs/" + CURL::Encode(Wrapped("Pictures/red.jpg")), 64},
  };
  for (const auto& s : served)
  {
    const webtest::Answer answer = Get(s.path);
    EXPECT_EQ(200, answer.status) << s.path;
    EXPECT_EQ(std::make_pair(std::string("image/jpeg"), s.width), Described(answer.body)) << s.path;
    EXPECT_EQ("image/jpeg", answer.Header("content-type")) << s.path;
  }
  // The cached copy comes again, not a new one.
  EXPECT_EQ(Get(ImagePath(Wrapped("Pictures/red.jpg"))).body,
            Get(ImagePath(Wrapped("Pictures/red.jpg"))).body);
  EXPECT_EQ(401, Get(ImagePath(Wrapped("Pictures/red.jpg")), false).status);

  // A download is prepared for a source's picture; outside, the answer does
  // not tell whether the file is there.
  const auto prepare = [&](const std::string& path) {
    return Rpc("Files.PrepareDownload", R"({"path":")" + path + R"("})");
  };
  const CVariant prepared = prepare(Wrapped("Pictures/red.jpg"));
  EXPECT_EQ("http", prepared["result"]["protocol"].asString()) << Compact(prepared);
  EXPECT_EQ(200, Get("/" + prepared["result"]["details"]["path"].asString()).status);
  const CVariant missing = prepare(Wrapped("Elsewhere/missing.jpg"));
  EXPECT_TRUE(missing.isMember("error")) << Compact(missing);
  for (const std::string& outside : {Wrapped("Elsewhere/private.jpg"), thumbnail,
                                     CImageUrlUtils::GetWrappedImageURL("/etc/passwd")})
    EXPECT_EQ(Compact(missing), Compact(prepare(outside))) << outside;
}

// Art a client sets on a film: a picture outside every source and a frame
// of a film outside every source answer 404, a source's picture and a frame
// of a source's film are served.
TEST_F(WebFilesOnDisplayTest, ArtAClientSetsIsServedOnlyFromTheSources)
{
  ASSERT_NO_FATAL_FAILURE(MakeFilm("Inside", "gray"));
  ASSERT_NO_FATAL_FAILURE(Library({{"Inside", {}}}));
  const std::string outsideFilm = m_root.Path("Elsewhere/outside.mkv");
  fs::copy_file(Film("Inside"), outsideFilm);
  Sources({{"pictures", {"Pictures"}}, {"video", {"Videos"}}});
  ASSERT_NO_FATAL_FAILURE(Start());
  const CVariant movies = Rpc("VideoLibrary.GetMovies");
  ASSERT_EQ(1u, movies["result"]["movies"].size()) << Compact(movies);
  const std::string id = std::to_string(movies["result"]["movies"][0u]["movieid"].asInteger());

  const struct
  {
    std::string art;
    int status;
  } cases[] = {
      {m_root.Path("Elsewhere/private.jpg"), 404},
      {CImageUrlUtils::GetWrappedImageURL(outsideFilm, "video"), 404},
      {m_root.Path("Pictures/red.jpg"), 200},
      {FrameOf("Inside"), 200},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.art);
    const CVariant set = Rpc("VideoLibrary.SetMovieDetails",
                             R"({"movieid":)" + id + R"(,"art":{"poster":")" + c.art + R"("}})");
    ASSERT_EQ("OK", set["result"].asString()) << Compact(set);
    const CVariant art = Rpc("VideoLibrary.GetMovieDetails",
                             R"({"movieid":)" + id + R"(,"properties":["art"]})");
    const std::string poster = art["result"]["moviedetails"]["art"]["poster"].asString();
    ASSERT_FALSE(poster.empty()) << Compact(art);
    const webtest::Answer answer = Get(ImagePath(poster));
    EXPECT_EQ(c.status, answer.status) << poster << Log();
    if (c.status == 200)
    {
      EXPECT_EQ("image/jpeg", Described(answer.body).first) << poster;
    }
  }
  ASSERT_NO_FATAL_FAILURE(Stop());
}

// Films whose art is a frame of the film: the phone's scaled request gets
// a picture, cut once from the film and then taken from the texture cache,
// unscaled too; the page shows it in every film's row.
TEST_F(WebFilesOnDisplayTest, EveryFilmWithAFrameShowsIt)
{
  const std::vector<std::pair<std::string, std::string>> films = {
      {"Alpha", "red"}, {"Beta", "lime"}, {"Gamma", "blue"}};
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> library;
  for (const auto& [title, colour] : films)
  {
    ASSERT_NO_FATAL_FAILURE(MakeFilm(title, colour));
    library.push_back({title, {{"thumb", FrameOf(title)}}});
  }
  ASSERT_NO_FATAL_FAILURE(Library(library));
  Sources({{"video", {"Videos"}}});
  // Only the web server cuts frames here, so they can be counted.
  ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), {{"extractthumb", "false"}}));
  ASSERT_NO_FATAL_FAILURE(Start());

  const CVariant movies = Rpc("VideoLibrary.GetMovies", R"({"properties":["art"]})");
  ASSERT_EQ(3u, movies["result"]["movies"].size()) << Compact(movies);
  for (auto it = movies["result"]["movies"].arrayBegin();
       it != movies["result"]["movies"].arrayEnd(); ++it)
  {
    const std::string frame = (*it)["art"]["thumb"].asString();
    SCOPED_TRACE(frame);
    ASSERT_EQ(0u, frame.rfind("image://video@", 0));
    for (int round = 0; round < 2; ++round)
    {
      const webtest::Answer scaled = Get(ImagePath(frame) + "?width=112");
      EXPECT_EQ(200, scaled.status) << Log();
      EXPECT_EQ("image/jpeg", scaled.Header("content-type"));
      const auto [type, width] = Described(scaled.body);
      EXPECT_EQ("image/jpeg", type);
      // The scaler keeps the frame's shape, within a pixel.
      EXPECT_NEAR(112, width, 1);
    }
    const webtest::Answer whole = Get(ImagePath(frame));
    EXPECT_EQ(200, whole.status);
    EXPECT_EQ("image/jpeg", whole.Header("content-type"));
  }
  // One frame cut a film, however often it was asked for.
  EXPECT_EQ(films.size(), CountOf(Log(), "CDVDFileInfo::ExtractThumb - seeking to pos")) << Log();

  if (!testsupport::HaveTool("chromium"))
    GTEST_SKIP() << "chromium is not installed; the page is not looked at";
  apptest::CHeadlessBrowser browser;
  ASSERT_EQ("", browser.Start(m_root / "browser", 390, 844, true));
  browser.TypeAtPrompts({{"vrin", "secret"}});
  ASSERT_TRUE(browser.Open("http://127.0.0.1:" + std::to_string(m_port) + "/"));
  ASSERT_TRUE(browser.WaitFor("!!document.querySelector('[data-view=video]')"));
  browser.Evaluate("document.querySelector('[data-view=video]').click()");
  EXPECT_TRUE(browser.WaitFor(
      "(() => { const rows = [...document.querySelectorAll('#view-video .item .art')];"
      " return rows.length === 3 && rows.every(a => a.querySelector('img')?.complete &&"
      " a.querySelector('img').naturalWidth > 0); })()"))
      << browser.Text("document.body.innerText");
  browser.Screenshot("/tmp/shots-webfiles-frames.png");
}
