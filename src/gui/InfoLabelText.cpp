/*
 * Splits a skin label into constant and info portions once, then joins their current values when
 * one changes. Parse first expands localized and add-on strings, so the text they bring in may
 * itself hold info references, and then cuts the result at each keyword. GetLabel and GetItemLabel
 * fetch a value for each info portion and leave the joining to RebuildText. The portions and the
 * joined text are mutable: these const getters write to them, and a returned reference can show
 * different text after a later call.
 */
#include "gui/InfoLabelText.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/InfoLabelServices.h"
#include "gui/LocalizeStrings.h"
#include "gui/SkinVariableLookup.h"
#include "gui/controls/lib/GUIListItem.h"
#include "items/FileItem.h"

#include <climits>
#include <cstdlib>

namespace
{

struct LabelKeyword
{
  const char* text;
  bool escaped;
  bool variable;
};

// Each text starts with its only '$', so no keyword is found inside another and at most one
// matches at a position.
constexpr LabelKeyword Keywords[] = {
    {"$INFO[", false, false},
    {"$ESCINFO[", true, false},
    {"$VAR[", false, true},
    {"$ESCVAR[", true, true},
};

// The position of the ']' that closes a reference whose value starts at
// start, brackets nesting; npos when the text ends first.
std::size_t FindClosingBracket(const std::string& text, std::size_t start)
{
  // The opening bracket lies before start and is already counted. In "a[b]]" the depth goes 2, 1,
  // 0, so the last ']' at index 4 is the match.
  int depth = 1;
  for (std::size_t i = start; i < text.size(); ++i)
  {
    if (text[i] == '[')
      ++depth;
    else if (text[i] == ']' && --depth == 0)
      return i;
  }
  return std::string::npos;
}

// The C library's text-to-int reading, without its undefined overflow.
int LeadingInt(const std::string& text)
{
  // Text without a leading number gives 0, and "12abc" gives 12.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

// Empty pieces are kept, so "a,,b" gives three arguments, but an empty text gives none. Brackets
// are not considered: a literal comma inside an argument has to be written "$COMMA".
std::vector<std::string> SplitArguments(const std::string& text)
{
  std::vector<std::string> arguments;
  if (text.empty())
    return arguments;
  std::size_t start = 0;
  while (true)
  {
    const std::size_t comma = text.find(',', start);
    // For the last piece comma is npos, and the huge count makes substr take the rest.
    arguments.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos)
      return arguments;
    start = comma + 1;
  }
}

} // namespace

// Looks the variable up and registers it only when it is not known yet. The result is 0 when both
// fail, which the callers treat as "no info".
int SkinVariableInfo(const std::string& name, int context)
{
  const auto info = GetServices<GUIInfoManagerServices>();
  int id = info->translateSkinVariableString(name, context);
  if (id == 0)
    id = info->registerSkinVariable(name, context);
  if (id == 0)
    CLog::Log(LOGWARNING, "Label Formating: $VAR[%s] is not defined", name.c_str());
  return id;
}

CInfoLabelText::CInfoPortion::CInfoPortion(int info, const std::string& prefix,
                                           const std::string& postfix, bool escaped)
    : m_info(info), m_prefix(prefix), m_postfix(postfix), m_escaped(escaped)
{
  // Done after the arguments were split, so a "$COMMA" no longer separates anything. Constant text
  // passes through here too, as a prefix.
  for (std::string* text : {&m_prefix, &m_postfix})
  {
    TextUtils::Replace(*text, "$COMMA", ",");
    TextUtils::Replace(*text, "$LBRACKET", "[");
    TextUtils::Replace(*text, "$RBRACKET", "]");
  }
}

// A new portion holds an empty value, so a first empty value counts as unchanged; the dirty flag
// set by Parse is what forces the first joining.
bool CInfoLabelText::CInfoPortion::StoreValue(const std::string& value)
{
  if (value == m_value)
    return false;
  m_value = value;
  return true;
}

std::string CInfoLabelText::CInfoPortion::GetText() const
{
  // A reference whose id came out as 0 also ends here and shows its prefix as constant text.
  if (m_info == 0)
    return m_prefix;
  if (m_value.empty())
    return std::string();
  std::string text = m_prefix + m_value + m_postfix;
  if (!m_escaped)
    return text;
  // Backslashes are doubled before quotes are escaped; in the other order the backslash added for
  // a quote would be doubled as well. The value a"b becomes "a\"b" with its outer quotes.
  TextUtils::Replace(text, "\\", "\\\\");
  TextUtils::Replace(text, "\"", "\\\"");
  return "\"" + text + "\"";
}

CInfoLabelText::CInfoLabelText() = default;

CInfoLabelText::CInfoLabelText(const std::string& label, const std::string& fallback, int context)
    : m_fallback(fallback)
{
  Parse(label, context);
}

// "A $INFO[X,(,)] B" becomes three portions: "A ", the info X with prefix "(" and postfix ")", and
// " B". With the value 5 the text is "A (5) B"; with an empty value the brackets vanish too.
void CInfoLabelText::Parse(const std::string& label, int context)
{
  m_info.clear();
  m_dirty = true;
  const auto info = GetServices<GUIInfoManagerServices>();
  std::string work = ExpandAddonStrings(ExpandLocalize(label));

  while (true)
  {
    const LabelKeyword* keyword = nullptr;
    std::size_t pos = std::string::npos;
    for (const LabelKeyword& candidate : Keywords)
    {
      const std::size_t found = work.find(candidate.text);
      // Finds the leftmost keyword; npos is the largest value, so the first hit beats it.
      if (found < pos)
      {
        pos = found;
        keyword = &candidate;
      }
    }
    if (keyword == nullptr)
    {
      if (!work.empty())
        m_info.emplace_back(0, work, "");
      return;
    }

    if (pos > 0)
      m_info.emplace_back(0, work.substr(0, pos), "");

    const std::size_t valueStart = pos + std::char_traits<char>::length(keyword->text);
    const std::size_t close = FindClosingBracket(work, valueStart);
    // The portions before the broken reference stay; the rest of the label is dropped.
    if (close == std::string::npos)
    {
      CLog::Log(LOGERROR, "Error parsing label - missing ']' in \"%s\"", label.c_str());
      return;
    }

    const std::vector<std::string> arguments = SplitArguments(
        work.substr(valueStart, close - valueStart));
    if (!arguments.empty())
    {
      int id = 0;
      if (keyword->variable)
        id = SkinVariableInfo(arguments[0], context);
      else
      {
        bool listItemDependent = false;
        // Expanded once more because an add-on string may have brought in a "$LOCALIZE" or
        // "$NUMBER" after the first expansion.
        id = info->translateSingleString(ExpandLocalize(arguments[0]), listItemDependent);
      }
      m_info.emplace_back(id, arguments.size() > 1 ? arguments[1] : std::string(),
                          arguments.size() > 2 ? arguments[2] : std::string(), keyword->escaped);
    }
    // Each pass shortens the text by at least the keyword and its bracket, so the loop ends.
    work.erase(0, close + 1);
  }
}

const std::string& CInfoLabelText::GetLabel(int context, bool preferImage,
                                            std::string* fallback) const
{
  bool needsRebuild = m_dirty;
  // Without portions there is nothing to fetch; a rebuild is only needed to clear a text left from
  // an earlier label.
  if (m_info.empty())
    needsRebuild = !m_label.empty();
  else
  {
    const auto info = GetServices<GUIInfoManagerServices>();
    for (CInfoPortion& portion : m_info)
    {
      if (portion.m_info == 0)
        continue;
      std::string value;
      if (preferImage)
        value = info->getImage(portion.m_info, context, fallback);
      // An info without an image falls back to its label; GetItemLabel has no such second try.
      if (value.empty())
        value = info->getLabel(portion.m_info, context, fallback);
      // The |= operator stores each portion's value even after a change was found; a
      // short-circuiting || would leave later portions stale.
      needsRebuild |= portion.StoreValue(value);
    }
  }
  return RebuildText(needsRebuild);
}

const std::string& CInfoLabelText::GetItemLabel(const CGUIListItem* item, bool preferImages,
                                                std::string* fallback) const
{
  // No values are fetched here: an earlier text is joined again from the stored values, and
  // without one the fallback is returned. The file item test also makes the cast below valid.
  if (item == nullptr || !item->IsFileItem() || m_info.empty())
    return RebuildText(!m_label.empty());

  const CFileItem& fileItem = static_cast<const CFileItem&>(*item);
  const auto info = GetServices<GUIInfoManagerServices>();
  bool needsRebuild = m_dirty;
  for (CInfoPortion& portion : m_info)
  {
    if (portion.m_info == 0)
      continue;
    const std::string value = preferImages ? info->getItemImage(fileItem, portion.m_info, fallback)
                                           : info->getItemLabel(fileItem, portion.m_info, fallback);
    needsRebuild |= portion.StoreValue(value);
  }
  return RebuildText(needsRebuild);
}

const std::string& CInfoLabelText::RebuildText(bool rebuild) const
{
  if (rebuild)
  {
    m_label.clear();
    for (const CInfoPortion& portion : m_info)
      m_label += portion.GetText();
    m_dirty = false;
  }
  return m_label.empty() ? m_fallback : m_label;
}

// Reads the leading number of the shown text, so "12 %" gives 12; an empty label is read from its
// fallback.
int CInfoLabelText::GetTextAsInt(int context) const
{
  const std::string& text = GetLabel(context, false, nullptr);
  if (text.empty())
    return 0;
  return LeadingInt(text);
}

bool CInfoLabelText::IsPlainText() const
{
  return m_info.empty() || (m_info.size() == 1 && m_info[0].m_info == 0);
}

std::string CInfoLabelText::GetLabelFromString(const std::string& label, int context,
                                               bool preferImage)
{
  const CInfoLabelText text(label, "", context);
  // Returned by value, since the reference from GetLabel points into the local object.
  return text.GetLabel(context, preferImage);
}

std::string CInfoLabelText::GetItemLabelFromString(const std::string& label,
                                                   const CGUIListItem* item)
{
  const CInfoLabelText text(label, "", 0);
  return text.GetItemLabel(item, false);
}

bool CInfoLabelText::ReplaceKeyword(const std::string& input, const std::string& keyword,
                                    const Replacer& replacer, std::string& output)
{
  const std::string pattern = "$" + keyword + "[";
  // Where copying resumes; 0 also means that nothing was replaced yet, because a replacement
  // always moves it past a bracket.
  std::size_t index = 0;
  for (std::size_t pos = input.find(pattern); pos != std::string::npos;
       pos = input.find(pattern, index))
  {
    const std::size_t valueStart = pos + pattern.size();
    const std::size_t close = FindClosingBracket(input, valueStart);
    if (close == std::string::npos)
    {
      CLog::Log(LOGERROR, "Error parsing value - missing ']' in \"%s\"", input.c_str());
      break;
    }
    // Cleared only at the first replacement, which keeps output untouched when there is none.
    if (index == 0)
      output.clear();
    output.append(input, index, pos - index);
    output += replacer(input.substr(valueStart, close - valueStart));
    index = close + 1;
  }

  if (index == 0)
    return false;
  output.append(input, index, std::string::npos);
  return true;
}

bool CInfoLabelText::ReplaceKeyword(std::string& text, const std::string& keyword,
                                    const Replacer& replacer)
{
  // A separate buffer is needed: the other overload clears its output while it still reads the
  // input.
  std::string output;
  if (!ReplaceKeyword(text, keyword, replacer, output))
    return false;
  text = std::move(output);
  return true;
}

std::string CInfoLabelText::ExpandLocalize(const std::string& text)
{
  std::string expanded = text;
  ReplaceKeyword(expanded, "LOCALIZE", [](const std::string& value) {
    return CLocalizeStrings::GetApplicationStrings().Get(static_cast<uint32_t>(LeadingInt(value)));
  });
  ReplaceKeyword(expanded, "NUMBER", [](const std::string& value) { return value; });
  return expanded;
}

std::string CInfoLabelText::ExpandAddonStrings(const std::string& text)
{
  std::string expanded = text;
  ReplaceKeyword(expanded, "ADDON", [](const std::string& value) {
    // "some.addon 30001" gives the id "some.addon" and the number 30001. Without a space the whole
    // value serves as both, and its leading digits are the number.
    const std::size_t space = value.find(' ');
    const std::string id = value.substr(0, space);
    const std::string number = space == std::string::npos ? value : value.substr(space + 1);
    return GetServices<InfoLabelServices>()->getAddonString(id, LeadingInt(number));
  });
  return expanded;
}
