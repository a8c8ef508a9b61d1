/*
 * Runs the log through its static interface against real files in a temporary folder and parses
 * what was written back into entries for comparison. ParseLog checks the framing as it reads, so
 * tests that compare entries also verify the byte-order mark, the CR LF line ends and the
 * continuation indent. The log's state is shared by the whole process, so the fixture closes it
 * and starts a new file for each test, and tests that walk a table call Reopen between cases.
 * Later tests cover the loggers a Context installs, competing threads, file permissions and a
 * failing write.
 */
#include "core/Log.h"
#include "core/Context.h"
#include "core/Exception.h"
#include "core/LogImplementation.h"
#include "core/Win32Log.h"
#include "testsupport/TempFolder.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using testsupport::CTempFolder;
using testsupport::ReadFile;
using testsupport::WriteFile;

const std::string BOM = "\xEF\xBB\xBF";

struct Entry
{
  std::string name; // level name, without the alignment blanks
  unsigned long long tid = 0;
  std::string text; // continuation lines joined with "\n"
};

// tid is left out, so entries made by E, whose tid is 0, equal those read from a file; tests that
// care about the thread compare tid themselves.
bool operator==(const Entry& a, const Entry& b)
{
  return a.name == b.name && a.text == b.text;
}

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
  return out << e.name << ": \"" << e.text << "\"";
}

Entry E(const char* name, const std::string& text)
{
  return Entry{name, 0, text};
}

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

// "HH:MM:SS T:<id> <name in seven columns>: <text>"
bool ParseHeaderLine(const std::string& line, Entry& entry)
{
  // Positions of the digits in HH:MM:SS; the length test below comes before their use, so these
  // indexes stay inside the string.
  static const size_t digitsAt[] = {0, 1, 3, 4, 6, 7};
  if (line.size() < 11 || line[2] != ':' || line[5] != ':' || line.compare(8, 3, " T:") != 0)
    return false;
  for (size_t i : digitsAt)
  {
    if (!IsDigit(line[i]))
      return false;
  }
  // Seconds may be 60 for a leap second.
  if (std::stoi(line.substr(0, 2)) > 23 || std::stoi(line.substr(3, 2)) > 59 ||
      std::stoi(line.substr(6, 2)) > 60)
    return false;

  // For a thread id of 789 pos stops at 14: the level column is 15 to 21, the ": " is at 22 and
  // the text starts at 24.
  size_t pos = 11;
  while (pos < line.size() && IsDigit(line[pos]))
    ++pos;
  // At least one digit is needed, and the line must still hold a blank, seven columns and ": ", so
  // the later substr and compare stay in range. The text itself may be empty.
  if (pos == 11 || pos + 1 + 7 + 2 > line.size() || line[pos] != ' ')
    return false;
  entry.tid = std::stoull(line.substr(11, pos - 11));

  const std::string column = line.substr(pos + 1, 7);
  const size_t start = column.find_first_not_of(' ');
  if (start == std::string::npos || column.find(' ', start) != std::string::npos)
    return false;
  entry.name = column.substr(start);
  if (line.compare(pos + 8, 2, ": ") != 0)
    return false;
  entry.text = line.substr(pos + 10);
  return true;
}

// Checks the file's framing (mark, CR LF everywhere) and returns its lines.
std::vector<Entry> ParseLog(const std::string& content)
{
  std::vector<Entry> entries;
  if (content.compare(0, BOM.size(), BOM) != 0)
  {
    ADD_FAILURE() << "no byte-order mark";
    return entries;
  }
  const std::string body = content.substr(BOM.size());
  // An empty body is accepted: a log without lines holds just the mark.
  if (!body.empty() && (body.size() < 2 || body.compare(body.size() - 2, 2, "\r\n") != 0))
    ADD_FAILURE() << "last line does not end with CR LF";

  const std::string blanks(44, ' ');
  size_t pos = 0;
  while (pos < body.size())
  {
    const size_t end = body.find("\r\n", pos);
    if (end == std::string::npos)
      break;
    const std::string line = body.substr(pos, end - pos);
    pos = end + 2;
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos)
    {
      ADD_FAILURE() << "bare line break in \"" << line << "\"";
      continue;
    }
    Entry entry;
    // The header form is tried first; an indented line counts as a continuation only once there is
    // an entry to add it to.
    if (ParseHeaderLine(line, entry))
    {
      entries.push_back(entry);
      continue;
    }
    if (!entries.empty() && line.compare(0, blanks.size(), blanks) == 0)
    {
      entries.back().text += "\n" + line.substr(blanks.size());
      continue;
    }
    ADD_FAILURE() << "malformed line \"" << line << "\"";
  }
  return entries;
}

// The folder is a member, so it exists before SetUp opens the log and goes away after TearDown has
// closed it.
class LogTest : public ::testing::Test
{
protected:
  void SetUp() override { Reopen(); }
  void TearDown() override { CLog::Close(); }

  // A fresh file and a fresh log state, for each case of a table.
  void Reopen()
  {
    // Init fails while a log is open, so Close has to come first. Both files are removed so that
    // the next Init has nothing to rotate.
    CLog::Close();
    for (const char* name : {"pemtar.log", "pemtar.old.log"})
      fs::remove(m_dir / name);
    ASSERT_TRUE(CLog::Init(m_dir.Folder()));
  }

  // Read while the log is still open, so a line has to be in the file by the time its Log call
  // returns.
  std::string Content() const { return ReadFile(m_dir / "pemtar.log"); }
  std::vector<Entry> Entries() const { return ParseLog(Content()); }

  CTempFolder m_dir{"pemtar-log"};
};

TEST_F(LogTest, HeaderCarriesTimeThreadAndAlignedLevelName)
{
  // Indexed by level: LOGDEBUG is 0 and LOGFATAL 6. No level is set here, and the test expects
  // DEBUG lines to be written after a plain Init.
  const char* const names[] = {"DEBUG", "INFO", "NOTICE", "WARNING", "ERROR", "SEVERE", "FATAL"};
  for (int level = LOGDEBUG; level <= LOGFATAL; ++level)
    CLog::Log(level, "line %d", level);

  const std::string content = Content();
  const std::vector<Entry> entries = ParseLog(content);
  ASSERT_EQ(7u, entries.size());
  for (int level = LOGDEBUG; level <= LOGFATAL; ++level)
  {
    EXPECT_EQ(E(names[level], "line " + std::to_string(level)), entries[level]);
    EXPECT_EQ(static_cast<unsigned long long>(gettid()), entries[level].tid);
  }
  // Right-aligned in seven columns.
  EXPECT_NE(std::string::npos,
            content.find(" T:" + std::to_string(gettid()) + "    INFO: line 1\r\n"));
  EXPECT_NE(std::string::npos,
            content.find(" T:" + std::to_string(gettid()) + " WARNING: line 3\r\n"));
}

TEST_F(LogTest, EmbeddedNewlineBecomesIndentedContinuationWithCrLf)
{
  CLog::Log(LOGNOTICE, "first\nsecond");
  const std::string content = Content();
  ASSERT_EQ(0u, content.find(BOM));
  const std::string tail = ": first\r\n" + std::string(44, ' ') + "second\r\n";
  ASSERT_GE(content.size(), tail.size());
  EXPECT_EQ(tail, content.substr(content.size() - tail.size()));
  EXPECT_EQ((std::vector<Entry>{E("NOTICE", "first\nsecond")}), ParseLog(content));
}

TEST_F(LogTest, RepeatFolding)
{
  struct Step
  {
    int level;
    const char* text;
  };
  struct Case
  {
    const char* name;
    std::vector<Step> steps;
    std::vector<Entry> expected;
  };
  // The count covers the repeats after the first line: three times "a" gives "repeats 2 times.",
  // written when a different line arrives. Lines are the same only if both level and trimmed text
  // agree; leading blanks count as text.
  const Case cases[] = {
      {"three times then another",
       {{LOGERROR, "a"}, {LOGERROR, "a"}, {LOGERROR, "a"}, {LOGERROR, "b"}},
       {E("ERROR", "a"), E("ERROR", "Previous line repeats 2 times."), E("ERROR", "b")}},
      {"count is written at the repeated line's level",
       {{LOGWARNING, "a"}, {LOGWARNING, "a"}, {LOGFATAL, "b"}},
       {E("WARNING", "a"), E("WARNING", "Previous line repeats 1 times."), E("FATAL", "b")}},
      {"same text at another level is no repeat",
       {{LOGNOTICE, "a"}, {LOGERROR, "a"}, {LOGNOTICE, "a"}},
       {E("NOTICE", "a"), E("ERROR", "a"), E("NOTICE", "a")}},
      {"white space only leaves the repeat state alone",
       {{LOGNOTICE, "a"},
        {LOGNOTICE, " \t\r\n "},
        {LOGNOTICE, ""},
        {LOGNOTICE, "a"},
        {LOGNOTICE, "b"}},
       {E("NOTICE", "a"), E("NOTICE", "Previous line repeats 1 times."), E("NOTICE", "b")}},
      {"trailing white space is trimmed before comparing",
       {{LOGNOTICE, "a \t\n"}, {LOGNOTICE, "a"}, {LOGNOTICE, " a"}},
       {E("NOTICE", "a"), E("NOTICE", "Previous line repeats 1 times."), E("NOTICE", " a")}},
      {"a pending count is never written",
       {{LOGINFO, "a"}, {LOGINFO, "a"}, {LOGINFO, "a"}},
       {E("INFO", "a")}},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Begins with no earlier line to repeat; a count still pending from the case before would
    // otherwise spill into this one.
    Reopen();
    for (const Step& step : c.steps)
      CLog::Log(step.level, "%s", step.text);
    EXPECT_EQ(c.expected, Entries());
  }
}

TEST_F(LogTest, ThresholdDecidesWhatIsWritten)
{
  struct Case
  {
    int level;
    std::vector<Entry> expected;
  };
  // With LOG_LEVEL_NONE even the line that tells of the change and the ERROR line are held back.
  // NORMAL starts at NOTICE; both debug levels let DEBUG and INFO through.
  const Case cases[] = {
      {LOG_LEVEL_NONE, {}},
      {LOG_LEVEL_NORMAL,
       {E("NOTICE", "Log level changed to \"LOG_LEVEL_NORMAL\""), E("NOTICE", "notice"),
        E("ERROR", "error")}},
      {LOG_LEVEL_DEBUG,
       {E("NOTICE", "Log level changed to \"LOG_LEVEL_DEBUG\""), E("DEBUG", "debug"),
        E("INFO", "info"), E("NOTICE", "notice"), E("ERROR", "error")}},
      {LOG_LEVEL_DEBUG_FREEMEM,
       {E("NOTICE", "Log level changed to \"LOG_LEVEL_DEBUG_FREEMEM\""), E("DEBUG", "debug"),
        E("INFO", "info"), E("NOTICE", "notice"), E("ERROR", "error")}},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.level);
    Reopen();
    CLog::SetLogLevel(c.level);
    EXPECT_EQ(c.level, CLog::GetLogLevel());
    CLog::Log(LOGDEBUG, "debug");
    CLog::LogFunction(LOGINFO, nullptr, "info");
    CLog::Log(LOGNOTICE, "notice");
    CLog::LogFunction(LOGERROR, "", "error");
    EXPECT_EQ(c.expected, Entries());
  }
}

TEST_F(LogTest, InvalidLogLevelIsRefusedAndKept)
{
  for (int bad : {3, -2, INT_MAX, INT_MIN})
  {
    SCOPED_TRACE(bad);
    Reopen();
    CLog::SetLogLevel(LOG_LEVEL_NORMAL);
    CLog::SetLogLevel(bad);
    EXPECT_EQ(LOG_LEVEL_NORMAL, CLog::GetLogLevel());
    EXPECT_EQ((std::vector<Entry>{E("NOTICE", "Log level changed to \"LOG_LEVEL_NORMAL\""),
                                  E("ERROR", "CLog::SetLogLevel: Invalid log level requested: " +
                                                 std::to_string(bad))}),
              Entries());
  }
}

TEST_F(LogTest, ComponentLinesAreDropped)
{
  // A level that lets DEBUG through, so that the lines below are dropped for their extra bits and
  // not by the threshold.
  CLog::SetLogLevel(LOG_LEVEL_DEBUG_FREEMEM);
  // 32 | LOGERROR holds a plain level in its low bits and is dropped all the same; negative values
  // are too.
  for (int level : {32, 32 | LOGERROR, 64 | LOGFATAL, 1 << 30, INT_MIN | LOGERROR, -1})
  {
    CLog::Log(level, "component %d", level);
    CLog::LogFunction(level, "F", "component %d", level);
    CWin32Log::LogFunctionW(level, "F", L"component %d", level);
  }
  CLog::Log(LOGERROR, "plain");
  EXPECT_EQ((std::vector<Entry>{E("NOTICE", "Log level changed to \"LOG_LEVEL_DEBUG_FREEMEM\""),
                                E("ERROR", "plain")}),
            Entries());
}

TEST_F(LogTest, FunctionNamePrefixesOnlyWhenGiven)
{
  CLog::LogFunction(LOGNOTICE, "CApplication::Create", "Unable to create %s", "window");
  CLog::LogFunction(LOGNOTICE, "", "empty name");
  CLog::LogFunction(LOGNOTICE, nullptr, "no name");
  EXPECT_EQ((std::vector<Entry>{E("NOTICE", "CApplication::Create: Unable to create window"),
                                E("NOTICE", "empty name"), E("NOTICE", "no name")}),
            Entries());
}

TEST_F(LogTest, InitRotatesThePreviousFile)
{
  CLog::Close();
  WriteFile(m_dir / "pemtar.log", "previous run");
  WriteFile(m_dir / "pemtar.old.log", "the run before");
  ASSERT_TRUE(CLog::Init(m_dir.Folder()));
  // The last run's file takes the old name and overwrites what was there; the new log begins with
  // just the mark.
  EXPECT_EQ("previous run", ReadFile(m_dir / "pemtar.old.log"));
  EXPECT_EQ(BOM, Content());
}

TEST_F(LogTest, SecondInitFailsAndLeavesTheOpenFileAlone)
{
  CLog::Log(LOGNOTICE, "kept");
  CTempFolder other("pemtar-log");
  EXPECT_FALSE(CLog::Init(m_dir.Folder()));
  // Neither the same folder nor another may lead to a rotation or a new file, because the open log
  // goes on being written.
  EXPECT_FALSE(CLog::Init(other.Folder()));
  EXPECT_FALSE(fs::exists(m_dir / "pemtar.old.log"));
  EXPECT_FALSE(fs::exists(other / "pemtar.log"));
  CLog::Log(LOGNOTICE, "after");
  EXPECT_EQ((std::vector<Entry>{E("NOTICE", "kept"), E("NOTICE", "after")}), Entries());
}

TEST_F(LogTest, LinesBeforeInitAreLost)
{
  CLog::Close();
  CLog::Log(LOGNOTICE, "before");
  ASSERT_TRUE(CLog::Init(m_dir.Folder()));
  CLog::Log(LOGNOTICE, "after");
  EXPECT_EQ((std::vector<Entry>{E("NOTICE", "after")}), Entries());
}

// A lost line must not swallow the same line once the file is open, as a
// repeat of a line the file never got.
TEST_F(LogTest, ALineLostBeforeInitIsWrittenAfterIt)
{
  CLog::Close();
  CLog::Log(LOGNOTICE, "same");
  CLog::LogString(LOGNOTICE, "same");
  ASSERT_TRUE(CLog::Init(m_dir.Folder()));
  CLog::Log(LOGNOTICE, "same");
  CLog::Log(LOGNOTICE, "next");
  EXPECT_EQ((std::vector<Entry>{E("NOTICE", "same"), E("NOTICE", "next")}), Entries());
}

// A start that fails before the file is open tells its last error.
TEST_F(LogTest, AnErrorWithNoFileOpenIsStillTheLastError)
{
  CLog::Close();
  CLog::Log(LOGERROR, "no %s", "display");
  CLog::Log(LOGNOTICE, "later");
  // The NOTICE that followed does not replace it, and the arguments are already filled in.
  EXPECT_EQ("no display", CLog::GetLastError());
}

TEST_F(LogTest, InitFailsWhenTheFileCannotBeCreated)
{
  CLog::Close();
  EXPECT_FALSE(CLog::Init((m_dir / "missing").string() + "/"));
  // The failed attempt left the log closed, or this Init would be refused.
  EXPECT_TRUE(CLog::Init(m_dir.Folder()));

  CWin32Log file;
  EXPECT_FALSE(file.OpenLogFile("", ""));
  EXPECT_FALSE(file.WriteStringToLog("nowhere"));
}

TEST_F(LogTest, WideLinesAreWrittenAsUtf8)
{
  std::wstring beyond = L"x";
  // One past the last Unicode code point, U+10FFFF; it needs a wchar_t of 32 bits, as on Linux.
  beyond.push_back(static_cast<wchar_t>(0x110000));
  beyond += L"y";

  CWin32Log::LogFunctionW(LOGNOTICE, "F", L"caf\u00e9 %ls %d", L"\u65e5\u672c", 7);
  // The literal is in two pieces because b is a hex digit and would be read into the \xD800
  // escape. The lone surrogate is dropped from the output, leaving "ab".
  CWin32Log::LogFunctionW(LOGNOTICE, nullptr,
                          L"a\xD800"
                          L"b");
  CWin32Log::LogFunctionW(LOGNOTICE, "", L"%ls", beyond.c_str());
  // Of this line and the empty one after it just one entry results, the conversion message, and it
  // carries no F: prefix. Two of them would have put a repeat count ahead of the level line.
  CWin32Log::LogFunctionW(LOGNOTICE, "F", L"\xD800");
  CWin32Log::LogFunctionW(LOGNOTICE, "F", L"");
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);
  CWin32Log::LogFunctionW(LOGINFO, "F", L"dropped");

  EXPECT_EQ((std::vector<Entry>{
                E("NOTICE", "F: caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC 7"), E("NOTICE", "ab"),
                E("NOTICE", "xy"),
                E("NOTICE", "CWin32Log::LogFunctionW: Can't convert log wide string to UTF-8"),
                E("NOTICE", "Log level changed to \"LOG_LEVEL_NORMAL\"")}),
            Entries());
}

TEST_F(LogTest, ContextInstallsTheLoggersWhileItLives)
{
  ASSERT_EQ(nullptr, VrinCommons::Exception::logger);
  ASSERT_EQ(nullptr, VrinThreads::threadLogger);
  {
    VRIN::Context context;
    ASSERT_NE(nullptr, VrinThreads::threadLogger);
    EXPECT_EQ(VrinThreads::threadLogger, VrinCommons::Exception::logger);

    VrinCommons::UncheckedException("bad %d", 5).LogThrowMessage();
    VrinThreads::threadLogger->Log(LOGWARNING, "thread %s", "x");
    // Write takes finished text, so the %s in it is kept as it is.
    VrinThreads::threadLogger->Write(LOGNOTICE, "100%s");
    CLog::SetLogLevel(LOG_LEVEL_NORMAL);
    VrinThreads::threadLogger->Log(LOGDEBUG, "dropped");
  }
  EXPECT_EQ(nullptr, VrinCommons::Exception::logger);
  EXPECT_EQ(nullptr, VrinThreads::threadLogger);
  // With no logger installed this has to pass quietly; the expected entries hold nothing of it.
  VrinCommons::UncheckedException("unlogged").LogThrowMessage();

  EXPECT_EQ((std::vector<Entry>{E("ERROR", "EXCEPTION Thrown (UncheckedException) : bad 5"),
                                E("WARNING", "thread x"), E("NOTICE", "100%s"),
                                E("NOTICE", "Log level changed to \"LOG_LEVEL_NORMAL\"")}),
            Entries());
}

// A thread that read the logger just before the context went still reaches
// a logger (a thread can end its last line as the process exits).
TEST_F(LogTest, ALoggerReadBeforeTheContextWentStillAnswers)
{
  VrinCommons::ILogger* taken = nullptr;
  {
    VRIN::Context context;
    taken = VrinThreads::threadLogger;
  }
  ASSERT_NE(nullptr, taken);
  // The pointer outlives the Context: what it points to must stay alive after the globals are back
  // to null.
  taken->Log(LOGWARNING, "late %s", "line");
  EXPECT_EQ((std::vector<Entry>{E("WARNING", "late line")}), Entries());
}

constexpr int THREADS = 8;
constexpr int LINES_PER_THREAD = 400;

// Starts the threads together so their lines really compete for the file.
template<class Body>
std::vector<unsigned long long> RunTogether(Body body)
{
  std::vector<unsigned long long> tids(THREADS);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
  {
    // t is taken by value because the loop goes on changing it; the references stay valid since
    // this function joins the threads before it returns.
    threads.emplace_back([&, t] {
      tids[t] = static_cast<unsigned long long>(gettid());
      ready.fetch_add(1);
      // No thread goes on before the last has stored its id, so all of them are alive at once and
      // the system cannot give two the same id.
      while (ready.load() < THREADS)
        std::this_thread::yield();
      body(t);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  return tids;
}

TEST_F(LogTest, ConcurrentLinesAreNeitherLostNorInterleaved)
{
  const std::vector<unsigned long long> tids = RunTogether([](int t) {
    for (int i = 0; i < LINES_PER_THREAD; ++i)
    {
      // Long lines, some with a continuation, so a torn write would show.
      const std::string payload(40 + i % 60, static_cast<char>('a' + t));
      if (i % 10 == 0)
        CLog::Log(LOGNOTICE, "thread %d line %d %s\ncontinued %d %d", t, i, payload.c_str(), t, i);
      else
        CLog::Log(LOGNOTICE, "thread %d line %d %s", t, i, payload.c_str());
    }
  });

  std::map<unsigned long long, int> threadOfTid;
  for (int t = 0; t < THREADS; ++t)
    threadOfTid[tids[t]] = t;
  ASSERT_EQ(static_cast<size_t>(THREADS), threadOfTid.size());

  const std::vector<Entry> entries = Entries();
  ASSERT_EQ(static_cast<size_t>(THREADS * LINES_PER_THREAD), entries.size());
  // The next line number expected from a thread. Threads may mix in the file in whatever order,
  // but the lines of one thread must keep theirs.
  std::vector<int> next(THREADS, 0);
  for (const Entry& entry : entries)
  {
    ASSERT_EQ("NOTICE", entry.name);
    const auto found = threadOfTid.find(entry.tid);
    ASSERT_NE(threadOfTid.end(), found) << entry;
    const int t = found->second;
    const int i = next[t]++;
    const std::string payload(40 + i % 60, static_cast<char>('a' + t));
    std::string expected = "thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                           payload;
    if (i % 10 == 0)
      expected += "\ncontinued " + std::to_string(t) + " " + std::to_string(i);
    ASSERT_EQ(expected, entry.text);
  }
  for (int t = 0; t < THREADS; ++t)
    EXPECT_EQ(LINES_PER_THREAD, next[t]);
}

TEST_F(LogTest, ConcurrentRepeatsAreAllCounted)
{
  RunTogether([](int) {
    for (int i = 0; i < LINES_PER_THREAD; ++i)
      CLog::Log(LOGERROR, "same text");
  });
  // The count is written only when another line comes. 8 * 400 = 3200 calls give one line and 3199
  // repeats.
  CLog::Log(LOGERROR, "end");
  EXPECT_EQ((std::vector<Entry>{E("ERROR", "same text"),
                                E("ERROR", "Previous line repeats " +
                                               std::to_string(THREADS * LINES_PER_THREAD - 1) +
                                               " times."),
                                E("ERROR", "end")}),
            Entries());
}

// The log names the user's paths and hosts: it is the user's alone, also
// when a file of its name was there, open to others.
TEST_F(LogTest, TheLogIsReadableByItsUserOnly)
{
  CLog::Close();
  WriteFile(m_dir / "pemtar.log", "previous run");
  // Open to others before Init, so the test shows that the mode is not taken over from the earlier
  // file.
  fs::permissions(m_dir / "pemtar.log", fs::perms(0644));
  ASSERT_TRUE(CLog::Init(m_dir.Folder()));
  EXPECT_EQ(fs::perms(0600), fs::status(m_dir / "pemtar.log").permissions() & fs::perms::mask);
}

// A full disk leaves the log behind; standard error says so once.
void LogUnderFileSizeLimit(const std::string& folder)
{
  const std::string err = folder + "stderr.txt";
  // Exit codes 2 and 3 mark a failed set-up; 1 means the message was absent or came more than
  // once.
  if (!freopen(err.c_str(), "w", stderr))
    std::_Exit(2);
  // Going over the limit raises SIGXFSZ, which ends the process by default; when it is ignored the
  // write fails with an error instead.
  signal(SIGXFSZ, SIG_IGN);
  CLog::Close();
  if (!CLog::Init(folder))
    std::_Exit(3);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // A line takes a good 230 bytes, so four fit below 1024 and the fifth fails; the rest of the 20
  // must add no further message.
  limit.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &limit);
  for (int i = 0; i < 20; ++i)
    CLog::Log(LOGNOTICE, "line %d %s", i, std::string(200, 'x').c_str());
  fflush(stderr);
  const std::string text = ReadFile(err);
  const std::string line = "Writing the log file " + folder + "pemtar.log failed: ";
  const size_t first = text.find(line);
  const bool once = first != std::string::npos && text.find(line, first + 1) == std::string::npos;
  // The child's fixture made this folder; _Exit would leave it behind.
  CLog::Close();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  std::_Exit(once ? 0 : 1);
}

TEST_F(LogTest, AFailedWriteIsToldOnceOnStandardError)
{
  // The threadsafe style runs the binary again for the child, with its own fixture and folder. The
  // limit, the signal setting and the redirected stderr stay in that child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LogUnderFileSizeLimit(m_dir.Folder()), testing::ExitedWithCode(0), "");
}

} // namespace
