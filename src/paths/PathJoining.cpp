/*
 * Joins, rewrites and tidies paths, and checks whether a name stays below a folder. The work is
 * done on the text, so ".." is resolved without regard to links on disk. URLs are taken apart,
 * only the file name is changed, and the URL is put together again, which keeps host and options
 * in place. Substitution runs from SubstitutePath through TrySubstitutePath, which finds the rule,
 * and ChangeBasePath, which converts the remainder, to AddFileToFolder, which joins it.
 */
#include "paths/PathUtils.h"

#include "core/TextUtils.h"
#include "paths/PathServices.h"
#include "paths/URL.h"

#include <cctype>

namespace
{
// Works piece by piece so that the '/' between pieces is never handed to the transform, which
// might escape it.
std::string TransformPieces(const std::string& path, std::string (*transform)(const std::string&))
{
  std::vector<std::string> pieces = TextUtils::Split(path, '/');
  for (std::string& piece : pieces)
    piece = transform(piece);
  return TextUtils::Join(pieces, "/");
}
} // namespace

std::string PathUtils::AddFileToFolder(const std::string& folder, const std::string& file)
{
  if (IsURL(folder))
  {
    CURL url(folder);
    // The recursion gets just the file name; a text the parser keeps whole is joined as a plain
    // path below, or it would recurse forever.
    if (url.GetFileName() != folder)
    {
      url.SetFileName(AddFileToFolder(url.GetFileName(), file));
      return url.Get();
    }
  }

  std::string result = folder;
  // An empty folder gets no separator, so the result stays relative.
  if (!result.empty())
    AddSlashAtEnd(result);
  // Drops one leading separator, since the folder already ends in one: "a/" and "/b" give "a/b".
  if (!file.empty() && IsSeparator(file[0]))
    result.append(file, 1, std::string::npos);
  else
    result += file;

  // The folder's style wins for the whole result: "C:\x" and "a/b" give "C:\x\a\b".
  if (IsDOSPath(folder))
    TextUtils::Replace(result, '/', '\\');
  else
    TextUtils::Replace(result, '\\', '/');
  return result;
}

// Carries a relative name from one base to another, adapting separators and escapes. The order
// matters: escapes are handled per '/' piece, so backslashes must become '/' before that step and
// may only return after it. With addPath false just the converted name comes back.
std::string PathUtils::ChangeBasePath(const std::string& fromPath, const std::string& fromFile,
                                      const std::string& toPath, bool addPath)
{
  std::string file = fromFile;
  const bool fromDOS = IsDOSPath(fromPath);
  const bool toDOS = IsDOSPath(toPath);

  if (fromDOS && !toDOS)
    TextUtils::Replace(file, '\\', '/');

  const bool fromEncoded = HasEncodedFilename(CURL(fromPath));
  const bool toEncoded = HasEncodedFilename(CURL(toPath));
  // When both sides are encoded, or neither is, the name is left alone; encoding it again would
  // escape the escapes.
  if (fromEncoded && !toEncoded)
    file = URLDecodePath(file);
  else if (toEncoded && !fromEncoded)
    file = URLEncodePath(file);

  if (!fromDOS && toDOS)
    TextUtils::Replace(file, '/', '\\');

  return addPath ? AddFileToFolder(toPath, file) : file;
}

std::string PathUtils::SubstitutePath(const std::string& path, bool reverse)
{
  std::string substituted;
  return TrySubstitutePath(path, substituted, reverse) ? substituted : path;
}

// The first matching pair wins, so a narrower rule must stand before a wider one. substituted is
// left untouched on false.
bool PathUtils::TrySubstitutePath(const std::string& path, std::string& substituted, bool reverse)
{
  for (const auto& [stored, replacement] : GetServices<PathServices>()->getPathSubstitutions())
  {
    const std::string& from = reverse ? replacement : stored;
    const std::string& to = reverse ? stored : replacement;
    // An empty source would take over every path.
    if (from.empty())
      continue;

    size_t length = from.size();
    if (IsSeparator(from.back()))
      --length;
    if (path.compare(0, length, from, 0, length) != 0)
      continue;
    // "smb://a/bc" shares its first bytes with "smb://a/b/" but is another folder.
    if (path.size() > length && !IsSeparator(path[length]))
      continue;

    if (path.size() > from.size())
      substituted = ChangeBasePath(from, path.substr(from.size()), to, true);
    else
      substituted = to;
    return true;
  }
  return false;
}

CURL PathUtils::SubstitutePath(const CURL& url)
{
  return CURL(SubstitutePath(url.Get()));
}

// Accepts a name only if it is relative and has no ".." piece, even where the steps would cancel
// out, as in "a/../b". An empty name passes.
bool PathUtils::IsContainedRelativePath(const std::string& name)
{
  if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
    return false;
  // The cast is needed because isalpha is undefined for negative char values.
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
    return false;
  if (name.find("://") != std::string::npos)
    return false;
  size_t start = 0;
  while (start <= name.size())
  {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = name.size();
    // Compares the whole piece, so "..a" and "a..b" are ordinary names.
    if (name.compare(start, end - start, "..") == 0)
      return false;
    start = end + 1;
  }
  return true;
}

// True when path names something strictly below folder. The comparison respects case and resolves
// nothing: a "." or ".." piece below the folder gives false.
bool PathUtils::IsInsideFolder(const std::string& path, const std::string& folder)
{
  std::string root = folder;
  // Stops at one character so that the root "/" survives.
  while (root.size() > 1 && IsSeparator(root.back()))
    root.pop_back();
  if (root.empty() || path.compare(0, root.size(), root) != 0)
    return false;
  size_t start = root.size();
  // A root that still ends in a separator, such as "/", has its first piece right behind it; other
  // roots need a separator next, or "/a" would hold "/ab".
  if (!IsSeparator(root.back()))
  {
    if (path.size() <= start || !IsSeparator(path[start]))
      return false;
    ++start;
  }

  // In an http path "%2e%2e" means "..", so pieces are decoded before they are judged.
  const bool encoded = IsURL(path) && HasEncodedFilename(CURL(path));
  bool named = false;
  while (start < path.size())
  {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end]))
      ++end;
    const std::string raw = path.substr(start, end - start);
    const std::string piece = encoded ? CURL::Decode(raw) : raw;
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    // Decoding can bring out separators that the split did not see.
    if (piece == "." || piece == ".." ||
        piece.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
      return false;
    // The folder itself, or the folder followed by separators alone, has no named piece and is not
    // inside.
    named = named || !piece.empty();
    start = end + 1;
  }
  return named;
}

std::string PathUtils::URLEncodePath(const std::string& path)
{
  return TransformPieces(path, &CURL::Encode);
}

std::string PathUtils::URLDecodePath(const std::string& path)
{
  return TransformPieces(path, &CURL::Decode);
}

std::string PathUtils::GetRealPath(const std::string& path)
{
  if (path.empty())
    return path;
  CURL url(path);
  // An archive's host is a path of its own and is tidied the same way; the recursion ends at an
  // empty host.
  url.SetHostName(GetRealPath(url.GetHostName()));
  url.SetFileName(CanonicalizePath(url.GetFileName()));
  return url.Get();
}

// Drops empty and "." pieces and lets ".." remove the piece before it: "/a/./b/../c/" becomes
// "/a/c/".
std::string PathUtils::CanonicalizePath(const std::string& path)
{
  if (path.empty())
    return path;

  const size_t slash = path.find('/');
  const size_t backslash = path.find('\\');
  // The separator that appears first decides; the other kind is then treated as part of a name.
  const char delimiter = (slash != std::string::npos &&
                          (backslash == std::string::npos || slash < backslash))
                             ? '/'
                             : '\\';

  std::vector<std::string> kept;
  for (const std::string& piece : TextUtils::Split(path, delimiter))
  {
    if (piece.empty() || piece == ".")
      continue;
    if (piece == "..")
    {
      // A ".." with nothing left to remove is dropped, whereas CanonicalizeWin32Path keeps it.
      if (!kept.empty())
        kept.pop_back();
      continue;
    }
    kept.push_back(piece);
  }

  // The leading run is kept at full length, so a network path keeps both its backslashes; a path
  // of separators alone comes back unchanged.
  const size_t leading = path.find_first_not_of(delimiter);
  std::string result(leading == std::string::npos ? path.size() : leading, delimiter);
  result += TextUtils::Join(kept, std::string(1, delimiter));
  // An empty result gets no separator, or "a/../" would turn into the root.
  if (path.back() == delimiter && !result.empty() && result.back() != delimiter)
    result += delimiter;
  return result;
}

// Example: "..\a\..\b" keeps the first "..", drops "a" at the second and gives "..\b".
std::string PathUtils::CanonicalizeWin32Path(const std::string& path)
{
  if (path.empty())
    return path;

  std::vector<std::string> kept;
  for (const std::string& piece : TextUtils::Tokenize(path, '\\'))
  {
    if (piece == ".")
      continue;
    // Leading ".." pieces point above the path's start and must survive.
    if (piece == ".." && !kept.empty() && kept.back() != "..")
    {
      kept.pop_back();
      continue;
    }
    kept.push_back(piece);
  }

  std::string result = path.front() == '\\' ? "\\" : "";
  result += TextUtils::Join(kept, "\\");
  if (path.back() == '\\' && !result.empty() && result.back() != '\\')
    result += '\\';
  return result;
}

// Turns each run of '/' and '\' into one separator. It would also shorten the "://" of a URL, so
// it suits plain paths only.
std::string PathUtils::CollapseSlashes(const std::string& path, char separator)
{
  std::string result;
  result.reserve(path.size());
  bool inRun = false;
  for (const char c : path)
  {
    if (!IsSeparator(c))
    {
      result += c;
      inRun = false;
      continue;
    }
    if (!inRun)
      result += separator;
    inRun = true;
  }
  return result;
}

// Builds the form that Unwrap takes apart: the archive's full URL becomes the host, and a password
// travels in the user name field.
CURL PathUtils::CreateArchivePath(const std::string& protocol, const CURL& archiveUrl,
                                  const std::string& pathInArchive, const std::string& password)
{
  CURL url;
  url.SetProtocol(protocol);
  if (!password.empty())
    url.SetUserName(password);
  url.SetHostName(archiveUrl.Get());

  std::string file = pathInArchive;
  TextUtils::Replace(file, '\\', '/');
  // Leading separators go, so "\dir\x" is stored as "dir/x"; a path of nothing else leaves the
  // file name empty, which means the archive's root.
  const size_t start = file.find_first_not_of('/');
  url.SetFileName(start == std::string::npos ? std::string() : file.substr(start));
  return url;
}
