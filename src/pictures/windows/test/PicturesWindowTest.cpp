// The pictures window, its view state and the picture info dialog over
// folders made at test time, in windows loaded by the window manager.
#include "pictures/windows/test/PicturesWindowsFixture.h"

#include "dialogs/DialogsServices.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogMediaSource.h"
#include "input/lib/Action.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "pictures/windows/GUIViewStateWindowPictures.h"
#include "pictures/windows/SlideshowInfo.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "windows/GUIViewState.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

namespace
{

using picturewindowstest::PicturesWindowsTest;

class PicturesWindowTest : public PicturesWindowsTest
{
protected:
  // A failed ASSERT here leaves only this helper; the calling test goes on.
  void Show(const std::string& path)
  {
    CGUIWindowManager::GetInstance().ActivateWindow(WindowPictures, path);
    ASSERT_EQ(WindowPictures, CGUIWindowManager::GetInstance().GetActiveWindow());
    ASSERT_TRUE(pictures->Update(path));
  }

  // A control that does not exist counts as not disabled.
  bool Disabled(int control) const
  {
    const CGUIControl* button = pictures->GetControl(control);
    return button != nullptr && button->IsDisabled();
  }
};

TEST_F(PicturesWindowTest, ViewStateSortsByTheFiveMethodsAndListsVideosWhenAsked)
{
  // The empty path stands for the list of sources, which offers two sort methods where a real
  // folder offers five.
  CFileItemList root("");
  root.m_bIsFolder = true;
  std::unique_ptr<CGUIViewState> atRoot(CGUIViewState::GetViewState(WindowPictures, root));
  EXPECT_EQ(2, atRoot->GetSortMethodCount());
  EXPECT_EQ(SortByLabel, atRoot->GetSortMethod().sortBy);
  EXPECT_EQ("pictures", atRoot->GetSourceType());

  CFileItemList folder(Path("pictures/"));
  folder.m_bIsFolder = true;
  std::unique_ptr<CGUIViewState> inFolder(CGUIViewState::GetViewState(WindowPictures, folder));
  EXPECT_EQ(5, inFolder->GetSortMethodCount());
  struct Case
  {
    SortBy method;
    CItemLabelMasks masks;
  };
  // One row for each of the five methods counted above. Their order here need not be that of the
  // view state, since the loop steps on until the method comes up.
  const Case cases[] = {{SortBySize, CItemLabelMasks("%L", "%I", "%L", "%I")},
                        {SortByDate, CItemLabelMasks("%L", "%J", "%L", "%J")},
                        {SortByDateTaken, CItemLabelMasks("%L", "%t", "%L", "%J")},
                        {SortByFile, CItemLabelMasks("%L", "%I", "%L", "")},
                        {SortByLabel, CItemLabelMasks("%L", "%I", "%L", "")}};
  for (const Case& c : cases)
  {
    // Ends only when the wanted method is current, so a row added to the table must name a method
    // that the view state offers.
    while (inFolder->GetSortMethod().sortBy != c.method)
      inFolder->SetNextSortMethod();
    CItemLabelMasks masks;
    inFolder->GetSortMethodLabelMasks(masks);
    EXPECT_EQ(c.masks, masks) << c.method;
  }

  const std::string pictureExtensions = CAdvancedSettings::GetInstance().pictureExtensions;
  // The same view state object is asked before and after the setting changes, so the extensions
  // have to be worked out on each call. The last line of the test turns the setting off again,
  // because the settings are shared with other tests.
  CSettings::Get().SetBool(CSettings::SETTING_PICTURES_SHOWVIDEOS, false);
  EXPECT_EQ(pictureExtensions, inFolder->GetExtensions());
  CSettings::Get().SetBool(CSettings::SETTING_PICTURES_SHOWVIDEOS, true);
  EXPECT_EQ(pictureExtensions + "|" + CAdvancedSettings::GetInstance().videoExtensions,
            inFolder->GetExtensions());
  CSettings::Get().SetBool(CSettings::SETTING_PICTURES_SHOWVIDEOS, false);
}

TEST_F(PicturesWindowTest, SlideshowButtonsFollowTheListing)
{
  // Puts a parent item into the listings, so that "files/" holds a folder entry which must not
  // enable the recursive slideshow.
  CSettings::Get().SetBool(CSettings::SETTING_FILELISTS_SHOWPARENTDIRITEMS, true);
  std::filesystem::create_directories(Path("pictures/folders/one"));
  std::filesystem::create_directories(Path("pictures/folders/two"));
  Picture("files/a.png");
  Picture("files/b.png");

  struct Case
  {
    std::string folder;
    bool slideshowDisabled;
    bool recursiveDisabled;
  };
  // The plain slideshow needs a picture in the listing, the recursive one a real subfolder.
  // "folders/" has "one" and "two" but no picture, so only the recursive button is enabled;
  // "files/" has two pictures and no subfolder, so it is the other way round.
  const Case cases[] = {
      {"folders/", true, false}, // folders only
      {"files/", false, true}, // the parent item is no folder to descend
  };
  for (const Case& c : cases)
  {
    Show(Path("pictures/" + c.folder));
    EXPECT_EQ(c.slideshowDisabled, Disabled(CGUIWindowPictures::ControlSlideshow)) << c.folder;
    EXPECT_EQ(c.recursiveDisabled, Disabled(CGUIWindowPictures::ControlRecursiveSlideshow))
        << c.folder;
  }
}

TEST_F(PicturesWindowTest, FolderPicturesOfEitherCaseAreNotListed)
{
  Picture("covers/folder.jpg");
  Picture("covers/FOLDER.JPG");
  Picture("covers/shown.png");
  Show(Path("pictures/covers/"));
  // Shows that the folder was listed at all; without it the two checks for -1 would also pass on
  // an empty listing.
  EXPECT_GE(pictures->IndexOf("shown.png"), 0);
  EXPECT_EQ(-1, pictures->IndexOf("folder.jpg"));
  EXPECT_EQ(-1, pictures->IndexOf("FOLDER.JPG"));
}

TEST_F(PicturesWindowTest, PicturesOpenTheSlideshowOnThemAndFoldersStartAtTheFirst)
{
  std::filesystem::create_directories(Path("pictures/mixed/sub"));
  Picture("mixed/a.png", "red");
  Picture("mixed/b.png", "green");
  Picture("mixed/c.png", "blue");
  Show(Path("pictures/mixed/"));

  struct Case
  {
    std::string label;
    int slide;
  };
  // Slides count from 0 and leave the folder out: a.png, b.png and c.png are 0, 1 and 2. Opening
  // b.png therefore starts at 1, and opening "sub" starts at 0 with the same three slides.
  const Case cases[] = {{"b.png", 1}, {"sub", 0}};
  for (const Case& c : cases)
  {
    const int index = pictures->IndexOf(c.label);
    ASSERT_GE(index, 0) << c.label;
    EXPECT_TRUE(pictures->ShowPicture(index, false)) << c.label;
    EXPECT_EQ(WindowSlideshow, CGUIWindowManager::GetInstance().GetActiveWindow());
    EXPECT_EQ(3, slideshow->NumSlides());
    EXPECT_EQ(c.slide, slideshow->CurrentSlideIndex()) << c.label;
    EXPECT_FALSE(slideshow->IsPlaying());
    // Goes back to the pictures window, so that the next case starts from there as the first one
    // did.
    CGUIWindowManager::GetInstance().PreviousWindow();
  }

  // Back in the window the last picture is selected again.
  pictures->ShowPicture(pictures->IndexOf("c.png"), false);
  slideshow->OnAction(CAction(ActionPreviousMenu));
  ASSERT_EQ(WindowPictures, CGUIWindowManager::GetInstance().GetActiveWindow());
  // Compared by list index, not by slide number: "sub" is an entry of the list too, so the two
  // need not agree.
  EXPECT_EQ(pictures->IndexOf("c.png"), pictures->View().GetSelectedItem());
}

TEST_F(PicturesWindowTest, AComicArchiveOpensAsAStoppedSlideshowOfItsPages)
{
  Picture("comic/pages/1.png", "red");
  Picture("comic/pages/2.png", "blue");
  // Needs sh and zip on the machine. Changing into the folder first stores the pages under their
  // bare names, without a directory in front.
  ASSERT_EQ(0, testsupport::RunTool({"sh", "-c",
                                     "cd '" + Path("pictures/comic/pages") +
                                         "' && zip -q ../book.cbz 1.png 2.png"}));
  // With the loose pages gone, the two slides counted below can only come from the archive.
  std::filesystem::remove_all(Path("pictures/comic/pages"));
  Show(Path("pictures/comic/"));
  const int index = pictures->IndexOf("book.cbz");
  ASSERT_GE(index, 0);
  EXPECT_TRUE(pictures->OnClick(index));
  EXPECT_EQ(WindowSlideshow, CGUIWindowManager::GetInstance().GetActiveWindow());
  EXPECT_EQ(2, slideshow->NumSlides());
  EXPECT_FALSE(slideshow->IsPlaying());
}

// The media source dialog, counting its openings; the test's frames close it.
class CCountedMediaSource : public CGUIDialogMediaSource
{
public:
  int opened = 0;

protected:
  // Counted after the base class has set the dialog up, once for each opening.
  void OnInitWindow() override
  {
    CGUIDialogMediaSource::OnInitWindow();
    ++opened;
  }
};

// The list of sources takes its entries from the source menu: "Add
// pictures..." opens the media source dialog, a source offers its edit and
// removal.
TEST_F(PicturesWindowTest, TheSourceListAddsAndEditsThroughTheSourceMenu)
{
  Write("skin/DialogMediaSource.xml",
        "<window><defaultcontrol>10</defaultcontrol><controls><control type=\"list\" "
        "id=\"10\"><width>400</width><height>400</height></control></controls></window>");
  auto* dialog = new CCountedMediaSource();
  CGUIWindowManager::GetInstance().Add(dialog);
  // Has to be set before the click below: the dialog is closed from the frames that run while it
  // is open.
  frames.onFrame = [dialog](int) {
    if (dialog->IsDialogRunning())
      dialog->Close(true);
  };
  testsupport::CScopedServices<DialogsServices> profile;
  profile.Update([](DialogsServices& dialogs) { dialogs.canWriteSources = [] { return true; }; });
  // The sources are shared by the whole process. Clearing them here keeps leftovers out of the
  // list, and clearing them at the end keeps "Holidays" out of later tests.
  CMediaSourceSettings::Get().Clear();
  CMediaSource share;
  share.FromNameAndPaths("pictures", "Holidays", {Path("pictures/")});
  CMediaSourceSettings::Get().AddShare("pictures", share);

  Show("");
  // The entry that adds a source is found by its label, which is "#997" here.
  const int add = pictures->IndexOf("#997");
  const int holidays = pictures->IndexOf("Holidays");
  ASSERT_GE(add, 0);
  ASSERT_GE(holidays, 0);
  EXPECT_TRUE(pictures->OnClick(add));
  EXPECT_EQ(1, dialog->opened);

  CContextMenuButtons buttons;
  pictures->GetContextButtons(holidays, buttons);
  std::vector<int> ids;
  for (const auto& button : buttons)
    ids.push_back(static_cast<int>(button.first));
  // Only the presence of the two buttons is checked, so the menu may hold others and in any order.
  for (const int wanted :
       {CGUIDialogContextMenu::ButtonEditSource, CGUIDialogContextMenu::ButtonRemoveSource})
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), wanted)) << wanted;
  CMediaSourceSettings::Get().Clear();
}

TEST_F(PicturesWindowTest, StartFolderNamesOfAddOnsInAnyCase)
{
  // Both names, in whatever case, lead to the same list of image add-ons.
  for (const char* name : {"plugins", "Plugins", "ADDONS", "addons"})
    EXPECT_EQ("addons://sources/image/", pictures->GetStartFolder(name)) << name;
}

TEST_F(PicturesWindowTest, DeletionIsRefusedWhileTheSettingIsOff)
{
  const std::string kept = Picture("delete/kept.png");
  Show(Path("pictures/delete/"));
  // Turned off only after the folder is listed, so the refusal has to come from the setting as it
  // stands when deletion is asked for.
  CSettings::Get().SetBool(CSettings::SETTING_FILELISTS_ALLOWFILEDELETION, false);
  // The message names only the control and the action, so the item meant is the one selected in
  // the view.
  pictures->View().SetSelectedItem(pictures->IndexOf("kept.png"));
  CGUIMessage click(GuiMsgClicked, pictures->View().GetCurrentControl(), WindowPictures,
                    ActionDeleteItem);
  EXPECT_FALSE(pictures->OnMessage(click));
  EXPECT_TRUE(std::filesystem::exists(kept));

  CContextMenuButtons buttons;
  pictures->GetContextButtons(pictures->IndexOf("kept.png"), buttons);
  // 3 is a button that the next test presses with deletion allowed; with the setting off the menu
  // must not offer it.
  for (const auto& button : buttons)
    EXPECT_NE(3u, button.first);
}

TEST_F(PicturesWindowTest, DeleteAndRenameTouchOnlyFilesOfTheListing)
{
  Picture("listed/here.png");
  const std::string outside = Picture("elsewhere/outside.png");
  Show(Path("pictures/listed/"));
  // With deletion allowed, a refusal below can only be due to the item's path.
  CSettings::Get().SetBool(CSettings::SETTING_FILELISTS_ALLOWFILEDELETION, true);
  // An item whose path leads out of the listed folder, as a crafted
  // listing could give it.
  for (const std::string& path : {outside, Path("pictures/listed/../elsewhere/outside.png")})
  {
    auto item = std::make_shared<CFileItem>(path, false);
    item->SetLabel("crafted");
    pictures->Listing().Add(item);
    // The item was added last, so it has the highest index.
    const int index = pictures->Listing().Size() - 1;
    // True means only that the button was handled. That nothing happened is shown by the file
    // still being there and by no message being left open.
    for (int button : {3, 2})
      EXPECT_TRUE(pictures->OnContextButton(index, button)) << path;
    EXPECT_TRUE(std::filesystem::exists(outside)) << path;
    EXPECT_FALSE(ok->IsDialogRunning());
  }
}

TEST_F(PicturesWindowTest, AnUnreadablePlaylistSaysSo)
{
  // Closes the message as soon as it runs, so that LoadPlayList can return.
  frames.onFrame = [this](int) {
    if (ok->IsDialogRunning())
      ok->Close(true);
  };
  pictures->LoadPlayList(Path("pictures/missing.m3u"));
  // An ASSERT, because the next line reads the first entry and must not do so on an empty list.
  ASSERT_EQ(1u, ok->shown.size());
  EXPECT_EQ("#6|#477", ok->shown[0]);
}

TEST_F(PicturesWindowTest, InfoDialogRowsFollowTheSlideshow)
{
  AddPictures({Picture("info/a.png", "red", "64x48"), Picture("info/b.png", "blue", "32x16")});
  CGUIWindowManager::GetInstance().ActivateWindow(WindowSlideshow);
  ASSERT_TRUE(FramesUntil([this] { return CurrentLoaded(); }));
  Frames(1);

  // A missing row gives "(none)", which differs from a row that is there with an empty text.
  auto rowText = [this](const std::string& name) {
    for (int i = 0; i < info->Rows().Size(); ++i)
      if (info->Rows().Get(i)->GetLabel() == name)
        return info->Rows().Get(i)->GetLabel2();
    return std::string("(none)");
  };
  std::vector<std::string> names;
  // The next picture loads on a thread of its own, in as many frames as the
  // machine takes; the limit only ends a dialog that never follows.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  frames.onFrame = [&](int frame) {
    if (!info->IsDialogRunning())
      return;
    // Frame 2 notes the name of the first picture, checks that no row is without a value, and asks
    // for the next picture. Later frames wait for that one to arrive.
    if (frame == 2)
    {
      names.push_back(rowText("#21800"));
      for (int i = 0; i < info->Rows().Size(); ++i)
        EXPECT_FALSE(info->Rows().Get(i)->GetLabel2().empty());
      EXPECT_TRUE(info->OnAction(CAction(ActionNextPicture)));
    }
    // The slide index alone is not enough, since the rows may follow it some frames later. The
    // check for one name lets "b.png" be added only once, and only after "a.png".
    if (frame > 2 && slideshow->CurrentSlideIndex() == 1 && names.size() == 1 &&
        rowText("#21800") == "b.png")
      names.push_back(rowText("#21800"));
    // On a timeout only "a.png" has been noted, so the comparison after Open fails instead of the
    // test hanging.
    if (names.size() == 2 || std::chrono::steady_clock::now() > giveUp)
      info->Close(true);
  };
  // Returns only once a frame has closed the dialog, so the names are complete on the next line.
  info->Open();
  EXPECT_EQ((std::vector<std::string>{"a.png", "b.png"}), names);

  // Opened again on the same picture, the rows are built anew.
  names.clear();
  // Replaces the callback above. The slideshow still stands on b.png, and this time the row is
  // read in the first frame in which the dialog runs, so it must be filled by then.
  frames.onFrame = [&](int) {
    if (!info->IsDialogRunning())
      return;
    names.push_back(rowText("#21800"));
    info->Close(true);
  };
  info->Open();
  EXPECT_EQ((std::vector<std::string>{"b.png"}), names);
}

} // namespace
