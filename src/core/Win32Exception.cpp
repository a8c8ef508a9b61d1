/*
 * Handles SIGSEGV, SIGBUS, SIGFPE and SIGILL with one process-wide handler that either turns the
 * fault into a C++ exception or reports it and lets the process die. The handler describes the
 * fault in a record on its own stack, then adds the call frames and a core dumped by a forked
 * copy. A translated record is copied into a fixed slot that the exception's copies share by
 * reference count; the last one to go deletes the core folder. Reports are written in two ways:
 * ordinary code uses strings and the logger, while the handler works from fixed buffers and copied
 * settings. Translation is per thread, so each thread that wants exceptions calls install_handler
 * itself.
 */
#include "core/Win32Exception.h"

#include "core/LogLevels.h"
#include "core/StackTrace.h"
#include "core/TextUtils.h"
#include "core/Util.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <link.h>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace
{

// Windows status codes for the same faults; CodeForSignal picks one and FaultText turns it into
// words.
constexpr unsigned kAccessViolation = 0xC0000005;
constexpr unsigned kFloatDivideByZero = 0xC000008E;
constexpr unsigned kIntegerDivideByZero = 0xC0000094;
constexpr unsigned kIllegalInstruction = 0xC000001D;
constexpr unsigned kOtherFault = 0xE0000000; // ORed with the signal number

// Drives the installation, the handler's signal mask and the unblocking before a throw. A signal
// added here also needs a case in CodeForSignal, or it gets the kOtherFault code.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kAltStackSize = 512 * 1024; // symbol look-up of an unhandled fault runs on it
// The forked copy that looks up the symbols of an unhandled fault may deadlock on a lock another
// thread held; the bare addresses then stay.
constexpr int kSymbolLookupSeconds = 5;
// An access this close below the stack's end, or to the stack pointer, is the stack running out.
constexpr uintptr_t kOverflowReach = 1024 * 1024;
constexpr uintptr_t kStackPointerReach = 64 * 1024;
// At most this many translated faults can keep a record at once; a further one is still thrown,
// but without frames or core.
constexpr int kRecordSlots = 8;

// Set by install_handler and cleared when the thread's AltStack goes, so a fault late in thread
// exit is treated as unhandled.
thread_local bool t_translate = false;
// A count rather than a flag because the scopes nest: LogThrowMessage opens one and write_reports
// opens another inside it.
thread_local int t_reporting = 0;
// Set by HandleUnhandled and not cleared, as that thread ends the process. It switches
// write_stacktrace and write_minidump to their versions for the handler.
thread_local bool t_inHandler = false;
// Lowest address of the thread's stack and the address just past its top. Both stay 0 until
// InstallAltStack has read them.
thread_local uintptr_t t_stackLow = 0;
thread_local uintptr_t t_stackHigh = 0;

// Translated faults take their records from here: the handler must not allocate.
fault_record s_records[kRecordSlots];
// Number of fault_record_ref objects on each slot; it counts only while the slot's s_recordUsed
// flag is set.
std::atomic<int> s_recordRefs[kRecordSlots];

// Null selects ReportUnhandled.
std::atomic<win32_exception::unhandled_filter> s_filter{nullptr};
// The first thread with an unhandled fault, 0 while there is none. Later faulting threads wait for
// it to end the process.
std::atomic<pid_t> s_unhandledThread{0};
std::atomic<bool> s_coreLandsInFolder{false};
// Keeps core folders apart when one thread has several translated faults alive at the same time.
std::atomic<unsigned> s_coreSequence{0};

// Guards the two strings and keeps the setters from writing the handler's copies at the same time;
// the handler reads those copies without it.
std::mutex s_settingsLock;
std::string s_version;
std::string s_reportFolder;
// Copies for the handler, which must not take the lock nor allocate.
char s_handlerFolder[PATH_MAX];
// While false, the handler must ignore s_handlerFolder, which still holds the previous folder.
std::atomic<bool> s_handlerFolderFits{true};
char s_handlerVersion[128];
std::atomic<long> s_utcOffset{0}; // local time minus UTC, in seconds

// Mark the calling thread as writing reports, so that a fault meanwhile is not translated again.
class ReportingScope
{
public:
  ReportingScope() { ++t_reporting; }
  ~ReportingScope() { --t_reporting; }
  ReportingScope(const ReportingScope&) = delete;
  ReportingScope& operator=(const ReportingScope&) = delete;
};

// The thread's own signal stack, so that a stack overflow can still be reported; the one that
// was there before (a sanitizer's, say) is put back at thread exit.
class AltStack
{
public:
  AltStack()
  {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // The extra page sits at the low end because the stack grows down towards it. With 4096-byte
    // pages the mapping is 524288 + 4096 = 528384 bytes.
    void* base = mmap(nullptr, kAltStackSize + page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (base == MAP_FAILED)
      return;
    mprotect(base, page, PROT_NONE); // overflowing it faults instead of overwriting memory
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(base) + page;
    stack.ss_size = kAltStackSize;
    // On failure m_base stays null, which tells the destructor that there is nothing to undo.
    if (sigaltstack(&stack, &m_previous) != 0)
    {
      munmap(base, kAltStackSize + page);
      return;
    }
    m_base = base;
    m_mapped = kAltStackSize + page;
    m_stack = stack.ss_sp;
  }

  ~AltStack()
  {
    // Must come first: below, the thread loses the signal stack that the handler counts on.
    t_translate = false;
    if (!m_base)
      return;
    // The old stack is put back only if ours is still the active one; other code may have
    // installed its own since.
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_stack)
    {
      // Keeps only the flag that says there was no stack before, so that such a thread ends up
      // without one again.
      m_previous.ss_flags &= SS_DISABLE;
      sigaltstack(&m_previous, nullptr);
    }
    munmap(m_base, m_mapped);
  }

  AltStack(const AltStack&) = delete;
  AltStack& operator=(const AltStack&) = delete;

private:
  void* m_base = nullptr;
  void* m_stack = nullptr;
  size_t m_mapped = 0;
  stack_t m_previous{};
};

// Builds a path into a fixed buffer without allocating.
class FixedText
{
public:
  // The size must be at least 1, since the terminator is written at once. The buffer is a valid C
  // string after every step.
  FixedText(char* buffer, size_t size) : m_buffer(buffer), m_size(size) { m_buffer[0] = '\0'; }

  void Append(const char* text)
  {
    for (; *text; ++text)
      Put(*text);
  }

  void Append(unsigned long value)
  {
    // The digits come out lowest first and are put in reverse: 407 is collected as 7, 0, 4. The do
    // loop makes 0 print one digit, and 24 places hold the 20 digits of the largest 64-bit value.
    char digits[24];
    int count = 0;
    do
    {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value);
    while (count)
      Put(digits[--count]);
  }

  void AppendHex(uintptr_t value)
  {
    char digits[20];
    int count = 0;
    do
    {
      digits[count++] = "0123456789abcdef"[value % 16];
      value /= 16;
    } while (value);
    Append("0x");
    while (count)
      Put(digits[--count]);
  }

  // At least width digits, zero-padded.
  void AppendPadded(unsigned long value, int width)
  {
    // For 7 at width 2 the limit is 10, so one '0' goes out, the limit drops to 1 and Append adds
    // the 7. Stopping at 1 leaves the last digit to Append, so 0 gives "00" and not "000".
    unsigned long limit = 1;
    for (int i = 1; i < width; ++i)
      limit *= 10;
    for (; limit > 1 && value < limit; limit /= 10)
      Put('0');
    Append(value);
  }

  void AppendSigned(long value)
  {
    if (value < 0)
    {
      Put('-');
      Append(static_cast<unsigned long>(-value));
      return;
    }
    Append(static_cast<unsigned long>(value));
  }

  const char* Text() const { return m_buffer; }
  size_t Length() const { return m_length; }
  bool Fits() const { return m_fits; }

private:
  void Put(char c)
  {
    // One byte is kept for the terminator. After the first refused character the text stays cut
    // off and m_fits stays false, so code that builds a path must ask Fits() before using it.
    if (m_length + 1 >= m_size)
    {
      m_fits = false;
      return;
    }
    m_buffer[m_length++] = c;
    m_buffer[m_length] = '\0';
  }

  char* m_buffer;
  size_t m_size;
  size_t m_length = 0;
  bool m_fits = true;
};

// Goes on after a short write and retries when a signal interrupts it. Any other error ends it
// without telling the caller.
void WriteAll(int fd, const char* data, size_t size)
{
  while (size > 0)
  {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    data += written;
    size -= static_cast<size_t>(written);
  }
}

// The handler's own error line: the logger allocates and takes the log's lock, so the line goes
// to standard error.
void HandlerError(const char* text, const char* path, int error)
{
  char buffer[PATH_MAX + 128];
  FixedText line(buffer, sizeof(buffer));
  line.Append(text);
  if (path)
  {
    line.Append(" '");
    line.Append(path);
    line.Append("'");
  }
  line.Append(" failed with error id ");
  line.Append(static_cast<unsigned long>(error));
  line.Append("\n");
  WriteAll(STDERR_FILENO, line.Text(), line.Length());
}

// GCC takes the format attribute on a declaration but not after the declarator of a definition,
// hence the separate prototype; it lets the compiler check the arguments.
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogError(const char* format, ...)
{
  VrinCommons::ILogger* logger = VrinCommons::Exception::logger;
  if (!logger)
    return;
  va_list args;
  va_start(args, format);
  const std::string message = TextUtils::FormatV(format, args);
  va_end(args);
  // The finished text is passed through "%s" so that a percent sign in a path is not read as a
  // format again.
  logger->Log(LOGERROR, "%s", message.c_str());
}

// SIGFPE covers more than divisions, so its signal code decides. A floating-point overflow, for
// example, leaves the switch and becomes 0xE0000000 | 8 = 0xE0000008.
unsigned CodeForSignal(int signal, int signalCode)
{
  switch (signal)
  {
    case SIGSEGV:
    case SIGBUS:
      return kAccessViolation;
    case SIGILL:
      return kIllegalInstruction;
    case SIGFPE:
      if (signalCode == FPE_INTDIV)
        return kIntegerDivideByZero;
      if (signalCode == FPE_FLTDIV)
        return kFloatDivideByZero;
      break;
  }
  return kOtherFault | static_cast<unsigned>(signal);
}

// Returns literals, so the exception can keep the pointer without copying. Code 0, used when there
// is no record, gives the general text.
const char* FaultText(unsigned code)
{
  if (code == kAccessViolation)
    return "Access violation";
  if (code == kFloatDivideByZero || code == kIntegerDivideByZero)
    return "Division by zero";
  return "Win32 exception";
}

bool IsStackOverflow(int signal, uintptr_t accessed, uintptr_t stackPointer)
{
  // Address 0 is a null access or no address at all, never a sign of an exhausted stack.
  if ((signal != SIGSEGV && signal != SIGBUS) || accessed == 0)
    return false;
  // With t_stackLow at 0x40000000 this accepts 0x3ff00000 up to 0x4000ffff: 1 MiB below the
  // stack's end, where a large frame may land, and 64 KiB above it. The reach is added to the
  // accessed address, not taken from the stack's end, so nothing wraps below zero.
  if (t_stackHigh != 0 && accessed < t_stackLow + kStackPointerReach &&
      accessed + kOverflowReach >= t_stackLow)
    return true;
  // Also works for a thread whose stack bounds were never read.
  return stackPointer != 0 && accessed + kStackPointerReach >= stackPointer &&
         accessed <= stackPointer + kStackPointerReach;
}

void FillRecord(fault_record& record, int signal, const siginfo_t* info, const ucontext_t* context)
{
  record.signal = signal;
  record.signal_code = info->si_code;
  record.code = CodeForSignal(signal, info->si_code);
  // For these two signals si_addr is the data address; for SIGFPE and SIGILL it is the
  // instruction, which belongs in fault_address.
  if (signal == SIGSEGV || signal == SIGBUS)
    record.accessed_address = reinterpret_cast<uintptr_t>(info->si_addr);
  uintptr_t stackPointer = 0;
#if defined(__x86_64__)
  const greg_t* registers = context->uc_mcontext.gregs;
  record.fault_address = static_cast<uintptr_t>(registers[REG_RIP]);
  record.error_code = static_cast<unsigned long>(registers[REG_ERR]);
  // Trap 14 is the x86 page fault. The error code's read, write and execute bits mean something
  // only for it, so access_violation checks this flag before using them.
  record.page_fault = registers[REG_TRAPNO] == 14;
  stackPointer = static_cast<uintptr_t>(registers[REG_RSP]);
#else
  // Elsewhere only the kernel's address is known, and only for arithmetic faults.
  (void)context;
  if (signal != SIGSEGV && signal != SIGBUS)
    record.fault_address = reinterpret_cast<uintptr_t>(info->si_addr);
#endif
  // Comes last because it needs both the accessed address and the stack pointer found above.
  record.stack_overflow = IsStackOverflow(signal, record.accessed_address, stackPointer);
}

// Asks the kernel how it names cores. "core" or "core.%p" is accepted, "/var/crash/core" or a
// pattern starting with '|' is not, and a failed read counts as no.
bool CoreLandsInFolder()
{
  const int fd = open("/proc/sys/kernel/core_pattern", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  char pattern[256];
  const ssize_t length = read(fd, pattern, sizeof(pattern) - 1);
  close(fd);
  if (length <= 0)
    return false;
  pattern[length] = '\0';
  pattern[strcspn(pattern, "\n")] = '\0';
  // A pipe or a path sends the core somewhere else than the dumping process's folder.
  return pattern[0] != '\0' && pattern[0] != '|' && !strchr(pattern, '/');
}

// A forked copy of the faulting process aborts in a private folder, where the kernel writes its
// core; write_minidump later gives that core the report's name.
void DumpCore(fault_record& record)
{
  // Failures are stored in the record rather than reported here; the minidump writers give the
  // stored error later.
  if (!s_coreLandsInFolder.load())
  {
    record.core_error = ENOTSUP;
    return;
  }
  if (!s_handlerFolderFits.load())
  {
    record.core_error = ENAMETOOLONG;
    return;
  }

  // Gives names such as ".mivo_core-1200-1203-0": process, thread, sequence. The process number
  // comes first so that the clean-up functions can tell whose folder it is. The name is built
  // before the fork because parent and child both need it.
  FixedText folder(record.core_folder, sizeof(record.core_folder));
  if (s_handlerFolder[0])
  {
    folder.Append(s_handlerFolder);
    folder.Append("/");
  }
  folder.Append(".mivo_core-");
  folder.Append(static_cast<unsigned long>(getpid()));
  folder.Append("-");
  folder.Append(static_cast<unsigned long>(gettid()));
  folder.Append("-");
  folder.Append(static_cast<unsigned long>(s_coreSequence.fetch_add(1)));
  if (!folder.Fits())
  {
    // An empty name means "no folder" to FindCore and RemoveCoreFolder.
    record.core_folder[0] = '\0';
    record.core_error = ENAMETOOLONG;
    return;
  }

  // _Fork runs no pthread_atfork handlers, which might take locks, and may be called from a signal
  // handler.
  const pid_t child = _Fork();
  if (child < 0)
  {
    record.core_error = errno;
    record.core_folder[0] = '\0';
    return;
  }
  if (child == 0)
  {
    // mkdir fails on an existing name, so the child dumps only into a folder it has just made.
    // Mode 0700 keeps other users out, as a core holds the process's memory.
    if (mkdir(record.core_folder, 0700) != 0 || chdir(record.core_folder) != 0)
      _exit(1);
    // The soft limit is often 0, which suppresses cores; a process may raise it as far as the hard
    // limit.
    rlimit limit{};
    if (getrlimit(RLIMIT_CORE, &limit) == 0)
    {
      limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_CORE, &limit);
    }
    // The child inherits the program's signal set-up: a SIGABRT handler or a blocked SIGABRT would
    // prevent the dump.
    struct sigaction action
    {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, nullptr);
    sigset_t abort{};
    sigemptyset(&abort);
    sigaddset(&abort, SIGABRT);
    sigprocmask(SIG_UNBLOCK, &abort, nullptr);
    raise(SIGABRT);
    // Reached only if the abort did not end the child; the parent then sees a normal exit and
    // records ENOENT.
    _exit(1);
  }

  int status = 0;
  while (waitpid(child, &status, 0) < 0)
  {
    if (errno != EINTR)
    {
      record.core_error = errno;
      return;
    }
  }
  // The folder's name stays in the record even without a core, so the folder is still removed
  // later.
  if (!WIFSIGNALED(status) || !WCOREDUMP(status))
    record.core_error = ENOENT;
}

// Needs FillRecord to have run, since the capture is given fault_address.
void CaptureFault(fault_record& record)
{
  record.frame_count = StackTrace::Capture(record.fault_address, record.frames,
                                           fault_record::max_frames);
  DumpCore(record);
}

// getdents64's record; the C library's readdir allocates its buffer.
struct FolderEntry
{
  // The fields must keep the order and sizes of the kernel's record. The name runs on past its one
  // declared byte, within length.
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// Calls visit(name, type) for each entry but "." and ".." until it returns false, without
// allocating. True when visit stopped it.
template<class Visit>
bool ForEachEntry(int folder, Visit&& visit)
{
  // Aligned because the entries read from it in place start with 64-bit fields.
  alignas(8) char buffer[4096];
  while (true)
  {
    const long got = syscall(SYS_getdents64, folder, buffer, sizeof(buffer));
    // 0 is the end of the folder and a negative value an error; both end the walk as "not
    // stopped".
    if (got <= 0)
      return false;
    for (long at = 0; at < got;)
    {
      const auto* entry = reinterpret_cast<const FolderEntry*>(buffer + at);
      // Moves on before the checks, or skipping "." would read the same entry forever.
      at += entry->length;
      if (strcmp(entry->name, ".") == 0 || strcmp(entry->name, "..") == 0)
        continue;
      if (!visit(entry->name, entry->type))
        return true;
    }
  }
}

// The core file in a record's folder written into core; false when there is none.
bool FindCore(const fault_record* record, char* core, size_t size)
{
  if (!record || !record->core_folder[0])
    return false;
  const int folder = open(record->core_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0)
    return false;
  const bool found = ForEachEntry(folder, [&](const char* name, unsigned char type) {
    struct stat info
    {};
    // Some file systems leave the type unknown; then the file itself is asked, without following a
    // link.
    if (type != DT_REG &&
        (type != DT_UNKNOWN || fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
         !S_ISREG(info.st_mode)))
      return true;
    FixedText path(core, size);
    path.Append(record->core_folder);
    path.Append("/");
    path.Append(name);
    // False ends the walk, so the first regular file whose whole path fits is taken and core keeps
    // that path.
    return !path.Fits();
  });
  close(folder);
  return found;
}

void RemoveCoreFolder(const char* folder)
{
  if (!folder[0])
    return;
  // O_NOFOLLOW leaves the target alone if the name turns out to be a symbolic link.
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return;
  // Removing while reading may skip entries: read again until nothing is left.
  for (bool removed = true; removed;)
  {
    removed = false;
    lseek(fd, 0, SEEK_SET);
    ForEachEntry(fd, [&](const char* name, unsigned char) {
      // unlinkat stands before the || so that it runs for every entry, even after one was removed.
      // A pass that removes nothing ends the loop, so an entry that cannot be deleted does not
      // keep it going.
      removed = unlinkat(fd, name, 0) == 0 || removed;
      return true;
    });
  }
  close(fd);
  rmdir(folder);
}

// The process is about to die: cores kept for exceptions still alive are of no use any more.
void RemoveOwnCoreFolders()
{
  // An empty folder setting means the current directory, just as DumpCore then makes its folder
  // there.
  const bool ownFolder = s_handlerFolderFits.load() && s_handlerFolder[0];
  const char* folder = ownFolder ? s_handlerFolder : ".";
  char prefix[64];
  FixedText start(prefix, sizeof(prefix));
  start.Append(".mivo_core-");
  start.Append(static_cast<unsigned long>(getpid()));
  // The closing dash keeps process 12 from matching the folders of process 123.
  start.Append("-");
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  for (bool removed = true; removed;)
  {
    removed = false;
    lseek(fd, 0, SEEK_SET);
    ForEachEntry(fd, [&](const char* name, unsigned char) {
      if (strncmp(name, prefix, start.Length()) != 0)
        return true;
      char path[PATH_MAX];
      FixedText full(path, sizeof(path));
      full.Append(folder);
      full.Append("/");
      full.Append(name);
      if (full.Fits())
      {
        RemoveCoreFolder(path);
        removed = true;
      }
      return true;
    });
  }
  close(fd);
}

// The default filter. The trace goes first, so it is on disk whatever becomes of the dump.
void ReportUnhandled(const fault_record* pointers)
{
  win32_exception::write_stacktrace(pointers);
  win32_exception::write_minidump(pointers);
}

// Days since 1970-01-01 to a civil date, as the C library would without its locale lock.
void CivilFromDays(long days, long& year, unsigned& month, unsigned& day)
{
  // Moves day 0 to 1 March of year 0, so that a leap day is the last day of its year. The calendar
  // repeats every 400 years, or 146097 days; the correction for negative days rounds the era down
  // instead of towards zero.
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  // Day 19782 becomes 739250 after the shift: era 5, day of era 8765. Taking out the leap days
  // gives (8765 - 6) / 365 = year 23 of the era.
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) /
                             365;
  // Counted from 1 March: 8765 - (8395 + 5) = 365, so shifted is 1827 / 153 = 11, the day 365 -
  // 337 + 1 = 29 and the month 11 - 9 = 2.
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shifted = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  month = shifted < 10 ? shifted + 3 : shifted - 9;
  // January and February belong to the March-based year before, hence the added 1: 23 + 2000 + 1
  // gives 29 February 2024.
  year = static_cast<long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// "<folder>/<prefix>-<version>-YYYYMMDD-HHMMSS<extension>" in local time, without allocating.
bool HandlerReportPath(const char* prefix, const char* extension, char* buffer, size_t size)
{
  if (!s_handlerFolderFits.load())
    return false;
  const long now = static_cast<long>(time(nullptr)) + s_utcOffset.load();
  // Rounds down for times before 1970 as well, so seconds stays within 0 to 86399. 45296 seconds,
  // for example, print as 123456: 12 hours, 34 minutes, 56 seconds.
  const long days = (now >= 0 ? now : now - 86399) / 86400;
  const long seconds = now - days * 86400;
  long year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, year, month, day);

  FixedText path(buffer, size);
  if (s_handlerFolder[0])
  {
    path.Append(s_handlerFolder);
    if (s_handlerFolder[strlen(s_handlerFolder) - 1] != '/')
      path.Append("/");
  }
  path.Append(prefix);
  path.Append("-");
  path.Append(s_handlerVersion);
  path.Append("-");
  path.AppendPadded(static_cast<unsigned long>(year), 4);
  path.AppendPadded(month, 2);
  path.AppendPadded(day, 2);
  path.Append("-");
  path.AppendPadded(static_cast<unsigned long>(seconds / 3600), 2);
  path.AppendPadded(static_cast<unsigned long>(seconds / 60 % 60), 2);
  path.AppendPadded(static_cast<unsigned long>(seconds % 60), 2);
  path.Append(extension);
  return path.Fits();
}

void AppendHeader(FixedText& text, long thread, long process)
{
  text.Append("Thread ");
  text.AppendSigned(thread);
  text.Append(" (process ");
  text.AppendSigned(process);
  text.Append(")\r\n");
}

// One line a frame: its number, the address, and the loaded file with the offset into it.
void WriteBareFrames(int fd, const fault_record* record)
{
  // Counts printed frames, so a skipped null address leaves no gap in the numbers.
  int number = 0;
  for (int i = 0; i < record->frame_count; ++i)
  {
    const auto pc = reinterpret_cast<uintptr_t>(record->frames[i]);
    if (pc == 0)
      continue;
    char buffer[PATH_MAX + 96];
    FixedText line(buffer, sizeof(buffer));
    line.Append("#");
    if (number < 10)
      line.Append(" ");
    line.Append(static_cast<unsigned long>(number++));
    line.Append(" ");
    line.AppendHex(pc);
    dl_find_object object{};
    // Frames after the first hold return addresses. One byte less lies inside the call itself,
    // which matters when the call is the last instruction of its object. _dl_find_object may be
    // used in a signal handler.
    if (_dl_find_object(reinterpret_cast<void*>(i == 0 ? pc : pc - 1), &object) == 0 &&
        object.dlfo_link_map)
    {
      const char* name = object.dlfo_link_map->l_name;
      line.Append(" in ");
      // The loader gives the main program an empty name.
      line.Append(name && name[0] ? name : "the program");
      line.Append("+");
      // Taking off the load address gives an offset that stays the same from run to run:
      // 0x555555555139 loaded at 0x555555554000 becomes 0x1139.
      line.AppendHex(pc - object.dlfo_link_map->l_addr);
    }
    line.Append("\r\n");
    WriteAll(fd, line.Text(), line.Length());
  }
}

// Looking up symbols allocates: a forked copy of the process does it and replaces the bare
// trace, within a time limit, since a lock held by another thread at the fork stays held there.
void ReplaceWithSymbols(const fault_record* record, const char* path, long thread, long process)
{
  // The child writes to a side file and renames it when complete, so path holds either the bare
  // trace or the whole symbolised one.
  char partial[PATH_MAX];
  FixedText temp(partial, sizeof(partial));
  temp.Append(path);
  temp.Append(".part");
  if (!temp.Fits())
    return;

  const pid_t child = _Fork();
  if (child < 0)
    return;
  if (child == 0)
  {
    // The child's own time limit: SIGALRM ends it if it hangs. The parent's SIGKILL below covers a
    // process that blocks or handles SIGALRM.
    alarm(kSymbolLookupSeconds);
    char buffer[128];
    FixedText header(buffer, sizeof(buffer));
    // The ids come from the parent, because here getpid and gettid would name the child.
    AppendHeader(header, thread, process);
    const std::string frames = StackTrace::Describe(record->frames, record->frame_count);
    const int fd = open(partial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
      _exit(1);
    WriteAll(fd, header.Text(), header.Length());
    WriteAll(fd, frames.data(), frames.size());
    if (close(fd) != 0 || rename(partial, path) != 0)
      _exit(1);
    // _exit skips exit handlers and does not flush stdio buffers copied from the parent.
    _exit(0);
  }

  // The monotonic clock does not jump when the system time is set.
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (true)
  {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    // 0 means that the child is still running; an error other than an interruption means that
    // there is nothing to wait for.
    if (done == child || (done < 0 && errno != EINTR))
      break;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds are compared with >, so the parent acts only after more than five seconds and
    // the child's alarm normally comes first.
    if (now.tv_sec - start.tv_sec > kSymbolLookupSeconds)
    {
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR)
      {}
      break;
    }
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  // After a successful rename the name is gone and this does nothing; otherwise it clears away the
  // unfinished file.
  unlink(partial);
}

bool WriteStacktraceInHandler(const fault_record* record)
{
  char path[PATH_MAX];
  if (!HandlerReportPath("mivo_stacktrace", ".txt", path, sizeof(path)))
  {
    HandlerError("CreateFile", nullptr, ENAMETOOLONG);
    return false;
  }
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
  {
    HandlerError("CreateFile", path, errno);
    return false;
  }
  const long thread = gettid();
  const long process = getpid();
  char buffer[128];
  FixedText header(buffer, sizeof(buffer));
  AppendHeader(header, thread, process);
  WriteAll(fd, header.Text(), header.Length());
  WriteBareFrames(fd, record);
  // The result speaks for the bare trace only; if the symbol look-up fails, that trace simply
  // stays.
  const bool closed = close(fd) == 0;
  ReplaceWithSymbols(record, path, thread, process);
  return closed;
}

bool WriteMinidumpInHandler(const fault_record* record)
{
  char core[PATH_MAX];
  if (!FindCore(record, core, sizeof(core)))
  {
    // Prefers the reason DumpCore stored; a null record or one without a stored error gives
    // ENOENT.
    HandlerError("MiniDumpWriteDump", nullptr,
                 record && record->core_error ? record->core_error : ENOENT);
    return false;
  }
  char path[PATH_MAX];
  if (!HandlerReportPath("mivo_crashlog", ".dmp", path, sizeof(path)))
  {
    HandlerError("CreateFile", nullptr, ENAMETOOLONG);
    return false;
  }
  // link refuses an existing target, so an earlier dump of the same second has to go first.
  unlink(path);
  if (link(core, path) != 0 && rename(core, path) != 0)
  {
    HandlerError("CreateFile", path, errno);
    return false;
  }
  return true;
}

// The handler's mask blocks all four signals. Left blocked after a throw, the thread's next fault
// could not reach the handler and the kernel would kill the process.
void UnblockFaultSignals()
{
  sigset_t signals{};
  sigemptyset(&signals);
  for (int signal : kFaultSignals)
    sigaddset(&signals, signal);
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

// Restores the default action and raises the signal again, so that the parent process sees the
// real signal as the cause of death. It must be unblocked first, since the handler runs with it
// blocked.
void DieBySignal(int signal)
{
  struct sigaction action
  {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t unblock{};
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
  // A fault raised by the instruction itself comes back once the handler returns.
}

void HandleUnhandled(fault_record& record)
{
  const pid_t self = gettid();
  pid_t reporter = 0;
  // The first thread to get here becomes the reporter; for any other, the failed exchange puts the
  // owner's id into reporter.
  if (!s_unhandledThread.compare_exchange_strong(reporter, self))
  {
    // A second fault on the reporting thread skips the reports, which would otherwise start over
    // inside themselves.
    if (reporter == self)
      return DieBySignal(record.signal);
    // The reporting thread ends the process.
    for (;;)
      pause();
  }

  CaptureFault(record);
  // Set before the filter runs, so that the reports it writes take the versions without allocation
  // and no further fault is translated.
  ++t_reporting;
  t_inHandler = true;
  win32_exception::unhandled_filter filter = s_filter.load();
  (filter ? filter : ReportUnhandled)(&record);
  // Only after the filter, which still needs the core in its folder; the linked report keeps the
  // data.
  RemoveOwnCoreFolders();
  DieBySignal(record.signal);
}

// The C library, the loader and the sanitizer runtimes hold the allocator's and the loader's
// locks: a fault inside them must not go on to code that allocates, as a thrown exception does.
bool HoldsProcessLocks(const dl_find_object& object)
{
  const char* path = object.dlfo_link_map ? object.dlfo_link_map->l_name : nullptr;
  // The main program has an empty name and holds none of these locks, so its faults may be
  // translated.
  if (!path || !path[0])
    return false;
  const char* name = strrchr(path, '/');
  name = name ? name + 1 : path;
  for (const char* runtime :
       {"libc.so", "ld-linux", "libasan.so", "libubsan.so", "liblsan.so", "libtsan.so"})
  {
    // Compares only the start of the name, so "libc.so.6" and "ld-linux-x86-64.so.2" match
    // whatever follows.
    if (strncmp(name, runtime, strlen(runtime)) == 0)
      return true;
  }
  return false;
}

// Faults only: a signal sent by a process, an address outside every loaded object (a call
// through a null pointer), an exhausted stack or a fault inside the runtime's own locks cannot
// be unwound into an exception.
bool CanTranslate(const siginfo_t* info, const fault_record& record)
{
  // A signal code of 0 or less marks a signal sent with kill, tgkill or sigqueue. While
  // t_reporting is above 0, a fault in the report code goes to the unhandled path.
  if (!t_translate || t_reporting > 0 || info->si_code <= 0 || record.stack_overflow)
    return false;
  dl_find_object object{};
  return _dl_find_object(reinterpret_cast<void*>(record.fault_address), &object) == 0 &&
         !HoldsProcessLocks(object);
}

void FaultHandler(int signal, siginfo_t* info, void* context)
{
  // Lives on the signal stack, which the unwinding leaves, so the exception has to copy it while
  // it is being built.
  fault_record record;
  FillRecord(record, signal, info, static_cast<const ucontext_t*>(context));
  if (!CanTranslate(info, record))
    return HandleUnhandled(record);

  CaptureFault(record);
  // Leaving the handler by unwinding skips the kernel's restore of the signal mask.
  UnblockFaultSignals();
  win32_exception::translate(record.code, &record);
}

void InstallProcessHandler()
{
  // Both installers come through here and either may be first; the signals are set up once for the
  // process.
  static std::once_flag once;
  std::call_once(once, [] {
    // This and the core_pattern check come before the handler is set, so even the first fault
    // finds them done.
    StackTrace::Prepare();
    s_coreLandsInFolder = CoreLandsInFolder();

    struct sigaction action
    {};
    action.sa_sigaction = FaultHandler;
    // SA_SIGINFO passes the fault's address and registers; SA_ONSTACK runs the handler on the
    // thread's AltStack, without which an exhausted stack leaves it no room.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A fault inside the handler ends the process at once.
    sigemptyset(&action.sa_mask);
    for (int signal : kFaultSignals)
      sigaddset(&action.sa_mask, signal);
    for (int signal : kFaultSignals)
      sigaction(signal, &action, nullptr);
  });
}

void InstallAltStack()
{
  // Constructed on the thread's first call and destroyed when the thread exits; later calls change
  // nothing.
  static thread_local AltStack stack;
  (void)stack;
  if (t_stackHigh != 0)
    return;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0)
    return;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attributes, &low, &size) == 0)
  {
    // pthread_attr_getstack gives the lowest address, whichever way the stack grows.
    t_stackLow = reinterpret_cast<uintptr_t>(low);
    t_stackHigh = t_stackLow + size;
  }
  pthread_attr_destroy(&attributes);
}

// Only the name is made legal; the folder goes in front unchanged, so its slashes survive. An
// empty folder gives a path relative to the current directory.
std::string ReportPath(const std::string& name)
{
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(s_settingsLock);
    folder = s_reportFolder;
  }
  // The ':' of the version text and anything else a Windows file name cannot hold become '_'.
  const std::string legal = CUtil::MakeLegalFileName(name, CUtil::LegalWin32Compat);
  if (folder.empty())
    return legal;
  if (folder.back() != '/')
    folder += '/';
  return folder + legal;
}

std::string Version()
{
  std::lock_guard<std::mutex> lock(s_settingsLock);
  return s_version;
}

tm LocalNow()
{
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local;
}

// tm_gmtoff counts seconds east of UTC, such as 3600 for UTC+1, so it can be added to time()
// directly.
long LocalOffset()
{
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

// Claims a slot before its record is written; the reference count cannot do that, as it is set
// only after the copy.
std::atomic<bool> s_recordUsed[kRecordSlots];

} // namespace

// Claims the first free slot and copies the record into it, without allocating, since this also
// runs inside the signal handler.
fault_record_ref::fault_record_ref(const fault_record* source)
{
  if (!source)
    return;
  for (int slot = 0; slot < kRecordSlots; ++slot)
  {
    // Reset for each slot, because a failed exchange writes true into it.
    bool used = false;
    if (!s_recordUsed[slot].compare_exchange_strong(used, true))
      continue;
    s_records[slot] = *source;
    s_recordRefs[slot].store(1);
    m_slot = slot;
    return;
  }
  // No record to hand the core to: nobody could report it.
  RemoveCoreFolder(source->core_folder);
}

fault_record_ref::fault_record_ref(const fault_record_ref& other) : m_slot(other.m_slot)
{
  // The source holds a reference of its own, so the slot cannot be freed during the copy.
  if (m_slot >= 0)
    s_recordRefs[m_slot].fetch_add(1);
}

fault_record_ref& fault_record_ref::operator=(const fault_record_ref& other)
{
  if (this == &other)
    return *this;
  // The new slot is counted before the old one is released. If both are the same slot, its count
  // goes 2, 3, 2 and never touches zero.
  if (other.m_slot >= 0)
    s_recordRefs[other.m_slot].fetch_add(1);
  release();
  m_slot = other.m_slot;
  return *this;
}

fault_record_ref::~fault_record_ref()
{
  release();
}

const fault_record* fault_record_ref::get() const
{
  return m_slot >= 0 ? &s_records[m_slot] : nullptr;
}

void fault_record_ref::release()
{
  if (m_slot < 0)
    return;
  // fetch_sub returns the value before, so 1 means that this was the last reference.
  if (s_recordRefs[m_slot].fetch_sub(1) == 1)
  {
    RemoveCoreFolder(s_records[m_slot].core_folder);
    s_records[m_slot] = fault_record{};
    // Must be last: from here on another fault may claim the slot and write its record.
    s_recordUsed[m_slot].store(false);
  }
  m_slot = -1;
}

// Text, address and code are taken from the caller's record, not from the slot, so they are right
// even when no slot was free.
win32_exception::win32_exception(const fault_record* pointers, const char* className)
    : UncheckedException("%s", className ? className : "win32_exception"),
      m_what(FaultText(pointers ? pointers->code : 0)),
      m_address(pointers ? pointers->fault_address : 0), m_code(pointers ? pointers->code : 0),
      m_pointers(pointers)
{}

win32_exception::~win32_exception() = default;

void win32_exception::LogThrowMessage(const char* prefix) const
{
  ReportingScope reporting;
  // Without a prefix or logger only the log line is left out; the reports are written all the
  // same.
  if (prefix && logger)
    logger->Log(LOGERROR, "Unhandled exception in %s : %s (code:0x%08x) at 0x%08" PRIxPTR, prefix,
                m_what, m_code, m_address);
  write_reports();
}

void win32_exception::write_reports() const
{
  ReportingScope reporting;
  // get() gives null when no slot was free: the trace is then skipped and the minidump logs
  // ENOENT.
  write_stacktrace(m_pointers.get());
  write_minidump(m_pointers.get());
}

// Never returns. The record only has to live until the exception is built, which copies it.
void win32_exception::translate(unsigned code, const fault_record* pointers)
{
  if (code == kAccessViolation)
    throw access_violation(pointers);
  throw win32_exception(pointers);
}

void win32_exception::install_handler()
{
  InstallProcessHandler();
  InstallAltStack();
  // Set last, once the handler and the signal stack have been dealt with.
  t_translate = true;
}

void win32_exception::install_unhandled_filter(unhandled_filter filter)
{
  // Stored before the handler is installed, so that the first fault already finds it. Translation
  // is not switched on here: a thread that calls only this function has its faults go to the
  // filter.
  s_filter = filter;
  InstallProcessHandler();
  InstallAltStack();
}

bool win32_exception::write_minidump(const fault_record* pointers)
{
  if (t_inHandler)
    return WriteMinidumpInHandler(pointers);

  const tm now = LocalNow();
  const std::string path = ReportPath(TextUtils::Format(
      "mivo_crashlog-%s-%04d%02d%02d-%02d%02d%02d.dmp", Version().c_str(), now.tm_year + 1900,
      now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec));

  char found[PATH_MAX];
  const std::string core = FindCore(pointers, found, sizeof(found)) ? found : "";
  if (core.empty())
  {
    const int error = pointers && pointers->core_error ? pointers->core_error : ENOENT;
    LogError("MiniDumpWriteDump failed with error id %d", error);
    return false;
  }

  // Linked rather than moved, so that a second report of the same fault finds the core again;
  // file systems without links get it moved.
  unlink(path.c_str());
  if (link(core.c_str(), path.c_str()) != 0 && rename(core.c_str(), path.c_str()) != 0)
  {
    // errno comes from the rename, the last of the two attempts.
    LogError("CreateFile '%s' failed with error id %d", path.c_str(), errno);
    return false;
  }
  return true;
}

bool win32_exception::write_stacktrace(const fault_record* pointers)
{
  if (!pointers)
    return false;
  if (t_inHandler)
    return WriteStacktraceInHandler(pointers);

  const tm now = LocalNow();
  const std::string path = ReportPath(TextUtils::Format(
      "mivo_stacktrace-%s-%04d%02d%02d-%02d%02d%02d.txt", Version().c_str(), now.tm_year + 1900,
      now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec));

  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
  {
    LogError("CreateFile '%s' failed with error id %d", path.c_str(), errno);
    return false;
  }

  // Names the thread that writes the report, which need not be the one that faulted if the
  // exception was passed on.
  const std::string text = TextUtils::Format("Thread %d (process %d)\r\n",
                                             static_cast<int>(gettid()),
                                             static_cast<int>(getpid())) +
                           StackTrace::Describe(pointers->frames, pointers->frame_count);
  size_t written = 0;
  while (written < text.size())
  {
    const ssize_t result = write(fd, text.data() + written, text.size() - written);
    if (result < 0 && errno == EINTR)
      continue;
    if (result <= 0)
      break;
    written += static_cast<size_t>(result);
  }
  close(fd);
  // A write that broke off leaves the partial file in place and returns false.
  return written == text.size();
}

void win32_exception::set_version(const std::string& version)
{
  std::lock_guard<std::mutex> lock(s_settingsLock);
  s_version = version;
  // Made legal now because the handler cannot allocate. Its copy is cut to 127 bytes, while
  // s_version keeps the full text.
  const std::string legal = CUtil::MakeLegalFileName(version, CUtil::LegalWin32Compat);
  const size_t length = std::min(legal.size(), sizeof(s_handlerVersion) - 1);
  memcpy(s_handlerVersion, legal.data(), length);
  s_handlerVersion[length] = '\0';
  s_utcOffset = LocalOffset();
}

void win32_exception::set_report_folder(const std::string& folder)
{
  std::lock_guard<std::mutex> lock(s_settingsLock);
  s_reportFolder = folder;
  // Too long for a core folder: the handler then dumps no core and the minidump reports that.
  const bool fits = folder.size() + 64 < sizeof(s_handlerFolder);
  // The 64 bytes cover what DumpCore appends: 12 characters of "/.mivo_core-" plus three numbers
  // of up to ten digits and two dashes, 44 at most.
  s_handlerFolderFits = fits;
  if (fits)
    memcpy(s_handlerFolder, folder.c_str(), folder.size() + 1);
  s_utcOffset = LocalOffset();
}

// Deletes old minidumps only; the stack traces have another name and stay.
void win32_exception::remove_old_reports(int keep)
{
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(s_settingsLock);
    folder = s_reportFolder.empty() ? "." : s_reportFolder;
  }
  std::error_code error;
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> dumps;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
  {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("mivo_crashlog-") && name.ends_with(".dmp") &&
        entry.is_regular_file(error))
    {
      dumps.emplace_back(entry.last_write_time(error), entry.path());
      continue;
    }
    // A process killed while it reported a fault leaves its core folder behind.
    unsigned long pid = 0;
    // Signal 0 sends nothing and only checks that the process exists. ESRCH alone counts as gone,
    // since EPERM would mean a live process of another user whose folder must stay.
    if (sscanf(name.c_str(), ".mivo_core-%lu-", &pid) == 1 && static_cast<pid_t>(pid) != getpid() &&
        kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      RemoveCoreFolder(entry.path().c_str());
  }
  // Newest first, so the ones to keep are at the front.
  std::sort(dumps.begin(), dumps.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  // With keep 3 and five dumps, entries 3 and 4 go. A negative keep counts as 0 and removes them
  // all.
  for (size_t i = static_cast<size_t>(std::max(keep, 0)); i < dumps.size(); ++i)
    std::filesystem::remove(dumps[i].second, error);
}

access_violation::access_violation(const fault_record* pointers)
    : win32_exception(pointers, "access_violation"), m_accessType(access_type::unknown),
      m_accessedAddress(pointers ? pointers->accessed_address : 0)
{
  // Without page-fault details the type stays unknown. An error code of 0x15 gives execute, 0x6
  // write and 0x4 read; execute is tested first.
  if (!pointers || !pointers->page_fault)
    return;
  // x86-64 page-fault error code: bit 1 a write, bit 4 an instruction fetch.
  if (pointers->error_code & 0x10)
    m_accessType = access_type::execute;
  else if (pointers->error_code & 0x2)
    m_accessType = access_type::write;
  else
    m_accessType = access_type::read;
}

void access_violation::LogThrowMessage(const char* prefix) const
{
  ReportingScope reporting;
  // Only a write gets a log line with its target address here; for the other kinds only the
  // reports are written.
  if (prefix && m_accessType == access_type::write && logger)
    logger->Log(LOGERROR,
                "Unhandled exception in %s : %s at 0x%08" PRIxPTR
                ": Writing location 0x%08" PRIxPTR,
                prefix, what(), address(), m_accessedAddress);
  write_reports();
}
