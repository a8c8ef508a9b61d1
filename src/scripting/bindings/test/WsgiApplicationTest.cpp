// A WSGI application run as the web server runs one, through the seam the
// bindings fill: PEP 3333's own checker (wsgiref.validate) wraps the
// applications, so a wrong environment or object fails the request.

#include "core/JsonParser.h"
#include "core/ServiceStore.h"
#include "core/Variant.h"
#include "network/web/HTTPScriptRequest.h"
#include "network/web/WebScriptServices.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScriptModulesWiring.h"
#include "testsupport/TempFolder.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace
{
using testsupport::CLogCapture;
using testsupport::CTempFolder;

// The engine's clock for these tests, moved on in TearDown and carried from one test to the next.
std::atomic<unsigned> fakeNow{9000000};

// The first six applications are wrapped by the checker. The rest are left bare because they break
// its rules on purpose: probe passes malformed headers and silent never calls start_response, and
// the checker would object before the server's own handling could be seen.
const char* const Application = R"(import json, time
from wsgiref.validate import validator

def text(start_response, status='200 OK'):
    return start_response(status, [('Content-Type', 'text/plain')])

def _hello(environ, start_response):
    text(start_response)
    return [b'Hello']

def _read(environ, start_response):
    data = environ['wsgi.input'].read(int(environ.get('CONTENT_LENGTH') or 0))
    text(start_response)
    return [data]

def _readline(environ, start_response):
    lines = []
    while True:
        line = environ['wsgi.input'].readline()
        if not line:
            break
        lines.append(line)
    text(start_response)
    return [b'|'.join(lines)]

def _iterate(environ, start_response):
    text(start_response)
    return [b'|'.join(environ['wsgi.input'])]

def _write(environ, start_response):
    write = text(start_response)
    write(b'written ')
    return [b'returned']

def _errors(environ, start_response):
    errors = environ['wsgi.errors']
    errors.write('oops\n')
    errors.writelines(['joined ', 'lines\n'])
    errors.flush()
    text(start_response)
    return [b'logged']

hello = validator(_hello)
read = validator(_read)
readline = validator(_readline)
iterate = validator(_iterate)
write = validator(_write)
errors = validator(_errors)

def probe(environ, start_response):
    out = {}
    stream = environ['wsgi.input']
    out['types'] = [type(stream.read(1)).__name__, type(stream.readline()).__name__,
                    type(stream.readlines()).__name__]
    again = iter(stream)
    out['sized'] = [again.readline(size=1).decode(), again.readline(1).decode(), again.readline().decode()]
    try:
        again.readline(length=1)
    except TypeError:
        out['keyword'] = 'TypeError'
    for name, headers in (('dict', {'a': 'b'}), ('entry', ['X-A: b'])):
        try:
            start_response('200 OK', headers)
        except TypeError as e:
            out[name] = str(e)
    body = start_response('201 Made', [('X-Dup', '1'), ('X-Dup', '2')])
    out['again'] = repr(start_response('202 Again', []))
    body('caf\u00e9 ')
    try:
        body('\u20ac')
    except TypeError:
        out['latin1'] = 'TypeError'
    out['environ'] = {k: v for k, v in environ.items() if isinstance(v, str)}
    out['version'] = list(environ['wsgi.version'])
    out['flags'] = [environ['wsgi.multithread'], environ['wsgi.multiprocess'], environ['wsgi.run_once']]
    return [json.dumps(out).encode(), b' ', 'tail'.encode()]

def raises(environ, start_response):
    raise ValueError('<x> & y')

def slow(environ, start_response):
    time.sleep(4)
    text(start_response)
    return [b'late']

def silent(environ, start_response):
    return [b'never started']
)";

// Writes the applications above to one script file and runs a chosen entry point of it per
// request, through the same service the web server uses. The record that comes back holds the
// status, headers and body to check.
class WsgiApplicationTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    testsupport::WireScriptModules();
    VNPython::Get().SetClock([] { return fakeNow.load(); });
    Manager().AddLanguageHandler(&VNPython::Get(), ".PY");
    m_script = m_folder.Folder() + "webapp.py";
    // The temporary stream closes the file at the end of the statement, so the script is complete
    // before a request loads it.
    std::ofstream(m_script) << Application;
  }
  void TearDown() override
  {
    // Shutting down comes first, so the interpreters have been told to stop before the time jumps
    // and housekeeping looks at them. The test with the slow application may still have one
    // winding down here.
    Manager().ShutdownAll();
    fakeNow += 10001;
    VNPython::Get().DoHousekeeping();
  }

  // The manager shared by the whole process and not a member of the fixture, so its state outlives
  // a test unless TearDown clears it.
  static CScriptInvocationManager& Manager() { return CScriptInvocationManager::GetInstance(); }

  // Runs one request and blocks until it ends or timeoutMs passes. The outcome goes to `result`
  // and the answer into the returned record. An empty body makes a GET without content headers;
  // any other makes a POST with its length and type.
  std::shared_ptr<CHTTPScriptRequest> Serve(const std::string& entry, const std::string& body,
                                            int& result, unsigned timeoutMs = 60000)
  {
    auto record = std::make_shared<CHTTPScriptRequest>();
    record->method = body.empty() ? WebMethod::Get : WebMethod::Post;
    record->url = "/addons/webapp.test/page?q=1&r=2";
    record->path = "/addons/webapp.test/page";
    record->version = "HTTP/1.1";
    record->hostName = "127.0.0.1";
    record->port = 8080;
    record->requestContent = body;
    record->headerValues = {{"Host", "127.0.0.1:8080"}, {"X-Test", "yes"}};
    if (!body.empty())
    {
      record->headerValues.emplace("Content-Length", std::to_string(body.size()));
      record->headerValues.emplace("Content-Type", "text/plain");
    }
    WsgiRun run;
    run.scriptPath = m_script;
    run.entryPoint = entry;
    // The part of the path after this base is what the application sees as PATH_INFO:
    // "/addons/webapp.test/page" splits into SCRIPT_NAME "/addons/webapp.test" and "/page".
    run.baseLocation = "/addons/webapp.test";
    run.timeoutMs = timeoutMs;
    result = GetServices<WebScriptServices>()->runWsgiApplication(run, record);
    Manager().ProcessFrame();
    return record;
  }

  CLogCapture m_log;
  CTempFolder m_folder{"pemtar-wsgi"};
  std::string m_script;
};

TEST_F(WsgiApplicationTest, ValidatedApplicationsReadTheBodyAndAnswer)
{
  struct Case
  {
    const char* entry;
    const char* body;
    const char* answer;
  };
  // read gives the five bytes of "a\r\nb\n" back untouched, while readline and iteration yield
  // lines without their ends, whether "\r\n" or "\n", hence "a|b". In the write case the bytes
  // passed to the write callable come before the returned ones.
  const Case cases[] = {
      {"hello", "", "Hello"},
      {"read", "a\r\nb\n", "a\r\nb\n"},
      {"readline", "a\r\nb\n", "a|b"},
      {"iterate", "a\r\nb\n", "a|b"},
      {"write", "", "written returned"},
      {"errors", "", "logged"},
  };
  for (const Case& c : cases)
  {
    int result = -2;
    const auto record = Serve(c.entry, c.body, result);
    EXPECT_EQ(WebScriptServices::RunEnded, result) << c.entry << m_log.Text();
    EXPECT_EQ(200, record->responseStatus) << c.entry << record->responseData;
    EXPECT_EQ(c.answer, record->responseData) << c.entry;
    // Compared as a whole, so a header added by the server's side would fail the case as surely as
    // a missing one.
    const std::multimap<std::string, std::string> headers = {{"Content-Type", "text/plain"}};
    EXPECT_EQ(headers, record->responseHeaders) << c.entry;
  }
  EXPECT_TRUE(m_log.Has("WSGI [/addons/webapp.test/page?q=1&r=2]: oops")) << m_log.Text();
  // The checker writes each line of writelines on its own.
  EXPECT_TRUE(m_log.Has("WSGI [/addons/webapp.test/page?q=1&r=2]: lines"));
  // The checker reports a breach of the protocol as an AssertionError, so its absence from the log
  // covers all six cases at once.
  EXPECT_FALSE(m_log.Has("AssertionError"));
}

TEST_F(WsgiApplicationTest, ObjectsTakeBytesAndNativeStrings)
{
  int result = -2;
  // The probe reads "x", then the rest of that line, then the remaining lines as a list, which
  // uses the stream up before it asks for a new iterator.
  const auto record = Serve("probe", "xy\nz\n", result);
  ASSERT_EQ(WebScriptServices::RunEnded, result) << m_log.Text();
  // The probe calls start_response again with "202 Again" and no exception info; the status of the
  // first accepted call stands, and the second call returns None.
  EXPECT_EQ(201, record->responseStatus);
  const std::string& data = record->responseData;
  ASSERT_GT(data.size(), 10u);
  // The write callable's Latin-1 bytes come first, then the result items.
  EXPECT_EQ("caf\xe9 ", data.substr(0, 5)) << data;
  // Cuts off five bytes at each end: the "caf\xe9 " that was written, where the accented letter is
  // one Latin-1 byte, and the " tail" from the last two result items. The size check above keeps
  // the subtraction from wrapping around.
  const std::string json = data.substr(5, data.size() - 5 - 5);
  EXPECT_EQ(" tail", data.substr(data.size() - 5));
  const CVariant out = CJsonParser::Parse(json.data(), json.size());
  EXPECT_EQ("bytes", out["types"][0].asString());
  EXPECT_EQ("bytes", out["types"][1].asString());
  EXPECT_EQ("list", out["types"][2].asString());
  // A fresh iterator of the stream starts at its first byte.
  EXPECT_EQ("x", out["sized"][0].asString());
  EXPECT_EQ("y", out["sized"][1].asString());
  EXPECT_EQ("", out["sized"][2].asString());
  EXPECT_EQ("TypeError", out["keyword"].asString());
  EXPECT_EQ("The parameter \"response_headers\" must be either a Tuple or a List.",
            out["dict"].asString());
  EXPECT_EQ("The parameter \"entry1\" must be either a Tuple or a List.", out["entry"].asString());
  EXPECT_EQ("None", out["again"].asString());
  // The euro sign has no Latin-1 byte, so the write callable has to refuse it.
  EXPECT_EQ("TypeError", out["latin1"].asString());
  // The probe copies just the string values, since streams and other objects cannot be written as
  // JSON; the version and flags therefore travel in entries of their own.
  const CVariant& environ = out["environ"];
  EXPECT_EQ("POST", environ["REQUEST_METHOD"].asString());
  EXPECT_EQ("/addons/webapp.test", environ["SCRIPT_NAME"].asString());
  EXPECT_EQ("/page", environ["PATH_INFO"].asString());
  EXPECT_EQ("q=1&r=2", environ["QUERY_STRING"].asString());
  EXPECT_EQ("text/plain", environ["CONTENT_TYPE"].asString());
  EXPECT_EQ("5", environ["CONTENT_LENGTH"].asString());
  EXPECT_EQ("yes", environ["HTTP_X_TEST"].asString());
  EXPECT_EQ("8080", environ["SERVER_PORT"].asString());
  // Content-Type appears under its own CGI name and must not be repeated with the HTTP_ prefix
  // that an ordinary header such as X-Test gets.
  EXPECT_TRUE(environ["HTTP_CONTENT_TYPE"].isNull());
  EXPECT_EQ("http", environ["wsgi.url_scheme"].asString());
  EXPECT_EQ(1, out["version"][0].asInteger());
  EXPECT_EQ(0, out["version"][1].asInteger());
  EXPECT_FALSE(out["flags"][0].asBoolean());
  EXPECT_TRUE(out["flags"][2].asBoolean());
  // Both values of the repeated header survive, which is why the headers are held in a multimap.
  const std::multimap<std::string, std::string> headers = {{"X-Dup", "1"}, {"X-Dup", "2"}};
  EXPECT_EQ(headers, record->responseHeaders);
}

TEST_F(WsgiApplicationTest, FailuresAnswerWithoutTheApplicationsMarkup)
{
  int result = -2;
  auto record = Serve("raises", "", result);
  ASSERT_EQ(WebScriptServices::RunEnded, result);
  EXPECT_EQ(500, record->responseStatus);
  // The message "<x> & y" arrives escaped, so text from an exception cannot become markup in the
  // page. The two checks below keep the traceback and the script's file name out of the answer as
  // well.
  EXPECT_NE(std::string::npos, record->responseData.find("<b>ValueError: &lt;x&gt; &amp; y</b>"))
      << record->responseData;
  EXPECT_EQ(std::string::npos, record->responseData.find("Traceback"));
  EXPECT_EQ(std::string::npos, record->responseData.find("webapp.py"));

  // Never started: nothing to send, which the handler answers 500.
  Serve("silent", "", result);
  EXPECT_NE(WebScriptServices::RunEnded, result);
  EXPECT_NE(WebScriptServices::RunTimedOut, result);

  Serve("missing", "", result);
  EXPECT_TRUE(m_log.Has("failed to entry point \"missing\""));

  const auto started = std::chrono::steady_clock::now();
  // The application sleeps for four seconds and the limit is one. Returning within three shows
  // that the caller gave up at the limit and did not wait for the script to finish.
  Serve("slow", "", result, 1000);
  EXPECT_EQ(WebScriptServices::RunTimedOut, result);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  // The next request is served while the slow one is still being stopped.
  record = Serve("hello", "", result);
  EXPECT_EQ(WebScriptServices::RunEnded, result);
  EXPECT_EQ("Hello", record->responseData);
}

// The add-on scripts' interpreters never offer the web server's module.
TEST_F(WsgiApplicationTest, AnAddonScriptCannotImportTheModule)
{
  const std::string script = m_folder.Folder() + "plain.py";
  const std::string result = m_folder.Folder() + "plain.txt";
  // The script writes its verdict to a file, the one channel back to the test; the path goes
  // between single quotes in the Python source.
  std::ofstream(script) << "try:\n    import vrinwsgi\n    r = 'imported'\n"
                           "except ImportError:\n    r = 'ImportError'\n"
                           "open('"
                        << result << "', 'w').write(r)\n";
  const int id = Manager().ExecuteAsync(script);
  ASSERT_GE(id, 0);
  // Bounds the wait to a minute. If the script hangs or fails before writing, the text read below
  // is empty and the comparison fails instead of the test standing still.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Manager().IsRunning(id) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::ifstream in(result);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ("ImportError", text.str());
}

} // namespace
