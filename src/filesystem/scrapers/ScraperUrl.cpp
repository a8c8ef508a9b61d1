// The download half of CScraperUrl (items/ScraperUrl.h); the record and its
// parsing stay with the item model, below the file system.

#include "items/ScraperUrl.h"

#include "core/AutoBuffer.h"
#include "core/CharsetConverter.h"
#include "core/CharsetDetection.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/CurlFile.h"
#include "filesystem/CurlServices.h"
#include "filesystem/File.h"
#include "filesystem/protocols/ZipFile.h"
#include "paths/MimeTypes.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <vector>

namespace
{

constexpr const char* Function = "CScraperUrl::Get";

// Scraper pages are a few hundred kilobytes; a server that sends more is
// broken or hostile, and the whole answer is held in memory.
constexpr size_t MaxDownloadSize = 64 * 1024 * 1024;

// Cache and context names come from scraper results and NFO files: a name
// that could leave the cache folder is not used.
bool IsPlainName(const std::string& name)
{
  // The explicit length 3 makes the zero byte part of the searched set; as a plain literal the
  // string would end before it. So "a/b", ".." and the empty name fail, while "page.html" passes.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Builds the cache file's path, or returns an empty string, which both the cache read and the
// later write in Get take as no caching. A context "ctx" and a cache name "a.html" give
// scrapers/ctx/a.html below the cache folder.
std::string CachePath(const CScraperUrl::UrlEntry& entry, const std::string& cacheContext)
{
  if (entry.m_cache.empty())
    return "";
  if (!IsPlainName(entry.m_cache) || !IsPlainName(cacheContext))
  {
    // Both names are outside text: the log gets a bounded piece.
    CLog::Log(LOGWARNING, "%s: cache name \"%s\" of \"%s\" is not a plain file name, not cached",
              Function, entry.m_cache.substr(0, 80).c_str(),
              CURL::GetRedacted(entry.m_url).substr(0, 200).c_str());
    return "";
  }
  const std::string cachePath = ::GetServices<CurlServices>()->getCachePath();
  const std::string path = PathUtils::AddFileToFolder(cachePath, "scrapers/" + cacheContext + "/" +
                                                                     entry.m_cache);
  // A second test on the joined path, so a result outside the cache folder is dropped even when
  // both names passed.
  return PathUtils::IsInsideFolder(path, cachePath) ? path : "";
}

bool ReadCache(const std::string& path, std::string& output)
{
  if (path.empty() || !XFILE::CFile::Exists(path))
    return false;
  XFILE::CFile file;
  CAutoBuffer buffer;
  const ssize_t read = file.LoadFile(CURL(path), buffer);
  // An empty cache file counts as a miss, so the page is fetched again; output is touched only on
  // a hit.
  if (read <= 0)
    return false;
  output.assign(buffer.get(), static_cast<size_t>(read));
  return true;
}

// The whole answer, as FetchToString gives it, but no more than the limit.
bool FetchBounded(XFILE::CCurlFile& http, const std::string& url, std::string& content)
{
  content.clear();
  bool ok = false;
  if (http.Open(CURL(url)))
  {
    std::vector<char> buffer(65536);
    ssize_t n = 0;
    while ((n = http.Read(buffer.data(), buffer.size())) > 0)
    {
      // Tested before appending, so content never grows past the limit. Leaving the loop here
      // keeps n above zero, which the check after the loop turns into a failure.
      if (content.size() + static_cast<size_t>(n) > MaxDownloadSize)
      {
        CLog::Log(LOGERROR, "%s: \"%s\" is larger than %zu bytes, not read", Function,
                  CURL::GetRedacted(url).c_str(), MaxDownloadSize);
        break;
      }
      content.append(buffer.data(), static_cast<size_t>(n));
    }
    // Zero is the regular end of the answer; a read error leaves n negative. Content may then hold
    // a partial page, so the caller has to go by the return value.
    ok = n == 0;
  }
  http.Close();
  return ok;
}

// Converts output in place by the first rule that fits: HTML, XML, plain text or any text/ MIME
// type, then a charset the server reported. Text that fits none stays byte for byte as it came.
void ConvertToUtf8(CMimeTypes::FileKind kind, const std::string& mimeType,
                   const std::string& reportedCharset, const std::string& url, std::string& output)
{
  using Kind = CMimeTypes::FileKind;
  if (kind == Kind::Html)
  {
    std::string used;
    std::string converted;
    if (CCharsetDetection::ConvertHtmlToUtf8(output, converted, reportedCharset, used))
      CLog::Log(LOGDEBUG, "%s: Using \"%s\" charset for HTML \"%s\"", Function, used.c_str(),
                url.c_str());
    else
      CLog::Log(LOGWARNING,
                "%s: Can't find precise charset for HTML \"%s\", using \"%s\" as fallback",
                Function, url.c_str(), used.c_str());
    output = std::move(converted);
    return;
  }
  if (kind == Kind::Xml)
  {
    // Parsed just to learn the charset; the document is thrown away and the raw text converted.
    // Without a detected charset the text stays as it is.
    CVRINTinyXML document;
    document.Parse(output, reportedCharset);
    const std::string used = document.GetUsedCharset();
    if (!used.empty())
    {
      CLog::Log(LOGDEBUG, "%s: Using \"%s\" charset for XML \"%s\"", Function, used.c_str(),
                url.c_str());
      std::string converted;
      CCharsetConverter::ToUtf8(used, output, converted);
      output = std::move(converted);
    }
    return;
  }
  if (kind == Kind::PlainText || TextUtils::StartsWithNoCase(mimeType, "text/"))
  {
    std::string used;
    std::string converted;
    CCharsetDetection::ConvertPlainTextToUtf8(output, converted, reportedCharset, used);
    output = std::move(converted);
    if (used != reportedCharset)
      CLog::Log(LOGWARNING,
                "%s: Using \"%s\" charset for plain text \"%s\" instead of server reported \"%s\" "
                "charset",
                Function, used.c_str(), url.c_str(), reportedCharset.c_str());
    else
      CLog::Log(LOGDEBUG, "%s: Using \"%s\" charset for plain text \"%s\"", Function, used.c_str(),
                url.c_str());
    return;
  }
  if (!reportedCharset.empty())
  {
    CLog::Log(LOGDEBUG, "%s: Using \"%s\" charset for \"%s\"", Function, reportedCharset.c_str(),
              url.c_str());
    // The comparison is exact, so another spelling such as "utf-8" still goes through the
    // converter.
    if (reportedCharset != "UTF-8")
    {
      std::string converted;
      CCharsetConverter::ToUtf8(reportedCharset, output, converted);
      output = std::move(converted);
    }
    return;
  }
  CLog::Log(LOGDEBUG, "%s: Using content of \"%s\" as binary or text with \"UTF-8\" charset",
            Function, url.c_str());
}

} // namespace

// Tries the cache first, then downloads, unpacks, converts and stores. The cache is written last,
// so a hit returns text that is already unpacked and converted and needs no further step. A failed
// download returns false with output unchanged.
bool CScraperUrl::Get(const UrlEntry& entry, std::string& output, XFILE::CCurlFile& http,
                      const std::string& cacheContext)
{
  // Scraper results name the address: they may not pick a proxy for it.
  CURL url = XFILE::CCurlFile::WithoutUntrustedOptions(CURL(entry.m_url));
  const std::string shownUrl = url.GetRedacted();

  http.SetReferer(entry.m_spoof);
  if (entry.m_isgz)
    http.SetAcceptEncoding("gzip");

  const std::string cacheFile = CachePath(entry, cacheContext);
  if (ReadCache(cacheFile, output))
    return true;

  std::string request = url.Get();
  if (entry.m_post)
  {
    // The query moves from the address into the body: options "?q=abc" post "q=abc", the leading
    // question mark cut off. The request is read again afterwards because the first copy still
    // holds the options.
    const std::string options = url.GetOptions();
    url.SetOptions("");
    http.SetPostData(options.empty() ? "" : options.substr(1));
    request = url.Get();
  }
  else
  {
    // The caller's http object may still carry the body of an earlier POST.
    http.ClearPostData();
  }

  std::string answer;
  if (!FetchBounded(http, request, answer))
    return false;
  output = std::move(answer);

  const std::string mimeType = http.GetMimeType();
  CMimeTypes::FileKind kind = CMimeTypes::GetFileTypeFromMime(mimeType);
  if (kind == CMimeTypes::FileKind::Unknown)
    kind = CMimeTypes::GetFileTypeFromContent(output);

  if (kind == CMimeTypes::FileKind::Zip || kind == CMimeTypes::FileKind::GZip)
  {
    std::string unpacked;
    if (XFILE::CZipFile::UnpackLocalMembers(unpacked, output, entry.m_isgz) > 0)
    {
      output = std::move(unpacked);
      CLog::Log(LOGDEBUG, "%s: Archive \"%s\" was unpacked in memory", Function, shownUrl.c_str());
    }
    else
    {
      CLog::Log(LOGWARNING, "%s: \"%s\" looks like archive, but cannot be unpacked", Function,
                shownUrl.c_str());
    }
  }

  ConvertToUtf8(kind, mimeType, http.GetContentCharset(), shownUrl, output);

  if (!cacheFile.empty())
  {
    XFILE::CFile file;
    // A short write counts as a failure as well; output already holds the converted page by then.
    if (!file.OpenForWrite(cacheFile, true) ||
        file.Write(output.data(), output.size()) != static_cast<ssize_t>(output.size()))
      return false;
  }
  return true;
}
