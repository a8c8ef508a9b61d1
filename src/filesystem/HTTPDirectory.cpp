/*
 * Turns a web server's HTML index page into a list of items. GetDirectory downloads the whole page
 * and hands its text to ParseIndexPage, which goes through it piece by piece and needs a link and
 * its date and size within the same piece. The link's target and its text are brought to one
 * common form and compared, and only equal pairs become items. The date and size are then searched
 * for in that same piece, with a separate request for the size as a last resort.
 */
#include "filesystem/HTTPDirectory.h"

#include "core/CharsetConverter.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "core/RegExp.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/CurlFile.h"
#include "filesystem/CurlServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/HTMLUtil.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace XFILE
{

namespace
{
// One more than the longest piece: a line of 3000 bytes is handled as pieces of 1282, 1282 and 436
// bytes, each searched for a link on its own.
constexpr int LineSize = 1283;

std::string ResolveEntities(const std::string& text)
{
  // Most names hold neither an entity nor a byte the conversions could change.
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return c != '&' && static_cast<unsigned char>(c) < 0x80; }))
    return text;
  std::wstring wide;
  CCharsetConverter::Utf8ToWide(text, wide, false);
  std::wstring resolved;
  HTML::CHTMLUtil::ConvertHtmlEntities(wide, resolved);
  std::string out;
  CCharsetConverter::WideToUtf8(resolved, out, false);
  return out;
}

struct IndexPatterns
{
  IndexPatterns()
  {
    link.RegComp("<a href=\"(.*)\">(.*)</a>", CRegExp::StudyMode::StudyJit);
    dateA.RegComp(
        "<td align=\"right\">([0-9]{2})-([A-Z]{3})-([0-9]{4}) ([0-9]{2}):([0-9]{2}) +</td>",
        CRegExp::StudyMode::StudyJit);
    dateB.RegComp("</a> +([0-9]{2})-([A-Z]{3})-([0-9]{4}) ([0-9]{2}):([0-9]{2}) ",
                  CRegExp::StudyMode::StudyJit);
    dateC.RegComp(
        "<td class=\"m\">([0-9]{4})-([A-Z]{3})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2})</td>",
        CRegExp::StudyMode::StudyJit);
    dateD.RegComp(
        "<td align=\"right\">([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2}) +</td>",
        CRegExp::StudyMode::StudyJit);
    sizeA.RegComp("> *([0-9.]+)(B|K|M|G| )</td>", CRegExp::StudyMode::StudyJit);
    // Bound to the end of the text: a carriage return left there would hide the size, so
    // ParseIndexPage strips it first.
    sizeB.RegComp(" +([0-9]+)(B|K|M|G)?$", CRegExp::StudyMode::StudyJit);
  }

  CRegExp link{true};
  CRegExp dateA{true};
  CRegExp dateB{true};
  CRegExp dateC{true};
  CRegExp dateD{true};
  CRegExp sizeA{true};
  CRegExp sizeB{true};
};

// Day, month, year, hour and minute of the first date layout the line has.
bool FindDate(IndexPatterns& re, const std::string& line, CDateTime& date)
{
  std::string day, month, year, hour, minute;
  if (re.dateA.RegFind(line) >= 0)
  {
    day = re.dateA.GetMatch(1), month = re.dateA.GetMatch(2), year = re.dateA.GetMatch(3);
    hour = re.dateA.GetMatch(4), minute = re.dateA.GetMatch(5);
  }
  else if (re.dateB.RegFind(line) >= 0)
  {
    day = re.dateB.GetMatch(1), month = re.dateB.GetMatch(2), year = re.dateB.GetMatch(3);
    hour = re.dateB.GetMatch(4), minute = re.dateB.GetMatch(5);
  }
  else if (re.dateC.RegFind(line) >= 0)
  {
    year = re.dateC.GetMatch(1), month = re.dateC.GetMatch(2), day = re.dateC.GetMatch(3);
    hour = re.dateC.GetMatch(4), minute = re.dateC.GetMatch(5);
  }
  else if (re.dateD.RegFind(line) >= 0)
  {
    year = re.dateD.GetMatch(1), month = re.dateD.GetMatch(2), day = re.dateD.GetMatch(3);
    hour = re.dateD.GetMatch(4), minute = re.dateD.GetMatch(5);
  }
  else
  {
    return false;
  }
  // dateD gives the month as a number, "03" being 3, the others as a name. A month that yields no
  // positive number makes the search fail and leaves date untouched.
  const int monthNumber = TextUtils::IsNaturalNumber(month) ? std::atoi(month.c_str())
                                                            : CDateTime::MonthFromName(month);
  if (day.empty() || year.empty() || monthNumber <= 0)
    return false;
  date = CDateTime(std::atoi(year.c_str()), monthNumber, std::atoi(day.c_str()),
                   std::atoi(hour.c_str()), std::atoi(minute.c_str()), 0);
  return true;
}

// "1.5K" gives 1536. B, a blank or no unit counts plain bytes, and a fraction of a byte is cut
// off: "1.3K" gives 1331.
int64_t UnitSize(const std::string& number, const std::string& unit)
{
  double factor = 1.0;
  if (unit == "K" || unit == "k")
    factor = 1024.0;
  else if (unit == "M" || unit == "m")
    factor = 1024.0 * 1024.0;
  else if (unit == "G" || unit == "g")
    factor = 1024.0 * 1024.0 * 1024.0;
  return static_cast<int64_t>(std::atof(number.c_str()) * factor);
}
} // namespace

CHTTPDirectory::CHTTPDirectory() = default;

CHTTPDirectory::~CHTTPDirectory() = default;

bool CHTTPDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  CCurlFile http;
  if (!http.Open(url))
  {
    CLog::Log(LOGERROR, "%s - Unable to get http directory (%s)",
              "XFILE::CHTTPDirectory::GetDirectory", url.GetRedacted().c_str());
    return false;
  }
  std::string page;
  std::vector<char> buffer(65536);
  ssize_t n = 0;
  while ((n = http.Read(buffer.data(), buffer.size())) > 0)
    page.append(buffer.data(), static_cast<size_t>(n));
  const std::string charset = http.GetContentCharset();
  http.Close();

  // Stays empty unless the setting is on, because each file without a shown size then costs a
  // request of its own; one that cannot be opened counts as 0.
  SizeLookup sizeOf;
  if (::GetServices<CurlServices>()->getHttpDirectoryStatFileSize())
    sizeOf = [](const std::string& path) {
      CCurlFile file;
      const int64_t size = file.Open(CURL(path)) ? file.GetLength() : 0;
      file.Close();
      return size;
    };
  ParseIndexPage(url, page, charset, items, sizeOf);
  return true;
}

void CHTTPDirectory::ParseIndexPage(const CURL& url, const std::string& page,
                                    const std::string& charset, CFileItemList& items,
                                    const SizeLookup& sizeOf)
{
  const std::string basePath = url.GetFileName();
  // Compiled once a thread: a listing of a few entries would pay more for
  // the compilation than for its lines.
  thread_local IndexPatterns re;
  size_t next = 0;
  while (next < page.size())
  {
    // Lines as the page reader hands them: through a newline, and a long one
    // in pieces of the reader's size.
    const size_t newline = page.find('\n', next);
    const size_t end = std::min(newline == std::string::npos ? page.size() : newline + 1,
                                next + static_cast<size_t>(LineSize - 1));
    std::string line = page.substr(next, end - next);
    next = end;
    // The reader's lines end at a NUL.
    line.resize(std::strlen(line.c_str()));
    if (!charset.empty() && charset != "UTF-8")
    {
      // A failed or empty conversion keeps the line's raw bytes, so its entry is still tried.
      std::string converted;
      if (CCharsetConverter::ToUtf8(charset, line, converted) && !converted.empty())
        line = converted;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();

    if (re.link.RegFind(line) < 0)
      continue;
    std::string link = re.link.GetMatch(1);
    std::string name = re.link.GetMatch(2);
    // Lets the target "/a.txt" equal the text "a.txt"; only one slash goes, so "/x/a.txt" still
    // differs from it.
    if (!link.empty() && link[0] == '/')
      link.erase(0, 1);

    TextUtils::TrimLeft(name);
    TextUtils::TrimRight(name);
    std::string nameCmp = name;
    if (charset.empty())
      CCharsetConverter::UnknownToUtf8(nameCmp);
    nameCmp = ResolveEntities(nameCmp);
    PathUtils::RemoveSlashAtEnd(nameCmp);

    // The query is left out of the comparison but kept for the item's URL. A sorting link such as
    // "?C=N" thus has an empty target, which differs from its text "Name".
    const size_t question = link.find('?');
    std::string linkBase = link.substr(0, question);
    const std::string linkOptions = question == std::string::npos ? "" : link.substr(question);
    // The trailing slash goes before decoding: "My%20Films/" becomes "My Films" and equals the
    // text "My Films/", which lost its slash above.
    std::string linkCmp = linkBase;
    PathUtils::RemoveSlashAtEnd(linkCmp);
    linkCmp = CURL::Decode(linkCmp);
    if (charset.empty())
      CCharsetConverter::UnknownToUtf8(linkCmp);
    linkCmp = ResolveEntities(linkCmp);

    // Servers shorten long names: the text "Holiday vid..>" fits the target "Holiday video.mkv" by
    // the part before the dots, and the target then serves as the name. The test follows
    // ResolveEntities because the closing bracket may be written as an entity.
    if (TextUtils::EndsWith(nameCmp, "..>") &&
        TextUtils::StartsWith(linkCmp, nameCmp.substr(0, nameCmp.size() - 3)))
      name = nameCmp = linkCmp;

    if (nameCmp != linkCmp || linkCmp == "..")
      continue;

    auto item = std::make_shared<CFileItem>(nameCmp);
    item->SetProperty("IsHTTPDirectory", true);
    // Built from linkBase, not linkCmp, to keep the percent escapes and the trailing slash, which
    // marks a folder below. Nothing is put between basePath and it, so basePath has to bring its
    // own slash: "music/" and "a%20b.mp3" give "music/a%20b.mp3".
    std::string fileBase = linkBase;
    if (charset.empty())
      CCharsetConverter::UnknownToUtf8(fileBase);
    fileBase = ResolveEntities(fileBase);
    CURL itemUrl(url);
    itemUrl.SetFileName(basePath + fileBase);
    itemUrl.SetOptions(linkOptions);
    // An index page decides neither where requests go nor through which proxy.
    item->SetPath(CCurlFile::WithoutUntrustedOptions(itemUrl).Get());
    if (PathUtils::HasSlashAtEnd(item->GetPath(), true))
      item->m_bIsFolder = true;

    CDateTime date;
    if (FindDate(re, line, date))
      item->m_dateTime = date;

    // The table layout is tried before the plain one, and sizeOf comes last since it may cost a
    // request. Folders are left out of all three.
    if (!item->m_bIsFolder)
    {
      if (re.sizeA.RegFind(line) >= 0)
        item->m_dwSize = UnitSize(re.sizeA.GetMatch(1), re.sizeA.GetMatch(2));
      else if (re.sizeB.RegFind(line) >= 0)
        item->m_dwSize = UnitSize(re.sizeB.GetMatch(1), re.sizeB.GetMatch(2));
      else if (sizeOf)
        item->m_dwSize = sizeOf(item->GetPath());
    }
    items.Add(item);
  }
  items.SetProperty("IsHTTPDirectory", true);
}

bool CHTTPDirectory::Exists(const CURL& url)
{
  CCurlFile http;
  struct stat buffer = {};
  // The mode counts only when Stat succeeded, so a failed request answers false.
  return http.Stat(url, &buffer) == 0 && S_ISDIR(buffer.st_mode);
}

} // namespace XFILE
