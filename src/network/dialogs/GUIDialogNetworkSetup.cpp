#include "network/dialogs/GUIDialogNetworkSetup.h"

#include "core/LocalizedStringServices.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/MediaSource.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <cstdlib>
#include <vector>

namespace
{
constexpr int ControlProtocol = 10;
constexpr int ControlServer = 11;
constexpr int ControlBrowse = 12;
constexpr int ControlPort = 13;
constexpr int ControlUsername = 14;
constexpr int ControlPassword = 15;
constexpr int ControlRemotePath = 16;
constexpr int ControlOk = 18;
constexpr int ControlCancel = 19;

// Edit control input types.
constexpr int InputText = 0;
constexpr int InputNumber = 1;
constexpr int InputPassword = 6;

struct ProtocolRow
{
  int protocol;
  const char* scheme;
  const char* port;
  int label;
};

// In the spin control's order.
constexpr ProtocolRow Protocols[] = {
    {CGUIDialogNetworkSetup::NET_PROTOCOL_SMB, "smb", "0", 20171},
    {CGUIDialogNetworkSetup::NET_PROTOCOL_HTTPS, "https", "443", 20301},
    {CGUIDialogNetworkSetup::NET_PROTOCOL_HTTP, "http", "80", 20300},
    {CGUIDialogNetworkSetup::NET_PROTOCOL_DAVS, "davs", "443", 20254},
    {CGUIDialogNetworkSetup::NET_PROTOCOL_DAV, "dav", "80", 20253},
    {CGUIDialogNetworkSetup::NET_PROTOCOL_FTP, "ftp", "21", 20173},
    {CGUIDialogNetworkSetup::NET_PROTOCOL_UPNP, "upnp", "0", 20175},
    {CGUIDialogNetworkSetup::NET_PROTOCOL_RSS, "rss", "80", 20304},
    {CGUIDialogNetworkSetup::NET_PROTOCOL_NFS, "nfs", "0", 20259},
    {CGUIDialogNetworkSetup::NET_PROTOCOL_SFTP, "sftp", "22", 20260},
};

const ProtocolRow& RowOf(int protocol)
{
  for (const ProtocolRow& row : Protocols)
    if (row.protocol == protocol)
      return row;
  return Protocols[0];
}

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// Protocols 2 to 6 and 8 to 10: the ones with a port of their own.
bool HasPort(int protocol)
{
  return (protocol >= 2 && protocol <= 6) || (protocol >= 8 && protocol <= 10);
}
} // namespace

CGUIDialogNetworkSetup::CGUIDialogNetworkSetup()
    : CGUIDialog(WindowDialogNetworkSetup, "DialogNetworkSetup.xml")
{}

CGUIDialogNetworkSetup::~CGUIDialogNetworkSetup() = default;

const char* CGUIDialogNetworkSetup::DefaultPort(int protocol)
{
  return RowOf(protocol).port;
}

bool CGUIDialogNetworkSetup::OnBackAction()
{
  m_confirmed = false;
  return CGUIDialog::OnBackAction();
}

bool CGUIDialogNetworkSetup::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() != GuiMsgClicked)
    return CGUIDialog::OnMessage(message);
  switch (message.GetSenderId())
  {
    case ControlProtocol:
      m_server.clear();
      m_path.clear();
      m_username.clear();
      m_password.clear();
      OnProtocolSelected();
      break;
    case ControlServer:
      GetControlLabel(ControlServer, m_server);
      break;
    case ControlPort:
      GetControlLabel(ControlPort, m_port);
      break;
    case ControlUsername:
      GetControlLabel(ControlUsername, m_username);
      break;
    case ControlPassword:
      GetControlLabel(ControlPassword, m_password);
      break;
    case ControlRemotePath:
      GetControlLabel(ControlRemotePath, m_path);
      break;
    case ControlBrowse:
      OnBrowseForFolder();
      break;
    case ControlOk:
      m_confirmed = true;
      Close();
      break;
    case ControlCancel:
      m_confirmed = false;
      Close();
      break;
    default:
      break;
  }
  return true;
}

bool CGUIDialogNetworkSetup::EditNetworkAddress(std::string& path)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogNetworkSetup>(
      WindowDialogNetworkSetup);
  if (dialog == nullptr)
    return false;
  dialog->Initialize();
  dialog->LoadFromUrl(path);
  dialog->Open();
  path = dialog->BuildUrl();
  return dialog->m_confirmed;
}

void CGUIDialogNetworkSetup::OnInitWindow()
{
  m_confirmed = false;
  CGUIDialog::OnInitWindow();
  SpinLabels labels;
  for (const ProtocolRow& row : Protocols)
    labels.emplace_back(Localized(row.label), row.protocol);
  CGUIMessage message(GuiMsgSetLabels, GetID(), ControlProtocol, m_protocol, 0, &labels);
  OnMessage(message);
  RefreshControls();
}

void CGUIDialogNetworkSetup::OnDeinitWindow(int nextWindowID)
{
  SendMessage(GuiMsgLabelReset, ControlProtocol);
  CGUIDialog::OnDeinitWindow(nextWindowID);
}

void CGUIDialogNetworkSetup::OnProtocolSelected()
{
  CGUIMessage message(GuiMsgItemSelected, GetID(), ControlProtocol);
  if (!OnMessage(message))
    return;
  m_protocol = message.GetParam1();
  m_port = DefaultPort(m_protocol);
  RefreshControls();
}

void CGUIDialogNetworkSetup::OnBrowseForFolder()
{
  const std::string url = BuildUrl();
  std::string top = url;
  std::string parent;
  while (PathUtils::GetParentPath(top, parent))
    top = parent;
  CMediaSource share;
  share.path = top;
  share.name = CURL(top).GetWithoutUserDetails();
  share.paths = {top};
  std::vector<CMediaSource> shares = {share};
  std::string picked = url;
  if (CGUIDialogFileBrowser::ShowAndGetDirectory(shares, Localized(1015), picked, false))
  {
    LoadFromUrl(picked);
    RefreshControls();
  }
}

void CGUIDialogNetworkSetup::SetEdit(int control, const std::string& text, int label, int type,
                                     int heading)
{
  CGUIMessage value(GuiMsgLabel2Set, GetID(), control);
  value.SetLabel(text);
  OnMessage(value);
  if (label != 0)
  {
    CGUIMessage caption(GuiMsgLabelSet, GetID(), control);
    caption.SetLabel(Localized(label));
    OnMessage(caption);
  }
  CGUIMessage kind(GuiMsgSetType, GetID(), control, type, heading);
  OnMessage(kind);
}

void CGUIDialogNetworkSetup::RefreshControls()
{
  const int p = m_protocol;
  const auto enable = [this](int control, bool on) {
    SendMessage(on ? GuiMsgEnabled : GuiMsgDisabled, control);
  };
  SetEdit(ControlServer, m_server, p == NET_PROTOCOL_SMB ? 1010 : 1009, InputText, 1016);

  enable(ControlRemotePath, p != NET_PROTOCOL_UPNP);
  SetEdit(ControlRemotePath, m_path, HasPort(p) ? 1011 : 1012, InputText, 1017);

  SetEdit(ControlUsername, m_username, 0, InputText, 1019);
  enable(ControlUsername, p != NET_PROTOCOL_UPNP && p != NET_PROTOCOL_NFS);

  SetEdit(ControlPort, m_port, 0, InputNumber, 1018);
  enable(ControlPort, HasPort(p) && p != NET_PROTOCOL_NFS);

  SetEdit(ControlPassword, m_password, 0, InputPassword, 12326);
  enable(ControlPassword, p != NET_PROTOCOL_UPNP && p != NET_PROTOCOL_NFS);

  enable(ControlBrowse, !m_server.empty() || !HasPort(p) || p == NET_PROTOCOL_NFS);
}

void CGUIDialogNetworkSetup::LoadFromUrl(const std::string& text)
{
  const CURL url(text);
  m_protocol = NET_PROTOCOL_SMB;
  const std::string& scheme = url.GetProtocol();
  if (scheme == "ssh")
    m_protocol = NET_PROTOCOL_SFTP;
  for (const ProtocolRow& row : Protocols)
    if (scheme == row.scheme)
      m_protocol = row.protocol;
  m_username = url.GetUserName();
  m_password = url.GetPassWord();
  m_port = std::to_string(url.GetPort());
  m_server = url.GetHostName();
  m_path = url.GetFileName();
  if (!m_path.empty() && (m_path.back() == '/' || m_path.back() == '\\'))
    m_path.pop_back();
}

std::string CGUIDialogNetworkSetup::BuildUrl() const
{
  CURL url;
  url.SetProtocol(RowOf(m_protocol).scheme);
  if (!m_username.empty())
  {
    url.SetUserName(m_username);
    if (!m_password.empty())
      url.SetPassword(m_password);
  }
  if (!m_server.empty())
    url.SetHostName(m_server);
  if (HasPort(m_protocol))
  {
    // Only a whole number above 0 is a port.
    char* end = nullptr;
    const long port = std::strtol(m_port.c_str(), &end, 10);
    if (!m_port.empty() && end != nullptr && *end == '\0' && port > 0 && port <= 65535)
      url.SetPort(static_cast<int>(port));
  }
  if (!m_path.empty())
    url.SetFileName(m_path);
  return url.Get();
}
