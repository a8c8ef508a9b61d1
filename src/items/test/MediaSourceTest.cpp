/*
 * Checks how a media source is filled from a name and paths, how two sources compare, and how a
 * list takes in new ones.
 */
#include "items/MediaSource.h"

#include <gtest/gtest.h>

TEST(MediaSourceTest, FromNameAndPaths)
{
  // The fields start with values unlike the defaults, so the checks show that filling the source
  // resets them.
  CMediaSource source;
  source.lockMode = 3;
  source.lockCode = "secret";
  source.hasLock = CMediaSource::LockStateLocked;
  source.badPasswordCount = 2;
  source.allowSharing = false;
  source.FromNameAndPaths("Music", {"/srv/music/"});
  EXPECT_EQ("Music", source.name);
  EXPECT_EQ("/srv/music/", source.path);
  EXPECT_EQ(0, source.lockMode);
  EXPECT_EQ("0", source.lockCode);
  EXPECT_EQ(CMediaSource::LockStateNone, source.hasLock);
  EXPECT_EQ(0, source.badPasswordCount);
  EXPECT_TRUE(source.allowSharing);
  EXPECT_EQ(CMediaSource::DriveTypeLocal, source.driveType);

  // Each path is percent-encoded whole, slashes too, so that "/" can separate them: "/a b/"
  // becomes "%2fa%20b%2f".
  source.FromNameAndPaths("video", "Mixed", {"/a b/", "smb://host/c/"});
  EXPECT_EQ("multipath://%2fa%20b%2f/smb%3a%2f%2fhost%2fc%2f/", source.path);
  EXPECT_EQ(2u, source.paths.size());
  EXPECT_EQ(CMediaSource::DriveTypeMultiPath, source.driveType);

  source.FromNameAndPaths("Net", {"smb://host/share/"});
  EXPECT_EQ(CMediaSource::DriveTypeRemote, source.driveType);
}

TEST(MediaSourceTest, EqualityAndAddOrReplace)
{
  CMediaSource a;
  a.FromNameAndPaths("A", {"/srv/a/"});
  CMediaSource b;
  b.FromNameAndPaths("B", {"/srv/b/"});
  CMediaSource a2 = a;
  EXPECT_TRUE(a == a2);
  a2.name = "A2";
  EXPECT_FALSE(a == a2);

  MediaSourceList sources = {a, b};
  CMediaSource renamed;
  // Differs from the path of the first source only in case, and so replaces it in place.
  renamed.FromNameAndPaths("Renamed", {"/SRV/A/"});
  AddOrReplace(sources, renamed);
  ASSERT_EQ(2u, sources.size());
  EXPECT_EQ("Renamed", sources[0].name);

  CMediaSource c;
  c.FromNameAndPaths("C", {"/srv/c/"});
  CMediaSource b2;
  b2.FromNameAndPaths("B2", {"/srv/b/"});
  // The list form replaces B where it stands and appends C, whatever their order in the argument.
  AddOrReplace(sources, MediaSourceList{c, b2});
  ASSERT_EQ(3u, sources.size());
  EXPECT_EQ("B2", sources[1].name);
  EXPECT_EQ("C", sources[2].name);
}
