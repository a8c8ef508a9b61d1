// The media filter: the paths it refuses, and the stored forms of its range
// rules read back into the sliders' units.

#include "dialogs/library/LibraryDialogsServices.h"
#include "dialogs/library/test/LibraryDialogsFixture.h"
#include "items/DbUrl.h"
#include "playlists/smart/SmartPlayList.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using librarytest::LibraryDialogsTest;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class MediaFilterTest : public LibraryDialogsTest
{};

TEST_F(MediaFilterTest, PathsOutsideTheLibrariesAreRefusedWithAWarning)
{
  struct Case
  {
    std::string path;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"", "CGUIDialogMediaFilter::SetPath(): invalid path or filter"},
      {"/media/films/", "CGUIDialogMediaFilter::SetPath(/media/films/): invalid path (neither "
                        "videodb:// nor musicdb://)"},
      {"VIDEODB://movies/titles/", "(neither videodb:// nor musicdb://)"},
      // The music library is not there to parse its URLs.
      {"musicdb://artists/",
       "CGUIDialogMediaFilter::SetPath(musicdb://artists/): invalid media type"},
  };
  for (const Case& c : cases)
  {
    CSmartPlaylist filter;
    // A marker, not a real playlist type: if a refused path still wrote to the caller's filter,
    // the check at the end of the loop would notice.
    filter.SetType("unchanged");
    CGUIDialogMediaFilter::ShowAndEditFilter(c.path, filter);
    EXPECT_FALSE(
        CGUIWindowManager::GetInstance().GetWindow(WindowDialogMediaFilter)->IsDialogRunning())
        << c.path;
    EXPECT_NE(std::string::npos, m_log.Text().find(c.warning)) << c.path << "\n" << m_log.Text();
    EXPECT_EQ("unchanged", filter.GetType()) << c.path;
  }
}

TEST_F(MediaFilterTest, RangeBoundsReadBackTheFormsTheyAreStoredIn)
{
  struct Case
  {
    int value;
    std::string format;
    std::string stored;
  };
  // Times are seconds written as minutes and seconds: 300 / 60 gives 05:00. Dates are seconds
  // since 1970 at midnight UTC: 1262304000 / 86400 is day 14610, which is 2010-01-01, and 364 days
  // later comes 2010-12-31. Each pair is checked in both directions.
  const std::vector<Case> cases = {
      {60, "time", "01:00"},
      {300, "time", "05:00"},
      {0, "date", "1970-01-01"},
      {1262304000, "date", "2010-01-01"},
      {1293753600, "date", "2010-12-31"},
      {1984, "integer", "1984"},
      {-3, "integer", "-3"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.stored, CGUIDialogMediaFilter::WriteBound(c.value, c.format)) << c.value;
    EXPECT_EQ(c.value, CGUIDialogMediaFilter::ReadBound(c.stored, c.format)) << c.stored;
  }
  // A text that is not of the row's form reads as a plain integer.
  EXPECT_EQ(0, CGUIDialogMediaFilter::ReadBound("soon", "date"));
  // Without a colon the text is not a time, so it stays 42 and is not taken as 42 minutes.
  EXPECT_EQ(42, CGUIDialogMediaFilter::ReadBound("42", "time"));
}

TEST_F(MediaFilterTest, VideoListingsGetAFreshVideoUrl)
{
  const std::unique_ptr<CDbUrl> url = GetServices<LibraryDialogsServices>()->createVideoDbUrl();
  ASSERT_NE(nullptr, url);
  // Nothing has been parsed into the URL yet, so it is not valid and has no text.
  EXPECT_FALSE(url->IsValid());
  EXPECT_EQ("", url->ToString());
}

} // namespace
