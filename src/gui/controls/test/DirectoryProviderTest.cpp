// The directory provider over real folders made by the test and over a
// "library://" folder the test serves itself, with the job manager's
// workers, the announcement bus and a scripted info manager.
#include "gui/controls/DirectoryProvider.h"

#include "commands/AnnouncementManager.h"
#include "core/Event.h"
#include "core/Util.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/IDirectory.h"
#include "gui/controls/DirectoryProviderServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedInfoManager.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace
{

// What the test's "library://" folder lists, and a gate that holds the
// listing back until the test opens it.
struct LibraryFolder
{
  // Guards the items and the target, which tests write while workers read. The gate and the
  // counters are used without it.
  std::mutex lock;
  std::vector<std::shared_ptr<CFileItem>> items;
  std::string target;
  CEvent gate{true, true};
  // Raised before the wait at the gate, while the other counter is raised after it; a test can
  // therefore tell a listing that is being held from one that hasn't begun or is done.
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
};

// One folder for the whole program, made on first use. Its counters run on from test to test, so a
// test compares them with values it read at its own start.
LibraryFolder& Library()
{
  static LibraryFolder folder;
  return folder;
}

class CTestLibraryDirectory : public XFILE::IDirectory
{
public:
  bool GetDirectory(const CURL&, CFileItemList& items) override
  {
    LibraryFolder& folder = Library();
    ++folder.started;
    // Waits before taking the lock. Holding the lock here would block a test that wants to change
    // the items while the listing is held back.
    folder.gate.Wait();
    {
      std::lock_guard guard(folder.lock);
      // Each listing gets its own copies, so nothing the provider does to them reaches the test's
      // items or a later listing.
      for (const auto& item : folder.items)
        items.Add(std::make_shared<CFileItem>(*item));
      // The property is left out when there is no target, which lets the provider fall back on the
      // target from the skin.
      if (!folder.target.empty())
        items.SetProperty("node.target", folder.target);
    }
    ++folder.finished;
    return true;
  }
};

XFILE::IDirectory* CreateLibrary()
{
  return new CTestLibraryDirectory;
}

// Every command the window manager is sent to run.
class CExecuted : public IMsgTargetCallback
{
public:
  bool OnMessage(CGUIMessage& message) override
  {
    // Other messages are reported as not handled.
    if (message.GetMessage() != GuiMsgExecute)
      return false;
    std::lock_guard guard(m_lock);
    m_commands.push_back(message.GetStringParam());
    return true;
  }
  // Returns a copy made under the lock, and an empty text if nothing was run. A click that sends
  // nothing leaves the previous command here, so tests also check what OnClick returns.
  std::string Last()
  {
    std::lock_guard guard(m_lock);
    return m_commands.empty() ? "" : m_commands.back();
  }

private:
  std::mutex m_lock;
  std::vector<std::string> m_commands;
};

// The label is what follows the last slash: "/music/a.mp3" gives "a.mp3", and a path without a
// slash is used whole. Folders are passed without a closing slash, which would leave the label
// empty.
std::shared_ptr<CFileItem> Item(const std::string& path, bool folder = false)
{
  auto item = std::make_shared<CFileItem>(path, folder);
  item->SetLabel(path.substr(path.find_last_of('/') + 1));
  return item;
}

class DirectoryProviderTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    // The creator that was registered before is kept, so TearDown can put it back for other tests
    // in the program.
    m_previous = XFILE::CDirectoryFactory::Register(XFILE::DirectoryImplementation::Library,
                                                    &CreateLibrary);
    LibraryFolder& folder = Library();
    // The folder is shared by all tests, so each begins by emptying it and opening the gate.
    std::lock_guard guard(folder.lock);
    folder.items.clear();
    folder.target.clear();
    folder.gate.Set();
    CGUIWindowManager::GetInstance().AddMsgTarget(&m_executed);
  }
  void TearDown() override
  {
    // Drops the message listener with the window manager's others.
    CGUIWindowManager::GetInstance().DeInitialize();
    // Opened again in case a test ended early with the gate closed; a worker still waiting there
    // could otherwise never finish.
    Library().gate.Set();
    XFILE::CDirectoryFactory::Register(XFILE::DirectoryImplementation::Library, m_previous);
  }

  // A provider of a "content" element with these attributes and path.
  static std::unique_ptr<CDirectoryProvider> Make(const std::string& attributes,
                                                  const std::string& path)
  {
    CVRINTinyXML document;
    // The path goes into the XML as it is, so it must not contain characters such as & or <.
    document.Parse("<content " + attributes + ">" + path + "</content>");
    return std::make_unique<CDirectoryProvider>(document.RootElement(), 10000);
  }

  // Frames until a listing has been delivered; its visible labels.
  static std::vector<std::string> Listed(CDirectoryProvider& provider)
  {
    // Update is called over and over and returns true once there is something new to show. If that
    // never happens a failure is recorded and the labels of what is there are returned.
    EXPECT_TRUE(testsupport::Eventually([&] { return provider.Update(false); }));
    std::vector<std::shared_ptr<CGUIListItem>> items;
    provider.Fetch(items);
    std::vector<std::string> labels;
    for (const auto& item : items)
      labels.push_back(item->GetLabel());
    return labels;
  }

  void WriteFiles(const std::string& folder, const std::vector<std::string>& names)
  {
    std::filesystem::create_directories(m_folder.Root() / folder);
    for (const std::string& name : names)
      std::ofstream(m_folder.Root() / folder / name) << name;
  }

  // The closing slash marks the path as a folder and lets callers append a file name directly.
  std::string Path(const std::string& folder) const { return m_folder.Folder() + folder + "/"; }

  testsupport::CTempFolder m_folder;
  testsupport::CScriptedInfoManager m_info;
  XFILE::DirectoryCreator m_previous = nullptr;
  CExecuted m_executed;
};

} // namespace

TEST_F(DirectoryProviderTest, ListsFilesFoldersAndPicturesOnAWorker)
{
  WriteFiles("media", {"notes.txt", "song.mp3"});
  std::filesystem::create_directories(m_folder.Root() / "media" / "sub");
  const std::vector<std::string> pictures = {"pear", "apple", "fig", "banana", "cherry", "kiwi"};
  std::filesystem::create_directories(m_folder.Root() / "media" / "pictures");
  if (!testsupport::HaveTool("convert"))
    GTEST_SKIP() << "no ImageMagick";
  for (const std::string& name : pictures)
    ASSERT_EQ(0, testsupport::RunTool({"convert", "-size", "4x4", "xc:red",
                                       Path("media/pictures") + name + ".png"}));

  auto provider = Make("", Path("media"));
  std::vector<std::string> labels = Listed(*provider);
  // Without a sort attribute the order is the file system's own, so the labels are sorted before
  // they are compared.
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ((std::vector<std::string>{"notes.txt", "pictures", "song.mp3", "sub"}), labels);
  std::vector<std::shared_ptr<CGUIListItem>> items;
  provider->Fetch(items);
  for (const auto& item : items)
    EXPECT_EQ(item->GetLabel() == "sub" || item->GetLabel() == "pictures", item->m_bIsFolder);
  // Nothing in a plain folder comes from the library, so the provider doesn't subscribe to
  // announcements.
  EXPECT_FALSE(provider->IsListening());

  std::string ls;
  // The C locale makes ls order names by byte value, so the expected order doesn't depend on the
  // machine's language settings.
  ASSERT_EQ(0,
            testsupport::RunToolForOutput({"env", "LC_ALL=C", "ls", Path("media/pictures")}, ls));
  std::vector<std::string> sorted;
  std::istringstream lines(ls);
  for (std::string line; std::getline(lines, line);)
    sorted.push_back(line);
  // Must stop the test on a mismatch: the five-element range below would run past the end of a
  // shorter list.
  ASSERT_EQ(pictures.size(), sorted.size());
  const std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());
  const std::vector<std::string> firstFive(sorted.begin(), sorted.begin() + 5);

  // The order of a listing without sorting is the reference for an unknown sort method and for a
  // sort order given without a method.
  auto unsortedProvider = Make("", Path("media/pictures"));
  const std::vector<std::string> directoryOrder = Listed(*unsortedProvider);
  const struct
  {
    const char* attributes;
    // A reference into the vectors above, which have to outlive the table.
    const std::vector<std::string>& expected;
  } cases[] = {
      {"sortby=\"label\"", sorted},
      {"sortby=\"label\" sortorder=\"descending\"", reversed},
      {"sortby=\"label\" limit=\"5\"", firstFive},
      {"sortby=\"label\" limit=\"50\"", sorted},
      {"sortby=\"label\" limit=\"0\"", sorted},
      // A negative limit is no limit.
      {"sortby=\"label\" limit=\"-3\"", sorted},
      {"sortby=\"nosuchmethod\"", directoryOrder},
      {"sortorder=\"descending\"", directoryOrder},
  };
  for (const auto& c : cases)
  {
    auto sortedProvider = Make(c.attributes, Path("media/pictures"));
    EXPECT_EQ(c.expected, Listed(*sortedProvider)) << c.attributes;
  }
}

TEST_F(DirectoryProviderTest, ListsAgainOnlyWhenThePathChangesAndNeverRetriesAFailure)
{
  WriteFiles("one", {"a.txt"});
  WriteFiles("two", {"b.txt", "c.txt"});
  const int path = m_info.AddInfo("Test.Path", Path("one"));
  auto provider = Make("", "$INFO[Test.Path]");
  EXPECT_FALSE(provider->IsUpdating());
  // The first update starts the listing and returns at once, with nothing to show yet.
  EXPECT_FALSE(provider->Update(false));
  // Delivered, and still updating until the next update has taken it.
  std::vector<std::shared_ptr<CGUIListItem>> items;
  // Polls with Fetch and not with Update, because an update would take the delivery and the state
  // between the two couldn't be observed.
  ASSERT_TRUE(testsupport::Eventually([&] {
    provider->Fetch(items);
    return !items.empty();
  }));
  EXPECT_EQ("a.txt", items[0]->GetLabel());
  EXPECT_TRUE(provider->IsUpdating());
  EXPECT_TRUE(provider->Update(false));
  EXPECT_FALSE(provider->IsUpdating());
  // With the path unchanged, further frames must not start another listing.
  for (int frame = 0; frame < 5; ++frame)
  {
    EXPECT_FALSE(provider->Update(false));
    EXPECT_FALSE(provider->IsUpdating());
  }

  m_info.SetLabel(path, Path("two"));
  std::vector<std::string> labels = Listed(*provider);
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ((std::vector<std::string>{"b.txt", "c.txt"}), labels);

  m_info.SetLabel(path, Path("missing"));
  // The failed listing is still delivered, as an empty list that replaces the items of the former
  // path.
  EXPECT_TRUE(Listed(*provider).empty());
  // A missing folder must not be asked for again on every frame; the provider stays idle until
  // something changes.
  for (int frame = 0; frame < 5; ++frame)
  {
    EXPECT_FALSE(provider->Update(false));
    EXPECT_FALSE(provider->IsUpdating());
  }
}

TEST_F(DirectoryProviderTest, LibraryAnnouncementsInvalidateOnlyWhatWasListed)
{
  {
    std::lock_guard guard(Library().lock);
    // Both items are music files, which is why announcements of the audio library matter to this
    // list and those of the video library don't.
    Library().items = {Item("/music/a.mp3"), Item("/music/b.flac")};
  }
  CVariant transaction(CVariant::VariantTypeObject);
  transaction["transaction"] = true;
  CVariant plain(CVariant::VariantTypeObject);
  plain["transaction"] = false;
  // The same "OnScanFinished" message is given twice: with "transaction" true the list stays as it
  // is, with false it is listed again.
  const struct
  {
    ANNOUNCEMENT::AnnouncementFlag flag;
    const char* message;
    const CVariant* data;
    bool invalidates;
  } cases[] = {
      {ANNOUNCEMENT::VideoLibrary, "OnUpdate", nullptr, false},
      {ANNOUNCEMENT::AudioLibrary, "OnUpdate", nullptr, true},
      {ANNOUNCEMENT::AudioLibrary, "OnScanFinished", &transaction, false},
      {ANNOUNCEMENT::AudioLibrary, "OnScanFinished", &plain, true},
      {ANNOUNCEMENT::AudioLibrary, "OnCleanFinished", nullptr, true},
      {ANNOUNCEMENT::AudioLibrary, "OnRemove", nullptr, true},
      {ANNOUNCEMENT::AudioLibrary, "OnScanStarted", nullptr, false},
      {ANNOUNCEMENT::Player, "OnUpdate", nullptr, false},
  };
  auto provider = Make("", "library://music/");
  EXPECT_EQ(2u, Listed(*provider).size());
  EXPECT_TRUE(provider->IsListening());
  provider->Update(false);
  for (const auto& c : cases)
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(
        c.flag, "test", c.message, c.data != nullptr ? *c.data : CVariant());
    // An announcement takes effect at the next update, which starts the new listing; the provider
    // is then updating.
    provider->Update(false);
    EXPECT_EQ(c.invalidates, provider->IsUpdating()) << c.flag << " " << c.message;
    // The listing is brought to its end before the next case, which would otherwise find the
    // provider still updating and pass or fail for the wrong reason.
    if (c.invalidates)
      Listed(*provider);
    provider->Update(false);
  }

  // Leaving the library stops the listening.
  provider->Reset(true);
  EXPECT_FALSE(provider->IsListening());
}

TEST_F(DirectoryProviderTest, VisibilityAndClickTargets)
{
  auto hidden = Item("/films/hidden.mkv");
  hidden->SetProperty("node.visible", "Test.Show");
  auto music = Item("/films/soundtrack", true);
  // An item's own target goes before the one of the list, so this folder opens in "music" and not
  // in "videos".
  music->SetProperty("node.target", "music");
  // A crafted name: commas, brackets and quotes stay inside the parameter.
  auto crafted = Item("/films/a\",b) , PlayMedia(x\\.mkv");
  {
    std::lock_guard guard(Library().lock);
    Library().items = {Item("/films/folder", true), hidden, music, crafted};
    Library().target = "videos";
  }
  m_info.SetCondition("Test.Show", false);
  auto provider = Make("target=\"programs\"", "library://films/");
  // The item with the unmet condition is left out, so three of the four are visible.
  EXPECT_EQ((std::vector<std::string>{"folder", "soundtrack", crafted->GetLabel()}),
            Listed(*provider));
  EXPECT_FALSE(provider->Update(false));
  m_info.SetCondition("Test.Show", true);
  // The condition alone has changed, and one update is enough to report the list as changed.
  EXPECT_TRUE(provider->Update(false));
  std::vector<std::shared_ptr<CGUIListItem>> items;
  provider->Fetch(items);
  ASSERT_EQ(4u, items.size());

  CExecuted& executed = m_executed;
  EXPECT_TRUE(provider->OnClick(items[0]));
  // The target of the list, "videos", wins over "programs" from the skin, and the folder's path
  // has gained its closing slash.
  EXPECT_EQ("ActivateWindow(videos,\"/films/folder/\",return)", executed.Last());
  // With the hidden item now shown at index 1, the music folder is at 2 and the crafted file at 3.
  EXPECT_TRUE(provider->OnClick(items[2]));
  EXPECT_EQ("ActivateWindow(music,\"/films/soundtrack/\",return)", executed.Last());
  EXPECT_TRUE(provider->OnClick(items[3]));
  std::string function;
  std::vector<std::string> parameters;
  // The command is taken apart again with the program's own splitter, so the check doesn't depend
  // on how the path was quoted. A quote or comma that broke out would give more than one
  // parameter.
  CUtil::SplitExecFunction(executed.Last(), function, parameters);
  EXPECT_EQ("PlayMedia", function);
  ASSERT_EQ(1u, parameters.size()) << executed.Last();
  EXPECT_EQ(crafted->GetPath(), parameters[0]);

  // Without a target of the list the skin's applies; a folder without
  // any target gives nothing to run.
  {
    std::lock_guard guard(Library().lock);
    Library().target.clear();
  }
  auto skinTarget = Make("target=\"programs\"", "library://other/");
  // The listing has to be delivered before the click, since the provider learns from it whether
  // the list has a target.
  Listed(*skinTarget);
  // The item comes from the first provider: the path is taken from the item, the target from the
  // provider that is clicked.
  EXPECT_TRUE(skinTarget->OnClick(items[0]));
  EXPECT_EQ("ActivateWindow(programs,\"/films/folder/\",return)", executed.Last());
  auto noTarget = Make("", "library://other/");
  Listed(*noTarget);
  EXPECT_FALSE(noTarget->OnClick(items[0]));
}

TEST_F(DirectoryProviderTest, ASlowListingNeverHoldsTheGuiThreadAndOutlivesItsProvider)
{
  {
    std::lock_guard guard(Library().lock);
    Library().items = {Item("/slow/a.txt")};
  }
  LibraryFolder& folder = Library();
  // Closed before the provider exists, so its first listing is sure to be held.
  folder.gate.Reset();
  const int started = folder.started;
  const int finished = folder.finished;

  auto provider = Make("", "library://slow/");
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(provider->Update(false));
  // Waits until a worker is inside the listing, so the frames below run while it's really under
  // way and not just queued.
  ASSERT_TRUE(testsupport::Eventually([&] { return folder.started == started + 1; }));
  for (int frame = 0; frame < 20; ++frame)
  {
    EXPECT_FALSE(provider->Update(false));
    EXPECT_TRUE(provider->IsUpdating());
    std::vector<std::shared_ptr<CGUIListItem>> items;
    provider->Fetch(items);
    EXPECT_TRUE(items.empty());
  }
  // The gate opens further down, so a call that waited for the listing couldn't have got here at
  // all; the generous limit catches calls that wait with a timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  folder.gate.Set();
  EXPECT_EQ((std::vector<std::string>{"a.txt"}), Listed(*provider));

  // Destroyed while its job waits: the job finishes unheard.
  folder.gate.Reset();
  auto doomed = Make("", "library://doomed/");
  doomed->Update(false);
  // The provider is destroyed only after its job has entered the listing, the case in which the
  // job outlives it.
  ASSERT_TRUE(testsupport::Eventually([&] { return folder.started == started + 2; }));
  doomed.reset();
  folder.gate.Set();
  // Two listings have finished since the start of the test, the second with no provider left to
  // take it. Waiting for it keeps the job from still being in the folder when the test is torn
  // down.
  ASSERT_TRUE(testsupport::Eventually([&] { return folder.finished == finished + 2; }));
}
