/*
 * Sets up list items through their public calls and reads the result back three ways: from the
 * item itself, from copies of it, and from an archive kept in memory. A round trip stores an item
 * to a memory file and loads that file into a second item, which often holds other values first so
 * that leftovers would show. Many tests walk a table of cases, and where a value can be held in
 * several forms they put one form over another. The tests build their own items and files, so they
 * share no state and can run in any order.
 */
#include "gui/controls/lib/GUIListItem.h"

#include "core/Archive.h"
#include "core/Variant.h"
#include "testsupport/MemoryArchiveFile.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using testsupport::CMemoryArchiveFile;

// A failed assertion here ends the helper and not the test that called it, so the caller goes on
// to its own checks with whatever was written.
void Store(CGUIListItem& item, CMemoryArchiveFile& file)
{
  CArchive ar(&file, CArchive::store);
  item.Archive(ar);
  // Flushed before the check, so that a failure in writing the last buffered bytes is seen too and
  // the file is whole when a test looks at its size or bytes.
  ar.FlushBuffer();
  ASSERT_FALSE(ar.HasFailed());
}

// Reads onto whatever the item already holds; several tests fill the item beforehand to see what
// loading replaces and what it keeps.
void Load(CGUIListItem& item, CMemoryArchiveFile& file)
{
  CArchive ar(&file, CArchive::load);
  item.Archive(ar);
  ASSERT_FALSE(ar.HasFailed());
}

} // namespace

TEST(GUIListItemTest, SetLabelFillsAnEmptySortLabelOnly)
{
  CGUIListItem item;
  // The bytes c3 a9 decode to U+00E9 and e2 82 ac to U+20AC, so nine bytes of label become six
  // wide characters.
  item.SetLabel("Caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(L"Caf\u00e9 \u20ac", item.GetSortLabel());

  // The sort label is no longer empty at this point, so the second label changes the shown text
  // and leaves the sort label as it was.
  item.SetLabel("Other");
  EXPECT_EQ("Other", item.GetLabel());
  EXPECT_EQ(L"Caf\u00e9 \u20ac", item.GetSortLabel());
}

TEST(GUIListItemTest, SortLabelSkipsBadUtf8)
{
  CGUIListItem item;
  // The byte ff can't occur in UTF-8 and the closing c3 lacks its second byte; both are dropped
  // and the letters around them kept. The literal is split because the b would otherwise be read
  // as a further digit of the hex escape.
  item.SetLabel("a\xff"
                "b\xc3");
  EXPECT_EQ(L"ab", item.GetSortLabel());
}

// The sort label is made on demand; asking for it between the changes or
// only at the end must give the same text.
TEST(GUIListItemTest, SortLabelFollowsTheFirstLabelWheneverAskedFor)
{
  struct Case
  {
    std::vector<std::string> labels; // "=text" sets the sort label instead
    std::wstring sortLabel;
  };
  // An empty sort label is open to be filled again: in "Label", "=", "Other" the first label gives
  // "Label", the "=" empties it and "Other" then fills it. In the same way "\xff" decodes to
  // nothing, so "Next" is the first label that counts.
  const Case cases[] = {
      {{"First", "Second"}, L"First"},
      {{"First", "Second", "First"}, L"First"},
      {{"", "Second"}, L"Second"},
      {{"\xff", "Next", "Last"}, L"Next"},
      {{"=set", "Label"}, L"set"},
      {{"Label", "=", "Other"}, L"Other"},
      {{"Label", "=sort", "Other"}, L"sort"},
      {{"Caf\xc3\xa9", "Second"}, L"Caf\u00e9"},
      {{"First", "Second", "=", "Third"}, L"Third"},
      {{"First", "Second", "=sort", "Third"}, L"sort"},
  };
  for (const Case& c : cases)
  {
    for (const bool askEachTime : {false, true})
    {
      CGUIListItem item;
      for (const std::string& label : c.labels)
      {
        // The text after the "=" is widened byte by byte, which is right for ASCII alone; a case
        // with other characters would need decoding first.
        if (!label.empty() && label[0] == '=')
          item.SetSortLabel(std::wstring(label.begin() + 1, label.end()));
        else
          item.SetLabel(label);
        if (askEachTime)
          (void)item.GetSortLabel();
      }
      // Copied before the item is asked for its final sort label, so in the pass without asking
      // the copy is taken from an item whose sort label nobody has read yet.
      const CGUIListItem copy(item);
      EXPECT_EQ(c.sortLabel, item.GetSortLabel()) << c.labels.back() << askEachTime;
      EXPECT_EQ(c.sortLabel, copy.GetSortLabel()) << c.labels.back() << askEachTime;
    }
  }
}

// A sort label is held in one of several forms (following the label, wide,
// an ASCII text kept narrow); copies and archives between items of any two
// forms give the source's sort label, and the copy goes on like the source.
TEST(GUIListItemTest, SortLabelFormsSurviveCopiesAndArchivesOntoEachOther)
{
  // One way of holding a sort label: how to bring an item into it, the sort label it then gives,
  // and the one it gives after a further SetLabel("Zed").
  struct Form
  {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*make)(CGUIListItem& item);
    std::wstring sortLabel;
    std::wstring afterRelabel;
  };
  // Only "none" has an empty sort label, so it alone takes "Zed" later. The two "taken" forms come
  // from a second SetLabel: the first label is overwritten, yet its text must live on as the sort
  // label.
  const Form forms[] = {
      {"none", [](CGUIListItem&) {}, L"", L"Zed"},
      {"follows", [](CGUIListItem& item) { item.SetLabel("Follows"); }, L"Follows", L"Follows"},
      {"wide", [](CGUIListItem& item) { item.SetSortLabel(L"Wide sort label \u00e9 long enough"); },
       L"Wide sort label \u00e9 long enough", L"Wide sort label \u00e9 long enough"},
      {"ascii",
       [](CGUIListItem& item) {
         // The label differs from the sort label, so a copy that wrongly followed the label would
         // give "The Narrow One" and fail.
         item.SetLabel("The Narrow One");
         item.SetAsciiSortLabel("Narrow One, a text beyond the short form");
       },
       L"Narrow One, a text beyond the short form", L"Narrow One, a text beyond the short form"},
      {"taken ascii",
       [](CGUIListItem& item) {
         item.SetLabel("Taken first label, long enough for the heap");
         item.SetLabel("Second");
       },
       L"Taken first label, long enough for the heap",
       L"Taken first label, long enough for the heap"},
      {"taken wide",
       [](CGUIListItem& item) {
         // The accented letter keeps this text out of the ASCII form, so the first label has to
         // survive as wide text.
         item.SetLabel("Caf\xc3\xa9");
         item.SetLabel("Second");
       },
       L"Caf\u00e9", L"Caf\u00e9"},
  };
  // Six forms over six make 36 pairs, a form over itself included.
  for (const Form& from : forms)
  {
    for (const Form& onto : forms)
    {
      SCOPED_TRACE(std::string(from.name) + " onto " + onto.name);
      CGUIListItem source;
      from.make(source);

      CGUIListItem assigned;
      // The target is brought into its own form first, so that anything the assignment fails to
      // replace shows up in the sort label.
      onto.make(assigned);
      assigned = source;
      EXPECT_EQ(from.sortLabel, assigned.GetSortLabel());
      // Reading the same text isn't enough: the copy must also react to a new label as its source
      // would, which shows whether the sort label was still open or already settled.
      assigned.SetLabel("Zed");
      EXPECT_EQ(from.afterRelabel, assigned.GetSortLabel());
      const CGUIListItem copy(assigned);
      EXPECT_EQ(from.afterRelabel, copy.GetSortLabel());

      CMemoryArchiveFile file;
      // The source is stored, not the assigned item, which has been relabelled by now.
      Store(source, file);
      CGUIListItem loaded;
      onto.make(loaded);
      Load(loaded, file);
      EXPECT_EQ(from.sortLabel, loaded.GetSortLabel());
    }
  }
}

TEST(GUIListItemTest, OverlayCodesAndFileNames)
{
  struct Case
  {
    CGUIListItem::GUIIconOverlay icon;
    bool on;
    int code;
    const char* file;
  };
  // Switching the flag on adds one to the code: unwatched is 4 and becomes 5 when on. Codes 0 and
  // 7 have no picture, so their file name is empty.
  const Case cases[] = {
      {CGUIListItem::ICON_OVERLAY_NONE, false, 0, ""},
      {CGUIListItem::ICON_OVERLAY_NONE, true, 1, "OverlayRAR.png"},
      {CGUIListItem::ICON_OVERLAY_ZIP, false, 2, "OverlayZIP.png"},
      {CGUIListItem::ICON_OVERLAY_LOCKED, false, 3, "OverlayLocked.png"},
      {CGUIListItem::ICON_OVERLAY_UNWATCHED, false, 4, "OverlayUnwatched.png"},
      {CGUIListItem::ICON_OVERLAY_UNWATCHED, true, 5, "OverlayWatched.png"},
      {CGUIListItem::ICON_OVERLAY_HD, false, 6, "OverlayHD.png"},
      {CGUIListItem::ICON_OVERLAY_HD, true, 7, ""},
  };
  for (const Case& c : cases)
  {
    CGUIListItem item;
    item.SetOverlayImage(c.icon, c.on);
    EXPECT_EQ(c.code, item.GetOverlayIcon()) << c.icon << " " << c.on;
    EXPECT_EQ(c.file, item.GetOverlayImage()) << c.icon << " " << c.on;

    // Copies and archives carry the code; the archive holds it in four bytes.
    const CGUIListItem copy(item);
    EXPECT_EQ(c.code, copy.GetOverlayIcon()) << c.icon << " " << c.on;
    CMemoryArchiveFile file;
    Store(item, file);
    // An item without an overlay is stored for comparison. Equal sizes show that the code takes
    // the same room in the archive whatever its value.
    CMemoryArchiveFile none;
    CGUIListItem plain;
    Store(plain, none);
    EXPECT_EQ(none.data.size(), file.data.size());
    CGUIListItem loaded;
    // The target starts with code 3, so the case with code 0 proves that loading overwrites an
    // overlay and doesn't merely skip an empty one.
    loaded.SetOverlayImage(CGUIListItem::ICON_OVERLAY_LOCKED);
    Load(loaded, file);
    EXPECT_EQ(c.code, loaded.GetOverlayIcon()) << c.icon << " " << c.on;
  }
}

TEST(GUIListItemTest, ArtFallbackIsOneLevelAndHiddenByAnEmptyEntry)
{
  CGUIListItem item;
  item.SetArt("poster", "p.jpg");
  // There is no "thumb" entry yet, so asking for it goes on to "poster" and gives p.jpg; HasArt
  // follows the same path.
  item.SetArtFallback("thumb", "poster");
  EXPECT_EQ("p.jpg", item.GetArt("thumb"));
  EXPECT_TRUE(item.HasArt("thumb"));

  // An empty URL stored for the type wins over its fallback.
  item.SetArt("thumb", "");
  EXPECT_EQ("", item.GetArt("thumb"));
  EXPECT_FALSE(item.HasArt("thumb"));

  // Chains are not followed.
  item.SetArtFallback("banner", "fanart");
  // "banner" leads to "fanart", which has no entry of its own, and the search ends there with an
  // empty text. Asked for directly, "fanart" is one step from "poster" and gives p.jpg.
  item.SetArtFallback("fanart", "poster");
  EXPECT_EQ("", item.GetArt("banner"));
  EXPECT_EQ("p.jpg", item.GetArt("fanart"));

  // Clearing drops the fallbacks along with the art; one left behind would redirect types that are
  // set later.
  item.ClearArt();
  EXPECT_TRUE(item.GetArt().empty());
  EXPECT_TRUE(item.GetArtFallbacks().empty());
}

TEST(GUIListItemTest, AppendArtPrefixesTypes)
{
  CGUIListItem item;
  // The prefix is joined to the type with a dot, so "thumb" becomes "tvshow.thumb". The call after
  // it gives no prefix and adds to what is there.
  item.AppendArt({{"thumb", "t.jpg"}, {"fanart", "f.jpg"}}, "tvshow");
  item.AppendArt({{"poster", "p.jpg"}});
  const CGUIListItem::ArtMap expected = {
      {"tvshow.thumb", "t.jpg"}, {"tvshow.fanart", "f.jpg"}, {"poster", "p.jpg"}};
  EXPECT_EQ(expected, item.GetArt());

  // Setting a whole map replaces the three entries from before, where appending would have kept
  // them.
  item.SetArt(CGUIListItem::ArtMap{{"thumb", "x"}});
  EXPECT_EQ((CGUIListItem::ArtMap{{"thumb", "x"}}), item.GetArt());
}

TEST(GUIListItemTest, PropertyKeysMatchWhateverTheirCase)
{
  // "@" and "`" differ by the same single bit, 20 hex, as a capital and its small letter. A
  // comparison that ignored that bit for every character would match them; only letters may be
  // folded.
  const struct
  {
    const char* set;
    const char* asked;
    bool found;
  } cases[] = {
      {"Foo", "foo", true}, {"foo", "FOO", true},   {"ArtistId", "artistID", true},
      {"foo", "fo", false}, {"foo", "foo2", false}, {"a_b", "a-b", false},
      {"[a]", "[A]", true}, {"@", "`", false},      {"x", "", false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.set) + " asked as " + c.asked);
    CGUIListItem item;
    item.SetProperty(c.set, 1);
    EXPECT_EQ(c.found, item.HasProperty(c.asked));
    // A key that isn't found reads as a null variant, so a caller can ask for a property without
    // checking for it first.
    EXPECT_EQ(c.found ? CVariant::VariantTypeInteger : CVariant::VariantTypeNull,
              item.GetProperty(c.asked).type());
    item.ClearProperty(c.asked);
    // Clearing uses the same matching as asking: a spelling that finds the property removes it,
    // and one that doesn't leaves it in place.
    EXPECT_EQ(!c.found, item.HasProperty(c.set));
  }
}

TEST(GUIListItemTest, PropertiesOverwriteAppendAndClear)
{
  CGUIListItem item;
  item.SetProperty("Foo", "bar");
  EXPECT_EQ("bar", item.GetProperty("FOO").asString());
  // The key differs from "Foo" in case alone, so the entry is overwritten, and its value changes
  // from a string to an integer.
  item.SetProperty("foo", 5);
  EXPECT_EQ(1u, item.GetProperties().size());
  EXPECT_EQ(5, item.GetProperty("Foo").asInteger());
  std::string key = "LONG_PROPERTY_NAME_BEYOND_SMALL_STRINGS";
  // The key is moved in, in capitals and too long for the in-place form, and must still be found
  // in small letters. The size read back is that of the array value, 2.
  item.SetProperty(std::move(key), CVariant(std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(2u, item.GetProperty("long_property_name_beyond_small_strings").size());

  CGUIListItem other;
  other.SetProperty("FOO", 7);
  other.SetProperty("extra", true);
  // The item holds two properties here. "FOO" overwrites the existing one with 7 and "extra" is
  // new, which makes three.
  item.AppendProperties(other);
  EXPECT_EQ(3u, item.GetProperties().size());
  EXPECT_EQ(7, item.GetProperty("foo").asInteger());
  EXPECT_TRUE(item.GetProperty("Extra").asBoolean());

  item.ClearProperty("EXTRA");
  EXPECT_FALSE(item.HasProperty("extra"));
  EXPECT_TRUE(item.HasProperty("foo"));
  item.ClearProperties();
  EXPECT_TRUE(item.GetProperties().empty());
  EXPECT_EQ(CVariant::VariantTypeNull, item.GetProperty("foo").type());
}

// A set given to a new item is taken whole; on an item that has properties
// each one is set as SetProperty would, keeping the first-set order.
TEST(GUIListItemTest, PropertySetsMergeLikeSingleSets)
{
  // Builds a new set for every call, because SetProperties is handed a temporary it may take over.
  const auto setOf = [] {
    CGUIListItem::PropertyMap set;
    set.emplace_back("album_title", CVariant("Arrival"));
    set.emplace_back("album_genre_array", CVariant(std::vector<std::string>{"Pop", "Rock"}));
    return set;
  };
  // Gives the keys in the order the item keeps them and as stored, which is in small letters
  // whatever case they were set in.
  const auto keysOf = [](const CGUIListItem& item) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : item.GetProperties())
      keys.emplace_back(key);
    return keys;
  };

  CGUIListItem fresh;
  fresh.SetProperties(setOf());
  EXPECT_EQ((std::vector<std::string>{"album_title", "album_genre_array"}), keysOf(fresh));
  EXPECT_EQ("Arrival", fresh.GetProperty("ALBUM_TITLE").asString());
  EXPECT_EQ(2u, fresh.GetProperty("album_genre_array").size());

  CGUIListItem filled;
  filled.SetProperty("Artist_Born", "1945");
  filled.SetProperty("Album_Title", "old");
  // "album_title" is already second and keeps that place while its value becomes "Arrival";
  // "album_genre_array" is unknown and goes to the end; "artist_born" isn't in the set and stays
  // untouched.
  filled.SetProperties(setOf());
  EXPECT_EQ((std::vector<std::string>{"artist_born", "album_title", "album_genre_array"}),
            keysOf(filled));
  EXPECT_EQ("Arrival", filled.GetProperty("album_title").asString());
  EXPECT_EQ("1945", filled.GetProperty("artist_born").asString());

  // Merging an empty set changes nothing; it doesn't clear the item.
  filled.SetProperties({});
  EXPECT_EQ(3u, filled.GetProperties().size());
}

// Keys a listing fills from literals are the same keys as set ones: found in
// any case, merged into one entry, copied and archived.
TEST(GUIListItemTest, LiteralKeysAreKeysLikeAnyOther)
{
  CGUIListItem item;
  CGUIListItem::PropertyMap set;
  // A literal name points at its text without copying it, so the text has to outlive every item
  // that holds the key. A string literal lives as long as the program.
  set.emplace_back(CGUIListItem::PropertyName::Literal("album_description"), CVariant("long"));
  item.SetProperties(std::move(set));
  EXPECT_EQ("long", item.GetProperty("Album_Description").asString());

  CGUIListItem other;
  other.SetProperty("ALBUM_DESCRIPTION", "old");
  // The key set at run time and the literal one have to be recognised as the same, or the item
  // would end up with two entries.
  other.AppendProperties(item);
  ASSERT_EQ(1u, other.GetProperties().size());
  EXPECT_EQ("album_description", other.GetProperties()[0].first.View());
  EXPECT_EQ("long", other.GetProperty("album_description").asString());

  CGUIListItem copy;
  copy = item;
  // Clone returns a raw pointer that the caller owns, so it goes straight into a unique_ptr.
  std::unique_ptr<CGUIListItem> clone(item.Clone());
  // The source changes after both copies were made; they must still give the old value, although
  // all three may point at the same key text.
  item.SetProperty("album_description", "changed");
  EXPECT_EQ("long", copy.GetProperty("album_description").asString());
  EXPECT_EQ("long", clone->GetProperty("album_description").asString());

  CMemoryArchiveFile file;
  Store(copy, file);
  CGUIListItem loaded;
  Load(loaded, file);
  EXPECT_EQ("long", loaded.GetProperty("album_description").asString());

  copy.ClearProperty("album_DESCRIPTION");
  EXPECT_TRUE(copy.GetProperties().empty());
}

// A key is kept in place up to 15 characters, in a block beyond and pointed
// at as a literal: every form survives copies, moves and assignments, and
// a key set on an item comes back whole from its copies.
TEST(GUIListItemTest, KeysOfEveryLengthSurviveCopiesAndMoves)
{
  using Name = CGUIListItem::PropertyName;
  // The lengths are 0, 1, 14, 15, 16 and 300, so both sides of the limit of 15 are covered.
  const std::string keys[] = {
      "", "a", "fourteen_chars", "fifteen_chars__", "sixteen_chars___", std::string(300, 'k')};
  for (const std::string& key : keys)
  {
    for (const bool literal : {false, true})
    {
      // In the literal case the name points into the keys array above, which outlives all names
      // made in the loop.
      const Name name = literal ? Name::Literal(key) : Name(key);
      Name copy(name);
      EXPECT_EQ(key, copy.View());
      Name moved(std::move(copy));
      EXPECT_EQ(key, moved.View());
      // Starts with a key long enough for a block, so the assignment has to replace a block by
      // each of the other forms.
      Name assigned(std::string_view("old_key_that_is_long_enough"));
      assigned = moved;
      EXPECT_EQ(key, assigned.View());
      // Assigned to itself through a second reference: a name that released its block before
      // copying would read freed memory here.
      const Name& same = assigned;
      assigned = same;
      EXPECT_EQ(key, assigned.View());
      Name target(std::string_view("x"));
      target = std::move(moved);
      EXPECT_EQ(key, target.View());
      EXPECT_EQ(name, target);
    }
    if (key.empty())
      continue;
    CGUIListItem item;
    // The value is the length of the key, so reading it back also shows that key and value stayed
    // together.
    item.SetProperty(key, CVariant(key.size()));
    CGUIListItem copy;
    copy = item;
    // The source is emptied before the copy is read, so a key that still pointed into the source
    // would be found out.
    item.ClearProperties();
    ASSERT_EQ(1u, copy.GetProperties().size()) << key;
    EXPECT_EQ(key, copy.GetProperties()[0].first.View());
    EXPECT_EQ(key.size(), copy.GetProperty(key).asUnsignedInteger());
  }
}

TEST(GUIListItemTest, CopiesAreIndependent)
{
  CGUIListItem item;
  item.SetLabel("one");
  item.SetLabel2("two");
  item.SetIconImage("icon.png");
  item.SetOverlayImage(CGUIListItem::ICON_OVERLAY_HD);
  item.Select(true);
  item.m_bIsFolder = true;
  item.SetProperty("key", "value");
  item.SetArt("thumb", "t.jpg");
  // "icon" has no art of its own and is reached through "thumb", so reading it from a copy checks
  // that art and fallbacks were both carried over.
  item.SetArtFallback("icon", "thumb");

  std::unique_ptr<CGUIListItem> clone(item.Clone());
  CGUIListItem copy;
  copy = item;
  for (const CGUIListItem* c : {clone.get(), &copy})
  {
    EXPECT_EQ("one", c->GetLabel());
    EXPECT_EQ(L"one", c->GetSortLabel());
    EXPECT_EQ("two", c->GetLabel2());
    EXPECT_EQ("icon.png", c->GetIconImage());
    EXPECT_EQ(CGUIListItem::ICON_OVERLAY_HD, c->GetOverlayIcon());
    EXPECT_TRUE(c->IsSelected());
    EXPECT_TRUE(c->m_bIsFolder);
    EXPECT_EQ("value", c->GetProperty("key").asString());
    EXPECT_EQ("t.jpg", c->GetArt("icon"));
    EXPECT_EQ(nullptr, c->GetLayout());
    EXPECT_EQ(nullptr, c->GetFocusedLayout());
  }
  clone->SetProperty("key", "changed");
  EXPECT_EQ("value", item.GetProperty("key").asString());

  copy = copy; // self-assignment keeps everything
  EXPECT_EQ("one", copy.GetLabel());
}

TEST(GUIListItemTest, ArchiveLayoutStartsWithFolderFlagAndLabels)
{
  CGUIListItem item;
  item.m_bIsFolder = true;
  item.SetLabel("ab");
  CMemoryArchiveFile file;
  Store(item, file);
  // The length is given because the text holds zero bytes, at the first of which a plain literal
  // would end. It adds up to 19: flag and label length 5, "ab" 2, empty second label 4, sort label
  // length 4, and two 16-bit units 4. The sort label's length counts units, not bytes.
  const std::string expected("\x01\x02\x00\x00\x00"
                             "ab"
                             "\x00\x00\x00\x00" // label2
                             "\x02\x00\x00\x00"
                             "a\x00"
                             "b\x00", // sort label as 16-bit units
                             5 + 2 + 4 + 4 + 4);
  // Only the beginning is compared, so fields that follow the labels may change without breaking
  // this test.
  EXPECT_EQ(expected, file.data.substr(0, expected.size()));
}

TEST(GUIListItemTest, ArchiveRoundTripMergesArtWithoutReplacing)
{
  CGUIListItem item;
  item.m_bIsFolder = true;
  item.SetLabel("Label");
  item.SetSortLabel(L"sort \u00e9");
  item.SetLabel2("Second");
  item.SetIconImage("DefaultFolder.png");
  item.Select(true);
  item.SetOverlayImage(CGUIListItem::ICON_OVERLAY_UNWATCHED, true);
  item.SetProperty("Number", 42);
  item.SetProperty("text", "words");
  item.SetArt("thumb", "t.jpg");
  item.SetArt("fanart", "f.jpg");
  item.SetArtFallback("icon", "thumb");
  CMemoryArchiveFile file;
  Store(item, file);

  CGUIListItem loaded;
  // Art the item already has wins over art from the archive: "thumb" stays kept.jpg, while the
  // missing "fanart" is filled in.
  loaded.SetArt("thumb", "kept.jpg");
  Load(loaded, file);
  EXPECT_TRUE(loaded.m_bIsFolder);
  EXPECT_EQ("Label", loaded.GetLabel());
  EXPECT_EQ(L"sort \u00e9", loaded.GetSortLabel());
  EXPECT_EQ("Second", loaded.GetLabel2());
  EXPECT_EQ("DefaultFolder.png", loaded.GetIconImage());
  EXPECT_TRUE(loaded.IsSelected());
  EXPECT_EQ(CGUIListItem::ICON_OVERLAY_WATCHED, loaded.GetOverlayIcon());
  EXPECT_EQ(42, loaded.GetProperty("number").asInteger());
  EXPECT_EQ("words", loaded.GetProperty("text").asString());
  EXPECT_EQ("kept.jpg", loaded.GetArt("thumb"));
  EXPECT_EQ("f.jpg", loaded.GetArt("fanart"));
  // The loaded fallback is followed when asked, so "icon" gives the kept picture and not the t.jpg
  // that was stored.
  EXPECT_EQ("kept.jpg", loaded.GetArt("icon"));
}

TEST(GUIListItemTest, ArchiveOfATruncatedRecordFailsWithoutHanging)
{
  CGUIListItem item;
  item.SetLabel("Label");
  item.SetProperty("a", 1);
  item.SetProperty("b", 2);
  CMemoryArchiveFile file;
  Store(item, file);
  // Ten bytes are cut from the end. The labels stand at the start of the record and are still
  // read, while the archive must report that it ran out of data.
  file.data.resize(file.data.size() - 10);

  CGUIListItem loaded;
  // The archive is opened here and not through Load, which would count the expected failure as an
  // error.
  CArchive ar(&file, CArchive::load);
  loaded.Archive(ar);
  EXPECT_TRUE(ar.HasFailed());
  EXPECT_EQ("Label", loaded.GetLabel());
}

// Icons of every kind read back as set, through copies, changes and the
// archive: skin image names long and short, and paths, which are the item's own.
TEST(GUIListItemTest, IconsReadBackAsSetWhateverTheirKind)
{
  // The Windows path ends in the same file name as a skin image listed above it, so a path must
  // not be taken for the bare name.
  const std::vector<std::string> icons = {
      "",
      "DefaultFile.png",
      "DefaultVideo.png",
      "DefaultFolderBack.png",
      "special://thumbnails/a/b.jpg",
      "C:\\thumbs\\DefaultVideo.png",
      std::string(300, 'x'),
  };
  for (const std::string& icon : icons)
  {
    CGUIListItem item;
    item.SetIconImage(icon);
    EXPECT_EQ(icon, item.GetIconImage());
    CGUIListItem copy;
    // The target holds an icon beforehand, so that copying an item with an empty icon is seen to
    // clear it.
    copy.SetIconImage("DefaultAudio.png");
    copy = item;
    EXPECT_EQ(icon, copy.GetIconImage());
    // Handed on as held: a change only where the icon differs.
    CGUIListItem handed;
    handed.SetIconImage(item.GetSharedIconImage());
    EXPECT_EQ(icon, handed.GetIconImage());
    // Setting an icon on an item without one counts as one change; setting the empty icon over
    // none counts as no change.
    EXPECT_EQ(icon.empty() ? 0U : 1U, handed.GetChangeCount());
    // The same icon arrives from another holder. The texts are equal, so the count must not rise,
    // even where the two keep separate strings.
    handed.SetIconImage(copy.GetSharedIconImage());
    EXPECT_EQ(icon.empty() ? 0U : 1U, handed.GetChangeCount());
    // Changing one item's icon leaves the items that shared it alone.
    item.SetIconImage("DefaultPicture.png");
    EXPECT_EQ(icon, copy.GetIconImage());
    EXPECT_EQ(icon, handed.GetIconImage());
    item.SetIconImage(icon + "2");
    EXPECT_EQ(icon + "2", item.GetIconImage());
    EXPECT_EQ(icon, copy.GetIconImage());
    EXPECT_EQ(icon, handed.GetIconImage());

    CMemoryArchiveFile file;
    Store(copy, file);
    CGUIListItem loaded;
    loaded.SetIconImage("DefaultMusicAlbums.png");
    Load(loaded, file);
    EXPECT_EQ(icon, loaded.GetIconImage());
  }
}

// Every kind of icon over every other, by copy and by setting: a shared
// name, a short one, and paths the item keeps (whose buffer a copy reuses).
TEST(GUIListItemTest, IconsReplaceEachOtherWhateverTheirKinds)
{
  const std::vector<std::string> icons = {"", "a.png", "DefaultVideo.png", "special://a/b.jpg",
                                          "/thumbs/" + std::string(40, 'y') + ".png"};
  for (const std::string& from : icons)
  {
    for (const std::string& to : icons)
    {
      CGUIListItem item;
      item.SetIconImage(from);
      CGUIListItem other;
      other.SetIconImage(to);
      // The source is changed right after the copy: a buffer shared between the two items would
      // alter the copied icon as well.
      item = other;
      other.SetIconImage(from);
      EXPECT_EQ(to, item.GetIconImage()) << from << " -> " << to;
      EXPECT_EQ(from, other.GetIconImage()) << from << " -> " << to;
      item.SetIconImage(from);
      EXPECT_EQ(from, item.GetIconImage()) << from << " -> " << to;
    }
  }
}

// An item without art copied over one with art leaves none, fallbacks
// included; setting no art on an item without any keeps it empty.
TEST(GUIListItemTest, CopyWithoutArtClearsArt)
{
  CGUIListItem item;
  item.SetArt("thumb", "t.jpg");
  item.SetArtFallback("icon", "thumb");
  // A new item is assigned over the filled one, which must drop the entry and the fallback
  // together.
  item = CGUIListItem();
  EXPECT_TRUE(item.GetArt().empty());
  EXPECT_TRUE(item.GetArtFallbacks().empty());
  EXPECT_EQ("", item.GetArt("icon"));

  CGUIListItem bare;
  bare.SetArt(CGUIListItem::ArtMap());
  EXPECT_TRUE(bare.GetArt().empty());
  item.SetArt("poster", "p.jpg");
  bare = item;
  EXPECT_EQ("p.jpg", bare.GetArt("poster"));
}

// An item's set holds one property in place and more in a block: every
// step between the two keeps each key, value and the first-set order,
// through copies and moves of either form.
TEST(GUIListItemTest, PropertySetsKeepOrderAcrossTheirForms)
{
  using Map = CGUIListItem::PropertyMap;
  // Gives entries as "key=value;" in stored order, so one comparison of strings covers keys,
  // values and order.
  const auto keysOf = [](const Map& map) {
    std::string keys;
    for (const auto& [key, value] : map)
      keys += std::string(key.View()) + "=" + value.asString() + ";";
    return keys;
  };
  const auto mapOf = [](int count) {
    Map map;
    for (int i = 0; i < count; ++i)
      map.emplace_back(CGUIListItem::PropertyName("key" + std::to_string(i)),
                       CVariant(std::string(20, static_cast<char>('a' + i))));
    return map;
  };
  // The counts run from no entry over one kept in place to two, three and four in a block.
  for (int count = 0; count <= 4; ++count)
  {
    Map map = mapOf(count);
    const std::string expected = keysOf(map);
    ASSERT_EQ(static_cast<size_t>(count), map.size());

    Map copy(map);
    EXPECT_EQ(expected, keysOf(copy));
    // The target is given 3, 2, 1, 0 and 0 entries for counts 0 to 4, so an empty set goes over a
    // block, one entry over a block, and a block over a single entry or none.
    Map assigned = mapOf(3 - std::min(count, 3));
    assigned = map;
    EXPECT_EQ(expected, keysOf(assigned));
    Map moved(std::move(copy));
    EXPECT_EQ(expected, keysOf(moved));
    // A map moved from is required to be empty, a firmer promise than the "valid but unspecified"
    // state of many library types.
    EXPECT_TRUE(copy.empty());
    Map moveAssigned = mapOf(2);
    moveAssigned = std::move(moved);
    EXPECT_EQ(expected, keysOf(moveAssigned));
    EXPECT_TRUE(moved.empty());
    // A map moved from can be filled again.
    moved.emplace_back(CGUIListItem::PropertyName("again"), CVariant(1));
    EXPECT_EQ("again=1;", keysOf(moved));

    CGUIListItem item;
    item.SetProperties(std::move(map));
    EXPECT_EQ(expected, keysOf(item.GetProperties()));
    if (count > 0)
    {
      // Removes the first entry, so with a count of 2 the set falls back from two entries to one
      // and the remaining ones move up.
      item.ClearProperty("KEY0");
      EXPECT_FALSE(item.HasProperty("key0"));
      EXPECT_EQ(static_cast<size_t>(count - 1), item.GetProperties().size());
    }
    item.SetProperty("last", "z");
    // A new key goes to the end, even after an earlier entry was removed.
    EXPECT_EQ("z", item.GetProperties()[item.GetProperties().size() - 1].second.asString());
    // Starts at 1 because "key0" is gone; the others must still have their own values after moving
    // up.
    for (int i = 1; i < count; ++i)
      EXPECT_EQ(std::string(20, static_cast<char>('a' + i)),
                item.GetProperty("key" + std::to_string(i)).asString());
  }
}
