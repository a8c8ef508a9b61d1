/*
 * Answers yes-or-no questions about a path: its protocol, whether it lies in an archive, on a
 * disc, on the local network or on the internet. Many tests come down to IsProtocol, which
 * compares the start of the text and parses nothing. Tests that care where the data really lies
 * first peel off wrappers and then call themselves on the inner path; this ends because a wrapper
 * that yields nothing, or itself, is not followed. What the text alone can't tell, such as stack
 * members, drives and host addresses, comes from the PathServices slots.
 */
#include "paths/PathUtils.h"

#include "core/TextUtils.h"
#include "core/Util.h"
#include "paths/PathServices.h"
#include "paths/URL.h"

#include <arpa/inet.h>

#include <initializer_list>

namespace
{
bool IsOpticalDrive(const std::string& drive)
{
  return GetServices<PathServices>()->isOpticalDrive(drive);
}

// Compares exactly, case included, so both the value and the listed names must be lower-case to
// meet.
bool IsOneOf(const std::string& value, std::initializer_list<const char*> names)
{
  for (const char* name : names)
  {
    if (value == name)
      return true;
  }
  return false;
}
} // namespace

// Takes the first member only, so a stack is judged by its first part. inner is overwritten even
// when a stack gives no usable member; read it only after true.
bool PathUtils::UnwrapStack(const std::string& path, std::string& inner)
{
  if (!IsStack(path))
    return false;
  inner = GetServices<PathServices>()->getFirstStackedFile(path);
  return !inner.empty() && inner != path;
}

bool PathUtils::UnwrapSpecial(const std::string& path, std::string& inner)
{
  if (!IsProtocol(path, "special"))
    return false;
  inner = GetServices<PathServices>()->translatePath(path);
  // An unknown root comes back untranslated; testing it again would not end.
  return !inner.empty() && !IsProtocol(inner, "special");
}

bool PathUtils::Unwrap(const std::string& path, std::string& inner)
{
  if (UnwrapStack(path, inner) || UnwrapSpecial(path, inner))
    return true;
  if (!IsURL(path))
    return false;
  const CURL url(path);
  if (!url.HasArchiveHost())
    return false;
  inner = url.GetHostName();
  return !inner.empty() && inner != path;
}

bool PathUtils::IsProtocol(const std::string& path, const std::string& protocol)
{
  const size_t length = protocol.size();
  return path.size() >= length + 3 && path.compare(length, 3, "://") == 0 &&
         TextUtils::EqualsNoCase(path.substr(0, length), protocol);
}

bool PathUtils::IsDOSPath(const std::string& path)
{
  return CUtil::IsDOSPath(path);
}

bool PathUtils::IsStack(const std::string& path)
{
  return IsProtocol(path, "stack");
}

bool PathUtils::IsMultiPath(const std::string& path)
{
  return IsProtocol(path, "multipath");
}

bool PathUtils::IsSpecial(const std::string& path)
{
  std::string inner;
  // Only stacks are peeled here: Unwrap would translate the special path and so remove the very
  // protocol being asked for.
  if (UnwrapStack(path, inner))
    return IsSpecial(inner);
  return IsProtocol(path, "special");
}

bool PathUtils::IsCDDA(const std::string& path)
{
  return IsProtocol(path, "cdda");
}

bool PathUtils::IsISO9660(const std::string& path)
{
  return IsProtocol(path, "iso9660");
}

bool PathUtils::IsUDP(const std::string& path)
{
  std::string inner;
  if (UnwrapStack(path, inner))
    return IsUDP(inner);
  return IsProtocol(path, "udp");
}

bool PathUtils::IsTCP(const std::string& path)
{
  std::string inner;
  if (UnwrapStack(path, inner))
    return IsTCP(inner);
  return IsProtocol(path, "tcp");
}

bool PathUtils::IsUPnP(const std::string& path)
{
  return IsProtocol(path, "upnp");
}

bool PathUtils::IsMusicDb(const std::string& path)
{
  return IsProtocol(path, "musicdb");
}

bool PathUtils::IsVideoDb(const std::string& path)
{
  return IsProtocol(path, "videodb");
}

bool PathUtils::IsBluray(const std::string& path)
{
  return IsProtocol(path, "bluray");
}

bool PathUtils::IsAndroidApp(const std::string& path)
{
  return IsProtocol(path, "androidapp");
}

bool PathUtils::IsPVRChannel(const std::string& path)
{
  std::string inner;
  if (UnwrapStack(path, inner))
    return IsPVRChannel(inner);
  // A prefix test, so the channel root and everything below it match alike.
  return TextUtils::StartsWithNoCase(path, "pvr://channels");
}

bool PathUtils::IsPVRGuideItem(const std::string& path)
{
  std::string inner;
  if (UnwrapStack(path, inner))
    return IsPVRGuideItem(inner);
  return TextUtils::StartsWithNoCase(path, "pvr://guide");
}

bool PathUtils::IsSmb(const std::string& path)
{
  std::string inner;
  if (Unwrap(path, inner))
    return IsSmb(inner);
  return IsProtocol(path, "smb");
}

bool PathUtils::IsFTP(const std::string& path)
{
  std::string inner;
  if (Unwrap(path, inner))
    return IsFTP(inner);
  return IsProtocol(path, "ftp") || IsProtocol(path, "ftps");
}

bool PathUtils::IsHTTP(const std::string& path)
{
  std::string inner;
  if (Unwrap(path, inner))
    return IsHTTP(inner);
  return IsProtocol(path, "http") || IsProtocol(path, "https");
}

bool PathUtils::IsDAV(const std::string& path)
{
  std::string inner;
  if (Unwrap(path, inner))
    return IsDAV(inner);
  return IsProtocol(path, "dav") || IsProtocol(path, "davs");
}

bool PathUtils::IsNfs(const std::string& path)
{
  std::string inner;
  if (Unwrap(path, inner))
    return IsNfs(inner);
  return IsProtocol(path, "nfs");
}

// True for paths without a protocol and for "file" URLs, once stack, special and archive layers
// are gone. A special path with an unknown root stays wrapped and therefore answers no.
bool PathUtils::IsHD(const std::string& path)
{
  std::string inner;
  if (Unwrap(path, inner))
    return IsHD(inner);
  const CURL url(path);
  return url.GetProtocol().empty() || url.IsProtocol("file");
}

bool PathUtils::IsPlugin(const std::string& path)
{
  // IsURL spares plain paths the cost of parsing a CURL.
  return IsURL(path) && CURL(path).IsProtocol("plugin");
}

bool PathUtils::IsScript(const std::string& path)
{
  return IsURL(path) && CURL(path).IsProtocol("script");
}

bool PathUtils::IsLibraryFolder(const std::string& path)
{
  return IsURL(path) && CURL(path).IsProtocol("library");
}

bool PathUtils::IsLibraryContent(const std::string& path)
{
  // The ending is tested on the whole text, so a URL with options behind ".xsp" does not match by
  // it.
  return IsProtocol(path, "library") || IsProtocol(path, "videodb") ||
         IsProtocol(path, "musicdb") || TextUtils::EndsWith(path, ".xsp");
}

bool PathUtils::IsInZIP(const std::string& path)
{
  if (!IsURL(path))
    return false;
  const CURL url(path);
  // The archive's root has no file name and does not count as being inside; IsInRAR and IsInAPK
  // keep the same rule.
  return url.IsProtocol("zip") && !url.GetFileName().empty();
}

bool PathUtils::IsInRAR(const std::string& path)
{
  if (!IsURL(path))
    return false;
  const CURL url(path);
  return url.IsProtocol("rar") && !url.GetFileName().empty();
}

bool PathUtils::IsInAPK(const std::string& path)
{
  if (!IsURL(path))
    return false;
  const CURL url(path);
  return url.IsProtocol("apk") && !url.GetFileName().empty();
}

bool PathUtils::IsInArchive(const std::string& path)
{
  return IsInZIP(path) || IsInRAR(path) || IsInAPK(path);
}

// Asks about the file's own extension, while IsInZIP asks about the protocol: an entry "a.txt" of
// a zip is in a ZIP but is not one.
bool PathUtils::IsZIP(const std::string& path)
{
  return HasExtension(path, ".zip|.cbz");
}

bool PathUtils::IsAPK(const std::string& path)
{
  return HasExtension(path, ".apk");
}

bool PathUtils::IsArchive(const std::string& path)
{
  return HasExtension(path, ".zip|.rar|.apk|.cbz|.cbr");
}

bool PathUtils::IsRAR(const std::string& path)
{
  // The extension starts at the last dot, so "film.001" and "film.ts.001" both give ".001" and
  // only the longer ending tells them apart.
  const std::string extension = GetExtension(path);
  // Split transport streams number their parts the way RAR volumes do.
  if (extension == ".001" && !TextUtils::EndsWithNoCase(path, ".ts.001"))
    return true;
  return TextUtils::EqualsNoCase(extension, ".cbr") || TextUtils::EqualsNoCase(extension, ".rar");
}

bool PathUtils::IsLiveTV(const std::string& path)
{
  if (TextUtils::StartsWithNoCase(path, "sap://"))
    return true;
  std::string trimmed = path;
  RemoveSlashAtEnd(trimmed);
  return TextUtils::EndsWithNoCase(trimmed, ".pvr") &&
         !TextUtils::StartsWith(path, "pvr://recordings");
}

bool PathUtils::IsPVRRecording(const std::string& path)
{
  std::string trimmed = path;
  RemoveSlashAtEnd(trimmed);
  return TextUtils::EndsWithNoCase(trimmed, ".pvr") &&
         TextUtils::StartsWith(path, "pvr://recordings");
}

bool PathUtils::IsOnDVD(const std::string& path)
{
  if (path.size() >= 2 && path[1] == ':')
    return IsOpticalDrive(path.substr(0, 3));
  return IsProtocol(path, "dvd") || IsProtocol(path, "udf") || IsProtocol(path, "iso9660") ||
         IsProtocol(path, "cdda");
}

bool PathUtils::IsDVD(const std::string& path)
{
  std::string lower = path;
  TextUtils::ToLower(lower);
  if (lower.find("video_ts.ifo") != std::string::npos && IsOnDVD(path))
    return true;
  if (IsProtocol(path, "dvd"))
    return true;
  if (path.size() >= 2)
  {
    // Only a bare drive, "D:" or "D:\", counts as the disc itself; "D:\video" falls through to
    // false.
    const std::string rest = path.substr(1);
    if (rest == ":" || rest == ":\\")
      return IsOpticalDrive(path);
  }
  return false;
}

// Tells whether reading the path may go over a network. Each wrapper is resolved to what it holds
// before the protocol is judged, since the wrapper's own protocol says nothing about where the
// data lies.
bool PathUtils::IsRemote(const std::string& path)
{
  if (IsCDDA(path) || IsISO9660(path))
    return false;

  std::string inner;
  if (UnwrapStack(path, inner) || UnwrapSpecial(path, inner))
    return IsRemote(inner);

  if (IsMultiPath(path))
  {
    std::vector<std::string> members;
    if (!GetServices<PathServices>()->getMultiPaths(path, members))
      return false;
    // One remote member makes the whole multi-path remote. A member equal to the path itself is
    // skipped, as it would recurse without end.
    for (const std::string& member : members)
    {
      if (member != path && IsRemote(member))
        return true;
    }
    return false;
  }

  // An archive is as remote as the file that holds it.
  const CURL url(path);
  if (url.HasArchiveHost() && !url.GetHostName().empty() && url.GetHostName() != path)
    return IsRemote(url.GetHostName());
  // The program's own listings: what follows "://" is a node, no host, and
  // opening one never waits for the network.
  if (url.IsProtocol("musicdb") || url.IsProtocol("videodb") || url.IsProtocol("library") ||
      url.IsProtocol("sources") || url.IsProtocol("addons") || url.IsProtocol("plugin"))
    return false;
  return !url.IsLocal();
}

// Unlike IsRemote, which looks at every member of a multi-path, this goes by the first one alone.
bool PathUtils::IsOnLAN(const std::string& path)
{
  std::string inner;
  if (IsMultiPath(path))
  {
    inner = GetServices<PathServices>()->getFirstMultiPath(path);
    if (!inner.empty() && inner != path)
      return IsOnLAN(inner);
  }
  if (UnwrapStack(path, inner) || UnwrapSpecial(path, inner))
    return IsOnLAN(inner);
  if (IsPlugin(path))
    return false;
  // Answered before the host test, so a UPnP path costs no name look-up.
  if (IsUPnP(path))
    return true;

  const CURL url(path);
  if (url.HasArchiveHost() && !url.GetHostName().empty() && url.GetHostName() != path)
    return IsOnLAN(url.GetHostName());
  if (!IsRemote(path))
    return false;
  // Without privateRanges, a numeric address counts only when one of this machine's interfaces
  // shares its subnet.
  return IsHostOnLAN(url.GetHostName(), false);
}

// Tries the cheap answers first: empty and dotless names, then a dotted address, and only then a
// look-up, which may block. A name that can't be resolved is not on the LAN.
bool PathUtils::IsHostOnLAN(const std::string& host, bool privateRanges)
{
  if (host.empty())
    return false;
  // A bare machine name belongs to the local network.
  if (host.find('.') == std::string::npos)
    return true;

  // inet_addr gives INADDR_NONE for text that is no IPv4 address, which is how a host name is told
  // from a number.
  in_addr_t raw = inet_addr(host.c_str());
  if (raw == INADDR_NONE)
  {
    const std::string address = GetServices<PathServices>()->lookupHost(host);
    if (address.empty())
      return false;
    raw = inet_addr(address.c_str());
    if (raw == INADDR_NONE)
      return false;
  }
  // Both the subnet test and the interface service expect host byte order.
  const uint32_t address = ntohl(raw);

  if (privateRanges && (IsAddressInSubnet(address, "192.168.0.0", "255.255.0.0") ||
                        IsAddressInSubnet(address, "10.0.0.0", "255.0.0.0") ||
                        IsAddressInSubnet(address, "172.16.0.0", "255.240.0.0")))
    return true;

  return GetServices<PathServices>()->hasInterfaceForAddress(address);
}

bool PathUtils::IsAddressInSubnet(uint32_t address, const std::string& network,
                                  const std::string& mask)
{
  const uint32_t net = ntohl(inet_addr(network.c_str()));
  const uint32_t bits = ntohl(inet_addr(mask.c_str()));
  // The network is masked too, so it may carry host bits without spoiling the comparison.
  return (address & bits) == (net & bits);
}

bool PathUtils::IsInternetStream(const CURL& url, bool strict)
{
  // No protocol means a local path.
  if (url.GetProtocol().empty())
    return false;

  if (url.IsProtocol("stack"))
  {
    // An empty or unchanged first member ends the search here instead of recursing on the same
    // stack.
    const std::string whole = url.Get();
    const std::string first = GetServices<PathServices>()->getFirstStackedFile(whole);
    if (first.empty() || first == whole)
      return false;
    return IsInternetStream(CURL(first), false);
  }

  // File-transfer protocols count as streams only when asked strictly.
  if (IsOneOf(url.GetProtocol(), {"ftp", "ftps", "dav", "davs", "sftp"}))
    return strict;

  return IsOneOf(url.GetTranslatedProtocol(),
                 {"http", "https", "tcp", "udp", "rtp", "sdp", "mms", "mmst", "mmsh", "rtsp",
                  "rtmp", "rtmpt", "rtmpe", "rtmpte", "rtmps"});
}

bool PathUtils::IsInternetStream(const std::string& path, bool strict)
{
  return IsInternetStream(CURL(path), strict);
}

// Tells ChangeBasePath and IsInsideFolder whether file names in this URL carry percent escapes. It
// asks for the translated protocol, so one that maps to http counts as well.
bool PathUtils::HasEncodedFilename(const CURL& url)
{
  const std::string protocol = url.GetTranslatedProtocol();
  return protocol == "http" || protocol == "https";
}
