#pragma once

#include "core/Log.h"
#include "core/ServiceStore.h"

#include <string>

// What the music library scanner asks of the subsystems above it. Called
// on the thread of the download (the scan thread or the GUI thread), no
// lock of the scanner held.
struct MusicScannerServices
{
  // Filled by: eventlog (WireEventLog).
  // Adds a media-library event to the current profile's event log: media
  // type, item path, label, description, icon, details (a path without its
  // password). Empty: the entry goes to the log at INFO.
  CServiceSlot<void(const std::string& mediaType, const std::string& path, const std::string& label,
                    const std::string& description, const std::string& icon,
                    const std::string& details)>
      addLibraryEvent{[](const std::string& mediaType, const std::string&, const std::string& label,
                         const std::string& description, const std::string&,
                         const std::string& details) {
        CLog::Log(LOGINFO, "Event log (%s): %s - %s (%s)", mediaType.c_str(), label.c_str(),
                  description.c_str(), details.c_str());
      }};
};
