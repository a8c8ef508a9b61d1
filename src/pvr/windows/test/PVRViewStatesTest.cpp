// The live-TV view states as the factory hands them out after the program's
// wiring: the sorts of each window, the default of a fresh profile, the
// article attribute, the parent entry, and the rows they leave in the
// view-mode database.
#include "database/DatabaseManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItemList.h"
#include "pvr/windows/test/PVRWindowsFixture.h"
#include "settings/Settings.h"
#include "testsupport/ToolRunner.h"
#include "windows/GUIViewState.h"
#include "windows/ViewState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Gives the tests access to the protected list of sorts of any view state, without that state
// being a CPeek.
class CPeek : public CGUIViewState
{
public:
  static std::vector<std::string> Methods(const CGUIViewState& state)
  {
    std::vector<std::string> methods;
    // The member pointer is named through CPeek, which the access rules allow, but its type
    // belongs to the base class. It can therefore be applied to any CGUIViewState without a cast.
    for (const ViewSortEntry& entry : state.*(&CPeek::m_sortMethods))
    {
      const SortDescription& sort = entry.sortDescription;
      const CItemLabelMasks& m = entry.labelMasks;
      // Flattens an entry into one line, so a mismatch prints readably: sort, button label, the
      // two file masks, the two folder masks, then attributes after "a" and order after "o". An
      // example is "2 552 %L|%J|%L|%J a0 o2".
      methods.push_back(std::to_string(sort.sortBy) + " " + std::to_string(entry.buttonLabel) +
                        " " + m.m_strLabelFile + "|" + m.m_strLabel2File + "|" +
                        m.m_strLabelFolder + "|" + m.m_strLabel2Folder + " a" +
                        std::to_string(sort.sortAttributes) + " o" +
                        std::to_string(sort.sortOrder));
    }
    return methods;
  }
};

using Methods = std::vector<std::string>;

class PVRViewStatesTest : public pvrwindowstest::WiredWindowsTest
{
protected:
  void SetUp() override
  {
    WiredWindowsTest::SetUp();
    if (HasFatalFailure())
      return;
    // The directory has to exist before the databases are initialised, since their files are
    // created in it. The ASSERT after that stops a test early if the view-mode database cannot be
    // opened.
    std::filesystem::create_directories(Path("master/Database"));
    CDatabaseManager::GetInstance().Initialize(false);
    ASSERT_TRUE(CDatabaseManager::GetInstance().CanOpen("ViewModes"));
  }
  void TearDown() override
  {
    // The states go first, while their listings, the databases and the settings still exist.
    m_states.clear();
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  // The state keeps a reference to its listing, which lives in the test.
  CGUIViewState* State(int window, const std::string& path)
  {
    // Each listing has its own allocation, so its address stays the same when the vector grows and
    // the reference held by an earlier state remains valid. The returned pointer belongs to
    // m_states and is good until TearDown.
    m_lists.push_back(std::make_unique<CFileItemList>(path));
    m_states.emplace_back(CGUIViewState::GetViewState(window, *m_lists.back()));
    return m_states.back().get();
  }

  // Declared before m_states, so it is destroyed after it and no state outlives its listing.
  std::vector<std::unique_ptr<CFileItemList>> m_lists;
  std::vector<std::unique_ptr<CGUIViewState>> m_states;
};

const Methods Channels = {"47 549 %L|%I|%L| a0 o1", "1 551 %L|%I|%L| a0 o1"};
// Only the label sort carries the article attribute, which is 0 or 1 depending on the setting; the
// other sorts stay at 0.
Methods Recordings(int article)
{
  return {"1 551 %L|%I|%L| a" + std::to_string(article) + " o1", "2 552 %L|%J|%L|%J a0 o2",
          "9 180 %T|%D|| a0 o1", "4 561 %L|%I|%L| a0 o1"};
}
// Both sorts always carry the bit 2, and the article bit is added to it. The attribute is
// therefore 2 with the setting off and 3 with it on.
Methods Timers(int article)
{
  const std::string a = std::to_string(article | 2);
  return {"1 551 %L|%I|%L| a" + a + " o1", "2 552 %L|%J|%L|%J a" + a + " o2"};
}
const Methods Search = {"1 551 %L|%I|%L| a0 o1", "2 552 %L|%J|%L|%J a0 o2"};

// Nothing is saved to the database here, so the current sort is the default of a fresh profile.
// The guide has no sorts at all and reports SortByNone.
TEST_F(PVRViewStatesTest, EachWindowOffersItsSortsWithItsDefault)
{
  for (const bool ignoreArticles : {false, true})
  {
    // The setting must change before the states are made, because each state is created anew for
    // its turn of the loop and puts the attribute into its sorts.
    CSettings::Get().SetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING, ignoreArticles);
    const int article = ignoreArticles ? 1 : 0;
    struct Case
    {
      int window;
      std::string path;
      Methods methods;
      SortBy current;
    };
    const Case cases[] = {
        {WindowTvChannels, "pvr://channels/tv/All channels/", Channels, SortByChannelNumber},
        {WindowRadioChannels, "pvr://channels/radio/All channels/", Channels, SortByChannelNumber},
        {WindowTvRecordings, "pvr://recordings/active/", Recordings(article), SortByDate},
        {WindowRadioTimers, "pvr://timers/radio/all/", Timers(article), SortByDate},
        {WindowTvSearch, "pvr://search/", Search, SortByDate},
        {WindowTvGuide, "pvr://guide/", {}, SortByNone},
    };
    for (const Case& c : cases)
    {
      const auto state = State(c.window, c.path);
      EXPECT_EQ(CPeek::Methods(*state), c.methods) << c.window << " " << ignoreArticles;
      EXPECT_EQ(state->GetSortMethod().sortBy, c.current) << c.window;
    }
  }
}

TEST_F(PVRViewStatesTest, TheParentEntryShowsOnlyInsideRecordingAndTimerFolders)
{
  CSettings::Get().SetBool(CSettings::SETTING_FILELISTS_SHOWPARENTDIRITEMS, true);
  struct Case
  {
    int window;
    const char* path;
    bool hidden;
  };
  // The top folders of recordings and grouped timers hide the entry, and only a folder below them
  // shows it. Channels, guide and search hide it although the setting is on.
  const Case cases[] = {
      {WindowTvRecordings, "pvr://recordings/active/", true},
      {WindowTvRecordings, "pvr://recordings/deleted/", true},
      {WindowTvRecordings, "pvr://recordings/active/Films/", false},
      {WindowTvTimers, "pvr://timers/tv/grouped/", true},
      {WindowTvTimers, "pvr://timers/tv/grouped/1/5/", false},
      {WindowTvChannels, "pvr://channels/tv/All channels/", true},
      {WindowTvGuide, "pvr://guide/", true},
      {WindowTvSearch, "pvr://search/", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(State(c.window, c.path)->HideParentDirItems(), c.hidden) << c.path;
  // With the setting off the entry is hidden even in the Films folder, where it was shown a moment
  // ago.
  CSettings::Get().SetBool(CSettings::SETTING_FILELISTS_SHOWPARENTDIRITEMS, false);
  EXPECT_TRUE(State(WindowTvRecordings, "pvr://recordings/active/Films/")->HideParentDirItems());
}

TEST_F(PVRViewStatesTest, TvAndRadioShareAPathToldApartByWindow)
{
  if (!testsupport::HaveTool("sqlite3"))
    GTEST_SKIP() << "sqlite3 is not installed";
  // The value 65537 does not fit into 16 bits and would shrink to 1 if it were cut, so the checks
  // below show that it is stored and read back whole.
  constexpr int Wide = 0x10001;
  State(WindowTvChannels, "pvr://channels/tv/News/")->SaveViewAsControl(Wide);
  {
    const auto radio = State(WindowRadioChannels, "pvr://channels/radio/All channels/");
    // Moves radio from its default, channel number (47), to its second sort, by label (1). Its row
    // then differs from the TV row in sort as well as in view.
    radio->SetNextSortMethod();
    radio->SaveViewAsControl(Wide + 1);
  }
  State(WindowTvGuide, "pvr://guide/")->SaveViewAsControl(Wide + 2);
  State(WindowTvTimers, "pvr://timers/tv/grouped/1/5/")->SaveViewAsControl(Wide + 3);

  const std::string rows = testsupport::SqliteOutput(
      Path("master/Database/ViewModes6.db"),
      "SELECT window, path, viewMode, sortMethod FROM view ORDER BY window");
  EXPECT_EQ(rows, std::to_string(WindowTvChannels) + "|pvr://channels/|65537|47\n" +
                      std::to_string(WindowTvGuide) + "|pvr://guide/|65539|0\n" +
                      std::to_string(WindowTvTimers) + "|pvr://timers/|65540|2\n" +
                      std::to_string(WindowRadioChannels) + "|pvr://channels/|65538|1");
  // Read back, each window finds its own row.
  EXPECT_EQ(State(WindowTvChannels, "pvr://channels/tv/Sport/")->GetViewAsControl(), Wide);
  // These folders were never saved themselves. They find the row of their window through the
  // shared root, and radio's label sort has not touched the one of TV.
  EXPECT_EQ(State(WindowRadioChannels, "pvr://channels/radio/x/")->GetSortMethod().sortBy,
            SortByLabel);
  EXPECT_EQ(State(WindowTvChannels, "pvr://channels/tv/x/")->GetSortMethod().sortBy,
            SortByChannelNumber);
}

} // namespace
