// Plug-in scripts answering a plugin:// listing through the modules
// "vrinplugin" and "vringui": each test writes the plug-in's main.py, lists
// it through the real plug-in folder, the invocation manager's script thread
// and the scripting wiring, and reads the file items that arrived. A
// context-menu entry's script gets its item as sys.listitem the same way.

#include "core/Context.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/PluginDirectory.h"
#include "filesystem/protocols/PluginDirectoryServices.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "items/StreamDetails.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "paths/URL.h"
#include "pictures/PictureInfoTag.h"
#include "pictures/PictureInfoWiring.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/ScriptingWiring.h"
#include "scripting/VNPython.h"
#include "scripting/bindings/BindingsWiring.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

namespace
{
using testsupport::CLogCapture;
using testsupport::CScopedServices;
using testsupport::CTempFolder;

// Fake time in place of the real clock: it stands still during a test and moves on by 10001 in
// each TearDown. It lives outside the fixture and is not reset, so the time VNPython sees does not
// jump back between tests: the second test in a process runs at 9010001.
std::atomic<unsigned> fakeNow{9000000};

// Gives each test its own folder, invocation manager and service tables, while the wiring and the
// VNPython singleton are shared by the whole process. The plug-in is a single record whose script
// file is rewritten by each test, so listing the same URL twice can run two different scripts.
class PluginListingTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    // The static initialiser runs the wiring once per process, on the first SetUp, however many
    // tests follow. The Context is static as well, so it outlives every fixture instead of dying
    // with the first one.
    static const bool wired = [] {
      static VRIN::Context context;
      testsupport::WireVfs();
      WireBindings();
      WireScripting();
      WireVideo();
      WireMusic();
      WirePictureInfo();
      CAdvancedSettings::GetInstance().Initialize();
      return true;
    }();
    ASSERT_TRUE(wired);
    VNPython::Get().SetClock([] { return fakeNow.load(); });
    // The manager is new for each test, so the handler has to be registered again each time,
    // although VNPython itself is the same object throughout.
    m_manager.AddLanguageHandler(&VNPython::Get(), ".PY");

    auto record = std::make_shared<AddonRecord>();
    record->id = "plugin.video.probe";
    record->name = "Probe";
    record->path = m_folder.Folder();
    // Only the path is fixed here. The file appears when a test calls WritePlugin, so the script
    // must be written before anything is listed or resolved.
    record->libPath = m_folder.Folder() + "main.py";
    record->isPluginSource = true;
    m_addons.Update([record](AddonServices& table) {
      // The lambda holds a shared_ptr to the record, so the record lives as long as the table
      // entry does. Only the id is compared; the other two arguments are ignored, and an unknown
      // id gives null.
      table.getAddon = [record](const std::string& id, int, bool) {
        return id == record->id ? AddonRecordPtr(record) : nullptr;
      };
    });
    // Capturing `this` means m_ignoreThe is read on each call, so a test can flip it between two
    // listings without updating the table again.
    m_plugins.Update([this](PluginDirectoryServices& table) {
      table.getSettingBool = [this](const std::string& key) {
        return key == "filelists.ignorethewhensorting" && m_ignoreThe;
      };
      // The one string setting answered. It has the same text as the label mask the sort table
      // expects for method 23, so changing one means changing the other; every other key gives an
      // empty string.
      table.getSettingString = [](const std::string& key) {
        return key == "musicfiles.trackformat" ? std::string("[%N. ]%A - %T") : std::string();
      };
    });
  }
  void TearDown() override
  {
    // The order matters: the scripts are shut down first, then fake time jumps forward, and only
    // then does housekeeping run, so it sees the advanced clock without any real waiting.
    m_manager.ShutdownAll();
    fakeNow += 10001;
    VNPython::Get().DoHousekeeping();
  }

  // Writes the plug-in's script: `handle` and `query` come from its
  // arguments, the two modules are imported.
  void WritePlugin(const std::string& body)
  {
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before a script can open it. Opening it also truncates the file, so nothing of an earlier
    // body remains. The body follows at column zero and has to be valid top-level Python.
    std::ofstream(m_folder.Folder() + "main.py") << "import sys, vrinplugin, vringui\n"
                                                    "from vringui import ListItem\n"
                                                    "handle = int(sys.argv[1])\n"
                                                    "query = sys.argv[2]\n"
                                                 << body << "\n";
  }

  // Writes the script and then lists in the same thread. The result is what GetDirectory reports,
  // so the script's own errors show up only in m_log, which is why callers stream its text into
  // their assertions.
  bool List(const std::string& body, CFileItemList& items,
            const std::string& url = "plugin://plugin.video.probe/")
  {
    WritePlugin(body);
    return XFILE::CDirectory::GetDirectory(url, items);
  }

  // Compares the full path exactly and returns the first match, or null when there is none. The
  // pointer still belongs to the list and is valid only while the list keeps that item.
  const CFileItem* Find(const CFileItemList& items, const std::string& path) const
  {
    for (int i = 0; i < items.Size(); ++i)
      if (items[i]->GetPath() == path)
        return items[i].get();
    return nullptr;
  }

  CLogCapture m_log;
  // Declared before the manager, so it is destroyed after it: the scripts' folder is still there
  // while the manager goes away.
  CTempFolder m_folder{"pemtar-plugin"};
  CScriptInvocationManager m_manager;
  CScopedServices<AddonServices> m_addons;
  CScopedServices<PluginDirectoryServices> m_plugins;
  // Stands for the setting "filelists.ignorethewhensorting", which the lambda in SetUp reads at
  // the time of the call.
  bool m_ignoreThe = false;
};

TEST_F(PluginListingTest, AScriptListsFoldersAndAPlayableItemWithItsInfo)
{
  CFileItemList items;
  ASSERT_TRUE(List(R"(
for name in ('Beta folder', 'Alpha folder'):
    vrinplugin.addDirectoryItem(handle, 'plugin://plugin.video.probe/?folder=' + name[0].lower(),
                                ListItem(name), True)
film = ListItem('Gamma film')
film.setInfo('video', {'title': 'Gamma film', 'year': 2009, 'genre': 'Drama / War',
                       'plot': 'A probe.'})
film.setArt({'thumb': '/art/gamma.png'})
film.setProperty('IsPlayable', 'true')
ok = vrinplugin.addDirectoryItems(handle, [('plugin://plugin.video.probe/play?id=1', film)], 3)
vrinplugin.addSortMethod(handle, vrinplugin.SORT_METHOD_LABEL)
vrinplugin.setContent(handle, 'movies')
vrinplugin.setPluginFanart(handle, color2='ff00ff00')
# A handle no listing has: nothing happens, each call is logged once.
stray = -7
bad = vrinplugin.addDirectoryItem(stray, 'plugin://plugin.video.probe/stray', ListItem('Stray'))
vrinplugin.setPluginFanart(stray, color2='stray')
unknown = vrinplugin.getSetting(stray, 'quality')
vrinplugin.setPluginCategory(handle, 'Probe' if (ok, bad, unknown) == (1, 0, '') else 'refused')
vrinplugin.endOfDirectory(handle)
)",
                   items))
      << m_log.Text();
  ASSERT_EQ(items.Size(), 3) << m_log.Text();
  // The script adds Beta before Alpha and also asks for sorting by label. Beta still comes first,
  // so the list arrives in the order of the add calls and the sort method is only recorded.
  EXPECT_EQ(items[0]->GetLabel(), "Beta folder");
  EXPECT_TRUE(items[0]->m_bIsFolder);
  // The query is built from the first letter in lower case, so 'Alpha folder' gives "?folder=a".
  EXPECT_EQ(items[1]->GetPath(), "plugin://plugin.video.probe/?folder=a");
  const CFileItem* film = Find(items, "plugin://plugin.video.probe/play?id=1");
  ASSERT_NE(film, nullptr);
  EXPECT_FALSE(film->m_bIsFolder);
  ASSERT_TRUE(film->HasVideoInfoTag());
  EXPECT_EQ(film->GetVideoInfoTag()->m_iYear, 2009);
  EXPECT_EQ(film->GetVideoInfoTag()->m_strTitle, "Gamma film");
  // The script passed one string, 'Drama / War', and it arrives split at the separator into two
  // genres.
  EXPECT_EQ(film->GetVideoInfoTag()->m_genre, (std::vector<std::string>{"Drama", "War"}));
  EXPECT_EQ(film->GetVideoInfoTag()->m_strPlot, "A probe.");
  EXPECT_EQ(film->GetArt("thumb"), "/art/gamma.png");
  // The script set 'IsPlayable' and the test reads "isplayable", so the spelling of the key's
  // capitals must not matter.
  EXPECT_EQ(film->GetProperty("isplayable").asString(), "true");

  EXPECT_EQ(items.GetContent(), "movies");
  // This one property checks three return values inside the script. It is 'Probe' only if
  // addDirectoryItems gave true (equal to 1 in Python), the add on handle -7 gave false and
  // getSetting on that handle gave an empty string; otherwise it would be 'refused'.
  EXPECT_EQ(items.GetProperty("plugincategory").asString(), "Probe");
  EXPECT_EQ(items.GetProperty("fanart_color2").asString(), "ff00ff00");
  // Only color2 was passed, so the arguments left out must leave no property behind, not even an
  // empty one. The later call with handle -7 must not have replaced "ff00ff00" with 'stray'
  // either.
  for (const char* absent : {"fanart_color1", "fanart_color3", "fanart_image"})
    EXPECT_FALSE(items.HasProperty(absent)) << absent;
  EXPECT_FALSE(items.HasArt("fanart"));
  const std::vector<ViewSortEntry> sorts = items.GetSortDetails();
  ASSERT_EQ(sorts.size(), 1u);
  EXPECT_EQ(sorts[0].sortDescription.sortBy, SortByLabel);
  EXPECT_EQ(sorts[0].labelMasks, CItemLabelMasks("%T", "%D"));
  // The log folds the three calls' equal lines into one and a count.
  EXPECT_EQ(m_log.Count("Attempt to use invalid handle -7"), 1u) << m_log.Text();
  // The first of the three equal lines is written out and the other two are counted, hence 2 and
  // not 3.
  EXPECT_TRUE(m_log.Has("Previous line repeats 2 times."));

  // A folder runs the script again with its query.
  CFileItemList folder;
  // Replaces main.py under the same plug-in id. GetDirectory is then called directly, because List
  // would write the script once more.
  WritePlugin(R"(
vrinplugin.addDirectoryItem(handle, 'plugin://plugin.video.probe/seen' + query, ListItem('In'))
vrinplugin.endOfDirectory(handle)
)");
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("plugin://plugin.video.probe/?folder=b", folder));
  ASSERT_EQ(folder.Size(), 1);
  // The query reaches sys.argv[2] with its question mark, so 'seen' + query becomes
  // "seen?folder=b" with no separator added by the script.
  EXPECT_EQ(folder[0]->GetPath(), "plugin://plugin.video.probe/seen?folder=b");
}

// Selecting the playable item runs the script in resolve mode; what it
// hands back is what plays.
TEST_F(PluginListingTest, APlayableItemResolvesToTheScriptsPath)
{
  // The script resolves only when the query is exactly '?id=1', so a lost or altered query would
  // leave the item unresolved and fail the test.
  WritePlugin(R"(
if query == '?id=1':
    done = ListItem('Resolved', path='/media/probe.mp4')
    done.setMimeType('video/mp4')
    vrinplugin.setResolvedUrl(handle, True, done)
)");
  CFileItem item("plugin://plugin.video.probe/play?id=1", false);
  item.SetLabel("Gamma film");
  // The item is both input and output: its path names what to resolve, and the script's answer is
  // written back into the same object.
  ASSERT_TRUE(XFILE::CPluginDirectory::ResolveItem(item.GetPath(), item)) << m_log.Text();
  EXPECT_EQ(item.GetPath(), "/media/probe.mp4");
  EXPECT_EQ(item.GetMimeType(), "video/mp4");
  // The path has been overwritten by now, so the plug-in URL can be recovered only from this
  // property.
  EXPECT_EQ(item.GetProperty("original_listitem_url").asString(),
            "plugin://plugin.video.probe/play?id=1");
}

// Every value from -1 to 44 through addSortMethod, without a mask: the
// module's range check, the folder's table and the "%D" default.
TEST_F(PluginListingTest, SortMethodsFromAScriptFollowTheTable)
{
  // One expected sort entry for a method number. `ignoreArticle` says whether the method takes the
  // article attribute while the setting is on; with the setting off, no method does.
  struct Row
  {
    int method;
    SortBy sortBy;
    int button;
    const char* label;
    const char* label2;
    bool ignoreArticle;
  };
  // Rows must stay in ascending method order, since they are compared with the listing's entries
  // by position. The script tries 46 values, -1 to 44, and six of them add nothing, which leaves
  // 40 rows. Pairs such as 1 and 2 give identical entries and both are kept, so duplicates are not
  // merged.
  const Row rows[] = {
      {0, SortByNone, 552, "%T", "%D", false},
      {1, SortByLabel, 551, "%T", "%D", true},
      {2, SortByLabel, 551, "%T", "%D", true},
      {3, SortByDate, 552, "%T", "%J", false},
      {4, SortBySize, 553, "%T", "%I", false},
      {5, SortByFile, 561, "%T", "%D", false},
      {6, SortByDriveType, 564, "", "", false},
      {7, SortByTrack, 554, "[%N. ]%T", "%D", false},
      {8, SortByTime, 180, "%T", "%D", false},
      {9, SortByTitle, 556, "%T", "%D", true},
      {10, SortByTitle, 556, "%T", "%D", true},
      {11, SortByArtist, 557, "%T", "%A", true},
      {13, SortByArtist, 557, "%T", "%A", true},
      {14, SortByAlbum, 558, "%T", "%B", true},
      {15, SortByAlbum, 558, "%T", "%B", true},
      {16, SortByGenre, 515, "%T", "%G", false},
      {17, SortByCountry, 574, "%T", "%G", false},
      {18, SortByYear, 562, "%T", "%Y", false},
      {19, SortByRating, 563, "%T", "%R", false},
      {21, SortByDateAdded, 570, "%T", "%a", false},
      {22, SortByProgramCount, 567, "%T", "%C", false},
      {23, SortByPlaylist, 559, "[%N. ]%A - %T", "%D", false},
      {24, SortByEpisode, 20359, "%E. %T", "%R", false},
      {25, SortByTitle, 369, "%T", "%D", false},
      {26, SortBySortTitle, 556, "%T", "%D", true},
      {27, SortBySortTitle, 556, "%T", "%D", true},
      {28, SortByProductionCode, 20368, "%H. %T", "%P", false},
      {29, SortByRating, 563, "%T", "%R", false},
      {30, SortByMpaa, 20074, "%T", "%O", false},
      {31, SortByTime, 180, "%T", "%D", false},
      {32, SortByStudio, 572, "%T", "%U", true},
      {33, SortByStudio, 572, "%T", "%U", true},
      {34, SortByPath, 573, "%T", "%D", false},
      {35, SortByLabel, 551, "%T", "%D", false},
      {36, SortByLastPlayed, 568, "%T", "%G", false},
      {37, SortByPlaycount, 567, "%T", "%V", false},
      {38, SortByListeners, 20455, "%T", "%W", false},
      {39, SortByNone, 571, "%T", "%D", false},
      {40, SortByChannel, 19029, "%T", "%D", false},
      {42, SortByBitrate, 623, "%T", "%X", false},
  };
  // Two passes over the same table: only the article attribute may differ between them.
  for (const bool ignoreThe : {true, false})
  {
    m_ignoreThe = ignoreThe;
    CFileItemList items;
    ASSERT_TRUE(List(R"(
for method in range(-1, 45):
    vrinplugin.addSortMethod(handle, method)
vrinplugin.endOfDirectory(handle)
)",
                     items))
        << m_log.Text();
    const std::vector<ViewSortEntry> sorts = items.GetSortDetails();
    // This has to stop the test on a mismatch, because the loop below indexes `rows` with
    // positions taken from `sorts`.
    ASSERT_EQ(sorts.size(), std::size(rows)) << "-1, 12, 20, 41, 43 and 44 add nothing";
    for (size_t i = 0; i < sorts.size(); ++i)
    {
      const Row& row = rows[i];
      const SortDescription& sort = sorts[i].sortDescription;
      EXPECT_EQ(sort.sortBy, row.sortBy) << row.method;
      EXPECT_EQ(sorts[i].buttonLabel, row.button) << row.method;
      EXPECT_EQ(sorts[i].labelMasks.m_strLabelFile, row.label) << row.method;
      EXPECT_EQ(sorts[i].labelMasks.m_strLabel2File, row.label2) << row.method;
      // Method 28 alone carries a mask for folder labels; for the rest it must be empty.
      EXPECT_EQ(sorts[i].labelMasks.m_strLabelFolder, row.method == 28 ? "%H. %T" : "")
          << row.method;
      // Compares two booleans, so an attribute that is set when it should not be fails as well.
      // Method 1 expects the attribute in the first pass and not in the second; method 0 expects
      // it in neither.
      EXPECT_EQ(sort.sortAttributes == SortAttributeIgnoreArticle, row.ignoreArticle && ignoreThe)
          << row.method;
      // Method 35 sorts by label like 1 and 2, but its attribute is to ignore folders, and that
      // does not depend on the setting.
      EXPECT_EQ(sort.sortAttributes == SortAttributeIgnoreFolders, row.method == 35) << row.method;
    }
  }
}

// Script lines on a fresh ListItem each (`li`), read back from the file
// item the listing received; a failure lands in the item's "error".
TEST_F(PluginListingTest, ListItemCallsReachTheFileItem)
{
  using Check = std::function<void(const CFileItem&)>;
  // Builds a check that expects the exact text the script's except branch stored, in the form
  // "type: message". It keeps only the pointer, which is enough because callers pass string
  // literals.
  auto error = [](const char* text) {
    return [text](const CFileItem& item) { EXPECT_EQ(item.GetProperty("error").asString(), text); };
  };
  // One script line and the check for the item it produced. The position in the array ties the two
  // together, through the path "case:" plus the index.
  struct Case
  {
    const char* line;
    Check check;
  };
  const int intMax = std::numeric_limits<int>::max();
  const int intMin = std::numeric_limits<int>::min();
  // Each entry must be a single line of Python, as the script reads the cases back line by line:
  // adjacent literals are joined and statements are separated by semicolons. A line break inside
  // one would shift the numbering of all that follow.
  const Case cases[] = {
      {"li.setProperty('StartOffset', '2'); li.setLabel2(li.getProperty('startoffset'))",
       [](const CFileItem& item) {
         // The offset is stored as 75 units per second, so '2' becomes 150. Reading the property
         // divides again and formats the result as a float, hence "2.000000" instead of the text
         // that was set.
         EXPECT_EQ(item.m_startOffset, 150);
         EXPECT_EQ(item.GetLabel2(), "2.000000");
       }},
      {"li.setProperty('startoffset', 'nan')",
       [](const CFileItem& item) { EXPECT_EQ(item.m_startOffset, 0); }},
      {"li.setProperty('startoffset', 'inf')",
       [=](const CFileItem& item) { EXPECT_EQ(item.m_startOffset, intMax); }},
      {"li.setProperty('startoffset', '-inf')",
       [=](const CFileItem& item) { EXPECT_EQ(item.m_startOffset, intMin); }},
      {"li.setProperty('startoffset', 1e300)",
       [=](const CFileItem& item) { EXPECT_EQ(item.m_startOffset, intMax); }},
      {"li.setInfo('video', {'year': '99999999999', 'size': '99999999999999999999999'})",
       [=](const CFileItem& item) {
         // Both numbers are too large for their fields, and the result is the type's maximum
         // rather than a wrapped value. The offset cases above follow the same rule for infinities
         // and 1e300, while nan becomes 0.
         EXPECT_EQ(item.GetVideoInfoTag()->m_iYear, intMax);
         EXPECT_EQ(item.m_dwSize, std::numeric_limits<int64_t>::max());
       }},
      {"li.setProperty('specialsort', 'Bottom')",
       [](const CFileItem& item) { EXPECT_EQ(item.m_specialSort, SortSpecialNone); }},
      {"li.setProperty('SpecialSort', 'bottom')",
       [](const CFileItem& item) { EXPECT_EQ(item.m_specialSort, SortSpecialOnBottom); }},
      {"li.setProperty('fanart_image', '/f.jpg'); li.setLabel2(li.getProperty('fanart_image'))",
       [](const CFileItem& item) {
         // This key is redirected: the value is stored as "fanart" art, getProperty reads it from
         // there, and no property of that name is created.
         EXPECT_EQ(item.GetArt("fanart"), "/f.jpg");
         EXPECT_EQ(item.GetLabel2(), "/f.jpg");
         EXPECT_FALSE(item.HasProperty("fanart_image"));
       }},
      {"li.setProperty('mimetype', 'video/mp4'); li.setLabel2(li.getProperty('mimetype'))",
       [](const CFileItem& item) {
         EXPECT_EQ(item.GetMimeType(), "video/mp4");
         // Unlike fanart_image, the redirected mimetype cannot be read back through getProperty,
         // which gives an empty string although the item has the type.
         EXPECT_EQ(item.GetLabel2(), "");
       }},
      {"li.setArt({'poster': '/p.png', 'ICON': '/i.png', 'Banner': '/b.png'})",
       [](const CFileItem& item) {
         // 'ICON' goes to the item's icon and not to the art map, which therefore holds two
         // entries, not three. The keys of the others are stored in lower case.
         EXPECT_EQ(item.GetIconImage(), "/i.png");
         EXPECT_EQ(item.GetArt(),
                   (CGUIListItem::ArtMap{{"banner", "/b.png"}, {"poster", "/p.png"}}));
       }},
      {"li.setInfo('video', {'overlay': 9})",
       [](const CFileItem& item) { EXPECT_EQ(item.GetOverlayIcon(), 0); }},
      {"li.setInfo('video', {'overlay': 8})",
       [](const CFileItem& item) { EXPECT_EQ(item.GetOverlayIcon(), 8); }},
      {"li.setInfo('video', {'watched': 3})",
       [](const CFileItem& item) { EXPECT_EQ(item.GetVideoInfoTag()->m_playCount, 3); }},
      {"li.setInfo('video', {'date': '28.10.2016'})",
       [](const CFileItem& item) {
         // The date is read as day.month.year, so '28.10.2016' is accepted. The next case passes
         // the ISO form, which leaves the item's date invalid.
         ASSERT_TRUE(item.m_dateTime.IsValid());
         EXPECT_EQ(item.m_dateTime.GetAsDBDate(), "2016-10-28");
       }},
      {"li.setInfo('video', {'date': '2016-10-28'})",
       [](const CFileItem& item) { EXPECT_FALSE(item.m_dateTime.IsValid()); }},
      {"li.setInfo('music', {'rating': 4.5})",
       [](const CFileItem& item) { EXPECT_EQ(item.GetMusicInfoTag()->GetRating(), '4'); }},
      {"li.setInfo('music', {'tracknumber': 3, 'discnumber': 2})",
       [](const CFileItem& item) {
         EXPECT_EQ(item.GetMusicInfoTag()->GetTrackNumber(), 3);
         EXPECT_EQ(item.GetMusicInfoTag()->GetDiscNumber(), 2);
       }},
      {"li.setInfo('music', {'discnumber': 2, 'tracknumber': 3})",
       [](const CFileItem& item) {
         // The same two numbers as in the case before, set in the opposite order: neither setter
         // may wipe out what the other stored.
         EXPECT_EQ(item.GetMusicInfoTag()->GetTrackNumber(), 3);
         EXPECT_EQ(item.GetMusicInfoTag()->GetDiscNumber(), 2);
       }},
      {"li.setInfo('video', {'cast': 'Ann'})",
       error("TypeError: When using \"cast\" or \"castandrole\" you need to supply a list of "
             "tuples for the value in the dictionary")},
      {"li.setInfo('video', {'castandrole': ['Ann', ('Bob', 'Pilot')]})",
       [](const CFileItem& item) {
         const auto& cast = item.GetVideoInfoTag()->GetCastEntries();
         ASSERT_EQ(cast.size(), 2u);
         // A plain string in the list becomes a name with an empty role, and a tuple supplies
         // both, so the two forms can be mixed.
         EXPECT_EQ(cast[0].name, "Ann");
         EXPECT_EQ(cast[0].role, "");
         EXPECT_EQ(cast[1].name, "Bob");
         EXPECT_EQ(cast[1].role, "Pilot");
       }},
      {"li.addContextMenuItems([('Play', 'PlayMedia(x)'), ('Alone',)])",
       [](const CFileItem& item) {
         // Pairs are applied one at a time: 'Play' is already on the item when the one-element
         // tuple raises, and it stays there. A failed call can therefore leave part of its work
         // done.
         EXPECT_EQ(item.GetProperty("contextmenulabel(0)").asString(), "Play");
         EXPECT_EQ(item.GetProperty("contextmenuaction(0)").asString(), "PlayMedia(x)");
         EXPECT_FALSE(item.HasProperty("contextmenulabel(1)"));
         EXPECT_EQ(item.GetProperty("error").asString(),
                   "RuntimeError: Must pass in a list of tuples of pairs of strings. One entry "
                   "in the list only has 1 elements.");
       }},
      {"li.addStreamInfo('video', {'duration': 100}); li.setInfo('video', {'duration': 200}); "
       "li.setLabel2(li.getduration())",
       [](const CFileItem& item) { EXPECT_EQ(item.GetLabel2(), "200"); }},
      {"li.addStreamInfo('video', {'duration': 150}); li.setInfo('video', {'duration': 200}); "
       "li.setLabel2(li.getduration())",
       [](const CFileItem& item) { EXPECT_EQ(item.GetLabel2(), "150"); }},
      {"li.addStreamInfo('video', {'Codec': 'h264', 'width': 1920})",
       [](const CFileItem& item) {
         const CStreamDetails& streams = item.GetVideoInfoTag()->GetStreamDetails();
         ASSERT_EQ(streams.GetVideoStreamCount(), 1);
         // 'Codec' with a capital is not recognised, so the codec stays empty while 'width' in the
         // same dictionary is applied. Stream keys are case-sensitive here, unlike the property
         // and art names above. Stream indexes start at 1.
         EXPECT_EQ(streams.GetVideoCodec(1), "");
         EXPECT_EQ(streams.GetVideoWidth(1), 1920);
       }},
      {"li.setInfo('pictures', {'EXIF:Resolution': '640,480', 'exif:exiftime': "
       "'2016:10:28 12:30:00', 'exif:cameramake': 'Probe', 'exif:': '1,1'})",
       [](const CFileItem& item) {
         const CPictureInfoTag* tag = item.GetPictureInfoTag();
         ASSERT_NE(tag, nullptr);
         // The comma-separated pair '640,480' is turned into display text, and the mixed-case
         // 'EXIF:Resolution' is accepted. The last key in the line, 'exif:' with no name after it,
         // must not disturb the fields that were set.
         EXPECT_EQ(tag->GetInfo(905), "640 x 480");
         EXPECT_EQ(tag->GetDateTimeTaken().GetAsDBDateTime(), "2016-10-28 12:30:00");
         // Only the fields a listing may set; the camera comes from the file.
         EXPECT_EQ(tag->GetInfo(922), "");
       }},
      {"li.setInfo('Video', {'title': 'T'})",
       [](const CFileItem& item) { EXPECT_EQ(item.GetVideoInfoTag()->m_strTitle, "T"); }},
      {"li.setInfo('movies', {'title': 'T'})",
       [](const CFileItem& item) { EXPECT_FALSE(item.HasVideoInfoTag()); }},
      {"ListItem(label=5)", error("TypeError: argument \"label\" for method "
                                  "\"VRINAddon::vringui::ListItem\" must be unicode or str")},
      {"li.setInfo('video', {'genre': {}})",
       error("TypeError: Failed to convert to input type to either a std::string or a "
             "std::vector<(VRINAddon::vringui::InfoLabelStringOrTuple)>")},
      {"vrinplugin.addDirectoryItem(handle, 'x', None)",
       error("TypeError: argument \"listitem\" for method \"addDirectoryItem\" must be a "
             "ListItem")},
      {"vrinplugin.addDirectoryItems(handle, [('x',)])",
       error("TypeError: argument \"listitem\" for method \"addDirectoryItems\" must be a "
             "ListItem")},
      {"vrinplugin.setResolvedUrl(handle, True, None)",
       error("TypeError: argument \"listitem\" for method \"setResolvedUrl\" must be a "
             "ListItem")},
      {"vrinplugin.addDirectoryItem(handle, 'x', 5)",
       error("TypeError: Non api type passed to \"VRINAddon::vrinplugin::addDirectoryItem\" in "
             "place of the expected type \"p.VRINAddon::vringui::ListItem.\"")},
      {"li2 = ListItem(); li.setLabel2('%s|%s|%s' % (li2.getLabel(), li2.getfilename(), "
       "li2.getProperty('x')))",
       [](const CFileItem& item) { EXPECT_EQ(item.GetLabel2(), "||"); }},
  };
  {
    // The inner block closes the file before the listing starts, so the script reads all the lines
    // and not a part still in the buffer.
    std::ofstream lines(m_folder.Folder() + "cases.txt");
    for (const Case& c : cases)
      lines << c.line << "\n";
  }
  CFileItemList items;
  // The script runs each line with its own fresh `li` and adds that item whether the line
  // succeeded or raised. An exception thus marks one item instead of ending the listing, and the
  // lines that try to add 'x' raise before adding anything.
  ASSERT_TRUE(List("lines = open(r'" + m_folder.Folder() + R"(cases.txt').read().splitlines()
for i, line in enumerate(lines):
    li = ListItem('case %d' % i)
    try:
        exec(line, {'li': li, 'ListItem': ListItem, 'vrinplugin': vrinplugin, 'handle': handle})
    except Exception as e:
        li.setProperty('error', '%s: %s' % (type(e).__name__, e))
    vrinplugin.addDirectoryItem(handle, 'case:%d' % i, li)
vrinplugin.endOfDirectory(handle)
)",
                   items))
      << m_log.Text();
  // Exactly one item per case: too few would mean the script stopped early, too many that a call
  // expected to fail had added its item.
  ASSERT_EQ(items.Size(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i)
  {
    // Puts the Python line into every failure message below, since the checks are shared lambdas
    // that do not name their case.
    SCOPED_TRACE(cases[i].line);
    const CFileItem* item = Find(items, "case:" + std::to_string(i));
    ASSERT_NE(item, nullptr);
    cases[i].check(*item);
  }
}

// Back while the listing waits: the script's next add is refused, and one
// that never ends is stopped, so the listing returns.
TEST_F(PluginListingTest, ACancelledListingRefusesItemsAndStopsTheScript)
{
  // `body` is the script after the common opening, and `written` is what the output file must hold
  // once the script has gone.
  struct Case
  {
    const char* body;
    const char* written;
  };
  const Case cases[] = {
      {"while vrinplugin.addDirectoryItem(handle, 'a', ListItem('a')):\n"
       "    time.sleep(0.05)\n"
       "open(out, 'w').write('refused')\n",
       "refused"},
      {"while True:\n    time.sleep(0.05)\n", "started"},
  };
  for (const Case& c : cases)
  {
    const std::string out = m_folder.Folder() + "out.txt";
    // The file's existence is the signal that the script has started, so one left by the previous
    // case would end that wait too soon.
    std::remove(out.c_str());
    // The script writes 'started' before entering its loop. The first body replaces it with
    // 'refused' only after addDirectoryItem returns false; the second never writes again, so
    // 'started' remains.
    WritePlugin("import time\nout = r'" + out + "'\nopen(out, 'w').write('started')\n" + c.body);
    // Created here instead of going through CDirectory, because the test needs the object itself
    // to cancel it from this thread.
    XFILE::CPluginDirectory directory;
    CFileItemList items;
    std::atomic<bool> done{false};
    // Starts as true so that the false expected later can come only from GetDirectory.
    bool listed = true;
    // GetDirectory blocks until the listing ends, so it runs in its own thread while this one
    // cancels. `done` is set after `listed`, so seeing it true means the result has been stored.
    std::thread lister([&] {
      listed = directory.GetDirectory(CURL("plugin://plugin.video.probe/"), items);
      done = true;
    });
    // One real-time deadline of 30 seconds shared by all the waits of this case. fakeNow would not
    // do, as it does not move during a test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Cancelling waits until the script is known to be running, so the test covers a cancel in
    // mid-listing and not one before the start.
    while (!std::ifstream(out) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    directory.CancelDirectory();
    while (!done && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(done) << "the cancel ended the wait";
    lister.join();
    EXPECT_FALSE(listed);
    // The stop protocol ends the script that would not end by itself.
    while (m_manager.IsScriptRunning(m_folder.Folder() + "main.py") &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(m_manager.IsScriptRunning(m_folder.Folder() + "main.py"));
    // Read only after the script has stopped, so its last write is complete.
    std::ifstream in(out);
    std::string written;
    std::getline(in, written);
    EXPECT_EQ(written, c.written);
  }
}

// Only the context menu's invoker hands the script an item, and a copy.
TEST_F(PluginListingTest, AContextMenuScriptGetsACopyOfItsItem)
{
  const std::string script = m_folder.Folder() + "context.py";
  const std::string out = m_folder.Folder() + "context.txt";
  // Records what the script saw before it changes the label. getattr with a default lets the same
  // script run without sys.listitem and report 'none' instead of raising.
  std::ofstream(script)
      << "import sys\n"
         "li = getattr(sys, 'listitem', None)\n"
         "seen = 'none' if li is None else li.getLabel() + '|' + li.getfilename()\n"
         "if li is not None:\n"
         "    li.setLabel('changed by the script')\n"
         "open(r'"
      << out << "', 'w').write(seen)\n";
  // The label and the file name differ in their capitals, so the output shows that getLabel and
  // getfilename return separate values.
  auto item = std::make_shared<CFileItem>("/media/chosen film.mkv", false);
  item->SetLabel("Chosen film");
  // `start` launches the script and returns its id. The helper waits for that id to finish and
  // then returns the first line of the output, or an empty string if nothing was written.
  auto runAndRead = [&](auto start) {
    // Without this, the second run could pass or fail on the text left by the first.
    std::remove(out.c_str());
    const int id = start();
    EXPECT_GE(id, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_manager.IsRunning(id) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(out);
    std::string written;
    std::getline(in, written);
    return written;
  };
  EXPECT_EQ(runAndRead([&] {
              return GetServices<ContextMenuServices>()->executeAsync(script, nullptr, item);
            }),
            "Chosen film|/media/chosen film.mkv")
      << m_log.Text();
  // The script has already called setLabel on its item by now, so the unchanged label shows that
  // it worked on a copy.
  EXPECT_EQ(item->GetLabel(), "Chosen film");
  // Runs the same script straight after the first, through the manager alone. 'none' also shows
  // that the item of the earlier run is not still visible in sys.
  EXPECT_EQ(runAndRead([&] { return m_manager.ExecuteAsync(script); }), "none");
}

} // namespace
