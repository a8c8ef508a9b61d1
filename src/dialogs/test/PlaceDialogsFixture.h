#pragma once

#include "core/TextUtils.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIKeyboard.h"
#include "gui/lib/WindowIDs.h"
#include "testsupport/VfsWiring.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace placetest
{

// A keyboard that answers from a script: each input takes the next answer
// (nullopt-like: an entry "<cancel>" cancels). Records the initial texts and headings.
class CScriptedKeyboard : public CGUIDialog, public CGUIKeyboard
{
public:
  CScriptedKeyboard() : CGUIDialog(WindowDialogKeyboard, "") {}
  ~CScriptedKeyboard() override { StopIdleTimer(true); }

  bool RunInput(OnKeyTypedCallback, const std::string& initial, std::string& typed,
                const std::string& heading, bool) override
  {
    initials.push_back(initial);
    headings.push_back(heading);
    if (answers.empty() || answers.front() == "<cancel>")
    {
      if (!answers.empty())
        answers.pop_front();
      return false;
    }
    typed = answers.front();
    answers.pop_front();
    return true;
  }
  void Cancel() override {}
  int GetWindowId() const override { return GetID(); }
  bool SetText(const std::string&, bool) override { return false; }

  std::deque<std::string> answers;
  std::vector<std::string> initials;
  std::vector<std::string> headings;
};

// The dialogs of choosing places over minimal window files with their
// control ids, the OK and yes/no boxes and a scripted keyboard. A test
// queues steps; each frame runs the current one until it answers true.
class PlaceTest : public dialogtest::DialogTest
{
protected:
  static constexpr const char* List = R"(<control type="list" id="%d"><width>400</width>
      <height>300</height><itemlayout width="400" height="30"><control type="label">
        <width>400</width><height>30</height><label>$INFO[ListItem.Label]</label></control>
      </itemlayout><focusedlayout width="400" height="30"><control type="label"><width>400</width>
        <height>30</height><label>$INFO[ListItem.Label]</label></control></focusedlayout>
      </control>)";

  void SetUp() override
  {
    DialogTest::SetUp();
    testsupport::WireVfs();
    std::string buttons;
    const std::string label = R"(<control type="label" id="%d"><width>400</width>
        <height>40</height></control>)";
    WriteWindow("FileBrowser.xml", "<defaultcontrol>450</defaultcontrol><controls>" +
                                       TextUtils::Format(label.c_str(), 411) +
                                       TextUtils::Format(label.c_str(), 412) +
                                       TextUtils::Format(List, 450) + TextUtils::Format(List, 451) +
                                       Buttons({413, 414, 415, 416, 417}) + "</controls>");
    WriteWindow("DialogOK.xml", "<defaultcontrol>10</defaultcontrol><controls>" +
                                    Labels({1, 2, 3, 4}) + Buttons({10, 11}) + "</controls>");
    WriteWindow("DialogYesNo.xml", "<defaultcontrol>10</defaultcontrol><controls>" +
                                       Labels({1, 2, 3, 4}) + Buttons({10, 11}) + "</controls>");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIDialogOK());
    manager.Add(new CGUIDialogYesNo());
    manager.Add(m_keyboard = new CScriptedKeyboard());
    m_frames.onFrame = [this](int) { RunStep(); };
  }

  void TearDown() override
  {
    m_frames.onFrame = nullptr;
    DialogTest::TearDown();
  }

  static std::string Buttons(const std::vector<int>& ids)
  {
    std::string out;
    for (int id : ids)
      out += TextUtils::Format(Button, id);
    return out;
  }
  static std::string Labels(const std::vector<int>& ids)
  {
    std::string out;
    for (int id : ids)
      out += TextUtils::Format(R"(<control type="label" id="%d"><width>400</width>
          <height>40</height></control>)",
                               id);
    return out;
  }

  // Waits for the window to be the top-most running dialog, then acts.
  void When(int window, std::function<void(CGUIWindow&)> act)
  {
    m_steps.push_back([window, act = std::move(act)] {
      CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
      if (manager.GetTopMostModalDialogID(true) != window)
        return false;
      CGUIWindow* found = manager.GetWindow(window);
      if (found == nullptr || !found->IsDialogRunning())
        return false;
      act(*found);
      return true;
    });
  }

  void RunStep()
  {
    if (++m_framesRun > 2000)
    {
      // A dialog waits for a step that never comes: close it, so the test
      // reports instead of hanging.
      if (m_framesRun == 2001)
        ADD_FAILURE() << "a dialog waited for a step that never came; top: "
                      << CGUIWindowManager::GetInstance().GetTopMostModalDialogID(true)
                      << ", steps left: " << m_steps.size();
      if (CGUIWindow* top = CGUIWindowManager::GetInstance().GetTopMostDialog())
        top->Close(true);
      return;
    }
    if (m_steps.empty())
      return;
    // Taken off first: a step that opens a modal dialog runs the frames, and
    // so the next steps, from within itself.
    std::function<bool()> step = std::move(m_steps.front());
    m_steps.pop_front();
    if (!step())
      m_steps.push_front(std::move(step));
  }

  bool AllStepsRan() const { return m_steps.empty(); }

  static void SelectRow(CGUIWindow& window, int list, int row)
  {
    window.SendMessage(GuiMsgItemSelect, list, row);
  }
  static int SelectedRow(CGUIWindow& window, int list)
  {
    CGUIMessage message(GuiMsgItemSelected, window.GetID(), list);
    window.OnMessage(message);
    return message.GetParam1();
  }
  static void ClickRow(CGUIWindow& window, int list, int row, int action = ActionSelectItem)
  {
    SelectRow(window, list, row);
    CGUIMessage click(GuiMsgClicked, list, window.GetID(), action);
    window.OnMessage(click);
  }
  static void Press(CGUIWindow& window, int button)
  {
    CGUIMessage click(GuiMsgClicked, button, window.GetID(), ActionSelectItem);
    window.OnMessage(click);
  }

  CScriptedKeyboard* m_keyboard = nullptr;
  std::deque<std::function<bool()>> m_steps;
  int m_framesRun = 0;
};

} // namespace placetest
