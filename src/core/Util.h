#pragma once

#include <string>
#include <vector>

// Static utility operations shared across the system. The operations that
// need the item model or the virtual file system are declared in
// filesystem/util/Util.h, beside the library that builds them.
namespace CUtil
{
// ---- Built-in command strings (UtilCommands.cpp) ----
// Splits "Name(param, param, ...)" into the name, trimmed and without a
// leading "vrin." (any case), and its parameters. Without a bracket pair
// the whole text is the name and there are no parameters. Any thread.
void SplitExecFunction(const std::string& execString, std::string& function,
                       std::vector<std::string>& parameters);
// Splits a comma-separated parameter list; parameters is cleared first.
// Commas inside double quotes or brackets do not split; blanks around a
// parameter go; \" and \\ are escapes; enclosing quotes, and the quotes
// of name="value", are removed. An empty text gives no parameter, a
// trailing comma a last, empty one.
void SplitParams(const std::string& paramString, std::vector<std::string>& parameters);

// ---- Titles (UtilTitles.cpp) ----
// 0..1: half the album similarity plus half the artist similarity (0
// without a wanted artist).
double AlbumMatchScore(const std::string& albumFound, const std::string& albumWanted,
                       const std::string& artistFound, const std::string& artistWanted);
// 0 for a character that is no Roman digit.
int RomanDigitValue(char digit);
// -1 for no text, an empty one or a malformed numeral.
int RomanNumeralToInt(const char* text);

// ---- Path normalisation and legal names (UtilPaths.cpp) ----
// Legal types: the basic rule, and the rule that also satisfies Windows file systems.
inline constexpr int LegalBasic = 0;
inline constexpr int LegalWin32Compat = 1;
// DOS paths get backslashes, URLs forward slashes (URLs carrying encoded or
// nested paths stay as they are); other paths are returned unchanged.
std::string ValidatePath(const std::string& path, bool fixDoubledSlashes = false);
void ToForwardSlashes(std::string& text);
// "/", "\\" and "?" become "_"; the Windows rule also turns ":*\"<>|" into "_" and cuts
// trailing dots and blanks. "." and ".." become underscores.
std::string MakeLegalFileName(const std::string& name, int legalType);
// A drive letter and colon, or a UNC path (PathUtils::IsDOSPath forwards here).
bool IsDOSPath(const std::string& path);
// Folders replaced by ".." from the right, then cut; false when nothing had to be done.
bool ShortenPath(const std::string& path, std::string& shortPath, unsigned int maxLength);
} // namespace CUtil
