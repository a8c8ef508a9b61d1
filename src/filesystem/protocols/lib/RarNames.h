#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace RarPort
{

// Member names are kept with this platform's separator; every '\' and '/' of
// an archived name becomes it when the header is read.
constexpr char PATH_SEPARATOR = '/';

inline bool IsPathSeparator(wchar_t c)
{
  return c == '\\' || c == '/';
}

// The Unicode name of a header: name8 is the 8-bit name in front of the zero
// byte, encoded the bytes after it. Gives at most 1,023 characters; an
// encoding of one byte or less gives "". UTF-16 surrogate pairs are joined.
std::wstring DecodeUnicodeName(const std::string& name8, const uint8_t* encoded,
                               size_t encodedSize);

// Modes of MatchName.
enum MatchMode
{
  MATCH_NAMES = 0,
  MATCH_PATH = 1,
  MATCH_EXACTPATH = 2,
  MATCH_SUBPATH = 3,
  MATCH_WILDSUBPATH = 4,
};

// Wildcards '*' and '?' with the "*." rules of the RAR tools; letters compare
// without case (ASCII). Patterns that would take too long to match fail.
bool MatchWildcard(const std::string& pattern, const std::string& name);
bool MatchWildcard(const std::wstring& pattern, const std::wstring& name);
// A name against a mask by mode; names whose last part begins with "__rar_"
// (the RAR tools' temporary files) never match.
bool MatchName(const std::string& pattern, const std::string& name, int mode);
bool MatchName(const std::wstring& pattern, const std::wstring& name, int mode);

// -1, 0 or 1, letters compared without case (ASCII).
int CompareNoCase(const std::string& a, const std::string& b);
int CompareNoCaseN(const std::string& a, const std::string& b, size_t n);
int CompareNoCase(const std::wstring& a, const std::wstring& b);

// Code points to UTF-8 and back. Utf8ToWide stops at the first byte that
// does not start a well-formed sequence and keeps what came before.
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);

// What an archived path becomes below a destination folder: no drive, no
// server root, no leading separators or dots, no ".." part. Both separators
// count; at most 1,023 characters are kept.
std::string CleanArchivedPath(const std::string& path);
std::wstring CleanArchivedPath(const std::wstring& path);

// The text after the last separator, else after a leading drive "X:".
std::string PathLastComponent(const std::string& path);
// Appends the separator unless the text is empty or ends with one.
void EnsureTrailingSeparator(std::string& path);
// Replaces the text after the last '.' of the last part, appends '.' and the
// extension when there is none, or removes the extension for null.
std::string ReplaceExtension(const std::string& name, const char* extension);
// "X:\" for a drive path, "\\server\share\" for a server path, else "".
std::string PathRoot(const std::string& path);
// The number after the last ';' of the name (the wide name when that gives
// 0); with cut the suffix is removed.
int SplitVersionSuffix(std::string& name, std::wstring& wideName, bool cut);
// At most 42 bytes of printable ASCII without < > = ? ; " * + , / |.
bool IsPortableName(const std::string& text);
// Every character 32..127.
bool AllPrintableAscii(const std::wstring& text);
// The leading decimal digits.
int64_t ParseDecimal64(const char* text);

// Member names of DOS, OS/2 and Windows archives are in an OEM code page
// (437 unless the archive says otherwise, which RAR never does); on this
// platform the "ANSI" side is UTF-8. Names of other hosts are kept.
std::string OemToAnsi(const std::string& name, int hostSystem);

} // namespace RarPort
