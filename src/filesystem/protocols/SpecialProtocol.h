#pragma once

#include <string>

class CURL;

// Real folders behind the stored roots on Linux, as the start-up sets them.
//
// installation (vrin, vrinbin): $MIVO_HOME when set (made absolute when it holds ".."),
//   else the program folder the caller passes.
// home (user data):  portable: <installation>/portable_data/
//                    else $XDG_DATA_HOME/pemtar/, or ~/.local/share/pemtar/
// masterProfile:     <home>/userdata/
// temp:              portable: <home>/cache/
//                    else $XDG_CACHE_HOME/pemtar/, or ~/.cache/pemtar/
// A relative XDG_* value is ignored, as the XDG base folder rules ask. Every folder ends
// with '/'. Without $HOME and a password entry, the user folders stay empty and translate
// to no location.
struct SpecialPathRoots
{
  std::string installation;
  std::string home;
  std::string masterProfile;
  std::string temp;
};

// Turns "special://<root>/<rest>" into a real path. The stored roots live in one
// process-wide table that the start-up and the profiles manager write and every
// thread reads, so the table is guarded by a shared lock. Unknown roots, roots
// without a value and translations that keep leading back to special paths give
// the empty path; a path that is not special comes back unchanged.
class CSpecialPaths
{
public:
  CSpecialPaths() = delete;

  static void SetProfilePath(const std::string& path);
  static void SetVrinPath(const std::string& path);
  static void SetVrinBinPath(const std::string& path);
  static void SetHomePath(const std::string& path);
  static void SetMasterProfilePath(const std::string& path);
  static void SetTempPath(const std::string& path);

  // The stored value, or "" when the root has none.
  static std::string GetPath(const std::string& root);

  static std::string TranslatePath(const std::string& path);
  static std::string TranslatePathCore(const CURL& url);
  static std::string TranslatePathNative(const std::string& path);

  static void LogPaths();

  // The Linux layout above, from the environment and the given program folder.
  static SpecialPathRoots GetDefaultRoots(const std::string& programFolder, bool portable);
  // Stores those roots ("vrin", "vrinbin", "home", "masterprofile", "temp") and returns
  // them. Writing MIVO_HOME back, the log folder and creating the folders stay with the
  // application's start-up.
  static SpecialPathRoots SetDefaultRoots(const std::string& programFolder, bool portable);

private:
  static std::string Translate(const CURL& url, int depth);
  static std::string TranslateAgain(const std::string& path, int depth);
  static void SetPath(const std::string& root, const std::string& path);
};
