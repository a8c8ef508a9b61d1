// The rule vocabulary and the two stored forms of a smart playlist: names
// in any case, the value validators, .xsp files as the editor and other
// tools write them, and what Save writes back.

#include "playlists/smart/SmartPlayList.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "filesystem/FileDirectoryServices.h"
#include "items/FileItemList.h"
#include "playlists/smart/SmartPlayListRule.h"
#include "playlists/smart/SmartPlaylistsWiring.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// PEMTAR_TEST_DATA has to be defined by the build as the folder of stored samples, without needing
// a trailing slash. Files written during a test go to the temp folder instead.
std::string DataFile(const std::string& name)
{
  return std::string(PEMTAR_TEST_DATA) + "/" + name;
}

// Fills the members directly and checks nothing, so a test can build rules the editor would
// refuse, such as one whose value is not UTF-8.
CSmartPlaylistRule Rule(Field field, int op, std::vector<std::string> values)
{
  CSmartPlaylistRule rule;
  rule.m_field = field;
  rule.m_operator = op;
  rule.m_values = std::move(values);
  return rule;
}

// Flattens a playlist into one string, so that a single comparison covers name, match mode,
// direction, group and the full JSON. A playlist named Clips that matches one rule and mixes
// genres starts with "Clips|one|" and has "genres+mixed" before the JSON. The direction appears as
// its enum number.
std::string Describe(const CSmartPlaylist& playlist)
{
  std::string json;
  playlist.SaveAsJson(json, true);
  return playlist.GetName() + "|" + (playlist.GetMatchAllRules() ? "all" : "one") + "|" +
         std::to_string(playlist.GetOrderDirection()) + "|" + playlist.GetGroup() +
         (playlist.IsGroupMixed() ? "+mixed" : "") + "|" + json;
}

// GoogleTest builds a new fixture for each test, so no test sees files saved by another. The
// ASSERT in SetUp keeps the test body from running without a usable folder, and the file system is
// wired before the first Load or Save.
class SmartPlayListFiles : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    testsupport::WireVfs();
  }
  testsupport::CTempFolder m_folder{"pemtar-xsp"};
};

} // namespace

// Field and group names are looked up without regard to case, but order names must match exactly.
// Names that are not known give a fallback value, and the fallback differs per lookup.
TEST(SmartPlayListRule, NamesAndDefaults)
{
  EXPECT_EQ(CSmartPlaylistRule::FieldFromName("PlayCount"), FieldPlaycount);
  EXPECT_EQ(CSmartPlaylistRule::FieldFromName("VIDEORESOLUTION"), FieldVideoResolution);
  EXPECT_EQ(CSmartPlaylistRule::FieldFromName("type"), FieldAlbumType);
  EXPECT_EQ(CSmartPlaylistRule::FieldFromName("bogus"), FieldNone);
  EXPECT_EQ(CSmartPlaylistRule::FieldToName(FieldTrailer), "hastrailer");
  // FieldId has no name of its own, so it comes out as "none" and cannot be read back as FieldId.
  // Its kind below falls back to plain text in the same way.
  EXPECT_EQ(CSmartPlaylistRule::FieldToName(FieldId), "none");
  EXPECT_EQ(CSmartPlaylistRule::GetFieldType(FieldTime), CDatabaseQueryRule::FIELD_KIND_DURATION);
  EXPECT_EQ(CSmartPlaylistRule::GetFieldType(FieldAudioCodec),
            CDatabaseQueryRule::FIELD_KIND_TEXT_LIST);
  EXPECT_EQ(CSmartPlaylistRule::GetFieldType(FieldId), CDatabaseQueryRule::FIELD_KIND_TEXT);

  EXPECT_EQ(CSmartPlaylistRule::TranslateOrder("title"), SortByTitle);
  // The capital letter alone makes this an unknown order, which turns into SortByNone.
  EXPECT_EQ(CSmartPlaylistRule::TranslateOrder("Title"), SortByNone);
  EXPECT_EQ(CSmartPlaylistRule::TranslateOrder(SortByTitle), "title");
  EXPECT_EQ(CSmartPlaylistRule::TranslateGroup("SETS"), FieldSet);
  // An unknown group name gives FieldUnknown, whereas an unknown field name gives FieldNone. Code
  // that tests for a failed lookup has to know which of the two it called.
  EXPECT_EQ(CSmartPlaylistRule::TranslateGroup("nothing"), FieldUnknown);
  EXPECT_EQ(CSmartPlaylistRule::TranslateGroup(FieldTag), "tags");
  // A field that is no group has an empty group name, unlike a field without a name, which gives
  // "none".
  EXPECT_EQ(CSmartPlaylistRule::TranslateGroup(FieldRating), "");
  EXPECT_TRUE(CSmartPlaylistRule::CanGroupMix(FieldSet));
  EXPECT_FALSE(CSmartPlaylistRule::CanGroupMix(FieldGenre));

  // Every field and order offered round-trips through its name.
  for (const char* type : {"songs", "albums", "artists", "movies", "tvshows", "episodes",
                           "musicvideos", "mixed", "other"})
  {
    // "other" is no playlist type, yet it must still yield a usable list. The size check also
    // makes back() valid on the next line.
    const std::vector<Field> fields = CSmartPlaylistRule::GetFields(type);
    ASSERT_GE(fields.size(), 2u);
    EXPECT_EQ(fields.back(), FieldVirtualFolder) << type;
    for (const Field field : fields)
      EXPECT_EQ(CSmartPlaylistRule::FieldFromName(CSmartPlaylistRule::FieldToName(field)), field)
          << type;
    // SortByNone must come first and must not occur again. A second one would be an entry whose
    // order has no name of its own.
    const std::vector<SortBy> orders = CSmartPlaylistRule::GetOrders(type);
    EXPECT_EQ(orders.front(), SortByNone);
    for (size_t i = 1; i < orders.size(); ++i)
      EXPECT_NE(orders[i], SortByNone) << type << " order " << i;
  }
  EXPECT_EQ(CSmartPlaylistRule::GetGroups("songs"), std::vector<Field>{FieldUnknown});
  const std::vector<Field> movieGroups = CSmartPlaylistRule::GetGroups("movies");
  // Compares the first three movie groups, so groups added after them do not break the test.
  // FieldUnknown and FieldNone are separate entries here and must not be merged.
  EXPECT_EQ(std::vector<Field>(movieGroups.begin(), movieGroups.begin() + 3),
            (std::vector<Field>{FieldUnknown, FieldNone, FieldSet}));
  EXPECT_EQ(CSmartPlaylistRule::GetGroups("albums"), (std::vector<Field>{FieldUnknown, FieldYear}));
}

TEST(SmartPlayListRule, Labels)
{
  testsupport::CScopedServices<LocalizedStringServices> strings(testsupport::NumberedStrings("#"));
  EXPECT_EQ(CSmartPlaylistRule::GetLocalizedField(FieldTitle), "#556");
  EXPECT_EQ(CSmartPlaylistRule::GetLocalizedField(FieldId), "#16018");
  EXPECT_EQ(CSmartPlaylistRule::GetLocalizedGroup(FieldSet), "#20434");
  // FieldRating is no group, so its label falls back to string 571 instead of being empty.
  EXPECT_EQ(CSmartPlaylistRule::GetLocalizedGroup(FieldRating), "#571");
  EXPECT_TRUE(CSmartPlaylistRule::IsFieldBrowseable(FieldGenre));
  EXPECT_FALSE(CSmartPlaylistRule::IsFieldBrowseable(FieldPlot));
  // The rule text is field label, operator label, then the values joined by " / ". With 1990 and
  // 1999 that gives "1990 / 1999" after the two labels.
  EXPECT_EQ(
      Rule(FieldYear, CDatabaseQueryRule::OPERATOR_BETWEEN, {"1990", "1999"}).GetLocalizedRule(),
      "#562 #21456 1990 / 1999");
}

TEST(SmartPlayListRule, Validate)
{
  struct Case
  {
    Field field;
    const char* value;
    bool valid;
  };
  // Ratings run from 0 to 10 with decimals, so 10 passes and 10.5 fails. Durations take up to
  // three parts split by colons, or a number followed by "min". Several values may be joined by "
  // / " and one bad part fails the whole: "1 / b" is refused because of the b. Blanks around a
  // number are ignored, but not inside it, as "19 99" shows. Text fields take anything.
  const Case cases[] = {
      {FieldRating, "7.5", true},        {FieldRating, "10", true},
      {FieldRating, "10.5", false},      {FieldRating, "7x", false},
      {FieldRating, "-1", false},        {FieldTime, "3:20", true},
      {FieldTime, "1:02:03", true},      {FieldTime, "95 min", true},
      {FieldTime, "1:2:3:4", false},     {FieldTime, "x min", false},
      {FieldTrackNumber, "1 / 2", true}, {FieldTrackNumber, "1 / b", false},
      {FieldTrackNumber, " 12 ", true},  {FieldYear, "19 99", false},
      {FieldTitle, "anything", true},    {FieldId, "anything", true},
  };
  // The text under test is passed as the first argument and the rule's own value list stays empty,
  // so the verdict depends on the field and that text.
  for (const Case& c : cases)
    EXPECT_EQ(CSmartPlaylistRule::Validate(c.value, Rule(c.field, 3, {})), c.valid)
        << CSmartPlaylistRule::FieldToName(c.field) << " " << c.value;
}

TEST_F(SmartPlayListFiles, LoadsEditorAndHandWrittenFiles)
{
  CSmartPlaylist clips;
  ASSERT_TRUE(clips.Load(DataFile("video-type.xsp")));
  EXPECT_EQ(clips.GetType(), "musicvideos");
  EXPECT_EQ(clips.GetName(), "Clips");
  EXPECT_FALSE(clips.GetMatchAllRules());
  EXPECT_EQ(clips.GetLimit(), 25);
  EXPECT_EQ(clips.GetOrder(), SortByTitle);
  // An order without a direction keeps none.
  EXPECT_EQ(clips.GetOrderDirection(), SortOrderNone);
  EXPECT_EQ(clips.GetGroup(), "genres");
  EXPECT_TRUE(clips.IsGroupMixed());
  // A reference into clips, so the playlist has to outlive it. The size check that follows is an
  // ASSERT because the indexes up to 3 would otherwise read past the end.
  const auto& rules = clips.GetRuleCombination().m_rules;
  // The rule without a value is skipped; unknown names fall back.
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(rules[0]->m_field, FieldGenre);
  EXPECT_EQ(rules[0]->m_operator, CDatabaseQueryRule::OPERATOR_EQUALS);
  // The apostrophes must arrive as plain characters, neither doubled nor left as an XML entity.
  EXPECT_EQ(rules[0]->m_values, std::vector<std::string>{"Rock'n'Roll"});
  EXPECT_EQ(rules[1]->m_values, (std::vector<std::string>{"1990", "1999"}));
  // A rule with an unknown field is kept, with FieldNone and the contains operator in place of
  // what could not be read. Dropping it would shift the indexes of the rules after it.
  EXPECT_EQ(rules[2]->m_field, FieldNone);
  EXPECT_EQ(rules[2]->m_operator, CDatabaseQueryRule::OPERATOR_CONTAINS);
  EXPECT_EQ(rules[3]->m_operator, CDatabaseQueryRule::OPERATOR_TRUE);

  CSmartPlaylist mix;
  ASSERT_TRUE(mix.Load(DataFile("Untitled Mix.xsp")));
  EXPECT_EQ(mix.GetName(), "Untitled Mix");
  EXPECT_EQ(mix.GetType(), "songs");
  EXPECT_TRUE(mix.GetMatchAllRules());
  EXPECT_EQ(mix.GetOrderDirection(), SortOrderDescending);
  EXPECT_EQ(mix.GetOrderAttributes(), SortAttributeIgnoreFolders);
  // Its own text and a value child read the same.
  ASSERT_EQ(mix.GetRuleCombination().m_rules.size(), 2u);
  EXPECT_EQ(mix.GetRuleCombination().m_rules[0]->m_values,
            mix.GetRuleCombination().m_rules[1]->m_values);

  CSmartPlaylist wrong;
  EXPECT_FALSE(wrong.Load(DataFile("wrong-root.xsp")));
  // The name comes from the file name without its extension, and it is set even though loading
  // failed. A name on a playlist therefore does not prove that Load succeeded.
  EXPECT_EQ(wrong.GetName(), "wrong-root");
  CSmartPlaylist missing;
  EXPECT_FALSE(missing.Load(m_folder.Path("absent.xsp")));
}

// Loads a sample, saves it, checks the text with an outside parser and loads it again. Comparing
// the two playlists catches a field that Save forgets or Load reads differently.
TEST_F(SmartPlayListFiles, SaveWritesValidXmlThatLoadsBackEqual)
{
  for (const char* name : {"video-type.xsp", "Untitled Mix.xsp"})
  {
    CSmartPlaylist original;
    ASSERT_TRUE(original.Load(DataFile(name)));
    // Both samples are saved under the same path, so the second pass also needs Save to replace an
    // existing file completely. Leftover text from the first would make the XML malformed.
    const std::string saved = m_folder.Path("saved.xsp");
    ASSERT_TRUE(original.Save(saved));
    // xmllint has to be installed. With --noout it prints no document and returns 0 when the file
    // is well-formed.
    EXPECT_EQ(testsupport::RunTool({"xmllint", "--noout", saved}), 0) << name;

    std::ifstream file(saved);
    std::stringstream text;
    text << file.rdbuf();
    // Values are written as child elements, whichever way the sample held them, and the old type
    // name "video" is not written back.
    EXPECT_NE(text.str().find("<value>"), std::string::npos);
    EXPECT_EQ(text.str().find("type=\"video\""), std::string::npos);

    CSmartPlaylist reloaded;
    ASSERT_TRUE(reloaded.Load(saved));
    // Saving writes a direction; loading it back gives ascending for none.
    if (original.GetOrderDirection() == SortOrderNone)
      original.SetOrderDirection(SortOrderAscending);
    EXPECT_EQ(Describe(reloaded), Describe(original)) << name;
  }

  CSmartPlaylist nothing;
  // Save does not create missing parent folders, it reports failure.
  EXPECT_FALSE(nothing.Save(m_folder.Path("no/such/folder/x.xsp")));
}

TEST_F(SmartPlayListFiles, JsonForm)
{
  CSmartPlaylist nested;
  // The adjacent raw strings join into one JSON text. One value is plain text and the other a
  // list, and both forms must load. The outer "or" makes the playlist match one rule, while its
  // "and" group becomes a nested combination with two rules.
  ASSERT_TRUE(nested.LoadFromJson(
      R"({"type":"video","name":"N","rules":{"or":[{"and":[{"field":"title","operator":"is",)"
      R"("value":"a"},{"field":"year","operator":"lessthan","value":["2000"]}]}]},)"
      R"("limit":0,"order":{"method":"year","direction":"descending"}})"));
  EXPECT_EQ(nested.GetType(), "musicvideos");
  EXPECT_EQ(nested.GetName(), "N");
  EXPECT_FALSE(nested.GetMatchAllRules());
  EXPECT_EQ(nested.GetLimit(), 0);
  EXPECT_EQ(nested.GetOrder(), SortByYear);
  ASSERT_EQ(nested.GetRuleCombination().m_combinations.size(), 1u);
  EXPECT_EQ(nested.GetRuleCombination().m_combinations[0]->m_rules.size(), 2u);

  // Only a nested combination: no rule elements in XML.
  const std::string saved = m_folder.Path("nested.xsp");
  // Save reports success although the nested rules do not reach the XML. JSON is the form that
  // keeps them.
  ASSERT_TRUE(nested.Save(saved));
  std::ifstream file(saved);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str().find("<rule"), std::string::npos);

  std::string compact;
  // With false as second argument, name, limit and order are left out. With true, as further down,
  // the order is written too.
  ASSERT_TRUE(nested.SaveAsJson(compact, false));
  EXPECT_EQ(compact.find("limit"), std::string::npos);
  EXPECT_EQ(compact.find("order"), std::string::npos);
  EXPECT_EQ(compact.find("\"name\""), std::string::npos);

  // python3's own parser reads the same rules back.
  ASSERT_TRUE(nested.SaveAsJson(compact, true));
  std::string output;
  // Python fails with a non-zero exit code if a key is missing. Taking value[0] also checks the
  // list form: a list gives 2000, while plain text would give just its first character, 2.
  const int python = testsupport::RunToolForOutput(
      {"/usr/bin/python3", "-c",
       "import json,sys; d=json.loads(sys.argv[1]); r=d['rules']['or'][0]['and'];"
       "print(d['type'], r[0]['field'], r[0]['value'][0], r[1]['operator'], r[1]['value'][0],"
       " d['order']['method'], d['order']['direction'])",
       compact},
      output);
  EXPECT_EQ(python, 0);
  EXPECT_EQ(output, "musicvideos title a lessthan 2000 year descending\n");

  CSmartPlaylist limited;
  limited.SetLimit(7);
  // A limit given as text is ignored without failing the load, and the 7 set before remains. The
  // numeric 3 in the next load replaces it, so loading does not reset the limit first.
  ASSERT_TRUE(limited.LoadFromJson(R"({"limit":"12"})"));
  EXPECT_EQ(limited.GetLimit(), 7);
  ASSERT_TRUE(limited.LoadFromJson(R"({"limit":3})"));
  EXPECT_EQ(limited.GetLimit(), 3);
  // Text that is not UTF-8 would write JSON that no reader takes back.
  CSmartPlaylist broken;
  // The bytes ff and fe cannot occur in UTF-8, so SaveAsJson has to refuse the whole playlist.
  broken.GetRuleCombination().AddRule(Rule(FieldTitle, 3, {"\xff\xfe"}));
  EXPECT_FALSE(broken.SaveAsJson(compact, true));

  // Groups holding only empty groups write nothing: the text written reads
  // back and writes the same.
  for (const char* rules : {R"({"or":[{"and":[]}]})", R"({"and":[{"or":[{"and":[]}]},{"or":[]}]})"})
  {
    SCOPED_TRACE(rules);
    CSmartPlaylist empty;
    ASSERT_TRUE(empty.LoadFromJson(std::string(R"({"type":"songs","rules":)") + rules + "}"));
    std::string once;
    ASSERT_TRUE(empty.SaveAsJson(once, true));
    // Not even an empty "rules" key may appear. The second round then shows that the written text
    // is stable: reading and writing it again changes nothing.
    EXPECT_EQ(once.find("rules"), std::string::npos) << once;
    CSmartPlaylist again;
    std::string twice;
    ASSERT_TRUE(again.LoadFromJson(once));
    ASSERT_TRUE(again.SaveAsJson(twice, true));
    EXPECT_EQ(once, twice);
  }

  EXPECT_FALSE(limited.LoadFromJson(""));
  // An unclosed array is a parse error, just as the empty text above is.
  EXPECT_FALSE(limited.LoadFromJson("[1,2"));
  EXPECT_FALSE(limited.Save(CVariant::ConstNullValue));
}

TEST(SmartPlayListModifier, OrderFromTheXspOption)
{
  CSmartPlaylistFileItemListModifier modifier;
  CFileItemList items;
  // Decoded, the xsp option reads
  // {"type":"musicvideos","order":{"method":"title","direction":"descending"}}. The modifier takes
  // the order from this text in the path, with no playlist file involved.
  items.SetPath("videodb://musicvideos/titles/?xsp=%7B%22type%22%3A%22musicvideos%22%2C%22order%22"
                "%3A%7B%22method%22%3A%22title%22%2C%22direction%22%3A%22descending%22%7D%7D");
  ASSERT_TRUE(modifier.CanModify(items));
  // The first call stores the order as properties on the list. These properties are what makes the
  // second call below return false.
  ASSERT_TRUE(modifier.Modify(items));
  EXPECT_EQ(items.GetProperty("sort.order").asInteger(), SortByTitle);
  EXPECT_FALSE(items.GetProperty("sort.ascending").asBoolean());
  // A list that already has an order keeps it.
  EXPECT_FALSE(modifier.Modify(items));

  CFileItemList plain;
  plain.SetPath("videodb://musicvideos/titles/");
  EXPECT_FALSE(modifier.CanModify(plain));
  EXPECT_EQ(CSmartPlaylistFileItemListModifier::GetUrlOption("", "xsp"), "");
}

TEST_F(SmartPlayListFiles, FoldersOfXspFilesShowTheStoredName)
{
  // The wiring has to run before the services are fetched, because smartPlaylistName is called
  // directly afterwards.
  WireSmartPlaylists();
  const auto services = GetServices<FileDirectoryServices>();
  EXPECT_EQ(services->smartPlaylistName(DataFile("video-type.xsp")), "Clips");
  // A file that is no smart playlist gives an empty name here, although Load alone would leave
  // "wrong-root" in the object.
  EXPECT_EQ(services->smartPlaylistName(DataFile("wrong-root.xsp")), "");
}
