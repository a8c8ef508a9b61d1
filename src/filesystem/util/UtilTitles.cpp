#include "filesystem/util/Util.h"
#include "filesystem/util/UtilServices.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/RegExp.h"
#include "core/TextUtils.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/IDirectory.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <memory>

namespace
{
bool IsSlash(char c)
{
  return c == '/' || c == '\\';
}

bool ShowExtensions()
{
  return ::GetServices<UtilServices>()->getSettingBool("filelists.showextensions");
}

// The feed's own title, "" when the RSS directory is not there or cannot list the URL.
std::string RssTitle(const CURL& url)
{
  std::unique_ptr<XFILE::IDirectory> directory(
      XFILE::CDirectoryFactory::CreateImplementation(XFILE::DirectoryImplementation::RSS));
  if (!directory)
    return "";
  CFileItemList items;
  if (!directory->GetDirectory(url, items))
    return "";
  return items.GetTitle();
}

// Leading dots (hidden files) stay; other dots become blanks only in names without one.
void CleanCharacters(std::string& text)
{
  const bool hasBlank = text.find(' ') != std::string::npos;
  bool onlyDots = true;
  for (char& c : text)
  {
    if (c != '.')
      onlyDots = false;
    if (c == '_' || (c == '.' && !hasBlank && !onlyDots))
      c = ' ';
  }
}

// The name as shown: without a known extension when extensions are hidden,
// decoded otherwise.
std::string ShownName(std::string title, bool isFolder)
{
  if (!ShowExtensions() && !isFolder)
  {
    PathUtils::RemoveExtension(title);
    return title;
  }
  return CURL::Decode(title);
}
} // namespace

std::string CUtil::GetTitleFromPath(const std::string& path, bool isFolder)
{
  // A path without a protocol names none of the sources below: its name is
  // taken without parsing it as a URL.
  if (path.find("://") == std::string::npos)
  {
    // The name between the last separator and those at the end, cut out of
    // the path once.
    size_t end = path.size();
    while (end > 0 && IsSlash(path[end - 1]))
      --end;
    size_t start = end;
    while (start > 0 && !IsSlash(path[start - 1]))
      --start;
    return ShownName(path.substr(start, end - start), isFolder);
  }
  return GetTitleFromPath(CURL(path), isFolder);
}

std::string CUtil::GetTitleFromPath(const CURL& url, bool isFolder)
{
  std::string path = url.Get();
  PathUtils::RemoveSlashAtEnd(path);
  std::string title = PathUtils::GetFileName(path);

  if (url.IsProtocol("upnp"))
  {
    if (const auto friendlyName = ::GetServices<UtilServices>()->getUPnPFriendlyName(url))
      title = *friendlyName;
  }

  if (url.IsProtocol("rss"))
  {
    const std::string feedTitle = RssTitle(url);
    if (!feedTitle.empty())
      return feedTitle;
  }
  else if (url.IsProtocol("shout"))
  {
    const std::string text = url.Get();
    const size_t equals = text.find('=');
    title = ::GetServices<LocalizedStringServices>()->getLocalizedString(260);
    if (equals != std::string::npos)
      title += " - " + text.substr(equals + 1);
  }
  else if (url.IsProtocol("smb") && title.empty())
  {
    title = url.GetHostName().empty()
                ? ::GetServices<LocalizedStringServices>()->getLocalizedString(20171)
                : url.GetHostName();
  }
  else if (url.IsProtocol("sap") && title.empty())
  {
    title = "SAP Streams";
  }
  else if (url.IsProtocol("sources"))
  {
    title = ::GetServices<LocalizedStringServices>()->getLocalizedString(744);
  }
  else if (TextUtils::StartsWith(path, "special://musicplaylists") ||
           TextUtils::StartsWith(path, "special://videoplaylists"))
  {
    title = ::GetServices<LocalizedStringServices>()->getLocalizedString(136);
  }
  else if (url.HasArchiveHost() && title.empty())
  {
    title = PathUtils::GetFileName(url.GetHostName());
  }

  return ShownName(title, isFolder);
}

void CUtil::CleanString(const std::string& fileName, std::string& title, std::string& titleAndYear,
                        std::string& year, bool removeExtension, bool cleanChars)
{
  titleAndYear = fileName;
  if (fileName == "..")
    return;

  const VideoCleanExpressions expressions =
      ::GetServices<UtilServices>()->getVideoCleanExpressions();
  CRegExp yearExpression(false, CRegExp::Utf8Mode::Auto);
  CRegExp tagExpression(true, CRegExp::Utf8Mode::Auto);

  if (!yearExpression.RegComp(expressions.dateTime))
  {
    CLog::Log(LOGERROR, "%s: Invalid datetime clean RegExp:'%s'", "CUtil::CleanString",
              expressions.dateTime.c_str());
  }
  else if (yearExpression.RegFind(titleAndYear) >= 0)
  {
    titleAndYear = yearExpression.GetMatch(1);
    year = yearExpression.GetMatch(2);
  }

  PathUtils::RemoveExtension(titleAndYear);

  for (const std::string& expression : expressions.strings)
  {
    if (!tagExpression.RegComp(expression))
    {
      CLog::Log(LOGERROR, "%s: Invalid string clean RegExp:'%s'", "CUtil::CleanString",
                expression.c_str());
      continue;
    }
    const int position = tagExpression.RegFind(titleAndYear);
    if (position > 0)
      titleAndYear.erase(static_cast<size_t>(position));
  }

  if (cleanChars)
    CleanCharacters(titleAndYear);
  TextUtils::Trim(titleAndYear);

  title = titleAndYear;
  if (!year.empty())
    titleAndYear = title + " (" + year + ")";

  if (!removeExtension)
    titleAndYear += PathUtils::GetExtension(fileName);
}
