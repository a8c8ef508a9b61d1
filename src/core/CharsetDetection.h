#pragma once

#include <cstddef>
#include <string>

// Finds the charset of XML and HTML documents from their bytes, and converts
// downloaded HTML and plain text to UTF-8. Scans are bounded: 250 bytes for an
// XML declaration, 1000 converted bytes for a guessed XML charset, 2048 bytes
// for an HTML head.
class CCharsetDetection
{
public:
  // "" when the content does not start with a known byte-order mark.
  static std::string DetectBomCharset(const char* const content, const size_t contentLength);
  static std::string DetectBomCharset(const std::string& content);

  static bool DetectXmlCharset(const char* const xmlContent, const size_t contentLength,
                               std::string& detectedCharset);
  // The encoding pseudo-attribute of the XML declaration, as written.
  static bool ReadXmlDeclarationCharset(const char* const xmlContent, const size_t contentLength,
                                        std::string& declaredCharset);
  // From the first four bytes of a document without byte-order mark; at least
  // four bytes must be readable.
  static bool GuessXmlCharset(const char* const xmlContent, std::string& supposedCharset);

  // Upper case; "" when the head declares none.
  static std::string ReadHtmlHeadCharset(const std::string& htmlContent);
  // Name and value in upper case (ASCII); the position after the attribute,
  // npos when the text ends inside it.
  static size_t ReadHtmlAttribute(const std::string& str, size_t position, std::string& attrName,
                                  std::string& attrValue);
  // The charset named in the content attribute of a meta element.
  static std::string ReadMetaContentCharset(const std::string& metaContent, const size_t pos = 0);

  // True only when the charset was certain: byte-order mark, server or the
  // page's own declaration.
  static bool ConvertHtmlToUtf8(const std::string& htmlContent, std::string& converted,
                                const std::string& serverReportedCharset,
                                std::string& usedHtmlCharset);
  // True unless no charset could read the text without errors.
  static bool ConvertPlainTextToUtf8(const std::string& textContent, std::string& converted,
                                     const std::string& serverReportedCharset,
                                     std::string& usedCharset);

  static bool TryConvert(const std::string& charset, const std::string& content,
                         std::string& converted);
};
