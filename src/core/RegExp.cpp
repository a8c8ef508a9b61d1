/*
 * Compiles patterns with the PCRE library, searches with them and turns the offsets it reports
 * into positions, group texts and replacements. RegComp picks the options, compiles and optionally
 * studies; both RegFind forms then pass through PrivateRegFind, which sets the vector, the match
 * count and the kept span that the getters and GetReplacement read. A search without a compiled
 * pattern is logged and returns -1. Vector offsets count from the search's start offset, so a
 * getter adds m_offset for a text position or subtracts m_subjectStart to index the kept span. The
 * scanners at the end serve the Auto mode.
 */
#include "core/RegExp.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/PercentEncoding.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <pcre.h>

namespace
{

// Bytes of the subject quoted ahead of a bad character in the log.
constexpr size_t FragmentLength = 80;
constexpr int JitStackStart = 32 * 1024;
constexpr int JitStackMax = 512 * 1024;

pcre* Code(void* re)
{
  return static_cast<pcre*>(re);
}

pcre_extra* Extra(void* sd)
{
  return static_cast<pcre_extra*>(sd);
}

// Suits only pcre_config queries that write an int, as the three used here do. A query the library
// does not know returns nonzero and counts as unsupported.
bool ConfigFlag(int what)
{
  int value = 0;
  return pcre_config(what, &value) == 0 && value == 1;
}

bool IsPropertyEscape(char c)
{
  return c == 'p' || c == 'P' || c == 'X';
}

char At(const std::string& text, size_t pos)
{
  return pos < text.size() ? text[pos] : '\0';
}

} // namespace

CRegExp::CRegExp(bool caseless, Utf8Mode utf8) : m_utf8Mode(utf8)
{
  m_iOptions = PCRE_DOTALL | PCRE_NEWLINE_ANY;
  if (caseless)
    m_iOptions |= PCRE_CASELESS;
  if (utf8 == Utf8Mode::Utf8)
  {
    if (HasUtf8Support())
      m_iOptions |= PCRE_UTF8;
    if (HasUnicodeProperties())
      m_iOptions |= PCRE_UCP;
  }
}

// The handles must already be null from their member initialisers when the assignment runs,
// because it begins by releasing them.
CRegExp::CRegExp(const CRegExp& other) : m_utf8Mode(other.m_utf8Mode), m_iOptions(other.m_iOptions)
{
  *this = other;
}

// Copies the compiled pattern and the results of the last search, but neither the study data nor
// the JIT stack. The copy therefore searches without JIT until its own RegComp asks for it. When
// the source holds no compiled pattern, or the copy fails, this object is left uncompiled.
CRegExp& CRegExp::operator=(const CRegExp& other)
{
  // Without this test, Release would free the very code that is to be copied.
  if (this == &other)
    return *this;

  Release();
  m_jitCompiled = false;
  m_utf8Mode = other.m_utf8Mode;
  m_iOptions = other.m_iOptions;
  m_pattern = other.m_pattern;
  m_offset = 0;
  m_iMatchCount = 0;
  m_bMatched = false;
  m_subject.clear();
  if (other.m_re == nullptr)
    return *this;

  size_t size = 0;
  if (pcre_fullinfo(Code(other.m_re), nullptr, PCRE_INFO_SIZE, &size) != 0 || size == 0)
  {
    CLog::Log(LOGSEVERE, "%s: Failed to allocate memory", "CRegExp::operator =");
    return *this;
  }
  // The copy is freed by the library, so it must come from the library's allocator.
  void* code = pcre_malloc(size);
  if (code == nullptr)
  {
    CLog::Log(LOGSEVERE, "%s: Failed to allocate memory", "CRegExp::operator =");
    return *this;
  }
  // PCRE's compiled code does not depend on its address, and RegComp passes no character tables of
  // its own, so a plain byte copy is a working pattern.
  std::memcpy(code, other.m_re, size);
  m_re = code;
  std::copy(std::begin(other.m_iOvector), std::end(other.m_iOvector), std::begin(m_iOvector));
  m_offset = other.m_offset;
  m_iMatchCount = other.m_iMatchCount;
  m_bMatched = other.m_bMatched;
  m_subject = other.m_subject;
  m_subjectStart = other.m_subjectStart;
  return *this;
}

CRegExp::~CRegExp()
{
  Release();
}

void CRegExp::Release()
{
  if (m_re != nullptr)
    pcre_free(m_re);
  m_re = nullptr;
  // The study data goes before the JIT stack, since pcre_assign_jit_stack has recorded the stack
  // in it. Each handle is set to null so that a second call does nothing.
  if (m_sd != nullptr)
    pcre_free_study(Extra(m_sd));
  m_sd = nullptr;
  if (m_jitStack != nullptr)
    pcre_jit_stack_free(static_cast<pcre_jit_stack*>(m_jitStack));
  m_jitStack = nullptr;
}

bool CRegExp::RegComp(const std::string& pattern, StudyMode study)
{
  return RegComp(pattern.c_str(), study);
}

// A null pattern returns before anything is touched, so an earlier pattern stays usable. Otherwise
// the old pattern and results are dropped, even when the new one fails to compile. A failed study
// only logs a warning and still returns true, because the pattern can be searched without study
// data.
bool CRegExp::RegComp(const char* pattern, StudyMode study)
{
  if (pattern == nullptr)
    return false;

  m_offset = 0;
  m_jitCompiled = false;
  m_bMatched = false;
  m_iMatchCount = 0;

  // Auto adds its flags to a local copy, so one pattern that needs UTF-8 does not switch the mode
  // on for the next pattern compiled by the same object.
  int options = m_iOptions;
  if (m_utf8Mode == Utf8Mode::Auto && PatternNeedsUtf8(pattern))
  {
    if (HasUtf8Support())
      options |= PCRE_UTF8;
    if (HasUnicodeProperties())
      options |= PCRE_UCP;
  }

  Release();
  const char* error = nullptr;
  int errorOffset = 0;
  m_re = pcre_compile(pattern, options, &error, &errorOffset, nullptr);
  if (m_re == nullptr)
  {
    m_pattern.clear();
    CLog::Log(LOGERROR, "PCRE: %s. Compilation failed at offset %d in expression '%s'",
              error != nullptr ? error : "", errorOffset, pattern);
    return false;
  }

  m_pattern = pattern;
  if (study == StudyMode::None)
    return true;

  const bool jit = study == StudyMode::StudyJit && HasJit();
  error = nullptr;
  // A null result without an error means that the study found nothing to add; pcre_exec accepts
  // null study data.
  m_sd = pcre_study(Code(m_re), jit ? PCRE_STUDY_JIT_COMPILE : 0, &error);
  if (error != nullptr)
  {
    CLog::Log(LOGWARNING, "%s: PCRE error \"%s\" while studying expression", "CRegExp::RegComp",
              error);
    if (m_sd != nullptr)
      pcre_free_study(Extra(m_sd));
    m_sd = nullptr;
    return true;
  }
  if (jit && m_sd != nullptr)
  {
    int jitPresent = 0;
    // Asking for JIT does not ensure it: the library falls back to the interpreter for patterns
    // its JIT cannot handle, so the outcome is queried.
    m_jitCompiled = pcre_fullinfo(Code(m_re), Extra(m_sd), PCRE_INFO_JIT, &jitPresent) == 0 &&
                    jitPresent == 1;
  }
  return true;
}

// The length comes from strlen, so the search ends at the first NUL, while the std::string form
// also searches past embedded ones. A null text gets length 0 here and is rejected in
// PrivateRegFind.
int CRegExp::RegFind(const char* text, unsigned int startOffset, int maxNumberOfCharsToTest)
{
  return PrivateRegFind(text != nullptr ? std::strlen(text) : 0, text, startOffset,
                        maxNumberOfCharsToTest);
}

int CRegExp::RegFind(const std::string& text, unsigned int startOffset, int maxNumberOfCharsToTest)
{
  return PrivateRegFind(text.size(), text.c_str(), startOffset, maxNumberOfCharsToTest);
}

// Clears the last result first, so after any failure the getters report no groups. The library
// sees only the part from startOffset on: "^" can match at that offset, and a look-behind cannot
// see the text before it. An offset equal to the length is allowed and searches an empty subject,
// which a pattern such as "a*" still matches.
int CRegExp::PrivateRegFind(size_t textLength, const char* text, unsigned int startOffset,
                            int maxNumberOfCharsToTest)
{
  m_offset = 0;
  m_bMatched = false;
  m_iMatchCount = 0;

  if (m_re == nullptr)
  {
    CLog::Log(LOGERROR, "PCRE: Called before compilation");
    return -1;
  }
  if (text == nullptr)
  {
    CLog::Log(LOGERROR, "PCRE: Called without a string to match");
    return -1;
  }
  if (startOffset > textLength)
  {
    CLog::Log(LOGERROR, "%s: startoffset is beyond end of string to match",
              "CRegExp::PrivateRegFind");
    return -1;
  }
  // Positions are ints here and in the library.
  if (textLength > static_cast<size_t>(INT_MAX))
  {
    CLog::Log(LOGERROR, "PCRE: Unknown error: %d", PCRE_ERROR_BADLENGTH);
    return -1;
  }

  // The stack is allocated at the first search that runs JIT code and kept until Release. If the
  // allocation fails, the search goes on with the small default stack that JIT code uses, and the
  // next search tries again.
  if (m_jitCompiled && m_jitStack == nullptr)
  {
    m_jitStack = pcre_jit_stack_alloc(JitStackStart, JitStackMax);
    if (m_jitStack == nullptr)
      CLog::Log(LOGWARNING, "%s: can't allocate address space for JIT stack",
                "CRegExp::PrivateRegFind");
    else
      pcre_assign_jit_stack(Extra(m_sd), nullptr, static_cast<pcre_jit_stack*>(m_jitStack));
  }

  size_t end = textLength;
  // Both operands are widened before the addition, so a large limit cannot wrap around. The end
  // never falls below startOffset, which keeps the subtraction below from underflowing.
  if (maxNumberOfCharsToTest >= 0)
    end = std::min(end,
                   static_cast<size_t>(startOffset) + static_cast<size_t>(maxNumberOfCharsToTest));

  // Searched where it stands: a loop of searches over a long page would copy
  // the rest of the page for each match. Only the matched span is kept.
  const char* subject = text + startOffset;
  const size_t subjectLength = end - startOffset;
  const int result = pcre_exec(Code(m_re), Extra(m_sd), subject, static_cast<int>(subjectLength), 0,
                               0, m_iOvector, VectorSize);
  // The count is the highest group set plus one. Zero means that the match set more groups than
  // the vector has room for; it ends in the default case below and is reported as -1.
  if (result > 0)
  {
    int first = m_iOvector[0];
    int last = m_iOvector[1];
    // Groups captured in a look-ahead can lie outside the whole match, so the span is widened to
    // cover them. Searching "xfoobar" for "foo(?=(bar))" gives 1..4 for the match and 4..7 for
    // group 1. The span becomes 1..7, m_subject holds "foobar", and GetMatch(1) takes 3 bytes from
    // index 4 - 1 = 3. Unset groups have the offset -1 and are passed over.
    for (int group = 0; group < result; ++group)
    {
      if (m_iOvector[group * 2] < 0)
        continue;
      first = std::min(first, m_iOvector[group * 2]);
      last = std::max(last, m_iOvector[group * 2 + 1]);
    }
    m_subjectStart = first;
    m_subject.assign(subject + first, static_cast<size_t>(std::max(0, last - first)));
    m_offset = static_cast<int>(startOffset);
    m_iMatchCount = result;
    m_bMatched = true;
    return m_iOvector[0] + m_offset;
  }
  // The whole subject is copied only for the two UTF-8 errors, whose log text is cut from it. For
  // other results the length 0 empties m_subject.
  m_subject.assign(
      subject, result == PCRE_ERROR_SHORTUTF8 || result == PCRE_ERROR_BADUTF8 ? subjectLength : 0);

  switch (result)
  {
    case PCRE_ERROR_NOMATCH:
      return -1;
    case PCRE_ERROR_MATCHLIMIT:
      CLog::Log(LOGERROR, "PCRE: Match limit reached");
      return -1;
    case PCRE_ERROR_SHORTUTF8:
    {
      const size_t start = m_subject.size() > FragmentLength
                               ? CUtf8Utils::FindValidUtf8CharBackward(
                                     m_subject, m_subject.size() - FragmentLength)
                               : 0;
      if (start == std::string::npos)
        CLog::Log(LOGERROR, "PCRE: Bad UTF-8 character at the end of string");
      else
        CLog::Log(LOGERROR,
                  "PCRE: Bad UTF-8 character at the end of string. Text before bad character: "
                  "\"%s\"",
                  m_subject.substr(start).c_str());
      return -1;
    }
    case PCRE_ERROR_BADUTF8:
    {
      // The library leaves the bad byte's position and its reason code in the vector.
      const int position = m_iOvector[0];
      const int code = m_iOvector[1];
      size_t start = std::string::npos;
      // The position counts from the search's start offset, like the copied subject. For position
      // 200 the backward search is given 120, and the excerpt runs from the place it finds through
      // the bad byte, hence the + 1 below.
      if (position >= 0 && static_cast<size_t>(position) < m_subject.size())
      {
        start = static_cast<size_t>(position) > FragmentLength
                    ? CUtf8Utils::FindValidUtf8CharBackward(
                          m_subject, static_cast<size_t>(position) - FragmentLength)
                    : 0;
      }
      if (start == std::string::npos)
        CLog::Log(LOGERROR, "PCRE: Bad UTF-8 character, error code: %d, position: %d", code,
                  position);
      else
        CLog::Log(LOGERROR,
                  "PCRE: Bad UTF-8 character, error code: %d, position: %d. Text before bad char: "
                  "\"%s\"",
                  code, position,
                  m_subject.substr(start, static_cast<size_t>(position) - start + 1).c_str());
      return -1;
    }
    case PCRE_ERROR_BADUTF8_OFFSET:
      CLog::Log(LOGERROR, "PCRE: Offset is pointing to the middle of UTF-8 character");
      return -1;
    default:
      CLog::Log(LOGERROR, "PCRE: Unknown error: %d", result);
      return -1;
  }
}

// Only groups that the last successful search set are reported: past the
// match count and after a failure the vector holds stale or undefined values.
bool CRegExp::IsReported(int group) const
{
  // A group below the count can still be unset: when "(a)|(b)" matches "b", the count is 3 but
  // group 1 starts at -1.
  return m_bMatched && group >= 0 && group <= MaxGroups && group < m_iMatchCount &&
         m_iOvector[group * 2] >= 0;
}

// An unset group and one that matched nothing both give an empty string; GetGroupStart tells them
// apart, with -1 for the unset one.
std::string CRegExp::GetMatch(int group) const
{
  if (!IsReported(group))
    return "";
  const int start = m_iOvector[group * 2];
  const int end = m_iOvector[group * 2 + 1];
  if (end <= start)
    return "";
  return m_subject.substr(static_cast<size_t>(start - m_subjectStart),
                          static_cast<size_t>(end - start));
}

// Adding the search's start offset turns the vector value into a position in the caller's text,
// the same scale that RegFind returns.
int CRegExp::GetGroupStart(int group) const
{
  if (!IsReported(group))
    return -1;
  return m_iOvector[group * 2] + m_offset;
}

int CRegExp::GetGroupLength(int group) const
{
  if (!IsReported(group))
    return -1;
  // \K inside a look-ahead can end a match before its start.
  return std::max(0, m_iOvector[group * 2 + 1] - m_iOvector[group * 2]);
}

// Copies the plain text between special characters in blocks and expands each "&" or backslash
// sequence in turn. With group 1 holding "b", the template "x\1-&" gives "xb-" followed by the
// whole match. Without a successful search the result is empty, plain text included. A lone
// backslash at the end adds nothing.
std::string CRegExp::GetReplacement(const std::string& replacementTemplate) const
{
  if (!m_bMatched || replacementTemplate.empty())
    return "";

  const std::string& t = replacementTemplate;
  size_t pos = t.find_first_of("\\&");
  std::string result = t.substr(0, pos);
  while (pos != std::string::npos)
  {
    if (t[pos] == '&')
    {
      result += GetMatch(0);
      ++pos;
    }
    else
    {
      ++pos;
      const char next = At(t, pos);
      if (pos < t.size() && (next == '&' || next == '\\'))
      {
        result += next;
        ++pos;
      }
      else if (next >= '0' && next <= '9')
      {
        // At most two digits are taken, and the second is always consumed when present. "\12" thus
        // means group 12 even if the pattern has fewer groups, and inserts nothing then; "\012"
        // gives group 1 followed by a literal "2".
        int group = next - '0';
        ++pos;
        const char second = At(t, pos);
        if (second >= '0' && second <= '9')
        {
          group = group * 10 + (second - '0');
          ++pos;
        }
        result += GetMatch(group);
      }
      // Any other escaped character is copied with the text that follows.
    }
    const size_t nextPos = t.find_first_of("\\&", pos);
    result.append(t, pos, nextPos == std::string::npos ? std::string::npos : nextPos - pos);
    pos = nextPos;
  }
  return result;
}

bool CRegExp::HasUtf8Support()
{
  // The answer is fixed when the library is built, so it is asked for once and kept.
  static const bool supported = ConfigFlag(PCRE_CONFIG_UTF8);
  return supported;
}

bool CRegExp::HasUnicodeProperties()
{
  static const bool supported = ConfigFlag(PCRE_CONFIG_UNICODE_PROPERTIES);
  return supported;
}

bool CRegExp::HasJit()
{
  static const bool supported = ConfigFlag(PCRE_CONFIG_JIT);
  return supported;
}

bool CRegExp::CheckPcreUnicodeSupport()
{
  const bool utf8 = HasUtf8Support();
  const bool properties = HasUnicodeProperties();
  if (!utf8)
    CLog::Log(LOGWARNING,
              "UTF-8 is not supported in PCRE lib, support for national symbols is limited!");
  if (!properties)
    CLog::Log(LOGWARNING, "Unicode properties are not enabled in PCRE lib, support for national "
                          "symbols may be limited!");
  if (utf8 && properties)
    return true;
  CLog::Log(LOGNOTICE,
            "Consider installing PCRE lib version 8.10 or later with enabled Unicode properties "
            "and UTF-8 support. Your PCRE lib version: %s",
            pcre_version());
  return false;
}

// Escapes \p, \P, \X and codes \x{...} of 0x100 or more only work in UTF-8
// mode, as does a pattern that holds UTF-8 sequences itself.
bool CRegExp::PatternNeedsUtf8(const std::string& pattern)
{
  if (CUtf8Utils::CheckUtf8(pattern) == 1)
    return true;

  size_t pos = 0;
  while (pos < pattern.size())
  {
    const char c = pattern[pos];
    if (c == '\\')
    {
      const char next = At(pattern, pos + 1);
      if (IsPropertyEscape(next))
        return true;
      // Between \Q and \E everything is literal, so a "\p" or "[" in there must not count. Without
      // an \E the literal text runs to the end of the pattern, and nothing after it can need
      // UTF-8.
      if (next == 'Q')
      {
        pos = pattern.find("\\E", pos + 2);
        if (pos == std::string::npos)
          return false;
      }
      else if (next == 'x' && At(pattern, pos + 2) == '{')
      {
        if (ReadHexCharCode(pattern, pos) >= 0x100)
          return true;
      }
      else if (next == '\\' || next == '(' || next == ')' || next == '[' || next == ']')
      {
        // Steps over the escaped character so that it is not read as syntax. In "\\p" the second
        // backslash would otherwise pair with the "p" and look like a property escape, and "\["
        // would seem to open a class.
        ++pos;
      }
    }
    else if (c == '(' && At(pattern, pos + 1) == '?' && At(pattern, pos + 2) == '#')
    {
      pos = pattern.find(')', pos);
      if (pos == std::string::npos)
        return false;
    }
    else if (c == '[')
    {
      if (CharClassNeedsUnicode(pattern, pos))
        return true;
      if (pos == std::string::npos)
        return false;
    }
    ++pos;
  }
  return false;
}

// pos is at the "[" and ends at the closing "]"; npos when the pattern ends
// first, which ends the scan of the whole pattern.
bool CRegExp::CharClassNeedsUnicode(const std::string& pattern, size_t& pos)
{
  bool needsUnicode = false;
  ++pos;
  if (At(pattern, pos) == '^')
    ++pos;
  // A "]" right at the start is a member, not the end.
  if (At(pattern, pos) == ']')
    ++pos;

  while (pos < pattern.size())
  {
    const char c = pattern[pos];
    if (c == ']')
      return needsUnicode;
    // The "]" of a POSIX class name must not end the outer class. In "[[:alpha:]]" the inner name
    // opens at 1 and its "]" is at 9, after a ":" at 8, so the scan resumes at 10, the real end.
    // If no ":" stands before that "]", the "[" is an ordinary member.
    if (c == '[' && At(pattern, pos + 1) == ':')
    {
      const size_t close = pattern.find(']', pos + 2);
      if (close == std::string::npos)
      {
        pos = std::string::npos;
        return needsUnicode;
      }
      if (close > pos + 2 && pattern[close - 1] == ':')
        pos = close;
    }
    else if (c == '\\')
    {
      const char next = At(pattern, pos + 1);
      if (next == ']' || next == '[')
      {
        ++pos;
      }
      else if (next == 'Q')
      {
        const size_t close = pattern.find("\\E", pos + 2);
        if (close == std::string::npos)
        {
          pos = std::string::npos;
          return needsUnicode;
        }
        // This is the "E"; the increment at the end of the loop moves past it.
        pos = close + 1;
      }
      else if (IsPropertyEscape(next))
      {
        needsUnicode = true;
      }
      else if (next == 'x' && At(pattern, pos + 2) == '{')
      {
        if (ReadHexCharCode(pattern, pos) >= 0x100)
          needsUnicode = true;
      }
    }
    ++pos;
  }
  pos = std::string::npos;
  return needsUnicode;
}

// pos is at the backslash of "\x{"; it ends at the "}" of a well-formed code
// and at the "x" otherwise, where the code is 0.
unsigned CRegExp::ReadHexCharCode(const std::string& pattern, size_t& pos)
{
  const size_t xPos = pos + 1;
  pos = xPos;
  const size_t close = pattern.find('}', xPos + 2);
  if (close == std::string::npos)
    return 0;

  unsigned code = 0;
  // For "\x{100}" the code grows 1, 16, 256, which reaches the callers' limit of 0x100, while
  // "\x{ff}" stops at 255. A non-hex character returns 0 with pos still on the "x", so the scan
  // goes on from there.
  for (size_t i = xPos + 2; i < close; ++i)
  {
    const int digit = PercentEncoding::HexDigitValue(pattern[i]);
    if (digit < 0)
      return 0;
    // Anything this large needs UTF-8 already; stop before it overflows.
    if (code < 0x1000000)
      code = code * 16 + static_cast<unsigned>(digit);
  }
  pos = close;
  return code;
}
