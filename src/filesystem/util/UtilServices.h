#pragma once

#include "core/ServiceStore.h"

#include <optional>
#include <string>
#include <vector>

class CURL;

namespace CUtil
{
// The video clean expressions of the advanced settings ("cleandatetime" and
// "cleanstrings"); constructed with their initial values.
struct VideoCleanExpressions
{
  VideoCleanExpressions();
  // Group 1 the title, group 2 the year.
  std::string dateTime;
  // Applied in order; each cuts the name where it matches.
  std::vector<std::string> strings;
};
} // namespace CUtil

// What the CUtil title, path and source operations read from other
// subsystems. Any thread, no lock held. Empty, their owners are not there:
// settings answer as missing ones do (false, ""), no UPnP name is known and
// names are cleaned with the initial expressions.
struct UtilServices
{
  // Settings, once they have been initialised: a boolean setting
  // ("filelists.showextensions").
  // Filled by: settings (WireSettings).
  CServiceSlot<bool(const std::string& key)> getSettingBool;
  // Settings, once they have been initialised: a string setting
  // ("system.playlistspath", "subtitles.custompath", "subtitles.font").
  // Filled by: settings (WireSettings).
  CServiceSlot<std::string(const std::string& key)> getSettingString;
  // Filled by: network/upnp (WireUPnPClient).
  // The friendly name of a server or folder; nullopt keeps the title taken
  // from the path.
  CServiceSlot<std::optional<std::string>(const CURL& url)> getUPnPFriendlyName;
  // Advanced settings, once they have been initialised: the video clean
  // expressions as they stand.
  // Filled by: settings (WireSettings).
  CServiceSlot<CUtil::VideoCleanExpressions()> getVideoCleanExpressions;
};
