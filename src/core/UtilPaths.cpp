#include "core/Util.h"

#include "core/TextUtils.h"

#include <algorithm>

namespace
{
// URLs whose file part holds encoded or nested paths.
bool KeepsItsSlashes(const std::string& path)
{
  if (path.find('%') != std::string::npos)
    return true;
  static const char* const prefixes[] = {"apk:", "zip:", "rar:", "stack:", "bluray:", "multipath:"};
  return std::any_of(std::begin(prefixes), std::end(prefixes),
                     [&](const char* prefix) { return TextUtils::StartsWithNoCase(path, prefix); });
}

bool IsIllegalInName(char c, int legalType)
{
  if (c == '/' || c == '\\' || c == '?')
    return true;
  if (legalType != CUtil::LegalWin32Compat)
    return false;
  return c == ':' || c == '*' || c == '"' || c == '<' || c == '>' || c == '|';
}
} // namespace

bool CUtil::IsDOSPath(const std::string& path)
{
  if (path.size() < 2)
    return false;
  const char drive = path[0];
  if (path[1] == ':' && ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')))
    return true;
  return path[0] == '\\' && path[1] == '\\';
}

std::string CUtil::ValidatePath(const std::string& path, bool fixDoubledSlashes)
{
  const bool isURL = path.find("://") != std::string::npos;
  if (isURL && KeepsItsSlashes(path))
    return path;

  std::string result = path;
  if (IsDOSPath(result))
  {
    TextUtils::Replace(result, '/', '\\');
    if (!fixDoubledSlashes)
      return result;
    // From 1, so that the "\\" opening a UNC path stays.
    for (size_t x = 1; x + 1 < result.size(); ++x)
    {
      if (result[x] == '\\' && result[x + 1] == '\\')
        result.erase(x, 1);
    }
    return result;
  }

  if (!isURL && result.find(":\\\\") == std::string::npos)
    return result;

  TextUtils::Replace(result, '\\', '/');
  if (!fixDoubledSlashes)
    return result;
  // The slashes of "://" stay, and so does a third one right after them ("file:///").
  for (size_t x = 2; x + 1 < result.size(); ++x)
  {
    if (result[x] != '/' || result[x + 1] != '/')
      continue;
    if (result[x - 1] == ':' || (result[x - 1] == '/' && result[x - 2] == ':'))
      continue;
    result.erase(x, 1);
  }
  return result;
}

void CUtil::ToForwardSlashes(std::string& text)
{
  TextUtils::Replace(text, '\\', '/');
}

std::string CUtil::MakeLegalFileName(const std::string& name, int legalType)
{
  std::string result = name;
  for (char& c : result)
  {
    if (IsIllegalInName(c, legalType))
      c = '_';
  }
  if (legalType == LegalWin32Compat)
  {
    while (!result.empty() && (result.back() == '.' || result.back() == ' '))
      result.pop_back();
  }
  // A name taken from media must not lead to the folder itself or its parent.
  if (result == "." || result == "..")
    result.assign(result.size(), '_');
  return result;
}

bool CUtil::ShortenPath(const std::string& path, std::string& shortPath, unsigned int maxLength)
{
  if (path.empty() || path.size() <= maxLength)
    return false;

  std::string result = path;
  char delimiter;
  if (result.find('\\') != std::string::npos)
    delimiter = '\\';
  else if (result.find('/') != std::string::npos)
    delimiter = '/';
  else
    return false;

  size_t position = result.find_last_of(delimiter);
  if (position == result.size() - 1)
  {
    result.erase(position);
    position = result.find_last_of(delimiter);
  }

  // Folders next to the file name go first, leftwards.
  while (position != std::string::npos && result.size() > maxLength)
  {
    const size_t greater = result.find_last_of(delimiter, position);
    if (greater == std::string::npos || greater == 0)
      break;
    const size_t smaller = result.find_last_of(delimiter, greater - 1);
    if (smaller == std::string::npos)
      break;
    result.replace(smaller + 1, greater - smaller - 1, "..");
    position = smaller;
  }

  const std::string pair = std::string("..") + delimiter + "..";
  while (result.size() > maxLength)
  {
    if (TextUtils::Replace(result, pair, "..") == 0)
      break;
  }

  if (maxLength > 2 && result.size() > maxLength)
  {
    result.erase(maxLength - 2);
    result += "..";
  }

  shortPath = result;
  return true;
}
