#pragma once

#include "core/ServiceStore.h"

#include <string>

class CURL;

// What the SMB and SFTP classes ask of the application. Called on any thread
// that uses a share (GUI, jobs, player). The SMB client's lock is never
// held; the SFTP session manager's lock is, while a session connects, so a
// filler must not call back into the shares.
struct NetworkShareServices
{
  // Filled by: settings (WireSettings).
  // How long the SMB and NFS clients wait for a server's answer to one
  // request, in seconds (samba.clienttimeout). Any thread. Empty: 10.
  CServiceSlot<int()> getClientTimeout{[] { return 10; }};
  // Filled by: application (WireApplication).
  // The password manager: copies the credentials saved for exactly the URL's
  // protocol, host, port and share into url; true when it had some. Empty:
  // nothing is saved, false.
  CServiceSlot<bool(CURL& url)> authenticateURL;
  // Filled by: dialogs (WireDialogs).
  // Whether the user trusts an SSH server that is not in the known hosts yet,
  // shown with the SHA-256 fingerprint of its key; true records the key. Empty:
  // false, the server is refused.
  CServiceSlot<bool(const std::string& host, int port, const std::string& fingerprint)>
      confirmHostKey;
};
