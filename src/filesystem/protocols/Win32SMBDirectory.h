#pragma once

#include "filesystem/IDirectory.h"

class CURL;
class CFileItemList;

namespace XFILE
{

// smb:// folders, shares and servers, through the process's SMB client
// (CSMBClient). Every operation first tries with the connections that exist
// already; only when the error says a login could help does it connect with
// the user's credentials (the URL's, else the password manager's) and try
// exactly once more. Listings mark dot names, hidden and system entries and
// administrative shares with "file:hidden". One thread at a time.
class CWin32SMBDirectory : public IDirectory
{
public:
  CWin32SMBDirectory() = default;
  ~CWin32SMBDirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Create(const CURL& url) override;
  bool Exists(const CURL& url) override;
  bool Remove(const CURL& url) override;

  // True once a connection to url's share (or server, without a share)
  // exists. Fills url's user name and password from the password manager
  // when both are empty: callers pass a copy. With prompting allowed, a
  // refused login records the authentication requirement.
  bool ConnectAndAuthenticate(CURL& url, bool allowPromptForCredential = false);
  // The network's servers (smb://), or the disk shares of url's server.
  bool GetNetworkResources(const CURL& url, CFileItemList& items);

  // False for the errors after which a login cannot help (missing file,
  // share or server, no network).
  static bool MayNeedLogin(int error);

private:
  bool RealCreate(const CURL& url, bool tryToConnect);
  bool TestExists(const CURL& url, bool tryToConnect);
  bool ConnectCopy(const CURL& url, bool allowPrompt);
};

} // namespace XFILE
