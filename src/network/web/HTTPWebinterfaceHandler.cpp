/*
 * Maps URL paths to files in add-on folders, and builds the HTML list of web interfaces. For a
 * file, the constructor does all the work: ResolveUrl has ResolveAddon find the add-on and the
 * path in its folder, tests that path on disk and picks an entry page for a folder, and SetFile
 * takes the outcome. The list page is instead built by Serve into m_page, which ResponseBody then
 * points into, so Serve has to run first.
 */
#include "network/web/HTTPWebinterfaceHandler.h"

#include "addons/AddonMgr.h"
#include "addons/AddonType.h"
#include "addons/PluginFramework.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "paths/HTMLUtil.h"
#include "paths/PathUtils.h"

namespace
{
constexpr const char* AddonsPrefix = "/addons/";
constexpr const char* WebinterfacePoint = "vrin.webinterface";

// The URL path as the client sent it, without the query.
std::string RawPath(const WebRequest& request)
{
  return request.fullUrl.substr(0, request.fullUrl.find('?'));
}
} // namespace

CHTTPWebinterfaceHandler::CHTTPWebinterfaceHandler(const WebRequest& request)
    : CHTTPFileHandler(request)
{
  std::string file;
  ADDON::AddonPtr addon;
  int status = 404;
  // A path with unsafe pieces skips the lookup and keeps the initial 404, so it is answered like a
  // path that names nothing.
  if (!HasUnsafePieces(request.path, request.fullUrl))
    status = ResolveUrl(request.path, file, addon);
  if (status == 302)
  {
    // The folder's URL with its slash, never the local folder.
    file = RawPath(request);
    if (file.empty())
      file = request.path;
    // A request for "/addons/some.id?x=1" is thus sent on to "/addons/some.id/", without its
    // query.
    file += "/";
  }
  // A path that names nothing is a 404 page, not a failed request.
  if (status == 404 && file.empty())
    file = request.path;
  SetFile(file, status);
}

bool CHTTPWebinterfaceHandler::ResolveAddon(const std::string& urlPath, ADDON::AddonPtr& addon,
                                            std::string& filePath)
{
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  std::string relative;
  // The prefix is 8 characters long, so 9 is the shortest path with anything after it; a shorter
  // one is looked up in the default web interface.
  if (!TextUtils::StartsWith(urlPath, AddonsPrefix) || urlPath.size() < 9)
  {
    if (!manager.GetDefault(ADDON::ADDON_WEB_INTERFACE, addon) || addon == nullptr)
      return false;
    relative = urlPath;
  }
  else
  {
    const std::vector<std::string> pieces = TextUtils::Tokenize(urlPath, "/");
    if (pieces.size() < 2)
      return false;
    if (!manager.GetAddon(pieces[1], addon, ADDON::ADDON_UNKNOWN, true) || addon == nullptr)
      return false;
    // For "/addons/some.id/js/a.js" the pieces are "addons", "some.id", "js" and "a.js", which
    // leaves "js/a.js" as the relative path.
    std::vector<std::string> rest(pieces.begin() + 2, pieces.end());
    relative = TextUtils::Join(rest, "/");
  }

  filePath = addon->Path();
  if (addon->Type() != ADDON::ADDON_WEB_INTERFACE)
    filePath = PathUtils::AddFileToFolder(filePath, "htdocs/");
  filePath = PathUtils::AddFileToFolder(filePath, relative);
  // The URL's final slash says "the folder": lost here, a folder would be
  // redirected to its slash form again and again.
  if (!relative.empty() && TextUtils::EndsWith(urlPath, "/"))
    PathUtils::AddSlashAtEnd(filePath);
  // Both outputs are already filled in when this check fails, so a caller must go by the result
  // and not by filePath.
  return IsPathInside(filePath, addon->Path());
}

int CHTTPWebinterfaceHandler::ResolveUrl(const std::string& urlPath, std::string& filePath,
                                         ADDON::AddonPtr& addon)
{
  if (!ResolveAddon(urlPath, addon, filePath))
    return 404;
  if (XFILE::CDirectory::Exists(filePath, true))
  {
    // Without the final slash a browser would resolve the page's relative links against the parent
    // folder, so the redirect comes before an entry page is chosen.
    if (!PathUtils::HasSlashAtEnd(filePath))
    {
      PathUtils::AddSlashAtEnd(filePath);
      return 302;
    }
    // For other add-on types the folder path itself goes on to the file test below.
    if (addon->Type() == ADDON::ADDON_WEB_INTERFACE)
      filePath = EntryPoint(addon, filePath);
  }
  return XFILE::CFile::Exists(filePath, true) ? 200 : 404;
}

std::string CHTTPWebinterfaceHandler::EntryPoint(const ADDON::AddonPtr& addon,
                                                 const std::string& folder)
{
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  std::string entry = "index.html";
  const ADDON::PluginInfoPtr plugin = manager.GetPluginInfo(addon->ID());
  if (const ADDON::CPluginExtension* extension = ADDON::CAddonMgr::GetExtension(plugin.get(),
                                                                                WebinterfacePoint))
  {
    // The folder plays no part here: every folder of such an add-on leads to the same library
    // path.
    if (TextUtils::EqualsNoCase(manager.GetExtValue(&extension->configuration, "@type"), "wsgi"))
      return addon->LibPath();
    const std::string named = manager.GetExtValue(&extension->configuration, "@entry");
    if (!named.empty())
      entry = named;
  }
  return PathUtils::AddFileToFolder(folder, entry);
}

bool CHTTPWebinterfaceAddonsHandler::Accepts(const WebRequest& request) const
{
  return request.path == "/addons" || request.path == "/addons/";
}

bool CHTTPWebinterfaceAddonsHandler::Serve()
{
  m_page = "<html><head><title>Add-on List</title></head><body>\n<h1>Available web "
           "interfaces:</h1>\n<ul>\n";
  ADDON::VECADDONS addons;
  if (!ADDON::CAddonMgr::GetInstance().GetAddons(ADDON::ADDON_WEB_INTERFACE, addons, true) ||
      addons.empty())
  {
    // The error is carried by the response details, so the request still counts as served. m_page
    // holds just the opening of the page at this point.
    m_response.type = ResponseError;
    m_response.status = 500;
    return true;
  }
  // Names and ids come from the add-ons' descriptors: escaped, and the link
  // quoted, so that no add-on writes markup into the page.
  for (const ADDON::AddonPtr& addon : addons)
    m_page += "<li><a href=\"/addons/" + HTML::CHTMLUtil::EscapeText(addon->ID()) + "/\">" +
              HTML::CHTMLUtil::EscapeText(addon->Name()) + "</a></li>\n";
  m_page += "</ul>\n</body></html>";

  m_response.type = ResponseBufferCopied;
  m_response.status = 200;
  m_response.contentType = "text/html";
  m_response.totalLength = m_page.size();
  return true;
}

std::vector<CHttpResponseRange> CHTTPWebinterfaceAddonsHandler::ResponseBody() const
{
  // The range's last position is inclusive, so a page of 120 bytes is 0 to 119; for an empty page
  // the subtraction would wrap around.
  if (m_page.empty())
    return {};
  return {CHttpResponseRange(m_page.data(), 0, m_page.size() - 1)};
}
