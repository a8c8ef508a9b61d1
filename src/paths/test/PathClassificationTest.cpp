/*
 * Checks how PathUtils sorts paths into kinds: by protocol, archive, disc, local or remote place,
 * LAN and internet. Most tests hand a table of predicate, path and expected answer to a shared
 * loop, so a wrong row is reported by name and the remaining rows still run. Lookups that need
 * outside knowledge (special roots, stack members, drives, hosts, subnets) are fed by a
 * ScopedPathServices object. It has to be created and filled before the calls that depend on it,
 * and stay in scope until they are done; rows placed above it show the answers without that
 * knowledge.
 */
#include "paths/PathUtils.h"

#include "paths/URL.h"
#include "testsupport/ScopedPathServices.h"

#include <gtest/gtest.h>

namespace
{
using Test = bool (*)(const std::string&);

// One table row. The pointers own nothing; the rows below point at string literals, which live for
// the whole run.
struct KindCase
{
  // Used for the failure message alone; it has no part in the check.
  const char* name;
  Test test;
  const char* path;
  bool expected;
};

// Runs each row with EXPECT, not ASSERT, so one mismatch does not hide later ones. The path
// becomes a std::string for the call, so a row must not hold a null path.
void ExpectKinds(std::initializer_list<KindCase> cases)
{
  for (const KindCase& c : cases)
    EXPECT_EQ(c.expected, c.test(c.path)) << c.name << "(" << c.path << ")";
}

// Expands to two initialisers, the function's name as text and its address, so the message cannot
// drift from what is called: KIND(IsZIP) gives "IsZIP", &PathUtils::IsZIP. Storing the address in
// a Test field selects the overload that takes one const std::string&.
#define KIND(fn) #fn, &PathUtils::fn
} // namespace

TEST(PathClassification, PrefixTestsIgnoreCase)
{
  EXPECT_TRUE(PathUtils::IsProtocol("SMB://nas/x", "smb"));
  EXPECT_FALSE(PathUtils::IsProtocol("smbx://nas/x", "smb"));
  EXPECT_FALSE(PathUtils::IsProtocol("smb:/nas", "smb"));

  ExpectKinds({
      {KIND(IsStack), "STACK://c:\\a.avi , c:\\b.avi", true},
      {KIND(IsStack), "Stack:/x", false},
      {KIND(IsDOSPath), "C:", true},
      {KIND(IsDOSPath), "c:\\x", true},
      {KIND(IsDOSPath), "\\\\srv\\share", true},
      {KIND(IsDOSPath), "1:", false},
      {KIND(IsDOSPath), "\\x", false},
      {KIND(IsDOSPath), "/home/user", false},
      {KIND(IsMultiPath), "MultiPath://a/", true},
      {KIND(IsSpecial), "special://home/", true},
      {KIND(IsCDDA), "cdda://local/1.cdda", true},
      {KIND(IsISO9660), "ISO9660://x", true},
      {KIND(IsUDP), "udp://@239.0.0.1:1234", true},
      {KIND(IsTCP), "tcp://h:1", true},
      {KIND(IsUPnP), "upnp://dev/1", true},
      {KIND(IsMusicDb), "musicdb://artists/", true},
      {KIND(IsVideoDb), "videodb://movies/", true},
      {KIND(IsVideoDb), "musicdb://x", false},
      {KIND(IsBluray), "bluray://x", true},
      {KIND(IsAndroidApp), "androidapp://sources/apps/", true},
      {KIND(IsPVRChannel), "pvr://channels/tv/1.pvr", true},
      {KIND(IsPVRChannel), "pvr://guide/1", false},
      {KIND(IsPVRGuideItem), "PVR://guide/1", true},
      {KIND(IsPlugin), "PLUGIN://plugin.video.x/", true},
      {KIND(IsPlugin), "/home/plugin://", false},
      {KIND(IsScript), "script://script.x/", true},
      {KIND(IsLibraryFolder), "library://video/movies.xml", true},
      {KIND(IsLibraryContent), "library://video/", true},
      {KIND(IsLibraryContent), "videodb://movies/", true},
      {KIND(IsLibraryContent), "musicdb://", true},
      {KIND(IsLibraryContent), "/m/best.xsp", true},
      {KIND(IsLibraryContent), "/m/best.XSP", false},
  });
}

TEST(PathClassification, ArchiveKinds)
{
  // The IsIn... tests ask for something inside an archive, so a zip URL with no inner name is
  // false, and so is the plain file "/m/a.rar". The others go by the extension with URL options
  // left out: "a.zip?x=1" is still a ZIP. A ".001" file counts as RAR unless ".ts" comes before
  // it, and ".002" never does here.
  ExpectKinds({
      {KIND(IsInZIP), "zip://%2fm%2fa.zip/x.txt", true},
      {KIND(IsInZIP), "zip://%2fm%2fa.zip/", false},
      {KIND(IsInRAR), "rar://%2fm%2fa.rar/x.avi", true},
      {KIND(IsInAPK), "apk://%2fm%2fa.apk/assets/x", true},
      {KIND(IsInArchive), "rar://%2fm%2fa.rar/x.avi", true},
      {KIND(IsInArchive), "/m/a.rar", false},
      {KIND(IsZIP), "A.ZIP", true},
      {KIND(IsZIP), "comic.cbz", true},
      {KIND(IsZIP), "http://h/a.zip?x=1", true},
      {KIND(IsAPK), "app.APK", true},
      {KIND(IsArchive), "x.CBR", true},
      {KIND(IsArchive), "x.7z", false},
      {KIND(IsRAR), "movie.ts.001", false},
      {KIND(IsRAR), "MOVIE.TS.001", false},
      {KIND(IsRAR), "movie.001", true},
      {KIND(IsRAR), "movie.002", false},
      {KIND(IsRAR), "comic.CBR", true},
      {KIND(IsRAR), "a.Rar", true},
  });
}

TEST(PathClassification, LiveTVAndRecordings)
{
  ExpectKinds({
      {KIND(IsLiveTV), "pvr://recordings/x.pvr/", false},
      {KIND(IsPVRRecording), "pvr://recordings/x.pvr/", true},
      {KIND(IsLiveTV), "pvr://channels/tv/1.pvr", true},
      {KIND(IsPVRRecording), "pvr://channels/tv/1.pvr", false},
      {KIND(IsLiveTV), "sap://x/whatever.mkv", true},
      {KIND(IsLiveTV), "SAP://x", true},
      {KIND(IsPVRRecording), "PVR://recordings/x.pvr", false}, // compared with case
      {KIND(IsLiveTV), "pvr://recordings/", false},
  });
}

TEST(PathClassification, RemoteProtocolTestsLookThroughArchives)
{
  ExpectKinds({
      {KIND(IsSmb), "zip://smb%3a%2f%2fnas%2fs%2fa.zip/x.txt", true},
      {KIND(IsSmb), "smb://nas/s", true},
      {KIND(IsSmb), "/m/a", false},
      {KIND(IsFTP), "FTPS://h/a", true},
      {KIND(IsHTTP), "rar://https%3a%2f%2fh%2fa.rar/x", true},
      {KIND(IsDAV), "davs://h/a", true},
      {KIND(IsNfs), "nfs://h/export/a", true},
      {KIND(IsHD), "/m/a.avi", true},
      {KIND(IsHD), "C:\\a.avi", true},
      {KIND(IsHD), "file:///m/a", true},
      {KIND(IsHD), "smb://nas/s", false},
      {KIND(IsHD), "zip://%2fm%2fa.zip/x", true},
      {KIND(IsHD), "zip://smb%3a%2f%2fnas%2fs%2fa.zip/x", false},
      {KIND(IsHD), "special://home/x", false}, // untranslated: no real path known yet
  });
}

TEST(PathClassification, WrappersAreTestedThroughWhatTheyStandFor)
{
  ScopedPathServices services;
  services->specialRoots["special://smb/"] = "smb://nas/share/";
  services->specialRoots["special://ftp/"] = "ftp://h/";
  services->specialRoots["special://http/"] = "http://h/";
  services->specialRoots["special://dav/"] = "dav://h/";
  services->specialRoots["special://nfs/"] = "nfs://h/";
  services->specialRoots["special://home/"] = "/home/u/";
  services->stacks["stack://s"] = {"special://home/a.avi", "special://home/b.avi"};
  services->stacks["stack://u"] = {"udp://@239.0.0.1:1234"};
  services->stacks["stack://c"] = {"pvr://channels/tv/1.pvr"};

  ExpectKinds({
      {KIND(IsSmb), "special://smb/x", true},
      {KIND(IsFTP), "special://ftp/x", true},
      {KIND(IsHTTP), "special://http/x", true},
      {KIND(IsDAV), "special://dav/x", true},
      {KIND(IsNfs), "special://nfs/x", true},
      {KIND(IsHD), "special://home/x", true},
      {KIND(IsHD), "special://smb/x", false},
      {KIND(IsHD), "special://unknown/x", false},
      {KIND(IsHD), "stack://s", true},
      {KIND(IsSpecial), "stack://s", true},
      {KIND(IsUDP), "stack://u", true},
      {KIND(IsPVRChannel), "stack://c", true},
      {KIND(IsSmb), "zip://special%3a%2f%2fsmb%2fa.zip/x", true},
  });
}

TEST(PathClassification, OpticalDrivesAndDiscPaths)
{
  // The disc protocols are recognised by name alone, with no drive list; a drive letter tells
  // nothing without one.
  ExpectKinds({
      {KIND(IsOnDVD), "dvd://1", true},
      {KIND(IsOnDVD), "udf://x", true},
      {KIND(IsOnDVD), "iso9660://x", true},
      {KIND(IsOnDVD), "cdda://local/1.cdda", true},
      {KIND(IsOnDVD), "D:\\x", false}, // nothing knows the drives yet
      {KIND(IsOnDVD), "/media/cdrom/x", false},
      {KIND(IsDVD), "dvd://1", true},
  });

  ScopedPathServices services;
  services->opticalDrives = {'D'};
  // IsDVD is narrower than IsOnDVD. On optical drive D it accepts the bare drive and its
  // VIDEO_TS.IFO, while "D:\x" is merely on the disc. The same IFO path on C is refused because C
  // is not listed.
  ExpectKinds({
      {KIND(IsOnDVD), "D:\\x", true},
      {KIND(IsOnDVD), "C:\\x", false},
      {KIND(IsDVD), "D:", true},
      {KIND(IsDVD), "D:\\", true},
      {KIND(IsDVD), "D:\\VIDEO_TS\\VIDEO_TS.IFO", true},
      {KIND(IsDVD), "C:\\VIDEO_TS\\VIDEO_TS.IFO", false},
      {KIND(IsDVD), "D:\\x", false},
      {KIND(IsDVD), "C:", false},
  });
}

TEST(PathClassification, RemoteUnlessDiscLocalOrLocalArchive)
{
  // Library, source, add-on and plugin listings are not remote, and neither is a multipath whose
  // members are unknown.
  ExpectKinds({
      {KIND(IsRemote), "cdda://local/1.cdda", false},
      {KIND(IsRemote), "iso9660://x", false},
      {KIND(IsRemote), "/m/a.avi", false},
      {KIND(IsRemote), "C:\\a.avi", false},
      {KIND(IsRemote), "smb://nas/s/a.avi", true},
      {KIND(IsRemote), "zip://%2fm%2fa.zip/x", false},
      {KIND(IsRemote), "zip://smb%3a%2f%2fnas%2fs%2fa.zip/x", true},
      {KIND(IsRemote), "multipath://unknown/", false},
      {KIND(IsRemote), "musicdb://albums/", false},
      {KIND(IsRemote), "videodb://movies/titles/", false},
      {KIND(IsRemote), "library://music/files.xml/", false},
      {KIND(IsRemote), "sources://music/", false},
      {KIND(IsRemote), "addons://sources/audio/", false},
      {KIND(IsRemote), "plugin://plugin.audio.x/", false},
  });

  ScopedPathServices services;
  services->specialRoots["special://home/"] = "/home/u/";
  services->specialRoots["special://smb/"] = "smb://nas/share/";
  services->stacks["stack://r"] = {"smb://nas/s/a.avi", "/m/b.avi"};
  // The local member comes first on purpose: the answer is true only if members after the first
  // are looked at too.
  services->multiPaths["multipath://mixed/"] = {"/m/a/", "smb://nas/s/"};
  services->multiPaths["multipath://local/"] = {"/m/a/", "/m/b/"};
  ExpectKinds({
      {KIND(IsRemote), "special://home/x", false},
      {KIND(IsRemote), "special://smb/x", true},
      {KIND(IsRemote), "stack://r", true},
      {KIND(IsRemote), "multipath://mixed/", true},
      {KIND(IsRemote), "multipath://local/", false},
  });
}

TEST(PathClassification, OnLANFollowsFirstMemberAndInterfaceSubnets)
{
  ScopedPathServices services;
  services->hosts["nas.lan"] = "192.168.1.20";
  // With this mask the first three numbers must agree, so a host in 192.168.2 is outside although
  // it is a private address.
  services->subnets = {{"192.168.1.0", "255.255.255.0"}};
  services->specialRoots["special://nas/"] = "smb://nas/share/";
  // The two multipaths hold the same members in opposite order, which shows that the first one
  // decides.
  services->multiPaths["multipath://first-lan/"] = {"smb://nas/s/", "/m/"};
  services->multiPaths["multipath://first-local/"] = {"/m/", "smb://nas/s/"};
  services->stacks["stack://lan"] = {"smb://192.168.1.9/s/a.avi"};

  // "nas" has no dot and counts as local without a look-up. "nas.lan" is resolved through the
  // hosts entry, and "unknown.example" has none, so it is false. A local file is not on the LAN
  // either.
  ExpectKinds({
      {KIND(IsOnLAN), "smb://nas/share", true},
      {KIND(IsOnLAN), "smb://192.168.1.5/s", true},
      {KIND(IsOnLAN), "smb://192.168.2.5/s", false},
      {KIND(IsOnLAN), "smb://nas.lan/s", true},
      {KIND(IsOnLAN), "smb://unknown.example/s", false},
      {KIND(IsOnLAN), "plugin://plugin.x/", false},
      {KIND(IsOnLAN), "upnp://device/1", true},
      {KIND(IsOnLAN), "/m/a.avi", false},
      {KIND(IsOnLAN), "multipath://first-lan/", true},
      {KIND(IsOnLAN), "multipath://first-local/", false},
      {KIND(IsOnLAN), "stack://lan", true},
      {KIND(IsOnLAN), "special://nas/a", true},
      {KIND(IsOnLAN), "zip://smb%3a%2f%2fnas%2fs%2fa.zip/x", true},
  });
}

TEST(PathClassification, HostOnLANWithPrivateRanges)
{
  struct Case
  {
    const char* host;
    // Whether the private address ranges count as LAN in addition to the interface subnets.
    bool privateRanges;
    bool expected;
  };
  const Case withoutInterfaces[] = {
      {"", true, false},
      {"nas", false, true}, // a bare machine name needs no look-up
      {"172.31.255.255", true, true},
      {"172.16.0.1", true, true},
      {"172.32.0.1", true, false},
      {"172.15.255.255", true, false},
      {"10.1.2.3", true, true},
      {"192.168.200.1", true, true},
      {"192.168.200.1", false, false},
      {"8.8.8.8", true, false},
      {"unresolved.example", true, false},
  };
  for (const Case& c : withoutInterfaces)
    EXPECT_EQ(c.expected, PathUtils::IsHostOnLAN(c.host, c.privateRanges)) << c.host;

  ScopedPathServices services;
  // 172.32 lies just outside the private range, so a match with the flag off can come from this
  // subnet alone.
  services->subnets = {{"172.32.0.0", "255.255.0.0"}};
  services->hosts["media.example"] = "10.9.8.7";
  EXPECT_TRUE(PathUtils::IsHostOnLAN("172.32.0.1", false));
  EXPECT_TRUE(PathUtils::IsHostOnLAN("media.example", true));
  EXPECT_FALSE(PathUtils::IsHostOnLAN("media.example", false));

  // The address is one number with its first octet highest. 0xAC1F is 172.31, and 31 & 240 = 16
  // matches the subnet; 0xAC20 is 172.32, and 32 & 240 = 32 does not.
  EXPECT_TRUE(PathUtils::IsAddressInSubnet(0xAC1FFFFF, "172.16.0.0", "255.240.0.0"));
  EXPECT_FALSE(PathUtils::IsAddressInSubnet(0xAC200001, "172.16.0.0", "255.240.0.0"));
  // The subnet is masked as well: its final 77 drops out, just like the address's 5.
  EXPECT_TRUE(PathUtils::IsAddressInSubnet(0xC0A80105, "192.168.1.77", "255.255.255.0"));
}

TEST(PathClassification, InternetStreams)
{
  struct Case
  {
    const char* url;
    bool plain;
    bool strict;
  };
  // The strict column adds the FTP and DAV families to the plain one; SMB and local files are in
  // neither.
  const Case cases[] = {
      {"http://h/live.ts", true, true},      {"https://h/a.m3u8", true, true},
      {"rss://h/feed.xml", true, true},      {"shout://h:8000/", true, true},
      {"rtmpte://h/app", true, true},        {"mmsh://h/x", true, true},
      {"udp://@239.0.0.1:1234", true, true}, {"ftp://h/a.avi", false, true},
      {"ftps://h/a.avi", false, true},       {"sftp://h/a.avi", false, true},
      {"dav://h/a.avi", false, true},        {"davs://h/a.avi", false, true},
      {"smb://h/a.avi", false, false},       {"/m/a.avi", false, false},
      {"stack://nothing", false, false},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.plain, PathUtils::IsInternetStream(c.url)) << c.url;
    EXPECT_EQ(c.strict, PathUtils::IsInternetStream(CURL(c.url), true)) << c.url;
  }

  ScopedPathServices services;
  services->stacks["stack://ftp"] = {"ftp://h/a.avi", "ftp://h/b.avi"};
  services->stacks["stack://http"] = {"http://h/a.avi", "http://h/b.avi"};
  // A stack of FTP files is refused even in strict mode, although a single ftp URL passes.
  EXPECT_FALSE(PathUtils::IsInternetStream("stack://ftp", true));
  EXPECT_TRUE(PathUtils::IsInternetStream("stack://http"));
}

TEST(PathClassification, EncodedFileNamesFollowTheTranslatedProtocol)
{
  for (const char* url :
       {"http://h/a", "https://h/a", "dav://h/a", "davs://h/a", "shout://h/a", "rss://h/a"})
    EXPECT_TRUE(PathUtils::HasEncodedFilename(CURL(url))) << url;
  // FTP names are not encoded although strict mode calls FTP an internet stream. The zip URL has
  // an encoded host, but that does not make its file name encoded.
  for (const char* url : {"smb://h/a", "ftp://h/a", "/m/a", "zip://%2fm%2fa.zip/x"})
    EXPECT_FALSE(PathUtils::HasEncodedFilename(CURL(url))) << url;
}
