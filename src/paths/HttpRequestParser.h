#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Collects one HTTP request from the bytes of a connection as they arrive and
// says when head and body are complete. Header names are lower-cased; method,
// URI, names and values are NUL-terminated texts inside the received data.
class CHttpRequestParser
{
public:
  enum class Status
  {
    Done = 0,
    Error = 1,
    Incomplete = 2,
  };

  // Why the status is Error.
  enum class Failure
  {
    None,
    Malformed,
    BadContentLength,
    ContentTooLarge,
    HeadTooLarge,
  };

  // A peer decides neither how much we buffer nor how long we wait for a head.
  static constexpr size_t MaxHeadSize = 64 * 1024;
  static constexpr unsigned MaxContentLength = 64 * 1024 * 1024;

  CHttpRequestParser() = default;

  // Once the status is Done or Error, bytes are no longer taken.
  Status AddBytes(const char* bytes, size_t length);
  Status GetStatus() const { return m_status; }
  Failure GetFailure() const { return m_failure; }
  // The response status for the failure: 400, 413 or 431; 0 when there is none.
  int GetFailureStatusCode() const;

  // key in lower case; the first header of that name, nullptr when there is
  // none. The texts stay valid until the next AddBytes.
  const char* GetValue(const char* key) const;
  // Content-length bytes, nullptr without a body.
  const char* GetBody() const;
  unsigned GetContentLength() const { return m_contentLength; }
  // Meaningful once the status is Done.
  const char* GetMethod() const { return m_data.c_str(); }
  const char* GetUri() const { return m_data.c_str() + m_uriStart; }

private:
  struct StoredKey
  {
    size_t keyStart;
    size_t valueStart;
  };

  void Step(size_t index);
  void Fail(Failure failure);
  bool ReadContentLength();
  bool SplitRequestLine();

  std::string m_data;
  size_t m_parsedTo = 0;
  size_t m_keyStart = 0;
  size_t m_valueStart = 0;
  size_t m_contentStart = 0;
  size_t m_uriStart = 0;
  int m_state = 0;
  unsigned m_contentLength = 0;
  std::vector<StoredKey> m_keys;
  Status m_status = Status::Incomplete;
  Failure m_failure = Failure::None;
};
