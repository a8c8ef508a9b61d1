// The file browser over a temporary tree, opened through its entry points
// and walked by steps as a user would: rows chosen in the list, OK, cancel,
// new folder through the keyboard.

#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/DialogsServices.h"
#include "dialogs/test/PlaceDialogsFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/controls/GUIBaseContainer.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "platform/win32/MediaManager.h"
#include "testsupport/FtpTestServers.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <deque>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using placetest::PlaceTest;

// Steps are queued first and run only while the ShowAndGet call that follows keeps the dialog
// open. A test therefore reads backwards from that call: the steps above it are its user input,
// and the last of them has to end the dialog, by cancel, by OK or by picking a file. Lambdas may
// capture locals by reference because the call returns before those locals go out of scope.
class FileBrowserTest : public PlaceTest
{
protected:
  void SetUp() override
  {
    PlaceTest::SetUp();
    m_root = m_tree.Folder();
    // mkdir makes one level at a time, so "Bilder/" has to stand before "Bilder/Urlaub/".
    for (const char* folder : {"Alben/", "Bilder/", "Bilder/Urlaub/", "leer/"})
      mkdir((m_root + folder).c_str(), 0755);
    // Each file holds the single character x, which the probe test reads back from Bilder/1 to
    // prove its content survived.
    for (const char* file : {"Alben/lied.mp3", "Alben/notes.txt", "Bilder/Straße.jpg",
                             "Bilder/b.png", "Bilder/readme.txt", "Bilder/1"})
      std::ofstream(m_root + file) << "x";
    // A link to a folder, so that listings of folders only can show whether links are followed.
    symlink((m_root + "Alben").c_str(), (m_root + "Verweis").c_str());
    m_source.FromNameAndPaths("Tree", {m_root});
  }

  // The labels of the shown rows, in order.
  static std::vector<std::string> Rows(CGUIWindow& window)
  {
    auto* browser = static_cast<CGUIDialogFileBrowser*>(&window);
    // The container is asked for by the view in use, which is 450 for the list and 451 for the
    // thumbnails, so the same helper reads both.
    auto* list = dynamic_cast<CGUIBaseContainer*>(window.GetControl(browser->GetViewContainerID()));
    std::vector<std::string> labels;
    const int selected = SelectedRow(window, browser->GetViewContainerID());
    for (int i = 0; list != nullptr && i < list->GetRowCount(); ++i)
    {
      // The browser gives out only its current item, so reading the labels means moving the
      // selection through the rows. The row selected before is noted first and selected again at
      // the end, which lets a step call this without disturbing what it tests.
      SelectRow(window, browser->GetViewContainerID(), i);
      labels.push_back(browser->GetCurrentListItem()->GetLabel());
    }
    SelectRow(window, browser->GetViewContainerID(), selected);
    return labels;
  }

  // Gives the first row with the label. A missing label marks the test as failed but still returns
  // row 0, so the step goes on with a row instead of leaving the dialog without input.
  static int RowOf(CGUIWindow& window, const std::string& label)
  {
    const std::vector<std::string> rows = Rows(window);
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == label)
        return static_cast<int>(i);
    ADD_FAILURE() << "no row " << label;
    return 0;
  }

  // Chooses the row, lets a frame pass so the dialog follows the selection.
  void Open(const std::string& label)
  {
    // The label is captured by value because the step runs after this function has returned. The
    // row is looked up at that moment too, since the folder it belongs to is not listed yet when
    // the step is queued.
    When(WindowDialogFileBrowser, [label](CGUIWindow& w) { ClickRow(w, 450, RowOf(w, label)); });
  }

  // Queues one step. Where a test selects a row and then checks a button, it uses two of these, so
  // the dialog has handled the selection before the second one looks.
  void Look(std::function<void(CGUIWindow&)> look)
  {
    When(WindowDialogFileBrowser, std::move(look));
  }

  void Cancel()
  {
    When(WindowDialogFileBrowser, [](CGUIWindow& w) { Press(w, 414); });
  }

  testsupport::CTempFolder m_tree;
  // Ends in a slash, as names are appended to it directly.
  std::string m_root;
  CMediaSource m_source;
};

TEST_F(FileBrowserTest, MasksChooseWhatIsListedAndAFileIsPicked)
{
  std::vector<std::string> root, folder;
  Look([&](CGUIWindow& w) { root = Rows(w); });
  Open("Tree");
  Open("Bilder");
  Look([&](CGUIWindow& w) {
    // The rows are read before the click, because clicking a file picks it and closes the dialog.
    folder = Rows(w);
    ClickRow(w, 450, RowOf(w, "Straße.jpg"));
  });
  std::string path;
  EXPECT_TRUE(CGUIDialogFileBrowser::ShowAndGetFile({m_source}, ".jpg|.png", "pick", path));
  EXPECT_EQ(m_root + "Bilder/Straße.jpg", path);
  EXPECT_EQ(std::vector<std::string>{"Tree"}, root);
  // The mask drops readme.txt and the file 1 but keeps the folder Urlaub. Folders come before
  // files, and case is ignored in the order: by bytes, the capital S of Straße.jpg would come
  // before b.png.
  EXPECT_EQ((std::vector<std::string>{"..", "Urlaub", "b.png", "Straße.jpg"}), folder);

  // Folders only, the folder link among them.
  std::vector<std::string> folders;
  Open("Tree");
  Look([&](CGUIWindow& w) {
    folders = Rows(w);
    Press(w, 414);
  });
  EXPECT_FALSE(CGUIDialogFileBrowser::ShowAndGetDirectory({m_source}, "folder", path));
  EXPECT_EQ((std::vector<std::string>{"..", "Alben", "Bilder", "leer", "Verweis"}), folders);
  // The path still holds the file picked above when it is passed in, so a cancelled call that
  // wrote to it would show here.
  EXPECT_EQ(m_root + "Bilder/Straße.jpg", path) << "cancel changed the caller's path";
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(FileBrowserTest, TheStartPathOpensItsFolderOrTheRoot)
{
  struct Case
  {
    std::string start;
    std::string selected;
    std::string firstRow;
  };
  // A folder opens with its parent row selected, a file opens its folder with the file selected,
  // and a path whose folder does not exist falls back to the list of sources, where "Tree" is the
  // first row and there is no "..".
  const Case cases[] = {
      {m_root + "Bilder/", "..", ".."},
      {m_root + "Bilder/b.png", "b.png", ".."},
      {m_root + "fehlt/nichts.png", "Tree", "Tree"},
  };
  for (const Case& c : cases)
  {
    std::string selected, first;
    int focused = 0;
    Look([&](CGUIWindow& w) {
      auto& browser = static_cast<CGUIDialogFileBrowser&>(w);
      selected = browser.GetCurrentListItem()->GetLabel();
      first = Rows(w).front();
      focused = w.GetFocusedControlID();
      Press(w, 414);
    });
    std::string path = c.start;
    EXPECT_FALSE(CGUIDialogFileBrowser::ShowAndGetFile({m_source}, "", "pick", path));
    EXPECT_EQ(c.selected, selected) << c.start;
    EXPECT_EQ(c.firstRow, first) << c.start;
    // The list is filled before the dialog takes the focus to it.
    EXPECT_EQ(450, focused) << c.start;
    EXPECT_EQ(c.start, path);
  }
}

// Every row shows an icon: the sources of the top list as the folders in
// them.
TEST_F(FileBrowserTest, EveryRowHasAnIcon)
{
  std::vector<std::string> iconless;
  const auto look = [&](CGUIWindow& w) {
    auto& browser = static_cast<CGUIDialogFileBrowser&>(w);
    const int selected = SelectedRow(w, browser.GetViewContainerID());
    for (size_t i = 0; i < Rows(w).size(); ++i)
    {
      // Rows, called in the loop condition, moves the selection and puts it back, so row i has to
      // be selected after that call and not before it.
      SelectRow(w, browser.GetViewContainerID(), static_cast<int>(i));
      const std::shared_ptr<CFileItem> item = browser.GetCurrentListItem();
      if (item->GetIconImage().empty())
        iconless.push_back(item->GetLabel());
    }
    SelectRow(w, browser.GetViewContainerID(), selected);
  };
  // The same look is queued twice, for the sources and for the folder inside. Both copies refer to
  // the one vector, so a row without an icon in either list fails the test under its label.
  Look(look);
  Open("Tree");
  Look(look);
  Cancel();
  std::string path;
  EXPECT_FALSE(CGUIDialogFileBrowser::ShowAndGetDirectory({m_source}, "pick", path));
  EXPECT_EQ(std::vector<std::string>{}, iconless);
}

// The folder form opens at the folder it is given, with or without the
// slash at its end: without one it was taken for a file and its parent shown.
TEST_F(FileBrowserTest, TheFolderFormOpensInItsFolder)
{
  std::vector<std::vector<std::string>> shown;
  for (const std::string& directory : {m_root + "Bilder/", m_root + "Bilder"})
  {
    Look([&](CGUIWindow& w) {
      shown.push_back(Rows(w));
      Press(w, 414);
    });
    std::string path;
    EXPECT_FALSE(CGUIDialogFileBrowser::ShowAndGetFile(directory, ".jpg|.png", "pick", path, false,
                                                       false, false));
  }
  // Stops the test here if a dialog did not run its step, since shown[0] and shown[1] are read
  // next.
  ASSERT_EQ(2U, shown.size());
  EXPECT_EQ((std::vector<std::string>{"..", "Urlaub", "b.png", "Straße.jpg"}), shown[0]);
  EXPECT_EQ(shown[0], shown[1]);
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(FileBrowserTest, OkIsOffOnFoldersWhenFilesAreWanted)
{
  bool onFolder = true, onFile = false, onBrowse = true;
  Open("Tree");
  Look([&](CGUIWindow& w) { SelectRow(w, 450, RowOf(w, "Alben")); });
  Look([&](CGUIWindow& w) { onFolder = w.GetControl(413)->IsDisabled(); });
  Open("Bilder");
  Look([&](CGUIWindow& w) { SelectRow(w, 450, RowOf(w, "b.png")); });
  Look([&](CGUIWindow& w) {
    onFile = w.GetControl(413)->IsDisabled();
    Press(w, 413);
  });
  std::string path;
  EXPECT_TRUE(CGUIDialogFileBrowser::ShowAndGetFile({m_source}, "", "pick", path));
  EXPECT_EQ(m_root + "Bilder/b.png", path);
  EXPECT_TRUE(onFolder);
  EXPECT_FALSE(onFile);

  // The candidates' browse entry cannot be confirmed.
  CFileItemList candidates;
  auto none = std::make_shared<CFileItem>("none");
  none->SetPath("thumb://None");
  // The candidate becomes row 0 of the thumbnails and the browse entry row 1, which is why the
  // steps below select 1 and then click 0.
  candidates.Add(none);
  // Two files of two rows: the thumbnails show them.
  Look([&](CGUIWindow& w) { SelectRow(w, 451, 1); });
  Look([&](CGUIWindow& w) {
    onBrowse = w.GetControl(413)->IsDisabled();
    ClickRow(w, 451, 0);
  });
  std::string result;
  EXPECT_TRUE(CGUIDialogFileBrowser::ShowAndGetImage(candidates, {m_source}, "thumb", result));
  // A candidate is handed back by its own path, unchanged, although it is no file.
  EXPECT_EQ("thumb://None", result);
  EXPECT_TRUE(onBrowse);
}

// Looking for a folder, an entry of the top list is opened before it is
// taken: OK there does nothing, inside it takes the folder shown. A whole
// path typed replaces the folder shown; a name is taken inside it.
TEST_F(FileBrowserTest, AFolderIsTakenFromInsideItAndATypedPathReplacesTheOneFilledIn)
{
  bool offAtTop = false;
  Look([&](CGUIWindow& w) { SelectRow(w, 450, RowOf(w, "Tree")); });
  Look([&](CGUIWindow& w) {
    offAtTop = w.GetControl(413)->IsDisabled();
    // Pressing OK on the source must leave the dialog where it is: the next step looks for "Tree"
    // again and would fail if the press had opened or taken it.
    Press(w, 413);
  });
  Open("Tree");
  Look([&](CGUIWindow& w) { Press(w, 413); });
  std::string path;
  EXPECT_TRUE(CGUIDialogFileBrowser::ShowAndGetDirectory({m_source}, "folder", path, false));
  EXPECT_TRUE(AllStepsRan());
  EXPECT_TRUE(offAtTop);
  EXPECT_EQ(m_root, path);

  struct Case
  {
    std::string typed;
    std::string chosen;
  };
  // With Bilder open, a typed whole path comes back as typed, slash included, while "Urlaub"
  // becomes Bilder/Urlaub below the root, with no slash added.
  for (const Case& c :
       {Case{m_root + "Alben/", m_root + "Alben/"}, Case{"Urlaub", m_root + "Bilder/Urlaub"}})
  {
    m_keyboard->answers = {c.typed};
    m_keyboard->initials.clear();
    m_keyboard->headings.clear();
    Open("Tree");
    Open("Bilder");
    // Button 417 asks for the path on the keyboard. The answer ends the dialog by itself, so no
    // press of OK follows.
    Look([&](CGUIWindow& w) { Press(w, 417); });
    std::string typed;
    EXPECT_TRUE(CGUIDialogFileBrowser::ShowAndGetDirectory({m_source}, "folder", typed, false))
        << c.typed;
    EXPECT_TRUE(AllStepsRan()) << c.typed;
    // An empty field, the folder shown in the heading: nothing to delete first.
    EXPECT_EQ(std::vector<std::string>{""}, m_keyboard->initials) << c.typed;
    ASSERT_EQ(1u, m_keyboard->headings.size()) << c.typed;
    EXPECT_NE(std::string::npos, m_keyboard->headings[0].find(m_root + "Bilder/")) << c.typed;
    EXPECT_EQ(c.chosen, typed) << c.typed;
  }
}

TEST_F(FileBrowserTest, BrowsingForAnImageStartsAtTheSourcesWithoutAnError)
{
  testsupport::CLogCapture log;
  // Without an open log the check for errors at the end would pass without having looked at
  // anything.
  ASSERT_TRUE(log.IsOpen());
  CFileItemList candidates;
  auto none = std::make_shared<CFileItem>("none");
  none->SetPath("thumb://None");
  candidates.Add(none);
  std::vector<std::string> rows;
  // The browse entry follows the candidates.
  Look([&](CGUIWindow& w) { ClickRow(w, 451, 1); });
  Look([&](CGUIWindow& w) { rows = Rows(w); });
  Open("Tree");
  Open("Bilder");
  // The sources are shown in the list 450, but Bilder, with its pictures, in the thumbnails 451,
  // so this click goes to the other control than the two steps before it.
  Look([&](CGUIWindow& w) { ClickRow(w, 451, RowOf(w, "b.png")); });
  std::string result;
  EXPECT_TRUE(CGUIDialogFileBrowser::ShowAndGetImage(candidates, {m_source}, "thumb", result));
  EXPECT_EQ(m_root + "Bilder/b.png", result);
  EXPECT_EQ(std::vector<std::string>{"Tree"}, rows);
  EXPECT_FALSE(log.Has("ERROR")) << log.Text();
}

TEST_F(FileBrowserTest, AWritableFolderIsProbedWithoutTouchingTheUsersFiles)
{
  // Root writes through any mode bits: a folder of /proc takes no new file.
  const std::string readOnly = geteuid() == 0 ? "/proc/" : m_root + "leer/";
  // Taking away the write bits is what makes leer/ read-only for an ordinary user; they are given
  // back at the end of the test.
  if (geteuid() != 0)
    chmod(readOnly.c_str(), 0555);
  CMediaSource locked;
  locked.FromNameAndPaths("Locked", {readOnly});

  bool okShown = false;
  Look([&](CGUIWindow& w) { ClickRow(w, 450, RowOf(w, "Locked")); });
  Look([&](CGUIWindow& w) { Press(w, 413); });
  When(WindowDialogOk, [&](CGUIWindow& ok) {
    okShown = true;
    Press(ok, 10);
  });
  // The refusal closes only the message box. The browser stays open behind it and needs this
  // cancel for the call to return.
  Cancel();
  std::string path;
  EXPECT_FALSE(CGUIDialogFileBrowser::ShowAndGetDirectory({locked}, "folder", path, true));
  EXPECT_TRUE(okShown);

  // Inside a folder the folder itself is chosen.
  Open("Tree");
  Open("Bilder");
  Look([&](CGUIWindow& w) { Press(w, 413); });
  EXPECT_TRUE(CGUIDialogFileBrowser::ShowAndGetDirectory({m_source}, "folder", path, true));
  EXPECT_EQ(m_root + "Bilder/", path);
  std::string kept;
  // The name 1 is taken in Bilder on purpose: a write probe using that name would have replaced
  // the x.
  std::ifstream(m_root + "Bilder/1") >> kept;
  EXPECT_EQ("x", kept) << "the user's file named 1 was overwritten";
  std::vector<std::string> rows;
  Open("Tree");
  Open("Bilder");
  Look([&](CGUIWindow& w) {
    rows = Rows(w);
    Press(w, 414);
  });
  std::string other;
  // A second visit with an empty mask lists every file, so a file left by the probe would appear
  // as an extra row.
  CGUIDialogFileBrowser::ShowAndGetFile({m_source}, "", "pick", other);
  EXPECT_EQ((std::vector<std::string>{"..", "Urlaub", "1", "b.png", "readme.txt", "Straße.jpg"}),
            rows)
      << "the probe was left behind";
  if (geteuid() != 0)
    chmod(readOnly.c_str(), 0755);
}

TEST_F(FileBrowserTest, ANewFolderIsNamedOnTheKeyboard)
{
  // Answers are used in order: the first press of 415 gets "Neu", the second gets the name that
  // climbs out of the folder and must be refused with a message box.
  m_keyboard->answers = {"Neu", "../draußen"};
  bool refused = false;
  Open("Tree");
  Open("leer");
  Look([&](CGUIWindow& w) { Press(w, 415); });
  Look([&](CGUIWindow& w) { Press(w, 415); });
  When(WindowDialogOk, [&](CGUIWindow& ok) {
    refused = true;
    Press(ok, 10);
  });
  std::vector<std::string> rows;
  Look([&](CGUIWindow& w) {
    rows = Rows(w);
    Press(w, 414);
  });
  std::string path;
  CGUIDialogFileBrowser::ShowAndGetDirectory({m_source}, "folder", path, true);
  EXPECT_EQ((std::vector<std::string>{"..", "Neu"}), rows);
  struct stat info
  {};
  EXPECT_EQ(0, stat((m_root + "leer/Neu").c_str(), &info));
  // From leer/, "../draußen" would lead to the root of the tree, so that is where the folder must
  // not exist.
  EXPECT_NE(0, stat((m_root + "draußen").c_str(), &info));
  EXPECT_TRUE(refused);
}

TEST_F(FileBrowserTest, SeveralFilesAreMarkedWithHighlight)
{
  Open("Tree");
  Open("Bilder");
  Look([&](CGUIWindow& w) {
    ClickRow(w, 450, RowOf(w, "b.png"), ActionHighlightItem);
    ClickRow(w, 450, RowOf(w, "readme.txt"), ActionHighlightItem);
    // Highlighting toggles: marking the file 1 twice leaves it unmarked. The folder Urlaub is
    // highlighted as well but does not reach the result, so two paths remain.
    ClickRow(w, 450, RowOf(w, "1"), ActionHighlightItem);
    ClickRow(w, 450, RowOf(w, "1"), ActionHighlightItem);
    ClickRow(w, 450, RowOf(w, "Urlaub"), ActionHighlightItem);
    Press(w, 413);
  });
  std::vector<std::string> paths;
  EXPECT_TRUE(CGUIDialogFileBrowser::ShowAndGetFileList({m_source}, "", "pick", paths));
  EXPECT_EQ((std::vector<std::string>{m_root + "Bilder/b.png", m_root + "Bilder/readme.txt"}),
            paths);
}

TEST_F(FileBrowserTest, TheNetworkEntryNeedsTheMasterLockOpen)
{
  struct Case
  {
    int masterLock;
    int currentProfile;
    bool masterUser;
    bool offered;
  };
  // Among these cases the entry is missing only when all three hold: a lock mode other than 0, a
  // profile other than 0, and no master user. Each of the first three rows lifts one of these
  // conditions.
  const Case cases[] = {
      {0, 1, false, true},
      {1, 0, false, true},
      {1, 1, true, true},
      {1, 1, false, false},
  };
  for (const Case& c : cases)
  {
    // Made anew in each pass from the current table, so the replaced functions, which refer to
    // this pass's case, do not outlive it.
    testsupport::CScopedServices<GUIPasswordServices> profiles(
        *CServiceStore<GUIPasswordServices>::Get());
    profiles.Update([&c](GUIPasswordServices& table) {
      table.getProfile = [&c](int, ProfileLocks& locks, std::string&) {
        locks.lockMode = c.masterLock;
        return true;
      };
      table.getCurrentProfileIndex = [&c] { return c.currentProfile; };
    });
    g_passwordManager.bMasterUser = c.masterUser;
    std::vector<std::string> rows;
    Look([&](CGUIWindow& w) {
      rows = Rows(w);
      Press(w, 414);
    });
    std::string path;
    CGUIDialogFileBrowser::ShowAndGetSource(path, true, nullptr);
    const bool offered = !rows.empty() && rows.back() == "#1032";
    EXPECT_EQ(c.offered, offered) << c.masterLock << c.currentProfile << c.masterUser;
  }
  // The password manager is global, so the flag is put back for the tests that run after this one.
  g_passwordManager.bMasterUser = false;
}

TEST_F(FileBrowserTest, ANetworkLocationIsAddedWhenListedOrWhenTheUserAgrees)
{
  testsupport::CVsftpdServer server;
  if (!server.Running())
    GTEST_SKIP() << "no vsftpd";
  testsupport::CTempFolder profile{"pemtar-browse-profile"};
  const std::string savedProfile = CSpecialPaths::GetPath("profile");
  // Locations added here belong to a temporary profile. The former path is kept and set again at
  // the end.
  CSpecialPaths::SetProfilePath(profile.Folder());
  const std::string served = server.Url("");
  const std::string unreachable = "ftp://127.0.0.1:1/";
  // One address per click on the add entry: the served one is listed without a question, the
  // unreachable one is first declined and then, typed again, accepted.
  std::deque<std::string> typed = {served, unreachable, unreachable};
  testsupport::CScopedServices<DialogsServices> dialogs(*CServiceStore<DialogsServices>::Get());
  dialogs.Update([&typed](DialogsServices& table) {
    table.showNetworkAddress = [&typed](std::string& path) {
      // With no address left the function answers false, like a user who typed nothing.
      if (typed.empty())
        return false;
      path = typed.front();
      typed.pop_front();
      return true;
    };
  });

  const auto addLocation = [this] {
    // The add entry is the last row. Its index is worked out when the step runs, because it moves
    // down with each location added.
    Look([](CGUIWindow& w) { ClickRow(w, 450, static_cast<int>(Rows(w).size()) - 1); });
  };
  std::vector<std::string> rows;
  addLocation();
  addLocation();
  // Button 10 declines and 11, further down, agrees. The rows noted between the two show that
  // declining added nothing.
  When(WindowDialogYesNo, [](CGUIWindow& box) { Press(box, 10); });
  Look([&](CGUIWindow& w) { rows = Rows(w); });
  addLocation();
  When(WindowDialogYesNo, [](CGUIWindow& box) { Press(box, 11); });
  std::vector<std::string> after;
  Look([&](CGUIWindow& w) {
    after = Rows(w);
    Press(w, 414);
  });
  std::string path;
  EXPECT_FALSE(CGUIDialogFileBrowser::ShowAndGetSource(path, true, nullptr));
  EXPECT_TRUE(AllStepsRan());
  std::string servedName = served;
  // The label is the address without its closing slash.
  servedName.pop_back();
  // The automatic network roots stand before them.
  const auto typedOnes = [](std::vector<std::string> labels) {
    std::erase_if(labels, [](const std::string& label) {
      return label.rfind("ftp://", 0) != 0 && label != "#1032";
    });
    return labels;
  };
  rows = typedOnes(rows);
  after = typedOnes(after);
  EXPECT_EQ((std::vector<std::string>{servedName, "#1032"}), rows);
  EXPECT_EQ((std::vector<std::string>{"ftp://127.0.0.1:1", servedName, "#1032"}), after);
  EXPECT_TRUE(CMediaManager::GetInstance().HasLocation(unreachable));
  // The media manager is a single shared instance, so both locations are taken out again before
  // the test ends.
  CMediaManager::GetInstance().RemoveLocation(unreachable);
  CMediaManager::GetInstance().RemoveLocation(served);
  CSpecialPaths::SetProfilePath(savedProfile);
}

} // namespace
