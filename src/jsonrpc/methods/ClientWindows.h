#pragma once

#include <string>
#include <vector>

namespace JSONRPC
{

// What a remote client (a JSON-RPC client, an event-server remote) may have
// the screen show: the windows and dialogs that stand alone, never one that
// lists a folder outside the media sources. The program's own callers (key
// maps, skins, add-ons) are not asked. Main thread, under the GUI lock.
class CClientWindows
{
public:
  // The result of an activation that Withdraw took back.
  static constexpr int Withdrawn = 2;
  // The refusal Withdraw gives, after the window's name.
  static constexpr const char* OutsideTheSources =
      " does not open there: it lies outside the media sources";

  // Why the client may not open the window with these parameters, as said
  // after the window's name (" does not open on its own"); empty when it may.
  static std::string Refusal(int id, const std::vector<std::string>& parameters);
  // The part of it that asks no window: a parameter that names a folder
  // outside the sources. Any thread.
  static std::string PathRefusal(const std::vector<std::string>& parameters);
  // Once the window opened: a media window that took a word of its
  // parameters for a folder outside the sources goes back at once, before
  // anything reads its list. True when it went.
  static bool Withdraw(int id);
};

} // namespace JSONRPC
