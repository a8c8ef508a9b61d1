#include "scripting/lib/AddOnTransport.h"

bool CAddOnTransport::PrepareDownload(const char*, CVariant&, std::string&)
{
  return false;
}

bool CAddOnTransport::Download(const char*, CVariant&)
{
  return false;
}

// A script gets no announcements: the flags are taken and dropped.
bool CAddOnTransport::CAddOnClient::SetAnnouncementFlags(int)
{
  return true;
}
