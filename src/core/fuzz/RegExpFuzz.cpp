// Two kinds of input, told apart by the low bit of the first byte.
//
// Clear: the rest is a replacement template, expanded after a fixed search
// with each of a few fixed expressions.
//
// Set: the rest up to the first NUL byte is a pattern, the bytes after it the
// subject. The other bits of the first byte pick the UTF-8 mode (bits 1-2),
// case-less matching (bit 3), JIT study (bit 4) and the start offset (bits
// 5-7). The pattern's own start options lower the match limits, so a
// backtracking pattern ends quickly.

#include "core/RegExp.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

void Check(bool condition)
{
  if (!condition)
    __builtin_trap();
}

void ExpandTemplate(const std::string& replacementTemplate)
{
  static const char* const patterns[] = {"(\\w+)-(\\w+)", "(a)|(b)(c)?", "((((((((((x))))))))))(y)",
                                         "^"};
  static const std::string subject = "..ab-cd x xyb";
  for (const char* pattern : patterns)
  {
    CRegExp re;
    Check(re.RegComp(pattern));
    Check(re.RegFind(subject) >= 0);
    const std::string result = re.GetReplacement(replacementTemplate);
    if (replacementTemplate.find_first_of("\\&") == std::string::npos)
      Check(result == replacementTemplate);
  }
}

// Every reported group lies within the subject and reads back as its length says.
void CheckGroups(const CRegExp& re, const std::string& subject, unsigned offset)
{
  for (int group = -1; group <= CRegExp::MaxGroups + 1; ++group)
  {
    const int start = re.GetGroupStart(group);
    const int length = re.GetGroupLength(group);
    if (start < 0)
    {
      Check(length == -1 && re.GetMatch(group).empty());
      continue;
    }
    Check(static_cast<unsigned>(start) >= offset && length >= 0);
    Check(static_cast<size_t>(start) + static_cast<size_t>(length) <= subject.size());
    Check(re.GetMatch(group) ==
          subject.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
  }
}

void SearchPattern(uint8_t flags, const std::string& pattern, const std::string& subject)
{
  static const CRegExp::Utf8Mode modes[] = {CRegExp::Utf8Mode::Ascii, CRegExp::Utf8Mode::Utf8,
                                            CRegExp::Utf8Mode::Auto, CRegExp::Utf8Mode::Auto};
  const CRegExp::Utf8Mode mode = modes[(flags >> 1) & 3];
  const bool caseless = (flags & 0x08) != 0;
  const CRegExp::StudyMode study = (flags & 0x10) != 0 ? CRegExp::StudyMode::StudyJit
                                                       : CRegExp::StudyMode::None;
  const unsigned offset = flags >> 5;

  CRegExp re(caseless, mode);
  if (!re.RegComp("(*LIMIT_MATCH=20000)(*LIMIT_RECURSION=2000)" + pattern, study))
    return;
  const int position = re.RegFind(subject, offset);
  if (position < 0)
  {
    Check(re.GetGroupStart(0) == -1);
    return;
  }
  Check(position == re.GetGroupStart(0));
  CheckGroups(re, subject, offset);
  re.GetReplacement("\\0&\\1\\99\\");

  // An unstudied copy finds the same match when neither runs into a limit.
  // Only the whole match is compared: the library's JIT and interpreter may
  // disagree on groups (a possessive group can keep a capture from a failed
  // attempt under JIT).
  CRegExp copy(re);
  Check(copy.GetMatch(0) == re.GetMatch(0));
  if (copy.RegFind(subject, offset) >= 0)
  {
    Check(copy.GetGroupStart(0) == position);
    Check(copy.GetMatch(0) == re.GetMatch(0));
    CheckGroups(copy, subject, offset);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  const uint8_t flags = data[0];
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((flags & 1) == 0)
  {
    ExpandTemplate(rest);
    return 0;
  }
  const size_t nul = rest.find('\0');
  if (nul == std::string::npos)
    SearchPattern(flags, rest, rest);
  else
    SearchPattern(flags, rest.substr(0, nul), rest.substr(nul + 1));
  return 0;
}
