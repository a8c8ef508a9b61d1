// What a web interface needs from the running program, fetched with curl:
// JSON-RPC over HTTP, scaled artwork and a WSGI web interface add-on, the
// latter compared with the same application under python3's own server. The
// default web interface in a browser is WebRemoteOnDisplayTest's.

#include "application/test/PlaybackOnDisplay.h"
#include "core/TextUtils.h"
#include "testsupport/ServerProcess.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace playbacktest;

namespace
{

// One HTTP reply as Fetch reads it back from curl's files. The status stays 0 when curl got no
// reply, so the polling loops that wait for 200, 301 or 401 simply try again.
struct CAnswer
{
  int status = 0;
  // Lower-cased names, in order.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Gives the first match, or an empty string when the header is absent, so absent and empty look
  // alike. The name must be passed in lower case, as Fetch stores it.
  std::string Header(const std::string& name) const
  {
    for (const auto& [key, value] : headers)
      if (key == name)
        return value;
    return {};
  }
  // Keeps repeated headers apart and in the order they arrived, which Header cannot show.
  std::vector<std::string> All(const std::string& name) const
  {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers)
      if (key == name)
        values.push_back(value);
    return values;
  }
};

// Gives each test its own settings and port. The order is SetUp, then Configure, then Start; a
// test that needs other settings stops the program, configures again and starts it anew.
class WebInterfaceOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
    // looked for here before going on.
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : {"curl", "identify"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
#ifdef PEMTAR_ADDONS_DIR
    fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "webinterface.default",
                                 m_root / "install/addons/webinterface.default");
#endif
    // A copy: the runtime writes its bytecode beside the scripts.
    fs::copy(fs::path(PEMTAR_TEST_DATA) / "webinterface.wsgitest",
             m_root / "install/addons/webinterface.wsgitest", fs::copy_options::recursive);
    fs::create_directory_symlink(fs::path(PEMTAR_TEST_DATA) / "webinterface.folders",
                                 m_root / "install/addons/webinterface.folders");
    ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                      std::chrono::seconds(60)));
    // Chosen once per test and written to the settings by Configure, so Url stays right when a
    // test restarts the program.
    m_port = testsupport::FreeLoopbackPort();
  }

  // The folder "art" as a shared pictures source: "/image/" serves only
  // cached pictures and those inside a source.
  void ShareArtFolder()
  {
    // Called ahead of Start, so that the source is in place when the program comes up.
    fs::create_directories(m_root / "art");
    testsupport::WriteFile(UserData() / "sources.xml",
                           "<sources><pictures><source><name>Art</name><path pathversion=\"1\">" +
                               m_root.Path("art") +
                               "/</path><allowsharing>true</allowsharing></source></pictures>"
                               "</sources>");
  }

  // Edits guisettings.xml in place, so the file must already hold each setting named here. Call it
  // while the program is stopped. An empty password lets requests in without a login, and an empty
  // webskin leaves that setting as it was. It asserts inside, hence the ASSERT_NO_FATAL_FAILURE
  // around its calls.
  void Configure(const std::string& password, const std::string& webskin = "")
  {
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    const auto set = [&settings](const std::string& name, const std::string& value) {
      // The opening tag may carry attributes or not. The space or ">" after the name keeps
      // "webserver" from matching "webserverport". A spelling that is not found gives npos, the
      // largest size_t, so std::min picks the one that is there; with neither, the search for the
      // closing tag fails too and the ASSERT stops the edit.
      const size_t from = settings.find("<" + name + " ");
      const size_t plain = settings.find("<" + name + ">");
      const size_t at = std::min(from, plain);
      const size_t end = settings.find("</" + name + ">", at);
      ASSERT_NE(std::string::npos, end) << name;
      // Replaces from the opening tag up to the closing one, so attributes go as well:
      // <webserverport default="true">1</webserverport> becomes <webserverport>N</webserverport>.
      // The value goes in unescaped and must hold no XML markup.
      settings.replace(at, end - at, "<" + name + ">" + value);
    };
    set("webserver", "true");
    set("webserverport", std::to_string(m_port));
    set("webserverusername", "vrin");
    set("webserverpassword", password);
    if (!webskin.empty())
      set("webskin", webskin);
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  }

  // Waits for the log line first and then for a real answer. It suits runs without a password
  // only: with one, /jsonrpc answers 401 and the wait for 200 would run out.
  void Start()
  {
    m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
    ASSERT_TRUE(testsupport::Eventually([&] { return Fetch("/jsonrpc").status == 200; }, 30s));
  }

  // Port 0 stands for the program's own port. The path has to start with a slash and be
  // percent-encoded already.
  std::string Url(const std::string& path, int port = 0) const
  {
    return "http://127.0.0.1:" + std::to_string(port != 0 ? port : m_port) + path;
  }

  // Runs curl to its end and gathers the reply from three files in the test's folder. Their names
  // are fixed, so two calls must not overlap. Options in extra shape the request: "-d" makes it a
  // POST, "-I" a HEAD, "-u" adds a login.
  CAnswer Fetch(const std::string& path, const std::vector<std::string>& extra = {},
                int port = 0) const
  {
    const std::string headers = m_root.Path("headers.txt");
    const std::string body = m_root.Path("body.bin");
    // Headers, body and status code each go to a place of their own. Without "-L" curl does not
    // follow redirects, so the tests see the 301 and 302 answers themselves.
    std::vector<std::string> args = {"curl", "-s", "-D",           headers,      "-o",
                                     body,   "-w", "%{http_code}", "--max-time", "45"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(Url(path, port));
    // curl leaves the file alone when no body comes.
    fs::remove(body);
    // Headers left from the call before must not be read as this answer's.
    fs::remove(headers);
    // Past the tool runner's own limit: a run may take its 30 s.
    const std::string status = m_root.Path("status.txt");
    testsupport::RunTool(args, "", status, true, std::chrono::seconds(60));
    const std::string out = ReadFile(status);
    CAnswer answer;
    // curl prints 000 when no reply came, which atoi turns into 0, as it does an empty file.
    answer.status = std::atoi(out.c_str());
    std::istringstream lines(ReadFile(headers));
    std::string line;
    while (std::getline(lines, line))
    {
      // Header lines end in CRLF and getline takes off only the LF.
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      const size_t colon = line.find(':');
      // A status line starts a new block of headers. Clearing here leaves just the final answer's
      // when an interim one, such as 100 Continue, came first.
      if (line.starts_with("HTTP/"))
        answer.headers.clear();
      else if (colon != std::string::npos)
      {
        // Header names are case-insensitive in HTTP; one spelling lets Header and All compare
        // plainly. Only the first colon splits the line, so a date in the value keeps its own.
        std::string name = line.substr(0, colon);
        for (char& c : name)
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        answer.headers.emplace_back(name, line.substr(line.find_first_not_of(' ', colon + 1)));
      }
    }
    answer.body = ReadFile(body);
    return answer;
  }

  // Percent-encodes each byte outside the unreserved set, slashes and colons included, so a whole
  // path or JSON text fits into one URL segment or query value.
  static std::string Encoded(const std::string& text)
  {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a byte above 127 could be negative as a plain char, which isalnum does not
    // accept and which would index outside the hex table.
    for (const unsigned char c : text)
    {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
        out += static_cast<char>(c);
      else
      {
        // "{" is 0x7B: the high half 7 gives "7", the low half 11 gives "B", together "%7B".
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  }

  // What python3 says of a text: the script gets it on standard input.
  std::string Python(const std::string& script, const std::string& input,
                     const std::string& argument = "") const
  {
    // Script and input go through files, so neither needs quoting for a shell. The names are
    // reused by each call.
    const std::string scriptFile = m_root.Path("probe.py");
    const std::string inputFile = m_root.Path("probe.in");
    testsupport::WriteFile(scriptFile, script);
    testsupport::WriteFile(inputFile, input);
    std::string out;
    // The shell is there for the input redirection. After "-c" and its command, the words that
    // follow become $0, $1 and $2: the script, its argument (sys.argv[1] in the script) and the
    // input file.
    testsupport::RunToolForOutput(
        {"sh", "-c", "/usr/bin/python3 \"$0\" \"$1\" < \"$2\"", scriptFile, argument, inputFile},
        out, true);
    // print ends its output with a newline, which callers do not want in comparisons.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
      out.pop_back();
    return out;
  }

  // Empty until the program is started. Tests reset it, ending the run, before they rewrite the
  // settings it works with.
  std::optional<CRunning> m_program;
  int m_port = 0;
};

// Ping and its answer are compared as exact text, so the order of the keys and the lack of spaces
// in Pong matter.
const char Ping[] = R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":1})";
const char Pong[] = R"({"id":1,"jsonrpc":"2.0","result":"pong"})";

TEST_F(WebInterfaceOnDisplayTest, JsonRpcIsAnsweredOverHttp)
{
  ASSERT_NO_FATAL_FAILURE(Configure(""));
  ASSERT_NO_FATAL_FAILURE(Start());

  // One request and what must come back. The body and the common headers are compared for status
  // 200 only; for a refusal the status is enough and the body stays empty.
  struct Case
  {
    const char* what;
    std::vector<std::string> curl;
    std::string path;
    int status;
    std::string body;
  };
  const std::string request = Encoded(Ping);
  // The type is matched with its case: "Application/JSON" gets 415. "Content-Type:" with nothing
  // behind it makes curl leave out the form type it adds for "-d", so that case sends no type at
  // all and is accepted. When both callback names are given, "jsonp" is used. A callback without a
  // request gets 400, though a bare GET gets the description.
  const Case cases[] = {
      {"post", {"-H", "Content-Type: application/json", "-d", Ping}, "/jsonrpc", 200, Pong},
      {"charset",
       {"-H", "Content-Type: application/json; charset=utf-8", "-d", Ping},
       "/jsonrpc",
       200,
       Pong},
      {"capitals", {"-H", "Content-Type: Application/JSON", "-d", Ping}, "/jsonrpc", 415, ""},
      {"no type", {"-H", "Content-Type:", "-d", Ping}, "/jsonrpc", 200, Pong},
      {"get", {}, "/jsonrpc?request=" + request, 200, Pong},
      {"jsonp",
       {},
       "/jsonrpc?request=" + request + "&jsonp=cb",
       200,
       "cb(" + std::string(Pong) + ");"},
      {"jsonp wins",
       {},
       "/jsonrpc?request=" + request + "&callback=other&jsonp=cb.x",
       200,
       "cb.x(" + std::string(Pong) + ");"},
      {"script callback", {}, "/jsonrpc?request=" + request + "&jsonp=alert(1)//", 400, ""},
      {"long callback",
       {},
       "/jsonrpc?request=" + request + "&jsonp=" + std::string(129, 'a'),
       400,
       ""},
      {"callback alone", {}, "/jsonrpc?callback=cb", 400, ""},
  };
  for (const Case& c : cases)
  {
    const CAnswer answer = Fetch(c.path, c.curl);
    EXPECT_EQ(c.status, answer.status) << c.what;
    // Newlines at the end of the reply are not part of the comparison.
    std::string body = answer.body;
    while (!body.empty() && body.back() == '\n')
      body.pop_back();
    if (c.status == 200)
    {
      EXPECT_EQ(c.body, body) << c.what;
      EXPECT_EQ("application/json", answer.Header("content-type")) << c.what;
      EXPECT_EQ("nosniff", answer.Header("x-content-type-options")) << c.what;
    }
  }

  // The description, tab-indented, with the methods Introspect lists.
  const CAnswer description = Fetch("/jsonrpc");
  EXPECT_NE(std::string::npos, description.body.find("\n\t\""));
  const CAnswer introspect = Fetch("/jsonrpc",
                                   {"-H", "Content-Type: application/json", "-d",
                                    R"({"jsonrpc":"2.0","method":"JSONRPC.Introspect","id":2})"});
  // The placeholder picks where the list sits: at the top of the description, but under "result"
  // in the reply to Introspect. Text that is not JSON makes the script fail without output, which
  // atoi reads as 0, and the check for more than 10 catches it.
  const std::string count = "import json,sys; print(len(json.load(sys.stdin)%s['methods']))";
  const std::string methods = Python(TextUtils::Format(count.c_str(), ""), description.body);
  EXPECT_GT(std::atoi(methods.c_str()), 10) << methods;
  EXPECT_EQ(methods, Python(TextUtils::Format(count.c_str(), "['result']"), introspect.body));
  const CAnswer head = Fetch("/jsonrpc", {"-I"});
  EXPECT_EQ(200, head.status);
  // curl -I writes the headers where the body would go: no JSON follows.
  EXPECT_EQ(std::string::npos, head.body.find('{'));

  // Only the exact path; the others are the web interface's.
  for (const char* path : {"/jsonrpc/", "/JSONRPC"})
    EXPECT_EQ(404, Fetch(path, {"-d", Ping, "-H", "Content-Type: application/json"}).status)
        << path;

  // 20000 bytes go in whole; one more is refused before the framework.
  std::string padded = Ping;
  // The member goes in before the closing brace. Its fixed text, ,"pad":" and the last quote, is 9
  // bytes and Ping is 48, so 19943 letters bring the total to 20000.
  padded.insert(padded.size() - 1,
                ",\"pad\":\"" + std::string(20000 - padded.size() - 9, 'p') + "\"");
  ASSERT_EQ(20000u, padded.size());
  const std::string file = m_root.Path("big.json");
  testsupport::WriteFile(file, padded);
  // "--data-binary" sends the file as it is, where "-d" would drop line breaks, so the size on the
  // wire is the size of the file.
  EXPECT_EQ(200,
            Fetch("/jsonrpc", {"-H", "Content-Type: application/json", "--data-binary", "@" + file})
                .status);
  // A space after the JSON leaves it valid, so the refusal can come from the size alone.
  testsupport::WriteFile(file, padded + " ");
  EXPECT_EQ(413,
            Fetch("/jsonrpc", {"-H", "Content-Type: application/json", "--data-binary", "@" + file})
                .status);

  // With a password, nothing without it.
  m_program.reset();
  ASSERT_NO_FATAL_FAILURE(Configure("secret"));
  // Started by hand, since Start waits for a 200 that this run gives only to a request with a
  // login.
  m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(m_program->Started());
  // The log starts afresh with the run: the server is waited for at its port.
  ASSERT_TRUE(testsupport::Eventually([&] { return Fetch("/jsonrpc").status == 401; }, 60s));
  EXPECT_EQ(401, Fetch("/jsonrpc?request=" + request).status);
  EXPECT_EQ(200, Fetch("/jsonrpc?request=" + request, {"-u", "vrin:secret"}).status);
}

// A dialog opened by a client waits for the user, not the client: the
// request is answered within a second while the dialog stays on screen, and
// the program answers meanwhile. A dialog that only asks for whoever opens
// it is not opened for a client at all.
TEST_F(WebInterfaceOnDisplayTest, ADialogOpenedByAClientIsAnsweredAtOnce)
{
  ASSERT_NO_FATAL_FAILURE(Configure(""));
  ASSERT_NO_FATAL_FAILURE(Start());
  // Does its own curl call instead of using Fetch because it needs the time the request took. It
  // returns the seconds and puts the body into reply.
  const auto post = [&](const std::string& body, std::string& reply) {
    const std::string out = m_root.Path("reply.json");
    const std::string timing = m_root.Path("timing.txt");
    fs::remove(out);
    testsupport::RunTool({"curl", "-s", "--max-time", "30", "-o", out, "-w", "%{time_total}", "-H",
                          "Content-Type: application/json", "-d", body, Url("/jsonrpc")},
                         "", timing, true, 60s);
    reply = ReadFile(out);
    return std::atof(ReadFile(timing).c_str());
  };
  // Asks the program itself whether a window is active. An error reply counts as not active. The
  // raw strings use the delimiter x because the JSON contains )" itself, which would end a plain
  // one.
  const auto active = [&](const std::string& window) {
    std::string reply;
    post(R"x({"jsonrpc":"2.0","method":"VRIN.GetInfoBooleans","id":3,)x"
         R"x("params":{"booleans":["Window.IsActive()x" +
             window + R"x()"]}})x",
         reply);
    return reply.find(R"x("Window.IsActive()x" + window + R"x()":true)x") != std::string::npos;
  };

  std::string reply;
  post(
      R"({"jsonrpc":"2.0","method":"GUI.ActivateWindow","id":1,"params":{"window":"yesnodialog"}})",
      reply);
  EXPECT_NE(std::string::npos, reply.find(R"("message":"yesnodialog does not open on its own")"))
      << reply;
  EXPECT_FALSE(active("yesnodialog"));

  // The dialog is still open when this returns, so a short time shows that the answer did not wait
  // for it to close.
  const double seconds = post(
      R"({"jsonrpc":"2.0","method":"GUI.ActivateWindow","id":1,"params":{"window":"shutdownmenu"}})",
      reply);
  // Only the first line is compared; a reply without a newline is taken whole.
  EXPECT_EQ(R"({"id":1,"jsonrpc":"2.0","result":"OK"})", reply.substr(0, reply.find('\n')));
  EXPECT_LT(seconds, 1.0);
  // The "OK" alone does not show that the dialog came up, so its window is looked for in the log
  // first and then asked for by name.
  ASSERT_TRUE(LogShows("------ Window Init (DialogButtonMenu.xml) ------")) << Log();
  EXPECT_TRUE(active("shutdownmenu"));
  EXPECT_LT(post(Ping, reply), 1.0);
  EXPECT_EQ(Pong, reply.substr(0, reply.find('\n')));

  // Back closes it as a key would.
  post(R"({"jsonrpc":"2.0","method":"Input.Back","id":2})", reply);
  // Polled, as the dialog may still be closing when the request is answered.
  EXPECT_TRUE(testsupport::Eventually([&] { return !active("shutdownmenu"); }, 10s)) << Log();
}

// Artwork of the texture cache scaled on the fly: sides bounded, the cached
// copy's date for conditional requests, ranges split as multipart.
TEST_F(WebInterfaceOnDisplayTest, ScaledArtworkComesFromTheCache)
{
  ShareArtFolder();
  ASSERT_NO_FATAL_FAILURE(Configure(""));
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const char* extension : {"png", "jpg"})
  {
    SCOPED_TRACE(extension);
    const std::string picture = m_root.Path(std::string("art/art.") + extension);
    // One frame of 640x480, a ratio of 4:3, from which the sizes expected below follow.
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "quiet", "-f", "lavfi", "-i",
                                       "testsrc=size=640x480", "-frames:v", "1", picture},
                                      "", "", true));
    // Encoded twice: the file's path inside the image address, then the whole address as one
    // segment of the URL. A slash of the path is "%2F" after the first step and "%252F" after the
    // second.
    const std::string address = "image://" + Encoded(picture) + "/";
    const std::string path = "/image/" + Encoded(address);
    // Unscaled first: the image handler caches the copy.
    const CAnswer plain = Fetch(path);
    ASSERT_EQ(200, plain.status) << Log();
    // An algorithm without a width or height asks for no scaling, so the bytes are the same.
    EXPECT_EQ(plain.body, Fetch(path + "?scaling_algorithm=bicubic").body);

    // Reads the size from the image data, as "width height".
    const auto sizeOf = [&](const CAnswer& answer) {
      const std::string file = m_root.Path("scaled.bin");
      testsupport::WriteFile(file, answer.body);
      std::string out;
      testsupport::RunToolForOutput({"identify", "-format", "%w %h", file}, out, true);
      return out;
    };
    const CAnswer wide = Fetch(path + "?width=100");
    ASSERT_EQ(200, wide.status);
    // 100 * 480 / 640 = 75.
    EXPECT_EQ("100 75", sizeOf(wide));
    EXPECT_EQ("bytes", wide.Header("accept-ranges"));
    EXPECT_FALSE(wide.Header("last-modified").empty());
    EXPECT_EQ("public, max-age=31536000", wide.Header("cache-control"));
    EXPECT_EQ(extension == std::string("png") ? "image/png" : "image/jpeg",
              wide.Header("content-type"));
    // The aspect is kept, within a pixel, inside the box asked for.
    for (const char* box : {"?height=50", "?width=100&height=50"})
    {
      // For a height of 50 the width is 50 * 640 / 480 = 66.67, and rounding either way is
      // accepted. In the box of 100x50 the height decides too, as a width of 100 would need 75
      // rows.
      const std::string size = sizeOf(Fetch(path + box));
      EXPECT_TRUE(size == "66 50" || size == "67 50") << box << " " << size;
    }
    // Each of these is refused rather than clamped or ignored, the empty value included.
    for (const char* bad : {"0", "-5", "99999999999", "8193", "abc", ""})
      EXPECT_EQ(400, Fetch(path + "?width=" + bad).status) << bad;
    // A POST is not scaled.
    EXPECT_NE(wide.body, Fetch(path + "?width=100", {"-d", "x"}).body);

    // Sending back the date just received must give 304 without a body.
    const CAnswer unchanged = Fetch(path + "?width=100",
                                    {"-H", "If-Modified-Since: " + wide.Header("last-modified")});
    EXPECT_EQ(304, unchanged.status);
    EXPECT_TRUE(unchanged.body.empty());

    // Both ends of a range count, so 0-9 and 20-29 are 10 bytes each.
    const CAnswer parts = Fetch(path + "?width=100", {"-H", "Range: bytes=0-9,20-29"});
    EXPECT_EQ(206, parts.status);
    const std::string file = m_root.Path("parts.bin");
    testsupport::WriteFile(file, parts.body);
    std::string out;
    // The boundary between the parts stands in the Content-Type header, so that header is put
    // before the body to make a message the email module can split. Under "-c", argv[1] is the
    // header and argv[2] the file.
    testsupport::RunToolForOutput(
        {"/usr/bin/python3", "-c",
         "import email, sys\n"
         "data = open(sys.argv[2], 'rb').read()\n"
         "m = email.message_from_bytes(b'Content-Type: ' + sys.argv[1].encode() + b'\\r\\n\\r\\n' "
         "+ data)\n"
         "print(','.join(str(len(p.get_payload(decode=True))) for p in m.get_payload()))",
         parts.Header("content-type"), file},
        out, true);
    // The output is taken as it comes here, so print's newline is part of it.
    EXPECT_EQ("10,10\n", out);
  }
}

// The same application under python3's reference server gives the same
// status, headers of its own and body.
TEST_F(WebInterfaceOnDisplayTest, AWsgiAddonAnswersAsTheReferenceServerDoes)
{
  ASSERT_NO_FATAL_FAILURE(Configure(""));
  ASSERT_NO_FATAL_FAILURE(Start());
  const int referencePort = testsupport::FreeLoopbackPort();
  const std::string folder = m_root.Path("install/addons/webinterface.wsgitest");
  std::optional<CRunning> reference;
  // Serves the add-on's own wsgiapp module from the installed copy, found through sys.path. It
  // runs beside the program until the test ends.
  reference.emplace(std::vector<std::string>{
      "/usr/bin/python3", "-c",
      "import sys; sys.path.insert(0, sys.argv[1])\n"
      "from wsgiref.simple_server import make_server\n"
      "import wsgiapp\n"
      "make_server('127.0.0.1', int(sys.argv[2]), wsgiapp.application).serve_forever()",
      folder, std::to_string(referencePort)});
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Fetch("/addons/webinterface.wsgitest/", {}, referencePort).status == 200; },
      20s));

  struct Case
  {
    const char* what;
    std::string path;
    std::vector<std::string> curl;
  };
  // The program has the application under this base and the reference has it at its root. Cutting
  // the base off "/addons/webinterface.wsgitest/page?a=1&b=two" leaves "/page?a=1&b=two" for the
  // reference.
  const std::string base = "/addons/webinterface.wsgitest";
  const Case cases[] = {
      {"query", base + "/page?a=1&b=two", {}},
      {"header", base + "/page", {"-H", "X-Test: yes"}},
      {"form", base + "/form", {"-d", "name=value&other=2"}},
      {"json", base + "/json", {"-H", "Content-Type: application/json", "-d", R"({"k": 1})"}},
  };
  for (const Case& c : cases)
  {
    const CAnswer ours = Fetch(c.path, c.curl);
    const CAnswer theirs = Fetch(c.path.substr(base.size()), c.curl, referencePort);
    EXPECT_EQ(200, ours.status) << c.what << ours.body;
    EXPECT_EQ(theirs.status, ours.status) << c.what;
    EXPECT_EQ(theirs.Header("content-type"), ours.Header("content-type")) << c.what;
    // A header the application gives twice has to arrive as two, in order, not joined or
    // overwritten.
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), ours.All("x-twice")) << c.what;
    // The reference runs at its root and on its own port.
    const std::string drop = "import json,sys; a = json.load(sys.stdin)['answer']; "
                             "a.pop('path'); a.pop('port'); print(json.dumps(a, sort_keys=True))";
    // Path and port are bound to differ between the servers and are dropped; sorted keys make the
    // order of the members irrelevant.
    EXPECT_EQ(Python(drop, theirs.body), Python(drop, ours.body)) << c.what << ours.body;
  }
  // A Host without a port means the default of http, so the application is told 80 whatever port
  // the server listens on. The path it sees is without the base.
  const CAnswer noPort = Fetch(base + "/page", {"-H", "Host: localhost"});
  EXPECT_NE(std::string::npos, noPort.body.find("\"port\": \"80\"")) << noPort.body;
  EXPECT_NE(std::string::npos, noPort.body.find("\"path\": \"/page\"")) << noPort.body;

  // A Flask application reads the posted form as werkzeug's test client has it.
  if (std::system("/usr/bin/python3 -c 'import flask' 2>/dev/null") == 0)
  {
    // "other" comes twice, to cover a repeated field.
    const std::string form = "name=value&other=2&other=3";
    // The expected answer comes from the same flaskapp called directly in python3, with no server
    // in between. The path has no base there.
    const std::string expected = Python(
        "import sys; sys.path.insert(0, sys.argv[1]); import flaskapp\n"
        "print(flaskapp.app.test_client().post('/flask/page?q=1', data=sys.stdin.read(),"
        " content_type='application/x-www-form-urlencoded').get_data(as_text=True))",
        form, folder);
    const CAnswer flask = Fetch(base + "/flask/page?q=1", {"-d", form});
    EXPECT_EQ(200, flask.status) << flask.body;
    const std::string sorted =
        "import json,sys; print(json.dumps(json.load(sys.stdin), sort_keys=True))";
    EXPECT_EQ(Python(sorted, expected), Python(sorted, flask.body));
    EXPECT_NE(std::string::npos, flask.body.find("\"other\"")) << flask.body;
  }

  const CAnswer failed = Fetch(base + "/raise");
  EXPECT_EQ(500, failed.status);
  // The error's text is escaped in the page, so "<x>" cannot act as markup, and the traceback is
  // not shown to the client.
  EXPECT_NE(std::string::npos, failed.body.find("<b>ValueError: &lt;x&gt;</b>")) << failed.body;
  EXPECT_EQ(std::string::npos, failed.body.find("Traceback"));

  // The program has to give up on the page by itself. The 40 s are below the 45 s after which curl
  // would stop, and curl stopping would give status 0, not 408. The page fetched next shows that
  // requests are still served.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(408, Fetch(base + "/sleep").status) << Log();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 40s);
  EXPECT_EQ(200, Fetch(base + "/page").status);

  // As the default web interface it moves every request under its base.
  m_program.reset();
  ASSERT_NO_FATAL_FAILURE(Configure("", "webinterface.wsgitest"));
  m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(m_program->Started());
  // The redirect at the root also serves as the sign that the server is up again.
  ASSERT_TRUE(testsupport::Eventually([&] { return Fetch("/").status == 301; }, 60s));
  EXPECT_EQ("/addons/webinterface.wsgitest/", Fetch("/").Header("location"));
}

// What a WSGI application asks of the program while it answers a page is
// the page's to ask: with no password, a setting that guards the doors
// does not change through it and a command a client may not run does not
// run, while what any client may do still answers; with the web server's
// password the setting changes.
TEST_F(WebInterfaceOnDisplayTest, AWsgiAddonAsksForThePageItAnswers)
{
  const std::string base = "/addons/webinterface.wsgitest";
  const std::string shots = m_root.Path("shots");
  // Has the add-on's page make the JSON-RPC call and returns the reply with sorted keys and
  // json.dumps' spacing, which is why the texts expected below have spaces where Pong has none.
  // The page answers 200 even when the call inside it is refused.
  const auto rpc = [&](const std::string& request, const std::vector<std::string>& login = {}) {
    std::vector<std::string> curl = {"-H", "Content-Type: application/json", "-d", request};
    curl.insert(curl.end(), login.begin(), login.end());
    const CAnswer answer = Fetch(base + "/rpc", curl);
    EXPECT_EQ(200, answer.status) << answer.body;
    return Python("import json,sys; print(json.dumps(json.load(sys.stdin), sort_keys=True))",
                  answer.body);
  };
  const std::string set = R"({"jsonrpc":"2.0","id":1,"method":"Settings.SetSettingValue",)"
                          R"("params":{"setting":"debug.screenshotpath","value":")" +
                          shots + R"("}})";
  const std::string get = R"({"jsonrpc":"2.0","id":1,"method":"Settings.GetSettingValue",)"
                          R"("params":{"setting":"debug.screenshotpath"}})";
  const std::string value = R"({"id": 1, "jsonrpc": "2.0", "result": {"value": ")" + shots +
                            R"("}})";

  ASSERT_NO_FATAL_FAILURE(Configure(""));
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_NE(std::string::npos, rpc(set).find("\"code\": -32099")) << Log();
  // The refused call must have left the setting alone, and reading it is still allowed.
  EXPECT_NE(value, rpc(get));
  EXPECT_EQ(R"({"id": 1, "jsonrpc": "2.0", "result": "pong"})", rpc(Ping));
  const std::string script = m_root.Path("home/page.py");
  const std::string ran = m_root.Path("page.ran");
  // The script leaves a file behind if it ever runs, so the missing file shows that it did not.
  testsupport::WriteFile(script, "open(r'" + ran + "', 'w')\n");
  // The page itself succeeds; the refusal shows in the log. That line is waited for before looking
  // for the file, so the command has been dealt with by then.
  EXPECT_EQ(200, Fetch(base + "/builtin", {"-d", "RunScript(" + script + ")"}).status);
  EXPECT_TRUE(LogShows("runscript: refused " + script +
                       ", asked for by a web page through webinterface.wsgitest"))
      << Log();
  EXPECT_FALSE(fs::exists(ran));

  m_program.reset();
  ASSERT_NO_FATAL_FAILURE(Configure("secret"));
  m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(m_program->Started());
  ASSERT_TRUE(testsupport::Eventually([&] { return Fetch("/jsonrpc").status == 401; }, 60s));
  // The request refused before now succeeds, the login being the only thing added to it, and
  // reading the setting back gives the new value.
  EXPECT_EQ(R"({"id": 1, "jsonrpc": "2.0", "result": true})", rpc(set, {"-u", "vrin:secret"}))
      << Log();
  EXPECT_EQ(value, rpc(get, {"-u", "vrin:secret"}));
}

// A web interface with folders, as the default interface and under its own
// id: a folder redirects once to its slash form, which serves its index.
TEST_F(WebInterfaceOnDisplayTest, AWebInterfacesFoldersOpenOnTheirIndex)
{
  ASSERT_NO_FATAL_FAILURE(Configure("", "webinterface.folders"));
  ASSERT_NO_FATAL_FAILURE(Start());

  // The empty base reaches the interface as the default one at the root, the other by its id. The
  // same answers are expected from both.
  for (const std::string& base : {std::string(), std::string("/addons/webinterface.folders")})
  {
    EXPECT_EQ("the start page", Fetch(base + "/").body) << base;
    for (const auto& [folder, page] :
         {std::pair<std::string, std::string>{"/remote", "the remote's page"},
          {"/remote/keys", "the keys' page"}})
    {
      const std::string path = base + folder;
      const CAnswer redirect = Fetch(path);
      EXPECT_EQ(302, redirect.status) << path;
      // The target keeps the base: "/remote" leads to "/remote/", and under the id to
      // "/addons/webinterface.folders/remote/".
      EXPECT_EQ(path + "/", redirect.Header("location")) << path;
      const CAnswer index = Fetch(path + "/");
      EXPECT_EQ(200, index.status) << path;
      EXPECT_EQ(page, index.body) << path;
    }
  }
}

} // namespace
