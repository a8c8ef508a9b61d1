#pragma once

// Small shared steps of the scanner's files.

#include "core/DateTime.h"
#include "core/MD5.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/protocols/StackDirectory.h"
#include "filesystem/util/Util.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "jobs/ProgressJob.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "video/VideoInfoTag.h"
#include "video/scanner/VideoInfoScanner.h"
#include "video/scanner/VideoScraperServices.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace VIDEO::detail
{

inline std::string Redacted(const std::string& path)
{
  return CURL::GetRedacted(path);
}

inline std::string Localized(uint32_t id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

inline std::string Formatted(uint32_t id, const std::string& argument)
{
  std::string format = Localized(id);
  const size_t at = format.find("%s");
  if (at != std::string::npos)
    format.replace(at, 2, argument);
  return format;
}

inline void AppendInt64(CMD5& md5, int64_t value)
{
  unsigned char bytes[8];
  const auto bits = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  md5.Append(bytes, sizeof(bytes));
}

// Days from 1601-01-01 to the civil date (proleptic Gregorian).
inline int64_t DaysSince1601(int64_t year, int64_t month, int64_t day)
{
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days1970 = era * 146097 + doe - 719468;
  return days1970 + 134774;
}

// The date-time record's count of 100-ns intervals since 1601; 0 when unset.
inline int64_t FileTimeCount(const CDateTime& time)
{
  SystemTime st;
  if (!time.IsValid() || !time.GetAsSystemTime(st))
    return 0;
  const int64_t days = DaysSince1601(st.wYear, st.wMonth, st.wDay);
  const int64_t ms = ((days * 24 + st.wHour) * 60 + st.wMinute) * 60000 + st.wSecond * 1000 +
                     st.wMilliseconds;
  return ms * 10000;
}

// The folder's time for the fast hashes: modification, else status change.
inline int64_t FolderTime(const std::string& path, bool& ok)
{
  struct stat status
  {};
  ok = XFILE::CFile::Stat(path, &status) == 0;
  if (!ok)
    return 0;
  const int64_t time = status.st_mtime != 0 ? status.st_mtime : status.st_ctime;
  ok = time != 0;
  return time;
}

inline std::string Joined(const std::vector<std::string>& excludes)
{
  return TextUtils::Join(excludes, "|");
}

inline std::string WithoutSlash(std::string path)
{
  PathUtils::RemoveSlashAtEnd(path);
  return path;
}

// The folder that holds a DVD or Blu-ray structure's metadata: the parent of
// its VIDEO_TS or BDMV folder.
inline std::string LocalMetadataPath(const CFileItem& item)
{
  if (item.m_bIsFolder)
    return item.GetPath();
  std::string folder = PathUtils::GetDirectory(item.GetPath());
  const std::string last = PathUtils::GetFileName(WithoutSlash(folder));
  if (TextUtils::EqualsNoCase(last, "VIDEO_TS") || TextUtils::EqualsNoCase(last, "BDMV"))
  {
    folder = PathUtils::GetParentPath(folder);
    PathUtils::AddSlashAtEnd(folder);
  }
  return folder;
}

inline std::string BaseMoviePath(const CFileItem& item, bool useFolderNames)
{
  if (item.IsOpticalMediaFile())
    return LocalMetadataPath(item);
  if (useFolderNames && !item.m_bIsFolder)
    return PathUtils::GetDirectory(item.GetPath());
  return item.GetPath();
}

inline std::string LookupTitle(const CFileItem& item, bool useFolderNames)
{
  if (item.IsLabelPreformatted() && !item.GetLabel().empty())
    return item.GetLabel();
  std::string base = BaseMoviePath(item, useFolderNames);
  const bool folder = item.m_bIsFolder || base != item.GetPath();
  // A stack's own path ends in its last part: the film goes by its title.
  if (!folder && PathUtils::IsStack(base))
  {
    const std::string title = XFILE::CStackDirectory::GetStackedTitlePath(base);
    base = title.empty() ? XFILE::CStackDirectory::GetFirstStackedFile(base) : title;
  }
  std::string name = PathUtils::GetFileName(WithoutSlash(base));
  if (!folder)
    PathUtils::RemoveExtension(name);
  return CURL::Decode(name);
}

// A scraper without a search of its own finds nothing to search for: the
// item is named from what lies beside it instead.
inline bool ReadsOnlyLocal(ADDON::CScraper& scraper)
{
  return GetServices<VideoScraperServices>()->readsOnlyLocal(scraper);
}

// The title and year the clean-string and date-time rules read from the
// item's name (its folder's, with folder names); the tag is reset first.
inline void NameFromFile(CFileItem& item, bool useFolderNames)
{
  std::string title;
  std::string titleAndYear;
  std::string year;
  CUtil::CleanString(LookupTitle(item, useFolderNames), title, titleAndYear, year, false, true);
  CVideoInfoTag& tag = *item.GetVideoInfoTag();
  tag.Reset();
  tag.SetTitle(title);
  if (!year.empty())
    tag.m_iYear = std::atoi(year.c_str());
}

inline const char* NfoWord(NfoResult result)
{
  switch (result)
  {
    case NfoFull:
      return "Full";
    case NfoUrl:
      return "URL";
    case NfoCombined:
      return "Mixed";
    case NfoNone:
      return "";
    default:
      return "malformed";
  }
}

inline ScraperContent ContentOf(const ADDON::ScraperPtr& scraper)
{
  if (scraper == nullptr)
    return ScraperContentNone;
  return static_cast<ScraperContent>(GetServices<VideoScraperServices>()->scraperContent(*scraper));
}

inline std::string NameOf(const ADDON::ScraperPtr& scraper)
{
  return scraper != nullptr ? GetServices<VideoScraperServices>()->scraperName(*scraper)
                            : std::string();
}

inline ADDON::ScraperPtr ScraperOf(const PathScraperPtr& assignment)
{
  if (assignment == nullptr)
    return nullptr;
  return GetServices<VideoScraperServices>()->scraperFor(*assignment);
}

} // namespace VIDEO::detail
