#pragma once

#include <string>

#include <tinyxml.h>

// The XML document of the system. Files are read and written through the
// file access slots (FileAccessServices, the virtual file system once it is up),
// so special and network paths work; saves replace the file as a whole.
// The bytes go through a fixed chain of charset guesses, so a document whose
// declared or delivered charset is wrong still loads, with a warning naming
// the charset actually used. A bare '&' that starts no entity is escaped
// before parsing. Elements nested deeper than MaxDepth make the document
// unreadable before TinyXML's recursive parser sees it. A saved file holds
// texts as written, without the label layout's marks (core/LiteralMarks.h).
class CVRINTinyXML : public TiXmlDocument
{
public:
  // Far beyond any real document, far below what the recursive parse, copy
  // and print of TinyXML can take on a thread's stack.
  static constexpr int MaxDepth = 256;

  CVRINTinyXML();
  explicit CVRINTinyXML(const char* documentName);
  explicit CVRINTinyXML(const std::string& documentName);

  bool LoadFile(const char* fileName);
  bool LoadFile(const std::string& fileName);
  // Fails for a file of more than maxBytes, without reading further; then
  // IsTooLarge() tells, and the caller reports it.
  bool LoadFile(const std::string& fileName, size_t maxBytes);
  bool IsTooLarge() const { return m_tooLarge; }
  bool SaveFile(const char* fileName) const;
  bool SaveFile(const std::string& fileName) const;

  // A known encoding is used as it is; unknown runs the charset guesses.
  bool Parse(const std::string& data, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
  bool Parse(const char* data, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
  // dataCharset: what the source of the data claims, tried first.
  bool Parse(const std::string& data, const std::string& dataCharset);

  // Upper case; "" when none was suggested.
  const std::string& GetSuggestedCharset() const { return m_suggestedCharset; }
  // Of the last successful parse; "" when TinyXML's own encoding handling read it.
  const std::string& GetUsedCharset() const { return m_usedCharset; }

protected:
  bool TryParse(const std::string& data, const std::string& tryDataCharset);
  bool InternalParse(const std::string& rawdata, TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);

private:
  // TinyXML's raw parser, unchanged; private so that no call skips the
  // charset handling (without default arguments, so Parse(text) is ours).
  const char* Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) override;

  std::string DataDescription() const;

  std::string m_suggestedCharset;
  std::string m_usedCharset;
  // Set by InternalParse; ends the charset guesses, whose text nests the same.
  bool m_tooDeep = false;
  bool m_tooLarge = false;
};
