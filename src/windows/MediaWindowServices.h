#pragma once

#include "core/ServiceStore.h"

#include <string>

class CFileItem;
class CFileItemList;
class CSmartPlaylist;

// What the media windows ask of dialogs, players and services not built yet.
// GUI thread, under the GUI lock; the dialogs among them are modal and
// return when they close.
struct MediaWindowServices
{
  // Filled by: dialogs/library (WireLibraryDialogs).
  // Edits the smart playlist file at path (type "" keeps the file's own);
  // true when it was saved. Empty: false, nothing edited.
  CServiceSlot<bool(const std::string& path, const std::string& type)> editSmartPlaylist;
  // Filled by: dialogs/library (WireLibraryDialogs).
  // Creates a smart playlist of that type; true when one was saved. Empty:
  // false.
  CServiceSlot<bool(const std::string& type)> createSmartPlaylist;
  // Filled by: dialogs/library (WireLibraryDialogs).
  // Edits the advanced filter of the listing at filterPath and updates the
  // window through its messages. Empty: nothing.
  CServiceSlot<void(const std::string& filterPath, CSmartPlaylist& filter)> editMediaFilter;
  // Filled by: dialogs/library (WireLibraryDialogs).
  // The library items the filter selects under filterPath, in filter mode;
  // false when they cannot be listed. Empty: false.
  CServiceSlot<bool(const std::string& filterPath, const CSmartPlaylist& filter,
                    CFileItemList& results)>
      advancedFilterItems;
  // Filled by: scripting (WireScripting).
  // Stops the script at library when it runs, else starts it for the
  // add-on; false when neither happened. Empty: false.
  CServiceSlot<bool(const std::string& library, const std::string& addonId)> toggleScript;
  // Filled by: addons/windows (WireAddonWindows).
  // The add-on's settings, saved to disc; true when changed. Empty: false.
  CServiceSlot<bool(const std::string& addonId)> showAddonSettings;
  // Filled by: addons/windows (WireAddonWindows).
  // The information dialog of the item's add-on. Empty: nothing shown.
  CServiceSlot<void(const CFileItem& item)> showAddonInfo;
  // Filled by: video/jobs (WireVideoJobs).
  // Marks the item (and a folder's items) watched or unwatched. Empty:
  // nothing marked.
  CServiceSlot<void(const CFileItem& item, bool watched)> markAsWatched;
  // Filled by: windows (WireWindows).
  // Whether the network object lists an interface. Empty, and before it
  // exists: true: with no network object to ask, the listing itself reports
  // an unreachable host.
  CServiceSlot<bool()> isNetworkUp{[] { return true; }};
  // Filled by: application (WireApplication).
  // Plays the disc at path, asking whether to resume; false when nothing
  // plays. Empty: false.
  CServiceSlot<bool(const std::string& path)> playDisc;
};
