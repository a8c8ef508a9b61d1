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
    Key("Home");
    for (int i = 0; i < most; ++i)
    {
      if (Label("Container.ListItem." + info) == value)
        return true;
      Key("Down");
      std::this_thread::sleep_for(300ms);
    }
    return false;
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
