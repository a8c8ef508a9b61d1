// Find-similar in the search window, which the details' find button
// hands its programme to, is tested with them. The programme details over the shipped skin file on
// the real controls: which record button a programme gets, what recording a programme without
// channel or one a guide update removed tells, and that switching closes
// the dialog before playback starts, so its failure shows over the window
// below.

#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "playlists/PlaylistPlayerServices.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/windows/GUIDialogPVRGuideInfo.h"
#include "pvr/windows/GUIWindowPVRSearch.h"
#include "pvr/windows/test/ShippedSkinWindow.h"
#include "testsupport/ScopedServices.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

const char* const OkBody = R"(<defaultcontrol>10</defaultcontrol><controls>
    <control type="label" id="1"><width>400</width><height>40</height></control>
    <control type="textbox" id="9"><width>400</width><height>200</height></control>
    <control type="button" id="10"><width>200</width><height>40</height></control>
  </controls>)";

EPG::BroadcastRef Programme(int64_t start, int64_t end, bool withChannel)
{
  PVR_BROADCAST_INFO record{};
  record.startTime = static_cast<int32_t>(start);
  record.endTime = static_cast<int32_t>(end);
  record.strTitle = "Film";
  auto tag = std::make_shared<EPG::CEpgInfoTag>(record);
  if (withChannel)
    tag->SetChannel(std::make_shared<PVR::CPVRChannel>(false));
  return tag;
}

class PVRGuideInfoDialogTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        pvrwindowstest::CopyShippedWindow(m_folder.Folder(), "DialogPVRInfo.xml"));
    WriteWindow("DialogOK.xml", OkBody);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_ok = new CGUIDialogOK());
    manager.Add(m_dialog = new PVR::CGUIDialogPVRGuideInfo());
    // Each OK box is noted and closed as it shows.
    m_frames.onFrame = [this](int) {
      if (m_ok->IsDialogRunning() && m_ok->HasProcessed())
      {
        m_told.push_back(Text(*m_ok, 1) + "|" + Text(*m_ok, 9));
        m_ok->Close(true);
      }
    };
  }

  void Open(const EPG::BroadcastRef& programme)
  {
    CFileItem item;
    item.SetEPGInfoTag(programme);
    m_dialog->SetProgInfo(item);
    m_dialog->Open_Internal(false);
    Frames(2);
  }

  CGUIButtonControl& Button(int id)
  {
    return *dynamic_cast<CGUIButtonControl*>(m_dialog->GetControl(id));
  }

  const int64_t m_now = std::time(nullptr);
  CGUIDialogOK* m_ok = nullptr;
  PVR::CGUIDialogPVRGuideInfo* m_dialog = nullptr;
  std::vector<std::string> m_told;
  testsupport::CScopedServices<PlaylistPlayerServices> m_player;
};

TEST_F(PVRGuideInfoDialogTest, OnlyAProgrammeStillToEndOffersRecording)
{
  struct Case
  {
    int64_t start, end;
    bool recordShown;
  };
  for (const Case& c : {Case{m_now - 7200, m_now - 3600, false}, Case{m_now - 60, m_now, false},
                        Case{m_now - 60, m_now + 3600, true}, Case{m_now + 60, m_now + 120, true}})
  {
    Open(Programme(c.start, c.end, true));
    EXPECT_EQ(c.recordShown, Button(6).IsVisible()) << c.start - m_now;
    if (c.recordShown)
    {
      EXPECT_EQ("#264", Button(6).GetLabel()) << c.start - m_now;
    }
    // No recording of it: nothing to play.
    EXPECT_FALSE(Button(8).IsVisible());
    EXPECT_EQ("Film", m_dialog->GetCurrentListItem()->GetProperty("title").asString());
    m_dialog->Close(true);
    Frames(1);
  }
}

TEST_F(PVRGuideInfoDialogTest, RecordTellsWhatItCannotRecord)
{
  // Without channel: told so, and the dialog closes.
  Open(Programme(m_now + 60, m_now + 3600, false));
  ASSERT_TRUE(Click(WindowDialogPvrGuideInfo, 6));
  Frames(2);
  EXPECT_EQ(std::vector<std::string>{"#19033|#19067"}, m_told);
  EXPECT_TRUE(m_dialog->IsClosing() || !m_dialog->IsDialogRunning());
  m_dialog->Close(true);

  // A programme its channel's guide no longer holds: refused, the dialog
  // stays with its copy.
  m_told.clear();
  Open(Programme(m_now + 60, m_now + 3600, true));
  ASSERT_TRUE(Click(WindowDialogPvrGuideInfo, 6));
  Frames(2);
  EXPECT_EQ(std::vector<std::string>{"#19033|#19341"}, m_told);
  EXPECT_TRUE(m_dialog->IsDialogRunning() && !m_dialog->IsClosing());
  EXPECT_EQ("Film", m_dialog->GetCurrentListItem()->GetEPGInfoTag()->Title());
}

TEST_F(PVRGuideInfoDialogTest, SwitchingClosesBeforePlaybackAndTellsItsFailure)
{
  std::vector<bool> openWhenPlayed;
  m_player.Update([&](PlaylistPlayerServices& table) {
    table.playFile = [&](const CFileItem& item, bool restart) {
      openWhenPlayed.push_back(m_dialog->IsClosing() || !m_dialog->IsDialogRunning());
      EXPECT_TRUE(item.HasPVRChannelInfoTag());
      EXPECT_FALSE(restart);
      return 0;
    };
  });
  Open(Programme(m_now - 60, m_now + 3600, true));
  ASSERT_TRUE(m_dialog->IsActive());
  CGUIMessage click(GuiMsgClicked, 5, WindowDialogPvrGuideInfo, ActionSelectItem);
  EXPECT_FALSE(m_dialog->OnMessage(click));
  Frames(2);
  // Already closing when playback was asked for.
  EXPECT_EQ(std::vector<bool>{true}, openWhenPlayed);
  // "Channel %s could not be started." with the word for channel.
  EXPECT_EQ(std::vector<std::string>{"#19033|#19035"}, m_told);
}

std::shared_ptr<CFileItem> RecordingItem(const char* title, bool deleted)
{
  PVR_RECORDING_INFO record{};
  std::strcpy(record.strTitle, title);
  std::strcpy(record.strRecordingId, "r1");
  record.bIsDeleted = deleted;
  auto item = std::make_shared<CFileItem>();
  item->SetPVRRecordingInfoTag(std::make_shared<PVR::CPVRRecording>(record, 1));
  return item;
}

TEST_F(PVRGuideInfoDialogTest, FindSimilarSearchesTheQuotedTitle)
{
  auto* search = new PVR::CGUIWindowPVRSearch(false);
  CGUIWindowManager::GetInstance().Add(search);
  auto programme = std::make_shared<CFileItem>();
  programme->SetEPGInfoTag(Programme(m_now, m_now + 60, true));
  auto channel = std::make_shared<CFileItem>();
  // A channel without guide runs nothing now.
  channel->SetPVRChannelInfoTag(std::make_shared<PVR::CPVRChannel>(false));
  struct Case
  {
    const char* what;
    std::shared_ptr<CFileItem> item;
    std::string text;
  };
  const Case cases[] = {
      {"broadcast", programme, "\"Film\""},
      {"channel with nothing running", channel, ""},
      {"recording", RecordingItem("Old Film", false), "\"Old Film\""},
      {"deleted recording", RecordingItem("Old Film", true), ""},
  };
  for (const Case& c : cases)
  {
    search->OnItemContextButton(programme, 88);
    EXPECT_TRUE(search->OnItemContextButton(c.item, 88)) << c.what;
    EXPECT_EQ(c.text, search->SearchFilter().m_strSearchTerm) << c.what;
  }
  EXPECT_FALSE(search->OnItemContextButton(programme, 48));
}

// A listing of the window outside the window manager's refresh: its
// directory, then its preparation, as an update does them.
class CSearchWindow : public PVR::CGUIWindowPVRSearch
{
public:
  CSearchWindow() : CGUIWindowPVRSearch(false) {}
  std::vector<std::string> List()
  {
    CFileItemList items;
    GetDirectory("pvr://guide/searchresults/", items);
    OnPrepareFileItems(items);
    std::vector<std::string> labels;
    for (int i = 0; i < items.Size(); ++i)
      labels.push_back(items.Get(i)->GetLabel());
    return labels;
  }
};

TEST_F(PVRGuideInfoDialogTest, ACancelledSearchKeepsTheResultsShownBefore)
{
  WriteWindow("DialogProgress.xml", OkBody);
  auto* progress = new CGUIDialogProgress();
  CGUIWindowManager::GetInstance().Add(progress);
  auto* search = new CSearchWindow();
  CGUIWindowManager::GetInstance().Add(search);
  EPG::CEpgContainer& container = EPG::CEpgContainer::GetInstance();
  container.AddFromDatabase(1, "One", "client");
  // A search the reset bounds ends where the last broadcast starts.
  container.GetById(1)->AddEntry(*Programme(m_now - 60, m_now + 3600, false));
  container.GetById(1)->AddEntry(*Programme(m_now + 3600, m_now + 7200, false));

  auto film = std::make_shared<CFileItem>();
  film->SetEPGInfoTag(Programme(m_now, m_now + 60, false));
  ASSERT_TRUE(search->OnItemContextButton(film, 88));
  const std::vector<std::string> found = {"Film", "#19140"};
  EXPECT_EQ(found, search->List());

  // The user cancels as the progress dialog shows.
  const auto closeOk = m_frames.onFrame;
  m_frames.onFrame = [&](int frame) {
    if (progress->IsDialogRunning())
      progress->OnBackAction();
    closeOk(frame);
  };
  ASSERT_TRUE(search->OnItemContextButton(RecordingItem("Nothing like it", false), 88));
  EXPECT_EQ(found, search->List());
  EXPECT_TRUE(m_told.empty()) << m_told[0];
  container.Clear(false);
}

} // namespace
