// The video record: defaults, setters, small queries, copies and its
// archive, variant and sort forms.

#include "video/VideoInfoTag.h"
#include "core/Archive.h"
#include "core/Variant.h"
#include "items/Field.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "items/SortUtilsServices.h"
#include "pictures/lib/PicturesWiring.h"
#include "testsupport/LogCapture.h"
#include "testsupport/MemoryArchiveFile.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "video/VideoWiring.h"
#include "video/test/FilledTags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{

using videotest::FilledTag;

// The archive is destroyed at the end of the inner block, before the bytes are taken, so nothing
// it still had to write is missing from the result.
std::string Stored(CVideoInfoTag& tag)
{
  testsupport::CMemoryArchiveFile file;
  {
    CArchive ar(&file, CArchive::store);
    tag.Archive(ar);
  }
  return file.data;
}

// Reads into the record as it stands. Most tests pass a fresh one, but the one on adding cast and
// seasons passes a filled one.
void LoadInto(CVideoInfoTag& tag, const std::string& bytes)
{
  testsupport::CMemoryArchiveFile file(bytes);
  CArchive ar(&file, CArchive::load);
  tag.Archive(ar);
}

// Puts the stored text and the parsed entries side by side, so a difference in either shows. The
// title and the relevance are not part of it.
std::string Describe(const CScraperUrl& url)
{
  std::string text = url.m_xml + "|" + url.m_spoof + "|";
  for (const auto& entry : url.m_url)
    text += entry.m_url + "," + entry.m_aspect + ";";
  return text;
}

// Every field but the fanart entries and the resume point's strings, as text.
std::string AllFields(const CVideoInfoTag& t)
{
  std::string s;
  // Ends each value with a control character that is unlikely in the data, so "ab" followed by ""
  // cannot read the same as "a" followed by "b".
  const auto add = [&s](const std::string& v) { s += v + "\x1f"; };
  // Closes each list with its own marker, so an item moving from the end of one list to the start
  // of the next changes the text.
  const auto list = [&](const std::vector<std::string>& v) {
    for (const auto& e : v)
      add(e);
    add("#");
  };
  // std::to_string keeps six decimals, so smaller differences between two numbers do not show in
  // this form.
  const auto num = [&](double v) { add(std::to_string(v)); };
  // An unset date gets a word of its own rather than the text of whatever the date object
  // contains.
  const auto date = [&](const CDateTime& d) { add(d.IsValid() ? d.GetAsDBDateTime() : "invalid"); };
  add(t.m_basePath);
  num(t.m_parentPathID);
  list(t.m_director);
  list(t.m_writingCredits);
  list(t.m_genre);
  list(t.m_country);
  add(t.m_strTagLine);
  add(t.m_strPlotOutline);
  add(t.m_strTrailer);
  add(t.m_strPlot);
  add(Describe(t.GetPictureURL()));
  num(t.GetPictureURL().m_relevance);
  add(t.m_strTitle);
  add(t.m_strSortTitle);
  add(t.m_strVotes);
  list(t.GetArtist());
  // Includes the parsed thumbnail of each member, which lets the deep copy test notice a change
  // made inside a copied cast entry.
  for (const auto& c : t.GetCastEntries())
    add(c.name + "/" + c.role + "/" + std::to_string(c.order) + "/" + c.thumb + "/" +
        Describe(c.thumbUrl));
  add("#");
  add(t.m_strSet);
  num(t.m_iSetId);
  add(t.GetSetOverview());
  list(t.GetTags());
  add(t.GetFile());
  add(t.m_strPath);
  add(t.m_strIMDBNumber);
  add(t.m_strMPAARating);
  add(t.m_strFileNameAndPath);
  add(t.m_strOriginalTitle);
  add(t.GetEpisodeGuide());
  date(t.GetPremiered());
  add(t.GetStatus());
  add(t.GetProductionCode());
  date(t.GetFirstAired());
  add(t.GetShowTitle());
  list(t.m_studio);
  add(t.GetAlbum());
  date(t.m_lastPlayed);
  list(t.GetShowLink());
  for (const auto& [n, name] : t.GetNamedSeasons())
    add(std::to_string(n) + "=" + name);
  add("#");
  // Casting to double lets one loop take whole and fractional numbers. The order is fixed, so two
  // texts can be compared position by position.
  for (double v :
       {double(t.m_playCount), double(t.m_iTop250), double(t.m_iYear), double(t.GetSeason()),
        double(t.GetEpisode()), double(t.m_iDbId), double(t.m_iFileId),
        double(t.GetSpecialSortSeason()), double(t.GetSpecialSortEpisode()), double(t.GetTrack()),
        double(t.m_fRating), double(t.m_iUserRating), double(t.GetEpisodeBookmark()),
        double(t.GetBookmarkId()), double(t.GetShowId()), double(t.GetSeasonId()),
        double(t.m_duration)})
    num(v);
  add(t.GetUniqueId());
  add(t.m_fanart.m_xml);
  CVariant streams;
  t.GetStreamDetails().Serialize(streams);
  // Packs three counts into one number by decimal place: one video, two audio and three subtitle
  // streams give 321. The counts stay distinct as long as each is below ten.
  num(t.GetStreamDetails().GetVideoStreamCount() + 10 * t.GetStreamDetails().GetAudioStreamCount() +
      100 * t.GetStreamDetails().GetSubtitleStreamCount());
  add(t.GetStreamDetails().GetVideoCodec() + t.GetStreamDetails().GetAudioCodec() +
      t.GetStreamDetails().GetSubtitleLanguage());
  num(t.GetResumePoint().timeInSeconds);
  num(t.GetResumePoint().totalTimeInSeconds);
  // Packed in the same way: part 2 and season 3 with no episode give 32.
  num(t.GetResumePoint().part + 10 * t.GetResumePoint().season + 100 * t.GetResumePoint().episode);
  num(t.GetResumePoint().type);
  date(t.m_dateAdded);
  add(t.m_type);
  return s;
}

// What an untouched record holds, spelled out from the field table.
std::string DefaultFields()
{
  // Taken from a freshly constructed record, so a Reset that matches it is as good as new for each
  // member AllFields covers.
  CVideoInfoTag t;
  return AllFields(t);
}

TEST(VideoInfoTag, ConstructionAndResetGiveTheDefaults)
{
  // The literal checks that follow pin the defaults themselves. Comparing Reset with a new record
  // would not notice if both changed together.
  const CVideoInfoTag fresh;
  EXPECT_EQ(-1, fresh.m_parentPathID);
  EXPECT_EQ(-1, fresh.m_iSetId);
  EXPECT_EQ(-1, fresh.GetSeason());
  EXPECT_EQ(-1, fresh.GetEpisode());
  EXPECT_EQ(-1, fresh.m_iDbId);
  EXPECT_EQ(-1, fresh.m_iFileId);
  EXPECT_EQ(-1, fresh.GetSpecialSortSeason());
  EXPECT_EQ(-1, fresh.GetSpecialSortEpisode());
  EXPECT_EQ(-1, fresh.GetTrack());
  EXPECT_EQ(-1, fresh.GetBookmarkId());
  EXPECT_EQ(-1, fresh.GetShowId());
  EXPECT_EQ(-1, fresh.GetSeasonId());
  EXPECT_EQ(0, fresh.m_playCount);
  EXPECT_EQ(0, fresh.m_duration);
  EXPECT_EQ(0.0f, fresh.m_fRating);
  EXPECT_EQ(CBookmark::RESUME, fresh.GetResumePoint().type);
  EXPECT_FALSE(fresh.GetPremiered().IsValid());
  EXPECT_FALSE(fresh.m_dateAdded.IsValid());
  EXPECT_TRUE(fresh.IsEmpty());
  EXPECT_FALSE(fresh.HasStreamDetails());

  CVideoInfoTag tag = FilledTag();
  tag.EditPictureURL().m_relevance = 0.5;
  // These resume numbers are set here so that Reset has something to clear; the player text is set
  // to show that it stays.
  tag.EditResumePoint().part = 2;
  tag.EditResumePoint().season = 3;
  tag.EditResumePoint().player = "dvdplayer";
  tag.Reset();
  // Covers the members that Reset must clear. The fanart's parsed entries and the player are
  // outside this text and are checked separately below.
  EXPECT_EQ(DefaultFields(), AllFields(tag));
  // Only the stored text of the fanart and the numbers of the resume point go.
  EXPECT_EQ("http://example.invalid/f.jpg", tag.m_fanart.GetImageURL());
  EXPECT_EQ("dvdplayer", tag.GetResumePoint().player);
}

TEST(VideoInfoTag, SettersTrimBothEndsAndKeepListsAsGiven)
{
  CVideoInfoTag tag;
  using StringSetter = void (CVideoInfoTag::*)(std::string);
  // Pairs each setter with the inline member it fills, so a setter that writes to the wrong member
  // fails here as well as one that does not trim.
  const std::vector<std::pair<StringSetter, const std::string CVideoInfoTag::*>> strings = {
      {&CVideoInfoTag::SetBasePath, &CVideoInfoTag::m_basePath},
      {&CVideoInfoTag::SetTagLine, &CVideoInfoTag::m_strTagLine},
      {&CVideoInfoTag::SetPlotOutline, &CVideoInfoTag::m_strPlotOutline},
      {&CVideoInfoTag::SetTrailer, &CVideoInfoTag::m_strTrailer},
      {&CVideoInfoTag::SetPlot, &CVideoInfoTag::m_strPlot},
      {&CVideoInfoTag::SetTitle, &CVideoInfoTag::m_strTitle},
      {&CVideoInfoTag::SetSortTitle, &CVideoInfoTag::m_strSortTitle},
      {&CVideoInfoTag::SetVotes, &CVideoInfoTag::m_strVotes},
      {&CVideoInfoTag::SetSet, &CVideoInfoTag::m_strSet},
      {&CVideoInfoTag::SetPath, &CVideoInfoTag::m_strPath},
      {&CVideoInfoTag::SetIMDBNumber, &CVideoInfoTag::m_strIMDBNumber},
      {&CVideoInfoTag::SetMPAARating, &CVideoInfoTag::m_strMPAARating},
      {&CVideoInfoTag::SetFileNameAndPath, &CVideoInfoTag::m_strFileNameAndPath},
      {&CVideoInfoTag::SetOriginalTitle, &CVideoInfoTag::m_strOriginalTitle},
  };
  // The input has blanks, tabs, line ends, vertical tabs and form feeds at its ends and a double
  // blank inside. The ends must go and the inner blanks must stay.
  for (const auto& [setter, field] : strings)
  {
    (tag.*setter)(" \t Blade  Runner\n\v\f\r");
    EXPECT_EQ("Blade  Runner", tag.*field);
  }
  using StringGetter = const std::string& (CVideoInfoTag::*)() const;
  // These texts are read through getters, since they have no public member to point at, and must
  // be trimmed by the same rule.
  const std::vector<std::pair<StringSetter, StringGetter>> rareStrings = {
      {&CVideoInfoTag::SetFile, &CVideoInfoTag::GetFile},
      {&CVideoInfoTag::SetSetOverview, &CVideoInfoTag::GetSetOverview},
      {&CVideoInfoTag::SetEpisodeGuide, &CVideoInfoTag::GetEpisodeGuide},
      {&CVideoInfoTag::SetStatus, &CVideoInfoTag::GetStatus},
      {&CVideoInfoTag::SetProductionCode, &CVideoInfoTag::GetProductionCode},
      {&CVideoInfoTag::SetAlbum, &CVideoInfoTag::GetAlbum},
      {&CVideoInfoTag::SetShowTitle, &CVideoInfoTag::GetShowTitle},
      {&CVideoInfoTag::SetUniqueId, &CVideoInfoTag::GetUniqueId},
  };
  for (const auto& [setter, getter] : rareStrings)
  {
    (tag.*setter)(" \t Blade  Runner\n\v\f\r");
    EXPECT_EQ("Blade  Runner", (tag.*getter)());
  }

  using ListSetter = void (CVideoInfoTag::*)(std::vector<std::string>);
  const std::vector<std::pair<ListSetter, const std::vector<std::string> CVideoInfoTag::*>> lists =
      {
          {&CVideoInfoTag::SetDirector, &CVideoInfoTag::m_director},
          {&CVideoInfoTag::SetWritingCredits, &CVideoInfoTag::m_writingCredits},
          {&CVideoInfoTag::SetGenre, &CVideoInfoTag::m_genre},
          {&CVideoInfoTag::SetCountry, &CVideoInfoTag::m_country},
          {&CVideoInfoTag::SetStudio, &CVideoInfoTag::m_studio},
      };
  // Each item is trimmed, but none is dropped or merged: four go in and four come out, one of them
  // now empty and two of them equal.
  for (const auto& [setter, field] : lists)
  {
    (tag.*setter)({" Drama", "  ", "Drama \n", "Noir"});
    EXPECT_EQ((std::vector<std::string>{"Drama", "", "Drama", "Noir"}), tag.*field);
  }
  using ListGetter = const std::vector<std::string>& (CVideoInfoTag::*)() const;
  // The same rule for the lists read through getters.
  const std::vector<std::pair<ListSetter, ListGetter>> rareLists = {
      {&CVideoInfoTag::SetArtist, &CVideoInfoTag::GetArtist},
      {&CVideoInfoTag::SetShowLink, &CVideoInfoTag::GetShowLink},
      {&CVideoInfoTag::SetTags, &CVideoInfoTag::GetTags},
  };
  for (const auto& [setter, getter] : rareLists)
  {
    (tag.*setter)({" Drama", "  ", "Drama \n", "Noir"});
    EXPECT_EQ((std::vector<std::string>{"Drama", "", "Drama", "Noir"}), (tag.*getter)());
  }
}

// The stored duration is 6000, and sixty percent of it is 3600. A stream of 3601 is above that and
// wins, one of exactly 3600 is not and 6000 is returned, and 7200 wins although it is longer than
// the stored value.
TEST(VideoInfoTag, DurationPrefersAMeasuredStreamAboveSixtyPercent)
{
  struct Case
  {
    int stream; // -1: no video stream
    int expected;
  };
  for (const Case& c : {Case{3601, 3601}, Case{3600, 6000}, Case{-1, 6000}, Case{7200, 7200}})
  {
    CVideoInfoTag tag;
    tag.m_duration = 6000;
    // The case without a stream skips this, leaving the record without stream details, so the
    // stored duration is the only one there is.
    if (c.stream >= 0)
    {
      auto video = std::make_unique<CStreamDetailVideo>();
      video->m_iDuration = c.stream;
      tag.EditStreamDetails().AddStream(std::move(video));
      // Needed after adding, so that the new stream is considered when the best one is chosen.
      tag.EditStreamDetails().DetermineBest();
    }
    EXPECT_EQ(c.expected, tag.GetDuration()) << c.stream;
  }
}

TEST(VideoInfoTag, CastLinesWithAndWithoutRoles)
{
  // Replaces the localised strings while this object lives, so the word between name and role
  // appears as its number, "#20347", and the test does not depend on a language file.
  testsupport::CScopedServices<LocalizedStringServices> strings(testsupport::NumberedStrings("#"));
  CVideoInfoTag tag;
  // An empty cast gives an empty text, with or without a request for roles.
  EXPECT_EQ("", tag.GetCast(true));
  CastEntry withRole;
  withRole.name = "Ann";
  withRole.role = "Deckard";
  CastEntry withoutRole;
  withoutRole.name = "Bob";
  tag.EditCastEntries() = {withRole, withoutRole};
  // Lines are joined by a line feed with none after the last. A member without a role gets the
  // bare name, without the joining word.
  EXPECT_EQ("Ann #20347 Deckard\nBob", tag.GetCast(true));
  EXPECT_EQ("Ann\nBob", tag.GetCast(false));
}

TEST(VideoInfoTag, CopiesAreDeep)
{
  // Const, so any later change in its text can only come through something a copy shares with it.
  const CVideoInfoTag source = FilledTag();
  const std::string before = AllFields(source);
  CVideoInfoTag copy(source);
  CVideoInfoTag assigned;
  assigned = source;
  EXPECT_EQ(before, AllFields(copy));
  EXPECT_EQ(before, AllFields(assigned));
  // Checked apart because AllFields covers the fanart's stored text but not its parsed entries.
  EXPECT_EQ(source.m_fanart.GetImageURL(), copy.m_fanart.GetImageURL());

  // Changes a member nested inside a cast entry, so a copy that shared its entries or their URLs
  // would alter the source as well.
  copy.EditCastEntries()[0].thumbUrl.ParseString("<thumb>http://example.invalid/other.jpg</thumb>");
  copy.m_fanart.m_xml = "<fanart><thumb>x.jpg</thumb></fanart>";
  // Setting the text alone does not rebuild the parsed entries; this call does, so the copy now
  // really has a different image.
  copy.m_fanart.Unpack();
  copy.EditStreamDetails().Reset();
  copy.EditPictureURL().Clear();
  EXPECT_EQ(before, AllFields(source));
  EXPECT_EQ("http://example.invalid/f.jpg", source.m_fanart.GetImageURL());
  EXPECT_EQ("h264", source.GetStreamDetails().GetVideoCodec());
  // The streams of the copy belong to the copy.
  EXPECT_EQ(&assigned.GetStreamDetails(),
            assigned.GetStreamDetails().GetNthStream(CStreamDetail::VIDEO, 1)->m_pParent);
}

TEST(VideoInfoTagArchive, StoreThenLoadGivesEveryArchivedField)
{
  CVideoInfoTag source = FilledTag();
  CVideoInfoTag loaded;
  LoadInto(loaded, Stored(source));
  // Not archived: the relevance, the parsed picture and fanart entries, the
  // resume point's other members.
  CVideoInfoTag expected = source;
  // The stored picture text is archived but the entries parsed from it are not. For the texts to
  // match, FilledTag must also leave the relevance and the unarchived resume members at their
  // defaults.
  expected.EditPictureURL().m_url.clear();
  EXPECT_EQ(AllFields(expected), AllFields(loaded));
  EXPECT_EQ("", loaded.m_fanart.GetImageURL());
  // Cast thumbnails differ from the main picture here: their entries are available straight after
  // the load.
  EXPECT_EQ("http://example.invalid/ann.jpg",
            loaded.GetCastEntries()[0].thumbUrl.GetFirstThumb().m_url);

  // An invalid date must come back as invalid, not as some real date.
  CVideoInfoTag unset;
  unset.m_strTitle = "no dates";
  CVideoInfoTag back;
  LoadInto(back, Stored(unset));
  EXPECT_FALSE(back.m_dateAdded.IsValid());
  EXPECT_FALSE(back.GetPremiered().IsValid());
  EXPECT_EQ(AllFields(unset), AllFields(back));
}

TEST(VideoInfoTagArchive, CastAndNamedSeasonsAddToWhatTheRecordHolds)
{
  CVideoInfoTag source = FilledTag();
  const std::string bytes = Stored(source);
  CVideoInfoTag target;
  CastEntry a, b;
  a.name = "Held One";
  b.name = "Held Two";
  target.EditCastEntries() = {a, b};
  // Number 2 must keep its held name after the load, 9 must stay, and 1 must be added from the
  // archive.
  target.EditNamedSeasons() = {{2, "Kept"}, {9, "Nine"}};
  LoadInto(target, bytes);
  // Two held entries plus the two archived ones. The held ones keep their places in front, so a
  // caller that wants only the archived cast must empty the record first.
  ASSERT_EQ(4u, target.GetCastEntries().size());
  EXPECT_EQ("Held One", target.GetCastEntries()[0].name);
  EXPECT_EQ("Held Two", target.GetCastEntries()[1].name);
  EXPECT_EQ("Ann Actor", target.GetCastEntries()[2].name);
  EXPECT_EQ((std::map<int, std::string>{{1, "First"}, {2, "Kept"}, {9, "Nine"}}),
            target.GetNamedSeasons());
}

// The other archive tests store and load with the same code, so a change made to both sides would
// pass them. This one compares with bytes produced by a separate script.
TEST(VideoInfoTagArchive, BytesMatchTheLayoutWrittenIndependently)
{
  const std::string script = std::string(PEMTAR_TEST_DATA) + "/archive_writer.py";
  std::string expected;
  // The script's output has to describe the same values as FilledTag, so a change to that record
  // or to the archive layout needs a matching change there.
  ASSERT_EQ(0, testsupport::RunToolForOutput({"/usr/bin/python3", script}, expected));
  CVideoInfoTag tag = FilledTag();
  const std::string bytes = Stored(tag);
  // Comparing sizes first reports a missing or extra field as two numbers and stops before the
  // contents are compared.
  ASSERT_EQ(expected.size(), bytes.size());
  // Compared inside EXPECT_TRUE so that a failure does not print two long binary strings.
  EXPECT_TRUE(expected == bytes);
}

TEST(VideoInfoTagArchive, DamagedCountsLoadAsFarAsSound)
{
  // Must exist before the first damaged load, because the counts below include each message logged
  // since it was created.
  testsupport::CLogCapture log;
  CVideoInfoTag source;
  source.m_strTitle = "Cut";
  CastEntry member;
  member.name = "Only";
  source.EditCastEntries() = {member};
  source.EditNamedSeasons() = {{1, "One"}};
  std::string bytes = Stored(source);
  // Steps 1 to 15 of an otherwise empty record: fourteen counts of 0, the
  // title's count and text, then the cast count.
  const size_t castCount = 4 * 14 + 4 + 3;
  // The offset comes to 56 + 4 + 3 = 63. Finding the single cast entry's count there proves the
  // offset still fits the layout; otherwise the test would damage some other field.
  ASSERT_EQ(1, bytes[castCount]);
  // Both are positive as 32-bit integers and far larger than the few bytes that follow could fill,
  // so the load must refuse the count instead of trusting it to size the list.
  for (const int damaged : {0x7fffffff, 0x40000000})
  {
    std::string broken = bytes;
    // Overwrites the four count bytes in place, in the machine's own byte order, and leaves the
    // length of the archive unchanged.
    broken.replace(castCount, 4, std::string(reinterpret_cast<const char*>(&damaged), 4));
    CVideoInfoTag loaded;
    LoadInto(loaded, broken);
    // The title is stored ahead of the cast, so it has been read by the time the count is found to
    // be damaged, and it is kept.
    EXPECT_EQ("Cut", loaded.m_strTitle);
    EXPECT_TRUE(loaded.GetCastEntries().empty());
  }
  // One message for each of the two loads.
  EXPECT_EQ(2u, log.Count("CVideoInfoTag::Archive: damaged archive"));

  // A named-season count far beyond the bytes left.
  const std::string tail = std::string("\x01\x00\x00\x00", 4);
  // Looks for a count of 1, the key 1, a length of 3 and the text "One", fifteen bytes in a row.
  // The lengths passed to the string constructor are needed because the text contains zero bytes,
  // which would otherwise end it.
  const size_t seasons = bytes.rfind(tail + std::string("\x01\x00\x00\x00\x03\x00\x00\x00One", 11));
  ASSERT_NE(std::string::npos, seasons);
  std::string broken = bytes;
  // These bytes are 0x7fffffff with the lowest byte first, matching the order in which the archive
  // holds its counts.
  broken.replace(seasons, 4, std::string("\xff\xff\xff\x7f", 4));
  CVideoInfoTag loaded;
  LoadInto(loaded, broken);
  // The cast comes before the named seasons in the archive, so it survives damage that starts
  // later.
  EXPECT_EQ(1u, loaded.GetCastEntries().size());
  EXPECT_TRUE(loaded.GetNamedSeasons().empty());
  // The total runs on from the two messages above, so this load added exactly one.
  EXPECT_EQ(3u, log.Count("CVideoInfoTag::Archive: damaged archive"));
}

TEST(VideoInfoTagVariant, KeysInOrderWithTheirForms)
{
  WirePictures();
  CVideoInfoTag tag = FilledTag();
  CVariant value(CVariant::VariantTypeObject);
  tag.Serialize(value);

  std::vector<std::string> keys = {"director",
                                   "writer",
                                   "genre",
                                   "country",
                                   "tagline",
                                   "plotoutline",
                                   "plot",
                                   "title",
                                   "votes",
                                   "studio",
                                   "trailer",
                                   "cast",
                                   "set",
                                   "setid",
                                   "setoverview",
                                   "tag",
                                   "runtime",
                                   "file",
                                   "path",
                                   "imdbnumber",
                                   "mpaa",
                                   "filenameandpath",
                                   "originaltitle",
                                   "sorttitle",
                                   "episodeguide",
                                   "premiered",
                                   "status",
                                   "productioncode",
                                   "firstaired",
                                   "showtitle",
                                   "album",
                                   "artist",
                                   "playcount",
                                   "lastplayed",
                                   "top250",
                                   "year",
                                   "season",
                                   "episode",
                                   "uniqueid",
                                   "rating",
                                   "userrating",
                                   "dbid",
                                   "fileid",
                                   "track",
                                   "showlink",
                                   "streamdetails",
                                   "resume",
                                   "tvshowid",
                                   "dateadded",
                                   "type",
                                   "seasonid",
                                   "specialsortseason",
                                   "specialsortepisode"};
  // The object keeps its members by name, so the set is what a client sees.
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> seen;
  for (auto it = value.memberBegin(); it != value.memberEnd(); ++it)
    seen.push_back(it->first);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(keys, seen);

  EXPECT_EQ("1234", value["votes"].asString());
  // The duration is given under the name "runtime", in seconds.
  EXPECT_EQ(5730u, value["runtime"].asUnsignedInteger());
  EXPECT_EQ("2001-04-25", value["premiered"].asString());
  EXPECT_EQ("2020-01-02 03:04:05", value["lastplayed"].asString());
  // The id is wrapped in an object with "unknown" as its one member, which the size check below
  // confirms.
  EXPECT_EQ("u-55", value["uniqueid"]["unknown"].asString());
  EXPECT_EQ(1u, value["uniqueid"].size());
  EXPECT_DOUBLE_EQ(7.5, value["rating"].asDouble());
  // The thumbnail is given as an image path: the slashes of "/thumbs/ann.jpg" are escaped as %2f,
  // and a slash closes the whole.
  EXPECT_EQ("image://%2fthumbs%2fann.jpg/", value["cast"][0]["thumbnail"].asString());
  // A member without a thumbnail has no such key at all, rather than one with empty text.
  EXPECT_FALSE(value["cast"][1].isMember("thumbnail"));
  EXPECT_EQ(1, value["cast"][1]["order"].asInteger());
  EXPECT_EQ("h264", value["streamdetails"]["video"][0]["codec"].asString());

  CVideoInfoTag odd;
  // Neither this value nor a third is exact in binary, so rounding on the way to the variant
  // becomes visible.
  odd.EditResumePoint().timeInSeconds = 0.1;
  odd.EditResumePoint().totalTimeInSeconds = 1.0 / 3.0;
  CVariant bare(CVariant::VariantTypeObject);
  odd.Serialize(bare);
  // Dates that were never set are written as empty text, so a client finds the key but no false
  // date.
  for (const char* key : {"premiered", "firstaired", "lastplayed", "dateadded"})
    EXPECT_EQ("", bare[key].asString()) << key;
  // The resume times pass through a float, so 0.1 comes out as the nearest float widened to
  // double, which is not equal to the double 0.1. Comparing with plain 0.1 would fail.
  EXPECT_EQ(static_cast<double>(0.1f), bare["resume"]["position"].asDouble());
  EXPECT_EQ(static_cast<double>(1.0f / 3.0f), bare["resume"]["total"].asDouble());
  EXPECT_EQ(0u, bare["cast"].size());
}

TEST(VideoInfoTagSort, EveryFieldOfTheTable)
{
  LocalizedStringServices seasonLabel;
  // Only the season label has text. Any other id gives an empty string, so a sort text that used a
  // different label would show up as a mismatch.
  seasonLabel.getLocalizedString = [](uint32_t id) {
    return id == 20358 ? std::string("Season %i") : std::string();
  };
  testsupport::CScopedServices<LocalizedStringServices> strings(std::move(seasonLabel));
  const CVideoInfoTag tag = FilledTag();
  const std::vector<std::string> genres = {"Drama", "Crime"};
  struct Case
  {
    Field field;
    CVariant expected;
  };
  // The number types are spelled out because the variant's type is compared as well: the time is
  // unsigned, the other whole numbers are signed. The counts of episodes and of watched ones both
  // come from the record's episode number, 4 here, and not from its play count of 2.
  const std::vector<Case> cases = {
      {FieldMediaType, "movie"},
      {FieldId, int64_t{11}},
      {FieldGenre, tag.m_genre},
      {FieldAlbum, "Album"},
      {FieldArtist, tag.GetArtist()},
      {FieldTitle, "The Film"},
      {FieldSortTitle, "Film, The"},
      {FieldYear, int64_t{2001}},
      {FieldTime, uint64_t{5730}},
      {FieldTrackNumber, int64_t{5}},
      {FieldFilename, "film.mkv"},
      {FieldPath, "/media/films/film.mkv"},
      {FieldPlaycount, int64_t{2}},
      {FieldLastPlayed, "2020-01-02 03:04:05"},
      {FieldInProgress, true},
      {FieldRating, 7.5},
      {FieldDateAdded, "2021-06-07 08:09:10"},
      {FieldTvShowTitle, "The Show"},
      {FieldPlot, "A long plot."},
      {FieldPlotOutline, "Short."},
      {FieldTagline, "One night."},
      {FieldTvShowStatus, "Ended"},
      {FieldVotes, "1234"},
      {FieldDirector, tag.m_director},
      {FieldStudio, tag.m_studio},
      {FieldCountry, tag.m_country},
      {FieldMpaaRating, "PG"},
      {FieldTop250, int64_t{17}},
      {FieldSet, "The Films"},
      {FieldNumEpisodes, int64_t{4}},
      {FieldNumWatched, int64_t{4}},
      {FieldEpisodeNumber, int64_t{4}},
      {FieldWriters, tag.m_writingCredits},
      {FieldAirDate, "2002-05-06"},
      {FieldSeason, int64_t{1}},
      {FieldSpecialSortEpisode, int64_t{3}},
      {FieldSpecialSortSeason, int64_t{2}},
      {FieldTrailer, "http://example.invalid/trailer.mp4"},
      {FieldVideoResolution, int64_t{1080}},
      {FieldVideoAspect, 1.75},
      {FieldVideoCodec, "h264"},
      {FieldAudioChannels, int64_t{6}},
      {FieldAudioCodec, "ac3"},
      {FieldAudioLanguage, "eng"},
      {FieldSubtitleLanguage, "fre"},
      {FieldProductionCode, "P1"},
      {FieldTag, tag.GetTags()},
      {FieldStereoMode, "left_right"},
      {FieldUserRating, int64_t{8}},
  };
  for (const Case& c : cases)
  {
    SortItem item;
    tag.ToSortable(item, c.field);
    // The field must add its own key and nothing else. Stopping here also keeps the lookups below
    // from creating the missing key.
    ASSERT_EQ(1u, item.size()) << c.field;
    // The type is checked apart from the value, so a number of the wrong kind is reported as such.
    EXPECT_EQ(c.expected.type(), item[c.field].type()) << c.field;
    EXPECT_TRUE(c.expected == item[c.field]) << c.field << ": " << item[c.field].asString();
  }

  SortItem untouched;
  // The record gives no sort value for this field, so the item must stay as it was, without even
  // an empty entry.
  tag.ToSortable(untouched, FieldActor);
  EXPECT_TRUE(untouched.empty());

  // Fields that keep what the item put there before.
  CVideoInfoTag empty;
  SortItem held;
  held[FieldTitle] = "label";
  held[FieldPath] = "/item/path";
  // An empty title or path leaves the value the item supplied earlier, so a record without details
  // does not wipe out a usable label.
  empty.ToSortable(held, FieldTitle);
  empty.ToSortable(held, FieldPath);
  EXPECT_EQ("label", held[FieldTitle].asString());
  EXPECT_EQ("/item/path", held[FieldPath].asString());
  SortItem fresh;
  empty.ToSortable(fresh, FieldTitle);
  // With nothing held before, the entry must still be a string, though an empty one, and not a
  // null value.
  EXPECT_TRUE(fresh[FieldTitle].isString());
  EXPECT_EQ("", fresh[FieldTitle].asString());

  // For a season the sort title is built from the localised label and the number, "Season %i" with
  // 3 giving "Season 3", and the stored sort title is passed over.
  CVideoInfoTag season;
  season.m_type = "season";
  season.SetSeason(3);
  season.m_strSortTitle = "ignored";
  SortItem seasonItem;
  season.ToSortable(seasonItem, FieldSortTitle);
  EXPECT_EQ("Season 3", seasonItem[FieldSortTitle].asString());

  CVideoInfoTag premiereOnly;
  // With no first air date, the premiere date stands in for it.
  premiereOnly.SetPremiered(CDateTime(1999, 9, 9, 0, 0, 0));
  SortItem air;
  premiereOnly.ToSortable(air, FieldAirDate);
  EXPECT_EQ("1999-09-09", air[FieldAirDate].asString());
  CVideoInfoTag noDates;
  // The same item still holds "1999-09-09". Unlike the title and the path, an air date that is
  // missing overwrites the held value with empty text.
  noDates.ToSortable(air, FieldAirDate);
  EXPECT_EQ("", air[FieldAirDate].asString());
  noDates.ToSortable(air, FieldAudioChannels);
  // Without any audio stream the channel count is -1.
  EXPECT_EQ(-1, air[FieldAudioChannels].asInteger());
}

TEST(VideoInfoTagItem, ItemsCarryCopyArchiveAndSortTheirTag)
{
  WireVideo();
  CFileItem item("/videos/a.mkv", false);
  EXPECT_FALSE(item.HasVideoInfoTag());
  // The item reports no tag just before this, yet the non-const getter still returns one to fill,
  // so callers can assign through it directly.
  ASSERT_NE(nullptr, item.GetVideoInfoTag());
  *item.GetVideoInfoTag() = FilledTag();
  EXPECT_TRUE(item.HasVideoInfoTag());
  EXPECT_TRUE(item.IsVideo());
  EXPECT_FALSE(item.IsAudio());

  CFileItem copy(item);
  ASSERT_TRUE(copy.HasVideoInfoTag());
  // The copy must have a tag object of its own; the change of title below then proves that the
  // item's tag is not affected by it.
  EXPECT_NE(item.GetVideoInfoTag(), copy.GetVideoInfoTag());
  copy.GetVideoInfoTag()->m_strTitle = "changed";
  EXPECT_EQ(AllFields(FilledTag()), AllFields(*item.GetVideoInfoTag()));
  CFileItem assigned;
  assigned = item;
  EXPECT_NE(item.GetVideoInfoTag(), assigned.GetVideoInfoTag());

  SortItem sortable;
  // Sorting an item by a video field has to give what its tag gives by itself.
  item.ToSortable(sortable, FieldYear);
  SortItem direct;
  item.GetVideoInfoTag()->ToSortable(direct, FieldYear);
  EXPECT_EQ(direct[FieldYear].asString(), sortable[FieldYear].asString());

  testsupport::CMemoryArchiveFile file;
  {
    CArchive out(&file, CArchive::store);
    item.Archive(out);
    // Pushes what the archive has buffered into the file; the block then ends the archive before
    // the data is read.
    out.FlushBuffer();
  }
  CFileItem loaded;
  // A second file object over the stored bytes, so the load starts at their beginning.
  testsupport::CMemoryArchiveFile in(file.data);
  CArchive ar(&in, CArchive::load);
  loaded.Archive(ar);
  // Checked first, because a failed load could leave a partly filled item and make the later
  // checks misleading.
  EXPECT_FALSE(ar.HasFailed());
  ASSERT_TRUE(loaded.HasVideoInfoTag());
  CVideoInfoTag expected = FilledTag();
  // As for a record stored by itself, the parsed picture entries are not archived.
  expected.EditPictureURL().m_url.clear();
  EXPECT_EQ(AllFields(expected), AllFields(*loaded.GetVideoInfoTag()));
  EXPECT_EQ("/videos/a.mkv", loaded.GetPath());

  loaded.Reset();
  EXPECT_FALSE(loaded.HasVideoInfoTag());
}

// An item copied over another keeps its own tag's storage only when no one
// else holds that tag and it is a plain one; the result is always a deep copy.
TEST(VideoInfoTagItem, AssigningOverAnItemReusesOnlyAnUnsharedPlainTag)
{
  WireVideo();
  // Copying the source into such an object would leave an item whose tag is still of the derived
  // type, so its storage must not be reused.
  struct CDerivedTag : CVideoInfoTag
  {
    int extra = 7;
  };
  CFileItem source("/videos/a.mkv", false);
  *source.GetVideoInfoTag() = FilledTag();
  struct Case
  {
    const char* name;
    std::function<std::shared_ptr<CVideoInfoTag>()> make;
    // When true, the test keeps a pointer of its own, which makes the tag shared while the item is
    // assigned to.
    bool held;
    bool reused;
  };
  const Case cases[] = {
      {"unshared plain tag", [] { return std::make_shared<CVideoInfoTag>(); }, false, true},
      {"tag held elsewhere", [] { return std::make_shared<CVideoInfoTag>(); }, true, false},
      {"derived tag", [] { return std::make_shared<CDerivedTag>(); }, false, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::shared_ptr<CVideoInfoTag> tag = c.make();
    tag->m_strTitle = "old";
    // Only the address is kept, without a share in ownership, as an extra owner would change the
    // case under test.
    const CVideoInfoTag* before = tag.get();
    CFileItem target;
    // The shared case passes a copy of the pointer. The others move it, which leaves the item as
    // the only owner and the local pointer null, so it may be read again only when held is true.
    target.SetFromVideoInfoTag(c.held ? tag : std::move(tag));
    target = source;
    ASSERT_TRUE(target.HasVideoInfoTag());
    EXPECT_EQ(c.reused, target.GetVideoInfoTag() == before);
    // Looks at the real type of the object behind the pointer, so a derived tag left in place is
    // found even if its fields match.
    EXPECT_EQ(typeid(CVideoInfoTag), typeid(*target.GetVideoInfoTag()));
    EXPECT_EQ(AllFields(FilledTag()), AllFields(*target.GetVideoInfoTag()));
    if (c.held)
    {
      // The other holder must still see its own record, not the values of the item that was
      // copied.
      EXPECT_EQ("old", tag->m_strTitle);
    }
    // Even where the storage was reused, a change in the target must not reach the source.
    target.GetVideoInfoTag()->m_strTitle = "changed";
    EXPECT_EQ(AllFields(FilledTag()), AllFields(*source.GetVideoInfoTag()));
  }
}

TEST(VideoInfoTagItem, SetFromTagGivesAFileOrAFolderItem)
{
  WireVideo();
  CVideoInfoTag episode;
  episode.m_strTitle = "Pilot";
  episode.m_strFileNameAndPath = "/tv/show/s00e01.mkv";
  episode.m_strPath = "/tv/show/";
  // Season 0 is what makes the item a special; the record without a season below gets no such
  // property.
  episode.SetSeason(0);
  CFileItem file;
  file.SetFromVideoInfoTag(episode);
  EXPECT_EQ("Pilot", file.GetLabel());
  EXPECT_EQ("/tv/show/s00e01.mkv", file.GetPath());
  EXPECT_FALSE(file.m_bIsFolder);
  EXPECT_EQ("true", file.GetProperty("isspecial").asString());
  ASSERT_TRUE(file.HasVideoInfoTag());
  // The item took a copy of the record, so this later change must not reach it.
  episode.m_strTitle = "later";
  EXPECT_EQ("Pilot", file.GetVideoInfoTag()->m_strTitle);

  CVideoInfoTag show;
  // With a path but no file name the record stands for a folder. The path is given without its
  // final slash, which the item must add.
  show.m_strPath = "/tv/show";
  CFileItem folder("kept");
  folder.SetFromVideoInfoTag(show);
  // The record has no title, so the item keeps the label it was created with.
  EXPECT_EQ("kept", folder.GetLabel());
  EXPECT_EQ("/tv/show/", folder.GetPath());
  EXPECT_TRUE(folder.m_bIsFolder);
  EXPECT_TRUE(folder.GetProperty("isspecial").isNull());
  EXPECT_EQ("DefaultFolder.png", folder.GetIconImage());
}

// The item reads its label and path from the tag it is given, which may be
// the one it holds and lets go: both forms leave the same item.
TEST(VideoInfoTagItem, SetFromItsOwnTagKeepsLabelAndPath)
{
  WireVideo();
  for (const bool byCopy : {true, false})
  {
    SCOPED_TRACE(byCopy ? "a copy of its tag" : "its tag handed over");
    CVideoInfoTag movie = FilledTag();
    // Short strings are kept inside the string object, longer ones in memory of their own. These
    // are long so that reading them after the old tag was released would be more likely to show.
    movie.m_strTitle = "A title longer than any inline text";
    movie.m_strFileNameAndPath = "/media/films/a file name longer than inline.mkv";
    CFileItem item;
    item.SetFromVideoInfoTag(movie);
    // Points into the tag the item owns, so it must not be used after the next call has replaced
    // that tag.
    const CVideoInfoTag* held = item.GetVideoInfoTag();
    // The first form passes a reference to the very tag the item is about to replace, so the item
    // has to finish reading it before letting go. The second hands over a new tag filled from the
    // held one.
    if (byCopy)
      item.SetFromVideoInfoTag(*held);
    else
      item.SetFromVideoInfoTag(std::make_shared<CVideoInfoTag>(*held));
    EXPECT_EQ(movie.m_strTitle, item.GetLabel());
    EXPECT_EQ(movie.m_strFileNameAndPath, item.GetPath());
    EXPECT_FALSE(item.m_bIsFolder);
    ASSERT_TRUE(item.HasVideoInfoTag());
    EXPECT_EQ(AllFields(movie), AllFields(*item.GetVideoInfoTag()));
  }
}

// A list sorted by title or sort title gives the order and sort texts of
// the field-map sort: titles with articles, numbers, accents, equal and
// empty titles, sort titles beside them, folders, a pinned item and one
// without a tag, each way and with each attribute.
TEST(VideoInfoTagItem, TitleSortMatchesTheFieldMapSort)
{
  WireVideo();
  testsupport::CScopedServices<SortUtilsServices> sorting;
  // Each article ends with a blank, so "A Night" is sorted as "Night" while "Aardvark" keeps its
  // first letter.
  sorting.Update([](SortUtilsServices& table) {
    table.getSortTokens = [] { return std::set<std::string>{"the ", "a "}; };
  });
  struct Entry
  {
    const char* title;
    const char* sortTitle;
    bool folder;
    bool onTop;
  };
  // A null title marks the entry that gets no tag at all, unlike an empty title, which gets a tag
  // with empty text. Two entries share the title "Film 9", so the order of equal titles is
  // compared too.
  const Entry entries[] = {
      {"The Zoo", "", false, false},
      {"zoo", "The Aardvark", false, false},
      {"Film 10", "", false, false},
      {"Film 9", "Film 11", false, false},
      {"\xc3\x89t\xc3\xa9", "", false, false},
      {"Ete", "\xc3\xa9te", false, false},
      {"", "", false, false},
      {"", "zzz", false, false},
      {"A Night", "", true, false},
      {"b folder", "a folder", true, false},
      {"Film 9", "", false, false},
      {"Pinned", "aaa", false, true},
      {"a title of more than sixteen bytes", "", false, false},
      {nullptr, nullptr, false, false},
  };
  const auto fill = [&entries](CFileItemList& list) {
    for (size_t i = 0; i < std::size(entries); ++i)
    {
      // The path is the entry's index, which identifies it after sorting even when titles are
      // equal or missing.
      auto item = std::make_shared<CFileItem>("/" + std::to_string(i), entries[i].folder);
      // Labels count down from "label 14" while the paths count up from "/0", so a title taken
      // from the label gives a different order from the original one.
      item->SetLabel(std::string("label ") + std::to_string(std::size(entries) - i));
      // Asking the item for its tag would give it one to fill, so the entry without a title must
      // skip this altogether.
      if (entries[i].title != nullptr)
      {
        item->GetVideoInfoTag()->m_strTitle = entries[i].title;
        item->GetVideoInfoTag()->m_strSortTitle = entries[i].sortTitle;
      }
      if (entries[i].onTop)
        item->SetProperty("specialsort", "top");
      list.Add(item);
    }
  };
  for (const SortBy method : {SortByTitle, SortBySortTitle})
  {
    for (const SortOrder order : {SortOrderAscending, SortOrderDescending})
    {
      // With two methods and two orders this makes twelve combinations.
      for (const SortAttribute attributes :
           {SortAttributeNone, SortAttributeIgnoreArticle, SortAttributeIgnoreFolders})
      {
        SCOPED_TRACE(std::to_string(method) + " " + std::to_string(order) + " " +
                     std::to_string(attributes));
        // Filled anew for each combination, because the sort below rearranges the list and equal
        // entries would then start from another order.
        CFileItemList list;
        fill(list);
        SortItems expected;
        for (int i = 0; i < list.Size(); ++i)
        {
          auto sortable = std::make_shared<SortItem>();
          // Must run before the list is sorted, so both sorts start from the same sequence. The
          // path is added after it to identify the row when the results are compared.
          list[i]->ToSortable(*sortable, SortUtils::GetFieldsForSorting(method));
          (*sortable)[FieldPath] = list[i]->GetPath();
          expected.push_back(sortable);
        }
        // The list leaves folders among files in a sort-title order.
        const SortAttribute used = method == SortBySortTitle
                                       ? static_cast<SortAttribute>(attributes |
                                                                    SortAttributeIgnoreFolders)
                                       : attributes;
        SortUtils::Sort(method, order, used, expected);
        // Gets the attributes as given, not the adjusted ones, since the list makes that
        // adjustment for sort titles by itself.
        list.Sort(method, order, attributes);
        // Stops on a difference in size, as the loop below uses the list's index on the expected
        // rows.
        ASSERT_EQ(expected.size(), static_cast<size_t>(list.Size()));
        for (int i = 0; i < list.Size(); ++i)
        {
          const SortItem& want = *expected[static_cast<size_t>(i)];
          EXPECT_EQ(want.at(FieldPath).asString(), list[i]->GetPath()) << i;
          // The order alone could agree by chance; the stored sort text must match as well.
          EXPECT_EQ(want.at(FieldSort).asWideString(), list[i]->GetSortLabel()) << i;
        }
      }
    }
  }
}

} // namespace
