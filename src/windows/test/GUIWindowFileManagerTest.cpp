// The file manager from the default skin's window file over "files" sources
// of folders made at test time, with the real yes/no and OK dialogs, file
// operation jobs on the job manager's workers and the application messenger
// carrying their completion to this thread.
#include "windows/GUIWindowFileManager.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/FrameClock.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/GUIDialogMediaSource.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/ScriptInvocationServices.h"
#include "gui/GraphicContext.h"
#include "gui/GuiWiring.h"
#include "gui/LocalizeStrings.h"
#include "gui/SkinIncludes.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/GuiControlsWiring.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIKeyboard.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/engine/GuiEngineWiring.h"
#include "gui/engine/IWindowManagerCallback.h"
#include "gui/info/GuiInfoWiring.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "jobs/JobManager.h"
#include "jobs/services/FileUtils.h"
#include "playlists/PlaylistPlayerServices.h"
#include "rendering/gui/FontManagerServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/BareWindow.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/SambaServer.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "windows/FileManagerServices.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

const std::string SkinWindows = std::string(PEMTAR_DATA_DIR) + "/addons/skin.pemtar/1080i/";

// A keyboard that answers each input with the next text of its script.
class CScriptedKeyboard : public CGUIDialog, public CGUIKeyboard
{
public:
  CScriptedKeyboard() : CGUIDialog(WindowDialogKeyboard, "") {}
  ~CScriptedKeyboard() override { StopIdleTimer(true); }

  bool RunInput(OnKeyTypedCallback, const std::string&, std::string& typed, const std::string&,
                bool) override
  {
    if (answers.empty())
      return false;
    typed = answers.front();
    answers.pop_front();
    return true;
  }
  void Cancel() override {}
  int GetWindowId() const override { return GetID(); }
  bool SetText(const std::string&, bool) override { return false; }

  std::deque<std::string> answers;
};

// The OK dialog with its texts readable.
class COkDialog : public CGUIDialogOK
{
public:
  using CGUIDialogOK::GetHeading;
  using CGUIDialogOK::GetText;
};

class CYesNoDialog : public CGUIDialogYesNo
{
public:
  using CGUIDialogYesNo::GetHeading;
  using CGUIDialogYesNo::GetText;
};

class GUIWindowFileManagerTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    LoadedSettingsTest::SetUpTestSuite();
    WireSettings();
    WireGui();
    WireGuiEngine();
    WireGuiInfo();
    WireGuiControls();
    WireDialogs();
    WireWindows();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    RegisterGUIControls();
    m_listItems.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    const std::thread::id gui = std::this_thread::get_id();
    m_messenger.Update([gui](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
    });
    // Its copy of GUI messages, into the fresh table.
    WireGuiInfo();
    m_skin.Update([](FontManagerServices& table) {
      table.getSkinPath = [](const std::string& file, CDisplayResolution*) {
        return SkinWindows + file;
      };
    });
    ASSERT_TRUE(m_includes.LoadFile(SkinWindows + "Includes.xml"));
    m_windowServices.Update([this](GUIWindowManagerServices& table) {
      table.getSkinIncludes = [this] { return &m_includes; };
    });

    for (const char* file : {"local/a.txt", "local/sub/b.bin", "local/sub/deeper/c.bin"})
    {
      fs::create_directories(fs::path(Path(file)).parent_path());
      std::ofstream(Path(file)) << std::string(1000 + std::string(file).size() * 37, 'x');
    }
    fs::create_directories(Path("target"));
    fs::create_directories(Path("empty"));
    fs::create_directories(Path("readonly"));
    fs::permissions(Path("readonly"), fs::perms::owner_read | fs::perms::owner_exec);
    AddSource("Local", Path("local") + "/");
    AddSource("Target", Path("target") + "/");
    AddSource("Empty", Path("empty") + "/");
    AddSource("ReadOnly", Path("readonly") + "/");

    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Initialize();
    manager.SetCallback(&m_frames);
    manager.Add(m_window = new CGUIWindowFileManager());
    manager.Add(new CYesNoDialog());
    manager.Add(new COkDialog());
    manager.Add(new testsupport::CBareWindow(WindowHome, ""));
    manager.ActivateWindow(WindowHome);
    AnswerYes();
  }

  void TearDown() override
  {
    m_frames.onFrame = nullptr;
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    if (m_window != nullptr)
      m_window->CancelJobs();
    manager.SetCallback(nullptr);
    manager.DeInitialize();
    manager.DestroyWindows();
    manager.ClearWindowHistory();
    CMediaSourceSettings::Get().Clear();
    fs::permissions(Path("readonly"), fs::perms::owner_all);
    LoadedSettingsTest::TearDown();
  }

  static void AddSource(const std::string& name, const std::string& path)
  {
    CMediaSource source;
    source.name = name;
    source.path = path;
    ASSERT_TRUE(CMediaSourceSettings::Get().AddShare("files", source));
  }

  void Open(const std::string& start)
  {
    CGUIWindowManager::GetInstance().ActivateWindow(WindowFileManager,
                                                    std::vector<std::string>{start});
  }

  std::vector<std::string> Labels(int pane) const
  {
    std::vector<std::string> labels;
    for (int i = 0; i < m_window->Listing(pane).Size(); ++i)
      labels.push_back(m_window->Listing(pane).Get(i)->GetLabel());
    return labels;
  }

  int IndexOf(int pane, const std::string& label) const
  {
    for (int i = 0; i < m_window->Listing(pane).Size(); ++i)
      if (m_window->Listing(pane).Get(i)->GetLabel() == label)
        return i;
    return -1;
  }

  void Mark(int pane, const std::string& label)
  {
    m_window->ToggleMark(pane, IndexOf(pane, label));
  }

  std::string Text(int control)
  {
    const CGUIControl* found = m_window->GetControl(control);
    return found != nullptr ? found->GetDescription() : "<none>";
  }

  void Focus(int pane, int item)
  {
    CGUIMessage focus(GuiMsgSetfocus, WindowFileManager, 20 + pane);
    m_window->OnMessage(focus);
    CGUIMessage select(GuiMsgItemSelect, WindowFileManager, 20 + pane, item);
    m_window->OnMessage(select);
  }

  // Answers every yes/no question with yes (button 11), counted.
  void AnswerYes()
  {
    m_frames.onFrame = [this](int) {
      CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
      for (int dialog : {WindowDialogYesNo, WindowDialogOk})
      {
        CGUIWindow* box = manager.GetWindow(dialog);
        if (box == nullptr || !box->IsDialogRunning() || box->IsClosing())
          continue;
        if (dialog == WindowDialogOk)
        {
          const auto* ok = static_cast<const COkDialog*>(box);
          okTexts.push_back(ok->GetHeading() + "|" + ok->GetText());
        }
        else
        {
          ++questions;
          const auto* yesNo = static_cast<const CYesNoDialog*>(box);
          askedTexts.push_back(yesNo->GetHeading() + "|" + yesNo->GetText());
        }
        CGUIMessage click(GuiMsgClicked, dialog == WindowDialogYesNo ? 11 : 10, dialog);
        box->OnMessage(click);
        // The skin's closing animation would outlast the test's frames.
        box->Close(true);
      }
    };
  }

  static std::string Text(CGUIWindow* window, int control)
  {
    const CGUIControl* found = window->GetControl(control);
    return found != nullptr ? found->GetDescription() : "";
  }

  // Frames until the window's file jobs are done and the refresh arrived.
  bool RunJobs()
  {
    // A job still queued is not yet processing: wait for the queues too, or
    // a slow worker start on a loaded machine ends the wait before it began.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (CJobManager::GetInstance().HasJobs())
    {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      CGUIWindowManager::GetInstance().ProcessRenderLoop(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < 20; ++i)
    {
      CGUIWindowManager::GetInstance().ProcessRenderLoop(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static bool SameTrees(const std::string& a, const std::string& b)
  {
    std::string out;
    return testsupport::RunToolForOutput({"diff", "-r", a, b}, out) == 0;
  }

  testsupport::CScopedServices<GUIListItemServices> m_listItems;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  testsupport::CScopedServices<FontManagerServices> m_skin;
  testsupport::CScopedServices<GUIWindowManagerServices> m_windowServices;
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("#")};
  CSkinIncludes m_includes;
  dialogtest::CFrames m_frames;
  CGUIWindowFileManager* m_window = nullptr;
  int questions = 0;
  std::vector<std::string> askedTexts;
  std::vector<std::string> okTexts;
};

TEST_F(GUIWindowFileManagerTest, StartPaths)
{
  struct Case
  {
    std::string start;
    std::string pane0;
  };
  const Case cases[] = {
      {"", ""},
      {"$root", ""},
      {"$ROOT", ""},
      {"Local", Path("local")},
      {Path("local/sub"), Path("local/sub")},
      {"/nowhere/at/all", ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.start);
    okTexts.clear();
    Open(c.start);
    ASSERT_TRUE(m_window->IsActive());
    EXPECT_EQ(c.pane0, m_window->Folder(0).GetPath());
    EXPECT_EQ("", m_window->Folder(1).GetPath());
    EXPECT_EQ(std::vector<std::string>(), okTexts) << "no listing error";
    CGUIWindowManager::GetInstance().ActivateWindow(WindowHome);
  }

  // The root: the sources, then the add-source and profile items.
  Open("$root");
  const std::vector<std::string> root = Labels(1);
  EXPECT_EQ((std::vector<std::string>{"#20070", "Empty", "Local", "ReadOnly", "Target", "#1026"}),
            root)
      << "by label, the add-source item last";
  EXPECT_EQ("DefaultAddSource.png", m_window->Listing(1).Get(IndexOf(1, "#1026"))->GetIconImage());
  EXPECT_EQ("#20108", Text(101));
  EXPECT_EQ("6 #127", Text(13));

  // A local source shows the space left on its disk, as df counts it.
  const CFileItem& local = *m_window->Listing(1).Get(IndexOf(1, "Local"));
  std::string df;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"df", "--output=avail", "-B1", Path("local")}, df));
  const double avail = std::stod(df.substr(df.find('\n') + 1));
  EXPECT_NEAR(avail, static_cast<double>(local.m_dwSize), avail / 100 + 1e6);
  EXPECT_EQ(TextUtils::SizeToString(local.m_dwSize), local.GetLabel2());
}

TEST_F(GUIWindowFileManagerTest, TheAddSourceItemAsksForASource)
{
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Add(new CGUIDialogMediaSource());
  int asked = 0;
  const std::function<void(int)> answer = m_frames.onFrame;
  m_frames.onFrame = [&](int frame) {
    answer(frame);
    CGUIWindow* dialog = manager.GetWindow(WindowDialogMediaSource);
    if (dialog != nullptr && dialog->IsDialogRunning() && !dialog->IsClosing())
    {
      ++asked;
      dialog->Close(true);
    }
  };
  testsupport::CLogCapture log;
  Open("$root");
  const int add = IndexOf(1, "#1026");
  ASSERT_GE(add, 0);
  Focus(1, add);
  CGUIMessage select(GuiMsgClicked, 21, WindowFileManager, ActionSelectItem);
  m_window->OnMessage(select);
  EXPECT_EQ(1, asked) << "the source dialog opened";
  EXPECT_EQ(std::vector<std::string>(), okTexts) << "no listing error";
  EXPECT_EQ("", m_window->Folder(1).GetPath());
  EXPECT_FALSE(log.Has("ERROR")) << log.Text();
}

TEST_F(GUIWindowFileManagerTest, AStartPathInNoSourceIsLoggedWithoutItsPassword)
{
  testsupport::CLogCapture log;
  Open("smb://someone:hunter2@nas.invalid/media/");
  EXPECT_EQ("", m_window->Folder(0).GetPath());
  const std::string text = log.Text();
  EXPECT_NE(std::string::npos, text.find("does not match a valid share!")) << text;
  EXPECT_EQ(std::string::npos, text.find("hunter2")) << text;
}

TEST_F(GUIWindowFileManagerTest, PanesListParentsAndMarks)
{
  Open("$root");
  ASSERT_TRUE(m_window->Update(0, Path("empty") + "/"));
  EXPECT_EQ((std::vector<std::string>{".."}), Labels(0)) << "an empty folder keeps its parent";
  EXPECT_EQ("", m_window->Listing(0).Get(0)->GetPath()) << "a top-level source leads to the root";

  ASSERT_TRUE(m_window->Update(0, Path("local") + "/"));
  ASSERT_EQ((std::vector<std::string>{"..", "sub", "a.txt"}), Labels(0));
  EXPECT_EQ(Path("local"), Text(101).substr(0, Path("local").size()));
  EXPECT_EQ("2 #127", Text(12));

  // The parent item and the sources stay unmarked.
  Mark(0, "..");
  Mark(1, "Local");
  EXPECT_EQ(0, m_window->CountMarked(0));
  EXPECT_EQ(0, m_window->CountMarked(1));
  Mark(0, "a.txt");
  Mark(0, "sub");
  const int64_t size = m_window->Listing(0).Get(IndexOf(0, "a.txt"))->m_dwSize;
  EXPECT_EQ(TextUtils::Format("2/2 #127 (%s)", TextUtils::SizeToString(size).c_str()), Text(12));
  Mark(0, "sub");

  // A keyboard highlight marks and moves down; going up keeps the cursor item.
  Focus(0, IndexOf(0, "sub"));
  CGUIMessage highlight(GuiMsgClicked, 20, WindowFileManager, ActionHighlightItem);
  m_window->OnMessage(highlight);
  EXPECT_TRUE(m_window->Listing(0).Get(IndexOf(0, "sub"))->IsSelected());
  EXPECT_EQ(IndexOf(0, "sub") + 1, m_window->GetCursor(0));
  Focus(0, IndexOf(0, "sub"));
  ASSERT_TRUE(m_window->Update(0, Path("local/sub")));
  m_window->GoParent(0);
  EXPECT_EQ(IndexOf(0, "sub"), m_window->GetCursor(0))
      << "the history keeps the folder left " << testing::PrintToString(Labels(0));
}

TEST_F(GUIWindowFileManagerTest, PermissionsAsATable)
{
  struct Case
  {
    std::string left;
    std::string right;
    bool changeLeft, copyLeft, copyRight, move;
  };
  const Case cases[] = {
      {"", "", false, false, false, false},
      {Path("local"), "", true, false, false, false},
      {Path("local"), Path("target"), true, true, true, true},
      {Path("target"), Path("local"), true, true, true, true},
      {Path("local"), Path("readonly"), true, false, true, false},
      {Path("readonly"), Path("local"), true, true, false, true},
      // A special:// folder is judged by the folder it stands for.
      {Path("local"), "special://profile/", true, true, true, true},
      {"special://profile/", Path("readonly"), true, false, true, false},
      {"videodb://movies/titles/", Path("target"), false, false, false, false},
  };
  Open("$root");
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.left + " | " + c.right);
    m_window->Update(0, c.left);
    m_window->Update(1, c.right);
    // A folder the listing refuses stays where it was; force the path.
    const_cast<CFileItem&>(m_window->Folder(0)).SetPath(c.left);
    EXPECT_EQ(c.changeLeft, m_window->CanChangePane(0));
    EXPECT_EQ(c.copyLeft, m_window->CanCopy(0));
    EXPECT_EQ(c.copyRight, m_window->CanCopy(1));
    EXPECT_EQ(c.move, m_window->CanMove(0));
    EXPECT_EQ(c.move, m_window->CanMove(1)) << "either pane";
  }
}

TEST_F(GUIWindowFileManagerTest, TheMenuOffersWhatThePanesAllow)
{
  Open("$root");
  auto buttons = [this](int pane, const std::string& label) {
    CContextMenuButtons menu;
    m_window->GetContextButtons(pane, *m_window->Listing(pane).Get(IndexOf(pane, label)), menu);
    std::vector<unsigned int> ids;
    for (const auto& [id, text] : menu)
      ids.push_back(id);
    return ids;
  };
  ASSERT_TRUE(m_window->Update(0, Path("local")));
  ASSERT_TRUE(m_window->Update(1, Path("target")));
  EXPECT_EQ((std::vector<unsigned int>{1, 2, 4, 5, 6, 7, 8, 9, 11, 12}), buttons(0, "sub"));
  EXPECT_EQ((std::vector<unsigned int>{1, 2, 4, 5, 6, 7, 8, 11, 12}), buttons(0, "a.txt"));
  EXPECT_EQ((std::vector<unsigned int>{1, 8, 11, 12}), buttons(0, ".."))
      << "the parent item alone is not acted on";
  Mark(0, "a.txt");
  EXPECT_EQ((std::vector<unsigned int>{1, 5, 6, 7, 8, 11, 12}), buttons(0, ".."));

  // Into a read-only folder nothing is copied or moved, from either side.
  ASSERT_TRUE(m_window->Update(1, Path("readonly")));
  EXPECT_EQ((std::vector<unsigned int>{1, 2, 4, 5, 8, 11, 12}), buttons(0, "a.txt"));
}

// The menu names what each button does, in the shipped English texts.
TEST_F(GUIWindowFileManagerTest, TheMenuNamesItsActions)
{
  CLocalizeStrings english;
  ASSERT_TRUE(english.LoadPoFile(
      std::string(PEMTAR_DATA_DIR) + "/addons/resource.language.en_gb/resources/strings.po", true));
  m_strings.Update([&english](LocalizedStringServices& table) {
    table.getLocalizedString = [&english](uint32_t id) { return english.Get(id); };
  });
  Open("$root");
  ASSERT_TRUE(m_window->Update(0, Path("local")));
  ASSERT_TRUE(m_window->Update(1, Path("target")));
  CContextMenuButtons menu;
  m_window->GetContextButtons(0, *m_window->Listing(0).Get(IndexOf(0, "a.txt")), menu);
  std::map<unsigned int, std::string> labels;
  for (const auto& [id, text] : menu)
    labels[id] = text;
  EXPECT_EQ("Rename", labels[4]);
  EXPECT_EQ("Delete", labels[5]);
  EXPECT_EQ("Copy", labels[6]);
  EXPECT_EQ("Move", labels[7]);

  // Each confirmation: its heading, then its question.
  struct Case
  {
    int action;
    std::string item;
    std::string asked;
  };
  const Case cases[] = {
      {ActionCopyItem, "a.txt", "Confirm|Copy these items to the other pane?"},
      {ActionMoveItem, "sub", "Move|Move these items to the other pane?"},
      {ActionDeleteItem, "a.txt", "Delete|Delete this item for good?"},
  };
  for (const Case& c : cases)
  {
    askedTexts.clear();
    Focus(0, IndexOf(0, c.item));
    m_window->OnAction(CAction(c.action));
    EXPECT_EQ(std::vector<std::string>{c.asked}, askedTexts);
    ASSERT_TRUE(RunJobs());
  }
  EXPECT_EQ(std::vector<std::string>(), okTexts) << "every job done";
}

TEST_F(GUIWindowFileManagerTest, CopyMoveAndDeleteRunAsJobs)
{
  Open("$root");
  ASSERT_TRUE(m_window->Update(0, Path("local")));
  ASSERT_TRUE(m_window->Update(1, Path("target")));

  Mark(0, "sub");
  Mark(0, "a.txt");
  EXPECT_TRUE(m_window->CopyMarked(0));
  EXPECT_FALSE(m_window->CopyMarked(0)) << "an equal job is refused";
  ASSERT_TRUE(RunJobs());
  EXPECT_EQ(2, questions);
  EXPECT_TRUE(SameTrees(Path("local"), Path("target")));
  EXPECT_EQ((std::vector<std::string>{"..", "sub", "a.txt"}), Labels(1)) << "panes refreshed";

  // A key action with nothing marked acts on the cursor item alone and
  // leaves nothing marked.
  Focus(1, IndexOf(1, "a.txt"));
  EXPECT_TRUE(m_window->OnAction(CAction(ActionDeleteItem)));
  ASSERT_TRUE(RunJobs());
  EXPECT_FALSE(fs::exists(Path("target/a.txt")));
  EXPECT_TRUE(fs::exists(Path("target/sub/deeper/c.bin")));
  EXPECT_EQ(0, m_window->CountMarked(1));

  // Moving back into the emptied source folder.
  fs::remove(Path("local/a.txt"));
  fs::remove_all(Path("local/sub"));
  ASSERT_TRUE(m_window->Update(0, Path("local")));
  Focus(1, IndexOf(1, "sub"));
  EXPECT_TRUE(m_window->OnAction(CAction(ActionMoveItem)));
  ASSERT_TRUE(RunJobs());
  EXPECT_TRUE(fs::exists(Path("local/sub/deeper/c.bin")));
  EXPECT_FALSE(fs::exists(Path("target/sub")));
  EXPECT_EQ(std::vector<std::string>(), okTexts);
}

// Both panes on one folder: a move leaves the marked folders as they are,
// empty folders in them too.
TEST_F(GUIWindowFileManagerTest, AMoveOntoItselfKeepsEveryFolder)
{
  fs::create_directories(Path("local/tree/a"));
  fs::create_directories(Path("local/tree/b"));
  fs::create_directories(Path("local/sub/empty"));
  Open("$root");
  ASSERT_TRUE(m_window->Update(0, Path("local")));
  ASSERT_TRUE(m_window->Update(1, Path("local")));
  Mark(0, "tree");
  Mark(0, "sub");
  Mark(0, "a.txt");
  EXPECT_TRUE(m_window->MoveMarked(0));
  ASSERT_TRUE(RunJobs());
  for (const char* kept : {"tree/a", "tree/b", "sub/empty", "sub/deeper/c.bin", "a.txt"})
    EXPECT_TRUE(fs::exists(Path("local/") + kept)) << kept;
  EXPECT_EQ(std::vector<std::string>(), okTexts) << "nothing to do is no failure";
}

// A copy over a file of the same name, cancelled half-way from the menu:
// the file it would have replaced is still there, and nothing else is.
TEST_F(GUIWindowFileManagerTest, ACancelledCopyKeepsTheFileItWouldReplace)
{
  std::ofstream(Path("target/slow")) << "the older file";
  ASSERT_EQ(0, mkfifo(Path("local/slow").c_str(), 0644));
  // The source trickles in, for as long as the copy reads it.
  std::signal(SIGPIPE, SIG_IGN);
  std::atomic<int> written{0};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    int fd = -1;
    while (fd < 0 && !stop)
    {
      fd = ::open(Path("local/slow").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string chunk(1024, 'n');
    while (fd >= 0 && !stop && ::write(fd, chunk.data(), chunk.size()) > 0)
    {
      ++written;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (fd >= 0)
      ::close(fd);
  });

  Open("$root");
  ASSERT_TRUE(m_window->Update(0, Path("local")));
  ASSERT_TRUE(m_window->Update(1, Path("target")));
  Mark(0, "slow");
  EXPECT_TRUE(m_window->CopyMarked(0));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (written < 20 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(written, 20) << "the copy reads";
  m_window->CancelJobs();
  const bool done = RunJobs();
  stop = true;
  writer.join();
  ASSERT_TRUE(done);

  std::ifstream kept(Path("target/slow"));
  EXPECT_EQ("the older file", std::string(std::istreambuf_iterator<char>(kept), {}));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Path("target")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(std::vector<std::string>{"slow"}, names);
}

TEST_F(GUIWindowFileManagerTest, AFailedJobSaysSoOnTheGuiThread)
{
  Open("$root");
  ASSERT_TRUE(m_window->Update(0, Path("local")));
  ASSERT_TRUE(m_window->Update(1, Path("target")));
  Mark(0, "a.txt");
  fs::remove(Path("local/a.txt"));
  EXPECT_TRUE(m_window->CopyMarked(0));
  ASSERT_TRUE(RunJobs());
  ASSERT_EQ(1u, okTexts.size()) << testing::PrintToString(okTexts);
  EXPECT_EQ(0u, okTexts[0].rfind("#16201|", 0)) << okTexts[0];
  EXPECT_NE(std::string::npos, okTexts[0].find("#16202")) << okTexts[0];
  EXPECT_NE(std::string::npos, okTexts[0].find("#16200")) << okTexts[0];
}

TEST_F(GUIWindowFileManagerTest, FolderSizesAreBoundedSums)
{
  Open("$root");
  std::string sizes;
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"find", Path("local"), "-type", "f", "-printf", "%s\\n"}, sizes));
  int64_t expected = 0;
  for (const std::string& line : TextUtils::Split(sizes, '\n'))
    if (!line.empty())
      expected += std::stoll(line);
  EXPECT_EQ(expected, m_window->FolderSize(Path("local"), nullptr));
  EXPECT_EQ(0, m_window->FolderSize(Path("empty"), nullptr));

  // A link back up the tree is measured once.
  fs::create_directory_symlink(Path("local"), Path("local/sub/loop"));
  EXPECT_EQ(expected, m_window->FolderSize(Path("local"), nullptr));

  // A cancelled dialog stops at once.
  auto* progress = new CGUIDialogProgress();
  CGUIWindowManager::GetInstance().Add(progress);
  CGUIMessage cancel(GuiMsgClicked, 10, WindowDialogProgress);
  progress->OnMessage(cancel);
  ASSERT_TRUE(progress->IsCanceled());
  EXPECT_EQ(-1, m_window->FolderSize(Path("local"), progress));
}

TEST_F(GUIWindowFileManagerTest, MeasuredFoldersShowTheirSizes)
{
  fs::create_directories(Path("local/void"));
  Open("$root");
  ASSERT_TRUE(m_window->Update(0, Path("local")));
  Mark(0, "sub");
  Mark(0, "void");
  m_window->ShowFolderSizes(0);
  const CFileItem& sub = *m_window->Listing(0).Get(IndexOf(0, "sub"));
  const CFileItem& empty = *m_window->Listing(0).Get(IndexOf(0, "void"));
  EXPECT_EQ(m_window->FolderSize(Path("local/sub"), nullptr), sub.m_dwSize);
  EXPECT_EQ(TextUtils::SizeToString(sub.m_dwSize), sub.GetLabel2());
  EXPECT_EQ(TextUtils::SizeToString(0), empty.GetLabel2()) << "zero is shown, not left blank";
}

TEST_F(GUIWindowFileManagerTest, FilesStartByKind)
{
  for (const char* file : {"play/song.mp3", "play/film.mkv", "play/tool.py", "play/photo.jpg",
                           "play/list.m3u", "play/broken.pls", "play/notes.txt"})
  {
    fs::create_directories(fs::path(Path(file)).parent_path());
    std::ofstream(Path(file)) << (std::string(file).ends_with(".m3u") ? Path("play/song.mp3")
                                                                      : std::string("x"));
  }
  std::vector<std::string> started;
  testsupport::CScopedServices<PlaylistPlayerServices> player;
  player.Update([&started](PlaylistPlayerServices& table) {
    table.playFile = [&started](const CFileItem& item, bool) {
      started.push_back("play " + fs::path(item.GetPath()).filename().string());
      return 1;
    };
  });
  testsupport::CScopedServices<ScriptInvocationServices> scripts;
  scripts.Update([&started](ScriptInvocationServices& table) {
    table.executeAsync = [&started](const std::string& path, const AddonRecordPtr&,
                                    const std::vector<std::string>&) {
      started.push_back("run " + fs::path(path).filename().string());
      return 1;
    };
  });
  testsupport::CScopedServices<FileManagerServices> files;
  files.Update([&started](FileManagerServices& table) {
    table.showPicture = [&started](const CFileItem& item) {
      started.push_back("show " + fs::path(item.GetPath()).filename().string());
      return true;
    };
    table.startPlaylist = [&started](const std::string& name, const PLAYLIST::CPlayList&, int id) {
      started.push_back("list " + fs::path(name).filename().string() + " " + std::to_string(id));
      return true;
    };
  });

  // The media extensions of the defaults.
  CAdvancedSettings::GetInstance().Initialize();
  Open("$root");
  ASSERT_TRUE(m_window->Update(0, Path("play")));
  for (const char* name :
       {"song.mp3", "film.mkv", "tool.py", "photo.jpg", "list.m3u", "notes.txt", "broken.pls"})
    m_window->OnClick(0, IndexOf(0, name));
  EXPECT_EQ((std::vector<std::string>{"play song.mp3", "play film.mkv", "run tool.py",
                                      "show photo.jpg", "list list.m3u 0"}),
            started);
  EXPECT_EQ((std::vector<std::string>{"#6|#477"}), okTexts) << "a playlist that does not load";
}

TEST_F(GUIWindowFileManagerTest, ARootPaneFollowsTheSources)
{
  Open("$root");
  const int before = m_window->Listing(1).Size();
  AddSource("Later", Path("empty") + "/");
  CGUIMessage changed(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateSources);
  EXPECT_TRUE(m_window->OnMessage(changed));
  EXPECT_EQ(before, m_window->Listing(1).Size()) << "the window's own copy of the sources";

  // A profile switch forgets both folders; the next opening chooses again.
  ASSERT_TRUE(m_window->Update(0, Path("local")));
  CGUIMessage reset(GuiMsgNotifyAll, 0, 0, GuiMsgResetFolders);
  EXPECT_TRUE(m_window->OnMessage(reset));
  EXPECT_EQ("?", m_window->Folder(0).GetPath());
  CGUIWindowManager::GetInstance().ActivateWindow(WindowHome);
  Open("");
  EXPECT_EQ("", m_window->Folder(0).GetPath());
  EXPECT_EQ(before + 1, m_window->Listing(0).Size()) << "the new source is listed";
}

TEST_F(GUIWindowFileManagerTest, TypedNamesMakeAndRenameInsideThePane)
{
  auto* keyboard = new CScriptedKeyboard();
  CGUIWindowManager::GetInstance().Add(keyboard);
  Open("$root");
  ASSERT_TRUE(m_window->Update(0, Path("local")));

  keyboard->answers = {"photos", "../escaped", "..", "b.txt", "../out.txt", "sub/in.txt", ".."};
  m_window->CreateFolder(0);
  EXPECT_TRUE(fs::is_directory(Path("local/photos")));
  EXPECT_EQ(IndexOf(0, "photos"), m_window->GetCursor(0)) << "the cursor on the new folder";
  m_window->CreateFolder(0);
  m_window->CreateFolder(0);
  EXPECT_FALSE(fs::exists(Path("escaped")));
  EXPECT_FALSE(fs::exists(Path("local/escaped")));

  Mark(0, "a.txt");
  m_window->RenameMarked(0);
  EXPECT_TRUE(fs::exists(Path("local/b.txt")));
  EXPECT_FALSE(fs::exists(Path("local/a.txt")));
  EXPECT_GE(IndexOf(0, "b.txt"), 0) << "the pane lists the new name";

  // A new name is one name: a path would carry the file out of the pane.
  for (int i = 0; i < 3; ++i)
  {
    m_window->ToggleMark(0, IndexOf(0, "b.txt"));
    m_window->RenameMarked(0);
  }
  EXPECT_TRUE(fs::exists(Path("local/b.txt")));
  EXPECT_FALSE(fs::exists(Path("out.txt")));
  EXPECT_FALSE(fs::exists(Path("local/sub/in.txt")));
}

TEST_F(GUIWindowFileManagerTest, NewFolderNamesStayInTheirFolder)
{
  struct Case
  {
    const char* name;
    bool safe;
  };
  const Case cases[] = {
      {"photos", true}, {"two words", true}, {".hidden", true}, {"", false},     {".", false},
      {"..", false},    {"../up", false},    {"a/b", false},    {"a\\b", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.safe, CFileUtils::IsSingleName(c.name)) << c.name;
}

TEST_F(GUIWindowFileManagerTest, HistoryKeys)
{
  CFileItem disc("/media/cdrom/", true);
  disc.m_bIsShareOrDrive = true;
  disc.m_iDriveType = 2;
  disc.SetLabel("DVD (FIRST TITLE)");
  const std::string first = CGUIWindowFileManager::HistoryKey(disc);
  disc.SetLabel("DVD (SECOND)");
  EXPECT_EQ(first, CGUIWindowFileManager::HistoryKey(disc));
  EXPECT_EQ("DVD ()", first);

  CFileItem source("/srv/music/", true);
  source.m_bIsShareOrDrive = true;
  source.SetLabel("Music");
  EXPECT_EQ("Music/srv/music", CGUIWindowFileManager::HistoryKey(source));
  EXPECT_EQ("/srv/music", CGUIWindowFileManager::HistoryKey(CFileItem("/srv/music/", true)));
}

} // namespace

namespace
{

TEST_F(GUIWindowFileManagerTest, CopiesAndMovesBetweenALocalAndAnSmbPane)
{
  testsupport::CSambaServer& server = testsupport::CSambaServer::Shared();
  if (!server.Running())
    GTEST_SKIP() << "no Samba server (it needs root): " << server.ErrorLog();
  for (const auto& entry : fs::directory_iterator(server.GuestFolder()))
    fs::remove_all(entry.path());
  const std::string share = server.Url(server.GuestShare() + "/");
  AddSource("Share", share);

  Open("$root");
  ASSERT_TRUE(m_window->Update(0, Path("local")));
  ASSERT_TRUE(m_window->Update(1, share));
  EXPECT_TRUE(m_window->CanCopy(0));
  Mark(0, "sub");
  Mark(0, "a.txt");
  EXPECT_TRUE(m_window->CopyMarked(0));
  ASSERT_TRUE(RunJobs());
  EXPECT_TRUE(SameTrees(Path("local"), server.GuestFolder().string()));
  EXPECT_EQ((std::vector<std::string>{"..", "sub", "a.txt"}), Labels(1));

  // Moved back into an empty local folder: the share is left empty.
  ASSERT_TRUE(m_window->Update(0, Path("target")));
  ASSERT_TRUE(m_window->CanMove(1));
  Mark(1, "sub");
  Mark(1, "a.txt");
  EXPECT_TRUE(m_window->MoveMarked(1));
  ASSERT_TRUE(RunJobs());
  EXPECT_TRUE(SameTrees(Path("local"), Path("target")));
  EXPECT_TRUE(fs::is_empty(server.GuestFolder()));
  EXPECT_EQ(std::vector<std::string>(), okTexts);

  // A share listed with its user's password shows neither in the label.
  const std::string secret = "smb://" + server.User() + ":" + server.Password() + "@" +
                             server.Host() + ":" + std::to_string(server.Port()) + "/" +
                             server.UserShare() + "/";
  ASSERT_TRUE(m_window->Update(1, secret));
  EXPECT_EQ(std::string::npos, Text(102).find(server.Password())) << Text(102);
  EXPECT_EQ(std::string::npos, Text(102).find(server.User())) << Text(102);
  EXPECT_NE(std::string::npos, Text(102).find(server.UserShare())) << Text(102);
}

} // namespace
