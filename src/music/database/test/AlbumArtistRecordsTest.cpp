// The album and artist records: release types, artist texts, albums built
// from a scanned file's tag, and how scraped details merge into them.
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/database/Album.h"
#include "music/database/Artist.h"
#include "settings/AdvancedSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Names = std::vector<std::string>;

// Writes each credit as artist|id|join phrase, so that one comparison covers names, ids, join
// phrases and their order. A credit for A that has no id and joins with " / " becomes "A|| / ".
Names CreditNames(const CAlbum& album)
{
  Names names;
  for (const CArtistCredit& credit : album.artistCredits)
    names.push_back(credit.GetArtist() + "|" + credit.GetMusicBrainzArtistID() + "|" +
                    credit.GetJoinPhrase());
  return names;
}

// Tags made through the program's wiring, with the default item separator.
class AlbumRecordTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CAdvancedSettings::GetInstance().Initialize();
    WireMusic();
  }
};

TEST_F(AlbumRecordTest, ReleaseTypesAndArtistText)
{
  EXPECT_EQ("album", CAlbum::ReleaseTypeToString(CAlbum::Album));
  EXPECT_EQ("single", CAlbum::ReleaseTypeToString(CAlbum::Single));
  // A number cast into the type still gives a text: 7 reads as "album".
  EXPECT_EQ("album", CAlbum::ReleaseTypeToString(static_cast<CAlbum::ReleaseType>(7)));
  EXPECT_EQ(CAlbum::Single, CAlbum::ReleaseTypeFromString("single"));
  // The match is case-sensitive: "Single" counts as an unknown word and falls back to album, just
  // as the empty text does.
  EXPECT_EQ(CAlbum::Album, CAlbum::ReleaseTypeFromString("Single"));
  EXPECT_EQ(CAlbum::Album, CAlbum::ReleaseTypeFromString(""));

  CAlbum album;
  // A new album has the id 0, while Reset further down sets -1, so code must not treat the two
  // states as the same.
  EXPECT_EQ(0, album.idAlbum);
  album.artistCredits = {CArtistCredit("A", "", " & "), CArtistCredit("B", "", "")};
  // Each join phrase follows its own credit's name: "A" + " & " + "B" + "".
  EXPECT_EQ("A & B", album.GetAlbumArtistString());
  // A description wins over the text built from the credits, although those are still set.
  album.strArtistDesc = "Described";
  EXPECT_EQ("Described", album.GetAlbumArtistString());

  album.genre = {"Rock", "Pop"};
  EXPECT_EQ("Rock / Pop", album.GetGenreString());
  album.Reset();
  EXPECT_EQ(-1, album.idAlbum);
  EXPECT_EQ(-1, album.iYear);
  EXPECT_EQ(-1, album.iRating);
  EXPECT_TRUE(album.artistCredits.empty());
}

// The credits of an album made from one file's tag.
TEST_F(AlbumRecordTest, CreditsFromTheTag)
{
  // Each row fills the tag's name, id and hint lists and gives the credits expected from them. The
  // rows differ in which list supplies the name that goes with an id.
  const struct
  {
    const char* name;
    Names albumArtists;
    Names albumArtistIds;
    Names albumArtistHints;
    Names artists;
    Names artistIds;
    Names artistHints;
    // Without ids, the names are joined by the item separator, the last with no join phrase. With
    // ids, there is one credit per id: two hints for two ids beat the name "x"; three names for
    // two ids leave the ids as names; an empty name in an equal list gives its id. A match among
    // the song artist ids beats the album artist's name: m1 stands at positions 0 and 2 there, so
    // S3 is taken, not S1 or A.
    Names credits;
  } cases[] = {
      {"names only", {"A", "B"}, {}, {}, {}, {}, {}, {"A|| / ", "B||"}},
      {"names beside the ids",
       {"x"},
       {"m1", "m2"},
       {"H1", "H2"},
       {},
       {},
       {},
       {"H1|m1| / ", "H2|m2|"}},
      {"counts differ: the id is the name",
       {"A", "B", "C"},
       {"m1", "m2"},
       {},
       {},
       {},
       {},
       {"m1|m1| / ", "m2|m2|"}},
      {"same counts: the names by position",
       {"A", ""},
       {"m1", "m2"},
       {},
       {},
       {},
       {},
       {"A|m1| / ", "m2|m2|"}},
      {"from the song artists, the last match wins",
       {"A"},
       {"m1"},
       {},
       {"S1", "S2", "S3"},
       {"m1", "m9", "m1"},
       {"T1"},
       {"S3|m1|"}},
      {"a song id past the song names gives the first name",
       {"A"},
       {"m1"},
       {},
       {"S1"},
       {"m0", "m1"},
       {},
       {"S1|m1|"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A new item for each row, so that no list set for an earlier row is left in the tag.
    CFileItem item("/music/a.flac", false);
    MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
    tag.SetAlbum("Album");
    tag.SetAlbumArtist(c.albumArtists, true);
    tag.SetMusicBrainzAlbumArtistID(c.albumArtistIds);
    tag.SetMusicBrainzAlbumArtistHints(c.albumArtistHints);
    tag.SetArtist(c.artists, true);
    tag.SetMusicBrainzArtistID(c.artistIds);
    tag.SetMusicBrainzArtistHints(c.artistHints);
    const CAlbum album(item);
    EXPECT_EQ(c.credits, CreditNames(album));
  }

  // The tag's other album fields, checked once, with no ids set so that the credits come from the
  // plain names.
  CFileItem item("/music/b.flac", false);
  MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
  tag.SetAlbum("Album");
  tag.SetAlbumArtist(Names{"A", "B"}, true);
  tag.SetGenre(Names{"Jazz"});
  tag.SetYear(1999);
  tag.SetCompilation(true);
  tag.SetAlbumReleaseType(CAlbum::Single);
  const CAlbum album(item);
  EXPECT_EQ("A / B", album.GetAlbumArtistString());
  EXPECT_EQ("Album", album.strAlbum);
  EXPECT_EQ(Names{"Jazz"}, album.genre);
  EXPECT_EQ(1999, album.iYear);
  EXPECT_TRUE(album.bCompilation);
  EXPECT_EQ(CAlbum::Single, album.releaseType);
}

TEST_F(AlbumRecordTest, MergeTakesScrapedDetailsByTheOverrideRules)
{
  // The scraped side differs from the stored one in each field checked below, and its year of 0
  // stands for a scraper that found none.
  CAlbum source;
  source.strAlbum = "Scraped";
  source.iYear = 0;
  source.genre = {"Scraped genre"};
  source.bCompilation = true;
  source.strLabel = "Label";
  source.iRating = 4;
  source.art = {{"thumb", "new"}, {"fanart", "f"}};
  source.artistCredits = {CArtistCredit("A", "", ""), CArtistCredit("B", "", ""),
                          CArtistCredit("C", "", "")};
  // Shares the track id t1 with the stored song, which has an empty title, so a merged song shows
  // by its title.
  CSong info;
  info.strMusicBrainzTrackID = "t1";
  info.strTitle = "Info title";
  source.infoSongs = {info};

  // Builds a new stored album for each merge, because MergeScrapedAlbum changes the album it is
  // called on.
  const auto stored = [] {
    CAlbum album;
    album.strAlbum = "Stored";
    album.iYear = 2001;
    album.genre = {"Stored genre"};
    album.art = {{"thumb", "old"}};
    album.artistCredits = {CArtistCredit("A", "", ""), CArtistCredit("X", "", "")};
    CSong song;
    song.strMusicBrainzTrackID = "t1";
    song.strTitle = "";
    album.songs = {song};
    return album;
  };

  CAlbum kept = stored();
  // Without override, the stored title, year, genre and compilation flag stay as they are, even
  // though the source says true for the flag.
  kept.MergeScrapedAlbum(source, false);
  EXPECT_EQ("Stored", kept.strAlbum);
  EXPECT_EQ(2001, kept.iYear);
  EXPECT_EQ(Names{"Stored genre"}, kept.genre);
  EXPECT_FALSE(kept.bCompilation);
  // Art is merged by its type: the missing fanart is added, the thumb already there stays "old".
  EXPECT_EQ((std::map<std::string, std::string>{{"fanart", "f"}, {"thumb", "old"}}), kept.art);
  // Credits are filled in by position: A and X hold the first two places, so only the source's
  // third, C, is added and B is left out.
  EXPECT_EQ((Names{"A||", "X||", "C||"}), CreditNames(kept));
  // Label and rating come over even without override; the stored album had set neither.
  EXPECT_EQ("Label", kept.strLabel);
  EXPECT_EQ(4, kept.iRating);
  // No MusicBrainz album id: no song merged, the track list still taken.
  EXPECT_EQ("", kept.songs[0].strTitle);
  EXPECT_EQ(1u, kept.infoSongs.size());

  CAlbum replaced = stored();
  // With an album id set, songs are merged too: the one with the track id t1 gets "Info title"
  // below.
  replaced.strMusicBrainzAlbumID = "a1";
  replaced.MergeScrapedAlbum(source, true);
  EXPECT_EQ("Scraped", replaced.strAlbum);
  // A source year of 0 does not override.
  EXPECT_EQ(2001, replaced.iYear);
  EXPECT_TRUE(replaced.bCompilation);
  EXPECT_EQ("new", replaced.art["thumb"]);
  // With override the source's credits replace the stored ones, so X gives way to B.
  EXPECT_EQ((Names{"A||", "B||", "C||"}), CreditNames(replaced));
  EXPECT_EQ("Info title", replaced.songs[0].strTitle);

  // A stored year of 0 takes the source's, even 0.
  CAlbum unset = stored();
  unset.iYear = 0;
  source.iYear = 0;
  unset.MergeScrapedAlbum(source, false);
  // The year stays 0 and does not become the -1 that Reset uses.
  EXPECT_EQ(0, unset.iYear);
}

TEST_F(AlbumRecordTest, AnArtistResetKeepsItsIdentityAndMergeReplacesDetails)
{
  CArtist artist;
  artist.idArtist = 5;
  artist.strArtist = "Name";
  artist.strMusicBrainzArtistID = "mb";
  artist.fanart.m_xml = "<fanart/>";
  artist.genre = {"Rock"};
  artist.Reset();
  // Reset clears the database id and the name; what outlasts it here is the MusicBrainz id and the
  // fanart text.
  EXPECT_EQ(-1, artist.idArtist);
  EXPECT_EQ("", artist.strArtist);
  EXPECT_EQ("mb", artist.strMusicBrainzArtistID);
  EXPECT_EQ("<fanart/>", artist.fanart.m_xml);
  EXPECT_TRUE(artist.genre.empty());

  CArtist source;
  source.strArtist = "Other";
  source.strMusicBrainzArtistID = "other";
  source.strBiography = "Bio";
  source.discography = {{"First", "1990"}};
  CArtist stored;
  stored.strArtist = "Stored";
  stored.strMusicBrainzArtistID = "mb";
  stored.strBorn = "then";
  // Without override the name and the MusicBrainz id stay, but the details are replaced.
  stored.MergeScrapedArtist(source, false);
  EXPECT_EQ("Stored", stored.strArtist);
  EXPECT_EQ("mb", stored.strMusicBrainzArtistID);
  EXPECT_EQ("Bio", stored.strBiography);
  // The source's empty birth text replaces "then": an empty detail overwrites a stored one and is
  // not skipped.
  EXPECT_EQ("", stored.strBorn);
  EXPECT_EQ(1u, stored.discography.size());
  // The same source merged again with override now replaces the name as well.
  stored.MergeScrapedArtist(source, true);
  EXPECT_EQ("Other", stored.strArtist);
}

} // namespace
