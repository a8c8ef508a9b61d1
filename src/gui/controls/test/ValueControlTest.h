/*
 * A fixture for tests of controls that hold a value. Commands run by a control's actions and
 * messages sent to its parent window arrive by two routes, but both are recorded in one list, so a
 * test can check their order against each other. The helpers build styles and action lists and
 * step a control through a frame.
 */
#pragma once

// What the value controls tell their window and the command registry, kept
// in order, over the measured test font.

#include "gui/SkinActionServices.h"
#include "gui/TextStyle.h"
#include "gui/controls/test/LabelTestFont.h"
#include "gui/engine/GUIControl.h"
#include "gui/lib/GUIMessage.h"
#include "testsupport/MessageWindow.h"
#include "testsupport/ScopedServices.h"

#include <string>
#include <vector>

struct SentMessage
{
  int message, sender, control, param1, param2;
  std::string command;
};

class ValueControlTest : public LabelFontTest
{
protected:
  void SetUp() override
  {
    LabelFontTest::SetUp();
    m_actions.Update([this](SkinActionServices& table) {
      table.sendMessage = [this](CGUIMessage& message, int) {
        m_sent.push_back(Record(message));
        return true;
      };
    });
  }

  // Copies the fields out, because the message is only borrowed for the length of the call.
  static SentMessage Record(const CGUIMessage& message)
  {
    return {message.GetMessage(), message.GetSenderId(), message.GetControlId(),
            message.GetParam1(),  message.GetParam2(),   message.GetStringParam()};
  }

  CTextStyle Style(float offsetX = 0, uint32_t align = 0)
  {
    CTextStyle style;
    style.font = m_font.get();
    style.offsetX = offsetX;
    style.align = align;
    return style;
  }

  // One frame without rendering: visibility is settled first, then the control is processed at the
  // given time. The dirty regions are thrown away.
  static void Step(CGUIControl& control, unsigned int time = 0)
  {
    CDirtyRegionList dirty;
    control.UpdateVisibility();
    control.DoProcess(time, dirty);
  }

  // Append takes the condition first, the reverse of this helper's order; an empty condition is
  // the usual case.
  static CSkinActionList Actions(const std::string& command, const std::string& condition = "")
  {
    CSkinActionList actions;
    actions.Append(condition, command);
    return actions;
  }

  // The sent messages of one id.
  std::vector<SentMessage> Sent(int id) const
  {
    std::vector<SentMessage> found;
    for (const SentMessage& sent : m_sent)
      if (sent.message == id)
        found.push_back(sent);
    return found;
  }

  std::vector<SentMessage> m_sent;
  // The window that heard the controls' messages.
  int m_window = 0;
  // The controls' window, 1.
  testsupport::CMessageWindow m_parent{1, [this](CGUIMessage& message) {
                                         // Set only on the parent's route, so a test can tell that
                                         // the window was addressed.
                                         m_window = 1;
                                         m_sent.push_back(Record(message));
                                         return true;
                                       }};
  testsupport::CScopedServices<SkinActionServices> m_actions;
};
