#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <string>

class CFileItem;

// What the common dialogs ask of subsystems not built yet, or built above
// them. Called on the thread that opens a dialog (the GUI thread for the
// browsers and the source menus), with no lock held.
struct DialogsServices
{
  // Filled by: network/dialogs (WireNetworkDialogs).
  // Edits a network location's URL; false when cancelled. Empty: false.
  CServiceSlot<bool(std::string& path)> showNetworkAddress;
  // Filled by: dialogs (WireDialogs).
  // Whether a network interface is connected. Empty, and before the network
  // object exists: true; nothing knows otherwise, and a listing that cannot
  // reach its server fails by itself.
  CServiceSlot<bool()> isNetworkConnected{[] { return true; }};
  // Filled by: settings/windows (WireSettingsWindows).
  // A lock mode and code (CPasswordHash's form); false when cancelled.
  // Empty: false, cancelled.
  CServiceSlot<bool(int& lockMode, std::string& lockCode)> showAndGetLock;
  // Filled by: profiles (WireProfiles).
  // Whether the current profile may change the sources. Empty: true, the
  // master profile's right; it is the only profile while none is managed.
  CServiceSlot<bool()> canWriteSources{[] { return true; }};
  // Filled by: application (WireApplication).
  // The password manager keeps the URL's user name and password with the
  // user's profile. Empty: nothing is kept.
  CServiceSlot<void(const std::string& url)> saveAuthenticatedUrl;

  // Filled by: video/windows (WireVideoInfo).
  // A disc item's resume text ("" without a resume point) and its offset
  // in 1/75 s (above 0: it has one), from the video library's bookmark.
  // Empty: none.
  CServiceSlot<std::string(const CFileItem& item)> getResumeString;
  // Filled by: video/windows (WireVideoInfo).
  CServiceSlot<int64_t(const CFileItem& item)> getResumeItemOffset;
  // Filled by: video/windows (WireVideoInfo).
  // The content and scraper assignment of a new video source's path.
  // Empty: none is asked.
  CServiceSlot<void(const std::string& path)> assignVideoContent;
  // Filled by: application (WireMusicScans).
  // Starts a library scan of a new music source's path. Empty: no scan.
  CServiceSlot<void(const std::string& path)> scanMusicPath;
  // Filled by: application (WireApplication).
  // Plays the disc of the drive (from its start, or from its resume point);
  // whether it played. Empty: false.
  CServiceSlot<bool(const std::string& path, bool restart)> playDisc;
  // Filled by: dialogs (WireDialogs).
  // Whether the enabled add-on of that id has settings (a definition that
  // loads). Empty: false.
  CServiceSlot<bool(const std::string& addonId)> addonHasSettings;
};
