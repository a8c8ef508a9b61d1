/*
 * Decides which media source a path belongs to, whether exclusion rules hide a path, and what $
 * placeholders and the playlist folders expand to. Source matching runs in stages: fixed answers
 * by protocol, then source names, then paths in one comparable form where the longest prefix wins,
 * and last the archive that holds the path. Exclusion rules are kept compiled per thread, so
 * threads share no compiled state. The playlists folder is read from the settings at each use.
 */
#include "filesystem/util/Util.h"
#include "filesystem/util/UtilServices.h"

#include "core/Log.h"
#include "core/RegExp.h"
#include "core/TextUtils.h"
#include "items/MediaSource.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string PlaylistsFolder()
{
  return ::GetServices<UtilServices>()->getSettingString("system.playlistspath");
}

// Options, user name and password gone, forward slashes, a final slash.
std::string ComparablePath(const std::string& path)
{
  CURL url(path);
  url.SetOptions("");
  std::string result = url.GetWithoutUserDetails();
  CUtil::ToForwardSlashes(result);
  // The final slash makes a prefix test stop at folder borders: "/media/film/" does not begin
  // "/media/films/", while "/media/film" would.
  if (!TextUtils::EndsWith(result, "/") && !TextUtils::EndsWith(result, "\\"))
    result += '/';
  return result;
}

// The name a source on an optical drive shows without its " (disc label)" part.
std::string NameWithoutDiscLabel(const std::string& name)
{
  const size_t bracket = name.rfind('(');
  // "DVD (MOVIE)" has its bracket at 4 and gives "DVD". At 0 the subtraction below would wrap
  // around, and at 1 the name would come out empty, so both keep the whole name.
  if (bracket == std::string::npos || bracket <= 1)
    return name;
  return name.substr(0, bracket - 1);
}

std::string MultiPathOf(const std::vector<std::string>& paths)
{
  std::string result = "multipath://";
  // Encoding hides the slashes inside a path, so that the slashes left in the result separate one
  // path from the next.
  for (const std::string& path : paths)
    result += CURL::Encode(path) + "/";
  return result;
}

// Joins the folder for one kind with the shared "mixed" folder, so a listing of the result covers
// both.
std::string PlaylistsPath(const char* kind)
{
  const std::string folder = PlaylistsFolder();
  return MultiPathOf(
      {PathUtils::AddFileToFolder(folder, kind), PathUtils::AddFileToFolder(folder, "mixed")});
}
} // namespace

namespace
{
// The exclusion rules compiled once for as long as a thread keeps asking with
// the same ones: a scan asks about each folder and file with the same few.
struct CompiledExcludes
{
  std::vector<std::string> rules;
  // Runs parallel to rules: the entry at index i belongs to the rule at index i.
  std::vector<std::unique_ptr<CRegExp>> expressions; // null where a rule does not compile
};

// The reference points to this thread's single cache, which a later call with other rules
// overwrites.
CompiledExcludes& ExcludesFor(const std::vector<std::string>& regexps)
{
  thread_local CompiledExcludes compiled;
  // The size check catches a build cut short by an exception: rules would then already equal
  // regexps while expressions is still too short.
  if (compiled.rules != regexps || compiled.expressions.size() != regexps.size())
  {
    compiled.rules = regexps;
    compiled.expressions.clear();
    for (const std::string& rule : regexps)
    {
      auto expression = std::make_unique<CRegExp>(true, CRegExp::Utf8Mode::Auto);
      // Matched against every folder and file of a scan: worth compiling
      // to machine code where the library can.
      if (!expression->RegComp(rule, CRegExp::StudyMode::StudyJit))
        expression.reset();
      compiled.expressions.push_back(std::move(expression));
    }
  }
  return compiled;
}
} // namespace

// The rules are tried in order and the first match ends the search. A rule that does not compile
// is logged and passed over, so it excludes nothing and the rules after it still count.
bool CUtil::ExcludeFileOrFolder(const std::string& path, const std::vector<std::string>& regexps)
{
  if (path.empty() || regexps.empty())
    return false;

  CompiledExcludes& compiled = ExcludesFor(regexps);
  for (size_t i = 0; i < compiled.rules.size(); ++i)
  {
    const std::string& rule = compiled.rules[i];
    CRegExp* expression = compiled.expressions[i].get();
    if (expression == nullptr)
    {
      CLog::Log(LOGERROR, "%s: Invalid exclude RegExp:'%s'", "CUtil::ExcludeFileOrFolder",
                rule.c_str());
      continue;
    }
    if (expression->RegFind(path) >= 0)
    {
      CLog::Log(LOGDEBUG, "%s: File '%s' excluded. (Matches exclude rule RegExp:'%s')",
                "CUtil::ExcludeFileOrFolder", CURL::GetRedacted(path).c_str(), rule.c_str());
      return true;
    }
  }
  return false;
}

// Answers an index into sources, or -1 for no match; skin and plugin paths get a fixed 1 without a
// look at sources.
int CUtil::GetMatchingSource(const std::string& path, const std::vector<CMediaSource>& sources,
                             bool& isSourceName)
{
  if (path.empty())
    return -1;
  // Skin files are always reachable, whatever the sources.
  if (TextUtils::StartsWith(path, "special://skin/"))
    return 1;

  const CURL checkURL(path);
  std::string strPath = path;
  if (checkURL.IsProtocol("stack"))
    strPath.erase(0, 8);
  if (checkURL.IsProtocol("shout"))
    strPath = checkURL.GetHostName();
  if (checkURL.IsProtocol("plugin"))
    return 1;
  if (checkURL.IsProtocol("multipath"))
  {
    strPath = ::GetServices<PathServices>()->getFirstMultiPath(path);
  }

  // The returns above leave the caller's value as it was; from here on it is defined.
  isSourceName = false;

  for (size_t i = 0; i < sources.size(); ++i)
  {
    const CMediaSource& source = sources[i];
    std::string name = source.name;
    if (PathUtils::IsOnDVD(source.path))
    {
      // Two optical paths match without comparing names or discs: the first source on an optical
      // drive wins.
      if (PathUtils::IsOnDVD(strPath))
        return static_cast<int>(i);
      name = NameWithoutDiscLabel(name);
    }
    if (TextUtils::EqualsNoCase(strPath, name))
    {
      isSourceName = true;
      return static_cast<int>(i);
    }
  }

  const std::string dest = ComparablePath(strPath);
  int best = -1;
  // The longest share wins whatever the source order: for "/media/films/a.mkv", "/media/films/"
  // with 13 characters beats "/media/" with 7. On equal lengths the earlier source stays.
  size_t bestLength = 0;
  for (size_t i = 0; i < sources.size(); ++i)
  {
    const CMediaSource& source = sources[i];
    // Here strPath was cut down to the host name above, so a shout source is compared by host
    // alone.
    if (source.path.compare(0, 8, "shout://") == 0 && strPath == CURL(source.path).GetHostName())
      return static_cast<int>(i);

    std::vector<std::string> candidates = source.paths;
    candidates.insert(candidates.begin(), source.path);
    for (const std::string& candidate : candidates)
    {
      const std::string share = ComparablePath(candidate);
      const size_t length = share.size();
      if (length > dest.size() || length <= bestLength ||
          !TextUtils::StartsWithNoCase(dest, share.c_str()))
        continue;
      if (length == dest.size())
      {
        // True when the source lists entries in paths besides its main path.
        isSourceName = candidates.size() > 1;
        return static_cast<int>(i);
      }
      best = static_cast<int>(i);
      bestLength = length;
    }
  }
  if (best >= 0)
    return best;

  // A file inside an archive belongs to the source of the archive itself.
  if (TextUtils::StartsWithNoCase(strPath, "rar://") ||
      TextUtils::StartsWithNoCase(strPath, "zip://"))
  {
    isSourceName = false;
    bool archiveIsSourceName = false;
    // The host name of an archive URL is the path of the archive, so nested archives are unwrapped
    // one level per call. The inner flag is dropped and the caller sees false.
    return GetMatchingSource(checkURL.GetHostName(), sources, archiveIsSourceName);
  }

  CLog::Log(LOGDEBUG, "CUtil::GetMatchingSource: no matching source found for [%s]",
            CURL::GetRedacted(path).c_str());
  return -1;
}

std::string CUtil::TranslateSourcePlaceholder(const std::string& path)
{
  if (path.empty() || path[0] != '$')
    return path;

  static const struct
  {
    const char* placeholder;
    const char* replacement;
  } placeholders[] = {
      {"$home", "special://home/"},
      {"$subtitles", "special://subtitles/"},
      {"$userdata", "special://userdata/"},
      {"$database", "special://database/"},
      {"$thumbnails", "special://thumbnails/"},
      {"$recordings", "special://recordings/"},
      {"$screenshots", "special://screenshots/"},
      {"$musicplaylists", "special://musicplaylists/"},
      {"$videoplaylists", "special://videoplaylists/"},
      {"$cdrips", "special://cdrips/"},
      {"$playlists", nullptr}, // the playlists folder of the settings
  };
  // No placeholder here begins another, so their order is free. A new "$homevideos" would have to
  // stand before "$home", which would otherwise take it with "videos" as the rest.
  for (const auto& entry : placeholders)
  {
    if (!TextUtils::StartsWithNoCase(path, entry.placeholder))
      continue;
    const std::string base = entry.replacement != nullptr ? entry.replacement : PlaylistsFolder();
    return PathUtils::AddFileToFolder(base, path.substr(std::strlen(entry.placeholder)));
  }
  return path;
}

std::string CUtil::MusicPlaylistsPath()
{
  return PlaylistsPath("music");
}

std::string CUtil::VideoPlaylistsPath()
{
  return PlaylistsPath("video");
}
