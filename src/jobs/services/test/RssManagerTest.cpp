/*
 * Checks how CRssManager loads url sets from RssFeeds.xml, hands out feed readers and answers the
 * feed editor's settings button. The fixture points the special paths at two temporary folders,
 * and the loading and reader tests write their file into the profile or the master one before
 * calling Load or Reload. Loaded sets stay in the manager and are read back through GetUrlSets.
 * The reader test runs a real reader over a local file, while the button test swaps in service
 * tables that record what was asked and run.
 */
#include "jobs/services/RssManager.h"

#include "filesystem/DirectoryCache.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "jobs/services/RssManagerServices.h"
#include "jobs/services/RssReader.h"
#include "jobs/services/test/RssTestSupport.h"
#include "settings/lib/Setting.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileCacheWiring.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedBuiltins.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using rsstest::CRecordingObserver;
using testsupport::Eventually;

namespace
{

// Six sets, three of which load. The second id 1 loses to the first, " 3x" reads as 3, and "x3" is
// dropped like the set with no id at all. Set 4 stays although its only feed is empty, and
// rtl="yes" does not count as true. The root matches in capitals here and in small letters below.
const char* const Feeds = R"(<?xml version="1.0" encoding="UTF-8"?>
<RSSFEEDS>
  <set id="1" rtl="TRUE">
    <feed updateinterval="15">http://one.example/a.xml</feed>
    <feed>http://one.example/b.xml</feed>
    <feed updateinterval="soon">http://one.example/c.xml</feed>
    <feed updateinterval="5"></feed>
  </set>
  <set id="1"><feed>http://second.example/ignored.xml</feed></set>
  <set id=" 3x" rtl="yes"><feed updateinterval="60">http://three.example/</feed></set>
  <set id="x3"><feed>http://x3.example/</feed></set>
  <set><feed>http://none.example/</feed></set>
  <set id="4"><feed/></set>
</RSSFEEDS>
)";

class RssManagerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    ASSERT_TRUE(m_profile.IsValid() && m_master.IsValid());
    CSpecialPaths::SetTempPath(m_master.Folder());
    CSpecialPaths::SetProfilePath(m_profile.Folder());
    CSpecialPaths::SetMasterProfilePath(m_master.Folder());
  }
  // The directory cache is a process-wide singleton, so listings of these temporary folders would
  // otherwise outlive the test.
  void TearDown() override { XFILE::CDirectoryCache::GetInstance().Clear(); }

  // Writes straight to disk, past the virtual file system, so the cached listing must go or a
  // lookup could still miss the new file.
  void Write(testsupport::CTempFolder& folder, const std::string& text)
  {
    testsupport::WriteFile(folder.Path("RssFeeds.xml"), text);
    XFILE::CDirectoryCache::GetInstance().Clear();
  }
  void Remove(testsupport::CTempFolder& folder)
  {
    std::filesystem::remove(folder.Path("RssFeeds.xml"));
    XFILE::CDirectoryCache::GetInstance().Clear();
  }

  // Two separate folders, so that a test can give the profile a file, the master a file, or both.
  testsupport::CTempFolder m_profile{"pemtar-rss-profile"};
  testsupport::CTempFolder m_master{"pemtar-rss-master"};
  testsupport::CScopedFileCache m_fileCache;
};

} // namespace

TEST_F(RssManagerTest, LoadsTheSetsOfTheFeedsFile)
{
  testsupport::CLogCapture log;
  Write(m_master, Feeds);
  CRssManager manager;
  ASSERT_TRUE(manager.Load());
  const RssUrls sets = manager.GetUrlSets();
  ASSERT_EQ(sets.size(), 3u);
  ASSERT_TRUE(sets.count(1) && sets.count(3) && sets.count(4));
  EXPECT_TRUE(sets.at(1).rtl);
  EXPECT_EQ(sets.at(1).url,
            (std::vector<std::string>{"http://one.example/a.xml", "http://one.example/b.xml",
                                      "http://one.example/c.xml"}));
  // Intervals run parallel to the urls, index by index: 15 as given, 30 for the missing attribute,
  // 30 for "soon". The empty feed adds to neither list, so its 5 must not turn up here.
  EXPECT_EQ(sets.at(1).interval, (std::vector<int>{15, 30, 30}));
  EXPECT_FALSE(sets.at(3).rtl);
  EXPECT_EQ(sets.at(3).url, std::vector<std::string>{"http://three.example/"});
  EXPECT_EQ(sets.at(3).interval, std::vector<int>{60});
  EXPECT_TRUE(sets.at(4).url.empty());
  EXPECT_TRUE(log.Has("CRssManager: found rss url set with no id in RssFeeds.xml, ignored"));
  EXPECT_TRUE(log.Has("CRssManager: no interval set, default to 30!"));

  // The profile's own file comes first.
  Write(m_profile, "<rssfeeds><set id=\"7\"><feed>http://mine.example/</feed></set></rssfeeds>");
  // A load replaces the sets instead of merging them: the master's 1, 3 and 4 are gone and 7 alone
  // is left.
  ASSERT_TRUE(manager.Load());
  EXPECT_EQ(manager.GetUrlSets().size(), 1u);
  EXPECT_TRUE(manager.GetUrlSets().count(7));

  // Failures keep the sets loaded before.
  Write(m_profile, "<rssfeeds><set id=\"8\"></rssfeeds>");
  // The set element is never closed, so this fails in the parser. The next file is well formed but
  // has the wrong root, which takes the other failure path.
  EXPECT_FALSE(manager.Load());
  EXPECT_TRUE(log.Has("CRssManager: error loading special://profile/RssFeeds.xml, Line "));
  Write(m_profile, "<feeds><set id=\"8\"/></feeds>");
  EXPECT_FALSE(manager.Load());
  EXPECT_TRUE(
      log.Has("CRssManager: error loading special://profile/RssFeeds.xml, no <rssfeeds> node"));
  EXPECT_TRUE(manager.GetUrlSets().count(7));

  manager.OnSettingsUnloaded();
  EXPECT_TRUE(manager.GetUrlSets().empty());
  // The master folder still holds the valid Feeds text. Loading picks the profile's file because
  // it exists and does not fall back when it cannot be parsed.
  manager.OnSettingsLoaded();
  EXPECT_TRUE(manager.GetUrlSets().empty()) << "the broken profile file still hides the master's";
}

TEST_F(RssManagerTest, ReadersPerControlAndReload)
{
  Write(m_master, "<rssfeeds><set id=\"1\"><feed>x</feed></set></rssfeeds>");
  const std::string feed = m_master.Path("feed.xml");
  testsupport::WriteFile(feed, "<rss><channel><title>Kept</title></channel></rss>");
  CRssManager manager;
  ASSERT_TRUE(manager.Load());
  EXPECT_FALSE(manager.IsActive());
  manager.Start();
  EXPECT_TRUE(manager.IsActive());

  CRecordingObserver first;
  CRssReader* reader = nullptr;
  // False means a new reader, which the caller still has to configure; true means an existing one
  // that already has its feeds. The manager keeps ownership either way.
  ASSERT_FALSE(manager.AcquireReader(5, 10000, &first, reader));
  ASSERT_NE(reader, nullptr);
  reader->Configure(&first, {feed}, {30}, 1, false);
  // Waits for the thread to end as well, since the next line writes a plain field of the reader.
  ASSERT_TRUE(Eventually([&] { return first.Updates() == 1 && !reader->IsRunning(); }));
  reader->m_savedScrollPosition = 321;

  // The window shown again: the same reader, its text at once.
  CRecordingObserver second;
  CRssReader* again = nullptr;
  ASSERT_TRUE(manager.AcquireReader(5, 10000, &second, again));
  EXPECT_EQ(again, reader);
  EXPECT_EQ(again->m_savedScrollPosition, 321u);
  // Checked without waiting: acquiring an existing reader hands its ticker to the new observer
  // within the call.
  EXPECT_EQ(second.Text(), "  Kept: ");
  CRssReader* other = nullptr;
  EXPECT_FALSE(manager.AcquireReader(5, 10001, &second, other));
  EXPECT_NE(other, reader);

  Remove(m_master);
  // With no file in either folder the reload fails, yet the readers are already gone by then and
  // the old set 1 is kept.
  EXPECT_FALSE(manager.Reload());
  EXPECT_TRUE(second.Released()) << "a reload ends every reader";
  EXPECT_FALSE(manager.IsActive());
  EXPECT_TRUE(manager.GetUrlSets().count(1));

  Write(m_master, "<rssfeeds><set id=\"2\"/></rssfeeds>");
  EXPECT_TRUE(manager.Reload());
  // Active again without another Start; a set with no feeds is enough.
  EXPECT_TRUE(manager.IsActive());
  EXPECT_TRUE(manager.GetUrlSets().count(2));
}

TEST_F(RssManagerTest, TheEditorButtonInstallsOnlyWhenTheUserAgrees)
{
  struct Case
  {
    bool installed;
    bool userAgrees;
    const char* setting;
    // The ids expected at the install prompt, and the built-in calls expected to run.
    std::vector<std::string> asked, run;
  };
  const Case cases[] = {
      {true, false, "lookandfeel.rssedit", {}, {"RunScript(script.rss.editor)"}},
      {false, true, "lookandfeel.rssedit", {"script.rss.editor"}, {"RunScript(script.rss.editor)"}},
      {false, false, "lookandfeel.rssedit", {"script.rss.editor"}, {}},
      {true, true, "lookandfeel.enablerssfeeds", {}, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.setting) + (c.installed ? " installed" : "") +
                 (c.userAgrees ? " agreed" : ""));
    // Declared before the scoped services, whose lambdas hold references to them, so they are
    // destroyed after those.
    std::vector<std::string> asked, run;
    const auto editor = std::make_shared<AddonRecord>();
    editor->id = "script.rss.editor";
    testsupport::CScopedServices<AddonServices> addons;
    addons.Update([&](AddonServices& s) {
      s.getAddon = [&](const std::string& id, int type, bool enabledOnly) -> AddonRecordPtr {
        // Answers just this id with type 0 and enabledOnly set. A lookup with other arguments
        // finds nothing, and the installed row would then fail by asking to install.
        return c.installed && id == editor->id && type == 0 && enabledOnly ? editor : nullptr;
      };
    });
    testsupport::CScopedServices<RssManagerServices> services;
    services.Update([&](RssManagerServices& s) {
      s.installModal = [&](const std::string& id, bool prompt) -> AddonRecordPtr {
        asked.push_back(id);
        // An install requested without the prompt yields nothing, so the agreeing row also proves
        // that the user was asked.
        return prompt && c.userAgrees ? editor : nullptr;
      };
    });
    const testsupport::CScopedBuiltins scripts(
        {{"runscript", {1, [&](const std::vector<std::string>& parameters) {
                          run.push_back("RunScript(" + parameters[0] + ")");
                          return 0;
                        }}}});
    CRssManager manager;
    const CSettingAction setting(c.setting);
    manager.OnSettingAction(&setting);
    // A null setting must add nothing; a second entry in either list would fail the comparisons
    // below.
    manager.OnSettingAction(nullptr);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(run, c.run);
  }

  // Without an add-on system nothing is installed and nothing runs.
  CRssManager manager;
  const CSettingAction setting("lookandfeel.rssedit");
  // The scoped services ended with the loop body, so the call has none of the fakes to lean on.
  // Returning normally is the whole check.
  manager.OnSettingAction(&setting);
}
