/*
 * Builds small playlists, changes them and compares the result as text. ListOf fills a list
 * through Item, and Describe writes each entry as path and order, so one string pins both the
 * positions and the stored orders. The announcement test registers a CRecordingAnnouncer before it
 * builds a list, then compares the collected lines in sequence. The size test also needs files on
 * disk and a captured log.
 */
#include "playlists/PlayList.h"
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using PLAYLIST::CPlayList;

namespace
{

std::shared_ptr<CFileItem> Item(const std::string& path)
{
  // The one-argument constructor sets the label, not the path, so the path is set separately and
  // both hold the same text.
  auto item = std::make_shared<CFileItem>(path);
  item->SetPath(path);
  return item;
}

// With the default id a list announces nothing; with PlaylistMusic or PlaylistVideo the adds made
// here are announced too.
CPlayList ListOf(const std::vector<std::string>& paths, int id = PLAYLIST::PlaylistNone)
{
  CPlayList list(id);
  for (const std::string& path : paths)
    list.Add(Item(path));
  return list;
}

// "path:order" per entry, in play order.
std::string Describe(const CPlayList& list)
{
  std::string text;
  for (int i = 0; i < list.size(); ++i)
    text += (i ? " " : "") + list[i]->GetPath() + ":" + std::to_string(list[i]->m_playlistOrder);
  return text;
}

class CRecordingAnnouncer : public ANNOUNCEMENT::IAnnouncer
{
public:
  // The manager gets the bare this pointer, so the destructor has to withdraw it before the object
  // goes away.
  CRecordingAnnouncer() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CRecordingAnnouncer() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    if (flag != ANNOUNCEMENT::Playlist || sender != "vrin")
      return;
    std::string line = message + " " + std::to_string(data["playlistid"].asInteger());
    // OnClear carries no position and is recorded as "OnClear 0", while an add at index 1 becomes
    // "OnAdd 0@1".
    if (data.isMember("position"))
      line += "@" + std::to_string(data["position"].asInteger());
    m_lines.push_back(line);
  }
  std::vector<std::string> m_lines;
};

TEST(PlayListTest, ChangesKeepOrdersAndCounts)
{
  struct Case
  {
    const char* name;
    void (*change)(CPlayList&);
    const char* expected;
  };
  const Case cases[] = {
      {"append", [](CPlayList& l) { l.Add(Item("d"), -1, -1); }, "a:0 b:1 c:2 d:3"},
      {"insert shifts the later orders", [](CPlayList& l) { l.Add(Item("d"), 1, 1); },
       "a:0 d:1 b:2 c:3"},
      {"insert of a list",
       [](CPlayList& l) {
         l.Insert(ListOf({"x", "y"}), 1);
       },
       "a:0 x:1 y:2 b:3 c:4"},
      {"insert beyond the end appends", [](CPlayList& l) { l.Insert(ListOf({"x"}), 9); },
       "a:0 b:1 c:2 x:3"},
      {"remove closes the gap", [](CPlayList& l) { l.Remove(1); }, "a:0 c:1"},
      {"remove out of range", [](CPlayList& l) { l.Remove(7); }, "a:0 b:1 c:2"},
      {"swap unshuffled moves the orders", [](CPlayList& l) { EXPECT_TRUE(l.Swap(0, 2)); },
       "c:0 b:1 a:2"},
      {"swap out of range", [](CPlayList& l) { EXPECT_FALSE(l.Swap(0, 3)); }, "a:0 b:1 c:2"},
      {"swap shuffled keeps the orders",
       [](CPlayList& l) {
         // Unshuffle clears the flag and restores the sequence by order, so the checks below start
         // from a b c with the flag off.
         l.Shuffle(0);
         l.Unshuffle();
         l.Shuffle(5); // beyond the end: the flag stays off
         EXPECT_FALSE(l.IsShuffled());
         l.Shuffle(3);
         EXPECT_FALSE(l.IsShuffled());
         l.Shuffle(2); // the last entry alone: nothing moves, the flag is set
         // With the flag set only the positions change, giving c:2 b:1 a:0, and Unshuffle sorts
         // that back to a:0 b:1 c:2. Without the flag the orders would be exchanged as well and
         // the swap would stay, as in the next case.
         EXPECT_TRUE(l.Swap(0, 2));
         l.Unshuffle();
       },
       "a:0 b:1 c:2"},
      {"swap unshuffled survives unshuffle",
       [](CPlayList& l) {
         l.Swap(0, 2);
         l.Unshuffle();
       },
       "c:0 b:1 a:2"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CPlayList list = ListOf({"a", "b", "c"});
    c.change(list);
    EXPECT_EQ(Describe(list), c.expected);
  }
}

TEST(PlayListTest, ShuffleAndPlayableCount)
{
  CPlayList empty;
  // Start 0 sets the flag even with no entries, although a start equal to the size is refused for
  // a filled list.
  empty.Shuffle(0);
  EXPECT_TRUE(empty.IsShuffled());
  EXPECT_EQ(empty.GetPlayable(), -1);

  CPlayList list = ListOf({"0", "1", "2", "3", "4"});
  list.Shuffle(5);
  EXPECT_FALSE(list.IsShuffled());
  list.Shuffle(0);
  EXPECT_TRUE(list.IsShuffled());
  list.Unshuffle();
  EXPECT_EQ(Describe(list), "0:0 1:1 2:2 3:3 4:4");

  EXPECT_EQ(list.GetPlayable(), 5);
  // The second mark on the same entry is not counted again and index 9 is ignored, so five
  // playable entries drop to four.
  list.MarkUnplayable(1);
  list.MarkUnplayable(1);
  list.MarkUnplayable(9);
  EXPECT_EQ(list.GetPlayable(), 4);

  // Added again, the failed entry counts as playable.
  CPlayList other;
  // The entry is shared, not copied, so adding it to other also resets the properties seen through
  // list.
  other.Add(list[1]);
  EXPECT_EQ(other.GetPlayable(), 1);
  EXPECT_FALSE(list[1]->GetProperty("unplayable").asBoolean());
  EXPECT_TRUE(list[1]->GetProperty("IsPlayable").asBoolean());
  EXPECT_EQ(list[9], nullptr);

  list.Clear();
  EXPECT_EQ(list.GetPlayable(), -1);
  EXPECT_EQ(list.FindByOrder(0), -1);
}

TEST(PlayListTest, RemoveByPathAndDiscItems)
{
  CPlayList list = ListOf({"a", "x", "x", "b", "cdda://local/1.cdda"});
  // The orders shift down once, past the last entry removed.
  list.Remove("x");
  EXPECT_EQ(Describe(list), "a:0 b:2 cdda://local/1.cdda:3");
  EXPECT_EQ(list.RemoveDiscItems(), 1);
  EXPECT_EQ(Describe(list), "a:0 b:2");
}

TEST(PlayListTest, ItemListsAndUpdatesShareTheEntries)
{
  CFileItemList items;
  items.Add(Item("x"));
  items.Add(Item("y"));
  CPlayList list = ListOf({"a", "b"});
  list.Insert(items, 1);
  EXPECT_EQ(Describe(list), "a:0 x:1 y:2 b:3");
  EXPECT_EQ(list[1], items[0]);

  CFileItem changed("New label");
  changed.SetPath("y");
  changed.m_startOffset = 75;
  // The entry is found by its path, y. It takes the new label and start offset but keeps its own
  // order, 2; the null update changes nothing.
  list.UpdateItem(&changed);
  list.UpdateItem(nullptr);
  EXPECT_EQ(list[2]->GetLabel(), "New label");
  EXPECT_EQ(list[2]->GetPath(), "y");
  EXPECT_EQ(list[2]->m_startOffset, 75);
  EXPECT_EQ(list[2]->m_playlistOrder, 2);
  EXPECT_EQ(list[1]->GetLabel(), "x");
}

TEST(PlayListTest, AnnouncesWhatChanged)
{
  // Registered before the first list, because ListOf already causes an announcement for each path.
  CRecordingAnnouncer announcer;
  CPlayList music = ListOf({"a", "b"}, PLAYLIST::PlaylistMusic);
  music.Add(Item("c"), 0, 0);
  music.Remove(7);
  music.Remove(1);
  CPlayList twice = ListOf({"x", "x"}, PLAYLIST::PlaylistVideo);
  // The second x slides to index 0 once the first is gone, so both removals report position 0.
  twice.Remove("x");
  twice.Clear(); // nothing left: no announcement
  music.Clear();

  CPlayList silent = ListOf({"a", "b"});
  silent.Remove(0);
  silent.Clear();

  const std::vector<std::string> expected = {"OnAdd 0@0",    "OnAdd 0@1",    "OnAdd 0@0",
                                             "OnRemove 0@1", "OnAdd 1@0",    "OnAdd 1@1",
                                             "OnRemove 1@0", "OnRemove 1@0", "OnClear 0"};
  EXPECT_EQ(announcer.m_lines, expected);
}

TEST(PlayListTest, LoadRefusesFilesOverOneMebibyte)
{
  testsupport::WireVfs();
  testsupport::CTempFolder folder;
  testsupport::CLogCapture log;
  const std::string exact = folder.Folder() + "exact.ram";
  const std::string over = folder.Folder() + "over.ram";
  const std::string url = "rtsp://example.com/a\n";
  // The url takes 21 characters and x fills the rest, so exact reaches MaxFileSize and over
  // exceeds it by one.
  testsupport::WriteFile(exact, url + std::string(CPlayList::MaxFileSize - url.size(), 'x'));
  testsupport::WriteFile(over, url + std::string(CPlayList::MaxFileSize + 1 - url.size(), 'x'));

  std::unique_ptr<CPlayList> list(PLAYLIST::CPlaylistLoaderFactory::Create(exact));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->Load(exact));
  EXPECT_EQ(list->size(), 1);
  EXPECT_FALSE(log.Has("larger than 1 MB"));
  // The list still holds the entry from exact; a refused load empties it rather than keeping the
  // old content.
  EXPECT_FALSE(list->Load(over));
  EXPECT_EQ(list->size(), 0);
  EXPECT_TRUE(log.Has("PLAYLIST::CPlayList::Load - File is larger than 1 MB"));
}

} // namespace
