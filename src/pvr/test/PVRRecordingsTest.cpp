// Recordings as the program lists them: the pvr:// path a record gets, its
// serialised times, the old episode-name convention, the merge by (client,
// back-end id), and the folder tree under pvr://recordings/. The back-end
// side runs in PVRRecordingsWiringTest.
#include "pvr/recordings/PVRRecordings.h"
#include "core/Variant.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/VfsWiring.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using PVR::CPVRRecording;
using PVR::CPVRRecordings;

// 2016-10-28 20:30:00 UTC.
constexpr int32_t Evening = 1477686600;

// The cases name just the fields they need. Designated initialisers must follow the order of
// declaration, so moving a member here breaks the cases that use it.
struct Record
{
  std::string id = "r1";
  std::string title = "Title";
  // -1 stands for no number, whereas 0 can be a real season: season 0 with episode 3 gives s00e03.
  int season = -1;
  int episode = -1;
  int year = 0;
  std::string episodeName{};
  std::string channel{};
  std::string directory{};
  std::string streamURL{};
  bool deleted = false;
  int playCount = 0;
  int32_t start = Evening;
  int duration = 0;
  std::string outline{};
};

// Fills the structure a back-end would hand over and sends it through the same conversion and
// update as real data, so the tests see the derived path, title and episode rather than values set
// by hand.
std::shared_ptr<CPVRRecording> Make(const Record& r, int client = 1)
{
  auto record = std::make_unique<PVR_RECORDING_INFO>();
  // Bounded by the size of the target array: a longer text is cut and still terminated instead of
  // running into the next field.
  std::snprintf(record->strRecordingId, sizeof(record->strRecordingId), "%s", r.id.c_str());
  std::snprintf(record->strTitle, sizeof(record->strTitle), "%s", r.title.c_str());
  std::snprintf(record->strEpisodeName, sizeof(record->strEpisodeName), "%s",
                r.episodeName.c_str());
  std::snprintf(record->strChannelName, sizeof(record->strChannelName), "%s", r.channel.c_str());
  std::snprintf(record->strDirectory, sizeof(record->strDirectory), "%s", r.directory.c_str());
  std::snprintf(record->strStreamURL, sizeof(record->strStreamURL), "%s", r.streamURL.c_str());
  std::snprintf(record->strPlotOutline, sizeof(record->strPlotOutline), "%s", r.outline.c_str());
  record->iSeriesNumber = r.season;
  record->iEpisodeNumber = r.episode;
  record->iYear = r.year;
  record->bIsDeleted = r.deleted;
  record->iPlayCount = r.playCount;
  record->recordingTime = r.start;
  record->iDuration = r.duration;
  // Merged the way the collection does: a fresh object takes the data.
  auto merged = std::make_shared<CPVRRecording>();
  merged->Update(CPVRRecording(*record, client));
  return merged;
}

class PVRRecordingsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    // The episode convention test looks its prefix up in these strings, so they must be loaded
    // before a recording is made.
    CLocalizeStrings::GetApplicationStrings().LoadPoFile(testsupport::ShippedEnglishFile(), true);
  }

  // Gives the labels in listing order, with folders in square brackets, so that one comparison
  // checks content, order and kind together. The check inside is an EXPECT because a fatal
  // assertion cannot be used in a function that returns a value.
  std::vector<std::string> List(CPVRRecordings& recordings, const std::string& path)
  {
    CFileItemList items;
    EXPECT_TRUE(recordings.GetDirectory(path, items)) << path;
    std::vector<std::string> listed;
    for (int i = 0; i < items.Size(); ++i)
      listed.push_back((items.Get(i)->m_bIsFolder ? "[" : "") + items.Get(i)->GetLabel() +
                       (items.Get(i)->m_bIsFolder ? "]" : ""));
    return listed;
  }

  // Collects log output for the whole test, so a refusal can be recognised by its message and not
  // just by its result.
  testsupport::CLogCapture m_log;
};

TEST_F(PVRRecordingsTest, APathCarriesTheRecordingsPartsAndItsTree)
{
  // The common tail of the generated paths: the start time in UTC as date and time, then the
  // extension.
  const std::string when = ", 20161028_203000.pvr";
  // Slashes in the title or channel become spaces, "A/B" to "A B", because a slash would open
  // another folder level; those in the directory are kept. Season 0 with episode 0 and season -1
  // with episode 5 both get no episode mark. A deleted recording loses its directory, and a stream
  // URL replaces the whole path, even for a deleted one.
  struct Case
  {
    Record record;
    std::string path;
  } cases[] = {
      {{.season = 0, .episode = 0}, "pvr://recordings/active/Title, TV" + when},
      {{.season = 0, .episode = 3}, "pvr://recordings/active/Title s00e03, TV" + when},
      {{.season = -1, .episode = 5}, "pvr://recordings/active/Title, TV" + when},
      {{.title = "A/B", .directory = "X/Y"}, "pvr://recordings/active/X/Y/A B, TV" + when},
      {{.season = 1,
        .episode = 2,
        .year = 2015,
        .episodeName = "Pilot",
        .channel = "One/Two",
        .directory = "Movies"},
       "pvr://recordings/active/Movies/Title s01e02 (2015) Pilot, TV (One Two)" + when},
      {{.directory = "Movies", .deleted = true}, "pvr://recordings/deleted/Title, TV" + when},
      {{.streamURL = "/srv/tv/r1.ts", .deleted = true}, "/srv/tv/r1.ts"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.path, Make(c.record)->m_strFileNameAndPath) << c.path;
  // The directory is cleared in the object itself, not just left out of the path, which is what
  // keeps the deleted tree flat.
  EXPECT_EQ("", Make({.directory = "Movies", .deleted = true})->Directory());
  // The result is the name part of the path with its episode mark still attached, not the bare
  // title. A path outside the recordings gives an empty text.
  EXPECT_EQ("Title s00e03",
            CPVRRecording::TitleFromPath("pvr://recordings/active/X/Title s00e03, TV" + when));
  EXPECT_EQ("", CPVRRecording::TitleFromPath("pvr://timers/tv/all"));
}

TEST_F(PVRRecordingsTest, TheEndTimeRunsIntoTheNextDay)
{
  // 23:30 UTC for an hour.
  const auto recording = Make({.start = 1477697400, .duration = 3600});
  CVariant value(CVariant::VariantTypeObject);
  recording->Serialize(value);
  EXPECT_EQ("2016-10-28 23:30:00", value["starttime"].asString());
  // Start plus duration: 23:30 and 3600 seconds make 00:30, and the date has to move on with it.
  EXPECT_EQ("2016-10-29 00:30:00", value["endtime"].asString());
  EXPECT_EQ(3600, value["runtime"].asInteger());
  // No art was set, yet the member is an object and not null, so a reader can treat it the same
  // way in both cases.
  EXPECT_EQ(CVariant::VariantTypeObject, value["art"].type());
}

TEST_F(PVRRecordingsTest, TheOldEpisodeConventionTakesTitleAndEpisodeApart)
{
  // Taken from the loaded strings rather than spelled out, so the test follows the text that the
  // parser compares with.
  const std::string prefix = CLocalizeStrings::GetApplicationStrings().Get(20364);
  std::string upper = prefix;
  // The upper-case copy shows that the prefix is matched without regard to case. The cast to
  // unsigned char is needed because toupper is undefined for negative values other than EOF.
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // With the prefix, the text after the second dash becomes the episode and the last folder the
  // title: "Shows/Drama" gives "Drama". With no folder the title ends up empty, and the given
  // "Title" is not kept. Without the prefix nothing is taken apart, even though a folder is set.
  struct Case
  {
    std::string outline;
    std::string directory;
    std::string title;
    std::string episode;
  } cases[] = {
      {prefix + " - 3 - The Return", "Shows/Drama", "Drama", "The Return"},
      {upper + " - 3 - The Return", "Drama", "Drama", "The Return"},
      {prefix + " - 3 - The Return", "", "", "The Return"},
      {"Just a plot", "Shows", "Title", ""},
  };
  for (const Case& c : cases)
  {
    const auto recording = Make({.directory = c.directory, .outline = c.outline});
    EXPECT_EQ(c.title, recording->m_strTitle) << c.outline;
    // The episode text is read back through this getter, whatever its name suggests.
    EXPECT_EQ(c.episode, recording->GetShowTitle()) << c.outline;
    // The outline is only read for the parts; it must come through unchanged.
    EXPECT_EQ(c.outline, recording->m_strPlotOutline);
  }
}

TEST_F(PVRRecordingsTest, TheTreeGroupsFoldersAndMarksWhatWasWatched)
{
  CPVRRecordings recordings;
  int n = 0;
  // Recordings are merged by client and id, and the default id is the same for all, so without a
  // number of its own each new one would overwrite the one before.
  const auto add = [&](Record r) {
    r.id = "r" + std::to_string(++n);
    recordings.AddOrUpdate(Make(r));
  };
  add({.title = "Drama one", .directory = "/Series/Drama/", .playCount = 1});
  // An hour later than the first and never played: this one decides both the date and the overlay
  // of the folder checked below.
  add({.title = "Drama two", .directory = "/Series/Drama/", .start = Evening + 3600});
  add({.title = "B one", .directory = "A/B"});
  add({.title = "C one", .directory = "A/B/C"});
  add({.title = "Loose"});
  add({.title = "Binned", .directory = "A", .deleted = true});

  // A folder appears once however many recordings lie beneath it, and only its first level shows:
  // "A/B" and "A/B/C" both end up in [A]. Extra slashes around a directory make no empty level.
  EXPECT_EQ((std::vector<std::string>{"[Series]", "[A]", "Loose"}),
            List(recordings, "pvr://recordings/active/"));
  // A path that names neither active nor deleted lists the active recordings.
  EXPECT_EQ(List(recordings, "pvr://recordings/active/"), List(recordings, "pvr://recordings/"));
  EXPECT_EQ((std::vector<std::string>{"[Drama]"}),
            List(recordings, "pvr://recordings/active/Series/"));
  EXPECT_EQ((std::vector<std::string>{"Drama one", "Drama two"}),
            List(recordings, "pvr://recordings/active/Series/Drama/"));
  // "Binned" also has the directory "A", but being deleted it stays out of this listing and
  // appears at the root of the deleted tree instead.
  EXPECT_EQ((std::vector<std::string>{"[B]"}), List(recordings, "pvr://recordings/active/A/"));
  EXPECT_EQ((std::vector<std::string>{"Binned"}), List(recordings, "pvr://recordings/deleted/"));

  CFileItemList series;
  ASSERT_TRUE(recordings.GetDirectory("pvr://recordings/active/Series/", series));
  const auto drama = series.Get(0);
  EXPECT_EQ("pvr://recordings/active/Series/Drama/", drama->GetPath());
  // One unplayed recording is enough to mark the folder unwatched, although the other has been
  // played.
  EXPECT_EQ(CGUIListItem::ICON_OVERLAY_UNWATCHED, drama->GetOverlayIcon());
  // The folder takes the date of its latest recording, 21:30 UTC. The expected value goes through
  // the same conversion to local time, so the test holds in any time zone.
  EXPECT_EQ(PVR::LocalFromUtc(PVR::UtcFromUnix(Evening + 3600)), drama->m_dateTime);
  CFileItemList a;
  ASSERT_TRUE(recordings.GetDirectory("pvr://recordings/active/A/", a));
  EXPECT_EQ("pvr://recordings/active/A/B/", a.Get(0)->GetPath());

  recordings.SetFolderGrouping(false);
  // Without grouping the whole active tree comes as one flat list: six were added, one of them
  // deleted.
  EXPECT_EQ(5u, List(recordings, "pvr://recordings/active/").size());

  CFileItemList timers;
  // A path that belongs to the timers is refused, and the list passed in stays empty.
  EXPECT_FALSE(recordings.GetDirectory("pvr://timers/tv/all/", timers));
  EXPECT_EQ(0, timers.Size());
  EXPECT_TRUE(recordings.AnyDeletedRecordings());
  // Deleted recordings are not part of this count, hence five of the six.
  EXPECT_EQ(5, recordings.Count());
}

TEST_F(PVRRecordingsTest, OneKeyIsOneObjectEvenForAnEmptyId)
{
  CPVRRecordings recordings;
  // An empty id is a key like any other. The second call updates the object of the first, while
  // the third has another client and so makes an object of its own.
  recordings.AddOrUpdate(Make({.id = "", .title = "First"}));
  recordings.AddOrUpdate(Make({.id = "", .title = "Second"}));
  recordings.AddOrUpdate(Make({.id = "", .title = "Other client"}, 2));
  const auto recording = recordings.FindRecording(1, "");
  ASSERT_NE(nullptr, recording);
  EXPECT_EQ("Second", recording->m_strTitle);
  // The collection id belongs to the object and survives the update: client 1 keeps 1, and client
  // 2 gets 2, not 3.
  EXPECT_EQ(1, recording->CollectionId());
  EXPECT_EQ(2, recordings.FindRecording(2, "")->CollectionId());

  const auto byPath = recordings.GetByPath(recording->m_strFileNameAndPath);
  // Compares pointers: the item must share the object held by the collection, not a copy that
  // would miss later updates.
  EXPECT_EQ(recording, byPath->GetPVRRecordingInfoTag());
  // The right name in the wrong tree finds nothing. The result is still an item that can be asked,
  // only without a recording tag.
  EXPECT_FALSE(recordings.GetByPath("pvr://recordings/deleted/Second, TV, 20161028_203000.pvr")
                   ->HasPVRRecordingInfoTag());
  // Refused before any back-end is asked.
  EXPECT_FALSE(recordings.RenameRecording(*byPath, ""));
  // An item without a recording has nothing to delete; the call fails and leaves a message in the
  // log.
  EXPECT_FALSE(recordings.DeleteRecording(CFileItem()));
  EXPECT_TRUE(m_log.Has("cannot delete file: no valid recording tag"));
}

// Negative positions are refused on both ways in, from the back-end record and through the setter,
// and leave the resume point unset.
TEST_F(PVRRecordingsTest, ANegativeLastPositionIsNoResumePoint)
{
  auto record = std::make_unique<PVR_RECORDING_INFO>();
  record->iDuration = 600;
  record->iLastPlayedPosition = -1;
  CPVRRecording recording(*record, 1);
  EXPECT_FALSE(recording.GetResumePoint().IsSet());
  EXPECT_FALSE(recording.SetLastPlayedPosition(-5));
  EXPECT_FALSE(recording.GetResumePoint().IsSet());
  EXPECT_TRUE(recording.SetLastPlayedPosition(8));
  EXPECT_EQ(8.0, recording.GetResumePoint().timeInSeconds);
  // The total comes from the recording's duration of 600 seconds, as the setter is given the
  // position alone.
  EXPECT_EQ(600.0, recording.GetResumePoint().totalTimeInSeconds);
}

} // namespace
