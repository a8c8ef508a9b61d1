#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CURL;

// Taking paths and URLs apart, classifying and joining them. A path is a URL
// when it contains "://"; a DOS path ("C:..." or "\\\\...") uses '\\', every
// other path '/'; extensions include their dot; extension lists are
// lower-case and '|'-separated. Stateless apart from PathServices (paths/PathServices.h), and
// safe on every thread.
class PathUtils
{
public:
  // Names and parts.
  static std::string GetFileName(const std::string& path);
  static std::string GetFileName(const CURL& url);
  static std::string GetExtension(const std::string& path);
  static std::string GetExtension(const CURL& url);
  static bool HasExtension(const std::string& path);
  static bool HasExtension(const std::string& path, const std::string& extensions);
  // Only extensions of known media and program files are removed ("Movie.2016" stays).
  static void RemoveExtension(std::string& path);
  static std::string ReplaceExtension(const std::string& path, const std::string& newExtension);
  // Keeps a "|" tail of protocol options.
  static std::string GetDirectory(const std::string& path);
  static void Split(const std::string& fullPath, std::string& path, std::string& fileName);
  static std::vector<std::string> SplitPath(const std::string& path);
  static std::string GetBasePath(const std::string& path);
  static bool GetParentPath(const std::string& path, std::string& parent);
  static std::string GetParentPath(const std::string& path);
  static void GetCommonPath(std::string& parent, const std::string& path);

  // Slashes and comparing.
  static bool HasSlashAtEnd(const std::string& path, bool checkURL = false);
  static void AddSlashAtEnd(std::string& path);
  static void RemoveSlashAtEnd(std::string& path);
  static bool CompareWithoutSlashAtEnd(const std::string& path1, const std::string& path2);
  static bool PathEquals(std::string path1, std::string path2, bool ignoreTrailingSlash = false,
                         bool ignoreURLOptions = false);
  static bool IsInPath(const std::string& path, const std::string& basePath);

  // Classification.
  static bool IsProtocol(const std::string& path, const std::string& protocol);
  static bool IsDOSPath(const std::string& path);
  static bool IsStack(const std::string& path);
  static bool IsMultiPath(const std::string& path);
  static bool IsSpecial(const std::string& path);
  static bool IsCDDA(const std::string& path);
  static bool IsISO9660(const std::string& path);
  static bool IsUDP(const std::string& path);
  static bool IsTCP(const std::string& path);
  static bool IsUPnP(const std::string& path);
  static bool IsMusicDb(const std::string& path);
  static bool IsVideoDb(const std::string& path);
  static bool IsBluray(const std::string& path);
  static bool IsAndroidApp(const std::string& path);
  static bool IsPVRChannel(const std::string& path);
  static bool IsPVRGuideItem(const std::string& path);
  static bool IsSmb(const std::string& path);
  static bool IsFTP(const std::string& path);
  static bool IsHTTP(const std::string& path);
  static bool IsDAV(const std::string& path);
  static bool IsNfs(const std::string& path);
  static bool IsHD(const std::string& path);
  static bool IsPlugin(const std::string& path);
  static bool IsScript(const std::string& path);
  static bool IsLibraryFolder(const std::string& path);
  static bool IsLibraryContent(const std::string& path);
  static bool IsInZIP(const std::string& path);
  static bool IsInRAR(const std::string& path);
  static bool IsInAPK(const std::string& path);
  static bool IsInArchive(const std::string& path);
  static bool IsZIP(const std::string& path);
  static bool IsAPK(const std::string& path);
  static bool IsArchive(const std::string& path);
  static bool IsRAR(const std::string& path);
  static bool IsLiveTV(const std::string& path);
  static bool IsPVRRecording(const std::string& path);
  static bool IsOnDVD(const std::string& path);
  static bool IsDVD(const std::string& path);
  static bool IsRemote(const std::string& path);
  static bool IsOnLAN(const std::string& path);
  static bool IsInternetStream(const CURL& url, bool strict = false);
  static bool IsInternetStream(const std::string& path, bool strict = false);
  // Such URLs keep their file names URL-encoded.
  static bool HasEncodedFilename(const CURL& url);
  // With privateRanges, hosts in the private IPv4 ranges count as on the LAN
  // even when no connected interface shares their subnet.
  static bool IsHostOnLAN(const std::string& host, bool privateRanges);
  // address in host byte order; network and mask as dotted text.
  static bool IsAddressInSubnet(uint32_t address, const std::string& network,
                                const std::string& mask);

  // Joining and rewriting.
  static std::string AddFileToFolder(const std::string& folder, const std::string& file);
  static std::string ChangeBasePath(const std::string& fromPath, const std::string& fromFile,
                                    const std::string& toPath, bool addPath = true);
  static std::string SubstitutePath(const std::string& path, bool reverse = false);
  // True when a rule applies to path; substituted then holds its new path
  // (which may read as the old one). Spares the copy of a path no rule
  // touches.
  static bool TrySubstitutePath(const std::string& path, std::string& substituted,
                                bool reverse = false);
  static CURL SubstitutePath(const CURL& url);
  // True when path lies inside folder, also once its pieces past folder are
  // decoded as its protocol decodes them: none is "." or "..", none holds a
  // separator. Targets built from outside names (archive members, remote
  // listings, scraper data) are checked here before anything is written.
  static bool IsInsideFolder(const std::string& path, const std::string& folder);
  // True when a relative name from outside (an archive member, a name in a
  // descriptor or a skin file) cannot lead out of the folder it is joined
  // to: no root, drive letter or URL, and no ".." piece between '/' or '\\'.
  // The empty name stays.
  static bool IsContainedRelativePath(const std::string& name);
  static std::string URLEncodePath(const std::string& path);
  static std::string URLDecodePath(const std::string& path);
  static std::string GetRealPath(const std::string& path);
  static std::string CanonicalizePath(const std::string& path);
  static std::string CanonicalizeWin32Path(const std::string& path);
  static std::string CollapseSlashes(const std::string& path, char separator);
  static CURL CreateArchivePath(const std::string& protocol, const CURL& archiveUrl,
                                const std::string& pathInArchive, const std::string& password = "");

private:
  static bool IsURL(const std::string& path);
  static bool IsSeparator(char c) { return c == '/' || c == '\\'; }
  // The path a wrapper stands for: a stack's first member, a special path's
  // real path, an archive URL's host. False when the path wraps nothing or the
  // wrapped path could not be had (it is then tested as it stands).
  static bool Unwrap(const std::string& path, std::string& inner);
  static bool UnwrapStack(const std::string& path, std::string& inner);
  static bool UnwrapSpecial(const std::string& path, std::string& inner);
  static bool UnwrapArchiveHost(const CURL& url, const std::string& path, std::string& inner);
};
