#include "filesystem/DAVDirectory.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/CurlFile.h"
#include "filesystem/DAVCommon.h"
#include "filesystem/DAVFile.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <memory>
#include <string>

namespace XFILE
{

namespace
{
const char PropertyRequest[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?> <D:propfind xmlns:D=\"DAV:\">   <D:prop>     "
    "<D:resourcetype/>     <D:getcontentlength/>     <D:getlastmodified/>     "
    "<D:creationdate/>     <D:displayname/>    </D:prop>  </D:propfind>";

// A listing of tens of thousands of entries is a few megabytes.
constexpr size_t MaxListingSize = 64 * 1024 * 1024;

// HTTP dates are English and in GMT, whatever the user's locale and zone.
bool ParseHttpDate(const std::string& text, CDateTime& date)
{
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  tm fields{};
  if (!c || !strptime_l(text.c_str(), "%a, %d %b %Y %T", &fields, c))
    return false;
  const time_t utc = timegm(&fields);
  return utc != -1 && date.SetFromUTCDateTime(utc);
}

std::string TextOf(const TiXmlElement* element)
{
  const TiXmlNode* text = element->FirstChild();
  return text && text->ToText() ? text->ValueStr() : "";
}

void ParseResponse(const TiXmlElement* response, CFileItem& item)
{
  for (const TiXmlElement* child = response->FirstChildElement(); child;
       child = child->NextSiblingElement())
  {
    if (CDAVCommon::ValueWithoutNamespace(child, "href") && !TextOf(child).empty())
    {
      std::string path = TextOf(child);
      if (path.back() == '/')
        path.pop_back();
      item.SetPath(path);
      continue;
    }
    // A property the server lacks comes in a propstat of its own (404).
    if (!CDAVCommon::ValueWithoutNamespace(child, "propstat") ||
        CDAVCommon::PropstatStatus(child) != "HTTP/1.1 200 OK")
      continue;
    for (const TiXmlElement* prop = child->FirstChildElement(); prop;
         prop = prop->NextSiblingElement())
    {
      if (!CDAVCommon::ValueWithoutNamespace(prop, "prop"))
        continue;
      for (const TiXmlElement* value = prop->FirstChildElement(); value;
           value = value->NextSiblingElement())
      {
        const std::string text = TextOf(value);
        if (CDAVCommon::ValueWithoutNamespace(value, "getcontentlength") && !text.empty())
        {
          item.m_dwSize = std::strtoll(text.c_str(), nullptr, 10);
        }
        else if (CDAVCommon::ValueWithoutNamespace(value, "getlastmodified") && !text.empty())
        {
          ParseHttpDate(text, item.m_dateTime);
        }
        else if (CDAVCommon::ValueWithoutNamespace(value, "displayname") && !text.empty())
        {
          item.SetLabel(text);
        }
        else if (CDAVCommon::ValueWithoutNamespace(value, "creationdate") && !text.empty())
        {
          // An RFC 3339 time with its offset from UTC.
          if (!item.m_dateTime.IsValid())
            item.m_dateTime.SetFromW3CDateTime(text);
        }
        else if (CDAVCommon::ValueWithoutNamespace(value, "resourcetype"))
        {
          if (CDAVCommon::ValueWithoutNamespace(value->FirstChildElement(), "collection"))
            item.m_bIsFolder = true;
        }
      }
    }
  }
}

// A "." or ".." segment, also percent-encoded, names no child of the folder.
bool HasDotSegment(const std::string& path)
{
  for (const std::string& segment : TextUtils::Split(path, '/'))
  {
    const std::string decoded = CURL::Decode(segment);
    if (decoded == "." || decoded == "..")
      return true;
  }
  return false;
}

// The folder itself, also where one of the two forms lacks the final slash.
bool IsListedFolder(std::string path, std::string folder)
{
  PathUtils::RemoveSlashAtEnd(path);
  PathUtils::RemoveSlashAtEnd(folder);
  return PathUtils::PathEquals(path, folder);
}
} // namespace

CDAVDirectory::CDAVDirectory() = default;

CDAVDirectory::~CDAVDirectory() = default;

bool CDAVDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  CCurlFile dav;
  dav.SetCustomRequest("PROPFIND");
  dav.SetRequestHeader("depth", 1L);
  dav.SetPostData(PropertyRequest);
  dav.SetMimeType("text/xml; charset=\"utf-8\"");

  if (!dav.Open(url))
  {
    CLog::Log(LOGERROR, "%s - Unable to get dav directory (%s)",
              "XFILE::CDAVDirectory::GetDirectory", url.GetRedacted().c_str());
    return false;
  }

  std::string body;
  const bool read = dav.ReadAll(body, MaxListingSize);
  const std::string charset = dav.GetContentCharset();
  dav.Close();
  if (!read || !ParseListing(body, charset, url, items))
  {
    CLog::Log(LOGERROR, "%s - Unable to process dav directory (%s)",
              "XFILE::CDAVDirectory::GetDirectory", url.GetRedacted().c_str());
    return false;
  }
  return true;
}

bool CDAVDirectory::ParseListing(const std::string& body, const std::string& charset,
                                 const CURL& url, CFileItemList& items)
{
  CVRINTinyXML document;
  if (!document.Parse(body, charset) || !document.RootElement())
    return false;
  CURL folderUrl(url);
  folderUrl.SetProtocolOptions("");
  const std::string folder = folderUrl.Get();
  const std::string options = url.GetProtocolOptionsString();
  size_t dotted = 0;
  std::string firstDotted;
  for (const TiXmlElement* child = document.RootElement()->FirstChildElement(); child;
       child = child->NextSiblingElement())
  {
    if (!CDAVCommon::ValueWithoutNamespace(child, "response"))
      continue;
    auto item = std::make_shared<CFileItem>();
    ParseResponse(child, *item);

    const CURL href(item->GetPath());
    // The server answers for itself only: an href naming another host would
    // otherwise be mapped onto this one.
    if (!href.GetHostName().empty() &&
        (!TextUtils::EqualsNoCase(href.GetHostName(), url.GetHostName()) ||
         href.GetPort() != url.GetPort()))
    {
      CLog::Log(LOGWARNING, "%s - %s names another server, not listed",
                "XFILE::CDAVDirectory::GetDirectory",
                CURL::GetRedacted(item->GetPath()).substr(0, 200).c_str());
      continue;
    }
    if (HasDotSegment(href.GetFileName()))
    {
      if (dotted++ == 0)
        firstDotted = CURL::GetRedacted(item->GetPath()).substr(0, 200);
      continue;
    }
    std::string path = PathUtils::AddFileToFolder(url.GetWithoutFilename(), href.GetFileName());
    if (item->GetLabel().empty())
    {
      std::string name = path;
      PathUtils::RemoveSlashAtEnd(name);
      item->SetLabel(CURL::Decode(PathUtils::GetFileName(name)));
    }
    if (item->m_bIsFolder)
      PathUtils::AddSlashAtEnd(path);
    if (IsListedFolder(path, folder))
      continue;
    if (!options.empty())
      path += "|" + options;
    item->SetPath(path);
    items.Add(item);
  }
  if (dotted > 0)
    CLog::Log(LOGWARNING,
              "%s - %s: %zu entries with a \".\" or \"..\" segment, such as %s, are not listed",
              "XFILE::CDAVDirectory::GetDirectory", url.GetRedacted().c_str(), dotted,
              firstDotted.c_str());
  return true;
}

bool CDAVDirectory::Create(const CURL& url)
{
  CDAVFile dav;
  dav.SetCustomRequest("MKCOL");
  if (!dav.Execute(url))
  {
    CLog::Log(LOGERROR, "%s - Unable to create dav directory (%s) - %d",
              "XFILE::CDAVDirectory::Create", url.GetRedacted().c_str(), dav.GetLastResponseCode());
    return false;
  }
  dav.Close();
  return true;
}

bool CDAVDirectory::Exists(const CURL& url)
{
  CCurlFile dav;
  dav.SetCustomRequest("PROPFIND");
  dav.SetRequestHeader("depth", 0L);
  return dav.Exists(url);
}

bool CDAVDirectory::Remove(const CURL& url)
{
  CDAVFile dav;
  dav.SetCustomRequest("DELETE");
  if (!dav.Execute(url))
  {
    CLog::Log(LOGERROR, "%s - Unable to delete dav directory (%s) - %d",
              "XFILE::CDAVDirectory::Remove", url.GetRedacted().c_str(), dav.GetLastResponseCode());
    return false;
  }
  dav.Close();
  return true;
}

} // namespace XFILE
