/*
 * Sends WebDAV requests over the libcurl file and turns the answer into success or failure. Delete
 * and Rename each set up a temporary object with a method and headers, pass it to Execute and
 * close it after success. Execute judges the HTTP code first and, for a 207, goes on to the status
 * of each member in the XML body. The code it settles on stays in the object it ran on.
 */
#include "filesystem/DAVFile.h"

#include "core/Log.h"
#include "core/RegExp.h"
#include "core/VRINTinyXML.h"
#include "filesystem/DAVCommon.h"
#include "paths/URL.h"

#include <cstdlib>
#include <string>

namespace XFILE
{

namespace
{
// A multi-status answer names each member touched: a few megabytes at most.
constexpr size_t MaxMultiStatusSize = 64 * 1024 * 1024;
} // namespace

CDAVFile::CDAVFile() = default;

CDAVFile::~CDAVFile() = default;

bool CDAVFile::Execute(const CURL& url)
{
  CURL url2(url);
  ParseAndCorrectUrl(url2);
  CLog::Log(LOGDEBUG, "CDAVFile::Execute(%p) %s", static_cast<void*>(this),
            CURL::GetRedacted(m_url).c_str());

  // Kept before it is judged, so that a failed call still leaves its code for GetLastResponseCode.
  m_lastResponseCode = static_cast<int>(ConnectRequest(url2));
  // 0 is no answer at all, which created, moved or deleted nothing.
  if (m_lastResponseCode <= 0 || m_lastResponseCode > 399)
    return false;

  TakeEffectiveUrl();

  // Other codes below 400 speak for the whole request; their body stays unread and the connection
  // open for the caller.
  if (m_lastResponseCode != 207)
    return true;

  std::string body;
  CVRINTinyXML document;
  if (!ReadAll(body, MaxMultiStatusSize) || !document.Parse(body, GetContentCharset()) ||
      !document.RootElement())
  {
    CLog::Log(LOGERROR, "CDAVFile::Execute - Unable to process dav response (%s)",
              CURL::GetRedacted(m_url).c_str());
    Close();
    return false;
  }

  CRegExp statusLine;
  statusLine.RegComp("HTTP/1\\.1\\s(\\d+)\\s.*");
  for (const TiXmlElement* child = document.RootElement()->FirstChildElement(); child;
       child = child->NextSiblingElement())
  {
    if (!CDAVCommon::ValueWithoutNamespace(child, "response"))
      continue;
    const std::string status = CDAVCommon::PropstatStatus(child);
    if (statusLine.RegFind(status) < 0 || statusLine.GetMatch(1).empty())
      continue;
    // The member's code takes the place of the 207: "HTTP/1.1 423 Locked" gives 423 and ends the
    // loop with a failure, while "HTTP/1.1 200 OK" gives 200 and the loop goes on.
    m_lastResponseCode = std::atoi(statusLine.GetMatch(1).c_str());
    if (m_lastResponseCode < 0 || m_lastResponseCode >= 400)
      return false;
  }
  return true;
}

bool CDAVFile::Delete(const CURL& url)
{
  if (m_opened)
    return false;

  // A separate object keeps the custom method off this one, whose last response code therefore
  // doesn't change.
  CDAVFile dav;
  dav.SetCustomRequest("DELETE");
  CLog::Log(LOGDEBUG, "CDAVFile::Delete - Execute DELETE (%s)", url.GetRedacted().c_str());
  if (!dav.Execute(url))
  {
    CLog::Log(LOGERROR, "CDAVFile::Delete - Unable to delete dav resource (%s)",
              url.GetRedacted().c_str());
    return false;
  }
  dav.Close();
  return true;
}

bool CDAVFile::Rename(const CURL& url, const CURL& urlnew)
{
  if (m_opened)
    return false;

  CURL destination(urlnew);
  // The server gets the target under the translated protocol, http for dav, and without the login.
  destination.SetProtocol(destination.GetTranslatedProtocol());
  destination.SetProtocolOptions("");
  const std::string target = destination.GetWithoutUserDetails();
  // Checked before anything is sent, so a refused target leaves the resource untouched.
  if (!IsValidHeader("Destination", target))
  {
    CLog::Log(LOGERROR, "CDAVFile::Rename - Unable to rename dav resource (%s -> %s)",
              url.GetRedacted().c_str(), urlnew.GetRedacted().c_str());
    return false;
  }

  CDAVFile dav;
  dav.SetCustomRequest("MOVE");
  dav.SetRequestHeader("Destination", target);
  // WebDAV's default replaces a resource of the new name; a rename never
  // does, so a taken name answers 412 and fails.
  dav.SetRequestHeader("Overwrite", "F");
  CLog::Log(LOGDEBUG, "CDAVFile::Rename - Execute MOVE (%s -> %s)", url.GetRedacted().c_str(),
            urlnew.GetRedacted().c_str());
  if (!dav.Execute(url))
  {
    CLog::Log(LOGERROR, "CDAVFile::Rename - Unable to rename dav resource (%s -> %s)",
              url.GetRedacted().c_str(), urlnew.GetRedacted().c_str());
    return false;
  }
  dav.Close();
  return true;
}

} // namespace XFILE
