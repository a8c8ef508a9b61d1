// The favourites dialog over a profile's favourites.xml in a temporary tree;
// the file is read back with xmllint after each change.

#include "dialogs/GUIDialogFavourites.h"
#include "core/FrameClock.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/test/PlaceDialogsFixture.h"
#include "filesystem/library/FavouritesDirectory.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "items/FileItem.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedBuiltins.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using placetest::PlaceTest;

class CExecuteRecorder : public IMsgTargetCallback
{
public:
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() != GuiMsgExecute)
      return false;
    ++count;
    openAtRun = CGUIWindowManager::GetInstance().IsWindowActive(WindowDialogFavourites);
    params = message.GetNumStringParams();
    command = params > 0 ? message.GetStringParam() : "";
    return true;
  }
  int count = 0;
  bool openAtRun = true;
  std::size_t params = 0;
  std::string command;
};

class FavouritesDialogTest : public PlaceTest
{
protected:
  void SetUp() override
  {
    PlaceTest::SetUp();
    XFILE::CFavouritesDirectory::Register();
    m_savedVrin = CSpecialPaths::GetPath("vrin");
    m_savedProfile = CSpecialPaths::GetPath("profile");
    CSpecialPaths::SetVrinPath(m_tree.Path("vrin") + "/");
    CSpecialPaths::SetProfilePath(m_tree.Path("profile") + "/");
    m_tree.Write("profile/.keep", "");
    WriteWindow("DialogFavourites.xml", "<defaultcontrol>450</defaultcontrol><controls>" +
                                            TextUtils::Format(List, 450) + "</controls>");
    WriteWindow("DialogContextMenu.xml", R"(<controls>
        <control type="image" id="999"><width>300</width><height>420</height></control>
        <control type="grouplist" id="996"><width>280</width><height>400</height>
          <orientation>vertical</orientation>
          <control type="button" id="1000"><width>280</width><height>40</height></control>
        </control></controls>)");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIDialogFavourites());
    manager.Add(new CGUIDialogContextMenu());
    manager.AddMsgTarget(&m_executed);
    // The application's command, which the favourites here name.
    m_commands = std::make_unique<testsupport::CScopedBuiltins>(BuiltinCommandMap{
        {"activatewindow", {1, [](const std::vector<std::string>&) { return 0; }}}});
  }
  void TearDown() override
  {
    PlaceTest::TearDown();
    m_commands.reset();
    CSpecialPaths::SetVrinPath(m_savedVrin);
    CSpecialPaths::SetProfilePath(m_savedProfile);
  }

  void Favourites(const std::vector<std::string>& names)
  {
    std::string xml = "<favourites>";
    for (const std::string& name : names)
      xml += "<favourite name=\"" + name + "\">ActivateWindow(10002,&quot;/srv/" + name +
             "/&quot;,return)</favourite>";
    m_tree.Write("profile/favourites.xml", xml + "</favourites>");
  }

  // An xpath over the saved file, as xmllint prints it.
  std::string Saved(const std::string& xpath)
  {
    const std::string out = m_tree.Path("xpath.txt");
    testsupport::RunTool({"xmllint", "--xpath", xpath, m_tree.Path("profile/favourites.xml")}, "",
                         out, true);
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    std::string value = text.str();
    while (!value.empty() && value.back() == '\n')
      value.pop_back();
    return value;
  }

  // The names in file order, comma-separated.
  std::string SavedNames()
  {
    std::string names;
    for (int i = 1;; ++i)
    {
      const std::string count = Saved("count(//favourite)");
      if (i > std::atoi(count.c_str()))
        return names;
      names += (i > 1 ? "," : "") + Saved(TextUtils::Format("string(//favourite[%d]/@name)", i));
    }
  }

  void Run()
  {
    CGUIWindow* dialog = CGUIWindowManager::GetInstance().GetWindow(WindowDialogFavourites);
    static_cast<CGUIDialog*>(dialog)->Open();
    EXPECT_TRUE(AllStepsRan());
  }

  void OnList(std::function<void(CGUIWindow&)> act)
  {
    When(WindowDialogFavourites, std::move(act));
  }
  static void Act(CGUIWindow& w, int row, int action) { ClickRow(w, 450, row, action); }
  void CloseFavourites()
  {
    OnList([](CGUIWindow& w) { w.Close(); });
  }

  testsupport::CTempFolder m_tree{"pemtar-favourites-dialog"};
  std::string m_savedVrin, m_savedProfile;
  std::unique_ptr<testsupport::CScopedBuiltins> m_commands;
  CExecuteRecorder m_executed;
};

TEST_F(FavouritesDialogTest, MovingSwapsWithTheOtherEnd)
{
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "no xmllint";
  Favourites({"a", "b", "c", "d"});
  std::vector<std::string> files;
  int selected = -1;
  OnList([&](CGUIWindow& w) {
    Act(w, 0, ActionMoveItemUp);
    files.push_back(SavedNames());
    selected = SelectedRow(w, 450);
    Act(w, 0, ActionMoveItemDown);
    files.push_back(SavedNames());
    Act(w, 3, ActionMoveItemDown);
    files.push_back(SavedNames());
    w.Close();
  });
  Run();
  EXPECT_EQ((std::vector<std::string>{"d,b,c,a", "b,d,c,a", "a,d,c,b"}), files);
  EXPECT_EQ(3, selected);
}

TEST_F(FavouritesDialogTest, RemovingKeepsTheSelectionInTheList)
{
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "no xmllint";
  Favourites({"a", "b", "c"});
  int afterLast = -1, afterOnly = -1;
  std::string two, none;
  OnList([&](CGUIWindow& w) {
    Act(w, 2, ActionDeleteItem);
    afterLast = SelectedRow(w, 450);
    two = SavedNames();
    Act(w, 0, ActionDeleteItem);
    Act(w, 0, ActionDeleteItem);
    afterOnly = SelectedRow(w, 450);
    none = Saved("count(//favourite)");
    // Out of range: nothing happens.
    Act(w, 5, ActionDeleteItem);
    w.Close();
  });
  Run();
  EXPECT_EQ("a,b", two);
  EXPECT_EQ(1, afterLast);
  EXPECT_EQ("0", none);
  EXPECT_LE(afterOnly, 0);
}

TEST_F(FavouritesDialogTest, TheMenuOfASingleFavouriteHasNoMoves)
{
  Favourites({"only"});
  std::vector<std::string> labels;
  OnList([&](CGUIWindow& w) { Act(w, 0, ActionContextMenu); });
  When(WindowDialogContextMenu, [&](CGUIWindow& menu) {
    for (int id = 1001; id <= 1006; ++id)
      labels.push_back(Text(menu, id));
    menu.OnAction(CAction(ActionNavBack));
  });
  OnList([&](CGUIWindow& w) {
    Act(w, 0, ActionMoveItemUp);
    w.Close();
  });
  Run();
  EXPECT_EQ((std::vector<std::string>{"#15015", "#118", "#20019", "<none>", "<none>", "<none>"}),
            labels);
}

TEST_F(FavouritesDialogTest, RunningClosesTheDialogBeforeTheCommandRuns)
{
  m_tree.Write("profile/favourites.xml", "<favourites><favourite name=\"Pictures\">"
                                         "ActivateWindow(10002,&quot;/srv/a b/&quot;,return)"
                                         "</favourite></favourites>");
  OnList([&](CGUIWindow& w) { Act(w, 0, ActionSelectItem); });
  Run();
  EXPECT_FALSE(m_executed.openAtRun);
  EXPECT_EQ(1, m_executed.count);
  EXPECT_EQ("ActivateWindow(10002,\"/srv/a b/\",return)", m_executed.command);
}

// A favourite whose text names no command is not handed on to fail in the
// log: it is told (in a toast, which the running program's test reads).
TEST_F(FavouritesDialogTest, AFavouriteThatNamesNoCommandSaysSo)
{
  m_tree.Write("profile/favourites.xml",
               "<favourites><favourite name=\"Odd\">NoSuchThing(x)</favourite></favourites>");
  testsupport::CLogCapture log;
  OnList([&](CGUIWindow& w) { Act(w, 0, ActionSelectItem); });
  Run();
  EXPECT_EQ(0, m_executed.count);
  EXPECT_TRUE(log.Has("the favourite 'Odd' names no command: NoSuchThing(x)")) << log.Text();
  // The toast is queued for the program's toast dialog, which takes it.
  WriteWindow("DialogKaiToast.xml", R"(<controls>
      <control type="label" id="401"><width>400</width><height>40</height></control>
    </controls>)");
  CFrameClock::AdvanceFrameClock(false, true, 0.0f, CFrameClock::GetFrameTime() + 100000);
  CGUIDialogKaiToast toasts;
  CScopedLock lock(CGraphicContext::GetInstance());
  EXPECT_TRUE(toasts.DoWork());
}

TEST_F(FavouritesDialogTest, ARenameKeepsTheCommandAndTheSameNameSavesAgain)
{
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "no xmllint";
  Favourites({"a", "b"});
  m_keyboard->answers = {"a\"),Quit(", "<cancel>"};
  std::string renamed, command, again;
  OnList([&](CGUIWindow& w) { Act(w, 0, ActionContextMenu); });
  When(WindowDialogContextMenu, [](CGUIWindow& menu) { Press(menu, 1004); });
  OnList([&](CGUIWindow& w) {
    renamed = SavedNames();
    command = Saved("string(//favourite[1])");
    std::remove(m_tree.Path("profile/favourites.xml").c_str());
    Act(w, 1, ActionContextMenu);
  });
  When(WindowDialogContextMenu, [](CGUIWindow& menu) { Press(menu, 1004); });
  OnList([&](CGUIWindow& w) {
    again = SavedNames();
    w.Close();
  });
  Run();
  EXPECT_EQ("a\"),Quit(,b", renamed);
  EXPECT_EQ("ActivateWindow(10002,\"/srv/a/\",return)", command);
  EXPECT_EQ("a\"),Quit(,b", again) << "a cancelled keyboard still saves";
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), m_keyboard->initials);
}

TEST_F(FavouritesDialogTest, AFavouriteWithoutThumbnailIsOfferedNone)
{
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "no xmllint";
  m_tree.Write("profile/favourites.xml",
               "<favourites><favourite name=\"a\">Quit()</favourite>"
               "<favourite name=\"b\" thumb=\"/srv/b.png\">Reboot()</favourite></favourites>");
  std::vector<std::string> offered;
  const auto choose = [&](const std::string& path) {
    When(WindowDialogFileBrowser, [&offered, path](CGUIWindow& browser) {
      auto& files = static_cast<CGUIDialogFileBrowser&>(browser);
      const int view = files.GetViewContainerID();
      for (int i = 0; i < 3; ++i)
      {
        SelectRow(browser, view, i);
        offered.push_back(files.GetCurrentListItem()->GetPath());
      }
      for (int i = 0; i < 3; ++i)
      {
        SelectRow(browser, view, i);
        if (files.GetCurrentListItem()->GetPath() == path)
          return ClickRow(browser, view, i);
      }
    });
  };
  OnList([&](CGUIWindow& w) { Act(w, 0, ActionContextMenu); });
  When(WindowDialogContextMenu, [](CGUIWindow& menu) { Press(menu, 1005); });
  choose("thumb://None");
  OnList([&](CGUIWindow& w) { Act(w, 1, ActionContextMenu); });
  When(WindowDialogContextMenu, [](CGUIWindow& menu) { Press(menu, 1005); });
  choose("thumb://None");
  CloseFavourites();
  Run();
  // Rows wrap in the list: "a" has two rows, "b" three.
  EXPECT_EQ((std::vector<std::string>{"thumb://None", "image://Browse", "image://Browse",
                                      "thumb://Current", "thumb://None", "image://Browse"}),
            offered);
  EXPECT_EQ("", Saved("string(//favourite[2]/@thumb)"));
  EXPECT_EQ("0", Saved("count(//favourite[1]/@thumb[string-length(.) > 0])"));
}

} // namespace
