/*
 * Answers folder listings and folder checks by passing the URL's file name to the session shared
 * per server and account.
 */
#include "filesystem/protocols/SFTPDirectory.h"

#include "core/Log.h"
#include "filesystem/protocols/SFTPSession.h"
#include "paths/URL.h"

#include <sys/stat.h>

namespace XFILE
{

CSFTPDirectory::~CSFTPDirectory() = default;

bool CSFTPDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  const CSFTPSessionPtr session = CSFTPSessionManager::AcquireSession(url);
  if (!session)
    return false;
  // The session puts base before every entry's path, so base must not already contain the folder.
  CURL base(url);
  base.SetFileName("");
  return session->GetDirectory(base.GetWithoutFilename(), url.GetFileName(), items);
}

bool CSFTPDirectory::Exists(const CURL& url)
{
  const CSFTPSessionPtr session = CSFTPSessionManager::AcquireSession(url);
  if (!session)
  {
    CLog::Log(LOGERROR, "SFTPDirectory: Failed to create session to check exists");
    return false;
  }
  // Stays 0 when the query fails.
  uint32_t permissions = 0;
  return session->QueryPermissions(url.GetFileName(), permissions) && (permissions & S_IFDIR) != 0;
}

} // namespace XFILE
