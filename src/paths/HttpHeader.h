#pragma once

#include <string>
#include <utility>
#include <vector>

// The header lines of one HTTP response as they arrive. Names are kept
// lower-cased; a name may occur more than once.
class CHttpHeader
{
public:
  using Field = std::pair<std::string, std::string>;
  using Fields = std::vector<Field>;

  CHttpHeader() = default;
  ~CHttpHeader() = default;

  // Takes whole lines only: a last line without its line feed is ignored. A
  // line after the end of a header starts a new header.
  void Parse(const std::string& text);
  // False for a field whose name or value is empty after trimming.
  bool ParseLine(const std::string& line);
  void AddField(std::string name, std::string value);

  // The last field of that name; "" when there is none.
  std::string GetValue(const std::string& name) const;
  std::string GetValueRaw(const std::string& name) const;
  std::string GetMimeType() const;
  // Upper-cased; "" when the content type names none.
  std::string GetCharset() const;

  const Fields& GetFields() const { return m_fields; }
  const std::string& GetProtoLine() const { return m_protoLine; }
  const std::string& GetPendingLine() const { return m_pendingLine; }
  bool IsHeaderDone() const { return m_headerDone; }

  void Clear();

private:
  Fields m_fields;
  std::string m_protoLine;
  std::string m_pendingLine;
  bool m_headerDone = false;
};
