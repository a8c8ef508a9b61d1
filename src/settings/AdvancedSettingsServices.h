#pragma once

#include "core/ServiceStore.h"

#include <string>
#include <vector>

// What the advanced settings need from subsystems built on top of this one.
// Called on the main thread, at start-up and while the settings load, with
// no lock held. Empty means the owner is not there yet.
struct AdvancedSettingsServices
{
  // The extension list of each enabled audio-decoder add-on, in its order.
  // Empty: none.
  // Filled by: addons/binary/kinds (WireBinaryAddonKinds).
  CServiceSlot<std::vector<std::string>()> getAudioDecoderExtensions;
  // Filled by: settings (WireSettings).
  // The HTTP user agent the system information builds (application,
  // version, kernel and machine). Empty: "".
  CServiceSlot<std::string()> getUserAgent;
  // Filled by: pictures/lib (WirePictures).
  // The number of an algorithm name, or -1 when it is unknown. Empty: every
  // name is unknown.
  CServiceSlot<int(const std::string& name)> getScalingAlgorithm{
      [](const std::string&) { return -1; }};
  // Filled by: settings (WireSettings).
  // Adds an address for a host name to the name cache, where it answers
  // before any resolved name. Empty: the entry is dropped.
  CServiceSlot<void(const std::string& name, const std::string& address)> addHostEntry;
};
