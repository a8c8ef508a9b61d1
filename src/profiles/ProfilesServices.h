#pragma once

#include "core/ServiceStore.h"

// What a profile switch asks of the application above the profiles. Called
// on the thread that switches, under the profiles manager's lock.
struct ProfilesServices
{
  // Filled by: application (WireApplication).
  // Password manager: forgets the remembered network credentials, which
  // belong to the profile being left. Empty: nothing is remembered.
  CServiceSlot<void()> clearPasswords;
};
