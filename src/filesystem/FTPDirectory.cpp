#include "filesystem/FTPDirectory.h"

#include "core/CharsetConverter.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "filesystem/CurlFile.h"
#include "filesystem/FtpListParser.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace XFILE
{

namespace
{
constexpr size_t LineSize = 1284;
constexpr size_t BlockSize = 65536;

// A path holds a name as it is, and "|" and "?" begin a URL's options there:
// such a name would open another file and could set the request's options.
bool FitsInPath(const std::string& name)
{
  // Two scans of the name, not a scan of the set for every byte of it.
  return name.find('|') == std::string::npos && name.find('?') == std::string::npos;
}
} // namespace

CFTPDirectory::CFTPDirectory() = default;

CFTPDirectory::~CFTPDirectory() = default;

bool CFTPDirectory::GetDirectory(const CURL& url2, CFileItemList& items)
{
  CCurlFile reader;

  CURL url(url2);
  std::string path = url.GetFileName();
  if (!path.empty() && path.back() != '/')
  {
    path += "/";
    url.SetFileName(path);
  }

  if (!reader.Open(url))
    return false;

  const bool serverNotUseUTF8 = url.GetProtocolOption("utf8") == "0";

  // An item's path is the folder's URL with the entry's file name, which
  // the URL takes as it is: its head and its options are made once for
  // each form of the options, not for every entry.
  struct CPathForm
  {
    bool known = false;
    std::string head;
    std::string tail;
  };
  CPathForm forms[2];
  const bool plainUrl = !url.GetProtocol().empty() && !url.IsProtocol("stack") &&
                        !url.IsProtocol("multipath");
  const auto setUtf8Option = [&url](bool notUtf8) {
    if (notUtf8)
      url.SetProtocolOption("utf8", "0");
    else
      url.RemoveProtocolOption("utf8");
  };
  const auto itemPath = [&](bool notUtf8, const std::string& name, bool folder) {
    if (!plainUrl)
    {
      setUtf8Option(notUtf8);
      std::string fileName = path + name;
      if (folder && fileName.back() != '/')
        fileName += '/';
      url.SetFileName(fileName);
      return url.Get();
    }
    CPathForm& form = forms[notUtf8 ? 1 : 0];
    if (!form.known)
    {
      setUtf8Option(notUtf8);
      url.SetFileName("");
      form.head = url.GetWithoutOptions();
      form.tail = url.Get().substr(form.head.size());
      form.known = true;
    }
    std::string whole;
    whole.reserve(form.head.size() + path.size() + name.size() + 1 + form.tail.size());
    whole.append(form.head).append(path).append(name);
    if (folder && whole.back() != '/')
      whole += '/';
    return whole.append(form.tail);
  };

  // Entries of one listing mostly share a few dates (the listing shows
  // minutes at best), and each conversion takes the time-zone lock.
  int64_t lastTime = -1;
  CDateTime lastLocal;

  // Into the list at the end, under one lock and with one growth.
  std::vector<CFileItemPtr> added;
  CFtpListParser parser;
  const auto addEntry = [&](std::string& line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();

    if (!parser.Parse(line))
      return;

    const std::string& raw = parser.GetName();
    if (raw.empty() || (!parser.MayChangeInto() && !parser.MayRetrieve()) || raw == "." ||
        raw == "..")
      return;

    std::string name;
    CCharsetConverter::UnknownToUtf8(raw, name);
    if (name.empty())
      return;
    if (!FitsInPath(name))
    {
      CLog::Log(LOGDEBUG, "CFTPDirectory::GetDirectory - skipped an entry whose name holds | or ?");
      return;
    }

    auto item = std::make_shared<CFileItem>(name);
    item->m_bIsFolder = parser.MayChangeInto();
    item->SetPath(itemPath(serverNotUseUTF8 || name != raw, name, item->m_bIsFolder));
    item->m_dwSize = static_cast<int64_t>(parser.GetSize());
    // The listing's fields are local time; an entry without a date keeps none.
    if (parser.GetTime() != -1)
    {
      if (parser.GetTime() != lastTime)
      {
        lastLocal = CDateTime();
        lastLocal.SetFromUTCDateTime(static_cast<time_t>(parser.GetTime()));
        lastTime = parser.GetTime();
      }
      item->m_dateTime = lastLocal;
    }
    added.push_back(std::move(item));
  };

  // The answer is read in blocks and cut into lines as a line read would:
  // at a line feed, or after LineSize - 1 bytes, and up to the first NUL.
  std::vector<char> block(BlockSize);
  std::string pending;
  std::string line;
  ssize_t count = 0;
  while ((count = reader.Read(block.data(), block.size())) > 0)
  {
    const char* at = block.data();
    const char* const end = at + count;
    while (at < end)
    {
      const size_t room = LineSize - 1 - pending.size();
      const size_t span = std::min(room, static_cast<size_t>(end - at));
      const char* const feed = static_cast<const char*>(std::memchr(at, '\n', span));
      const char* const stop = feed ? feed + 1 : at + span;
      pending.append(at, stop);
      at = stop;
      if (!feed && pending.size() < LineSize - 1)
        break;
      line.assign(pending.c_str());
      pending.clear();
      addEntry(line);
    }
  }
  if (!pending.empty())
  {
    line.assign(pending.c_str());
    addEntry(line);
  }
  items.AddItems(added);
  // A listing cut off by the server or the network is no listing.
  const bool failed = count < 0 || reader.HasFailed();
  reader.Close();
  return !failed;
}

bool CFTPDirectory::Exists(const CURL& url)
{
  std::string path = url.Get();
  PathUtils::AddSlashAtEnd(path);
  CCurlFile ftp;
  return ftp.Exists(CURL(path));
}

} // namespace XFILE
