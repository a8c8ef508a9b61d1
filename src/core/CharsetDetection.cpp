/*
 * Finds the charset of a byte buffer from its byte order mark, XML declaration or HTML head, and
 * converts HTML and plain text to UTF-8. XML detection yields a name only: a declaration is read
 * as single bytes first, and if that fails the buffer is decoded with a guess from its first four
 * bytes and read again. The two text converters walk a list of candidate charsets and accept the
 * first that converts the whole input strictly; when none does, they convert leniently and log a
 * warning. Functions here keep no state between calls; the GUI charset is fetched from
 * CCharsetConverter each time.
 */
#include "core/CharsetDetection.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/TextUtils.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace
{

constexpr size_t XmlDeclarationMaxLength = 250;
// Four bytes per character is the widest form guessed (UCS-4), so 1000 bytes still decode to the
// 250 characters the declaration reader looks at.
constexpr size_t XmlGuessConvertLength = XmlDeclarationMaxLength * 4;
constexpr size_t HtmlHeadMaxLength = 2048;
// The shortest declaration that can name an encoding: encoding='x'
constexpr size_t XmlEncodingMinLength = 12;

// Unlike the XML set this includes form feed. The HTML parsers below repeat the same five
// characters in literals that add '/', '>' or ';', so a change here must be made there too.
const char* const HtmlWhitespace = "\t\n\f\r ";
const char* const XmlWhitespace = " \n\r\t";

// Reads as many bytes as the list holds without knowing the buffer's length; the caller must have
// checked it.
bool StartsWithBytes(const unsigned char* content, std::initializer_list<unsigned char> bytes)
{
  return std::equal(bytes.begin(), bytes.end(), content);
}

// Independent of the locale: bytes outside a-z, including those of multi-byte characters, pass
// through unchanged.
char AsciiUpper(char c)
{
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiUpper(std::string str)
{
  std::transform(str.begin(), str.end(), str.begin(), [](char c) { return AsciiUpper(c); });
  return str;
}

bool IsAsciiLetter(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string& TrimHtmlWhitespace(std::string& str)
{
  TextUtils::TrimLeft(str, HtmlWhitespace);
  TextUtils::TrimRight(str, HtmlWhitespace);
  return str;
}

// The name must be followed by whitespace or '/', so "<metadata" does not match. "<meta>" does not
// match either; it has no attributes to read and is passed over as an ordinary tag.
bool IsMetaTagStart(const std::string& text, size_t pos)
{
  if (pos + 5 >= text.size() || text[pos] != '<')
    return false;
  if (!TextUtils::StartsWithNoCase(text.c_str() + pos + 1, "meta"))
    return false;
  const char next = text[pos + 5];
  return next == '/' || std::strchr(HtmlWhitespace, next) != nullptr;
}

// The last resort skips what the charset cannot read. Text named UTF-8 goes
// through UTF-32 for that, as ToUtf8 copies it unchecked.
void ConvertSkippingBadChars(const std::string& charset, const std::string& content,
                             std::string& converted)
{
  if (charset != "UTF-8")
  {
    // The result is not passed on: if the charset cannot be used at all, converted is simply left
    // empty.
    CCharsetConverter::ToUtf8(charset, content, converted, false);
    return;
  }
  std::u32string utf32;
  CCharsetConverter::Utf8ToUtf32(content, utf32, false);
  CCharsetConverter::Utf32ToUtf8(utf32, converted);
}

// The charset of the last resort.
std::string FirstNonEmpty(std::initializer_list<std::string> candidates)
{
  for (const std::string& candidate : candidates)
  {
    if (!candidate.empty())
      return candidate;
  }
  return "WINDOWS-1252";
}

} // namespace

std::string CCharsetDetection::DetectBomCharset(const std::string& content)
{
  return DetectBomCharset(content.c_str(), content.length());
}

std::string CCharsetDetection::DetectBomCharset(const char* const content,
                                                const size_t contentLength)
{
  // The length checks rise with the marks, from two bytes to three to four, so a short buffer is
  // still tested for each mark that fits in it.
  if (content == nullptr || contentLength < 2)
    return "";
  const auto* c = reinterpret_cast<const unsigned char*>(content);

  if (StartsWithBytes(c, {0xFE, 0xFF}))
    return "UTF-16BE";
  // The UTF-16LE mark is a prefix of the UTF-32LE one.
  if (contentLength >= 4 && StartsWithBytes(c, {0xFF, 0xFE, 0x00, 0x00}))
    return "UTF-32LE";
  if (StartsWithBytes(c, {0xFF, 0xFE}))
    return "UTF-16LE";
  if (contentLength < 3)
    return "";
  if (StartsWithBytes(c, {0xEF, 0xBB, 0xBF}))
    return "UTF-8";
  if (contentLength < 4)
    return "";
  if (StartsWithBytes(c, {0x00, 0x00, 0xFE, 0xFF}))
    return "UTF-32BE";
  // In UTF-7 the mark's last four bits share a base64 digit with the first two bits of the next
  // character, hence four possible fourth bytes.
  if (StartsWithBytes(c, {0x2B, 0x2F, 0x76}) &&
      (c[3] == 0x38 || c[3] == 0x39 || c[3] == 0x2B || c[3] == 0x2F))
    return "UTF-7";
  if (StartsWithBytes(c, {0x84, 0x31, 0x95, 0x33}))
    return "GB18030";
  return "";
}

// On success detectedCharset is upper case unless it came from a mark or a guess, whose names are
// used as written here. On failure it is empty.
bool CCharsetDetection::DetectXmlCharset(const char* const xmlContent, const size_t contentLength,
                                         std::string& detectedCharset)
{
  detectedCharset.clear();
  if (xmlContent == nullptr || contentLength < 2)
    return false;

  // A mark outranks the declaration, which is then not read at all.
  const std::string bomCharset = DetectBomCharset(xmlContent, contentLength);
  if (!bomCharset.empty())
  {
    detectedCharset = bomCharset;
    return true;
  }

  std::string declared;
  if (ReadXmlDeclarationCharset(xmlContent, contentLength, declared))
  {
    declared = AsciiUpper(declared);
    // A declaration readable as single bytes rules out the multi-byte forms,
    // except the ASCII-compatible ones.
    if (declared == "UTF-8" || declared == "UTF-7" ||
        (declared.compare(0, 4, "UCS-") != 0 && declared.compare(0, 4, "UTF-") != 0))
    {
      detectedCharset = declared;
      return true;
    }
    // For example, encoding="utf-16" found in single-byte text contradicts itself, so no charset
    // is reported and no guess is tried.
    return false;
  }

  // GuessXmlCharset compares four bytes without checking the length.
  if (contentLength < 4)
    return false;
  std::string guessed;
  if (!GuessXmlCharset(xmlContent, guessed))
    return false;

  std::string converted;
  const std::string head(xmlContent, std::min(contentLength, XmlGuessConvertLength));
  // Lenient, because the cut at 1000 bytes may split a character and only the declaration at the
  // front matters.
  if (!CCharsetConverter::ToUtf8(guessed, head, converted, false) || converted.empty())
    return false;

  // Without a readable declaration the byte signature alone is enough.
  if (!ReadXmlDeclarationCharset(converted.c_str(), converted.length(), declared))
  {
    detectedCharset = guessed;
    return true;
  }
  declared = AsciiUpper(declared);
  if (declared == guessed)
  {
    detectedCharset = guessed;
    return true;
  }

  const bool ucs4 = guessed.compare(0, 5, "UCS-4") == 0;
  const bool utf16 = guessed.compare(0, 6, "UTF-16") == 0;
  if (ucs4 || utf16)
  {
    // A declaration is believed only if it names the same code unit width as the bytes show. With
    // UTF-16LE guessed, a declared "UTF-8" is dropped and UTF-16LE reported.
    const bool sameFamily =
        declared.length() >= 5 &&
        (ucs4 ? (declared.compare(0, 6, "UTF-32") == 0 || declared.compare(0, 5, "UCS-4") == 0)
              : (declared.compare(0, 6, "UTF-16") == 0 || declared.compare(0, 5, "UCS-2") == 0));
    if (!sameFamily)
    {
      detectedCharset = guessed;
      return true;
    }

    // The bytes decide the byte order; the declaration only the form.
    const std::string endianness = guessed.substr(guessed.length() - 2);
    // With UTF-16LE guessed, "UTF-16" ends in "16" and becomes "UTF-16LE", "UCS-2" becomes
    // "UCS-2LE", and "UTF-16BE" has its ending replaced to give "UTF-16LE".
    const std::string declaredEnd = declared.substr(declared.length() - 2);
    if (declaredEnd != "BE" && declaredEnd != "LE")
      declared += endianness;
    else if (declaredEnd != endianness)
      declared.replace(declared.length() - 2, 2, endianness);
    detectedCharset = declared;
    return true;
  }

  // The signature yields one fixed EBCDIC name, so a declared name containing "EBCDIC" is
  // preferred as more exact; any other declared name is ignored.
  if (guessed.compare(0, 6, "EBCDIC") == 0)
  {
    detectedCharset = declared.find("EBCDIC") != std::string::npos ? declared : guessed;
    return true;
  }
  return false;
}

// Works on single-byte text only and returns the name in the case it was written. For `
// version="1.0" encoding="UTF-8"?` the first round stops at "version" (1), the second at
// "encoding" (15); the quotes are at 24 and 30, giving the five characters between them.
bool CCharsetDetection::ReadXmlDeclarationCharset(const char* const xmlContent,
                                                  const size_t contentLength,
                                                  std::string& declaredCharset)
{
  declaredCharset.clear();
  if (xmlContent == nullptr)
    return false;

  const std::string start(xmlContent, std::min(contentLength, XmlDeclarationMaxLength));
  const size_t xmlPos = start.find("<?xml");
  // Text may precede "<?xml", but no other '<' may, so a declaration quoted further inside a
  // document is not picked up.
  if (xmlPos == std::string::npos || xmlPos + 5 >= start.length() || start.find('<') != xmlPos)
    return false;

  const size_t declStart = xmlPos + 5;
  // If no '>' lies within the window, the rest of the window is searched as the declaration.
  size_t declLength = start.length() - declStart;
  const size_t close = start.find('>', declStart);
  if (close != std::string::npos)
    declLength = close - declStart;
  if (declLength < XmlEncodingMinLength)
    return false;
  const std::string decl = start.substr(declStart, declLength);

  size_t pos = 0;
  // Each round moves to the next whitespace and then to the token after it, so a token that is not
  // "encoding" is left behind by the next search.
  while (pos + XmlEncodingMinLength <= declLength)
  {
    pos = decl.find_first_of(XmlWhitespace, pos);
    if (pos == std::string::npos)
      return false;
    pos = decl.find_first_not_of(XmlWhitespace, pos);
    if (pos == std::string::npos)
      return false;
    if (decl.compare(pos, 8, "encoding") != 0)
      continue;

    pos = decl.find_first_not_of(XmlWhitespace, pos + 8);
    if (pos == std::string::npos)
      return false;
    if (decl[pos] != '=')
    {
      // Back onto the whitespace (if any) so the next token is looked at.
      --pos;
      continue;
    }
    pos = decl.find_first_not_of(XmlWhitespace, pos + 1);
    if (pos == std::string::npos)
      return false;
    const char quote = decl[pos];
    if (quote != '"' && quote != '\'')
      continue;
    const size_t closing = decl.find(quote, pos + 1);
    if (closing == std::string::npos)
      continue;
    // An empty name declares nothing.
    if (closing == pos + 1)
      return false;
    declaredCharset = decl.substr(pos + 1, closing - pos - 1);
    return true;
  }
  return false;
}

// Needs at least four readable bytes. The signatures all differ within those four, so their order
// does not matter.
bool CCharsetDetection::GuessXmlCharset(const char* const xmlContent, std::string& supposedCharset)
{
  supposedCharset.clear();
  const auto* c = reinterpret_cast<const unsigned char*>(xmlContent);
  struct Signature
  {
    unsigned char bytes[4];
    const char* charset;
  };
  static const Signature signatures[] = {
      {{0x00, 0x00, 0x00, 0x3C}, "UCS-4BE"},      {{0x3C, 0x00, 0x00, 0x00}, "UCS-4LE"},
      {{0x00, 0x3C, 0x00, 0x3F}, "UTF-16BE"},     {{0x3C, 0x00, 0x3F, 0x00}, "UTF-16LE"},
      {{0x4C, 0x6F, 0xA7, 0x94}, "EBCDIC-CP-US"},
  };
  for (const Signature& signature : signatures)
  {
    if (std::memcmp(c, signature.bytes, 4) == 0)
    {
      supposedCharset = signature.charset;
      return true;
    }
  }
  return false;
}

// Scans the first 2048 bytes for a meta tag naming a charset and returns it in upper case, or ""
// if there is none. A comment or tag cut off by that limit ends the search.
std::string CCharsetDetection::ReadHtmlHeadCharset(const std::string& htmlContent)
{
  const std::string head = htmlContent.substr(0, HtmlHeadMaxLength);
  std::string name;
  std::string value;

  for (size_t pos = 0; pos < head.length(); ++pos)
  {
    if (head.compare(pos, 4, "<!--") == 0)
    {
      // Searching from the second character after '<' lets "<!-->" close itself: "-->" is found at
      // offset 2.
      pos = head.find("-->", pos + 2);
      // Returning here matters: the loop's ++pos would wrap npos to 0 and start the scan over.
      if (pos == std::string::npos)
        return "";
      pos += 2;
    }
    else if (IsMetaTagStart(head, pos))
    {
      bool pragma = false;
      std::string contentCharset;
      pos += 5;
      do
      {
        // Names and values arrive in upper case, which the comparisons below depend on.
        pos = ReadHtmlAttribute(head, pos, name, value);
        if (pos == std::string::npos)
          return "";
        if (name == "HTTP-EQUIV")
        {
          if (value == "CONTENT-TYPE")
            pragma = true;
        }
        else if (name == "CONTENT")
          contentCharset = ReadMetaContentCharset(value);
        else if (name == "CHARSET")
        {
          TrimHtmlWhitespace(value);
          // A charset attribute wins at once, even over a content attribute earlier in the same
          // tag.
          if (!value.empty())
            return value;
        }
      } while (!name.empty());

      // The content attribute counts only together with http-equiv="Content-Type", in either
      // order, so a description that mentions "charset=" is ignored.
      if (pragma && !contentCharset.empty())
        return contentCharset;
    }
    else if (head[pos] == '<' && pos + 1 < head.length() && IsAsciiLetter(head[pos + 1]))
    {
      pos = head.find_first_of("\t\n\f\r >", pos);
      if (pos == std::string::npos)
        return "";
      // Attributes are parsed rather than skipped to the next '>', so a "<meta" or '>' inside a
      // quoted value is not taken for markup.
      do
      {
        pos = ReadHtmlAttribute(head, pos, name, value);
        if (pos == std::string::npos)
          return "";
      } while (!name.empty());
    }
    else if (head.compare(pos, 2, "<!") == 0 || head.compare(pos, 2, "</") == 0 ||
             head.compare(pos, 2, "<?") == 0)
    {
      pos = head.find('>', pos);
      if (pos == std::string::npos)
        return "";
    }
  }
  return "";
}

// Reads one attribute and returns where to continue, or npos if the text ends first. At the tag's
// '>' it returns that position with an empty name, which ends the callers' loops.
size_t CCharsetDetection::ReadHtmlAttribute(const std::string& str, size_t position,
                                            std::string& attrName, std::string& attrValue)
{
  attrName.clear();
  attrValue.clear();

  size_t pos = str.find_first_not_of("\t\n\f\r /", position);
  if (pos == std::string::npos)
    return std::string::npos;
  if (str[pos] == '>')
    return pos;

  bool hasValue = false;
  for (; pos < str.length(); ++pos)
  {
    const char c = str[pos];
    if (c == '=')
    {
      hasValue = true;
      ++pos;
      break;
    }
    if (c == '/' || c == '>')
      return pos;
    if (std::strchr(HtmlWhitespace, c) != nullptr)
    {
      pos = str.find_first_not_of(HtmlWhitespace, pos);
      if (pos == std::string::npos)
        return std::string::npos;
      // No '=' after the whitespace means an attribute without a value; the next call starts at
      // the following name.
      if (str[pos] != '=')
        return pos;
      hasValue = true;
      ++pos;
      break;
    }
    attrName += AsciiUpper(c);
  }
  if (!hasValue)
    return std::string::npos;

  pos = str.find_first_not_of(HtmlWhitespace, pos);
  if (pos == std::string::npos)
    return std::string::npos;
  const char first = str[pos];
  if (first == '>')
    return pos;
  if (first == '"' || first == '\'')
  {
    const size_t closing = str.find(first, pos + 1);
    if (closing == std::string::npos)
      return std::string::npos;
    attrValue = AsciiUpper(str.substr(pos + 1, closing - pos - 1));
    return closing + 1;
  }
  // '/' does not end an unquoted value, so it stays part of it.
  const size_t end = str.find_first_of("\t\n\f\r >", pos);
  if (end == std::string::npos)
    return std::string::npos;
  attrValue = AsciiUpper(str.substr(pos, end - pos));
  return end;
}

// Expects upper-case input: "TEXT/HTML; CHARSET=UTF-8" gives "UTF-8". An unclosed quote gives "".
std::string CCharsetDetection::ReadMetaContentCharset(const std::string& metaContent,
                                                      const size_t pos)
{
  size_t searchPos = pos;
  while (searchPos < metaContent.length())
  {
    size_t p = metaContent.find("CHARSET", searchPos);
    if (p == std::string::npos)
      return "";
    p = metaContent.find_first_not_of(HtmlWhitespace, p + 7);
    if (p == std::string::npos)
      return "";
    if (metaContent[p] != '=')
    {
      // "CHARSET" without '=' is just a word; the search resumes beyond it.
      searchPos = p;
      continue;
    }

    p = metaContent.find_first_not_of(HtmlWhitespace, p + 1);
    if (p == std::string::npos)
      return "";
    std::string value;
    const char quote = metaContent[p];
    if (quote == '"' || quote == '\'')
    {
      const size_t closing = metaContent.find(quote, p + 1);
      if (closing == std::string::npos)
        return "";
      value = metaContent.substr(p + 1, closing - p - 1);
    }
    else
    {
      const size_t end = metaContent.find_first_of("\t\n\f\r ;", p);
      value = metaContent.substr(p, end == std::string::npos ? std::string::npos : end - p);
    }
    return TrimHtmlWhitespace(value);
  }
  return "";
}

// The strict attempt behind the candidate lists. An empty charset fails, so callers can pass
// candidates they never found.
bool CCharsetDetection::TryConvert(const std::string& charset, const std::string& content,
                                   std::string& converted)
{
  converted.clear();
  if (charset.empty())
    return false;
  if (charset != "UTF-8")
    return CCharsetConverter::ToUtf8(charset, content, converted, true);
  // Only 0 means invalid; plain ASCII gives -1 and is accepted. The content is then copied as it
  // is, including any byte order mark.
  if (CUtf8Utils::CheckUtf8(content) == 0)
    return false;
  converted = content;
  return true;
}

// Returns true only if the mark, the server or the head named a charset that fits. False does not
// mean converted is empty: a successful guess returns false too.
bool CCharsetDetection::ConvertHtmlToUtf8(const std::string& htmlContent, std::string& converted,
                                          const std::string& serverReportedCharset,
                                          std::string& usedHtmlCharset)
{
  converted.clear();
  usedHtmlCharset.clear();
  if (htmlContent.empty())
  {
    usedHtmlCharset = "UTF-8";
    return false;
  }

  const std::string bomCharset = DetectBomCharset(htmlContent);
  if (TryConvert(bomCharset, htmlContent, converted))
  {
    usedHtmlCharset = bomCharset;
    return true;
  }
  if (TryConvert(serverReportedCharset, htmlContent, converted))
  {
    usedHtmlCharset = serverReportedCharset;
    return true;
  }

  std::string headCharset = ReadHtmlHeadCharset(htmlContent);
  // A head readable as single bytes cannot be UTF-16 or UTF-32.
  if (headCharset.compare(0, 3, "UTF") == 0)
    headCharset = "UTF-8";
  if (TryConvert(headCharset, htmlContent, converted))
  {
    usedHtmlCharset = headCharset;
    return true;
  }

  // UTF-8 is skipped if it has already been tried and failed under one of the names above.
  if (bomCharset != "UTF-8" && serverReportedCharset != "UTF-8" && headCharset != "UTF-8" &&
      TryConvert("UTF-8", htmlContent, converted))
  {
    usedHtmlCharset = "UTF-8";
    return false;
  }

  const std::string guiCharset = CCharsetConverter::GetGuiCharset();
  if (TryConvert(guiCharset, htmlContent, converted))
  {
    usedHtmlCharset = guiCharset;
    return false;
  }
  // This can still fail, since Windows-1252 leaves a few byte values undefined.
  if (TryConvert("WINDOWS-1252", htmlContent, converted))
  {
    usedHtmlCharset = "WINDOWS-1252";
    return false;
  }

  usedHtmlCharset = FirstNonEmpty({bomCharset, serverReportedCharset, headCharset, guiCharset});
  CLog::Log(LOGWARNING, "%s: Can't correctly convert to UTF-8 charset, converting as \"%s\"",
            "CCharsetDetection::ConvertHtmlToUtf8", usedHtmlCharset.c_str());
  ConvertSkippingBadChars(usedHtmlCharset, htmlContent, converted);
  return false;
}

// Unlike the HTML version, returns true for any strict conversion, guessed or not, and for empty
// input; false means characters may have been lost.
bool CCharsetDetection::ConvertPlainTextToUtf8(const std::string& textContent,
                                               std::string& converted,
                                               const std::string& serverReportedCharset,
                                               std::string& usedCharset)
{
  converted.clear();
  usedCharset.clear();
  if (textContent.empty())
  {
    usedCharset = "UTF-8";
    return true;
  }

  const std::string bomCharset = DetectBomCharset(textContent);
  if (TryConvert(bomCharset, textContent, converted))
  {
    usedCharset = bomCharset;
    return true;
  }
  if (TryConvert(serverReportedCharset, textContent, converted))
  {
    usedCharset = serverReportedCharset;
    return true;
  }
  if (bomCharset != "UTF-8" && serverReportedCharset != "UTF-8" &&
      TryConvert("UTF-8", textContent, converted))
  {
    usedCharset = "UTF-8";
    return true;
  }

  const std::string guiCharset = CCharsetConverter::GetGuiCharset();
  if (TryConvert(guiCharset, textContent, converted))
  {
    usedCharset = guiCharset;
    return true;
  }
  // The locale's charset is not looked up by name here, so "char" is reported in its place.
  if (CCharsetConverter::ConvertByType(StandardConversion::SystemToUtf8, textContent, converted,
                                       true))
  {
    usedCharset = "char";
    return true;
  }
  if (TryConvert("WINDOWS-1252", textContent, converted))
  {
    usedCharset = "WINDOWS-1252";
    return true;
  }

  // The server's charset comes before the mark here, the reverse of the HTML order.
  usedCharset = FirstNonEmpty({serverReportedCharset, bomCharset, guiCharset});
  CLog::Log(LOGWARNING, "%s: Can't correctly convert to UTF-8 charset, converting as \"%s\"",
            "CCharsetDetection::ConvertPlainTextToUtf8", usedCharset.c_str());
  ConvertSkippingBadChars(usedCharset, textContent, converted);
  return false;
}
