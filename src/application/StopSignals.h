#pragma once

// SIGTERM and SIGINT, as a session's logout or a terminal sends them. Until
// the application is armed they end the process at once with exit code 0:
// nothing has started that needs an ordered stop. Once armed they only mark
// a request, which the main loop turns into the ordered stop, so that the
// settings are saved and the log ends as on a quit from the menu.
class CStopSignals
{
public:
  // Runs before the program's static objects are made, and again first thing
  // in main: signals from then on never kill the process. Unblocks both.
  static void Install();
  // Once the application object exists.
  static void Arm();
  // True once for each request since the last call; for the main loop.
  static bool TakeRequest();
};
