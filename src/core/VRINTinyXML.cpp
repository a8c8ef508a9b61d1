#include "core/VRINTinyXML.h"

#include "core/CharsetConverter.h"
#include "core/CharsetDetection.h"
#include "core/FileAccessServices.h"
#include "core/LiteralMarks.h"
#include "core/Log.h"
#include "core/RegExp.h"
#include "core/TextUtils.h"

#include <memory>

namespace
{

constexpr const char* ParseName = "CVRINTinyXML::Parse";

bool StartsWith(const std::string& text, size_t pos, const char* prefix)
{
  return text.compare(pos, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Where the markup that starts at pos ends (its last character), or npos.
size_t EndOfMarkup(const std::string& text, size_t pos, const char* terminator)
{
  const size_t end = text.find(terminator, pos);
  if (end == std::string::npos)
    return end;
  return end + std::char_traits<char>::length(terminator) - 1;
}

// The end of a start tag: its '>', skipping quoted attribute values, which
// may hold one. TinyXML only takes a quote right after '=' as a value's.
size_t EndOfStartTag(const std::string& text, size_t pos)
{
  char last = '\0';
  for (size_t i = pos + 1; i < text.size(); ++i)
  {
    const char c = text[i];
    if ((c == '"' || c == '\'') && last == '=')
    {
      i = text.find(c, i + 1);
      if (i == std::string::npos)
        return i;
      last = c;
      continue;
    }
    if (c == '>')
      return i;
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
      last = c;
  }
  return std::string::npos;
}

// A linear scan that counts open elements as TinyXML's parser will meet them,
// so that no recursive code sees a document nested beyond maxDepth. Counting
// some markup that TinyXML reads otherwise (a '<' before a digit) only errs
// towards refusing.
bool NestsDeeperThan(const std::string& text, int maxDepth)
{
  int depth = 0;
  for (size_t pos = text.find('<'); pos != std::string::npos; pos = text.find('<', pos + 1))
  {
    if (StartsWith(text, pos, "<!--"))
      pos = EndOfMarkup(text, pos + 4, "-->");
    else if (StartsWith(text, pos, "<![CDATA["))
      pos = EndOfMarkup(text, pos + 9, "]]>");
    else if (StartsWith(text, pos, "<!") || StartsWith(text, pos, "<?"))
      pos = text.find('>', pos);
    else if (StartsWith(text, pos, "</"))
    {
      if (depth > 0)
        --depth;
      pos = text.find('>', pos);
    }
    else
    {
      pos = EndOfStartTag(text, pos);
      if (pos != std::string::npos && text[pos - 1] != '/' && ++depth > maxDepth)
        return true;
    }
    // Unterminated markup ends the document; TinyXML reports it.
    if (pos == std::string::npos)
      return false;
  }
  return false;
}

// A document read through a charset conversion holds UTF-8 whatever its
// declaration named; saved under the old name it would read back garbled.
class CUtf8DeclarationPrinter : public TiXmlPrinter
{
public:
  using TiXmlPrinter::Visit;

  bool Visit(const TiXmlDeclaration& declaration) override
  {
    const char* encoding = declaration.Encoding();
    if (encoding == nullptr || *encoding == '\0' || TextUtils::EqualsNoCase(encoding, "UTF-8"))
      return TiXmlPrinter::Visit(declaration);
    const TiXmlDeclaration utf8(declaration.Version(), "UTF-8", declaration.Standalone());
    return TiXmlPrinter::Visit(utf8);
  }
};

} // namespace

CVRINTinyXML::CVRINTinyXML() = default;

CVRINTinyXML::CVRINTinyXML(const char* documentName) : TiXmlDocument(documentName) {}

CVRINTinyXML::CVRINTinyXML(const std::string& documentName) : TiXmlDocument(documentName) {}

bool CVRINTinyXML::LoadFile(const char* fileName)
{
  return LoadFile(std::string(fileName != nullptr ? fileName : ""));
}

bool CVRINTinyXML::LoadFile(const std::string& fileName)
{
  return LoadFile(fileName, FileAccessServices::NoLimit);
}

bool CVRINTinyXML::LoadFile(const std::string& fileName, size_t maxBytes)
{
  SetValue(fileName);
  m_tooLarge = false;

  const auto files = GetServices<FileAccessServices>();
  if (!files->readFile.IsFilled())
    CLog::Log(LOGERROR, "%s: no file access is registered, cannot read \"%s\"",
              "CVRINTinyXML::LoadFile", fileName.c_str());

  std::string data;
  std::string contentCharset;
  const FileAccessServices::ReadResult result = files->readFile(fileName, data, contentCharset,
                                                                maxBytes);
  m_tooLarge = result == FileAccessServices::ReadResult::TooLarge;
  if (result != FileAccessServices::ReadResult::Read || data.empty())
  {
    SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
  }

  Clear();
  location.Clear();

  Parse(data, contentCharset);
  return !Error();
}

bool CVRINTinyXML::SaveFile(const char* fileName) const
{
  return SaveFile(std::string(fileName != nullptr ? fileName : ""));
}

bool CVRINTinyXML::SaveFile(const std::string& fileName) const
{
  const auto files = GetServices<FileAccessServices>();
  if (!files->writeFile.IsFilled())
  {
    CLog::Log(LOGERROR, "%s: no file access is registered, cannot write \"%s\"",
              "CVRINTinyXML::SaveFile", fileName.c_str());
    return false;
  }

  if (m_usedCharset.empty())
  {
    TiXmlPrinter printer;
    Accept(&printer);
    return files->writeFile(fileName, LiteralMarks::Unmark(printer.Str()));
  }
  CUtf8DeclarationPrinter printer;
  Accept(&printer);
  return files->writeFile(fileName, LiteralMarks::Unmark(printer.Str()));
}

bool CVRINTinyXML::Parse(const char* data, TiXmlEncoding encoding)
{
  return Parse(std::string(data != nullptr ? data : ""), encoding);
}

const char* CVRINTinyXML::Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding)
{
  return TiXmlDocument::Parse(p, data, encoding);
}

bool CVRINTinyXML::Parse(const std::string& data, const std::string& dataCharset)
{
  m_suggestedCharset = dataCharset;
  TextUtils::ToUpper(m_suggestedCharset);
  return Parse(data, TIXML_ENCODING_UNKNOWN);
}

bool CVRINTinyXML::Parse(const std::string& data, TiXmlEncoding encoding)
{
  m_usedCharset.clear();
  m_tooDeep = false;
  if (encoding != TIXML_ENCODING_UNKNOWN)
  {
    m_suggestedCharset.clear();
    if (encoding == TIXML_ENCODING_UTF8)
      m_usedCharset = "UTF-8";
    return InternalParse(data, encoding);
  }

  if (!m_suggestedCharset.empty() && TryParse(data, m_suggestedCharset))
    return true;
  if (m_tooDeep)
    return false;

  std::string detectedCharset;
  const bool detected = CCharsetDetection::DetectXmlCharset(data.c_str(), data.size(),
                                                            detectedCharset);
  if (detected && TryParse(data, detectedCharset))
  {
    if (!m_suggestedCharset.empty())
      CLog::Log(LOGWARNING,
                "%s: \"%s\" charset was used instead of suggested charset \"%s\" for %s", ParseName,
                m_usedCharset.c_str(), m_suggestedCharset.c_str(), DataDescription().c_str());
    return true;
  }
  if (m_tooDeep)
    return false;

  bool parsed = false;
  if (m_suggestedCharset != "UTF-8" && detectedCharset != "UTF-8" &&
      CUtf8Utils::CheckUtf8(data) != 0)
    parsed = TryParse(data, "UTF-8");
  if (!parsed && !m_tooDeep)
    parsed = TryParse(data, CCharsetConverter::GetGuiCharset());
  if (m_tooDeep)
    return false;

  if (parsed)
  {
    if (!m_suggestedCharset.empty())
      CLog::Log(LOGWARNING,
                "%s: \"%s\" charset was used instead of suggested charset \"%s\" for %s", ParseName,
                m_usedCharset.c_str(), m_suggestedCharset.c_str(), DataDescription().c_str());
    else if (!detectedCharset.empty())
      CLog::Log(LOGWARNING, "%s: \"%s\" charset was used instead of detected charset \"%s\" for %s",
                ParseName, m_usedCharset.c_str(), detectedCharset.c_str(),
                DataDescription().c_str());
    return true;
  }

  // Last resort: TinyXML's own reading of the declaration.
  if (!InternalParse(data, TIXML_ENCODING_UNKNOWN))
    return false;
  if (!m_suggestedCharset.empty())
    CLog::Log(LOGWARNING, "%s: Processed %s as unknown encoding instead of suggested \"%s\"",
              ParseName, DataDescription().c_str(), m_suggestedCharset.c_str());
  else if (!detectedCharset.empty())
    CLog::Log(LOGWARNING, "%s: Processed %s as unknown encoding instead of detected \"%s\"",
              ParseName, DataDescription().c_str(), detectedCharset.c_str());
  return true;
}

bool CVRINTinyXML::TryParse(const std::string& data, const std::string& tryDataCharset)
{
  if (tryDataCharset == "UTF-8")
  {
    // TinyXML copies bytes that are no UTF-8 into the text unchanged; such data
    // must go on to the next guess instead of loading as broken text.
    if (CUtf8Utils::CheckUtf8(data) == 0)
      return false;
    InternalParse(data, TIXML_ENCODING_UTF8);
  }
  else if (!tryDataCharset.empty())
  {
    std::string converted;
    if (!CCharsetConverter::ToUtf8(tryDataCharset, data, converted, true) || converted.empty())
      return false;
    InternalParse(converted, TIXML_ENCODING_UTF8);
  }
  else
  {
    InternalParse(data, TIXML_ENCODING_LEGACY);
  }

  if (Error())
  {
    Clear();
    location.Clear();
    return false;
  }

  m_usedCharset = tryDataCharset;
  return true;
}

bool CVRINTinyXML::InternalParse(const std::string& rawdata, TiXmlEncoding encoding)
{
  // In UTF-8 mode TinyXML steps over a whole sequence on the strength of its
  // lead byte alone, so a lead byte just before the end takes it past the
  // terminator. It is handed a copy followed by enough zero bytes that such a
  // step still lands on one.
  constexpr size_t Padding = 4;

  std::string data;
  data.reserve(rawdata.size() + rawdata.size() / 16 + Padding);
  size_t pos = rawdata.find('&');
  if (pos == std::string::npos)
  {
    data = rawdata;
  }
  else
  {
    CRegExp entity(false, CRegExp::Utf8Mode::Ascii);
    entity.RegComp("^&(amp|lt|gt|quot|apos|#x[a-fA-F0-9]{1,4}|#[0-9]{1,5});.*");

    // Built piece by piece: inserting into a copy would be quadratic on
    // documents with many bare ampersands.
    size_t copied = 0;
    for (; pos != std::string::npos; pos = rawdata.find('&', pos + 1))
    {
      data.append(rawdata, copied, pos + 1 - copied);
      copied = pos + 1;
      // The pattern must match within the first 8 characters from the '&'.
      if (entity.RegFind(rawdata.substr(pos, 8)) < 0)
        data.append("amp;");
    }
    data.append(rawdata, copied, std::string::npos);
  }
  data.append(Padding, '\0');

  if (NestsDeeperThan(data, MaxDepth))
  {
    if (!m_tooDeep)
      CLog::Log(LOGERROR, "%s: %s nests elements deeper than %d levels, not read", ParseName,
                DataDescription().c_str(), MaxDepth);
    m_tooDeep = true;
    ClearError();
    SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
    return false;
  }

  // TinyXML's returned position cannot tell success: it is null also for a
  // good document that ends right after its last tag. Its error flag can.
  TiXmlDocument::Parse(data.c_str(), nullptr, encoding);
  return !Error();
}

std::string CVRINTinyXML::DataDescription() const
{
  if (ValueStr().empty())
    return "XML data";
  return "file \"" + ValueStr() + "\"";
}
