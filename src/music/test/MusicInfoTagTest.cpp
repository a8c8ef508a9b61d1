// The music tag's setters, its archive as the cache files hold it (read by
// python3's struct module), its serialised form (read by python3's json
// module), and the tag carried by file items.

#include "music/MusicInfoTag.h"
#include "core/Archive.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "items/Field.h"
#include "items/FileItem.h"
#include "music/MusicWiring.h"
#include "music/ReplayGain.h"
#include "music/Song.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/MemoryArchiveFile.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

using MUSIC_INFO::CMusicInfoTag;
using testsupport::CMemoryArchiveFile;

namespace
{

// Checks the music tag by setting its fields and reading them back through getters, copies, the
// binary archive, the JSON form and file items. Store and Load turn a tag into bytes and back, and
// FullTag supplies a richly filled tag on which many of the tests build. Python reads the archive
// and the JSON independently, so an error made alike in writing and loading still shows. The
// comparison operator looks at few fields, which is why several tests compare stored bytes
// instead.
class MusicInfoTagTest : public ::testing::Test
{
protected:
  // Runs ahead of each test in the fixture, so the settings are initialised whether a test runs
  // alone or after others.
  void SetUp() override { CAdvancedSettings::GetInstance().Initialize(); }
};

// Takes the tag by non-const reference because Archive is one method for both directions and the
// archive's mode decides whether it reads or writes.
std::string Store(CMusicInfoTag& tag)
{
  CMemoryArchiveFile file;
  {
    // The inner block destroys the archive before the bytes are taken, so anything it still writes
    // at its end is included.
    CArchive ar(&file, CArchive::store);
    tag.Archive(ar);
  }
  return file.data;
}

bool Load(const std::string& bytes, CMusicInfoTag& tag)
{
  CMemoryArchiveFile file(bytes);
  CArchive ar(&file, CArchive::load);
  tag.Archive(ar);
  // The failure state is asked for after the whole tag has been read, so it covers an error at any
  // field.
  return !ar.HasFailed();
}

// The expected archive, JSON and sort values, and the byte offsets of the damaged archive test,
// are worked out from these values. Change one and those go with it. Replay gain, artist hints and
// the date added stay unset.
CMusicInfoTag FullTag()
{
  CMusicInfoTag tag;
  tag.SetURL("/music/a.flac");
  tag.SetTitle("Título");
  tag.SetArtist("Alpha / Beta");
  tag.SetAlbum("Album");
  tag.SetAlbumArtist("Gamma");
  tag.SetGenre("Rock / Jazz");
  tag.SetDuration(215);
  tag.SetTrackNumber(5);
  tag.SetDiscNumber(2);
  tag.SetLoaded(true);
  // The day of the week is not given and stays 0 in the archive. The last played date below is
  // built by CDateTime, which works it out.
  SystemTime date;
  date.wYear = 1999;
  date.wMonth = 4;
  date.wDay = 3;
  tag.SetReleaseDate(date);
  tag.SetMusicBrainzTrackID("track-id");
  tag.SetMusicBrainzArtistID({"id1", "id2"});
  tag.SetMusicBrainzAlbumID("album-id");
  tag.SetMusicBrainzAlbumArtistID({"id3"});
  tag.SetMusicBrainzTRMID("trm");
  tag.SetLastPlayed(CDateTime(2020, 1, 2, 3, 4, 5));
  tag.SetComment("a comment");
  tag.SetMood("Calm / Dark");
  tag.SetRating('4');
  tag.SetPlayCount(7);
  tag.SetAlbumId(11);
  tag.SetDatabaseId(12, "song");
  tag.SetLyrics("la la");
  tag.SetCompilation(true);
  tag.SetListeners(3);
  tag.SetCoverArtInfo(1234, "image/png");
  tag.SetCueSheet("FILE x WAVE");
  tag.SetAlbumReleaseType(1);
  return tag;
}

TEST_F(MusicInfoTagTest, SettersTrimSplitAndKeepTheirHalves)
{
  CMusicInfoTag tag;
  // Spaces and line ends go from both ends, but a leading tab stays, as the next case shows.
  tag.SetTitle("  Title\r\n");
  EXPECT_EQ("Title", tag.GetTitle());
  tag.SetTitle("\tTabbed ");
  EXPECT_EQ("\tTabbed", tag.GetTitle());
  tag.SetAlbum("  An Album \n");
  EXPECT_EQ("An Album", tag.GetAlbum());

  tag.SetArtist("Alpha / Beta");
  EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta"}), tag.GetArtist());
  EXPECT_EQ("Alpha / Beta", tag.GetArtistDesc());
  // The list does change here; it is the description, still "Alpha / Beta", that GetArtistString
  // returns.
  tag.SetArtist(std::vector<std::string>{"Gamma"}, false);
  EXPECT_EQ("Alpha / Beta", tag.GetArtistString()) << "without force the description stays";
  tag.SetArtist(std::vector<std::string>{"Gamma", "Delta"}, true);
  EXPECT_EQ("Gamma / Delta", tag.GetArtistString());
  // An empty string empties list and description together, and leaves no list holding one empty
  // name.
  tag.SetArtist("");
  EXPECT_TRUE(tag.GetArtist().empty());
  EXPECT_EQ("", tag.GetArtistString());
  tag.SetArtistDesc("");
  tag.SetArtist(std::vector<std::string>{"One", "Two"}, false);
  // The description is emptied again after the list is set, so the getter has nothing to return
  // but the names joined by the separator.
  tag.SetArtistDesc("");
  EXPECT_EQ("One / Two", tag.GetArtistString()) << "the list joined stands in";

  tag.SetGenre("");
  EXPECT_TRUE(tag.GetGenre().empty());
  tag.SetGenre("Rock / Pop");
  EXPECT_EQ(2u, tag.GetGenre().size());
  // A single name replaces a longer list whole, also for the album artist.
  tag.SetGenre(std::string("Jazz"));
  EXPECT_EQ(std::vector<std::string>{"Jazz"}, tag.GetGenre());
  // Two names come first, so that the single one after them shows that no second name is left
  // over.
  tag.SetAlbumArtist(std::string("A / B"));
  tag.SetAlbumArtist(std::string("Gamma"));
  EXPECT_EQ(std::vector<std::string>{"Gamma"}, tag.GetAlbumArtist());
  EXPECT_EQ("Gamma", tag.GetAlbumArtistString());

  // Both halves start from zero, then each setter must leave the other's half alone: disc 2 and
  // track 5 give 2 * 65536 + 5 = 131077.
  tag.SetTrackAndDiscNumber(0);
  tag.SetDiscNumber(2);
  tag.SetTrackNumber(5);
  EXPECT_EQ(5, tag.GetTrackNumber());
  EXPECT_EQ(2, tag.GetDiscNumber());
  EXPECT_EQ((2 << 16) | 5, tag.GetTrackAndDiscNumber());
  // All 16 low bits are set. Read as a signed 16-bit number this would be -1, and a carry would
  // spoil the disc above it.
  tag.SetTrackNumber(0xffff);
  EXPECT_EQ(0xffff, tag.GetTrackNumber()) << "the low half reads unsigned";
  EXPECT_EQ(2, tag.GetDiscNumber());

  SystemTime date;
  date.wYear = 1999;
  date.wMonth = 4;
  date.wDay = 3;
  tag.SetReleaseDate(date);
  // Setting a year drops the month and day of the earlier date, so 3 April 1999 becomes 2004 with
  // month 0 and day 0.
  tag.SetYear(2004);
  SystemTime after;
  tag.GetReleaseDate(after);
  EXPECT_EQ(2004, after.wYear);
  EXPECT_EQ(0, after.wMonth);
  EXPECT_EQ(0, after.wDay);
  EXPECT_EQ("2004", tag.GetYearString());
  // Year 0 stands for no year and gives an empty text, not "0".
  tag.SetYear(0);
  EXPECT_EQ("", tag.GetYearString());
}

// The genre and album artist lists going between none, one and several
// names: each reads as the names last set, and so do a copy, a tag moved
// from and the tag the archive gives back.
TEST_F(MusicInfoTagTest, NameListsReadAsLastSetThroughCopiesAndArchive)
{
  using Names = std::vector<std::string>;
  // The sizes go 1, 3, 0, 1, 1, 2, 1 on the same tag, so the lists grow, shrink, empty and are set
  // again to what they already hold.
  const Names steps[] = {{"One"}, {"A", "B", "C"}, {}, {"Solo"}, {"Solo"}, {"x", "y"}, {"Last"}};
  CMusicInfoTag tag;
  for (const Names& names : steps)
  {
    SCOPED_TRACE(names.size());
    tag.SetGenre(names);
    // The setter takes the names by move, so it gets a copy and the original stays whole for the
    // comparisons.
    Names moved = names;
    tag.SetAlbumArtist(std::move(moved), true);
    EXPECT_EQ(names, tag.GetGenre());
    EXPECT_EQ(names, tag.GetAlbumArtist());
    // The getter's result is read in several ways, by comparison, conversion, size, emptiness and
    // iterators, because CTagNames is a type of its own and each of these must agree with the
    // plain vector.
    EXPECT_EQ(names, Names(tag.GetGenre()));
    EXPECT_EQ(names.size(), tag.GetGenre().size());
    EXPECT_EQ(names.empty(), tag.GetGenre().empty());
    EXPECT_EQ(names, Names(tag.GetGenre().begin(), tag.GetGenre().end()));

    CMusicInfoTag copy;
    // Two names are in the target before the assignment. In the step with no names they must both
    // go.
    copy.SetGenre("Before / This");
    copy = tag;
    EXPECT_EQ(names, copy.GetGenre());
    CMusicInfoTag built(tag);
    EXPECT_EQ(names, built.GetAlbumArtist());
    EXPECT_FALSE(built != tag);

    CMusicInfoTag loaded;
    // Loading into a tag in use must replace its genre, also when the archive holds an empty list.
    loaded.SetGenre(std::string("Stale"));
    ASSERT_TRUE(Load(Store(tag), loaded));
    EXPECT_EQ(names, loaded.GetGenre());
    EXPECT_EQ(names, loaded.GetAlbumArtist());
  }
  MUSIC_INFO::CTagNames names(Names{"Kept"});
  MUSIC_INFO::CTagNames taken(std::move(names));
  EXPECT_EQ(Names{"Kept"}, taken);
  // The test asks more than the standard library promises of its moved-from containers: the source
  // must be empty, and it can be assigned to and used again.
  EXPECT_TRUE(names.empty()) << "a list moved from holds no names";
  names = std::move(taken);
  EXPECT_EQ("Kept", names.front());
  EXPECT_TRUE(taken.empty());
}

// Each of the nine compared fields makes two tags differ; the others do not.
TEST_F(MusicInfoTagTest, TheComparisonLooksAtNineFields)
{
  const CMusicInfoTag base = FullTag();
  EXPECT_FALSE(base != base);
  // The change is a plain function pointer, which a lambda without captures converts to.
  struct Case
  {
    const char* what;
    void (*change)(CMusicInfoTag&);
    bool differs;
  };
  // Each change must give a value that FullTag does not already hold, or a compared field would
  // seem not to matter. The track change keeps disc 2, so it proves the low half alone is enough
  // to differ.
  const Case cases[] = {
      {"url", [](CMusicInfoTag& t) { t.SetURL("x"); }, true},
      {"title", [](CMusicInfoTag& t) { t.SetTitle("x"); }, true},
      {"compilation", [](CMusicInfoTag& t) { t.SetCompilation(false); }, true},
      {"artist", [](CMusicInfoTag& t) { t.SetArtist(std::vector<std::string>{"x"}); }, true},
      {"album artist", [](CMusicInfoTag& t) { t.SetAlbumArtist(std::vector<std::string>{"x"}); },
       true},
      {"album", [](CMusicInfoTag& t) { t.SetAlbum("x"); }, true},
      {"duration", [](CMusicInfoTag& t) { t.SetDuration(1); }, true},
      {"track", [](CMusicInfoTag& t) { t.SetTrackNumber(9); }, true},
      {"release type", [](CMusicInfoTag& t) { t.SetAlbumReleaseType(0); }, true},
      {"comment", [](CMusicInfoTag& t) { t.SetComment("x"); }, false},
      {"genre", [](CMusicInfoTag& t) { t.SetGenre("x"); }, false},
      {"rating", [](CMusicInfoTag& t) { t.SetRating('1'); }, false},
  };
  for (const Case& c : cases)
  {
    // Starts again from the base for each case, so that one change at a time is measured.
    CMusicInfoTag other = base;
    c.change(other);
    EXPECT_EQ(c.differs, other != base) << c.what;
  }
}

// The bytes are the cache file's format: python3's struct module reads the
// fields back in their order, and loading gives the same tag.
TEST_F(MusicInfoTagTest, TheArchiveIsTheCacheFileFormat)
{
  CMusicInfoTag tag = FullTag();
  // Hints are set here so that the exact length check in the script proves they add no bytes.
  tag.SetMusicBrainzArtistHints({"hint"});
  const std::string bytes = Store(tag);
  const testsupport::CTempFolder scratch("pemtar-music");
  testsupport::WriteFile(scratch.Path("tag.bin"), bytes);
  // The reader takes everything low byte first and without padding. A string is a 4-byte length
  // and then that many bytes of UTF-8, so the title "Título" has length 7 for 6 letters. A list is
  // a 4-byte count and its strings. A last played or added date is a 4-byte state, followed by
  // eight 16-bit words just when the state is 1, while the release date is those eight words
  // alone. The closing assert fails on any byte left over.
  testsupport::WriteFile(scratch.Path("read.py"), R"PY(
import struct, sys
b = open(sys.argv[1], 'rb').read()
p = 0
def take(fmt):
    global p
    v = struct.unpack_from('<' + fmt, b, p); p += struct.calcsize('<' + fmt); return v
def s():
    n, = take('i'); global p; v = b[p:p+n].decode('utf-8'); p += n; return v
def l():
    n, = take('i'); return [s() for _ in range(n)]
def dt():
    st, = take('i'); return list(take('8H')) if st == 1 else None
out = []
out += [s(), s(), l(), s(), s(), l(), s(), l()]
out += [take('i')[0], take('i')[0], take('?')[0], list(take('8H'))]
out += [s(), l(), s(), l(), s(), dt(), dt(), s(), s(), take('c')[0].decode()]
out += [take('i')[0], take('i')[0], take('i')[0], s(), s(), take('?')[0], take('i')[0]]
out += [take('I')[0], s(), s(), take('i')[0]]
assert p == len(b), (p, len(b))
print(repr(out))
)PY");
  std::string output;
  // A failed assert in the script ends python with a non-zero status, so a wrong layout stops the
  // test here.
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"python3", scratch.Path("read.py"), scratch.Path("tag.bin")}, output));
  // 131077 is disc 2 and track 5 in one number. In the dates the third word is the day of the
  // week, 4 for Thursday, 2 January 2020. None is a date that was not set, stored as its state
  // alone.
  EXPECT_EQ("['/music/a.flac', 'Título', ['Alpha', 'Beta'], 'Alpha / Beta', 'Album', "
            "['Gamma'], 'Gamma', ['Rock', 'Jazz'], 215, 131077, True, [1999, 4, 0, 3, 0, 0, 0, "
            "0], 'track-id', ['id1', 'id2'], 'album-id', ['id3'], 'trm', "
            "[2020, 1, 4, 2, 3, 4, 5, 0], None, 'a comment', 'Calm / Dark', '4', 7, 11, 12, "
            "'song', 'la la', True, 3, 1234, 'image/png', 'FILE x WAVE', 1]\n",
            output);

  CMusicInfoTag loaded;
  loaded.SetMusicBrainzArtistHints({"kept"});
  ASSERT_TRUE(Load(bytes, loaded));
  // Storing the loaded tag again compares every archived field, which the comparison operator
  // below would not do.
  EXPECT_EQ(bytes, Store(loaded));
  EXPECT_EQ((std::vector<std::string>{"kept"}), loaded.GetMusicBrainzArtistHints())
      << "hints are not archived";
  EXPECT_FALSE(loaded != tag);
}

// A new tag holds what Clear gives, in the archive and the serialised form.
TEST_F(MusicInfoTagTest, ANewTagIsACleared)
{
  CMusicInfoTag fresh;
  CMusicInfoTag cleared;
  cleared.Clear();
  // The archive and the serialised form are both compared, as neither is shown to hold all that
  // the other does.
  EXPECT_EQ(Store(cleared), Store(fresh));
  CVariant freshValue;
  CVariant clearedValue;
  fresh.Serialize(freshValue);
  cleared.Serialize(clearedValue);
  EXPECT_EQ(CJsonWriter::Write(clearedValue, true), CJsonWriter::Write(freshValue, true));
  EXPECT_FALSE(fresh.Loaded());
}

// The fields few songs carry, each set alone on a fresh tag, then copied,
// assigned over tags with and without such fields, set back to empty and
// cleared: each reads as last set, and Clear keeps the lyrics and hints as
// it always has.
TEST_F(MusicInfoTagTest, FieldsFewSongsCarryFollowCopiesAndClear)
{
  using Names = std::vector<std::string>;
  // One row drives a field through all the steps: set writes either a sample or the empty value,
  // and read turns the field into one string so that fields of any type compare alike. Lyrics and
  // artist hints are the two rows that Clear keeps.
  struct Case
  {
    const char* name;
    void (*set)(CMusicInfoTag& tag, bool empty);
    std::string (*read)(const CMusicInfoTag& tag);
    bool keptByClear;
  };
  static const Case cases[] = {
      {"comment", [](CMusicInfoTag& t, bool e) { t.SetComment(e ? "" : "words"); },
       [](const CMusicInfoTag& t) { return t.GetComment(); }, false},
      {"mood", [](CMusicInfoTag& t, bool e) { t.SetMoodText(e ? "" : "Calm"); },
       [](const CMusicInfoTag& t) { return t.GetMood(); }, false},
      {"lyrics", [](CMusicInfoTag& t, bool e) { t.SetLyrics(e ? "" : "la"); },
       [](const CMusicInfoTag& t) { return t.GetLyrics(); }, true},
      {"cuesheet", [](CMusicInfoTag& t, bool e) { t.SetCueSheet(e ? "" : "FILE"); },
       [](const CMusicInfoTag& t) { return t.GetCueSheet(); }, false},
      {"album id", [](CMusicInfoTag& t, bool e) { t.SetMusicBrainzAlbumID(e ? "" : "mb"); },
       [](const CMusicInfoTag& t) { return t.GetMusicBrainzAlbumID(); }, false},
      {"trm", [](CMusicInfoTag& t, bool e) { t.SetMusicBrainzTRMID(e ? "" : "trm"); },
       [](const CMusicInfoTag& t) { return t.GetMusicBrainzTRMID(); }, false},
      {"artist ids",
       [](CMusicInfoTag& t, bool e) {
         t.SetMusicBrainzArtistID(e ? Names{} : Names{"a", "b"});
       },
       [](const CMusicInfoTag& t) {
         std::string text;
         // The bar after each id makes the number of ids visible: two ids read "a|b|", and no ids
         // read as an empty string.
         for (const std::string& id : t.GetMusicBrainzArtistID())
           text += id + "|";
         return text;
       },
       false},
      {"artist hints",
       [](CMusicInfoTag& t, bool e) { t.SetMusicBrainzArtistHints(e ? Names{} : Names{"h"}); },
       [](const CMusicInfoTag& t) {
         return t.GetMusicBrainzArtistHints().empty() ? std::string()
                                                      : t.GetMusicBrainzArtistHints()[0];
       },
       true},
      {"album artist ids",
       [](CMusicInfoTag& t, bool e) { t.SetMusicBrainzAlbumArtistID(e ? Names{} : Names{"c"}); },
       [](const CMusicInfoTag& t) {
         return t.GetMusicBrainzAlbumArtistID().empty() ? std::string()
                                                        : t.GetMusicBrainzAlbumArtistID()[0];
       },
       false},
      {"cover art", [](CMusicInfoTag& t, bool e) { t.SetCoverArtInfo(e ? 0 : 99, e ? "" : "p"); },
       [](const CMusicInfoTag& t) {
         // Size and type are joined, so the sample reads "99p" and the empty value "0".
         return std::to_string(t.GetCoverArtInfo().size) + t.GetCoverArtInfo().mime;
       },
       false},
      {"replay gain",
       [](CMusicInfoTag& t, bool e) {
         // A gain object with nothing set stands for the empty case, and replaces whatever gain
         // the tag had.
         ReplayGain gain;
         if (!e)
           gain.Set(ReplayGain::Track, {-6.5f, 0.9f});
         t.SetReplayGain(gain);
       },
       [](const CMusicInfoTag& t) {
         // Without a valid track gain the text is empty; the sample reads "-6.500000".
         const ReplayGain::Info& track = t.GetReplayGain().Get(ReplayGain::Track);
         return track.Valid() ? std::to_string(track.gain) : std::string();
       },
       false},
  };
  const CMusicInfoTag none;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The empty reading is taken from an untouched tag because it is not the same for each field:
    // cover art gives "0", the others an empty string.
    const std::string empty = c.read(none);
    CMusicInfoTag tag;
    // Setting an empty value on a fresh tag must read the same as never setting it.
    c.set(tag, true);
    EXPECT_EQ(empty, c.read(tag));
    c.set(tag, false);
    const std::string value = c.read(tag);
    // Without this check a setter that did nothing would pass all the comparisons that follow.
    EXPECT_NE(empty, value);

    CMusicInfoTag built(tag);
    EXPECT_EQ(value, c.read(built));
    CMusicInfoTag assigned;
    assigned = tag;
    EXPECT_EQ(value, c.read(assigned));
    CMusicInfoTag emptied = tag;
    // The target holds the value and the source lacks it, so the assignment has to remove
    // something and not just copy what is there.
    emptied = none;
    EXPECT_EQ(empty, c.read(emptied)) << "a tag without the field replaces one with it";
    // Emptying the copy must not reach the tag it was built from, which the check on the original
    // confirms.
    c.set(built, true);
    EXPECT_EQ(empty, c.read(built));
    EXPECT_EQ(value, c.read(tag)) << "a copy is its own";
    // Moves from a tag that is not read again afterwards.
    CMusicInfoTag moved(std::move(assigned));
    EXPECT_EQ(value, c.read(moved));

    // Clear comes last because the steps before it need the value in the original tag.
    tag.Clear();
    EXPECT_EQ(c.keptByClear ? value : empty, c.read(tag));
  }
}

// Texts read in place give the tag what the string setters give.
TEST_F(MusicInfoTagTest, TextsReadInPlaceSetWhatStringsSet)
{
  // The cases cover nothing at all, blanks that trim to nothing, padding, a leading tab that
  // stays, one name, two names, a separator with nothing after it, and a text too long for the
  // buffer a std::string commonly keeps inside itself.
  const std::string texts[] = {"",
                               " ",
                               "Plain",
                               "  Padded \r\n",
                               "\tTabbed ",
                               "A / B",
                               "Rock / Pop / ",
                               " \n",
                               "Single",
                               "Long enough to leave the short buffer"};
  for (const std::string& text : texts)
  {
    SCOPED_TRACE(text);
    CMusicInfoTag byString;
    byString.SetTitle(text);
    byString.SetAlbum(text);
    byString.SetGenre(std::string(text));
    byString.SetAlbumArtist(std::string(text));
    byString.SetArtistDesc(text);
    byString.SetMusicBrainzTrackID(text);
    byString.SetComment(text);
    byString.SetMood(text);
    CMusicInfoTag byView;
    // A stale value in each first, as a reused tag would hold.
    byView.SetGenre("Old / Older");
    byView.SetAlbumArtist("Old / Older");
    // The view points into the text of this pass, which outlives the calls that read it.
    const std::string_view view(text);
    byView.SetTitleText(view);
    byView.SetAlbumText(view);
    byView.SetGenreText(view);
    byView.SetAlbumArtistText(view);
    byView.SetArtistDescText(view);
    byView.SetMusicBrainzTrackIDText(view);
    byView.SetCommentText(view);
    byView.SetMoodText(view);
    // Comparing the archives covers each field set above in one step, lists and descriptions
    // included.
    EXPECT_EQ(Store(byString), Store(byView));
    EXPECT_EQ(byString.GetAlbumArtistString(), byView.GetAlbumArtistString());
  }
}

// Item-list cache files come from disk: a count or length the bytes left
// cannot hold fails the load, and the tag is left cleared.
TEST_F(MusicInfoTagTest, ADamagedArchiveFailsAndLeavesTheTagCleared)
{
  CMusicInfoTag tag = FullTag();
  const std::string bytes = Store(tag);
  std::string hugeList = bytes;
  // The artist list's count follows the url and the title.
  const size_t at = 4 + 13 + 4 + 7;
  // The largest positive 32-bit number, so a check for negative counts alone would not catch it;
  // it has to be held against the bytes that are left.
  const int32_t count = 0x7fffffff;
  std::memcpy(hugeList.data() + at, &count, 4);
  std::string hugeString = bytes;
  // The archive opens with the length of the url, so this damages the very first field.
  std::memcpy(hugeString.data(), &count, 4);
  // The cuts fall inside the first length, half way through, and one byte before the end. In the
  // last case nearly all fields have been read by the time the load fails, and they must still be
  // dropped.
  const std::string cases[] = {bytes.substr(0, 3), bytes.substr(0, bytes.size() / 2),
                               bytes.substr(0, bytes.size() - 1), hugeList, hugeString};
  for (const std::string& damaged : cases)
  {
    // Loading starts from a filled tag, so values from before the load would show as well as those
    // read before the damage.
    CMusicInfoTag loaded = FullTag();
    EXPECT_FALSE(Load(damaged, loaded)) << damaged.size();
    EXPECT_EQ("", loaded.GetTitle());
    EXPECT_EQ("", loaded.GetURL());
    EXPECT_TRUE(loaded.GetArtist().empty());
    EXPECT_EQ("", loaded.GetArtistString());
    // Clear on its own keeps the lyrics, so a failed load has to empty them as well.
    EXPECT_EQ("", loaded.GetLyrics());
    EXPECT_FALSE(loaded.Loaded());
  }
}

// Prints the member names on the first line in the order the JSON has them, then the whole object
// on the second with sorted keys and accented letters left readable. Callers search this text.
std::string Json(const CVariant& value)
{
  const testsupport::CTempFolder scratch("pemtar-music");
  testsupport::WriteFile(scratch.Path("v.json"), CJsonWriter::Write(value, true));
  testsupport::WriteFile(scratch.Path("keys.py"),
                         "import json, sys\n"
                         "v = json.load(open(sys.argv[1]))\n"
                         "print(' '.join(v.keys()))\n"
                         "print(json.dumps(v, sort_keys=True, ensure_ascii=False))\n");
  std::string output;
  testsupport::RunToolForOutput({"python3", scratch.Path("keys.py"), scratch.Path("v.json")},
                                output);
  return output;
}

TEST_F(MusicInfoTagTest, SerializedMembersAsPythonReadsThem)
{
  CMusicInfoTag song = FullTag();
  // A list of one name is forced in to show that a song writes its artist as a list even then.
  song.SetArtist(std::vector<std::string>{"Solo"}, true);
  CVariant value;
  song.Serialize(value);
  const std::string text = Json(value);
  // The variant keeps its members by name.
  EXPECT_EQ(0u, text.find("album albumartist albumid albumreleasetype artist comment compilation "
                          "compilationartist dateadded disc displayalbumartist displayartist "
                          "duration genre lastplayed loaded lyrics mood musicbrainzalbumartistid "
                          "musicbrainzalbumid musicbrainzartistid musicbrainztrackid "
                          "musicbrainztrmid playcount rating title track url year\n"))
      << text;
  // These show values that change form on the way out: the rating character '4' becomes the number
  // 4, track and disc are split from their shared number, the mood text becomes a list, release
  // type 1 becomes "single", and a date not set becomes an empty string.
  for (const char* member : {"\"artist\": [\"Solo\"]", "\"track\": 5", "\"disc\": 2",
                             "\"year\": 1999", "\"mood\": [\"Calm\", \"Dark\"]", "\"rating\": 4",
                             "\"lastplayed\": \"2020-01-02 03:04:05\"", "\"dateadded\": \"\"",
                             "\"albumreleasetype\": \"single\""})
    EXPECT_NE(std::string::npos, text.find(member)) << member << "\n" << text;

  CMusicInfoTag artist;
  artist.SetArtist("Solo");
  // The type given with the database id shapes the output: an artist writes its name as a plain
  // string, where a song writes a list.
  artist.SetDatabaseId(3, "artist");
  CVariant artistValue;
  artist.Serialize(artistValue);
  EXPECT_NE(std::string::npos, Json(artistValue).find("\"artist\": \"Solo\""));

  CMusicInfoTag album;
  album.SetDatabaseId(4, "album");
  // Type 7 is written as "album", where the song's type 1 gave "single".
  album.SetAlbumReleaseType(7);
  CVariant albumValue;
  album.Serialize(albumValue);
  const std::string albumText = Json(albumValue);
  // The quote before the name matters: without it the search would also match the end of
  // "albumreleasetype".
  EXPECT_NE(std::string::npos, albumText.find("\"releasetype\": \"album\"")) << albumText;
  EXPECT_EQ(std::string::npos, albumText.find("albumreleasetype"));
}

// Each member asked for alone is the member of the whole object, for a song,
// an artist and an album; a name it does not write gives nothing.
TEST_F(MusicInfoTagTest, FieldsAskedForAreThoseOfTheWholeObject)
{
  CMusicInfoTag song = FullTag();
  CMusicInfoTag artist;
  artist.SetArtist("Solo");
  artist.SetDatabaseId(3, "artist");
  CMusicInfoTag album;
  album.SetDatabaseId(4, "album");
  // The three tags serialise differently by their database type, so each takes its own path
  // through the same check.
  for (const CMusicInfoTag* tag : {&song, &artist, &album})
  {
    CVariant whole;
    tag->Serialize(whole);
    for (auto it = whole.memberBegin(); it != whole.memberEnd(); ++it)
    {
      CVariant one;
      // The unknown name goes along with each real one. The result must equal an object with the
      // single real member, so the unknown one may not appear even as a null.
      tag->SerializeFields({it->first, "nosuchfield"}, one);
      CVariant expected;
      expected[it->first] = it->second;
      EXPECT_EQ(CJsonWriter::Write(expected, true), CJsonWriter::Write(one, true)) << it->first;
    }
  }
}

TEST_F(MusicInfoTagTest, SortValuesTakeTheDescriptionsAndKeepATitle)
{
  CMusicInfoTag tag = FullTag();
  // Replaces "Alpha / Beta", so the sort value shows whether the description or the joined list
  // was used.
  tag.SetArtistDesc("Desc");
  SortItem sortable;
  // One call fills one field, and all calls add to the same sort item.
  for (Field field : {FieldArtist, FieldTrackNumber, FieldRating, FieldLastPlayed, FieldYear})
    tag.ToSortable(sortable, field);
  EXPECT_EQ("Desc", sortable[FieldArtist].asString());
  // Sorting by the joined number puts discs first: track 1 of disc 2 is 131073 and comes after
  // track 99 of disc 1, which is 65635.
  EXPECT_EQ((2 << 16) | 5, sortable[FieldTrackNumber].asInteger());
  EXPECT_DOUBLE_EQ(4.0, sortable[FieldRating].asDouble());
  EXPECT_EQ("2020-01-02 03:04:05", sortable[FieldLastPlayed].asString());
  EXPECT_EQ(1999, sortable[FieldYear].asInteger());

  CMusicInfoTag untitled;
  sortable[FieldTitle] = "kept";
  // A tag without a title leaves the sort item's title alone, where an empty one would wipe out
  // what was there before.
  untitled.ToSortable(sortable, FieldTitle);
  EXPECT_EQ("kept", sortable[FieldTitle].asString());
}

// Through the program's wiring, an item makes, copies, stores and sorts its
// music tag.
TEST_F(MusicInfoTagTest, FileItemsCarryTheTagThroughTheWiring)
{
  // The wiring is in place before the first item asks for its tag.
  WireMusic();
  CFileItem item("/music/a.flac", false);
  // Has to be checked before GetMusicInfoTag, which makes the tag when the item has none yet.
  EXPECT_FALSE(item.HasMusicInfoTag());
  ASSERT_NE(nullptr, item.GetMusicInfoTag());
  *item.GetMusicInfoTag() = FullTag();
  ASSERT_TRUE(item.HasMusicInfoTag());

  CFileItem copy(item);
  ASSERT_TRUE(copy.HasMusicInfoTag());
  // Different addresses mean that a change to the copy's tag cannot alter the original's.
  EXPECT_NE(item.GetMusicInfoTag(), copy.GetMusicInfoTag()) << "copies are deep";
  EXPECT_EQ("Título", copy.GetMusicInfoTag()->GetTitle());

  CMemoryArchiveFile file;
  {
    CArchive ar(&file, CArchive::store);
    item.Archive(ar);
  }
  CFileItem loaded;
  {
    // The file is declared before the archive that reads it, so it is destroyed after it.
    CMemoryArchiveFile in(file.data);
    CArchive ar(&in, CArchive::load);
    loaded.Archive(ar);
    EXPECT_FALSE(ar.HasFailed());
  }
  ASSERT_TRUE(loaded.HasMusicInfoTag());
  // Compares the nine fields the operator looks at; the archive test checks the rest of the tag
  // byte by byte.
  EXPECT_FALSE(*loaded.GetMusicInfoTag() != *item.GetMusicInfoTag());

  SortItem sortable;
  // The item passes the request on to its tag, so the album stored and loaded above comes out as a
  // sort value.
  loaded.ToSortable(sortable, FieldAlbum);
  EXPECT_EQ("Album", sortable[FieldAlbum].asString());
}

} // namespace
