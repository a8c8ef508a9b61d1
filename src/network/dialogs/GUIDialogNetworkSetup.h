#pragma once

#include "gui/engine/GUIDialog.h"

#include <string>

// Window 10128: protocol, server, port, user name, password and remote path
// of a network location, turned into a URL and back.
class CGUIDialogNetworkSetup : public CGUIDialog
{
public:
  enum Protocol
  {
    NET_PROTOCOL_SMB = 0,
    NET_PROTOCOL_FTP = 2,
    NET_PROTOCOL_HTTP = 3,
    NET_PROTOCOL_HTTPS = 4,
    NET_PROTOCOL_DAV = 5,
    NET_PROTOCOL_DAVS = 6,
    NET_PROTOCOL_UPNP = 7,
    NET_PROTOCOL_RSS = 8,
    NET_PROTOCOL_SFTP = 9,
    NET_PROTOCOL_NFS = 10,
  };

  CGUIDialogNetworkSetup();
  ~CGUIDialogNetworkSetup() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnBackAction() override;

  // Shows the dialog over `path` and replaces it with the fields' URL,
  // confirmed or not; true when the user chose OK.
  static bool EditNetworkAddress(std::string& path);

  void LoadFromUrl(const std::string& url);
  std::string BuildUrl() const;
  // The protocol's port text when chosen in the spin control.
  static const char* DefaultPort(int protocol);

  int m_protocol = NET_PROTOCOL_SMB;
  std::string m_server;
  std::string m_path;
  std::string m_username;
  std::string m_password;
  std::string m_port;
  bool m_confirmed = false;

protected:
  void OnInitWindow() override;
  void OnDeinitWindow(int nextWindowID) override;

private:
  void OnProtocolSelected();
  void OnBrowseForFolder();
  void RefreshControls();
  void SetEdit(int control, const std::string& text, int label, int type, int heading);
};
