/*
 * Answers JSON-RPC requests inside the process by handing each text to CRpcCore with this
 * transport and its client, and refuses downloads.
 */
#include "jsonrpc/LocalTransport.h"

#include "jsonrpc/lib/RpcCore.h"

namespace JSONRPC
{

bool CLocalTransport::CLocalClient::SetAnnouncementFlags(int flags)
{
  // A refusal leaves the stored flags as they were.
  if (!m_keepsFlags)
    return false;
  m_flags.store(flags);
  return true;
}

std::string CLocalTransport::Handle(const std::string& request)
{
  return CRpcCore::HandleRequest(request, this, &m_client);
}

bool CLocalTransport::PrepareDownload(const char*, CVariant&, std::string&)
{
  return false;
}

bool CLocalTransport::Download(const char*, CVariant&)
{
  return false;
}

} // namespace JSONRPC
