#pragma once

#include "core/ServiceStore.h"

class CURL;

// What the SMB classes ask of the application. Called on any thread that
// uses a share (GUI, jobs, player), with the SMB client's lock not held.
struct NetworkShareServices
{
  // The password manager: copies the credentials saved for exactly the URL's
  // protocol, host, port and share into url; true when it had some. Empty:
  // nothing is saved, false.
  CServiceSlot<bool(CURL& url)> authenticateURL;
};
