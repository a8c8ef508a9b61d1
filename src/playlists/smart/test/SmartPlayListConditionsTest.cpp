// The SQL conditions of rules and combinations: the exact texts per type
// and field, and playlists that name other playlists.

#include "core/DateTime.h"
#include "core/TextUtils.h"
#include "playlists/smart/SmartPlayList.h"
#include "playlists/smart/SmartPlaylistServices.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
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

// Checks the SQL that smart playlist rules turn into, first as exact text and then by what it
// selects. Rule() builds single rules whose conditions are compared character by character, alone
// or joined in combinations and whole playlists. Playlists that name others find them through a
// lookup function the tests install, and a shared set of file paths keeps a cycle from being
// expanded without end. The last two tests write the same kind of rules as JSON, run the resulting
// conditions on filled libraries and compare the ids with those a Python script works out under
// the same case name.
CSmartPlaylistRule Rule(Field field, int op, std::vector<std::string> values)
{
  CSmartPlaylistRule rule;
  rule.m_field = field;
  rule.m_operator = op;
  rule.m_values = std::move(values);
  return rule;
}

// The expected dates move with the clock, so they are computed when the test runs. The span is in
// whole days, with hours, minutes and seconds at zero.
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

  // For a single rule outside a combination, so that an empty result is visible as such; a
  // combination would replace it by a neutral condition.
  std::string Where(const CSmartPlaylistRule& rule, const std::string& type)
  {
    return rule.BuildWhere(m_db, type);
  }

  // A connection of the test's own, opened after the fixture is set up and closed before it is
  // taken down. Even the tests that compare only text hand it over, since building a condition
  // takes a database.
  CVideoDatabase m_db;
};

} // namespace

TEST_F(SmartPlayListConditions, RuleTexts)
{
  struct Case
  {
    const char* type;
    CSmartPlaylistRule rule;
    // Empty means the rule yields no condition at all, which differs from "(1)", a condition that
    // is always true, as for a plot rule on songs.
    std::string where;
  };
  const std::string mtitle = "movie_view.c00";
  // Shared by the plain and the negated genre case, which put "(" and "( NOT" in front of it; the
  // leading space belongs to the text. The runs of spaces are compared too, and the quotes of the
  // value are doubled as SQL asks.
  const std::string link =
      " EXISTS (SELECT 1 FROM genre_link         JOIN genre ON genre.genre_id=genre_link.genre_id "
      "        WHERE genre_link.media_id=movie_view.idMovie AND genre.name  LIKE '%Rock''n''Roll%' "
      "ESCAPE '!' "
      "AND genre_link.media_type = 'movie')";
  // Several values are alternatives: contains joins them with OR, its negation with AND, and the
  // negated title test also lets NULL through. Times become seconds: 3:20 is 3 * 60 + 20 = 200 and
  // 2:05:00 is 2 * 3600 + 5 * 60 = 7500. A month counts as 31 days, so 3 Months reaches back 93,
  // and a bare 10 means days. A range with one value, or a resolution asked with contains, gives
  // no condition.
  const Case cases[] = {
      {"movies", Rule(FieldTitle, CDbQueryRule::OPERATOR_CONTAINS, {"a", "b"}),
       "(movie_view.c00 LIKE '%a%' ESCAPE '!') OR (movie_view.c00 LIKE '%b%' ESCAPE '!')"},
      {"movies", Rule(FieldTitle, CDbQueryRule::OPERATOR_DOES_NOT_CONTAIN, {"a", "b"}),
       "(movie_view.c00 NOT LIKE '%a%' ESCAPE '!' OR movie_view.c00 IS NULL) AND (movie_view.c00 "
       "NOT LIKE "
       "'%b%' ESCAPE '!' OR movie_view.c00 IS NULL)"},
      {"movies", Rule(FieldGenre, CDbQueryRule::OPERATOR_CONTAINS, {"Rock'n'Roll"}),
       "(" + link + ")"},
      {"movies", Rule(FieldGenre, CDbQueryRule::OPERATOR_DOES_NOT_CONTAIN, {"Rock'n'Roll"}),
       "( NOT" + link + ")"},
      {"movies", Rule(FieldPlaycount, CDbQueryRule::OPERATOR_EQUALS, {"0"}),
       "(movie_view.playCount IS NULL OR movie_view.playCount = 0)"},
      {"songs", Rule(FieldPlaycount, CDbQueryRule::OPERATOR_EQUALS, {"0"}),
       "(CAST(songview.iTimesPlayed as DECIMAL(5,1)) = 0)"},
      {"tvshows", Rule(FieldYear, CDbQueryRule::OPERATOR_EQUALS, {"1999"}),
       "(CAST(tvshow_view.c05 as DECIMAL(5,1)) LIKE '%1999%' ESCAPE '!')"},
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
      {"movies", Rule(FieldTime, CDbQueryRule::OPERATOR_BETWEEN, {"1:30", "2:05:00"}),
       "CAST(movie_view.c11 as INTEGER) BETWEEN 90 AND 7500"},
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
       "song_artist.idArtist = artist.idArtist AND artist.strArtist LIKE 'A%' ESCAPE '!'))"},
      {"songs", Rule(FieldLastPlayed, CDbQueryRule::OPERATOR_BEFORE, {"2020-01-01"}),
       "(songview.lastPlayed is NULL or songview.lastPlayed < '2020-01-01')"},
      {"tvshows", Rule(FieldPlaycount, CDbQueryRule::OPERATOR_GREATER_THAN, {"0"}),
       "(CASE WHEN COALESCE(tvshow_view.totalCount - tvshow_view.watchedcount, 0) > 0 THEN 0 ELSE "
       "1 END  > 0)"},
      {"episodes", Rule(FieldGenre, CDbQueryRule::OPERATOR_EQUALS, {"Drama"}),
       "( EXISTS (SELECT 1 FROM genre_link         JOIN genre ON "
       "genre.genre_id=genre_link.genre_id "
       "        WHERE genre_link.media_id=episode_view.idShow AND genre.name  LIKE 'Drama' ESCAPE "
       "'!' AND "
       "genre_link.media_type = 'tvshow'))"},
      {"musicvideos", Rule(FieldArtist, CDbQueryRule::OPERATOR_EQUALS, {"Abba"}),
       "( EXISTS (SELECT 1 FROM actor_link         JOIN actor ON "
       "actor.actor_id=actor_link.actor_id "
       "        WHERE actor_link.media_id=musicvideo_view.idMVideo AND actor.name  LIKE 'Abba' "
       "ESCAPE '!' AND "
       "actor_link.media_type = 'musicvideo'))"},
      {"movies", Rule(FieldTitle, CDbQueryRule::OPERATOR_EQUALS, {""}),
       "(movie_view.c00 LIKE '' ESCAPE '!' OR movie_view.c00 IS NULL)"},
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
  // The rule without a field gives no condition and becomes '1', which changes nothing in an AND.
  // The virtual folder rule is left out altogether, so three rules make two parts.
  CSmartPlaylistRuleCombination all;
  all.AddRule(Rule(FieldNone, CDbQueryRule::OPERATOR_EQUALS, {"x"}));
  all.AddRule(Rule(FieldYear, CDbQueryRule::OPERATOR_GREATER_THAN, {"2000"}));
  all.AddRule(Rule(FieldVirtualFolder, CDbQueryRule::OPERATOR_EQUALS, {"somewhere"}));
  std::set<std::string> referenced;
  EXPECT_EQ(all.GetWhereClause(m_db, "movies", referenced),
            "('1') AND ((CAST(movie_view.c07 as DECIMAL(5,1)) > 2000))");

  auto any = std::make_shared<CSmartPlaylistRuleCombination>();
  // In an OR the neutral part has to be '0': a '1' would make the whole group match each row.
  // Without this line a combination joins with AND, as above.
  any->m_type = CDatabaseQueryRuleCombination::COMBINE_OR;
  any->AddRule(Rule(FieldNone, CDbQueryRule::OPERATOR_EQUALS, {"x"}));
  any->AddRule(Rule(FieldTitle, CDbQueryRule::OPERATOR_EQUALS, {"x"}));
  CSmartPlaylistRuleCombination outer;
  outer.m_combinations.push_back(any);
  // A combination without rules or groups counts as '1' in the AND around it.
  outer.m_combinations.push_back(std::make_shared<CSmartPlaylistRuleCombination>());
  outer.AddRule(Rule(FieldTitle, CDbQueryRule::OPERATOR_EQUALS, {"y"}));
  EXPECT_EQ(outer.GetWhereClause(m_db, "movies", referenced),
            "(('0') OR ((movie_view.c00 LIKE 'x' ESCAPE '!'))) AND ('1') AND ((movie_view.c00 LIKE "
            "'y' ESCAPE '!'))");
}

TEST_F(SmartPlayListConditions, DeepJsonCombinationsAreBounded)
{
  // From outside (the "xsp" option): nesting beyond the bound is dropped
  // before any recursion over it.
  std::string rules = R"({"field":"title","operator":"is","value":"deep"})";
  // Each turn puts one more group around the rule, so it ends up 200 levels down.
  for (int depth = 0; depth < 200; ++depth)
    rules = R"({"and":[)" + rules + "]}";
  CSmartPlaylist playlist;
  ASSERT_TRUE(playlist.LoadFromJson(R"({"type":"movies","rules":)" + rules + "}"));
  std::set<std::string> referenced;
  const std::string where = playlist.GetWhereClause(m_db, referenced);
  // The playlist still loads, but the rule at the bottom is gone; the bound on the length shows
  // that the dropped levels leave no long chain of brackets either.
  EXPECT_EQ(where.find("deep"), std::string::npos);
  EXPECT_LT(where.size(), 1000u);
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
    // Written in lower case against the name Self: the lookup below has to ignore case.
    playlist.GetRuleCombination().AddRule(
        Rule(FieldPlaylist, CDbQueryRule::OPERATOR_EQUALS, {"self"}));
    playlist.GetRuleCombination().AddRule(
        Rule(FieldPlaylist, CDbQueryRule::OPERATOR_DOES_NOT_EQUAL, {"Other"}));
    ASSERT_TRUE(playlist.Save(self));
    // The object is reused, so Self's type, name and rules have to go first.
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
      // tolower is undefined for most negative values, which a plain char can hold, hence the cast
      // to unsigned char. The map keys are lower case to match.
      for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const auto it = files.find(key);
      return it != files.end() ? it->second : std::string();
    };
  });

  CSmartPlaylist playlist;
  ASSERT_TRUE(playlist.Load(self));
  std::set<std::string> referenced;
  // The loaded playlist is not itself in the set, so its rule "self" opens the file once more. In
  // that second pass the file is in the set and the rule becomes '1'; the year condition therefore
  // stands in the full text twice.
  const std::string year = "(CAST(movie_view.c07 as DECIMAL(5,1)) = 1999)";
  // The inner "Self" is already being expanded; "Other" is mixed, which
  // does not fit movies.
  EXPECT_EQ(playlist.GetWhereClause(m_db, referenced),
            "(" + year + ") AND ((" + year + ") AND ('1') AND ('1')) AND ('1')");
  // Other is recorded although it added no condition, and Self is recorded by its path, not its
  // name.
  EXPECT_EQ(referenced, (std::set<std::string>{self, other}));

  CSmartPlaylist songs;
  songs.SetType("songs");
  // Other is mixed, so for songs its title rule is written with the song view's column, and the
  // not-equal operator wraps the whole in NOT. Inside it the rule for Self, a movies playlist,
  // becomes '1'. So do a name nobody has and a rule without values.
  songs.GetRuleCombination().AddRule(
      Rule(FieldPlaylist, CDbQueryRule::OPERATOR_DOES_NOT_EQUAL, {"other"}));
  songs.GetRuleCombination().AddRule(
      Rule(FieldPlaylist, CDbQueryRule::OPERATOR_EQUALS, {"nobody"}));
  songs.GetRuleCombination().AddRule(Rule(FieldPlaylist, CDbQueryRule::OPERATOR_EQUALS, {}));
  // Otherwise Other would still count as expanded and come out as '1'.
  referenced.clear();
  EXPECT_EQ(songs.GetWhereClause(m_db, referenced),
            "(NOT (((songview.strTitle LIKE 'b' ESCAPE '!')) AND ('1'))) AND ('1') AND ('1')");

  // Virtual folders: the cycle is walked once.
  CSmartPlaylist folders;
  folders.SetType("movies");
  // The first rule leads to Other directly, the second to Self, which names Other again; the path
  // is to appear once.
  folders.GetRuleCombination().AddRule(
      Rule(FieldVirtualFolder, CDbQueryRule::OPERATOR_EQUALS, {"other"}));
  folders.GetRuleCombination().AddRule(
      Rule(FieldPlaylist, CDbQueryRule::OPERATOR_EQUALS, {"self"}));
  std::vector<std::string> found;
  folders.GetVirtualFolders(found);
  EXPECT_EQ(found, std::vector<std::string>{other});
}

namespace
{

// The ids a condition selects from a view, in ascending order.
std::string Ids(CVideoDatabase& db, const char* view, const char* id, const std::string& where)
{
  // The inner query sorts and the outer one joins the ids with commas, so a selection of 3, 7 and
  // 12 comes back as the text 3,7,12 and compares as one value.
  return db.GetSingleValue(std::string("SELECT group_concat(") + id + ") FROM (SELECT " + id +
                           " FROM " + view + " WHERE " + where + " ORDER BY " + id + ")");
}

} // namespace

TEST_F(SmartPlayListConditions, SelectsWhatTheRulesMeanInAFilledLibrary)
{
  const std::string script = std::string(PEMTAR_TEST_DATA) + "/library_reference.py";
  // The same script fills the library and later answers with the expected ids, so the expectation
  // does not come from the SQL under test.
  ASSERT_EQ(testsupport::RunTool({"/usr/bin/python3", script, "fill", File()}), 0);

  // Each rule as the "xsp" option carries it.
  const auto rule = [](const char* field, const char* op, const std::string& values) {
    // The values are passed as JSON text, quotes included, so one call can carry two of them or
    // none: an empty string leaves the empty list that the trailer cases use.
    return std::string(R"({"field":")") + field + R"(","operator":")" + op + R"(","value":[)" +
           values + "]}";
  };
  const std::string yearBetween = rule("year", "between", R"("1990","2000")");
  const std::string drama = rule("genre", "is", R"("Drama")");
  struct Case
  {
    // Also the argument by which the script finds the expected ids, so a case renamed here has to
    // be renamed there.
    const char* name;
    std::string rules;
  };
  // The two injected cases carry text that would widen the condition if it were pasted into the
  // SQL as it stands. "5 AND 1=1" is no number and becomes NULL, which equals nothing; the title
  // stays a single quoted string.
  const Case movieCases[] = {
      {"title-contains-rock", rule("title", "contains", R"("Rock'n'Roll")")},
      {"title-doesnotcontain-rock", rule("title", "doesnotcontain", R"("Rock'n'Roll")")},
      {"tag-is-rock", rule("tag", "is", R"("Rock'n'Roll")")},
      {"tag-doesnotcontain-favourite", rule("tag", "doesnotcontain", R"("Favourite")")},
      {"year-between", yearBetween},
      {"rating-between", rule("rating", "between", R"("5","8.5")")},
      {"rating-greaterthan", rule("rating", "greaterthan", R"("7.5")")},
      {"lastplayed-2-weeks", rule("lastplayed", "inthelast", R"("2 weeks")")},
      {"lastplayed-3-months", rule("lastplayed", "inthelast", R"("3 Months")")},
      {"lastplayed-notinthelast-10", rule("lastplayed", "notinthelast", R"("10")")},
      {"dateadded-10", rule("dateadded", "inthelast", R"("10")")},
      {"playcount-is-0", rule("playcount", "is", R"("0")")},
      {"playcount-greaterthan-1", rule("playcount", "greaterthan", R"("1")")},
      {"resolution-720", rule("videoresolution", "is", R"("720")")},
      {"resolution-not-1080", rule("videoresolution", "isnot", R"("1080")")},
      {"hastrailer-false", rule("hastrailer", "false", "")},
      {"hastrailer-true", rule("hastrailer", "true", "")},
      {"genre-is-drama", drama},
      {"nested", R"({"and":[{"or":[)" + rule("year", "lessthan", R"("1990")") + "," +
                     rule("rating", "greaterthan", R"("9")") + "]}," + drama + "]}"},
      {"any-of-two", R"({"or":[)" + rule("tag", "is", R"("Favourite")") + "," +
                         rule("year", "is", R"("2001")") + "]}"},
      {"injected-year", rule("year", "is", R"("5 AND 1=1")")},
      {"injected-title", rule("title", "is", R"("5' OR '1'='1")")},
      {"playlist-other", rule("playlist", "is", R"("Other")")},
      {"playlist-self", rule("playlist", "is", R"("Self")")},
  };
  const Case clipCases[] = {
      {"clip-playcount-is-0", rule("playcount", "is", R"("0")")},
      {"clip-tag-is-party", rule("tag", "is", R"("Party")")},
      {"clip-resolution-1080", rule("videoresolution", "is", R"("1080")")},
      {"clip-year-lessthan", rule("year", "lessthan", R"("2000")")},
      {"clip-title-startswith", rule("title", "startswith", R"("Clip 1")")},
      {"clip-dateadded-2-weeks", rule("dateadded", "inthelast", R"("2 weeks")")},
  };

  // "Other" selects the dramas of the nineties; "Self" names itself.
  std::map<std::string, std::string> files;
  // The rules are arrays that are put under "and". Self finds itself through the lower-case name,
  // so its condition comes down to the years 1990 to 2000.
  for (const auto& [name, rules] :
       {std::pair<std::string, std::string>{"Other", "[" + yearBetween + "," + drama + "]"},
        {"Self", "[" + yearBetween + "," + rule("playlist", "is", R"("self")") + "]"}})
  {
    CSmartPlaylist playlist;
    ASSERT_TRUE(playlist.LoadFromJson(R"({"type":"movies","name":")" + name +
                                      R"(","rules":{"and":)" + rules + "}}"));
    files[name] = m_folder.Path(name + ".xsp");
    ASSERT_TRUE(playlist.Save(files[name]));
  }
  testsupport::CScopedServices<SmartPlaylistServices> services;
  services.Update([&files](SmartPlaylistServices& table) {
    table.getPlaylistByName = [&files](const std::string& name, const std::string&) {
      for (const auto& [stored, path] : files)
      {
        if (TextUtils::EqualsNoCase(stored, name))
          return path;
      }
      return std::string();
    };
  });

  // The asserts in here leave only the lambda, so a failing case does not keep the following ones
  // from running.
  const auto check = [&](const Case& c, const char* type, const char* view, const char* id) {
    CSmartPlaylist playlist;
    ASSERT_TRUE(
        playlist.LoadFromJson(std::string(R"({"type":")") + type + R"(","rules":)" +
                              (c.rules[1] == '"' ? R"({"and":[)" + c.rules + "]}" : c.rules) + "}"))
        << c.name;
    std::set<std::string> referenced;
    const std::string where = playlist.GetWhereClause(m_db, referenced);
    // The condition goes straight behind WHERE, where an empty text would be a syntax error.
    ASSERT_FALSE(where.empty()) << c.name;
    std::string expected;
    ASSERT_EQ(testsupport::RunToolForOutput({"/usr/bin/python3", script, "ids", File(), c.name},
                                            expected),
              0);
    // The script may end its answer with a newline; the text from group_concat has none.
    if (!expected.empty() && expected.back() == '\n')
      expected.pop_back();
    EXPECT_EQ(Ids(m_db, view, id, where), expected) << c.name << ": " << where;
  };
  for (const Case& c : movieCases)
    check(c, "movies", "movie_view", "idMovie");
  for (const Case& c : clipCases)
    check(c, "musicvideos", "musicvideo_view", "idMVideo");
}

TEST_F(SmartPlayListConditions, SelectsWhatTheRulesMeanInAMusicLibrary)
{
  // The music library is not built yet: its tables and views come from
  // the music database's own statements, and the connection of the video
  // library (the same engine) quotes the values.
  const std::string script = std::string(PEMTAR_TEST_DATA) + "/music_reference.py";
  const std::string music = m_folder.Path("music.db");
  ASSERT_EQ(testsupport::RunTool({"/usr/bin/python3", script, "fill", music}), 0);

  const auto rule = [](const char* field, const char* op, const std::string& values) {
    return std::string(R"({"field":")") + field + R"(","operator":")" + op + R"(","value":[)" +
           values + "]}";
  };
  struct Case
  {
    const char* name;
    // Differs from case to case here and is also the key into the table of views below.
    const char* type;
    std::string rules;
  };
  // A duration is given as clock text in one case, 3:20 for 200 seconds, and as bare numbers in
  // another. The before operator takes a date, not a span, so it gets one computed twenty days
  // back.
  const Case cases[] = {
      {"title-contains-rock", "songs", rule("title", "contains", R"("Rock'n'Roll")")},
      {"title-doesnotcontain-rock", "songs", rule("title", "doesnotcontain", R"("Rock'n'Roll")")},
      {"genre-is-rock", "songs", rule("genre", "is", R"("Rock'n'Roll")")},
      {"genre-doesnotcontain-jazz", "songs", rule("genre", "doesnotcontain", R"("Jazz")")},
      {"artist-contains-rock", "songs", rule("artist", "contains", R"("Rock'n'Roll")")},
      {"albumartist-is-band-3", "songs", rule("albumartist", "is", R"("Band 3")")},
      {"time-greaterthan", "songs", rule("time", "greaterthan", R"("3:20")")},
      {"time-between", "songs", rule("time", "between", R"("150","180")")},
      {"playcount-is-0", "songs", rule("playcount", "is", R"("0")")},
      {"lastplayed-2-weeks", "songs", rule("lastplayed", "inthelast", R"("2 weeks")")},
      {"lastplayed-before-20-days", "songs",
       rule("lastplayed", "before", "\"" + DaysAgo(20) + "\"")},
      {"rating-greaterthan", "songs", rule("rating", "greaterthan", R"("3")")},
      {"tracknumber-is-1-or-2", "songs", rule("tracknumber", "is", R"("1","2")")},
      {"nested", "songs",
       R"({"and":[{"or":[)" + rule("year", "lessthan", R"("1980")") + "," +
           rule("rating", "greaterthan", R"("4")") + "]}," +
           rule("genre", "doesnotcontain", R"("Jazz")") + "]}"},
      {"album-genre-is-pop", "albums", rule("genre", "is", R"("Pop")")},
      {"album-artist-contains-rock", "albums", rule("artist", "contains", R"("Rock'n'Roll")")},
      {"album-year-between", "albums", rule("year", "between", R"("1980","1990")")},
      {"artist-genre-is-blues", "artists", rule("genre", "is", R"("Blues")")},
  };
  // The view a type's conditions are written for and its id column; at() throws for a type that
  // has no entry.
  const std::map<std::string, std::pair<const char*, const char*>> views{
      {"songs", {"songview", "idSong"}},
      {"albums", {"albumview", "idAlbum"}},
      {"artists", {"artistview", "idArtist"}}};
  for (const Case& c : cases)
  {
    CSmartPlaylist playlist;
    ASSERT_TRUE(
        playlist.LoadFromJson(std::string(R"({"type":")") + c.type + R"(","rules":)" +
                              (c.rules[1] == '"' ? R"({"and":[)" + c.rules + "]}" : c.rules) + "}"))
        << c.name;
    std::set<std::string> referenced;
    const std::string where = playlist.GetWhereClause(m_db, referenced);
    const auto& [view, id] = views.at(c.type);
    std::string selected;
    std::string expected;
    // The script runs the query on the music file, which m_db does not open. A result other than 0
    // ends the test with the condition in the message.
    ASSERT_EQ(testsupport::RunToolForOutput(
                  {"/usr/bin/python3", script, "query", music,
                   std::string("SELECT ") + id + " FROM " + view + " WHERE " + where},
                  selected),
              0)
        << c.name << ": " << where;
    ASSERT_EQ(
        testsupport::RunToolForOutput({"/usr/bin/python3", script, "ids", music, c.name}, expected),
        0);
    // Without this a case that selects nothing would pass against an empty expectation and prove
    // little.
    EXPECT_FALSE(expected.empty() || expected == "\n") << c.name;
    // Both texts are printed by the same script, so they are compared as they come, without
    // trimming a newline.
    EXPECT_EQ(selected, expected) << c.name << ": " << where;
  }
}
