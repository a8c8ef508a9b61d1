#include "core/Win32Exception.h"

#include "core/LogLevels.h"
#include "core/StackTrace.h"
#include "core/TextUtils.h"
#include "core/Util.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr unsigned kAccessViolation = 0xC0000005;
constexpr unsigned kFloatDivideByZero = 0xC000008E;
constexpr unsigned kIntegerDivideByZero = 0xC0000094;
constexpr unsigned kIllegalInstruction = 0xC000001D;
constexpr unsigned kOtherFault = 0xE0000000; // ORed with the signal number

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kAltStackSize = 512 * 1024; // symbol look-up of an unhandled fault runs on it

thread_local bool t_translate = false;
thread_local int t_reporting = 0;

std::atomic<win32_exception::unhandled_filter> s_filter{nullptr};
std::atomic<pid_t> s_unhandledThread{0};
std::atomic<bool> s_coreLandsInFolder{false};
std::atomic<unsigned> s_coreSequence{0};

std::mutex s_settingsLock;
std::string s_version;
std::string s_reportFolder;
// Copy of the folder for the handler, which must not take the lock.
char s_handlerFolder[PATH_MAX];
std::atomic<bool> s_handlerFolderFits{true};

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
    void* base = mmap(nullptr, kAltStackSize + page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (base == MAP_FAILED)
      return;
    mprotect(base, page, PROT_NONE); // overflowing it faults instead of overwriting memory
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(base) + page;
    stack.ss_size = kAltStackSize;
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
    t_translate = false;
    if (!m_base)
      return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_stack)
    {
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
  FixedText(char* buffer, size_t size) : m_buffer(buffer), m_size(size) { m_buffer[0] = '\0'; }

  void Append(const char* text)
  {
    for (; *text; ++text)
      Put(*text);
  }

  void Append(unsigned long value)
  {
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

  bool Fits() const { return m_fits; }

private:
  void Put(char c)
  {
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
  logger->Log(LOGERROR, "%s", message.c_str());
}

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

const char* FaultText(unsigned code)
{
  if (code == kAccessViolation)
    return "Access violation";
  if (code == kFloatDivideByZero || code == kIntegerDivideByZero)
    return "Division by zero";
  return "Win32 exception";
}

void FillRecord(fault_record& record, int signal, const siginfo_t* info, const ucontext_t* context)
{
  record.signal = signal;
  record.signal_code = info->si_code;
  record.code = CodeForSignal(signal, info->si_code);
  if (signal == SIGSEGV || signal == SIGBUS)
    record.accessed_address = reinterpret_cast<uintptr_t>(info->si_addr);
#if defined(__x86_64__)
  const greg_t* registers = context->uc_mcontext.gregs;
  record.fault_address = static_cast<uintptr_t>(registers[REG_RIP]);
  record.error_code = static_cast<unsigned long>(registers[REG_ERR]);
  record.page_fault = registers[REG_TRAPNO] == 14;
#else
  // Elsewhere only the kernel's address is known, and only for arithmetic faults.
  (void)context;
  if (signal != SIGSEGV && signal != SIGBUS)
    record.fault_address = reinterpret_cast<uintptr_t>(info->si_addr);
#endif
}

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
    record.core_folder[0] = '\0';
    record.core_error = ENAMETOOLONG;
    return;
  }

  const pid_t child = _Fork();
  if (child < 0)
  {
    record.core_error = errno;
    record.core_folder[0] = '\0';
    return;
  }
  if (child == 0)
  {
    if (mkdir(record.core_folder, 0700) != 0 || chdir(record.core_folder) != 0)
      _exit(1);
    rlimit limit{};
    if (getrlimit(RLIMIT_CORE, &limit) == 0)
    {
      limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_CORE, &limit);
    }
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
  if (!WIFSIGNALED(status) || !WCOREDUMP(status))
    record.core_error = ENOENT;
}

void CaptureFault(fault_record& record)
{
  record.frame_count = StackTrace::Capture(record.fault_address, record.frames,
                                           fault_record::max_frames);
  DumpCore(record);
}

// The core file in a record's folder, or empty.
std::string FindCore(const fault_record* record)
{
  if (!record || !record->core_folder[0])
    return {};
  DIR* dir = opendir(record->core_folder);
  if (!dir)
    return {};
  std::string core;
  while (const dirent* entry = readdir(dir))
  {
    const std::string path = std::string(record->core_folder) + "/" + entry->d_name;
    struct stat info
    {};
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    {
      core = path;
      break;
    }
  }
  closedir(dir);
  return core;
}

void RemoveCoreFolder(const char* folder)
{
  if (!folder[0])
    return;
  DIR* dir = opendir(folder);
  if (!dir)
    return;
  while (const dirent* entry = readdir(dir))
  {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
      unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
  rmdir(folder);
}

// The process is about to die: cores kept for exceptions still alive are of no use any more.
void RemoveOwnCoreFolders()
{
  const bool ownFolder = s_handlerFolderFits.load() && s_handlerFolder[0];
  const std::string folder = ownFolder ? s_handlerFolder : ".";
  const std::string prefix = ".mivo_core-" + std::to_string(getpid()) + "-";
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return;
  std::vector<std::string> found;
  while (const dirent* entry = readdir(dir))
  {
    if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
      found.push_back(folder + "/" + entry->d_name);
  }
  closedir(dir);
  for (const std::string& path : found)
    RemoveCoreFolder(path.c_str());
}

void ReportUnhandled(const fault_record* pointers)
{
  win32_exception::write_stacktrace(pointers);
  win32_exception::write_minidump(pointers);
}

void UnblockFaultSignals()
{
  sigset_t signals{};
  sigemptyset(&signals);
  for (int signal : kFaultSignals)
    sigaddset(&signals, signal);
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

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
  if (!s_unhandledThread.compare_exchange_strong(reporter, self))
  {
    if (reporter == self)
      return DieBySignal(record.signal);
    // The reporting thread ends the process.
    for (;;)
      pause();
  }

  CaptureFault(record);
  ++t_reporting;
  win32_exception::unhandled_filter filter = s_filter.load();
  (filter ? filter : ReportUnhandled)(&record);
  RemoveOwnCoreFolders();
  DieBySignal(record.signal);
}

// Faults only: a signal sent by a process, or an address outside every loaded object (a call
// through a null pointer), cannot be unwound into an exception.
bool CanTranslate(const siginfo_t* info, uintptr_t pc)
{
  if (!t_translate || t_reporting > 0 || info->si_code <= 0)
    return false;
  dl_find_object object{};
  return _dl_find_object(reinterpret_cast<void*>(pc), &object) == 0;
}

void FaultHandler(int signal, siginfo_t* info, void* context)
{
  fault_record record;
  FillRecord(record, signal, info, static_cast<const ucontext_t*>(context));
  if (!CanTranslate(info, record.fault_address))
    return HandleUnhandled(record);

  CaptureFault(record);
  // Leaving the handler by unwinding skips the kernel's restore of the signal mask.
  UnblockFaultSignals();
  win32_exception::translate(record.code, &record);
}

void InstallProcessHandler()
{
  static std::once_flag once;
  std::call_once(once, [] {
    StackTrace::Prepare();
    s_coreLandsInFolder = CoreLandsInFolder();

    struct sigaction action
    {};
    action.sa_sigaction = FaultHandler;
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
  static thread_local AltStack stack;
  (void)stack;
}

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

void DeleteRecord(const fault_record* record)
{
  RemoveCoreFolder(record->core_folder);
  delete record;
}

// The exception owns the fault's core; copies share it and the last one removes what is left.
std::shared_ptr<const fault_record> OwnRecord(const fault_record* pointers)
{
  if (!pointers)
    return nullptr;
  return std::shared_ptr<const fault_record>(new fault_record(*pointers), DeleteRecord);
}

} // namespace

win32_exception::win32_exception(const fault_record* pointers, const char* className)
    : UncheckedException("%s", className ? className : "win32_exception"),
      m_what(FaultText(pointers ? pointers->code : 0)),
      m_address(pointers ? pointers->fault_address : 0), m_code(pointers ? pointers->code : 0),
      m_pointers(OwnRecord(pointers))
{}

win32_exception::~win32_exception() = default;

void win32_exception::LogThrowMessage(const char* prefix) const
{
  ReportingScope reporting;
  if (prefix && logger)
    logger->Log(LOGERROR, "Unhandled exception in %s : %s (code:0x%08x) at 0x%08" PRIxPTR, prefix,
                m_what, m_code, m_address);
  write_reports();
}

void win32_exception::write_reports() const
{
  ReportingScope reporting;
  write_stacktrace(m_pointers.get());
  write_minidump(m_pointers.get());
}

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
  t_translate = true;
}

void win32_exception::install_unhandled_filter(unhandled_filter filter)
{
  s_filter = filter;
  InstallProcessHandler();
  InstallAltStack();
}

bool win32_exception::write_minidump(const fault_record* pointers)
{
  const tm now = LocalNow();
  const std::string path = ReportPath(TextUtils::Format(
      "mivo_crashlog-%s-%04d%02d%02d-%02d%02d%02d.dmp", Version().c_str(), now.tm_year + 1900,
      now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec));

  const std::string core = FindCore(pointers);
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
    LogError("CreateFile '%s' failed with error id %d", path.c_str(), errno);
    return false;
  }
  return true;
}

bool win32_exception::write_stacktrace(const fault_record* pointers)
{
  if (!pointers)
    return false;

  const tm now = LocalNow();
  const std::string path = ReportPath(TextUtils::Format(
      "mivo_stacktrace-%s-%04d%02d%02d-%02d%02d%02d.txt", Version().c_str(), now.tm_year + 1900,
      now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec));

  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
  {
    LogError("CreateFile '%s' failed with error id %d", path.c_str(), errno);
    return false;
  }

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
  return written == text.size();
}

void win32_exception::set_version(const std::string& version)
{
  std::lock_guard<std::mutex> lock(s_settingsLock);
  s_version = version;
}

void win32_exception::set_report_folder(const std::string& folder)
{
  std::lock_guard<std::mutex> lock(s_settingsLock);
  s_reportFolder = folder;
  // Too long for a core folder: the handler then dumps no core and the minidump reports that.
  const bool fits = folder.size() + 64 < sizeof(s_handlerFolder);
  s_handlerFolderFits = fits;
  if (fits)
    memcpy(s_handlerFolder, folder.c_str(), folder.size() + 1);
}

access_violation::access_violation(const fault_record* pointers)
    : win32_exception(pointers, "access_violation"), m_accessType(access_type::unknown),
      m_accessedAddress(pointers ? pointers->accessed_address : 0)
{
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
  if (prefix && m_accessType == access_type::write && logger)
    logger->Log(LOGERROR,
                "Unhandled exception in %s : %s at 0x%08" PRIxPTR
                ": Writing location 0x%08" PRIxPTR,
                prefix, what(), address(), m_accessedAddress);
  write_reports();
}
