/*
 * Runs the functions of a scraper XML document over a set of numbered text buffers. Load must
 * succeed first; Parse then finds a function by name and ParseNext walks its RegExp and XSLT
 * steps, inner ones before the step that holds them. Each step takes an input text and writes to
 * one buffer, and later steps pull that buffer in by a "$$" reference. The buffers, the scraper
 * and the work budget are members shared by all steps of a parse, and the function's result is
 * simply one buffer at the end.
 */
#include "items/ScraperParser.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/RegExp.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XsltTransformer.h"
#include "items/ScraperParserServices.h"
#include "paths/HTMLUtil.h"
#include "paths/URL.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace
{

// RunRegExp puts these around group tokens in the output template before it searches. Once the
// groups are filled in, each pair encloses exactly the text to convert, and ApplyMarkers removes
// the pair with the conversion.
const std::string MarkerClean = "!!!CLEAN!!!";
const std::string MarkerTrim = "!!!TRIM!!!";
const std::string MarkerFixChars = "!!!FIXCHARS!!!";
const std::string MarkerEncode = "!!!ENCODE!!!";
// Takes the place of a literal & while GetReplacement works on the template, so that the & comes
// out as written.
const std::string Ampersand = "!!!AMPAMP!!!";

// References put in again after each match also expand what the page
// brought: a page that repeats "$$1" would multiply itself without a bound.
constexpr size_t MaxTextSize = 64 * 1024 * 1024;
// The work one parse may do, in bytes of text searched for and made: a
// hostile document or page could otherwise keep a parse busy for minutes.
constexpr size_t MaxParseWork = 256 * 1024 * 1024;
// What one search counts for besides the text it makes.
constexpr size_t SearchWork = 32;

const char* const SearchUrlFunctions[] = {"CreateSearchUrl", "CreateArtistSearchUrl",
                                          "CreateAlbumSearchUrl"};

// Backslash-parenthesis, a text holding backslash-2, backslash-parenthesis.
constexpr const char* OptionalSection = "(.*)(\\\\\\(.*\\\\2.*)\\\\\\)(.*)";

bool IsStep(const TiXmlElement* element)
{
  const std::string& name = element->ValueStr();
  return name == "RegExp" || name == "XSLT";
}

TiXmlElement* FirstStep(TiXmlElement* parent)
{
  for (TiXmlElement* child = parent->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement())
  {
    if (IsStep(child))
      return child;
  }
  return nullptr;
}

TiXmlElement* NextStep(TiXmlElement* element)
{
  for (TiXmlElement* sibling = element->NextSiblingElement(); sibling != nullptr;
       sibling = sibling->NextSiblingElement())
  {
    if (IsStep(sibling))
      return sibling;
  }
  return nullptr;
}

bool AttributeIs(const TiXmlElement* element, const char* name, const char* value)
{
  const char* text = element->Attribute(name);
  return text != nullptr && TextUtils::EqualsNoCase(text, value);
}

// The leading decimal digits; 0 without any, and no overflow for long runs.
int LeadingNumber(const char* text)
{
  int value = 0;
  // The cap keeps the next step within int: 1000000 * 10 + 9 still fits. Reading stops at the
  // first other character, so "3+" gives 3.
  for (; *text >= '0' && *text <= '9'; ++text)
    value = std::min(value * 10 + (*text - '0'), 1000000);
  return value;
}

// Decimal as atoi reads it, held to the range of int.
int ToNumber(const char* text)
{
  const long value = std::strtol(text, nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// The absent value is for a missing attribute only. One that is there without a number gives 0,
// which IsBuffer refuses.
int NumberAttribute(const TiXmlElement* element, const char* name, int absent)
{
  const char* text = element->Attribute(name);
  return text != nullptr ? ToNumber(text) : absent;
}

bool IsBuffer(int number)
{
  return number >= 1 && number <= CScraperParser::BufferCount;
}

// Replaces each occurrence of token, searching on after the text put in.
// False when that would make the text longer than MaxTextSize; the rest of the
// occurrences then stay.
bool ReplaceEach(std::string& text, const std::string& token, const std::string& replacement)
{
  // The search goes on behind the replacement because WrapToken's replacement contains the token
  // itself; searching from its start would find the same token without end.
  for (size_t pos = text.find(token); pos != std::string::npos;
       pos = text.find(token, pos + replacement.size()))
  {
    // The sum is rearranged so that it cannot wrap: the text holds the token, so the left side is
    // not negative, and the min keeps the right side at 0 or more.
    if (text.size() - token.size() > MaxTextSize - std::min(replacement.size(), MaxTextSize))
      return false;
    text.replace(pos, token.size(), replacement);
  }
  return true;
}

// Leaves the text as it is for the fix-characters marker, which ApplyMarkers converts itself.
void ConvertMarked(const std::string& marker, std::string& text)
{
  if (marker == MarkerClean)
  {
    HTML::CHTMLUtil::RemoveTags(text);
    TextUtils::Trim(text);
  }
  else if (marker == MarkerTrim)
  {
    TextUtils::Trim(text);
  }
  else if (marker == MarkerEncode)
  {
    text = CURL::Encode(text);
  }
}

} // namespace

CScraperParser::CScraperParser() = default;

CScraperParser::~CScraperParser() = default;

// All state is reset before the file is read, so after a failed load there is no root: Parse
// returns the empty text and AppendDocument does nothing.
bool CScraperParser::Load(const std::string& path)
{
  m_document.reset();
  m_root = nullptr;
  m_file = path;
  m_isNoop = true;
  m_searchStringEncoding = "UTF-8";

  auto document = std::make_unique<CVRINTinyXML>();
  if (!document->LoadFile(path))
    return false;
  TiXmlElement* root = document->RootElement();
  if (root == nullptr || root->ValueStr() != "scraper")
    return false;

  // m_root points into the document that m_document owns. Moving the pointer does not move the
  // elements, so root stays valid; the two must be replaced together.
  m_document = std::move(document);
  m_root = root;
  // The parser counts as a no-op until one of these functions is found. With several of them, the
  // last one in the array that exists sets the encoding.
  for (const char* name : SearchUrlFunctions)
  {
    const TiXmlElement* function = m_root->FirstChildElement(name);
    if (function == nullptr)
      continue;
    m_isNoop = false;
    const char* encoding = function->Attribute("SearchStringEncoding");
    m_searchStringEncoding = encoding != nullptr ? encoding : "UTF-8";
  }
  return true;
}

// The nodes are copied into the loaded document, so the caller keeps its own. They go to the end
// and Parse takes the first element of a name, so a function loaded earlier wins over an appended
// one.
void CScraperParser::AppendDocument(const TiXmlDocument* document)
{
  if (m_root == nullptr || document == nullptr)
    return;
  const TiXmlElement* root = document->RootElement();
  if (root == nullptr)
    return;
  for (const TiXmlNode* node = root->FirstChild(); node != nullptr; node = node->NextSibling())
    m_root->InsertEndChild(*node);
}

// The scraper may be null: settings and localized strings then expand to the empty text. An
// unknown function returns before anything is changed, so the buffers keep their content.
std::string CScraperParser::Parse(const std::string& function, ADDON::CScraper* scraper)
{
  TiXmlElement* element = m_root != nullptr ? m_root->FirstChildElement(function) : nullptr;
  if (element == nullptr)
  {
    CLog::Log(LOGERROR, "%s: Could not find scraper function %s", "CScraperParser::Parse",
              function.c_str());
    return "";
  }

  const int result = NumberAttribute(element, "dest", 1);
  m_scraper = scraper;
  // The budget is for one call and is shared by its steps, nested ones included.
  m_workLeft = MaxParseWork;
  m_workSpent = false;
  if (TiXmlElement* first = FirstStep(element))
    ParseNext(first);

  // Copied out before the buffers are cleared. With clearbuffers="no" they stay filled, and the
  // next function called can read them.
  std::string text = IsBuffer(result) ? m_param[result - 1] : std::string();
  if (!AttributeIs(element, "clearbuffers", "no"))
    ClearBuffers();
  return text;
}

// Runs a step and its following siblings in document order. Spent work ends the loop at every
// level of the recursion, and Parse then returns what the destination buffer holds by that time.
void CScraperParser::ParseNext(TiXmlElement* element)
{
  for (TiXmlElement* step = element; step != nullptr && !m_workSpent; step = NextStep(step))
  {
    // Nested steps run first because the step's input and output may refer to the buffers they
    // fill. This comes before the step's own condition is read, so a condition that fails does not
    // hold them back.
    if (TiXmlElement* nested = FirstStep(step))
      ParseNext(nested);
    else if (TiXmlElement* clear = step->FirstChildElement("clear"))
      ParseNext(clear);

    int dest = 1;
    bool append = false;
    const char* destText = step->Attribute("dest");
    if (destText != nullptr && *destText != '\0')
    {
      // A closing + means that results are added to the buffer: "5+" gives buffer 5 with append
      // set, "5" gives buffer 5 with its old text replaced at the first match.
      append = destText[std::strlen(destText) - 1] == '+';
      dest = LeadingNumber(destText);
    }

    // A copy, not a reference to a buffer, so a step can read the buffer it writes: clearing the
    // destination leaves the input whole.
    std::string input;
    if (const char* inputText = step->Attribute("input"))
    {
      input = inputText;
      ExpandReferences(input);
    }
    else
    {
      input = m_param[0];
    }

    if (const char* conditionText = step->Attribute("conditional"))
    {
      std::string condition = conditionText;
      const bool inverse = !condition.empty() && condition[0] == '!';
      if (inverse)
        condition.erase(0, 1);
      std::string value;
      if (m_scraper != nullptr && GetServices<ScraperParserServices>()->hasSettings(*m_scraper))
        value = GetSetting(condition);
      // Skips the step when the setting does not fit. For "!x" inverse is true: a value of "true"
      // skips the step, any other runs it. Without a scraper or settings the value is empty, so a
      // plain condition skips and an inverted one runs.
      if ((value == "true") == inverse)
        continue;
    }

    // Guards the index dest - 1 below. A dest of "+" alone has no digits, gives 0 and ends here.
    if (!IsBuffer(dest))
    {
      CLog::Log(LOGERROR,
                "CScraperParser::ParseNext: destination buffer out of bounds, skipping expression");
      continue;
    }
    if (step->ValueStr() == "XSLT")
      RunXSLT(input, m_param[dest - 1], step);
    else
      RunRegExp(input, m_param[dest - 1], step, append);
  }
}

std::string CScraperParser::GetSetting(const std::string& id) const
{
  if (m_scraper == nullptr)
    return "";
  return GetServices<ScraperParserServices>()->getSetting(*m_scraper, id);
}

// Takes bytes from the budget of the current parse. The first charge that does not fit logs once
// and sets m_workSpent; from then on each charge is refused, however small, until Parse sets a new
// budget.
bool CScraperParser::Spend(size_t bytes)
{
  if (!m_workSpent && bytes <= m_workLeft)
  {
    m_workLeft -= bytes;
    return true;
  }
  if (!m_workSpent)
    CLog::Log(LOGERROR,
              "CScraperParser::Parse: %s: the parse did more than %zu bytes of work, "
              "stopped",
              m_file.c_str(), MaxParseWork);
  m_workSpent = true;
  m_workLeft = 0;
  return false;
}

// Replaces references in a fixed order: buffers, settings, localized strings, then the two
// characters backslash and n by a line break. The final length is charged to the work budget.
void CScraperParser::ExpandReferences(std::string& text)
{
  // One pass from the left: a buffer's text put in is never searched for
  // references itself, so what a page brought stays text. Two digits are
  // read when they name a buffer: "$$12" is buffer 12, "$$21" buffer 2 and
  // a "1".
  std::string expanded;
  for (size_t pos = 0;;)
  {
    const size_t reference = text.find("$$", pos);
    if (reference == std::string::npos)
    {
      expanded.append(text, pos);
      break;
    }
    expanded.append(text, pos, reference - pos);
    const size_t digits = reference + 2;
    int number = 0;
    size_t length = 0;
    if (digits < text.size() && text[digits] >= '1' && text[digits] <= '9')
    {
      number = text[digits] - '0';
      length = 1;
      if (digits + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[digits + 1])) &&
          IsBuffer(number * 10 + (text[digits + 1] - '0')))
      {
        number = number * 10 + (text[digits + 1] - '0');
        length = 2;
      }
    }
    // Without a buffer number the two signs stay as text and the search goes on behind them, so
    // "$$0" comes out unchanged.
    if (!IsBuffer(number))
    {
      expanded += "$$";
      pos = digits;
      continue;
    }
    const std::string& value = m_param[number - 1];
    if (expanded.size() + value.size() > MaxTextSize)
    {
      CLog::Log(
          LOGERROR,
          "CScraperParser::ExpandReferences: text over %zu bytes, references left as they are",
          MaxTextSize);
      // The rest is taken over from this reference on, so the text stays complete with its later
      // references unexpanded.
      expanded.append(text, reference);
      break;
    }
    expanded += value;
    pos = digits + length;
  }
  text.swap(expanded);

  const auto services = GetServices<ScraperParserServices>();
  // Replaces each start...] by what lookUp gives for the text between. In "$INFO[lang]" the name
  // begins at 6 and the bracket is at 10, so 4 characters are looked up and 11 replaced. The
  // search resumes behind the value, so a value that looks like a reference is not expanded again.
  // A missing bracket ends the pass.
  const auto expand = [&text](const std::string& start, const auto& lookUp) {
    size_t pos = text.find(start);
    while (pos != std::string::npos)
    {
      const size_t end = text.find(']', pos + start.size());
      if (end == std::string::npos)
        return;
      const std::string value = lookUp(text.substr(pos + start.size(), end - pos - start.size()));
      text.replace(pos, end + 1 - pos, value);
      pos = text.find(start, pos + value.size());
    }
  };
  expand("$INFO[", [this](const std::string& name) { return GetSetting(name); });
  expand("$LOCALIZE[", [this, &services](const std::string& number) {
    if (m_scraper == nullptr)
      return std::string();
    const unsigned long id = std::strtoul(number.c_str(), nullptr, 10);
    return services->getString(*m_scraper, static_cast<uint32_t>(id));
  });

  TextUtils::Replace(text, "\\n", "\n");
  // The result is not needed here: a refused charge sets m_workSpent, which ParseNext checks
  // before its next step.
  Spend(text.size());
}

// Searches the input with the step's expression and writes the filled-in output template to dest,
// once or for each match. Without an expression, or with a pattern that does not compile, dest
// keeps its text even where clear="yes" is given.
void CScraperParser::RunRegExp(const std::string& input, std::string& dest, TiXmlElement* element,
                               bool append)
{
  const char* outputText = element->Attribute("output");
  std::string output = outputText != nullptr ? outputText : "";

  const TiXmlElement* expression = element->FirstChildElement("expression");
  if (expression == nullptr)
    return;

  CRegExp::Utf8Mode utf8 = CRegExp::Utf8Mode::Auto;
  if (AttributeIs(expression, "utf8", "yes"))
    utf8 = CRegExp::Utf8Mode::Utf8;
  else if (AttributeIs(expression, "utf8", "no"))
    utf8 = CRegExp::Utf8Mode::Ascii;
  CRegExp reg(!AttributeIs(expression, "cs", "yes"), utf8);

  std::string pattern = expression->FirstChild() != nullptr ? expression->FirstChild()->ValueStr()
                                                            : "(.*)";
  ExpandReferences(pattern);
  ExpandReferences(output);
  // Compiled code keeps deep patterns off the thread's stack: a page of
  // megabytes ends in the JIT stack's limit, not in a crash.
  if (!reg.RegComp(pattern, CRegExp::StudyMode::StudyJit))
    return;

  const bool repeat = AttributeIs(expression, "repeat", "yes");
  // Empties dest even if nothing matches. Without it, a search that finds nothing leaves the old
  // text, and the first match decides by append whether that text goes.
  if (AttributeIs(expression, "clear", "yes"))
    dest.clear();

  GroupFlags clean{};
  GroupFlags trim{};
  GroupFlags fixChars{};
  GroupFlags encode{};
  // Cleaning is on for each group unless noclean lists it; the other three conversions are off
  // unless their list names the group.
  ReadGroupList(clean, expression->Attribute("noclean"), true);
  ReadGroupList(trim, expression->Attribute("trim"), false);
  ReadGroupList(fixChars, expression->Attribute("fixchars"), false);
  ReadGroupList(encode, expression->Attribute("encode"), false);

  const int optional = NumberAttribute(expression, "optional", -1);
  int compare = NumberAttribute(expression, "compare", -1);
  if (!IsBuffer(compare))
    compare = -1;
  // Lower-cased in place for the comparison below, so later steps that refer to this buffer see
  // the lower-case text too.
  if (compare != -1)
    TextUtils::ToLower(m_param[compare - 1]);

  // Each call wraps the bare token again, so later markers end up further inside. A group that is
  // cleaned and trimmed becomes clean, trim, token, trim, clean.
  for (int group = 1; group <= BufferCount; ++group)
  {
    if (clean[group - 1])
      WrapToken(output, group, MarkerClean);
    if (trim[group - 1])
      WrapToken(output, group, MarkerTrim);
    if (fixChars[group - 1])
      WrapToken(output, group, MarkerFixChars);
    if (encode[group - 1])
      WrapToken(output, group, MarkerEncode);
  }

  CRegExp section(false, CRegExp::Utf8Mode::Ascii);
  if (optional > -1)
    section.RegComp(OptionalSection);

  // The text before offset counts as removed: each repetition searches what
  // follows the last match as a subject of its own.
  size_t offset = 0;
  int found = reg.RegFind(input);
  while (found >= 0)
  {
    // found counts from the start of input, while position and remaining count from offset, the
    // end of the last match.
    const size_t position = static_cast<size_t>(found) - offset;
    const size_t remaining = input.size() - offset;
    // A match at the very end of a non-empty rest ends the loop without output. An empty rest is
    // let through, so an empty input can still give a result.
    if (position >= remaining && remaining != 0)
      break;

    if (!append)
    {
      // Only the first match may empty dest; with append set from here on, the results of the
      // repetitions add up.
      dest.clear();
      append = true;
    }

    std::string current = output;
    if (optional > -1)
    {
      const std::string param = reg.GetReplacement(TextUtils::Format("\\%i", optional));
      // Each pass removes one bracket pair, so the loop ends. With optional="2", "A\(, \2\)B"
      // becomes "A, \2B" when group 2 has text and "AB" when it is empty.
      while (section.RegFind(current) > -1)
      {
        const std::string content = section.GetMatch(2);
        const size_t start = current.find(content);
        if (!param.empty())
        {
          // The closing pair goes first: erasing the opening one would shift the position of the
          // other. The match in content ends just before the closing pair.
          current.erase(start + content.size(), 2);
          current.erase(start, 2);
        }
        else
        {
          current.erase(start, content.size() + 2);
        }
      }
    }

    const size_t length = static_cast<size_t>(std::max(reg.GetGroupLength(0), 0));
    TextUtils::Replace(current, "&", Ampersand);
    std::string result = reg.GetReplacement(current);
    if (!result.empty())
    {
      // Put back before the markers are applied, because entity decoding has to see real
      // ampersands.
      TextUtils::Replace(result, Ampersand, "&");
      ApplyMarkers(result);
      // The references of the output were expanded before the loop: what the
      // page brought into result is text, never references.
      bool keep = true;
      // With compare set, a result is kept only if it contains that buffer's text, case ignored. A
      // dropped result does not end the repetition.
      if (compare != -1)
      {
        std::string lower = result;
        TextUtils::ToLower(lower);
        keep = lower.find(m_param[compare - 1]) != std::string::npos;
      }
      // Written as a subtraction so that the sizes cannot wrap. Results already in dest stay.
      if (keep && result.size() > MaxTextSize - std::min(dest.size(), MaxTextSize))
      {
        CLog::Log(LOGERROR, "CScraperParser::RunRegExp: results over %zu bytes, the rest dropped",
                  MaxTextSize);
        break;
      }
      if (keep)
        dest += result;
    }

    // An empty match would leave offset where it is and repeat for ever. SearchWork is charged on
    // top of the result, so that many matches with little or no output still use up the budget.
    if (!repeat || length == 0 || !Spend(result.size() + SearchWork))
      break;
    // A match at position 3 of length 4 moves offset on by 7; the min keeps it within the input.
    offset += std::min(position + length, remaining);
    found = reg.RegFind(input, static_cast<unsigned int>(offset));
  }
}

// The step's first child element is the stylesheet. It is printed back to text because references
// are expanded in text, not in the element tree; stream printing adds no line breaks or
// indentation to it.
void CScraperParser::RunXSLT(const std::string& input, std::string& dest, TiXmlElement* element)
{
  const TiXmlElement* sheet = element->FirstChildElement();
  if (sheet == nullptr)
    return;

  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  sheet->Accept(&printer);
  std::string stylesheet = printer.Str();
  ExpandReferences(stylesheet);

  // The transformer reads both texts without entities, DTDs or network, and
  // its stylesheets may not reach files: pages are outside input.
  CXsltTransformer transformer;
  if (!transformer.SetInput(input))
    CLog::Log(LOGDEBUG, "could not parse input XML");
  if (!transformer.SetStylesheet(stylesheet))
    CLog::Log(LOGDEBUG, "could not parse stylesheet XML");
  // Appends: an XSLT step never empties its destination.
  transformer.Transform(dest);
}

void CScraperParser::ClearBuffers()
{
  for (std::string& buffer : m_param)
    buffer.clear();
}

// Handles one kind of marker over the whole text before the next, so conversions nested around one
// group run from the outside in: clean, trim, fix characters, encode.
void CScraperParser::ApplyMarkers(std::string& text)
{
  for (const std::string* marker : {&MarkerClean, &MarkerTrim, &MarkerFixChars, &MarkerEncode})
  {
    size_t start = text.find(*marker);
    while (start != std::string::npos)
    {
      const size_t inner = start + marker->size();
      const size_t end = text.find(*marker, inner);
      // A marker without a partner stays in the text, and the pass for its kind ends.
      if (end == std::string::npos)
        break;
      std::string content = text.substr(inner, end - inner);
      if (*marker == MarkerFixChars)
      {
        // Entities are decoded on wide text, so the content goes from UTF-8 to wide and back. JSON
        // escapes come last, on the trimmed text.
        std::wstring wide;
        CCharsetConverter::Utf8ToWide(content, wide, false);
        std::wstring decoded;
        HTML::CHTMLUtil::ConvertHtmlEntities(wide, decoded);
        CCharsetConverter::WideToUtf8(decoded, content);
        TextUtils::Trim(content);
        DecodeJsonEscapes(content);
      }
      else
      {
        ConvertMarked(*marker, content);
      }
      text.replace(start, end + marker->size() - start, content);
      // Goes on behind the converted text, which is not searched for this marker again.
      start = text.find(*marker, start + content.size());
    }
  }
}

void CScraperParser::DecodeJsonEscapes(std::string& text)
{
  CRegExp unicode(false, CRegExp::Utf8Mode::Ascii);
  unicode.RegComp("\\\\u([0-f]{4})");
  for (int pos = unicode.RegFind(text); pos > -1; pos = unicode.RegFind(text))
    text.replace(static_cast<size_t>(pos), 6,
                 TextUtils::Format("&#x%s;", unicode.GetMatch(1).c_str()));

  CRegExp hex(false, CRegExp::Utf8Mode::Ascii);
  hex.RegComp("\\\\x([0-9]{2})([^\\\\]+;)");
  for (int pos = hex.RegFind(text); pos > -1; pos = hex.RegFind(text))
  {
    const long value = std::strtol(hex.GetMatch(1).c_str(), nullptr, 16);
    const size_t end = static_cast<size_t>(hex.GetGroupStart(2) + hex.GetGroupLength(2));
    text.replace(static_cast<size_t>(pos), end - static_cast<size_t>(pos),
                 TextUtils::Format("%li", value));
  }

  TextUtils::Replace(text, "\\\"", "\"");
}

// Listed groups get the opposite of the default: "2,3" with default true switches groups 2 and 3
// off and leaves the rest on. A null list leaves the default for all, and pieces that name no
// group in range are ignored.
void CScraperParser::ReadGroupList(GroupFlags& flags, const char* list, bool defaultValue)
{
  flags.fill(defaultValue);
  if (list == nullptr)
    return;
  for (const std::string& piece : TextUtils::Tokenize(list, ","))
  {
    const int group = ToNumber(piece.c_str());
    if (IsBuffer(group))
      flags[group - 1] = !defaultValue;
  }
}

// Turns \2 into marker, \2, marker. The token itself stays in the template, so GetReplacement can
// still fill it in and further markers can be put around it.
void CScraperParser::WrapToken(std::string& text, int group, const std::string& marker)
{
  const std::string token = TextUtils::Format("\\%i", group);
  const std::string wrapped = marker + token + marker;
  ReplaceEach(text, token, wrapped);
}
