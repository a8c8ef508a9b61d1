#pragma once

#include "core/ServiceStore.h"

#include <string>
#include <vector>

namespace XFILE
{
// The advanced settings' initial "moviestacking" list.
const std::vector<std::string>& DefaultVideoStackRegExps();
} // namespace XFILE

// Where the video stacking expressions come from. Any thread, no lock held.
struct StackDirectoryServices
{
  // Advanced settings, once initialised: the expressions in order, each of 4
  // groups (title, volume, ignored part, extension). Empty: the initial list.
  // Filled by: settings (WireSettings).
  CServiceSlot<std::vector<std::string>()> getVideoStackRegExps{
      [] { return XFILE::DefaultVideoStackRegExps(); }};
};
