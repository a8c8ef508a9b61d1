#pragma once

#include "core/ServiceStore.h"

#include <string>
#include <vector>

class CMediaSource;
class IYesNoDialog;

// What the file utilities ask of subsystems built later. Called on the caller's
// thread with no lock held. Empty, their owners are not there: no dialog asks
// before a deletion, no name can be entered for a rename, no playlists folder
// and no media source is shared with remote clients.
struct FileUtilsServices
{
  // Filled by: dialogs (WireDialogs).
  // The yes/no dialog (window 10100); null when there is none.
  CServiceSlot<IYesNoDialog*()> getYesNoDialog;
  // Filled by: gui/engine (WireGuiEngine).
  // The on-screen keyboard: edits text under heading; false when cancelled.
  // allowEmpty: an empty text is accepted.
  CServiceSlot<bool(std::string& text, const std::string& heading, bool allowEmpty)>
      showKeyboardInput;
  // Filled by: settings (WireSettings).
  // "system.playlistspath", once the settings have been initialised.
  CServiceSlot<std::string()> getPlaylistsPath;
  // Filled by: dialogs (WireDialogs).
  // The source of a type ("video", "music", ...) that holds path; false when
  // none does.
  CServiceSlot<bool(const std::string& type, const std::string& path, CMediaSource& source)>
      getMatchingSource;
  // Filled by: dialogs (WireDialogs).
  // The folders (each path of a source of several) of every locked media
  // source, of every kind; empty when none is locked.
  CServiceSlot<std::vector<std::string>()> getLockedSourcePaths;
};
