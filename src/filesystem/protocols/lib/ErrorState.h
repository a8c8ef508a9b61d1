#pragma once

#include <atomic>

namespace RarPort
{

// Codes of the library's error record.
enum ErrorCode : int
{
  RAR_SUCCESS = 0,
  RAR_WARNING = 1,
  RAR_FATAL_ERROR = 2,
  RAR_CRC_ERROR = 3,
  RAR_OPEN_ERROR = 6,
  RAR_USER_ERROR = 7,
  RAR_MEMORY_ERROR = 8,
  RAR_CREATE_ERROR = 9,
  RAR_USER_BREAK = 255,
};

// The library's error record: the last code and two error counters. Every
// thread has a record of its own, so parallel extractions never mix their
// codes; a thread that works for another (the streaming extraction thread)
// binds the other's record with CScopedErrorState. Nothing throws: failures
// are results plus an entry here.
class ErrorState
{
public:
  // The record the calling thread writes to.
  static ErrorState& Current();

  // Sets the code and counts the error.
  void Record(int code);
  // Sets the code only while none (0) is set; counts the error either way.
  void RecordIfNone(int code);
  // Sets the code unless a higher one is set; counts the error.
  void RaiseTo(int code);

  int Code() const { return m_code.load(); }
  int ErrorCount() const { return m_errorCount.load(); }
  void Reset();

private:
  friend class CScopedErrorState;
  std::atomic<int> m_code{RAR_SUCCESS};
  std::atomic<int> m_errorCount{0};
  std::atomic<int> m_userErrorCount{0};
};

// Makes `state` the calling thread's record for its lifetime.
class CScopedErrorState
{
public:
  explicit CScopedErrorState(ErrorState& state);
  ~CScopedErrorState();
  CScopedErrorState(const CScopedErrorState&) = delete;
  CScopedErrorState& operator=(const CScopedErrorState&) = delete;

private:
  ErrorState* m_previous;
};

} // namespace RarPort
