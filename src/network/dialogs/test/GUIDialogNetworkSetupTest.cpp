// The network setup dialog's fields as a URL and back.

#include "network/dialogs/GUIDialogNetworkSetup.h"

#include <gtest/gtest.h>

#include <string>

using Dialog = CGUIDialogNetworkSetup;

namespace
{
struct Fields
{
  int protocol;
  const char* server;
  const char* port;
  const char* user;
  const char* password;
  const char* path;
};

void Set(Dialog& dialog, const Fields& fields)
{
  dialog.m_protocol = fields.protocol;
  dialog.m_server = fields.server;
  dialog.m_port = fields.port;
  dialog.m_username = fields.user;
  dialog.m_password = fields.password;
  dialog.m_path = fields.path;
}
} // namespace

TEST(GUIDialogNetworkSetup, ReadsTheFieldsFromAUrl)
{
  struct Case
  {
    const char* url;
    Fields expected;
  };
  const Case cases[] = {
      {"ssh://me:pw@host:2222/dir/",
       {Dialog::NET_PROTOCOL_SFTP, "host", "2222", "me", "pw", "dir"}},
      // "ftps" is not read: anything unknown is SMB.
      {"ftps://host/x", {Dialog::NET_PROTOCOL_SMB, "host", "0", "", "", "x"}},
      {"ftp://host/music/", {Dialog::NET_PROTOCOL_FTP, "host", "0", "", "", "music"}},
      {"davs://nas:8443/share", {Dialog::NET_PROTOCOL_DAVS, "nas", "8443", "", "", "share"}},
      {"nfs://server/export/", {Dialog::NET_PROTOCOL_NFS, "server", "0", "", "", "export"}},
      {"upnp://", {Dialog::NET_PROTOCOL_UPNP, "", "0", "", "", ""}},
  };
  for (const Case& c : cases)
  {
    Dialog dialog;
    dialog.LoadFromUrl(c.url);
    EXPECT_EQ(c.expected.protocol, dialog.m_protocol) << c.url;
    EXPECT_EQ(c.expected.server, dialog.m_server) << c.url;
    EXPECT_EQ(c.expected.port, dialog.m_port) << c.url;
    EXPECT_EQ(c.expected.user, dialog.m_username) << c.url;
    EXPECT_EQ(c.expected.password, dialog.m_password) << c.url;
    EXPECT_EQ(c.expected.path, dialog.m_path) << c.url;
  }
}

TEST(GUIDialogNetworkSetup, BuildsTheUrlOfTheFields)
{
  struct Case
  {
    Fields fields;
    const char* url;
  };
  const Case cases[] = {
      // SMB never writes a port.
      {{Dialog::NET_PROTOCOL_SMB, "nas", "445", "", "", "music"}, "smb://nas/music"},
      // A password without a user name writes neither.
      {{Dialog::NET_PROTOCOL_FTP, "host", "21", "", "secret", ""}, "ftp://host:21/"},
      {{Dialog::NET_PROTOCOL_FTP, "host", "0", "me", "", "dir"}, "ftp://me@host/dir"},
      {{Dialog::NET_PROTOCOL_FTP, "host", "twenty", "", "", ""}, "ftp://host/"},
      {{Dialog::NET_PROTOCOL_FTP, "host", "21x", "", "", ""}, "ftp://host/"},
      {{Dialog::NET_PROTOCOL_SFTP, "host", "2222", "me", "pw", "dir"},
       "sftp://me:pw@host:2222/dir"},
      {{Dialog::NET_PROTOCOL_NFS, "server", "2049", "", "", "export"}, "nfs://server:2049/export"},
  };
  for (const Case& c : cases)
  {
    Dialog dialog;
    Set(dialog, c.fields);
    EXPECT_EQ(c.url, dialog.BuildUrl()) << c.url;
  }
}

// Credentials are encoded: ":" "@" "/" in them come back as typed.
TEST(GUIDialogNetworkSetup, CredentialsSurviveTheRoundTrip)
{
  Dialog dialog;
  Set(dialog, {Dialog::NET_PROTOCOL_DAV, "nas", "8080", "us:er@x", "p:a@s/s", "share"});
  const std::string url = dialog.BuildUrl();
  Dialog again;
  again.LoadFromUrl(url);
  EXPECT_EQ("us:er@x", again.m_username) << url;
  EXPECT_EQ("p:a@s/s", again.m_password) << url;
  EXPECT_EQ("nas", again.m_server) << url;
  EXPECT_EQ("8080", again.m_port) << url;
  EXPECT_EQ("share", again.m_path) << url;
  EXPECT_EQ(Dialog::NET_PROTOCOL_DAV, again.m_protocol);
}

TEST(GUIDialogNetworkSetup, EachProtocolHasItsPort)
{
  const std::pair<int, const char*> ports[] = {
      {Dialog::NET_PROTOCOL_SMB, "0"},   {Dialog::NET_PROTOCOL_FTP, "21"},
      {Dialog::NET_PROTOCOL_HTTP, "80"}, {Dialog::NET_PROTOCOL_HTTPS, "443"},
      {Dialog::NET_PROTOCOL_DAV, "80"},  {Dialog::NET_PROTOCOL_DAVS, "443"},
      {Dialog::NET_PROTOCOL_UPNP, "0"},  {Dialog::NET_PROTOCOL_RSS, "80"},
      {Dialog::NET_PROTOCOL_SFTP, "22"}, {Dialog::NET_PROTOCOL_NFS, "0"},
  };
  for (const auto& [protocol, port] : ports)
    EXPECT_STREQ(port, Dialog::DefaultPort(protocol)) << protocol;
}
