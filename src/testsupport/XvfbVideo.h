#pragma once

// SDL's x11 video driver on a private X server, for the suites that open
// windows: started once per suite, stopped with the suite.

#include "compat/window/Window.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/Xvfb.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{

class CXvfbVideo
{
public:
  // DISPLAY and SDL_VIDEODRIVER of this process point at the new server;
  // false when it does not run.
  bool Start()
  {
    m_server = std::make_unique<CXvfb>();
    if (!m_server->Running())
      return false;
    m_server->Export();
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
  }

  // Ends SDL's video before the server goes; DISPLAY is back as it was.
  void Stop()
  {
    compatwindow::QuitVideo();
    unsetenv("SDL_VIDEODRIVER");
    m_server.reset();
  }

  // A further mode in the screen's list, so that there is more than the one
  // Xvfb starts with; timing: xrandr's mode line after the name.
  static void AddMode(const std::string& name, const std::vector<std::string>& timing)
  {
    std::vector<std::string> args = {"xrandr", "--newmode", name};
    args.insert(args.end(), timing.begin(), timing.end());
    RunTool(args, "", "", true);
    RunTool({"xrandr", "--addmode", "screen", name}, "", "", true);
  }

private:
  std::unique_ptr<CXvfb> m_server;
};

} // namespace testsupport
