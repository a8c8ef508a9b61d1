// The SQL conditions of rules and combinations: the exact texts per type
// and field, and playlists that name other playlists.

#include "core/DateTime.h"
#include "playlists/smart/SmartPlayList.h"
#include "playlists/smart/SmartPlaylistServices.h"
#include "testsupport/ScopedServices.h"
#include "video/database/VideoDatabase.h"
#include "video/database/test/VideoDatabaseFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using CDbQueryRule = CDatabaseQueryRule;

CSmartPlaylistRule Rule(Field field, int op, std::vector<std::string> values)
{
  CSmartPlaylistRule rule;
  rule.m_field = field;
  rule.m_operator = op;
  rule.m_values = std::move(values);
  return rule;
}

std::string DaysAgo(int days)
{
  CDateTimeSpan span;
  span.SetDateTimeSpan(days, 0, 0, 0);
  return (CDateTime::GetCurrentDateTime() - span).GetAsDBDate();
}

class SmartPlayListConditions : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    ASSERT_TRUE(m_db.Open());
  }
  void TearDown() override
  {
    m_db.Close();
    VideoDatabaseFixture::TearDown();
  }

  std::string Where(const CSmartPlaylistRule& rule, const std::string& type)
  {
    return rule.BuildWhere(m_db, type);
  }

  CVideoDatabase m_db;
};

} // namespace

TEST_F(SmartPlayListConditions, RuleTexts)
{
  struct Case
  {
    const char* type;
    CSmartPlaylistRule rule;
    std::string where;
  };
  const std::string mtitle = "movie_view.c00";
  const std::string link =
      " EXISTS (SELECT 1 FROM genre_link         JOIN genre ON genre.genre_id=genre_link.genre_id "
      "        WHERE genre_link.media_id=movie_view.idMovie AND genre.name  LIKE '%Rock''n''Roll%' "
      "AND genre_link.media_type = 'movie')";
  const Case cases[] = {
      {"movies", Rule(FieldTitle, CDbQueryRule::OPERATOR_CONTAINS, {"a", "b"}),
       "(movie_view.c00 LIKE '%a%') OR (movie_view.c00 LIKE '%b%')"},
      {"movies", Rule(FieldTitle, CDbQueryRule::OPERATOR_DOES_NOT_CONTAIN, {"a", "b"}),
       "(movie_view.c00 NOT LIKE '%a%' OR movie_view.c00 IS NULL) AND (movie_view.c00 NOT LIKE "
       "'%b%' OR movie_view.c00 IS NULL)"},
      {"movies", Rule(FieldGenre, CDbQueryRule::OPERATOR_CONTAINS, {"Rock'n'Roll"}),
       "(" + link + ")"},
      {"movies", Rule(FieldGenre, CDbQueryRule::OPERATOR_DOES_NOT_CONTAIN, {"Rock'n'Roll"}),
       "( NOT" + link + ")"},
      {"movies", Rule(FieldPlaycount, CDbQueryRule::OPERATOR_EQUALS, {"0"}),
       "(movie_view.playCount IS NULL OR movie_view.playCount = 0)"},
      {"songs", Rule(FieldPlaycount, CDbQueryRule::OPERATOR_EQUALS, {"0"}),
       "(CAST(songview.iTimesPlayed as DECIMAL(5,1)) = 0)"},
      {"tvshows", Rule(FieldYear, CDbQueryRule::OPERATOR_EQUALS, {"1999"}),
       "(CAST(tvshow_view.c05 as DECIMAL(5,1)) LIKE '%1999%')"},
      {"movies", Rule(FieldNone, CDbQueryRule::OPERATOR_EQUALS, {"x"}), ""},
      {"songs", Rule(FieldPlot, CDbQueryRule::OPERATOR_EQUALS, {"x"}), "(1)"},
      {"movies", Rule(FieldRating, CDbQueryRule::OPERATOR_BETWEEN, {"5"}), ""},
      {"movies", Rule(FieldRating, CDbQueryRule::OPERATOR_BETWEEN, {"5", "8"}),
       "CAST(movie_view.c05 as DECIMAL(5,1)) BETWEEN 5 AND 8"},
      {"movies", Rule(FieldLastPlayed, CDbQueryRule::OPERATOR_IN_THE_LAST, {"2 weeks"}),
       "(movie_view.lastPlayed > '" + DaysAgo(14) + "')"},
      {"movies", Rule(FieldLastPlayed, CDbQueryRule::OPERATOR_IN_THE_LAST, {"3 Months"}),
       "(movie_view.lastPlayed > '" + DaysAgo(93) + "')"},
      {"movies", Rule(FieldDateAdded, CDbQueryRule::OPERATOR_NOT_IN_THE_LAST, {"10"}),
       "(movie_view.dateAdded IS NULL OR movie_view.dateAdded < '" + DaysAgo(10) + "')"},
      {"movies", Rule(FieldTime, CDbQueryRule::OPERATOR_GREATER_THAN, {"3:20"}),
       "(CAST(movie_view.c11 as INTEGER) > 200)"},
      {"movies", Rule(FieldVideoResolution, CDbQueryRule::OPERATOR_EQUALS, {"720"}),
       "(movie_view.idFile IN (SELECT DISTINCT idFile FROM streamdetails WHERE iVideoWidth >= 961 "
       "AND iVideoWidth <= 1280))"},
      {"movies", Rule(FieldVideoResolution, CDbQueryRule::OPERATOR_CONTAINS, {"720"}), ""},
      {"movies", Rule(FieldTrailer, CDbQueryRule::OPERATOR_FALSE, {}), " NOT movie_view.c19!= ''"},
      {"movies", Rule(FieldInProgress, CDbQueryRule::OPERATOR_TRUE, {}),
       "movie_view.idFile  IN (SELECT DISTINCT idFile FROM bookmark WHERE type = 1)"},
      {"movies", Rule(FieldAudioLanguage, CDbQueryRule::OPERATOR_EQUALS, {"eng, ger"}),
       "( EXISTS (SELECT 1 FROM streamdetails WHERE streamdetails.idFile = movie_view.idFile AND "
       "strAudioLanguage  IN ('eng','ger')))"},
      {"songs", Rule(FieldArtist, CDbQueryRule::OPERATOR_STARTS_WITH, {"A"}),
       "( EXISTS (SELECT 1 FROM song_artist, artist WHERE song_artist.idSong = songview.idSong AND "
       "song_artist.idArtist = artist.idArtist AND artist.strArtist LIKE 'A%'))"},
      {"songs", Rule(FieldLastPlayed, CDbQueryRule::OPERATOR_BEFORE, {"2020-01-01"}),
       "(songview.lastPlayed is NULL or songview.lastPlayed < '2020-01-01')"},
      {"tvshows", Rule(FieldPlaycount, CDbQueryRule::OPERATOR_GREATER_THAN, {"0"}),
       "(CASE WHEN COALESCE(tvshow_view.totalCount - tvshow_view.watchedcount, 0) > 0 THEN 0 ELSE "
       "1 END  > 0)"},
      {"episodes", Rule(FieldGenre, CDbQueryRule::OPERATOR_EQUALS, {"Drama"}),
       "( EXISTS (SELECT 1 FROM genre_link         JOIN genre ON "
       "genre.genre_id=genre_link.genre_id "
       "        WHERE genre_link.media_id=episode_view.idShow AND genre.name  LIKE 'Drama' AND "
       "genre_link.media_type = 'tvshow'))"},
      {"musicvideos", Rule(FieldArtist, CDbQueryRule::OPERATOR_EQUALS, {"Abba"}),
       "( EXISTS (SELECT 1 FROM actor_link         JOIN actor ON "
       "actor.actor_id=actor_link.actor_id "
       "        WHERE actor_link.media_id=musicvideo_view.idMVideo AND actor.name  LIKE 'Abba' AND "
       "actor_link.media_type = 'musicvideo'))"},
      {"movies", Rule(FieldTitle, CDbQueryRule::OPERATOR_EQUALS, {""}),
       "(movie_view.c00 LIKE '' OR movie_view.c00 IS NULL)"},
      // A numeric value that is no number selects nothing rather than
      // adding SQL of its own.
      {"movies", Rule(FieldYear, CDbQueryRule::OPERATOR_EQUALS, {"5 AND 1=1"}),
       "(CAST(movie_view.c07 as DECIMAL(5,1)) = NULL)"},
      {"movies", Rule(FieldRating, CDbQueryRule::OPERATOR_BETWEEN, {"1) OR (1", "9"}),
       "CAST(movie_view.c05 as DECIMAL(5,1)) BETWEEN NULL AND 9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Where(c.rule, c.type), c.where)
        << c.type << " " << CSmartPlaylistRule::FieldToName(static_cast<Field>(c.rule.m_field))
        << " " << CDatabaseQueryRule::OperatorName(c.rule.m_operator);
}

TEST_F(SmartPlayListConditions, CombinationsAndNeutralParts)
{
  CSmartPlaylistRuleCombination all;
  all.AddRule(Rule(FieldNone, CDbQueryRule::OPERATOR_EQUALS, {"x"}));
  all.AddRule(Rule(FieldYear, CDbQueryRule::OPERATOR_GREATER_THAN, {"2000"}));
  all.AddRule(Rule(FieldVirtualFolder, CDbQueryRule::OPERATOR_EQUALS, {"somewhere"}));
  std::set<std::string> referenced;
  EXPECT_EQ(all.GetWhereClause(m_db, "movies", referenced),
            "('1') AND ((CAST(movie_view.c07 as DECIMAL(5,1)) > 2000))");

  auto any = std::make_shared<CSmartPlaylistRuleCombination>();
  any->m_type = CDatabaseQueryRuleCombination::COMBINE_OR;
  any->AddRule(Rule(FieldNone, CDbQueryRule::OPERATOR_EQUALS, {"x"}));
  any->AddRule(Rule(FieldTitle, CDbQueryRule::OPERATOR_EQUALS, {"x"}));
  CSmartPlaylistRuleCombination outer;
  outer.m_combinations.push_back(any);
  outer.m_combinations.push_back(std::make_shared<CSmartPlaylistRuleCombination>());
  outer.AddRule(Rule(FieldTitle, CDbQueryRule::OPERATOR_EQUALS, {"y"}));
  EXPECT_EQ(outer.GetWhereClause(m_db, "movies", referenced),
            "(('0') OR ((movie_view.c00 LIKE 'x'))) AND ('1') AND ((movie_view.c00 LIKE 'y'))");
}

TEST_F(SmartPlayListConditions, PlaylistRulesExpandEachFileOnce)
{
  // "Self" names itself and "Other"; "Other" names "Self" back.
  const std::string self = m_folder.Path("self.xsp");
  const std::string other = m_folder.Path("other.xsp");
  {
    CSmartPlaylist playlist;
    playlist.SetType("movies");
    playlist.SetName("Self");
    playlist.GetRuleCombination().AddRule(Rule(FieldYear, CDbQueryRule::OPERATOR_EQUALS, {"1999"}));
    playlist.GetRuleCombination().AddRule(
        Rule(FieldPlaylist, CDbQueryRule::OPERATOR_EQUALS, {"self"}));
    playlist.GetRuleCombination().AddRule(
        Rule(FieldPlaylist, CDbQueryRule::OPERATOR_DOES_NOT_EQUAL, {"Other"}));
    ASSERT_TRUE(playlist.Save(self));
    playlist.Reset();
    playlist.SetType("mixed");
    playlist.SetName("Other");
    playlist.GetRuleCombination().AddRule(Rule(FieldTitle, CDbQueryRule::OPERATOR_EQUALS, {"b"}));
    playlist.GetRuleCombination().AddRule(
        Rule(FieldPlaylist, CDbQueryRule::OPERATOR_EQUALS, {"Self"}));
    ASSERT_TRUE(playlist.Save(other));
  }
  testsupport::CScopedServices<SmartPlaylistServices> services;
  const std::map<std::string, std::string> files{{"self", self}, {"other", other}};
  services.Update([&files](SmartPlaylistServices& table) {
    table.getPlaylistByName = [&files](const std::string& name, const std::string&) {
      std::string key = name;
      for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const auto it = files.find(key);
      return it != files.end() ? it->second : std::string();
    };
  });

  CSmartPlaylist playlist;
  ASSERT_TRUE(playlist.Load(self));
  std::set<std::string> referenced;
  const std::string year = "(CAST(movie_view.c07 as DECIMAL(5,1)) = 1999)";
  // The inner "Self" is already being expanded; "Other" is mixed, which
  // does not fit movies.
  EXPECT_EQ(playlist.GetWhereClause(m_db, referenced),
            "(" + year + ") AND ((" + year + ") AND ('1') AND ('1')) AND ('1')");
  EXPECT_EQ(referenced, (std::set<std::string>{self, other}));

  CSmartPlaylist songs;
  songs.SetType("songs");
  songs.GetRuleCombination().AddRule(
      Rule(FieldPlaylist, CDbQueryRule::OPERATOR_DOES_NOT_EQUAL, {"other"}));
  songs.GetRuleCombination().AddRule(
      Rule(FieldPlaylist, CDbQueryRule::OPERATOR_EQUALS, {"nobody"}));
  songs.GetRuleCombination().AddRule(Rule(FieldPlaylist, CDbQueryRule::OPERATOR_EQUALS, {}));
  referenced.clear();
  EXPECT_EQ(songs.GetWhereClause(m_db, referenced),
            "(NOT (((songview.strTitle LIKE 'b')) AND ('1'))) AND ('1') AND ('1')");

  // Virtual folders: the cycle is walked once.
  CSmartPlaylist folders;
  folders.SetType("movies");
  folders.GetRuleCombination().AddRule(
      Rule(FieldVirtualFolder, CDbQueryRule::OPERATOR_EQUALS, {"other"}));
  folders.GetRuleCombination().AddRule(
      Rule(FieldPlaylist, CDbQueryRule::OPERATOR_EQUALS, {"self"}));
  std::vector<std::string> found;
  folders.GetVirtualFolders(found);
  EXPECT_EQ(found, std::vector<std::string>{other});
}
