/*
 * Raises real processor faults and checks what win32_exception makes of them: C++ exceptions on a
 * translating thread, or report files and death by signal where the fault can't be handled.
 * Survivable faults run on a worker thread of the test process, with the log recorded in memory.
 * Deadly ones run in a death-test child that logs to stderr and finds the parent's report folder
 * through an environment variable. In both cases the fixture then examines the files left in that
 * folder.
 */
#include "core/Win32Exception.h"

#include "core/ILogger.h"
#include "core/LogLevels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr const char* kVersion = "16.1 Git:20161028-40bf0ca";
// The version as it appears in file names, with the colon replaced by an underscore. It is spelled
// out so that the expected name does not depend on the code being tested. Change it together with
// kVersion.
constexpr const char* kLegalVersion = "16.1 Git_20161028-40bf0ca";
constexpr const char* kFolderVariable = "PEMTAR_CRASH_TEST_FOLDER";

// UBSan would report these before the processor faults; the volatiles keep the accesses.
__attribute__((noinline, no_sanitize("undefined"))) void WriteThroughNull()
{
  // The pointer itself is volatile too, so the compiler can't work out that it is null and replace
  // the store. As the function is not inlined, it has a frame of its own whose name the tests look
  // for.
  int volatile* volatile target = nullptr;
  *target = 42;
}

__attribute__((noinline, no_sanitize("undefined"))) void ReadThroughNull()
{
  int volatile* volatile source = nullptr;
  int volatile value = *source;
  (void)value;
}

// Relies on a processor that traps integer division by zero, as x86 does. The volatile operands
// keep the division from being computed at compile time.
__attribute__((noinline, no_sanitize("undefined"))) void DivideByZero()
{
  int volatile dividend = 7;
  int volatile divisor = 0;
  int volatile quotient = dividend / divisor;
  (void)quotient;
}

// The jump lands at address 0, so the fault happens outside any function and the trace has no name
// to expect on its first frame.
__attribute__((noinline)) void CallThroughNull()
{
  void (*volatile function)() = nullptr;
  function();
}

class RecordingLogger : public VrinCommons::ILogger
{
public:
  void Write(int level, const char* message) override
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // The text is copied into the entry, so the caller's buffer may be reused after the call.
    m_lines.emplace_back(level, message);
  }

  // Hands out a copy made under the lock, so the caller can walk it while another thread still
  // writes.
  std::vector<std::pair<int, std::string>> Lines() const
  {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lines;
  }

private:
  mutable std::mutex m_lock;
  std::vector<std::pair<int, std::string>> m_lines;
};

// For death-test children: the parent matches their stderr.
class StderrLogger : public VrinCommons::ILogger
{
public:
  // stderr is unbuffered by default, so lines already written reach the parent even though the
  // child is killed without flushing its streams.
  void Write(int, const char* message) override { fprintf(stderr, "%s\n", message); }
};

// Faults on its first line, as a broken log would while a fault is being reported.
class FaultingLogger : public StderrLogger
{
public:
  __attribute__((noinline, no_sanitize("undefined"))) void Write(int level,
                                                                 const char* message) override
  {
    // The counter is raised before the faulting store. The first call finds 0 and faults; the call
    // that reports this fault finds 1 and prints. Raised afterwards, it would stay 0 and each
    // report would fault again.
    if (m_faulted++ == 0)
    {
      int volatile* volatile target = nullptr;
      *target = level;
    }
    StderrLogger::Write(level, message);
  }

private:
  int m_faulted = 0;
};

// True when the kernel writes cores to the working directory of the dying process. A pattern
// starting with a pipe sends them to a program, and one with a slash to another place. An
// unreadable pattern counts as no.
bool CoresLandInFolder()
{
  std::ifstream file("/proc/sys/kernel/core_pattern");
  std::string pattern;
  std::getline(file, pattern);
  rlimit limit{};
  // The hard limit is what counts below, because a process may raise its soft limit up to it.
  // RunDying lowers just the soft one.
  getrlimit(RLIMIT_CORE, &limit);
  return !pattern.empty() && pattern[0] != '|' && pattern.find('/') == std::string::npos &&
         limit.rlim_max != 0;
}

std::string ReadFile(const fs::path& path, size_t limit = SIZE_MAX)
{
  std::ifstream file(path, std::ios::binary);
  std::string text;
  char buffer[4096];
  // The last, short read sets the fail state but still delivers bytes, so gcount decides, not the
  // stream. The limit is tested between blocks: with 32, up to 4096 bytes are read and then cut to
  // 32. A missing file gives an empty string.
  while (text.size() < limit && file.read(buffer, sizeof(buffer)).gcount() > 0)
    text.append(buffer, static_cast<size_t>(file.gcount()));
  return text.substr(0, limit);
}

// "<prefix>-<version>-YYYYMMDD-HHMMSS<extension>" with the version made legal.
bool IsReportName(const std::string& name, const std::string& prefix, const std::string& extension)
{
  const std::string head = prefix + "-" + kLegalVersion + "-";
  // Here d stands for a digit and the hyphen for itself. The digits are not checked as a date.
  const std::string stamp = "dddddddd-dddddd";
  // The length is compared first; the offsets used for the extension and the stamp are then known
  // to lie inside the name.
  if (name.size() != head.size() + stamp.size() + extension.size() || name.rfind(head, 0) != 0 ||
      name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
    return false;
  for (size_t i = 0; i < stamp.size(); ++i)
  {
    const char c = name[head.size() + i];
    if (stamp[i] == 'd' ? !isdigit(static_cast<unsigned char>(c)) : c != stamp[i])
      return false;
  }
  return true;
}

std::vector<fs::path> Reports(const std::string& folder, const char* prefix, const char* extension)
{
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
  {
    if (IsReportName(entry.path().filename().string(), prefix, extension))
      found.push_back(entry.path());
  }
  return found;
}

bool HasCoreFolder(const std::string& folder)
{
  for (const auto& entry : fs::directory_iterator(folder))
  {
    if (entry.path().filename().string().rfind(".mivo_core", 0) == 0)
      return true;
  }
  return false;
}

// Empty text and text whose last line is unfinished fail as well: "a\r\nb" is refused, as is
// "a\n".
bool EveryLineEndsInCrLf(const std::string& text)
{
  for (size_t i = 0; i < text.size(); ++i)
  {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      return false;
  }
  return !text.empty() && text.back() == '\n';
}

// "# 0 <...function...> at <...>CrashTest.cpp:<line>" followed by a line "# 1 ...". Builds
// without assertions carry no line table, so there the name alone counts.
bool FirstFrameNames(const std::string& trace, const std::string& function)
{
  // The line break in the pattern means that something, the header line, must come before the
  // first frame.
  const size_t first = trace.find("\r\n# 0 ");
  if (first == std::string::npos)
    return false;
  // Starts two characters on, past the line break just found, which would otherwise be found
  // again. The next line must then be frame 1, so a trace with a single frame is refused.
  const size_t end = trace.find("\r\n", first + 2);
  if (end == std::string::npos || trace.compare(end, 6, "\r\n# 1 ") != 0)
    return false;
  const std::string line = trace.substr(first + 2, end - first - 2);
  const size_t name = line.find(function);
  if (name == std::string::npos)
    return false;
#ifdef NDEBUG
  return true;
#else
  const size_t at = line.find(" at ", name);
  // Without " at " the search starts at 0 merely to have a valid position; the test below refuses
  // the line anyway.
  const size_t file = line.find("CrashTest.cpp:", at == std::string::npos ? 0 : at);
  if (at == std::string::npos || file == std::string::npos)
    return false;
  // Everything after the file name must be digits: "CrashTest.cpp:42" leaves "42", while an empty
  // rest or trailing text fails.
  const std::string number = line.substr(file + strlen("CrashTest.cpp:"));
  return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
#endif
}

// Matches the beginning of a message only, so the expected text may leave out a varying end such
// as an error id.
bool Logged(const std::vector<std::pair<int, std::string>>& lines, const std::string& start)
{
  for (const auto& [level, text] : lines)
  {
    if (level == LOGERROR && text.rfind(start, 0) == 0)
      return true;
  }
  return false;
}

class CrashReportTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // A death-test child runs this again and must write where its parent looks.
    if (const char* inherited = getenv(kFolderVariable))
    {
      m_folder = inherited;
    }
    else
    {
      // mkdtemp overwrites the X characters in place, so it needs a writable string, which
      // afterwards holds the real folder name.
      std::string pattern = (fs::temp_directory_path() / "pemtar-crash-XXXXXX").string();
      ASSERT_NE(mkdtemp(pattern.data()), nullptr);
      m_folder = pattern;
      setenv(kFolderVariable, m_folder.c_str(), 1);
      // Only the process that made the folder removes it. A child that inherited it leaves the
      // reports for its parent to examine.
      m_ownsFolder = true;
    }
    win32_exception::set_report_folder(m_folder);
    win32_exception::set_version(kVersion);
  }

  void TearDown() override
  {
    // The logger belongs to a test body that has ended by now, so the global pointer must not
    // outlive it.
    VrinCommons::Exception::logger = nullptr;
    win32_exception::set_report_folder("");
    if (!m_ownsFolder)
      return;
    // Otherwise the next test would take the deleted folder for an inherited one and not make its
    // own.
    unsetenv(kFolderVariable);
    fs::remove_all(m_folder);
  }

  // The stack trace starts with the header and names the faulting function on its first frame
  // line, every line ends in CR LF, and the minidump is a core file where the machine lets one
  // appear; no private core folder is left behind. Gives the ids of the header.
  std::pair<int, int> ExpectReports(const char* firstFrame)
  {
    int thread = 0;
    int process = 0;
    const auto traces = Reports(m_folder, "mivo_stacktrace", ".txt");
    EXPECT_EQ(traces.size(), 1u);
    // Stops before indexing an empty list. The zero ids returned then make the caller's
    // comparisons fail too.
    if (traces.size() != 1)
      return {thread, process};
    const std::string trace = ReadFile(traces[0]);
    EXPECT_EQ(sscanf(trace.c_str(), "Thread %d (process %d)\r\n", &thread, &process), 2) << trace;
    EXPECT_TRUE(EveryLineEndsInCrLf(trace)) << trace;
    if (firstFrame)
    {
      EXPECT_TRUE(FirstFrameNames(trace, firstFrame)) << trace;
    }

    const auto dumps = Reports(m_folder, "mivo_crashlog", ".dmp");
    if (CoresLandInFolder())
    {
      EXPECT_EQ(dumps.size(), 1u);
      if (dumps.size() == 1)
      {
        // A core may be as large as the process, so just the start is read. An ELF file keeps its
        // type at offset 16, where 4 marks a core. The signature literal is split because the E
        // would otherwise be read as part of the hex escape.
        const std::string dump = ReadFile(dumps[0], 32);
        EXPECT_TRUE(dump.size() > 18 &&
                    dump.compare(0, 4,
                                 "\x7f"
                                 "ELF") == 0 &&
                    dump[16] == 4)
            << "not a core file";
      }
    }
    else
    {
      EXPECT_TRUE(dumps.empty());
    }
    EXPECT_FALSE(HasCoreFolder(m_folder));
    return {thread, process};
  }

  std::string m_folder;
  bool m_ownsFolder = false;
};

struct Outcome
{
  int caught = 0;
  bool accessViolation = false;
  std::string what;
  unsigned code = 0;
  uintptr_t address = 0;
  access_violation::access_type access = access_violation::access_type::unknown;
  // Starts at 1 because the null accesses expect 0; a value that was never filled in can't pass.
  uintptr_t accessed = 1;
  pid_t thread = 0;
};

// Faults twice on a thread of its own and reports the second fault: the first shows that the
// thread survives a translated fault with its fault signals still open.
Outcome FaultTwiceOnThread(void (*fault)())
{
  Outcome outcome;
  std::thread thread([&] {
    // Installed on the worker itself, before its first fault, since this is the thread whose
    // faults are to become exceptions.
    win32_exception::install_handler();
    // The kernel's thread id, to be compared with the number in the header of the stack trace.
    outcome.thread = gettid();
    for (int round = 0; round < 2; ++round)
    {
      try
      {
        fault();
      }
      catch (const win32_exception& e)
      {
        ++outcome.caught;
        outcome.what = e.what();
        outcome.code = e.code();
        outcome.address = e.address();
        // Division by zero arrives as a win32_exception that is no access_violation, so the cast
        // gives null. Catching by reference keeps the real type for this test.
        const auto* violation = dynamic_cast<const access_violation*>(&e);
        outcome.accessViolation = violation != nullptr;
        if (violation)
        {
          outcome.access = violation->access();
          outcome.accessed = violation->accessed_address();
        }
        // Logged in the second round only, so one "Process" message stands for the two faults.
        // ExpectReports likewise wants exactly one stack trace.
        if (round == 1)
          e.LogThrowMessage("Process");
      }
    }
  });
  // The thread writes to the local outcome by reference, so it must have ended before the value is
  // returned.
  thread.join();
  return outcome;
}

TEST_F(CrashReportTest, FaultsOnATranslatingThreadBecomeExceptionsWithReports)
{
  using Access = access_violation::access_type;
  struct Case
  {
    const char* name;
    void (*fault)();
    const char* frame;
    bool accessViolation;
    const char* what;
    unsigned code;
    Access access;
    const char* line; // printf-style, given the fault address
    bool logger;
  };
  const Case cases[] = {
      {"write through null", WriteThroughNull, "WriteThroughNull", true, "Access violation",
       0xC0000005, Access::write,
       "Unhandled exception in Process : Access violation at 0x%08" PRIxPTR
       ": Writing location 0x00000000",
       true},
      {"read through null", ReadThroughNull, "ReadThroughNull", true, "Access violation",
       0xC0000005, Access::read, nullptr, true},
      {"integer division by zero", DivideByZero, "DivideByZero", false, "Division by zero",
       0xC0000094, Access::unknown,
       "Unhandled exception in Process : Division by zero (code:0xc0000094) at 0x%08" PRIxPTR,
       true},
      {"write without a logger", WriteThroughNull, "WriteThroughNull", true, "Access violation",
       0xC0000005, Access::write, nullptr, false},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    RecordingLogger logger;
    VrinCommons::Exception::logger = c.logger ? &logger : nullptr;
    const Outcome outcome = FaultTwiceOnThread(c.fault);
    // Cleared before the assertion below, which may leave the test while the local logger is still
    // registered.
    VrinCommons::Exception::logger = nullptr;

    ASSERT_EQ(outcome.caught, 2);
    EXPECT_EQ(outcome.accessViolation, c.accessViolation);
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(outcome.what, c.what);
    const auto begin = reinterpret_cast<uintptr_t>(c.fault);
    // Accepts the first 256 bytes from the function's start: with a start of 0x1000, 0x1000 to
    // 0x10FF. The faulting functions must stay short enough for that.
    EXPECT_TRUE(outcome.address >= begin && outcome.address < begin + 256)
        << std::hex << outcome.address << " is not in the function at " << begin;
    if (c.accessViolation)
    {
      EXPECT_EQ(outcome.access, c.access);
      EXPECT_EQ(outcome.accessed, 0u);
    }

    const auto lines = logger.Lines();
    if (c.line)
    {
      char expected[256];
      snprintf(expected, sizeof(expected), c.line, outcome.address);
      EXPECT_TRUE(Logged(lines, expected)) << expected;
    }
    else if (c.logger)
    {
      EXPECT_FALSE(Logged(lines, "Unhandled exception"));
    }
    // Where no core can appear in the folder, the dump must fail with a logged error instead of
    // silently.
    if (c.logger && !CoresLandInFolder())
    {
      EXPECT_TRUE(Logged(lines, "MiniDumpWriteDump failed with error id "));
    }

    const auto [thread, process] = ExpectReports(c.frame);
    EXPECT_EQ(thread, outcome.thread);
    EXPECT_EQ(process, getpid());
    // Empties the folder, since ExpectReports in the next round again wants exactly one trace.
    for (const auto& entry : fs::directory_iterator(m_folder))
      fs::remove_all(entry.path());
  }
}

struct DeathCase
{
  // Also becomes the end of the test's name, so it must be unique and free of blanks and
  // punctuation.
  const char* name;
  void (*run)();
  int signal;
  const char* frame; // expected on the first frame line; null when the fault has no function
};

// Sets the filter without install_handler, so the fault is not turned into an exception and ends
// the process.
void UnhandledNullWrite()
{
  win32_exception::install_unhandled_filter();
  WriteThroughNull();
}

void UnhandledDivision()
{
  win32_exception::install_unhandled_filter();
  DivideByZero();
}

// An address outside every loaded object cannot be unwound, so even a translating thread reports.
void NullCallOnTranslatingThread()
{
  win32_exception::install_handler();
  CallThroughNull();
}

// The null write is translated and caught; the logger then faults while that exception is being
// logged. This second fault must end the process and be reported with the logger's own frame, not
// lead to endless reporting.
void FaultWhileReporting()
{
  // Static, because reporting still uses it after the fault has left this function for good.
  static FaultingLogger logger;
  win32_exception::install_handler();
  VrinCommons::Exception::logger = &logger;
  try
  {
    WriteThroughNull();
  }
  catch (const win32_exception& e)
  {
    e.LogThrowMessage("Process");
  }
}

// Each level holds a buffer and calls the allocator, so that the stack runs out anywhere,
// inside malloc too, as a recursive parse of a deep document did.
int volatile g_depthLimit = INT32_MAX;

__attribute__((noinline)) int Recurse(int depth)
{
  char volatile buffer[512];
  buffer[depth % sizeof(buffer)] = static_cast<char>(depth);
  void* volatile block = malloc(static_cast<size_t>(16 + depth % 64));
  // The limit is volatile, so the compiler can't treat the recursion as endless; the stack runs
  // out long before it is reached.
  const int deeper = depth < g_depthLimit ? Recurse(depth + 1) : 0;
  free(block);
  // Reading the buffer after the inner call keeps that call from becoming a jump, which would
  // reuse the frame and never use up the stack.
  return deeper + buffer[0];
}

// On a translating worker thread, whose faults are otherwise exceptions.
void StackOverflowOnWorkerThread()
{
  win32_exception::install_unhandled_filter();
  std::thread worker([] {
    win32_exception::install_handler();
    try
    {
      Recurse(0);
    }
    catch (...)
    {
      // Getting here means the overflow became an exception. The child then doesn't die by the
      // expected signal, and this line in its output tells why.
      fprintf(stderr, "the overflow was translated\n");
    }
  });
  worker.join();
}

const DeathCase kDeathCases[] = {
    {"StackOverflowOnWorkerThread", StackOverflowOnWorkerThread, SIGSEGV, nullptr},
    {"NullWriteOnMainThread", UnhandledNullWrite, SIGSEGV, "WriteThroughNull"},
    {"DivisionOnMainThread", UnhandledDivision, SIGFPE, "DivideByZero"},
    {"NullCallOnTranslatingThread", NullCallOnTranslatingThread, SIGSEGV, nullptr},
    {"FaultWhileReporting", FaultWhileReporting, SIGSEGV, "FaultingLogger::Write"},
};

// Found by GoogleTest through its name. Without it a parameter would be printed as raw bytes,
// including pointers that can differ from run to run.
void PrintTo(const DeathCase& c, std::ostream* out)
{
  *out << c.name;
}

// GoogleTest runs suites whose names end in DeathTest before the others, when fewer threads are
// likely to have been started.
class CrashDeathTest : public CrashReportTest, public testing::WithParamInterface<DeathCase>
{};

void RunDying(const DeathCase& c)
{
  // The dying child leaves no core of its own; the report's core is dumped by a copy of it.
  rlimit limit{};
  getrlimit(RLIMIT_CORE, &limit);
  // Lowers just the soft limit. The hard one stays, so the limit can be raised again for the
  // report's core.
  limit.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &limit);
  static StderrLogger logger;
  VrinCommons::Exception::logger = &logger;
  // A fault path that hangs ends by this signal instead of the expected one.
  alarm(60);
  c.run();
}

TEST_P(CrashDeathTest, UnhandledFaultIsReportedAndEndsTheProcess)
{
  // This style runs the test program anew for the child instead of going on from a bare fork. The
  // child therefore passes through SetUp, where it picks up the inherited folder.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const DeathCase& c = GetParam();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(RunDying(c), testing::KilledBySignal(c.signal),
              CoresLandInFolder() ? "" : "MiniDumpWriteDump failed with error id ");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  // The returned ids are not compared, as they belong to the child.
  ExpectReports(c.frame);
}

// Dumps are cores of the whole process: only the newest few stay, and the core folders of
// processes killed while reporting go.
TEST_F(CrashReportTest, OldReportsAreRemovedAtStart)
{
  // Provides a process id that is no longer in use, for the name of a core folder whose owner is
  // gone.
  const pid_t gone = fork();
  if (gone == 0)
    _exit(0);
  ASSERT_GT(gone, 0);
  // Until it has been waited for, the ended child still exists as a zombie and its id would look
  // alive.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);

  const auto now = fs::file_time_type::clock::now();
  std::vector<fs::path> dumps;
  for (int age = 0; age < 5; ++age)
  {
    // The stamp in the name rises with age while the file time goes back: age 0 is the newest file
    // but has the earliest name. Expecting ages 0 to 2 to survive shows that the file time
    // decides.
    const fs::path dump = fs::path(m_folder) / ("mivo_crashlog-" + std::string(kLegalVersion) +
                                                "-2016010" + std::to_string(age) + "-000000.dmp");
    std::ofstream(dump) << "core";
    fs::last_write_time(dump, now - std::chrono::hours(age));
    dumps.push_back(dump);
  }
  const fs::path trace = fs::path(m_folder) / "mivo_stacktrace-x-20160101-000000.txt";
  std::ofstream(trace) << "trace";
  const fs::path stale = fs::path(m_folder) / (".mivo_core-" + std::to_string(gone) + "-1-0");
  const fs::path own = fs::path(m_folder) / (".mivo_core-" + std::to_string(getpid()) + "-1-0");
  for (const fs::path& folder : {stale, own})
  {
    fs::create_directory(folder);
    std::ofstream(folder / "core") << "core";
  }

  // Of the five dumps three stay. The trace doesn't count as a dump, and the core folder carrying
  // this running process's id must be left alone.
  win32_exception::remove_old_reports(3);

  for (int age = 0; age < 5; ++age)
    EXPECT_EQ(fs::exists(dumps[age]), age < 3) << dumps[age];
  EXPECT_TRUE(fs::exists(trace));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(own / "core"));
  fs::remove_all(own);
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashDeathTest, testing::ValuesIn(kDeathCases),
                         [](const testing::TestParamInfo<DeathCase>& info) {
                           // Names each test after its row instead of its index, so a filter keeps
                           // working when rows are added or moved.
                           return std::string(info.param.name);
                         });

} // namespace
