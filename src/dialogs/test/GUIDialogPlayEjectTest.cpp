// The request for the disc of a disc stub, over stub files and the media
// manager's drive holding a real disc image once the test inserts it.

#include "dialogs/GUIDialogPlayEject.h"
#include "dialogs/test/DialogTestFixture.h"
#include "items/FileItem.h"
#include "platform/win32/MediaManager.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/DiscImages.h"
#include "testsupport/DiscInDrive.h"

#include <future>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace
{

using dialogtest::DialogTest;

// Gives the tests a play/eject dialog, stub items to ask about, and Ask, which runs the blocking
// entry point on a worker while the test thread draws frames.
class PlayEjectTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    // The play/eject dialog uses the window file of the yes/no dialog. Label 1 is the heading and
    // 2 to 4 are the lines; of the buttons, 11 is Play and 10 has the focus at the start.
    WriteWindow("DialogYesNo.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="label" id="2"><width>400</width><height>40</height></control>
        <control type="label" id="3"><width>400</width><height>40</height></control>
        <control type="label" id="4"><width>400</width><height>40</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
        <control type="button" id="11"><width>200</width><height>40</height></control>
      </controls>)");
    CGUIWindowManager::GetInstance().Add(m_dialog = new CGUIDialogPlayEject());
    // The stub extensions are the advanced settings' defaults.
    CAdvancedSettings::GetInstance().Initialize();
  }

  // With a null xml no file is written but the item still names its path, which makes the case of
  // a missing stub. The label is set because the dialog falls back on it.
  CFileItem Stub(const std::string& name, const char* xml)
  {
    if (xml != nullptr)
      m_folder.Write(name, xml);
    CFileItem item(m_folder.Path(name), false);
    item.SetLabel("Label of " + name);
    return item;
  }

  // What the dialog showed on its second frame, copied out because the tests check it after the
  // dialog has closed. Each Ask overwrites it.
  struct Seen
  {
    std::vector<std::string> lines;
    std::string heading, buttons;
    bool playDisabled = false;
    int focused = 0;
  };

  // Opens the dialog for item on a worker; `user` runs from the second frame
  // on until it returns true.
  bool Ask(const CFileItem& item, const std::function<bool(int frame)>& user)
  {
    // The entry point blocks until the dialog closes, while the frames have to be drawn on this
    // thread. item is captured by reference, which holds because Ask does not return before the
    // worker is done.
    auto answer = std::async(std::launch::async,
                             [&item] { return CGUIDialogPlayEject::ShowAndGetInput(item); });
    // Counts only frames in which the dialog is running, unlike the number the hook is given, so
    // frame 2 is the dialog's second one.
    int frame = 0;
    bool done = false;
    m_frames.onFrame = [&](int) {
      if (!m_dialog->IsDialogRunning() || done)
        return;
      if (++frame == 2)
      {
        seen = {{Text(*m_dialog, 2), Text(*m_dialog, 3), Text(*m_dialog, 4)},
                Text(*m_dialog, 1),
                Text(*m_dialog, 10) + "|" + Text(*m_dialog, 11),
                m_dialog->GetControl(11)->IsDisabled(),
                m_dialog->GetFocusedControlID()};
      }
      if (frame >= 2)
        done = user(frame);
      // Without this way out, a dialog that never closes would keep the worker waiting for good.
      // After 500 frames the failure is recorded and the dialog is forced shut.
      if (frame > 500 && !done)
      {
        ADD_FAILURE() << "the dialog did not close";
        done = true;
        m_dialog->Close(true);
      }
    };
    EXPECT_TRUE(RunUntil([&] {
      return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }));
    m_frames.onFrame = nullptr;
    return answer.get();
  }

  CGUIDialogPlayEject* m_dialog = nullptr;
  Seen seen;
};

TEST_F(PlayEjectTest, TheStubsTitleAndMessageAreShownOrTheLabelStandsIn)
{
  struct Case
  {
    const char* name;
    const char* xml;
    std::vector<std::string> lines;
  };
  // The root is matched without regard to case, as "DiscStub" is read like "discstub". With
  // another root, or no file, the item's label stands in for the title and the message line stays
  // blank.
  const Case cases[] = {
      {"good.disc",
       "<DiscStub><title>Film</title><message>Disc 2 of the box</message></DiscStub>",
       {"#429", "Film", "Disc 2 of the box"}},
      {"rootless.disc",
       "<other><title>Not read</title></other>",
       {"#429", "Label of rootless.disc", ""}},
      {"missing.disc", nullptr, {"#429", "Label of missing.disc", ""}},
  };
  const auto complaints = [this] {
    const std::string log = m_log.Text();
    int count = 0;
    for (auto at = log.find("no <discstub> node"); at != std::string::npos;
         at = log.find("no <discstub> node", at + 1))
      ++count;
    return count;
  };
  for (const Case& c : cases)
  {
    // The log keeps growing over the rows, so each row is judged by how many complaints it added.
    // Only the file with the wrong root adds one; a missing file adds none.
    const int before = complaints();
    const bool confirmed = Ask(Stub(c.name, c.xml), [this](int) {
      Act(m_dialog->GetID(), ActionPreviousMenu);
      return true;
    });
    EXPECT_FALSE(confirmed) << c.name;
    EXPECT_EQ(c.lines, seen.lines) << c.name;
    EXPECT_EQ("#219", seen.heading) << c.name;
    EXPECT_EQ("#13391|#208", seen.buttons) << c.name;
    EXPECT_EQ(std::string(c.name) == "rootless.disc" ? 1 : 0, complaints() - before) << c.name;
  }
  // A file that is not a stub is turned down without a dialog, so the call can be made directly
  // here with no hook to answer it.
  EXPECT_FALSE(CGUIDialogPlayEject::ShowAndGetInput(CFileItem(m_folder.Path("film.mkv"), false)));
}

TEST_F(PlayEjectTest, PlayWaitsForADiscAndIsEnabledTheFrameAfterItAppears)
{
  // Empty until the user inserts the disc in the middle of the dialog. It is declared outside Ask
  // so that the disc stays in the drive until the test ends.
  std::optional<testsupport::CDiscInDrive> disc;
  // An audio CD: the media manager knows it once analysed.
  const std::string image = testsupport::WriteImage(m_folder, "disc", {{true, 200, ""}});
  int appeared = 0, enabled = 0;
  const bool confirmed = Ask(
      Stub("box.disc", "<discstub><title>Box</title></discstub>"), [&](int frame) {
        if (frame == 3)
        {
          // Play is refused while no disc is there.
          Click(m_dialog->GetID(), 11);
          // Inserted only after the click on Play, so that click met an empty drive. If it had
          // been accepted, the dialog would have closed before the later steps could run.
          disc.emplace(image);
          CMediaManager::GetInstance().GetCdInfo();
        }
        // Notes the first frame on which the manager knows the disc. The lambda keeps returning
        // false until Play has been enabled and clicked, so it is called on every frame in
        // between.
        if (frame > 3 && appeared == 0 && CMediaManager::GetInstance().HasCdInfo(""))
          appeared = frame;
        if (appeared != 0 && enabled == 0 && !m_dialog->GetControl(11)->IsDisabled())
        {
          enabled = frame;
          Click(m_dialog->GetID(), 11);
          return true;
        }
        return false;
      });
  EXPECT_TRUE(seen.playDisabled);
  EXPECT_EQ(10, seen.focused);
  EXPECT_TRUE(confirmed);
  // Without this check, a disc that was never noticed would leave both numbers at 0, and 0 - 0
  // would pass the comparison below.
  ASSERT_NE(0, appeared);
  // Enabled by the first frame that follows the disc's appearance.
  EXPECT_LE(enabled - appeared, 1);
}

} // namespace
