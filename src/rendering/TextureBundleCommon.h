#pragma once

// What the ".tpk" bundle and the legacy ".xpr" one share: where the skin's
// (or its theme's) bundle lies, how names inside it are written, and when
// the file last changed. Private to the two bundle readers.

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "paths/PathUtils.h"
#include "rendering/TextureBundleServices.h"
#include "rendering/TextureBundleTPK.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/stat.h>

namespace TextureBundleCommon
{

// Trimmed, lower case, with separator as the only folder separator.
inline std::string Normalize(const std::string& name, char separator)
{
  std::string normalized = name;
  TextUtils::Trim(normalized);
  TextUtils::ToLower(normalized);
  TextUtils::Replace(normalized, separator == '/' ? '\\' : '/', separator);
  return normalized;
}

// The path rather than an open handle: a bundle replaced by a rename keeps
// the old file open, and its time would never change. 0 when it cannot be read.
inline time_t FileTime(const std::string& path)
{
  struct stat info
  {};
  if (path.empty() || stat(path.c_str(), &info) != 0)
    return 0;
  return info.st_mtime;
}

// An LZO1X stream yields at most 255 bytes per input byte (plus its tail), so
// a larger unpacked size cannot be genuine and is not worth allocating.
inline bool UnpackedSizePlausible(uint64_t packedSize, uint64_t unpackedSize)
{
  return unpackedSize / 256 <= packedSize + 16;
}

// Sets nativePath to the bundle file (extension ".tpk" or ".xpr") in the
// skin's media folder: "Textures" or, for a theme bundle, the theme's name.
// False, nativePath untouched, when there is no media folder, no theme
// (or the default one), or a theme value that would leave the folder.
inline bool FindBundlePath(bool themeBundle, const std::string& extension, const char* owner,
                           std::string& nativePath)
{
  const std::string mediaDir = GetServices<SpecialPathServices>()->getMediaDir().value_or("");
  if (mediaDir.empty())
    return false;

  std::string path;
  if (themeBundle)
  {
    const std::string theme = GetServices<TextureBundleServices>()->getSkinTheme();
    if (theme.empty() || TextUtils::EqualsNoCase(theme, "SKINDEFAULT"))
      return false;
    if (!CTextureBundleTPK::IsSafeThemeName(theme))
    {
      CLog::Log(LOGWARNING, "%s - refusing skin theme %s", owner, theme.c_str());
      return false;
    }
    path = PathUtils::AddFileToFolder(PathUtils::AddFileToFolder(mediaDir, "media"),
                                      PathUtils::ReplaceExtension(theme, extension));
  }
  else
    path = PathUtils::AddFileToFolder(mediaDir, "media/Textures" + extension);

  nativePath = CSpecialPaths::TranslatePathNative(path);
  return true;
}

} // namespace TextureBundleCommon
