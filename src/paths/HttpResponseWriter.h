#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writes the text of one HTTP/1.1 response: status line, headers, body.
class CHttpResponseWriter
{
public:
  explicit CHttpResponseWriter(int status);

  // An empty name is ignored; names may repeat.
  void AddHeader(const std::string& name, const std::string& value);
  // The bytes stay the caller's; nullptr means no content.
  void SetContent(const char* content, uint32_t length);

  // Sets text to the response, which stays valid until the writer changes or
  // dies, and returns its length. Adds "Content-Length" for content unless the
  // caller gave one.
  size_t Create(const char*& text);

  // "" for a code without a phrase.
  static const char* GetReasonPhrase(int status);

private:
  int m_status;
  std::vector<std::pair<std::string, std::string>> m_headers;
  const char* m_content = nullptr;
  uint32_t m_contentLength = 0;
  std::string m_buffer;
};
