#pragma once

#include "core/ServiceStore.h"

#include <string>
#include <vector>

class CVariant;
class TiXmlElement;

// What the advanced settings need from subsystems built on top of this one.
// Called on the main thread, at start-up and while the settings load, with
// no lock held. Empty means the owner is not there yet.
struct AdvancedSettingsServices
{
  // Nobody yet: the add-on manager. The extension list of each enabled
  // audio-decoder add-on, in its order. Empty: none.
  CServiceSlot<std::vector<std::string>()> getAudioDecoderExtensions;
  // Nobody yet: the system information. The HTTP user agent.
  CServiceSlot<std::string()> getUserAgent;
  // Nobody yet: the picture scaler. The number of an algorithm name, or -1
  // when it is unknown. Empty: every name is unknown.
  CServiceSlot<int(const std::string& name)> getScalingAlgorithm{
      [](const std::string&) { return -1; }};
  // Nobody yet: the host-name cache. Adds an address for a host name. Empty:
  // the entry is dropped.
  CServiceSlot<void(const std::string& name, const std::string& address)> addHostEntry;

  // Application settings, once they have been initialised: the values a
  // document holds, loaded without notifications and hidden from the
  // settings windows; a boolean and a list value; a setting's visibility.
  // Empty: nothing is loaded, values read as false and empty.
  CServiceSlot<bool(const TiXmlElement* root)> loadAndHide;
  CServiceSlot<bool(const std::string& key)> getSettingBool;
  CServiceSlot<std::vector<CVariant>(const std::string& key)> getSettingList;
  CServiceSlot<void(const std::string& key, bool visible)> setSettingVisible;
};
