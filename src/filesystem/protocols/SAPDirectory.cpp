#include "filesystem/protocols/SAPDirectory.h"

#include "core/Log.h"
#include "filesystem/protocols/SAPSessions.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

#include <memory>

namespace XFILE
{

CSAPDirectory::~CSAPDirectory() = default;

bool CSAPDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  if (!url.IsProtocol("sap"))
    return false;

  CSAPSessions& sessions = CSAPSessions::Get();
  // Held for the whole loop, because the listener thread adds and erases sessions under the same
  // lock.
  CScopedLock lock(sessions.m_section);
  sessions.Start();
  sessions.PruneExpired();

  for (const CSAPSessions::CSession& session : sessions.m_sessions)
  {
    if (session.payload_type != "application/sdp")
    {
      CLog::Log(LOGDEBUG, "%s - unknown sdp payload type [%s]",
                "XFILE::CSAPDirectory::GetDirectory", session.payload_type.c_str());
      continue;
    }
    SDP::sdp_desc desc;
    // A payload without its required lines costs only its own item; the listing still succeeds.
    if (SDP::parse_sdp(session.payload.c_str(), desc) <= 0)
    {
      CLog::Log(LOGDEBUG, "%s - invalid sdp payload [ --->\n%s\n<--- ]",
                "XFILE::CSAPDirectory::GetDirectory", session.payload.c_str());
      continue;
    }
    if (!SDP::parse_sdp_origin_valid(desc.origin))
    {
      CLog::Log(LOGDEBUG, "%s - invalid sdp origin [ --->\n%s\n<--- ]",
                "XFILE::CSAPDirectory::GetDirectory", session.payload.c_str());
      continue;
    }

    auto item = std::make_shared<CFileItem>();
    item->SetTitle(desc.name);
    item->SetLabel(desc.name);
    // An info line of "N/A" counts as none.
    if (!desc.info.empty() && desc.info != "N/A")
      item->SetLabel2(desc.info);
    item->SetLabelPreformatted(true);
    item->SetPath(session.path);
    items.Add(item);
  }
  return true;
}

} // namespace XFILE
