#pragma once

#include "core/ServiceStore.h"

#include <string>
#include <vector>

// What the media manager and its jobs need from the layers above the
// platform; an empty slot leaves its step out. Called on the job workers
// that detect discs and on the thread that dispatches storage events, which
// may hold the media manager's provider lock.
struct MediaManagerServices
{
  // Filled by: gui/engine (WireGuiEngine).
  // Window manager: queues GuiMsgNotifyAll with GuiMsgUpdateSources for all
  // windows.
  CServiceSlot<void()> notifySourcesChanged;
  // Filled by: dialogs (WireDialogs).
  // Toast dialog: type, caption, description, display ms, with sound, message
  // ms.
  CServiceSlot<void(int type, const std::string& caption, const std::string& description,
                    unsigned int displayTime, bool withSound, unsigned int messageTime)>
      queueToast;
  // Filled by: application (WireApplication).
  // Application: autoruns the disc of a newly added source, on the main
  // thread (posted through the messenger).
  CServiceSlot<void(const std::string& path)> autorunPath;
  // Filled by: platform/win32 (WirePlatform).
  // DVD navigation stream over a VIDEO_TS folder: the disc's title and serial
  // texts; false when the disc cannot be opened.
  CServiceSlot<bool(const std::string& videoFolder, std::string& title, std::string& serial)>
      readDvdTitleAndSerial;
  // Filled by: application (WireApplication).
  // Application: wakes the screensaver and the display power management.
  CServiceSlot<void()> wakeUpScreenSaverAndDPMS;
  // Filled by: dialogs (WireDialogs).
  // Select dialog (window 12000): shows the heading and entries modally; the
  // first selected index, negative when nothing was chosen. Empty: -1; the
  // autorun prompt is then left out.
  CServiceSlot<int(const std::string& heading, const std::vector<std::string>& entries)>
      selectFromList{[](const std::string&, const std::vector<std::string>&) { return -1; }};
};
