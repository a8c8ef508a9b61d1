// The media source dialog over a sources.xml in a temporary master profile,
// driven by steps; sources.xml is read back with xmllint.

#include "dialogs/GUIDialogMediaSource.h"
#include "dialogs/DialogsServices.h"
#include "dialogs/GUIDialogBusy.h"
#include "dialogs/test/PlaceDialogsFixture.h"
#include "filesystem/DirectoryServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/engine/GuiEngineWiring.h"
#include "items/MediaSource.h"
#include "settings/MediaSourceSettings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/StalledServer.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using placetest::PlaceTest;

class MediaSourceTest : public PlaceTest
{
protected:
  void SetUp() override
  {
    PlaceTest::SetUp();
    m_savedMaster = CSpecialPaths::GetPath("masterprofile");
    CSpecialPaths::SetMasterProfilePath(m_tree.Path("master") + "/");
    m_tree.Write("master/sources.xml",
                 "<sources><music><default pathversion=\"1\"></default><source><name>music"
                 "</name><path pathversion=\"1\">/srv/old/</path></source></music></sources>");
    mkdir(m_tree.Path("Music").c_str(), 0755);
    CMediaSourceSettings::Get().Clear();
    ASSERT_TRUE(CMediaSourceSettings::Get().Load(CMediaSourceSettings::GetSourcesFile()));
    WriteWindow("DialogMediaSource.xml",
                "<defaultcontrol>10</defaultcontrol><controls>" + Labels({2}) +
                    TextUtils::Format(List, 10) + Buttons({11, 13, 14, 18, 19, 20}) +
                    R"(<control type="edit" id="12"><width>400</width><height>40</height>
                    </control></controls>)");
    CGUIWindowManager::GetInstance().Add(new CGUIDialogMediaSource());
    m_services.Update([this](DialogsServices& dialogs) {
      dialogs.saveAuthenticatedUrl = [this](const std::string& url) { m_saved.push_back(url); };
    });
  }
  void TearDown() override
  {
    PlaceTest::TearDown();
    CMediaSourceSettings::Get().Clear();
    CSpecialPaths::SetMasterProfilePath(m_savedMaster);
  }

  std::string Saved(const std::string& xpath)
  {
    const std::string out = m_tree.Path("xpath.txt");
    testsupport::RunTool({"xmllint", "--xpath", xpath, m_tree.Path("master/sources.xml")}, "", out,
                         true);
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    std::string value = text.str();
    while (!value.empty() && value.back() == '\n')
      value.pop_back();
    return value;
  }

  // Types the path on the keyboard into the first row, then OK; answers the
  // yes/no questions (listing, scan) with the given answers.
  void AddWithPath(const std::string& path, std::vector<bool> answers = {})
  {
    m_keyboard->answers.push_back(path);
    When(WindowDialogMediaSource, [](CGUIWindow& w) { ClickRow(w, 10, 0); });
    When(WindowDialogMediaSource, [this](CGUIWindow& w) {
      m_name = static_cast<CGUIDialogMediaSource&>(w).GetName();
      Press(w, 18);
    });
    for (bool yes : answers)
      When(WindowDialogYesNo, [yes](CGUIWindow& box) { Press(box, yes ? 11 : 10); });
  }

  std::vector<std::string> Names(const std::string& type)
  {
    std::vector<std::string> names;
    if (const MediaSourceList* list = CMediaSourceSettings::Get().GetSources(type))
      for (const CMediaSource& source : *list)
        names.push_back(source.name);
    return names;
  }

  testsupport::CTempFolder m_tree{"pemtar-sources"};
  std::string m_savedMaster;
  testsupport::CScopedServices<DialogsServices> m_services{*CServiceStore<DialogsServices>::Get()};
  std::vector<std::string> m_saved;
  std::string m_name;
};

TEST_F(MediaSourceTest, ANameTakenInAnyCaseGetsANumber)
{
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "no xmllint";
  const std::string folder = m_tree.Path("Music") + "/";
  AddWithPath(folder, {false});
  EXPECT_TRUE(CGUIDialogMediaSource::ShowAndAddMediaSource("music"));
  AddWithPath(folder, {false});
  EXPECT_TRUE(CGUIDialogMediaSource::ShowAndAddMediaSource("music"));
  EXPECT_TRUE(AllStepsRan());
  EXPECT_EQ("Music", m_name) << "the proposed name is the folder's";
  EXPECT_EQ((std::vector<std::string>{"music", "Music (2)", "Music (3)"}), Names("music"));
  EXPECT_EQ("Music (3)", Saved("string(//music/source[3]/name)"));
  EXPECT_EQ(folder, Saved("string(//music/source[3]/path)"));
}

TEST_F(MediaSourceTest, ARenameOnlyInCaseKeepsTheName)
{
  When(WindowDialogMediaSource, [](CGUIWindow& w) {
    CGUIMessage text(GuiMsgLabel2Set, w.GetID(), 12);
    text.SetLabel("MUSIC");
    w.OnMessage(text);
    Press(w, 12);
  });
  When(WindowDialogMediaSource, [](CGUIWindow& w) { Press(w, 18); });
  When(WindowDialogYesNo, [](CGUIWindow& box) { Press(box, 11); });
  When(WindowDialogYesNo, [](CGUIWindow& box) { Press(box, 10); });
  EXPECT_TRUE(CGUIDialogMediaSource::ShowAndEditMediaSource("music", std::string("Music")));
  EXPECT_TRUE(AllStepsRan());
  EXPECT_EQ(std::vector<std::string>{"MUSIC"}, Names("music"));
  EXPECT_FALSE(CGUIDialogMediaSource::ShowAndEditMediaSource("music", std::string("none")));
}

TEST_F(MediaSourceTest, APluginPathIsTakenWithoutListingIt)
{
  AddWithPath("plugin://plugin.video.example/");
  EXPECT_TRUE(CGUIDialogMediaSource::ShowAndAddMediaSource("video"));
  EXPECT_TRUE(AllStepsRan()) << "a question was asked";
  const MediaSourceList* video = CMediaSourceSettings::Get().GetSources("video");
  ASSERT_TRUE(video != nullptr && video->size() == 1);
  EXPECT_EQ("plugin://plugin.video.example/", video->front().path);
}

TEST_F(MediaSourceTest, RemoveNeedsTwoPathsAndGivesTheFocusToAdd)
{
  const std::string folder = m_tree.Path("Music") + "/";
  std::vector<bool> removeEnabled;
  int focused = 0;
  m_keyboard->answers = {folder, folder};
  When(WindowDialogMediaSource, [&](CGUIWindow& w) {
    removeEnabled.push_back(!w.GetControl(14)->IsDisabled());
    ClickRow(w, 10, 0);
    Press(w, 13);
    ClickRow(w, 10, 1);
    removeEnabled.push_back(!w.GetControl(14)->IsDisabled());
    SelectRow(w, 10, 0);
    Press(w, 14);
    removeEnabled.push_back(!w.GetControl(14)->IsDisabled());
    focused = w.GetFocusedControlID();
    Press(w, 19);
  });
  EXPECT_FALSE(CGUIDialogMediaSource::ShowAndAddMediaSource("music"));
  EXPECT_EQ((std::vector<bool>{false, true, false}), removeEnabled);
  EXPECT_EQ(13, focused);
  EXPECT_EQ(std::vector<std::string>{"music"}, Names("music"));
}

TEST_F(MediaSourceTest, APathTypedGivesTheFocusToOkAndACancelKeepsItOnTheRow)
{
  const std::string folder = m_tree.Path("Music") + "/";
  std::vector<int> focused;
  m_keyboard->answers = {"<cancel>", folder};
  When(WindowDialogMediaSource, [&](CGUIWindow& w) {
    ClickRow(w, 10, 0);
    focused.push_back(w.GetFocusedControlID());
    ClickRow(w, 10, 0);
    focused.push_back(w.GetFocusedControlID());
    Press(w, 19);
  });
  EXPECT_FALSE(CGUIDialogMediaSource::ShowAndAddMediaSource("music"));
  EXPECT_EQ((std::vector<int>{10, 18}), focused);
}

TEST_F(MediaSourceTest, ShareCredentialsGoToThePasswordManagerNotTheFile)
{
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "no xmllint";
  // Nothing listens there: the listing fails and the user adds it anyway.
  AddWithPath("smb://reader:s3cret@127.0.0.1:1/media/", {true, false});
  EXPECT_TRUE(CGUIDialogMediaSource::ShowAndAddMediaSource("music"));
  EXPECT_TRUE(AllStepsRan());
  EXPECT_EQ("media", m_name);
  EXPECT_EQ((std::vector<std::string>{"music", "media"}), Names("music"));
  EXPECT_EQ("smb://127.0.0.1:1/media/", Saved("string(//music/source[2]/path)"));
  EXPECT_EQ("0", Saved("count(//*[contains(., 's3cret')])"));
  ASSERT_FALSE(m_saved.empty());
  EXPECT_EQ("smb://reader:s3cret@127.0.0.1:1/media/", m_saved.back());
}

TEST_F(MediaSourceTest, AServerThatStoppedAnsweringIsGivenUpBehindTheBusyDialog)
{
  using namespace std::chrono_literals;
  // The frames behind the busy dialog, as the program draws them.
  testsupport::CScopedServices<DirectoryServices> directories{
      *CServiceStore<DirectoryServices>::Get()};
  WireGuiEngine();
  WriteWindow("DialogBusy.xml", "<controls></controls>");
  CGUIWindowManager::GetInstance().Add(new CGUIDialogBusy());

  testsupport::CStalledServer server(8s);
  AddWithPath(server.Url());
  When(WindowDialogBusy, [](CGUIWindow& busy) { busy.OnAction(CAction(ActionNavBack)); });
  // Not added after all: back in the dialog, cancelled.
  When(WindowDialogYesNo, [](CGUIWindow& box) { Press(box, 10); });
  When(WindowDialogMediaSource, [](CGUIWindow& w) { Press(w, 19); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(CGUIDialogMediaSource::ShowAndAddMediaSource("video"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "given up, not waited out";
  EXPECT_TRUE(AllStepsRan());
  EXPECT_TRUE(Names("video").empty());
}

} // namespace
