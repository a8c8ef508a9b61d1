#include "filesystem/protocols/SpecialProtocol.h"

#include "core/Log.h"
#include "core/SharedSection.h"
#include "core/Util.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace
{
// A stored root or setting that leads back to a special path is translated again;
// a loop among them must end somewhere.
constexpr int MaxTranslationDepth = 16;

struct SpecialPathState
{
  CSharedCriticalSection lock;
  std::map<std::string, std::string> roots;
};

SpecialPathState& State()
{
  static SpecialPathState state;
  return state;
}

std::string Known(const std::optional<std::string>& answer, bool& known)
{
  known = answer.has_value();
  return answer.value_or(std::string());
}

// The folder a derived root stands for; `known` is false when the root is not a
// derived one or its source is not there.
bool DerivedBase(const std::string& root, const SpecialPathServices& services, std::string& base,
                 bool& known)
{
  // The return value says whether the name is a derived root at all, known whether its source
  // answered: true with known false ends the translation instead of trying the stored roots.
  known = false;
  if (root == "subtitles")
    base = Known(services.getSettingString("subtitles.custompath"), known);
  else if (root == "userdata")
    base = Known(services.getUserDataFolder(), known);
  else if (root == "database")
    base = Known(services.getDatabaseFolder(), known);
  else if (root == "thumbnails")
    base = Known(services.getThumbnailsFolder(), known);
  else if (root == "recordings" || root == "cdrips")
    base = Known(services.getSettingString("audiocds.recordingpath"), known);
  else if (root == "screenshots")
    base = Known(services.getSettingString("debug.screenshotpath"), known);
  else if (root == "musicplaylists")
    base = Known(services.getMusicPlaylistsLocation(), known);
  else if (root == "videoplaylists")
    base = Known(services.getVideoPlaylistsLocation(), known);
  else if (root == "skin")
    base = Known(services.getMediaDir(), known);
  else if (root == "logpath")
    base = Known(services.getLogFolder(), known);
  else
    return false;
  return true;
}

bool IsStoredRoot(const std::string& root)
{
  // A root set through SetPath under another name is stored, but Translate does not serve it.
  static const char* const names[] = {"vrin",    "vrinbin", "home",     "masterprofile",
                                      "profile", "temp",    "userhome", "frameworks"};
  for (const char* name : names)
  {
    if (root == name)
      return true;
  }
  return false;
}

std::string AbsoluteXdgFolder(const char* variable)
{
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] != '/')
    return "";
  return value;
}

std::string UserHomeFolder()
{
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return home;

  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with found null when the user has no entry, so both are tested. pw_dir
  // points into buffer and is copied into the returned string before that goes away.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return "";
  return found->pw_dir;
}

std::string Folder(const std::string& parent, const char* name)
{
  // An empty parent stays empty: appending to it would turn an unknown home into a relative path.
  if (parent.empty())
    return "";
  std::string folder = PathUtils::AddFileToFolder(parent, name);
  PathUtils::AddSlashAtEnd(folder);
  return folder;
}

// $XDG_x_HOME/pemtar/, else ~/<fallback>/pemtar/.
std::string XdgFolder(const char* variable, const char* fallback)
{
  std::string base = AbsoluteXdgFolder(variable);
  if (base.empty())
    base = Folder(UserHomeFolder(), fallback);
  return Folder(base, "pemtar");
}

// The shipped data beside the program: "share/pemtar" of an installation
// (bin/../share/pemtar) or of a build tree (beside the binary); else the
// program's own folder.
std::string ShippedDataFolder(const std::string& programFolder)
{
  if (programFolder.empty())
    return programFolder;
  std::filesystem::path program = std::filesystem::path(programFolder).lexically_normal();
  // The parent_path of /usr/bin/ is only /usr/bin, because the final slash leaves an empty file
  // name; dropping it first makes the next parent_path /usr and the first candidate
  // /usr/share/pemtar.
  if (!program.has_filename())
    program = program.parent_path();
  std::error_code ec;
  // A candidate counts only if it holds a system folder; with ec, a folder that cannot be examined
  // is passed over instead of throwing.
  for (const std::filesystem::path& candidate :
       {program.parent_path() / "share/pemtar", program / "share/pemtar"})
    if (std::filesystem::is_directory(candidate / "system", ec))
      return candidate.lexically_normal().string();
  return programFolder;
}

std::string InstallationFolder(const std::string& programFolder)
{
  const char* fromEnvironment = std::getenv("MIVO_HOME");
  std::string folder = (fromEnvironment != nullptr && fromEnvironment[0] != '\0')
                           ? fromEnvironment
                           : ShippedDataFolder(programFolder);
  // The path is normalised by its text alone, without resolving links: /opt/app/bin/../ becomes
  // /opt/app/. If absolute fails, the folder stays as it was.
  if (folder.find("..") != std::string::npos)
  {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(folder, ec);
    if (!ec)
      folder = absolute.lexically_normal().string();
  }
  if (!folder.empty())
    PathUtils::AddSlashAtEnd(folder);
  return folder;
}
} // namespace

void CSpecialPaths::SetPath(const std::string& root, const std::string& path)
{
  SpecialPathState& state = State();
  CExclusiveLock lock(state.lock);
  state.roots[root] = path;
}

void CSpecialPaths::SetProfilePath(const std::string& path)
{
  SetPath("profile", path);
  CLog::Log(LOGNOTICE, "special://profile/ is mapped to: %s", path.c_str());
}

void CSpecialPaths::SetVrinPath(const std::string& path)
{
  SetPath("vrin", path);
}

void CSpecialPaths::SetVrinBinPath(const std::string& path)
{
  SetPath("vrinbin", path);
}

void CSpecialPaths::SetHomePath(const std::string& path)
{
  SetPath("home", path);
}

void CSpecialPaths::SetMasterProfilePath(const std::string& path)
{
  SetPath("masterprofile", path);
}

void CSpecialPaths::SetTempPath(const std::string& path)
{
  SetPath("temp", path);
}

std::string CSpecialPaths::GetPath(const std::string& root)
{
  SpecialPathState& state = State();
  CScopedSharedLock lock(state.lock);
  // find, not operator[], which would insert a missing root while only the shared lock is held.
  const auto it = state.roots.find(root);
  return it == state.roots.end() ? std::string() : it->second;
}

std::string CSpecialPaths::TranslatePath(const std::string& path)
{
  return TranslateAgain(path, 0);
}

std::string CSpecialPaths::TranslatePathNative(const std::string& path)
{
  return TranslatePath(path);
}

std::string CSpecialPaths::TranslatePathCore(const CURL& url)
{
  return Translate(url, 0);
}

std::string CSpecialPaths::TranslateAgain(const std::string& path, int depth)
{
  const CURL url(path);
  // Other paths come back exactly as given, not rebuilt from the parsed URL.
  if (url.GetProtocol() != "special")
    return path;
  return Translate(url, depth);
}

std::string CSpecialPaths::Translate(const CURL& url, int depth)
{
  if (url.GetProtocol() != "special")
    return url.Get();
  if (depth >= MaxTranslationDepth)
    return "";

  const std::string& fileName = url.GetFileName();
  std::string root = fileName;
  std::string rest;
  const size_t slash = fileName.find('/');
  // home/addons/x splits at 4 into home and addons/x; a name without a slash is all root. With a
  // slash before index 2 the whole name is kept as root and matches none.
  if (slash != std::string::npos && slash >= 2)
  {
    root = fileName.substr(0, slash);
    rest = fileName.substr(slash + 1);
  }

  std::string result;
  std::string base;
  bool known = false;
  // The derived sources are called without our lock: they take locks of their own.
  if (DerivedBase(root, *::GetServices<SpecialPathServices>(), base, known))
  {
    if (!known)
      return "";
    result = PathUtils::AddFileToFolder(base, rest);
  }
  else if (IsStoredRoot(root))
  {
    base = GetPath(root);
    // An unset root must not leave rest behind as a relative path.
    if (base.empty())
      return "";
    result = PathUtils::AddFileToFolder(base, rest);
  }
  else
  {
    return "";
  }

  if (PathUtils::IsSpecial(result))
    return TranslateAgain(result, depth + 1);
  return CUtil::ValidatePath(result);
}

void CSpecialPaths::LogPaths()
{
  static const char* const roots[] = {"vrin", "vrinbin", "masterprofile", "home", "temp"};
  for (const char* root : roots)
    CLog::Log(LOGNOTICE, "special://%s/ is mapped to: %s", root, GetPath(root).c_str());
}

SpecialPathRoots CSpecialPaths::GetDefaultRoots(const std::string& programFolder, bool portable)
{
  // Only computes, storing nothing: with an installation of /opt/app/, portable gives
  // /opt/app/portable_data/ as home, its cache/ as temp and its userdata/ as masterProfile.
  SpecialPathRoots roots;
  roots.installation = InstallationFolder(programFolder);
  if (portable)
  {
    roots.home = Folder(roots.installation, "portable_data");
    roots.temp = Folder(roots.home, "cache");
  }
  else
  {
    roots.home = XdgFolder("XDG_DATA_HOME", ".local/share");
    roots.temp = XdgFolder("XDG_CACHE_HOME", ".cache");
  }
  roots.masterProfile = Folder(roots.home, "userdata");
  return roots;
}

SpecialPathRoots CSpecialPaths::SetDefaultRoots(const std::string& programFolder, bool portable)
{
  const SpecialPathRoots roots = GetDefaultRoots(programFolder, portable);
  // Both roots get the same installation folder; profile is not touched here and is left to
  // SetProfilePath.
  SetVrinBinPath(roots.installation);
  SetVrinPath(roots.installation);
  SetHomePath(roots.home);
  SetMasterProfilePath(roots.masterProfile);
  SetTempPath(roots.temp);
  return roots;
}
