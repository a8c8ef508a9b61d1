// The built program as a media renderer: with the renderer switched on, a
// python3 control point (raw SOAP with urllib, a GENA listener with
// http.server) pushes a film served by a private nginx, plays it full
// screen, reads the position, seeks, sets the volume and stops; local and
// special URIs are refused. The program runs in a network namespace of the
// test thread's own (loopback and upnp0, 192.0.2.30, multicast on).

#include "application/test/JsonRpcClientRun.h"
#include "application/test/UPnPLink.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/JsonRpcPort.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>

using namespace playbacktest;

namespace
{
// Doubles as the SOAP service type and as the key by which Soap() picks the control path, so
// callers pass this constant and not a text of their own.
constexpr const char* AVTransport = "urn:schemas-upnp-org:service:AVTransport:1";
constexpr const char* RenderingControl = "urn:schemas-upnp-org:service:RenderingControl:1";
// Ends in a slash, so script names are appended directly.
const std::string Data = std::string(PEMTAR_SOURCE_DIR) + "/src/network/upnp/server/test/data/";

// An answer of the SOAP client: "ok" or "error <code>", and the out
// arguments.
struct Answer
{
  // Stays empty when the client printed neither an "ok" nor an "error" row, for example because
  // nothing listened. Comparing with "ok" then fails like a refused action.
  std::string status;
  // Arguments by name. On a temporary answer, operator[] turns a missing argument into ""; a const
  // Answer has to use at(), which throws instead.
  std::map<std::string, std::string> args;
};

// Fixture whose helpers talk to the renderer from outside, over SOAP. Each call runs the python
// client to its end, so a state is a snapshot and the tests poll for changes.
class UPnPRendererOnDisplayTest : public apptest::CUPnPLinkTest
{
protected:
  // GTEST_SKIP and a failed ASSERT leave just the function they stand in, so the result of each
  // helper is checked before going on. Settings and port are written before any test starts the
  // program, and the link is entered last, once nothing can skip any more.
  void SetUp() override
  {
    CUPnPLinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // /usr/sbin is looked at separately because it is not on every user's PATH.
    if (!testsupport::HaveTool("nginx") && !fs::exists("/usr/sbin/nginx"))
      GTEST_SKIP() << "nginx is not installed";
    ASSERT_NO_FATAL_FAILURE(SwitchOnByDefault({"services.upnprenderer"}));
    // ASSERT_NO_FATAL_FAILURE does not notice a skip, and SwitchOnByDefault() skips when the
    // settings are links to the shipped ones.
    if (IsSkipped())
      return;
    m_jsonRpcPort = testsupport::GiveJsonRpcAFreePort(UserData());
    EnterLink();
  }

  // Read from upnpserver.xml at each call. Before the program has saved its port the element is
  // empty, atoi gives 0 and the URL ends in ":0", so a request made too early fails and can be
  // repeated.
  std::string RendererUrl() const { return SavedUrl("PortRenderer"); }

  // Runs one action through soap.py and reads its tab-split rows. A row "arg",
  // "CurrentTransportState", "PLAYING" becomes args["CurrentTransportState"] = "PLAYING"; a row
  // "error", "716" becomes the status "error 716". The exit code is not looked at.
  Answer Soap(const std::string& service, const std::string& action,
              std::vector<std::string> arguments) const
  {
    // Any service other than AVTransport goes to the RenderingControl path; a third service needs
    // its own case here.
    const std::string name = service == AVTransport ? "AVTransport" : "RenderingControl";
    // InstanceID=0 is sent with every action, so callers list the remaining arguments, which
    // follow in their order.
    std::vector<std::string> command = {"/usr/bin/python3",
                                        Data + "soap.py",
                                        RendererUrl() + "/" + name + "/control",
                                        service,
                                        action,
                                        "InstanceID=0"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string output;
    testsupport::RunToolForOutput(command, output);
    Answer answer;
    for (const std::vector<std::string>& fields : apptest::TabSplitLines(output))
    {
      // An empty output line gives a row without fields, and fields[0] would read past its end.
      // The size checks below serve the same purpose: an argument with an empty value arrives as
      // two fields, because the split drops an empty last one.
      if (fields.empty())
        continue;
      if (fields[0] == "ok")
        answer.status = "ok";
      else if (fields[0] == "error" && fields.size() > 1)
        answer.status = "error " + fields[1];
      else if (fields[0] == "arg" && fields.size() > 1)
        answer.args[fields[1]] = fields.size() > 2 ? fields[2] : "";
    }
    return answer;
  }

  // Gives "" while the renderer does not answer, which equals no transport state, so polling
  // simply tries again.
  std::string State() const
  {
    return Soap(AVTransport, "GetTransportInfo", {}).args["CurrentTransportState"];
  }

  // Port set in the profile by SetUp(); the flood test uses it to reach the program beside the
  // renderer.
  int m_jsonRpcPort = 0;
};

// Seconds of an "h:mm:ss" text.
int Seconds(const std::string& text)
{
  // "0:01:00" gives 60 and "0:00:17" gives 17. Text without three numbers, such as the "" of a
  // missing argument, gives -1, which is below every real position, so a "greater than" poll does
  // not pass on a failed answer.
  int h = 0, m = 0, s = 0;
  return std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s) == 3 ? h * 3600 + m * 60 + s : -1;
}
} // namespace

// One long run whose steps build on each other: refusals while idle, a stored film, play, seek and
// pause, then thumbnail, mute and volume, the next film and the stop. The subscriber listens from
// before the first action, and its file is judged at the end.
TEST_F(UPnPRendererOnDisplayTest, AControlPointPlaysAFilmFullScreenAndLocalUrisAreRefused)
{
  testsupport::CNginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  // Three colours of 20 seconds each make the 60 seconds expected as TrackDuration below.
  const std::string film = ColourFilm("film.mp4", {"red", "lime", "blue"}, 20);
  // The same film now exists under a local path and under an HTTP URL: the first has to be
  // refused, the second played.
  fs::copy_file(film, nginx.Root() / "film.mp4");
  // Yellow is not among the first film's colours, so the colour at the centre tells which film is
  // shown.
  fs::copy_file(ColourFilm("next.mp4", {"yellow"}, 20), nginx.Root() / "next.mp4");
  const std::string url = nginx.Url("film.mp4");
  // A share plays when the user has a source of its protocol.
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><video><default pathversion=\"1\"></default><source>"
                         "<name>Share</name><path pathversion=\"1\">smb://192.0.2.9/films/"
                         "</path><allowsharing>true</allowsharing></source></video></sources>");
  // The cover named by the pushed metadata, from which the published thumbnail is expected.
  ASSERT_EQ(0, testsupport::RunTool({"convert", "-size", "64x64", "xc:orange",
                                     (nginx.Root() / "cover.jpg").string()},
                                    "", "", true));

  // Declared after nginx and therefore destroyed before it, so the film's server outlasts the
  // program's object.
  std::optional<CRunning> program;
  program.emplace(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("starting upnp renderer", 1, 60s)) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  // The log line does not mean that the port is saved or the service answers; a first "STOPPED"
  // shows both, and the event URL below depends on that port.
  ASSERT_TRUE(testsupport::Eventually([&] { return State() == "STOPPED"; }, 30s)) << Log();

  const std::string events = m_root.Path("events.txt");
  // Subscribed before any URI is set, so the announcements of the whole run land in the file.
  const CGenaSubscriber subscriber(RendererUrl() + "/AVTransport/event", "90", events);
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return ReadFile(events).find("subscribed\t200") != std::string::npos; }, 20s));

  // Whatever names a file of this machine or the program's own protocols
  // is refused, and nothing plays.
  const std::string localMeta =
      "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"><item id=\"1\" parentID=\"0\" "
      "restricted=\"1\"><dc:title>Local</dc:title><upnp:class>object.item.videoItem</upnp:class>"
      "<res protocolInfo=\"vrin-get:*:video/mp4:*\">file://" +
      film + "</res></item></DIDL-Lite>";
  const struct
  {
    std::string uri;
    std::string meta;
  } refused[] = {{"file://" + film, ""},
                 {film, ""},
                 {"special://profile/guisettings.xml", ""},
                 {"plugin://plugin.video.any/", ""},
                 {"script://script.any/", ""},
                 {"nfs://192.0.2.9/films/film.mp4", ""},
                 {url, localMeta}};
  for (const auto& c : refused)
  {
    SCOPED_TRACE(c.uri);
    // 716 is AVTransport's "Resource not found".
    EXPECT_EQ("error 716", Soap(AVTransport, "SetAVTransportURI",
                                {"CurrentURI=" + c.uri, "CurrentURIMetaData=" + c.meta})
                               .status);
  }
  EXPECT_EQ("STOPPED", State());
  // A refused URI must not be kept either, or a later Play would start it.
  EXPECT_EQ("", Soap(AVTransport, "GetMediaInfo", {}).args["CurrentURI"]);
  // One log line for each of the seven rows above; a row added there changes this number too.
  EXPECT_TRUE(LogShows("refused to play", 7, 5s)) << Log();
  // Accepting stores the address without playing it, so no share has to exist there. The next
  // SetAVTransportURI replaces it.
  EXPECT_EQ("ok", Soap(AVTransport, "SetAVTransportURI",
                       {"CurrentURI=smb://192.0.2.9/films/film.mp4", "CurrentURIMetaData="})
                      .status);
  // Idle: nothing plays, so a seek fails.
  EXPECT_EQ("error 501", Soap(AVTransport, "Seek", {"Unit=REL_TIME", "Target=0:00:05"}).status);

  // Stored while idle, played on Play.
  const std::string meta =
      "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"><item id=\"7\" parentID=\"0\" "
      "restricted=\"1\"><dc:title>Colour Film</dc:title>"
      "<upnp:class>object.item.videoItem.movie</upnp:class><upnp:albumArtURI>" +
      nginx.Url("cover.jpg") + "</upnp:albumArtURI><res protocolInfo=\"http-get:*:video/mp4:*\">" +
      url + "</res></item></DIDL-Lite>";
  ASSERT_EQ("ok", Soap(AVTransport, "SetAVTransportURI",
                       {"CurrentURI=" + url, "CurrentURIMetaData=" + meta})
                      .status);
  EXPECT_EQ("STOPPED", State());
  EXPECT_EQ(url, Soap(AVTransport, "GetMediaInfo", {}).args["CurrentURI"]);
  ASSERT_EQ("ok", Soap(AVTransport, "Play", {"Speed=1"}).status);
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  // Any of the three colours will do, since the moment of the screenshot within the film is not
  // fixed.
  EXPECT_TRUE(Shows(
      [&](const CScreen&) {
        const std::string c = Centre();
        return c == "red" || c == "lime" || c == "blue";
      },
      20s))
      << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return State() == "PLAYING"; }, 20s)) << Log();

  // The position advances; the track is the pushed URI.
  const Answer first = Soap(AVTransport, "GetPositionInfo", {});
  // A missing argument throws from at() and fails the test here, where operator[] would have
  // passed on an empty text.
  EXPECT_EQ(url, first.args.at("TrackURI"));
  EXPECT_EQ("1", first.args.at("Track"));
  EXPECT_EQ(60, Seconds(first.args.at("TrackDuration")));
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return Seconds(Soap(AVTransport, "GetPositionInfo", {}).args["RelTime"]) >
               Seconds(first.args.at("RelTime"));
      },
      10s));
  // A seek in relative time lands there; another unit is accepted and
  // changes nothing.
  ASSERT_EQ("ok", Soap(AVTransport, "Seek", {"Unit=REL_TIME", "Target=0:00:17"}).status);
  // At least 17 and not exactly 17, because the film plays on between the seek and the answer.
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Seconds(Soap(AVTransport, "GetPositionInfo", {}).args["RelTime"]) >= 17; },
      10s));
  EXPECT_EQ("ok", Soap(AVTransport, "Seek", {"Unit=ABS_TIME", "Target=0:00:01"}).status);

  // Pause on paused changes nothing; Play on paused resumes; Play on
  // playing changes nothing.
  ASSERT_EQ("ok", Soap(AVTransport, "Pause", {}).status);
  // The second Pause has to meet a film that is already paused, so the state is awaited first.
  ASSERT_TRUE(testsupport::Eventually([&] { return State() == "PAUSED_PLAYBACK"; }, 10s));
  ASSERT_EQ("ok", Soap(AVTransport, "Pause", {}).status);
  // Polling would succeed at once on the state that already holds. The wait gives a wrong toggle
  // time to show before the state is read once.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ("PAUSED_PLAYBACK", State());
  ASSERT_EQ("ok", Soap(AVTransport, "Play", {"Speed=1"}).status);
  EXPECT_TRUE(testsupport::Eventually([&] { return State() == "PLAYING"; }, 10s));
  ASSERT_EQ("ok", Soap(AVTransport, "Play", {"Speed=1"}).status);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ("PLAYING", State());

  // The playing item's metadata carries a thumbnail the renderer serves,
  // and only that one.
  const std::string published = Soap(AVTransport, "GetPositionInfo", {}).args["TrackMetaData"];
  EXPECT_NE(std::string::npos, published.find("<dc:title>Colour Film</dc:title>")) << published;
  // Cuts the thumbnail's path and query out of the metadata, up to the "<" that closes the
  // element. The text is still XML-escaped, which is why the script below turns "&amp;" back into
  // "&".
  const size_t art = published.find("/thumb?path=");
  ASSERT_NE(std::string::npos, art) << published;
  const std::string thumb = published.substr(art, published.find('<', art) - art);
  std::string got;
  // Fetches both paths from the renderer and prints one line for each: status, type and length, or
  // just the code of an HTTP error. The empty ProxyHandler keeps proxies from the environment out
  // of the way. The second path asks for the local film through the thumbnail address.
  testsupport::RunToolForOutput(
      {"/usr/bin/python3", "-c",
       "import sys, urllib.request, urllib.error\n"
       "o = urllib.request.build_opener(urllib.request.ProxyHandler({}))\n"
       "for path in sys.argv[2:]:\n"
       "    try:\n"
       "        r = o.open(sys.argv[1] + path.replace('&amp;', '&'), timeout=10)\n"
       "        print(r.status, r.headers.get('Content-Type'), len(r.read()))\n"
       "    except urllib.error.HTTPError as e:\n"
       "        print(e.code)\n",
       RendererUrl(), thumb, "/thumb?path=" + film},
      got);
  // Position 0 ties the match to the first line, the published thumbnail; the "\n" before 404 ties
  // the other to the film's line.
  EXPECT_EQ(0u, got.find("200 image/jpeg ")) << got << thumb;
  EXPECT_NE(std::string::npos, got.find("\n404")) << got;

  // Only "1" mutes.
  const std::pair<const char*, const char*> mutes[] = {{"1", "1"}, {"true", "0"}, {"0", "0"}};
  // The order matters: "1" has muted the sound before "true" is sent, so the expected "0" shows
  // that "true" unmutes and is not merely ignored.
  for (const auto& [desired, muted] : mutes)
  {
    SCOPED_TRACE(desired);
    ASSERT_EQ("ok", Soap(RenderingControl, "SetMute",
                         {"Channel=Master", std::string("DesiredMute=") + desired})
                        .status);
    // An "ok" does not promise that the state has followed yet, so the value is polled.
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          return Soap(RenderingControl, "GetMute", {"Channel=Master"}).args["CurrentMute"] == muted;
        },
        10s));
  }

  // Volume: a percentage, clamped, and a text that is no number is 0; the
  // announcement comes back as the state.
  const struct
  {
    const char* desired;
    const char* volume;
  } volumes[] = {{"50", "50"}, {"150", "100"}, {"-5", "0"}, {"loud", "0"}, {"100", "100"}};
  // The rows move the volume from 50 up to the upper bound and down to the lower one. The last row
  // leaves it at 100 for the GetVolumeDB question that follows.
  for (const auto& c : volumes)
  {
    SCOPED_TRACE(c.desired);
    ASSERT_EQ("ok", Soap(RenderingControl, "SetVolume",
                         {"Channel=Master", std::string("DesiredVolume=") + c.desired})
                        .status);
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          return Soap(RenderingControl, "GetVolume", {"Channel=Master"}).args["CurrentVolume"] ==
                 c.volume;
        },
        10s));
  }
  // GetVolumeDB returns its value under the name CurrentVolume as well.
  EXPECT_EQ("15206",
            Soap(RenderingControl, "GetVolumeDB", {"Channel=Master"}).args["CurrentVolume"]);

  // A next URI queued while playing is what Next plays.
  const std::string next = nginx.Url("next.mp4");
  ASSERT_EQ(
      "ok",
      Soap(AVTransport, "SetNextAVTransportURI", {"NextURI=" + next, "NextURIMetaData="}).status)
      << Log();
  // Checked before Next, while the queued URI is still waiting.
  EXPECT_EQ(next, Soap(AVTransport, "GetMediaInfo", {}).args["NextURI"]);
  ASSERT_EQ("ok", Soap(AVTransport, "Next", {}).status);
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Soap(AVTransport, "GetPositionInfo", {}).args["TrackURI"] == next; }, 30s))
      << Log();
  EXPECT_TRUE(Shows([&](const CScreen&) { return Centre() == "yellow"; }, 20s)) << Log();

  ASSERT_EQ("ok", Soap(AVTransport, "Stop", {}).status);
  EXPECT_TRUE(testsupport::Eventually([&] { return State() == "STOPPED"; }, 20s)) << Log();
  // After a stop a seek fails as it did before the first Play, although a film has been played
  // since.
  EXPECT_EQ("error 501", Soap(AVTransport, "Seek", {"Unit=REL_TIME", "Target=0:00:05"}).status);

  // LastChange carried the transport state, the track and its metadata as
  // announced by the playing program.
  std::string changes;
  // The subscriber writes the file while it is read, so it is read anew until both states are
  // there. The last text stays in changes for the checks below and for their messages.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        changes = ReadFile(events);
        return changes.find("STOPPED") != std::string::npos &&
               changes.find("PLAYING") != std::string::npos;
      },
      20s))
      << changes;
  EXPECT_NE(std::string::npos, changes.find("\tLastChange\t")) << changes;
  EXPECT_NE(std::string::npos, changes.find("CurrentTrackURI val=\"" + url + "\"")) << changes;
  // The metadata is an attribute value inside the LastChange document, so its own "<" is still
  // escaped here while the quotes around val are plain.
  EXPECT_NE(std::string::npos, changes.find("CurrentTrackMetaData val=\"&lt;DIDL-Lite")) << changes;
}

// The picture takes the same actions as a film but ends up in the slideshow, where the track and
// the transport state have to come from the slide.
TEST_F(UPnPRendererOnDisplayTest, APushedPictureShowsInTheSlideshow)
{
  testsupport::CNginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  ASSERT_EQ(0, testsupport::RunTool({"convert", "-size", "640x360", "xc:yellow",
                                     (nginx.Root() / "picture.jpg").string()},
                                    "", "", true));
  std::optional<CRunning> program;
  program.emplace(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(testsupport::Eventually([&] { return State() == "STOPPED"; }, 30s)) << Log();

  // Idle: Play with nothing stored succeeds and falls back to stopped.
  ASSERT_EQ("ok", Soap(AVTransport, "Play", {"Speed=1"}).status);
  EXPECT_TRUE(testsupport::Eventually([&] { return State() == "STOPPED"; }, 20s));

  // No metadata comes with the picture, so nothing in the request states its class.
  ASSERT_EQ("ok", Soap(AVTransport, "SetAVTransportURI",
                       {"CurrentURI=" + nginx.Url("picture.jpg"), "CurrentURIMetaData="})
                      .status);
  ASSERT_EQ("ok", Soap(AVTransport, "Play", {"Speed=1"}).status);
  ASSERT_TRUE(LogShows("------ Window Init (SlideShow.xml) ------", 1, 60s)) << Log();
  EXPECT_TRUE(Shows([&](const CScreen&) { return Centre() == "yellow"; }, 20s));
  // With the slideshow shown and nothing playing, the slide is the track.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        // Kept in one Answer so that count() and at() look at the same reply; count() comes first
        // because at() throws on a missing argument.
        const Answer position = Soap(AVTransport, "GetPositionInfo", {});
        return State() == "PLAYING" && position.args.count("Track") &&
               position.args.at("Track") == "1" &&
               Soap(AVTransport, "GetMediaInfo", {}).args["NrTracks"] == "1";
      },
      20s))
      << Log();
  // Pause and Stop advance like Next: the only slide stays shown.
  EXPECT_EQ("ok", Soap(AVTransport, "Pause", {}).status);
  EXPECT_EQ("ok", Soap(AVTransport, "Stop", {}).status);
  // With a film the same two actions led to PAUSED_PLAYBACK and STOPPED.
  EXPECT_EQ("PLAYING", State());
}

// Two floods: the first has to be answered completely, the second is cut by switching the renderer
// off. JSON-RPC serves as the second way in, to see that the program still answers once the
// renderer is gone.
TEST_F(UPnPRendererOnDisplayTest, AFloodOfActionsNeverHoldsTheGuiNorTheStop)
{
  testsupport::CNginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  const std::string film = ColourFilm("film.mp4", {"red", "lime", "blue"}, 20);
  fs::copy_file(film, nginx.Root() / "film.mp4");
  // The renderer is a door: the user's own script (run by a key of the
  // user's) closes it, no client without the password.
  const fs::path answer = m_root / "off.answer";
  // Used twice: inside the user's script, where it has to work, and from a client without the
  // password, where it has to be refused.
  const std::string request = apptest::Request(
      "Settings.SetSettingValue", R"({"setting":"services.upnprenderer","value":false})");
  // The request sits in a raw triple-quoted string, so the quotes of the JSON need no escaping.
  // The reply goes to a file, where the test can read it.
  testsupport::WriteFile(m_root / "home/off.py", "import vrin\nopen(r'" + answer.string() +
                                                     "', 'w').write(vrin.executeJSONRPC(r\"\"\"" +
                                                     request + "\"\"\"))\n");
  fs::create_directories(UserData() / "keymaps");
  // Bound in the global section, so that the key also works while the film fills the screen.
  testsupport::WriteFile(UserData() / "keymaps/off.xml",
                         "<keymap><global><keyboard><f11>RunScript(" + m_root.Path("home/off.py") +
                             ")</f11></keyboard></global></keymap>");
  std::optional<CRunning> program;
  program.emplace(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return State() == "STOPPED"; }, 30s)) << Log();
  ASSERT_EQ("ok", Soap(AVTransport, "SetAVTransportURI",
                       {"CurrentURI=" + nginx.Url("film.mp4"), "CurrentURIMetaData="})
                      .status);
  ASSERT_EQ("ok", Soap(AVTransport, "Play", {"Speed=1"}).status);
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_jsonRpcPort)) << Log();

  // 200 Pause and Play actions while the GUI draws and the slow pass
  // updates the state; the watchdog is the flood's own bound, and the run's
  // limit is the test's.
  const std::string control = RendererUrl() + "/AVTransport/control";
  // Runs in the network namespace of the calling thread, which the python child inherits; a caller
  // on another thread has to join the link first. Each run gets its own output file.
  const auto runFlood = [&](const char* actions, const std::string& output) {
    const int code = testsupport::RunTool(
        {"/usr/bin/python3",
         std::string(PEMTAR_SOURCE_DIR) + "/src/network/upnp/renderer/test/data/flood.py", control,
         actions},
        "", output, false, 120s);
    return std::make_pair(code, ReadFile(output));
  };
  const auto start = std::chrono::steady_clock::now();
  const auto [code, flood] = runFlood("200", m_root.Path("flood.txt"));
  ASSERT_EQ(0, code) << flood;
  EXPECT_EQ("sent 200 answered 200 failed 0\n", flood);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 120s);
  // The flood mixes Pause and Play, so either may have been the last to take effect.
  const std::string state = State();
  EXPECT_TRUE(state == "PLAYING" || state == "PAUSED_PLAYBACK") << state;

  // Switched off in the middle of another flood: the stop and the
  // actions in flight both end, and the program still answers.
  const int link = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(link, 0);
  std::string second;
  // Declared after everything it captures by reference. If an ASSERT leaves the test early, the
  // jthread's destructor joins before those variables are gone.
  std::jthread flooding([&] {
    setns(link, CLONE_NEWNET);
    second = runFlood("400", m_root.Path("second.txt")).second;
    close(link);
  });
  // Lets the flood get going, so that the switch-off falls among its 400 actions.
  std::this_thread::sleep_for(1s);
  // The refusal also means that the setting is still on when the key is pressed, so the stop below
  // is the script's doing.
  const CVariant refused = apptest::RunJsonRpcClient("calls", m_jsonRpcPort, {request},
                                                     m_root.Path("off.json"));
  EXPECT_NE(std::string::npos, refused[0u].asString().find("-32099")) << refused[0u].asString();
  ASSERT_TRUE(FindWindow());
  Key("F11");
  // The "true" is the reply the script received and wrote down.
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return ReadFile(answer).find("true") != std::string::npos; }, 30s))
      << Log();
  EXPECT_TRUE(LogShows("stopping upnp renderer", 1, 30s)) << Log();
  // Joined before second is read, since the other thread writes it.
  flooding.join();
  // The exit code of this run is dropped, as failed actions are expected. "sent 400 " at the start
  // shows that the tool got through all of them instead of hanging on the stopped renderer.
  EXPECT_EQ(0u, second.find("sent 400 ")) << second;
  // The stop came while actions were still being sent.
  EXPECT_EQ(std::string::npos, second.find("failed 0")) << second;
  // The same kind of client that was refused the setting may still ping, so an answer shows that
  // the program runs on without its renderer.
  const CVariant ping = apptest::RunJsonRpcClient(
      "calls", m_jsonRpcPort, {apptest::Request("JSONRPC.Ping")}, m_root.Path("ping.json"));
  EXPECT_NE(std::string::npos, ping[0u].asString().find("pong")) << ping[0u].asString();
}
