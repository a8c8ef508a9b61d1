// The radio-data tag: how it cleans, bounds and lists the texts from the
// air, tells the GUI of new list entries, and stays whole while the decoder
// writes and the GUI reads.
#include "pvr/channels/PVRRadioRDSInfoTag.h"

#include "core/Archive.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "testsupport/MemoryArchiveFile.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace
{

using PVR::CPVRRadioRDSInfoTag;

// The hook installed here outlives a single test, so set-up and tear-down must stay a pair: the
// callback holds a pointer to the fixture, which is gone once the test ends.
class PVRRadioRDSInfoTagTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CServiceStore<RadioDataServices>::Update(
        [this](RadioDataServices& radio) { radio.notifyRadioDataChanged = [this] { ++m_notes; }; });
  }
  void TearDown() override
  {
    // An empty callable rather than a null one: code that still calls the hook after the test
    // finds something to call, and nothing refers to the destroyed counter.
    CServiceStore<RadioDataServices>::Update(
        [](RadioDataServices& radio) { radio.notifyRadioDataChanged = [] {}; });
  }

  std::shared_ptr<CPVRRadioRDSInfoTag> m_tag = CPVRRadioRDSInfoTag::CreateDefaultTag();
  // Atomic because the last test changes the tag from a second thread, and the hook may be called
  // from there.
  std::atomic<int> m_notes{0};
};

TEST_F(PVRRadioRDSInfoTagTest, ListsKeepTenEntriesInTheirOrderAndTellTheGuiOfEachNewOne)
{
  // The repeated text is dropped without a second notification: one line in the list, one note
  // counted.
  m_tag->SetInfoNews("a");
  m_tag->SetInfoNews("a");
  EXPECT_EQ("a\n", m_tag->GetInfoNews());
  EXPECT_EQ(1, m_notes);
  m_tag->SetInfoNews("b");
  // The two kinds grow at opposite ends. After "a" then "b", news reads "a\nb\n" with the newest
  // last, and sport reads "b\na\n" with the newest first.
  m_tag->SetInfoSport("a");
  m_tag->SetInfoSport("b");
  EXPECT_EQ("a\nb\n", m_tag->GetInfoNews());
  EXPECT_EQ("b\na\n", m_tag->GetInfoSport());

  // The eleventh entry drops the oldest: first of the news, last of the rest.
  for (int i = 2; i < 11; ++i)
  {
    m_tag->SetInfoNews("n" + std::to_string(i));
    m_tag->SetInfoSport("s" + std::to_string(i));
  }
  const std::string news = m_tag->GetInfoNews();
  const std::string sport = m_tag->GetInfoSport();
  // Position 0 means the list starts with this text. "a" went in first and is gone, so news now
  // begins at "b".
  EXPECT_EQ(0u, news.find("b\nn2\n")) << news;
  // "n10\n" is four characters long, so a match at size minus four means that the newest entry
  // ends the list.
  EXPECT_EQ(news.size() - 4, news.rfind("n10\n")) << news;
  EXPECT_EQ(0u, sport.find("s10\ns9\n")) << sport;
  EXPECT_EQ(sport.size() - 2, sport.rfind("b\n")) << sport;
  // The other sport entries end in "b" or a digit, so a match here could only be the dropped "a".
  EXPECT_EQ(std::string::npos, sport.find("a\n")) << sport;
  // Each entry carries one line break, so counting the breaks counts the entries.
  EXPECT_EQ(10, std::count(news.begin(), news.end(), '\n'));

  // A list of its own per kind; nothing crosses over.
  m_tag->SetInfoCinema("film");
  m_tag->SetEditorialStaff("desk");
  EXPECT_EQ("film\n", m_tag->GetInfoCinema());
  EXPECT_EQ("desk\n", m_tag->GetEditorialStaff());
  EXPECT_EQ("", m_tag->GetInfoWeather());
}

TEST_F(PVRRadioRDSInfoTagTest, TextsAreCleanedBoundedAndConvertedWhereTheFieldAsks)
{
  // Setter and getter are held as callables that take the tag as first argument, so one loop can
  // drive fields with different member functions.
  struct Case
  {
    std::function<void(CPVRRadioRDSInfoTag&, const std::string&)> set;
    std::function<std::string(const CPVRRadioRDSInfoTag&)> get;
    std::string given;
    std::string stored;
  };
  // A lone 0xe9 byte is not valid UTF-8. The title keeps it as given, while the band converts it
  // to the two bytes below.
  const std::string latin1 = "Caf\xe9";
  const std::string utf8 = "Caf\xc3\xa9"; // python3: b"Caf\xe9".decode("latin-1")
  // The limit counts characters, not bytes. The album text has 63 + 2 characters in 67 bytes; 64
  // characters remain, which take 65 bytes because the last one needs two.
  const Case cases[] = {
      {&CPVRRadioRDSInfoTag::SetTitle, &CPVRRadioRDSInfoTag::GetTitle, "  Song \r\n", "Song"},
      {&CPVRRadioRDSInfoTag::SetTitle, &CPVRRadioRDSInfoTag::GetTitle, " \n\r ", ""},
      {&CPVRRadioRDSInfoTag::SetTitle, &CPVRRadioRDSInfoTag::GetTitle, latin1, latin1},
      {&CPVRRadioRDSInfoTag::SetBand, &CPVRRadioRDSInfoTag::GetBand, latin1, utf8},
      {&CPVRRadioRDSInfoTag::SetProgStation, &CPVRRadioRDSInfoTag::GetProgStation, "\tRadio One ",
       "Radio One"},
      // The style comes from the decoder's own table, untouched.
      {&CPVRRadioRDSInfoTag::SetRadioStyle, &CPVRRadioRDSInfoTag::GetRadioStyle, " pop ", " pop "},
      // Texts from the air stop at the RadioText length, never inside a character.
      {&CPVRRadioRDSInfoTag::SetArtist, &CPVRRadioRDSInfoTag::GetArtist, std::string(200, 'x'),
       std::string(64, 'x')},
      {&CPVRRadioRDSInfoTag::SetAlbum, &CPVRRadioRDSInfoTag::GetAlbum,
       std::string(63, 'x') + "\xc3\xa9\xc3\xa9", std::string(63, 'x') + "\xc3\xa9"},
  };
  for (const Case& c : cases)
  {
    // Several rows use the title, so each row gets a new tag and no value carries over from the
    // row before.
    CPVRRadioRDSInfoTag tag;
    c.set(tag, c.given);
    EXPECT_EQ(c.stored, c.get(tag)) << c.given;
  }
  // A text of nothing but white space is still listed: it is trimmed to nothing and leaves an
  // entry made of its line break alone.
  m_tag->SetInfoOther(" \r\n");
  EXPECT_EQ("\n", m_tag->GetInfoOther());
  // The line break comes on top of the limit, so the stored list is 65 characters long.
  m_tag->SetInfoLottery(std::string(100, 'y'));
  EXPECT_EQ(std::string(64, 'y') + "\n", m_tag->GetInfoLottery());
}

TEST_F(PVRRadioRDSInfoTagTest, SerialisesArchivesAndKeepsTheDecodersFieldsByKey)
{
  CVariant fresh;
  m_tag->Serialize(fresh);
  const std::string json = CJsonWriter::Write(fresh, true);
  EXPECT_EQ("unknown", fresh["strRadioStyle"].asString()) << json;
  EXPECT_EQ(0, fresh["iAlbumTracknumber"].asInteger());
  // The value 0 alone would not tell a real integer from another type that converts to 0, so the
  // type is checked too.
  EXPECT_EQ(CVariant::VariantTypeInteger, fresh["iAlbumTracknumber"].type()) << json;
  // A field added to or removed from the serialised form changes this count. Of the 21 members, 19
  // must be empty strings on a new tag.
  EXPECT_EQ(21u, fresh.size()) << json;
  for (auto it = fresh.memberBegin(); it != fresh.memberEnd(); ++it)
  {
    if (it->first != "strRadioStyle" && it->first != "iAlbumTracknumber")
    {
      EXPECT_EQ("", it->second.asString()) << it->first;
    }
  }

  // The decoder's path: fields by their keys, the song reset keeping the rest.
  m_tag->SetField("strTitle", " Title ");
  m_tag->SetField("strProgStation", "Station");
  m_tag->SetField("strRadioStyle", "news");
  m_tag->SetAlbumTrackNumber(4);
  m_tag->AddLine(IRadioRDSInfoTag::InfoList::Sport, "goal");
  EXPECT_EQ("Title", m_tag->GetField("strTitle"));
  EXPECT_EQ("goal\n", m_tag->GetInfoSport());

  testsupport::CMemoryArchiveFile file;
  {
    CArchive ar(&file, CArchive::store);
    m_tag->Archive(ar);
    // Flushed before the check, so that a failure while writing out buffered data is noticed as
    // well.
    ar.FlushBuffer();
    ASSERT_FALSE(ar.HasFailed());
  }
  CPVRRadioRDSInfoTag loaded;
  {
    CArchive ar(&file, CArchive::load);
    loaded.Archive(ar);
    ASSERT_FALSE(ar.HasFailed());
  }
  CVariant before, after;
  m_tag->Serialize(before);
  loaded.Serialize(after);
  // Comparing the serialised forms covers the serialised fields at once. The track number 4 below
  // shows that the match is not just between two tags at their defaults.
  EXPECT_EQ(before, after);
  EXPECT_EQ(4, loaded.GetAlbumTrackNumber());
  EXPECT_EQ("", loaded.GetInfoSport()); // lists are never archived

  m_tag->ResetSongInformation();
  EXPECT_EQ("", m_tag->GetTitle());
  EXPECT_EQ(0, m_tag->GetAlbumTrackNumber());
  EXPECT_EQ("Station", m_tag->GetProgStation());
  EXPECT_EQ("goal\n", m_tag->GetInfoSport());
}

// The decoder writes on its own thread while the GUI reads: a reader only
// ever sees whole texts.
TEST_F(PVRRadioRDSInfoTagTest, ReadersSeeWholeTextsWhileTheDecoderWrites)
{
  // The two texts differ in letter and length, so a mixture of them equals neither. Both are below
  // 64 characters and are therefore stored uncut.
  const std::string a(40, 'a');
  const std::string b(60, 'b');
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 100000; ++i)
    {
      m_tag->SetTitle(i % 2 ? a : b);
      // Neighbouring values differ, so no entry is dropped as a repeat and the list stays at its
      // limit once ten are in.
      m_tag->SetInfoNews(std::to_string(i % 50));
    }
    done = true;
  });
  int reads = 0;
  while (!done)
  {
    const std::string title = m_tag->GetTitle();
    // Empty is allowed because the first read may come before the first write.
    ASSERT_TRUE(title.empty() || title == a || title == b) << title;
    const std::string news = m_tag->GetInfoNews();
    ASSERT_TRUE(news.empty() || news.back() == '\n');
    ++reads;
  }
  // Joined before the last look at the list, so that the count below is taken after the final
  // write.
  writer.join();
  EXPECT_GT(reads, 0);
  const std::string news = m_tag->GetInfoNews();
  EXPECT_EQ(10, std::count(news.begin(), news.end(), '\n'));
}

} // namespace
