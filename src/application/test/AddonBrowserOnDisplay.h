#pragma once

// The built program on a display, walked through the add-on browser's
// listings with the keys as a user walks them, its state read back over
// JSON-RPC.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/JsonRpcPort.h"

#include <string>
#include <thread>

namespace playbacktest
{

class AddonBrowserOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  }

  std::string Label(const std::string& info)
  {
    return apptest::InfoLabels(m_port, {info}, m_root.Path("requests.json")).front();
  }

  // Moves down the listing from its first item until the focused item's
  // info is the value: the last row leads on to the button below the list.
  bool FocusItem(const std::string& info, const std::string& value, int most = 12)
  {
    // Home moves nothing when the first item has the focus already.
    const std::vector<std::string> before = apptest::FocusPlace(m_port,
                                                                m_root.Path("requests.json"));
    Key("Home");
    testsupport::Eventually(
        [&] {
          return Label("Container.CurrentItem") == "1" ||
                 apptest::FocusPlace(m_port, m_root.Path("requests.json")) != before;
        },
        10s);
    return apptest::PressUntil(
        m_port, m_root.Path("requests.json"), [&] { Key("Down"); },
        [&] { return Label("Container.ListItem." + info) == value; }, most);
  }

  // Return on the focused folder lists the path.
  bool Enter(const std::string& path)
  {
    const std::string listed = "CGUIMediaWindow::GetDirectory (" + path + ")";
    const size_t before = CountOf(Log(), listed);
    Key("Return");
    return LogShows(listed, before + 1);
  }

  int m_port = 0;
};

} // namespace playbacktest
