#pragma once

#include "core/Exception.h"

#include <climits>
#include <cstdint>
#include <string>

class fault_record_ref;

// What the fault handler keeps of a fault: the signal, the processor state that matters and the
// program counters of the faulting stack, captured before anything else could run on it.
struct fault_record
{
  static constexpr int max_frames = 100;

  int signal = 0;
  int signal_code = 0;
  unsigned code = 0; // the Windows exception code the signal stands for
  uintptr_t fault_address = 0; // the faulting instruction
  uintptr_t accessed_address = 0; // access violations only
  unsigned long error_code = 0; // x86-64 page-fault error code
  bool page_fault = false;
  bool stack_overflow = false; // the access hit the end of the thread's stack
  int frame_count = 0;
  void* frames[max_frames] = {};
  // Private folder a forked copy of the process dumped its core into; empty when none was tried.
  char core_folder[PATH_MAX] = {};
  int core_error = 0; // errno-style reason when no core appeared
};

// A record held by translated exceptions: records come from a pool made before any fault, so
// that the handler takes no memory; copies share one and the last one frees it and its core.
// Empty when the pool is used up.
class fault_record_ref
{
public:
  fault_record_ref() = default;
  explicit fault_record_ref(const fault_record* source);
  fault_record_ref(const fault_record_ref& other);
  fault_record_ref& operator=(const fault_record_ref& other);
  ~fault_record_ref();

  const fault_record* get() const;

private:
  void release();
  int m_slot = -1;
};

class win32_exception : public VrinCommons::UncheckedException
{
public:
  // Runs for faults that nothing translates, inside the signal handler: it may only call
  // async-signal-safe code (write_stacktrace and write_minidump are). The process dies by the
  // signal afterwards.
  using unhandled_filter = void (*)(const fault_record* pointers);

  explicit win32_exception(const fault_record* pointers, const char* className = nullptr);
  ~win32_exception() override;

  // Logs the fault when a prefix is given, then writes the stack trace and the minidump.
  void LogThrowMessage(const char* prefix = nullptr) const override;
  virtual const char* what() const { return m_what; }

  unsigned code() const { return m_code; }
  uintptr_t address() const { return m_address; }
  const fault_record* pointers() const { return m_pointers.get(); }

  [[noreturn]] static void translate(unsigned code, const fault_record* pointers);

  // Turns faults of the calling thread into exceptions from now on; every thread entry calls it.
  static void install_handler();
  // Makes the filter (null: write both reports) the process-wide handler of untranslated faults.
  static void install_unhandled_filter(unhandled_filter filter = nullptr);

  // Inside the fault handler both allocate nothing and take no lock; the symbols of the trace
  // are then looked up by a forked copy given a few seconds, the bare addresses stay otherwise.
  static bool write_minidump(const fault_record* pointers);
  static bool write_stacktrace(const fault_record* pointers);
  // At start: keeps the newest `keep` minidumps of the report folder, removes the older ones and
  // the private core folders of processes that are gone.
  static void remove_old_reports(int keep = 3);
  static void set_version(const std::string& version);
  // Where crash reports go; empty means the current working folder.
  static void set_report_folder(const std::string& folder);

protected:
  void write_reports() const;

private:
  const char* m_what;
  uintptr_t m_address;
  unsigned m_code;
  fault_record_ref m_pointers;
};

class access_violation : public win32_exception
{
public:
  enum class access_type
  {
    unknown = 0,
    read = 1,
    write = 2,
    execute = 3, // execution prevented
  };

  explicit access_violation(const fault_record* pointers);

  void LogThrowMessage(const char* prefix = nullptr) const override;

  access_type access() const { return m_accessType; }
  uintptr_t accessed_address() const { return m_accessedAddress; }

private:
  access_type m_accessType;
  uintptr_t m_accessedAddress;
};
