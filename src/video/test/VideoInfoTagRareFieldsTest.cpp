// The fields the record keeps out of line: each follows copies, Reset, the
// archive, the variant and the NFO form as an inline field would, and a
// record that never held one keeps no block for them.

#include "core/Archive.h"
#include "core/DateTime.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/MemoryArchiveFile.h"
#include "video/VideoInfoTag.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Archive works in both directions and takes the record by non-const reference, so this cannot
// take a const one. The inner block ends the archive's life before file.data is read, so the
// returned bytes include whatever it writes up to its destruction.
std::string Stored(CVideoInfoTag& tag)
{
  testsupport::CMemoryArchiveFile file;
  {
    CArchive ar(&file, CArchive::store);
    tag.Archive(ar);
  }
  return file.data;
}

// Loads over whatever the record already holds. Several tests pass a filled record on purpose, to
// see which held values the load replaces.
void LoadInto(CVideoInfoTag& tag, const std::string& bytes)
{
  testsupport::CMemoryArchiveFile file(bytes);
  CArchive ar(&file, CArchive::load);
  tag.Archive(ar);
}

CVariant Serialized(const CVideoInfoTag& tag)
{
  CVariant value(CVariant::VariantTypeObject);
  tag.Serialize(value);
  return value;
}

// Each item is followed by a bar, so {"Singer", "Band"} gives "Singer|Band|". An empty list gives
// "", while a list of one empty string gives "|", so the two stay distinct.
std::string Joined(const std::vector<std::string>& list)
{
  std::string text;
  for (const std::string& item : list)
    text += item + "|";
  return text;
}

// Uses the same form as Joined, so a list read from the record and the same list read from its
// variant can be compared as plain text.
std::string JoinedArray(const CVariant& array)
{
  std::string text;
  for (unsigned int i = 0; i < array.size(); ++i)
    text += array[i].asString() + "|";
  return text;
}

// One row of the table that drives these tests. The members are plain function pointers, so the
// lambdas in the table must capture nothing. A null readVariant marks a field that the variant
// comparison skips.
struct RareField
{
  const char* name;
  // Must leave a value whose text differs from that of an untouched record. ExpectFollowed checks
  // this first, since equal texts would make its later comparisons pass without proving anything.
  void (*fill)(CVideoInfoTag& tag);
  // The field as text; empty when the field is.
  std::string (*read)(const CVideoInfoTag& tag);
  // The same from Serialize's output.
  std::string (*readVariant)(const CVariant& value);
};

// Built once, on the first call. The order of the rows fixes the order of the lines in AllRare,
// and a row added here is picked up by both tests that walk the table and by the filled record of
// the combined one.
const std::vector<RareField>& Fields()
{
  static const std::vector<RareField> fields = {
      {"file", [](CVideoInfoTag& t) { t.SetFile("film.mkv"); },
       [](const CVideoInfoTag& t) { return t.GetFile(); },
       [](const CVariant& v) { return v["file"].asString(); }},
      {"set overview",
       [](CVideoInfoTag& t) {
         // The set's name is not a rare field: a record holding only m_strSet makes no block, as
         // EmptyValuesMakeNoBlock checks. Only the overview is read back by this row.
         t.SetSet("Saga");
         t.SetSetOverview("Three films.");
       },
       [](const CVideoInfoTag& t) { return t.GetSetOverview(); },
       [](const CVariant& v) { return v["setoverview"].asString(); }},
      {"episode guide",
       [](CVideoInfoTag& t) {
         // The value is itself markup, so its angle brackets must come back unchanged from the NFO
         // form, which is markup too.
         t.SetEpisodeGuide("<episodeguide><url>http://example.invalid/g</url></episodeguide>");
       },
       [](const CVideoInfoTag& t) { return t.GetEpisodeGuide(); },
       [](const CVariant& v) { return v["episodeguide"].asString(); }},
      {"status", [](CVideoInfoTag& t) { t.SetStatus("Ended"); },
       [](const CVideoInfoTag& t) { return t.GetStatus(); },
       [](const CVariant& v) { return v["status"].asString(); }},
      {"production code", [](CVideoInfoTag& t) { t.SetProductionCode("P07"); },
       [](const CVideoInfoTag& t) { return t.GetProductionCode(); },
       [](const CVariant& v) { return v["productioncode"].asString(); }},
      {"album", [](CVideoInfoTag& t) { t.SetAlbum("Live"); },
       [](const CVideoInfoTag& t) { return t.GetAlbum(); },
       [](const CVariant& v) { return v["album"].asString(); }},
      {"artist",
       [](CVideoInfoTag& t) {
         // Two names, so that a lost item or a changed order shows: the text must stay
         // "Singer|Band|".
         t.SetArtist({"Singer", "Band"});
       },
       [](const CVideoInfoTag& t) { return Joined(t.GetArtist()); },
       [](const CVariant& v) { return JoinedArray(v["artist"]); }},
      {"show link", [](CVideoInfoTag& t) { t.SetShowLink({"Other Show"}); },
       [](const CVideoInfoTag& t) { return Joined(t.GetShowLink()); },
       [](const CVariant& v) { return JoinedArray(v["showlink"]); }},
      {"tags",
       [](CVideoInfoTag& t) {
         t.SetTags({"seen", "kept"});
       },
       [](const CVideoInfoTag& t) { return Joined(t.GetTags()); },
       [](const CVariant& v) { return JoinedArray(v["tag"]); }},
      {"named seasons",
       [](CVideoInfoTag& t) {
         // The assignment goes through the reference that EditNamedSeasons returns, not through a
         // setter. The record must report a block after this kind of filling too.
         t.EditNamedSeasons() = {{2, "Second"}};
       },
       [](const CVideoInfoTag& t) {
         std::string text;
         // The map iterates by season number, so the text does not depend on the order of
         // insertion. The value above gives "2=Second|".
         for (const auto& [number, name] : t.GetNamedSeasons())
           text += std::to_string(number) + "=" + name + "|";
         return text;
       },
       nullptr},
      {"cast",
       [](CVideoInfoTag& t) {
         // Gives "Ann Actor/Lead/0|". The picture members stay empty and are not part of the text.
         t.EditCastEntries() = {CastEntry{"Ann Actor", "Lead", 0, {}, ""}};
       },
       [](const CVideoInfoTag& t) {
         std::string text;
         for (const CastEntry& member : t.GetCastEntries())
           text += member.name + "/" + member.role + "/" + std::to_string(member.order) + "|";
         return text;
       },
       [](const CVariant& v) {
         // Rebuilds the text of the reader above from the variant. The order is a number there,
         // and its string form must match std::to_string, "0" in this case.
         std::string text;
         for (unsigned int i = 0; i < v["cast"].size(); ++i)
           text += v["cast"][i]["name"].asString() + "/" + v["cast"][i]["role"].asString() + "/" +
                   v["cast"][i]["order"].asString() + "|";
         return text;
       }},
      {"track", [](CVideoInfoTag& t) { t.SetTrack(3); },
       [](const CVideoInfoTag& t) { return std::to_string(t.GetTrack()); },
       [](const CVariant& v) { return v["track"].asString(); }},
      {"stream details",
       [](CVideoInfoTag& t) {
         // Ownership of the stream passes to the record's stream details with the move, so its
         // values are set before that.
         auto video = std::make_unique<CStreamDetailVideo>();
         video->m_strCodec = "h264";
         video->m_iWidth = 1920;
         t.EditStreamDetails().AddStream(std::move(video));
         // Comes after AddStream, because the choice of the best stream has to include the one
         // just added.
         t.EditStreamDetails().DetermineBest();
       },
       [](const CVideoInfoTag& t) {
         const CStreamDetails& streams = t.GetStreamDetails();
         // Without this early return a record with no video stream would give separators and
         // numbers instead of the empty text the table promises.
         if (streams.GetVideoStreamCount() == 0)
           return std::string();
         return streams.GetVideoCodec() + "/" + std::to_string(streams.GetVideoWidth()) + "/" +
                std::to_string(streams.GetVideoStreamCount());
       },
       [](const CVariant& v) {
         // Mirrors the reader above: "h264/1920/1" for the filled record, and empty text when the
         // variant lists no video stream.
         const CVariant& video = v["streamdetails"]["video"];
         if (video.size() == 0)
           return std::string();
         return video[0]["codec"].asString() + "/" + video[0]["width"].asString() + "/" +
                std::to_string(video.size());
       }},
  };
  return fields;
}

// Every out-of-line field, as text.
std::string AllRare(const CVideoInfoTag& tag)
{
  // Gives one "name:value" line per row, so a failed comparison shows which field differs. An
  // unset track reads as "track:-1", not as empty text.
  std::string text;
  for (const RareField& field : Fields())
    text += std::string(field.name) + ":" + field.read(tag) + "\n";
  return text;
}

// Leaves out rows without a variant reader, so this text has fewer lines than the one built from a
// record. Compare it only with another variant's text; ExpectFollowed compares record and variant
// row by row instead.
std::string AllRare(const CVariant& value)
{
  std::string text;
  for (const RareField& field : Fields())
  {
    if (field.readVariant != nullptr)
      text += std::string(field.name) + ":" + field.readVariant(value) + "\n";
  }
  return text;
}

class VideoInfoTagRareFields : public testing::Test
{
protected:
  // Runs before each test of the fixture, so the settings are initialised before a record is
  // filled, saved or loaded.
  void SetUp() override { CAdvancedSettings::GetInstance().Initialize(); }

  // The record through NFO Save and Load; only a music video writes its album.
  static CVideoInfoTag ThroughNfo(CVideoInfoTag& tag)
  {
    // The checks here are EXPECT and not ASSERT because a fatal GoogleTest assertion can be used
    // only in a function returning void, and this one returns the loaded record.
    TiXmlDocument document;
    EXPECT_TRUE(tag.Save(&document, "musicvideo"));
    CVideoInfoTag loaded;
    EXPECT_TRUE(loaded.Load(document.RootElement()));
    return loaded;
  }

  // What every form of the record gives for the fields `fill` set.
  static void ExpectFollowed(void (*fill)(CVideoInfoTag&), const char* what)
  {
    // Adds the row's name to each failure reported below, as many rows share these checks.
    SCOPED_TRACE(what);
    CVideoInfoTag tag;
    // An inline field beside the rare ones, to see that it travels with them through the archive
    // and goes with them on Reset.
    tag.m_strTitle = "Kept";
    fill(tag);
    EXPECT_TRUE(tag.HasRareBlock());
    const std::string expected = AllRare(tag);
    // Guards the rest: if the fill changed nothing, each later comparison would hold trivially.
    EXPECT_NE(AllRare(CVideoInfoTag()), expected);

    const CVideoInfoTag copied(tag);
    CVideoInfoTag assigned;
    // The target already holds a status, so the assignment must replace an existing block. A merge
    // would leave "Replaced" behind in the rows that set no status.
    assigned.SetStatus("Replaced");
    assigned = tag;
    EXPECT_EQ(expected, AllRare(copied));
    EXPECT_EQ(expected, AllRare(assigned));
    // A copy is its own: emptying it leaves the source whole.
    assigned.Reset();
    EXPECT_EQ(AllRare(CVideoInfoTag()), AllRare(assigned));
    EXPECT_EQ(expected, AllRare(tag));

    const std::string bytes = Stored(tag);
    CVideoInfoTag loaded;
    LoadInto(loaded, bytes);
    EXPECT_EQ(expected, AllRare(loaded));
    EXPECT_EQ("Kept", loaded.m_strTitle);
    // Storing the loaded record again must give the same bytes. This catches a stored value that
    // changed on the way but is not part of the text form.
    EXPECT_EQ(bytes, Stored(loaded));

    EXPECT_EQ(AllRare(Serialized(tag)), AllRare(Serialized(copied)));
    const CVariant serialized = Serialized(tag);
    for (const RareField& field : Fields())
    {
      // The row has no variant form to compare with.
      if (field.readVariant == nullptr)
        continue;
      EXPECT_EQ(field.read(tag), field.readVariant(serialized)) << field.name;
    }

    EXPECT_EQ(expected, AllRare(ThroughNfo(tag)));

    // Reset comes last for this record, since the checks above need it filled.
    tag.Reset();
    EXPECT_EQ(AllRare(CVideoInfoTag()), AllRare(tag));
    EXPECT_EQ("", tag.m_strTitle);
    // An emptied block reads and stores as no block.
    CVideoInfoTag blank;
    EXPECT_EQ(Stored(blank), Stored(tag));
    EXPECT_EQ(AllRare(Serialized(blank)), AllRare(Serialized(tag)));
  }
};

TEST_F(VideoInfoTagRareFields, EachFollowsCopiesResetArchiveVariantAndNfo)
{
  // Filling one field at a time shows that each makes the block and travels by itself, without
  // help from a neighbour.
  for (const RareField& field : Fields())
    ExpectFollowed(field.fill, field.name);
}

TEST_F(VideoInfoTagRareFields, AllTogetherFollowCopiesResetArchiveVariantAndNfo)
{
  ExpectFollowed(
      [](CVideoInfoTag& tag) {
        // Fields() is called inside the body, so the lambda captures nothing and still converts to
        // the plain function pointer ExpectFollowed takes.
        for (const RareField& field : Fields())
          field.fill(tag);
      },
      "all");
}

TEST_F(VideoInfoTagRareFields, EmptyValuesMakeNoBlock)
{
  CVideoInfoTag tag;
  // A text of blanks is trimmed to nothing, so it counts as empty and must not create the block.
  tag.SetFile(" ");
  tag.SetTags({});
  tag.SetSetOverview(" \t");
  tag.SetEpisodeGuide("");
  tag.SetStatus(" ");
  tag.SetProductionCode("");
  tag.SetAlbum("\n");
  tag.SetArtist({});
  tag.SetShowLink({});
  // These setters are given "" rather than blanks, because by their names they do not trim.
  tag.SetStatusUntrimmed("");
  tag.SetAlbumUntrimmed("");
  // A track of -1 is what an untouched record reads, so setting it is the same as setting nothing.
  tag.SetTrack(-1);
  EXPECT_FALSE(tag.HasRareBlock());
  EXPECT_EQ(AllRare(CVideoInfoTag()), AllRare(tag));
  EXPECT_FALSE(CVideoInfoTag(tag).HasRareBlock());

  // Loading a record that holds none of them makes none either.
  CVideoInfoTag plain;
  plain.m_strTitle = "Plain";
  // The set's name is an inline field, so it must not bring a block into being on load.
  plain.m_strSet = "Saga";
  CVideoInfoTag loaded;
  LoadInto(loaded, Stored(plain));
  EXPECT_EQ("Plain", loaded.m_strTitle);
  EXPECT_FALSE(loaded.HasRareBlock());

  // Once made, an empty value replaces the held one.
  tag.SetStatus("Ended");
  // Skipping an empty value is right only while there is no block. Here one holds "Ended", so the
  // setter has to write the empty text over it.
  tag.SetStatus("");
  EXPECT_EQ("", tag.GetStatus());
  tag.SetArtist({"Singer"});
  tag.SetArtist({});
  EXPECT_TRUE(tag.GetArtist().empty());
}

TEST_F(VideoInfoTagRareFields, AnArchiveLoadReplacesTheHeldTexts)
{
  // The source holds an album alone, while the target holds a status, an artist and a stream. The
  // load must both bring the album and clear the rest. The target has no cast or named seasons, as
  // those two add to what is held instead of replacing it.
  CVideoInfoTag source;
  source.SetAlbum("Live");
  const std::string bytes = Stored(source);

  CVideoInfoTag target;
  target.SetStatus("Held");
  target.SetArtist({"Held"});
  target.EditStreamDetails().AddStream(std::make_unique<CStreamDetailAudio>());
  LoadInto(target, bytes);
  EXPECT_EQ(AllRare(source), AllRare(target));
}

} // namespace

namespace
{

// The picture URLs and the resume point, each in a block of its own, as text.
std::string PicturesAndResume(const CVideoInfoTag& tag)
{
  // Reading through the getters works for a record without these blocks as well, which lets the
  // tests compare against the text of an untouched record.
  const CScraperUrl& pictures = tag.GetPictureURL();
  const CBookmark& resume = tag.GetResumePoint();
  std::string text = pictures.m_spoof + "|" + pictures.m_xml + "|" + pictures.m_title + "|";
  for (const CScraperUrl::UrlEntry& entry : pictures.m_url)
    text += entry.m_url + "/" + entry.m_aspect + ";";
  // std::to_string writes six decimals, so a position of 61.5 appears as "61.500000". The type
  // appears as the number of its enum value.
  return text + "|" + std::to_string(resume.timeInSeconds) + "/" +
         std::to_string(resume.totalTimeInSeconds) + "/" + std::to_string(resume.part) + "/" +
         std::to_string(resume.type) + "/" + resume.player;
}

// Fills both blocks, including members that only copies and moves carry in full, such as the part
// and the player. Tests of the other forms therefore check single members rather than this whole
// text.
CVideoInfoTag WithPicturesAndResume()
{
  CVideoInfoTag tag;
  tag.m_strTitle = "Kept";
  tag.EditPictureURL().m_spoof = "http://example.invalid/";
  tag.EditPictureURL().ParseString("<thumb aspect=\"poster\">http://example.invalid/p.jpg</thumb>");
  // Position first, then total, both in seconds. Both values are exact in a float as well, so the
  // later equality checks need no tolerance.
  tag.SetResumeTimes(61.5, 5730.0);
  tag.EditResumePoint().part = 2;
  tag.EditResumePoint().player = "dvdplayer";
  return tag;
}

TEST_F(VideoInfoTagRareFields, PicturesAndResumeFollowCopiesArchiveVariantAndNfo)
{
  CVideoInfoTag tag = WithPicturesAndResume();
  const std::string expected = PicturesAndResume(tag);

  CVideoInfoTag copied(tag);
  CVideoInfoTag assigned;
  // Gives the target a resume block of its own, so the assignment has to overwrite one rather than
  // only create one.
  assigned.SetResumeTimes(1.0, 2.0);
  assigned = tag;
  EXPECT_EQ(expected, PicturesAndResume(copied));
  EXPECT_EQ(expected, PicturesAndResume(assigned));
  // A copy's blocks are its own.
  copied.EditPictureURL().Clear();
  // Changing the copy after the assignment checks must leave the source's text as it was. A shared
  // block would show the 3.0 there.
  copied.EditResumePoint().timeInSeconds = 3.0;
  EXPECT_EQ(expected, PicturesAndResume(tag));
  // The assigned record is not read after this, since its contents are given up to the new one.
  CVideoInfoTag moved(std::move(assigned));
  EXPECT_EQ(expected, PicturesAndResume(moved));

  // The archive keeps the referrer, the stored text and both times.
  CVideoInfoTag loaded;
  // Compares member by member, because the part, the player and the parsed picture entries do not
  // come back from the archive.
  LoadInto(loaded, Stored(tag));
  EXPECT_EQ("http://example.invalid/", loaded.GetPictureURL().m_spoof);
  EXPECT_EQ(tag.GetPictureURL().m_xml, loaded.GetPictureURL().m_xml);
  EXPECT_EQ(61.5, loaded.GetResumePoint().timeInSeconds);
  EXPECT_EQ(5730.0, loaded.GetResumePoint().totalTimeInSeconds);
  EXPECT_EQ(CBookmark::RESUME, loaded.GetResumePoint().type);
  EXPECT_EQ(Stored(tag), Stored(loaded));

  const CVariant value = Serialized(tag);
  EXPECT_EQ(61.5, value["resume"]["position"].asDouble());
  EXPECT_EQ(5730.0, value["resume"]["total"].asDouble());

  // The NFO form brings the picture back as a parsed entry with its aspect, so the entries can be
  // checked here, unlike after an archive load.
  const CVideoInfoTag read = ThroughNfo(tag);
  ASSERT_EQ(1u, read.GetPictureURL().m_url.size());
  EXPECT_EQ("http://example.invalid/p.jpg", read.GetPictureURL().m_url[0].m_url);
  EXPECT_EQ("poster", read.GetPictureURL().m_url[0].m_aspect);
  EXPECT_EQ(61.5, read.GetResumePoint().timeInSeconds);
  EXPECT_EQ(5730.0, read.GetResumePoint().totalTimeInSeconds);

  // An archive without them replaces what a record held.
  CVideoInfoTag plain;
  // Done last because it overwrites the record the checks above compare with.
  LoadInto(tag, Stored(plain));
  EXPECT_EQ("", tag.GetPictureURL().m_xml);
  EXPECT_EQ(0.0, tag.GetResumePoint().timeInSeconds);
  EXPECT_EQ(0.0, tag.GetResumePoint().totalTimeInSeconds);
}

TEST_F(VideoInfoTagRareFields, NoPicturesOrResumeMakeNoBlocks)
{
  // Neither block may exist. The two are asked about separately because each is created on its
  // own.
  const auto noBlocks = [](const CVideoInfoTag& tag) {
    return !tag.HasPictureURLBlock() && !tag.HasResumePointBlock();
  };
  CVideoInfoTag tag;
  tag.SetPictureXml("");
  tag.SetPictureTitle("");
  tag.SetResumeTimes(0.0, 0.0);
  // Resetting a record without blocks must not create them just to clear them.
  tag.Reset();
  EXPECT_TRUE(noBlocks(tag));
  EXPECT_EQ(PicturesAndResume(CVideoInfoTag()), PicturesAndResume(tag));
  // The getter must give the default type even with no block behind it.
  EXPECT_EQ(CBookmark::RESUME, tag.GetResumePoint().type);
  EXPECT_TRUE(noBlocks(CVideoInfoTag(tag)));

  CVideoInfoTag loaded;
  LoadInto(loaded, Stored(tag));
  EXPECT_TRUE(noBlocks(loaded));
  EXPECT_TRUE(noBlocks(ThroughNfo(tag)));

  // Once made, empty values replace the held ones.
  tag.SetPictureXml("<thumb>a.jpg</thumb>");
  tag.SetResumeTimes(5.0, 50.0);
  // The blocks exist by now, so empty values have to overwrite the held ones. Only the values are
  // compared here, not whether the blocks remain.
  tag.SetPictureXml("");
  tag.SetResumeTimes(0.0, 0.0);
  EXPECT_EQ(PicturesAndResume(CVideoInfoTag()), PicturesAndResume(tag));

  // Reset keeps what it always kept: the picture title, the resume texts.
  CVideoInfoTag filled = WithPicturesAndResume();
  // Set so that there is a title for Reset to keep; the parsed picture entries and the part must
  // go while the title and the player stay.
  filled.SetPictureTitle("second");
  filled.Reset();
  EXPECT_EQ("second", filled.GetPictureURL().m_title);
  EXPECT_TRUE(filled.GetPictureURL().m_url.empty());
  EXPECT_EQ("dvdplayer", filled.GetResumePoint().player);
  EXPECT_EQ(0, filled.GetResumePoint().part);
  EXPECT_EQ(CBookmark::RESUME, filled.GetResumePoint().type);
}

// The show and episode members, as text.
std::string Series(const CVideoInfoTag& tag)
{
  // Dates come out as year-month-day, for example "2001-04-25", the same form the variant uses, so
  // both overloads give comparable text.
  return tag.GetShowTitle() + "|" + tag.GetUniqueId() + "|" + tag.GetPremiered().GetAsDBDate() +
         "|" + tag.GetFirstAired().GetAsDBDate();
}

// The unique id sits one level down, in an object under the key "unknown", while the other three
// are direct members.
std::string Series(const CVariant& value)
{
  return value["showtitle"].asString() + "|" + value["uniqueid"]["unknown"].asString() + "|" +
         value["premiered"].asString() + "|" + value["firstaired"].asString();
}

TEST_F(VideoInfoTagRareFields, ShowAndEpisodeMembersFollowCopiesArchiveVariantAndNfo)
{
  CVideoInfoTag tag;
  tag.m_strTitle = "Pilot";
  tag.SetShowTitle(" The Show ");
  tag.SetUniqueId("ep-7");
  tag.SetPremiered(CDateTime(2001, 4, 25, 0, 0, 0));
  tag.EditFirstAired().SetDate(2002, 5, 6);
  // Written out by hand, not read from the record, so it also proves that the blanks around " The
  // Show " were trimmed.
  const std::string expected = "The Show|ep-7|2001-04-25|2002-05-06";
  ASSERT_EQ(expected, Series(tag));

  CVideoInfoTag copied(tag);
  CVideoInfoTag assigned;
  assigned.SetShowTitle("Replaced");
  assigned = tag;
  EXPECT_EQ(expected, Series(copied));
  EXPECT_EQ(expected, Series(assigned));
  // A copy's block is its own.
  copied.SetShowTitle("Other");
  // Clears the date in place through the edit reference. If the copy shared its block, the
  // source's air date would vanish too.
  copied.EditFirstAired().Reset();
  EXPECT_EQ(expected, Series(tag));

  const std::string bytes = Stored(tag);
  CVideoInfoTag loaded;
  LoadInto(loaded, bytes);
  EXPECT_EQ(expected, Series(loaded));
  EXPECT_EQ(bytes, Stored(loaded));
  EXPECT_EQ(expected, Series(Serialized(tag)));

  TiXmlDocument document;
  ASSERT_TRUE(tag.Save(&document, "episodedetails"));
  CVideoInfoTag read;
  ASSERT_TRUE(read.Load(document.RootElement()));
  EXPECT_EQ(expected, Series(read));

  // An archive without them replaces what a record held; Reset empties them.
  CVideoInfoTag plain;
  // The copy still holds a changed title, an id and a premiere date, so the load has something to
  // replace.
  LoadInto(copied, Stored(plain));
  EXPECT_EQ(Series(plain), Series(copied));
  tag.Reset();
  EXPECT_EQ(Series(plain), Series(tag));
  EXPECT_EQ(Stored(plain), Stored(tag));
}

// The show and episode numbers: a variant key when Serialize gives one, an
// NFO element when an episode's NFO holds one.
struct SeriesNumber
{
  const char* name;
  void (*set)(CVideoInfoTag& tag);
  // Returns a double so that one signature serves the whole numbers and the fractional episode
  // bookmark alike.
  double (*get)(const CVideoInfoTag& tag);
  const char* variantKey;
  // When false, a record read back from the NFO must give the value of an untouched record.
  bool inNfo;
};

// The values differ from the unset ones. Episode 0 is deliberate as a case: it is a real number,
// while -1 means unset, so it must make a block and survive each form.
const std::vector<SeriesNumber>& SeriesNumbers()
{
  static const std::vector<SeriesNumber> numbers = {
      {"season", [](CVideoInfoTag& t) { t.SetSeason(3); },
       [](const CVideoInfoTag& t) -> double { return t.GetSeason(); }, "season", true},
      {"episode", [](CVideoInfoTag& t) { t.SetEpisode(0); },
       [](const CVideoInfoTag& t) -> double { return t.GetEpisode(); }, "episode", true},
      {"special sort season", [](CVideoInfoTag& t) { t.SetSpecialSortSeason(2); },
       [](const CVideoInfoTag& t) -> double { return t.GetSpecialSortSeason(); },
       "specialsortseason", true},
      {"special sort episode", [](CVideoInfoTag& t) { t.SetSpecialSortEpisode(4096); },
       [](const CVideoInfoTag& t) -> double { return t.GetSpecialSortEpisode(); },
       "specialsortepisode", true},
      {"episode bookmark", [](CVideoInfoTag& t) { t.SetEpisodeBookmark(12.5f); },
       [](const CVideoInfoTag& t) -> double { return t.GetEpisodeBookmark(); }, nullptr, true},
      {"bookmark id", [](CVideoInfoTag& t) { t.SetBookmarkId(9); },
       [](const CVideoInfoTag& t) -> double { return t.GetBookmarkId(); }, nullptr, false},
      {"show id", [](CVideoInfoTag& t) { t.SetShowId(14); },
       [](const CVideoInfoTag& t) -> double { return t.GetShowId(); }, "tvshowid", false},
      {"season id", [](CVideoInfoTag& t) { t.SetSeasonId(15); },
       [](const CVideoInfoTag& t) -> double { return t.GetSeasonId(); }, "seasonid", false},
  };
  return numbers;
}

TEST_F(VideoInfoTagRareFields, EachShowNumberFollowsCopiesResetArchiveVariantAndNfo)
{
  const CVideoInfoTag fresh;
  for (const SeriesNumber& number : SeriesNumbers())
  {
    SCOPED_TRACE(number.name);
    CVideoInfoTag tag;
    tag.m_strTitle = "Pilot";
    number.set(tag);
    EXPECT_TRUE(tag.HasSeriesBlock());
    const double value = number.get(tag);
    // If the value equalled the default, the checks after it would prove nothing, so the test
    // stops here.
    ASSERT_NE(number.get(fresh), value);

    CVideoInfoTag copied(tag);
    CVideoInfoTag assigned;
    // Puts a block with other values in the target, so that for the season and bookmark rows the
    // assignment must replace 77 and 1.0.
    assigned.SetSeason(77);
    assigned.SetEpisodeBookmark(1.0f);
    assigned = tag;
    EXPECT_EQ(value, number.get(copied));
    EXPECT_EQ(value, number.get(assigned));
    // The copy's block is its own.
    copied.Reset();
    EXPECT_EQ(number.get(fresh), number.get(copied));
    EXPECT_EQ(value, number.get(tag));

    const std::string bytes = Stored(tag);
    CVideoInfoTag loaded;
    LoadInto(loaded, bytes);
    EXPECT_EQ(value, number.get(loaded));
    EXPECT_EQ(bytes, Stored(loaded));
    // An archive without it replaces what a record held.
    LoadInto(loaded, Stored(copied));
    EXPECT_EQ(number.get(fresh), number.get(loaded));

    if (number.variantKey != nullptr)
    {
      EXPECT_EQ(value, Serialized(tag)[number.variantKey].asDouble());
      // An unset number is still written to the variant with its default, so the key is there for
      // a client either way.
      EXPECT_EQ(number.get(fresh), Serialized(fresh)[number.variantKey].asDouble());
    }

    TiXmlDocument document;
    ASSERT_TRUE(tag.Save(&document, "episodedetails"));
    CVideoInfoTag read;
    ASSERT_TRUE(read.Load(document.RootElement()));
    EXPECT_EQ(number.inNfo ? value : number.get(fresh), number.get(read));

    tag.Reset();
    EXPECT_EQ(number.get(fresh), number.get(tag));
    // The copy and the source were both reset, by way of separate blocks, and must store the same
    // bytes.
    EXPECT_EQ(Stored(copied), Stored(tag));
  }
}

TEST_F(VideoInfoTagRareFields, AFilmsRecordMakesNoShowBlock)
{
  CVideoInfoTag film;
  film.m_strTitle = "Film";
  // From here on, each setter gets the value its member already reads as unset: blank text, an
  // invalid date, -1 or a zero bookmark. None of them may create the block.
  film.SetShowTitle(" ");
  film.SetUniqueId("");
  film.SetShowTitleUntrimmed("");
  film.SetPremiered(CDateTime());
  film.SetFirstAired(CDateTime());
  film.SetSeason(-1);
  film.SetEpisode(-1);
  film.SetSpecialSortSeason(-1);
  film.SetSpecialSortEpisode(-1);
  film.SetEpisodeBookmark(0.0f);
  film.SetBookmarkId(-1);
  film.SetShowId(-1);
  film.SetSeasonId(-1);
  EXPECT_FALSE(film.HasSeriesBlock());
  EXPECT_FALSE(CVideoInfoTag(film).HasSeriesBlock());

  CVideoInfoTag loaded;
  LoadInto(loaded, Stored(film));
  EXPECT_EQ("Film", loaded.m_strTitle);
  EXPECT_FALSE(loaded.HasSeriesBlock());
  TiXmlDocument document;
  // Saved under a film's root element, so reading it back must not set show members that would
  // create the block.
  ASSERT_TRUE(film.Save(&document, "movie"));
  CVideoInfoTag read;
  ASSERT_TRUE(read.Load(document.RootElement()));
  EXPECT_FALSE(read.HasSeriesBlock());
}

} // namespace

TEST(VideoInfoTagMediaType, AnyTextFollowsCopiesMovesArchiveVariantAndReset)
{
  // Known type names, the empty text, and texts that are close to a known name or quite free. The
  // type member must keep each one exactly, not only those it knows.
  for (const std::string text :
       {"movie", "tvshow", "season", "episode", "musicvideo", "set", "", "movies", "Home Reel"})
  {
    SCOPED_TRACE(text);
    CVideoInfoTag tag;
    tag.m_type = text;
    EXPECT_EQ(text, tag.m_type.Text());
    EXPECT_TRUE(tag.m_type == text);
    EXPECT_EQ(text.empty(), tag.m_type.empty());

    CVideoInfoTag copied(tag);
    CVideoInfoTag assigned;
    // A free text already in the target has to give way to the assigned one.
    assigned.m_type = "Other Reel";
    assigned = tag;
    EXPECT_EQ(text, copied.m_type.Text());
    EXPECT_EQ(text, assigned.m_type.Text());
    // A copy's text is its own.
    copied.m_type = "Changed Reel";
    assigned.m_type.clear();
    EXPECT_EQ(text, tag.m_type.Text());
    EXPECT_TRUE(assigned.m_type.empty());

    CVideoInfoTag moved(std::move(copied));
    // The move must carry the changed text, not the one the record was first copied from.
    EXPECT_EQ("Changed Reel", moved.m_type.Text());
    moved = CVideoInfoTag(tag);
    EXPECT_EQ(text, moved.m_type.Text());

    CVideoInfoTag loaded;
    // Even when the archived type is empty, the load must replace this text.
    loaded.m_type = "Stale Reel";
    LoadInto(loaded, Stored(tag));
    EXPECT_EQ(text, loaded.m_type.Text());
    EXPECT_EQ(text, Serialized(tag)["type"].asString());

    tag.Reset();
    EXPECT_TRUE(tag.m_type.empty());
    CVideoInfoTag blank;
    EXPECT_EQ(Stored(blank), Stored(tag));
  }
}
