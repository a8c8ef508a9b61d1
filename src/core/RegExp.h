#pragma once

#include <string>

// A Perl-compatible regular expression: compiled once, searched from a start
// offset, giving the whole match, numbered groups and replacement strings.
// The regular-expression library stays behind this class (its handles are
// opaque here) so that it can be exchanged in RegExp.cpp alone.
//
// An object is used by one thread at a time: a search rewrites the subject and
// the groups. Share a pattern by copying the object.
class CRegExp
{
public:
  enum class Utf8Mode : int
  {
    Auto = -1, // UTF-8 mode when the pattern needs it
    Ascii = 0,
    Utf8 = 1
  };

  enum class StudyMode : int
  {
    None = 0,
    Study = 1,
    StudyJit = 2
  };

  static constexpr int MaxGroups = 20;

  explicit CRegExp(bool caseless = false, Utf8Mode utf8 = Utf8Mode::Ascii);
  CRegExp(const CRegExp& other);
  CRegExp& operator=(const CRegExp& other);
  ~CRegExp();

  bool RegComp(const char* pattern, StudyMode study = StudyMode::None);
  bool RegComp(const std::string& pattern, StudyMode study = StudyMode::None);

  // Position of the match in the text, -1 when there is none or on error.
  // maxNumberOfCharsToTest >= 0 limits the search to that many bytes from the
  // start offset.
  int RegFind(const char* text, unsigned int startOffset = 0, int maxNumberOfCharsToTest = -1);
  int RegFind(const std::string& text, unsigned int startOffset = 0,
              int maxNumberOfCharsToTest = -1);

  // The groups of the last search; group 0 is the whole match.
  std::string GetMatch(int group = 0) const;
  int GetGroupStart(int group) const;
  int GetGroupLength(int group) const;

  // "&" and "\0" insert the whole match, "\N" and "\NN" group N, "\&" and
  // "\\" a literal "&" and backslash; any other escaped character stands for
  // itself.
  std::string GetReplacement(const std::string& replacementTemplate) const;

  const std::string& GetPattern() const { return m_pattern; }

  static bool HasUtf8Support();
  static bool HasUnicodeProperties();
  static bool HasJit();
  // Logs what the library lacks for national characters; true when nothing.
  static bool CheckPcreUnicodeSupport();

private:
  static constexpr int VectorSize = (MaxGroups + 1) * 3;

  int PrivateRegFind(size_t textLength, const char* text, unsigned int startOffset,
                     int maxNumberOfCharsToTest);
  void Release();
  bool IsReported(int group) const;

  static bool PatternNeedsUtf8(const std::string& pattern);
  static bool CharClassNeedsUnicode(const std::string& pattern, size_t& pos);
  static unsigned ReadHexCharCode(const std::string& pattern, size_t& pos);

  void* m_re = nullptr; // compiled pattern
  void* m_sd = nullptr; // study data, holding the JIT code
  int m_offset = 0;
  int m_iOvector[VectorSize] = {};
  Utf8Mode m_utf8Mode;
  int m_iMatchCount = 0;
  int m_iOptions = 0;
  bool m_jitCompiled = false;
  bool m_bMatched = false;
  void* m_jitStack = nullptr;
  // The span of the last match that its groups cover, from m_subjectStart.
  std::string m_subject;
  int m_subjectStart = 0;
  std::string m_pattern;
};
