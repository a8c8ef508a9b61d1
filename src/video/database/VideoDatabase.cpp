/*
 * Turns paths into library rows: a full path splits into a folder row and a file row, on which
 * movies, music videos and episodes hang, while shows are linked to folders. Lookups go from path
 * id to file id to item id, and the adders follow the same chain, inserting what is missing.
 * Nearly all queries share m_dataset, so a nested call replaces the rows its caller was reading;
 * copy the values and close first. Inside a transaction the last folder id is remembered. Most
 * methods log a failure and return -1 or false, which callers cannot tell from "not found".
 */
#include "video/database/VideoDatabase.h"

#include "core/DateTime.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "filesystem/File.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "items/FileItem.h"
#include "jobs/services/FileUtils.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <memory>

namespace
{

// Names are kept to 255 bytes; the cut never splits a UTF-8 character, so
// no stored name becomes invalid text.
std::string CutName(const std::string& name)
{
  constexpr size_t maxBytes = 255;
  if (name.size() <= maxBytes)
    return name;
  // name[end] is the first byte dropped. While it continues a character, the cut moves back to
  // that character's lead byte, which is dropped too. With 254 ASCII bytes followed by a two-byte
  // character, byte 255 is a continuation, so end becomes 254 and the whole character goes.
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
    --end;
  return name.substr(0, end);
}

bool IsArchiveMember(const std::string& path)
{
  return TextUtils::StartsWithNoCase(path, "rar://") || TextUtils::StartsWithNoCase(path, "zip://");
}

// For log text only. Queries need the real path, since a redacted one would not equal the stored
// text.
std::string Redacted(const std::string& path)
{
  return CURL::GetRedacted(path);
}

// The length SQL's SUBSTR counts: characters, not bytes.
int Utf8Length(const std::string& text)
{
  // Bytes of the form 10xxxxxx continue a character and are skipped, so "é" (C3 A9) counts as 1. A
  // byte count would make SUBSTR in GetSubPaths take more characters than the prefix has, and no
  // folder below an accented name would match.
  int length = 0;
  for (const char c : text)
  {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
      ++length;
  }
  return length;
}

// True when SQLite's LIKE (which compares decoded characters, folding
// ASCII case only) and a NOCASE comparison (bytes, folding ASCII case)
// find the same names: the name is well-formed UTF-8 without a NUL and
// without the characters a malformed stored name can decode to (U+0080 to
// U+00BF from a lone byte, U+FFFD to U+FFFF from a broken sequence).
bool MatchesAsNoCase(const std::string& name)
{
  // Decodes one character per round and stops at the first one that breaks a rule. An empty name
  // passes. False is not an error: FindActor then falls back to the pattern match.
  size_t at = 0;
  while (at < name.size())
  {
    const auto lead = static_cast<unsigned char>(name[at]);
    if (lead == 0)
      return false;
    if (lead < 0x80)
    {
      ++at;
      continue;
    }
    size_t length = 0;
    uint32_t code = 0;
    uint32_t least = 0;
    // Leads outside the three ranges end in the last else: 80 to BF are continuation bytes, C0 and
    // C1 could only start overlong forms, and F5 upwards would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
      length = 2;
      code = lead & 0x1F;
      least = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
      length = 3;
      code = lead & 0x0F;
      least = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
      length = 4;
      code = lead & 0x07;
      least = 0x10000;
    }
    else
      return false;
    // A character cut off at the end of the name. Without this test the loop below would read past
    // the last byte.
    if (name.size() - at < length)
      return false;
    for (size_t i = 1; i < length; ++i)
    {
      const auto next = static_cast<unsigned char>(name[at + i]);
      if ((next & 0xC0) != 0x80)
        return false;
      // Each continuation byte adds six bits. For C3 A9 the lead leaves 3, and 3 * 64 + 0x29 gives
      // 0xE9, which passes the tests below; C2 A0 gives 0xA0 and is refused.
      code = (code << 6) | (next & 0x3F);
    }
    // "least" catches overlong forms: E0 80 80 decodes to 0, below 0x800. The other tests refuse
    // surrogates, codes past the end of Unicode, and the two ranges that malformed stored names
    // can decode to.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code <= 0xBF ||
        (code >= 0xFFFD && code <= 0xFFFF))
      return false;
    at += length;
  }
  return true;
}

// If the time cannot be converted, a default date comes back. AddTvShowPath tests IsValid and then
// uses the current time.
CDateTime LocalDate(time_t time)
{
  tm local{};
  if (localtime_r(&time, &local) == nullptr)
    return CDateTime();
  CDateTime date;
  date = local;
  return date;
}

} // namespace

// Gives the one spelling under which a folder is looked up and inserted: with a slash at the end,
// and for a stack or archive member the parent path instead. GetPathId and AddPathRow must both
// use it, or the same folder would get a second row.
std::string CVideoDatabase::StoredPathOf(const std::string& path)
{
  std::string normalised = path;
  if (PathUtils::IsStack(normalised) || IsArchiveMember(normalised))
    normalised = PathUtils::GetParentPath(normalised);
  PathUtils::AddSlashAtEnd(normalised);
  return normalised;
}

bool CVideoDatabase::IsOpen() const
{
  return m_connection != nullptr && m_dataset != nullptr;
}

// Stacks, archive members and plugin paths keep their whole path as the file name; only the folder
// part is derived. Other paths are cut after the last separator, so "/films/a.mkv" gives "/films/"
// and "a.mkv", and "/films/" gives itself and an empty name.
void CVideoDatabase::SplitFilePath(const std::string& fullPath, std::string& path,
                                   std::string& fileName)
{
  if (PathUtils::IsStack(fullPath) || IsArchiveMember(fullPath))
  {
    path = PathUtils::GetParentPath(fullPath);
    fileName = fullPath;
    return;
  }
  if (PathUtils::IsPlugin(fullPath))
  {
    // The plugin URL without its file name serves as the folder, so items that differ only in that
    // part share one path row.
    CURL url(fullPath);
    url.SetFileName("");
    path = url.Get();
    fileName = fullPath;
    return;
  }
  // The colon counts as a separator too, so "c:a.mkv" splits into "c:" and "a.mkv". The separator
  // stays with the folder; putting the two parts together gives back the full path.
  const size_t split = fullPath.find_last_of("/\\:");
  if (split == std::string::npos)
  {
    path.clear();
    fileName = fullPath;
    return;
  }
  path = fullPath.substr(0, split + 1);
  fileName = fullPath.substr(split + 1);
}

// Holds a single folder, and only inside a transaction. A failed lookup (-1) is not stored and
// leaves the earlier entry in place, so a missing folder is queried again each time.
void CVideoDatabase::RememberPathId(const std::string& normalised, int id)
{
  if (m_transactionDepth == 0 || id < 0)
    return;
  m_lastPath = normalised;
  m_lastPathId = id;
}

void CVideoDatabase::ForgetPathId()
{
  m_lastPath.clear();
  m_lastPathId = -1;
}

// Returns the id of the folder's row, or -1 if there is none, the database is closed or the query
// fails. It runs on m_dataset and closes it, so a caller must have finished with its own rows
// there.
int CVideoDatabase::GetPathId(const std::string& path)
{
  try
  {
    if (!IsOpen())
      return -1;
    const std::string normalised = StoredPathOf(path);
    // Files added one after another from the same folder are answered here without a query.
    // Outside a transaction the entry is ignored, even if one is still held.
    if (m_transactionDepth > 0 && m_lastPathId >= 0 && normalised == m_lastPath)
      return m_lastPathId;
    m_dataset->QueryBound("select idPath from path where strPath=?", {normalised});
    int id = -1;
    if (!m_dataset->IsEof())
      id = m_dataset->FieldValueByIndex(0).GetAsInt();
    m_dataset->Close();
    RememberPathId(normalised, id);
    return id;
  }
  catch (...)
  {
    // The statement is built a second time for the log, with the redacted path in place of the
    // bound one.
    CLog::Log(LOGERROR, "%s unable to getpath (%s)", "CVideoDatabase::GetPathId",
              PrepareSQL("select idPath from path where strPath='%s'",
                         Redacted(StoredPathOf(path)).c_str())
                  .c_str());
  }
  return -1;
}

int CVideoDatabase::AddPath(const std::string& path, const std::string& parentPath,
                            const std::string& dateAdded)
{
  bool inserted = false;
  return AddPathRow(path, parentPath, dateAdded, inserted);
}

// Returns the id of a stored folder or inserts it. When the folder was already there, inserted
// stays false and its parent and date are left as they are. AddFileRow relies on inserted to skip
// its search for the file.
int CVideoDatabase::AddPathRow(const std::string& path, const std::string& parentPath,
                               const std::string& dateAdded, bool& inserted)
{
  inserted = false;
  int parentId = -1;
  // Only for the log: it mirrors the four inserts below, with the redacted path. parentId is
  // declared outside the try block so that the catch block can see how far the call got.
  const auto statement = [&](const std::string& text) {
    if (parentId < 0 && dateAdded.empty())
      return PrepareSQL("insert into path (idPath, strPath) values (NULL, '%s')", text.c_str());
    if (parentId < 0)
      return PrepareSQL("insert into path (idPath, strPath, dateAdded) values (NULL, '%s', '%s')",
                        text.c_str(), dateAdded.c_str());
    if (dateAdded.empty())
      return PrepareSQL("insert into path (idPath, strPath, idParentPath) values (NULL, '%s', %i)",
                        text.c_str(), parentId);
    return PrepareSQL("insert into path (idPath, strPath, dateAdded, idParentPath) values (NULL, "
                      "'%s', '%s', %i)",
                      text.c_str(), dateAdded.c_str(), parentId);
  };
  try
  {
    const int existing = GetPathId(path);
    if (existing >= 0)
      return existing;
    if (!IsOpen())
      return -1;

    const std::string normalised = StoredPathOf(path);
    // The parent is looked up but not added. If it has no row, parentId stays -1 and the insert
    // leaves idParentPath out instead of storing -1.
    parentId = GetPathId(parentPath.empty() ? PathUtils::GetParentPath(normalised) : parentPath);
    // Another program scanning the folder may add it meanwhile.
    const auto find = [&] {
      // Inside a transaction GetPathId may answer from the remembered entry. Dropping that entry
      // forces a real query, which is the point of looking again.
      ForgetPathId();
      return GetPathId(normalised);
    };
    const auto add = [&](const std::string& sql, dbiplus::SqlArguments arguments) {
      return AddUnlessStored(sql, arguments, "idPath", find, inserted);
    };
    int id = -1;
    if (parentId < 0 && dateAdded.empty())
      id = add("insert into path (idPath, strPath) values (NULL, ?)", {normalised});
    else if (parentId < 0)
      id = add("insert into path (idPath, strPath, dateAdded) values (NULL, ?, ?)",
               {normalised, dateAdded});
    else if (dateAdded.empty())
      id = add("insert into path (idPath, strPath, idParentPath) values (NULL, ?, ?)",
               {normalised, parentId});
    else
      id = add("insert into path (idPath, strPath, dateAdded, idParentPath) values (NULL, ?, ?, "
               "?)",
               {normalised, dateAdded, parentId});
    // The parent lookup above may have left the parent as the remembered folder. Storing this one
    // lets the next file of the same folder skip the query.
    RememberPathId(normalised, id);
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s unable to addpath (%s)", "CVideoDatabase::AddPath",
              statement(Redacted(StoredPathOf(path))).c_str());
  }
  return -1;
}

int CVideoDatabase::AddFile(const std::string& fullPath)
{
  bool inserted = false;
  return AddFileRow(fullPath, false, std::string(), inserted);
}

// Finds or inserts the file, adding its folder first. Pass absent as true only when a lookup has
// just shown that the file has no row: the search is then skipped. An empty dateAdded leaves that
// column out of the insert.
int CVideoDatabase::AddFileRow(const std::string& fullPath, bool absent,
                               const std::string& dateAdded, bool& inserted)
{
  inserted = false;
  std::string fileName;
  int idPath = -1;
  bool inserting = false;
  try
  {
    if (!IsOpen())
      return -1;
    std::string path;
    SplitFilePath(fullPath, path, fileName);
    bool newPath = false;
    idPath = AddPathRow(path, std::string(), std::string(), newPath);
    if (idPath < 0)
      return -1;

    // A path just added holds no files yet.
    if (!newPath && !absent)
    {
      m_dataset->QueryBound("select idFile from files where strFileName=? and idPath=?",
                            {fileName, idPath});
      if (m_dataset->GetRowCount() > 0)
      {
        const int idFile = m_dataset->FieldValueByIndex(0).GetAsInt();
        m_dataset->Close();
        return idFile;
      }
      m_dataset->Close();
    }
    // Tells the catch block which of the two statements was under way, so that the log shows the
    // right one.
    inserting = true;
    // Another program may add the file meanwhile: its row is the one found.
    const auto find = [&] {
      return FirstId("select idFile from files where strFileName=? and idPath=?",
                     {fileName, idPath});
    };
    if (dateAdded.empty())
      return AddUnlessStored("insert into files (idFile, idPath, strFileName) values(NULL, ?, ?)",
                             {idPath, fileName}, "idFile", find, inserted);
    return AddUnlessStored(
        "insert into files (idFile, idPath, strFileName, dateAdded) values(NULL, ?, ?, ?)",
        {idPath, fileName, dateAdded}, "idFile", find, inserted);
  }
  catch (...)
  {
    const std::string name = Redacted(fileName);
    const std::string sql =
        inserting
            ? PrepareSQL("insert into files (idFile, idPath, strFileName) values(NULL, %i, '%s')",
                         idPath, name.c_str())
            : PrepareSQL("select idFile from files where strFileName='%s' and idPath=%i",
                         name.c_str(), idPath);
    CLog::Log(LOGERROR, "%s unable to addfile (%s)", "CVideoDatabase::AddFile", sql.c_str());
  }
  return -1;
}

namespace
{

// A library item's tag knows its file; its own path is a videodb:// one.
const CVideoInfoTag* LibraryTag(const CFileItem& item)
{
  if (!item.IsVideoDb() || !item.HasVideoInfoTag())
    return nullptr;
  return item.GetVideoInfoTag();
}

} // namespace

int CVideoDatabase::AddFile(const CFileItem& item)
{
  if (const CVideoInfoTag* tag = LibraryTag(item))
    return tag->m_iFileId != -1 ? tag->m_iFileId : AddFile(tag->m_strFileNameAndPath);
  return AddFile(item.GetPath());
}

int CVideoDatabase::GetFileId(const std::string& fullPath)
{
  bool answered = false;
  return LookUpFileId(fullPath, answered);
}

// Sets answered only once the search in files has run to its end. A -1 with answered true means
// the file has no row; a -1 with answered false may also mean a closed database, an unknown folder
// or a failed query.
int CVideoDatabase::LookUpFileId(const std::string& fullPath, bool& answered)
{
  answered = false;
  try
  {
    if (!IsOpen())
      return -1;
    std::string path;
    std::string fileName;
    SplitFilePath(fullPath, path, fileName);
    // GetPathId returns -1 for a missing folder and for a failed query alike, so answered stays
    // false here.
    const int idPath = GetPathId(path);
    if (idPath < 0)
      return -1;
    m_dataset->QueryBound("select idFile from files where strFileName=? and idPath=?",
                          {fileName, idPath});
    int id = -1;
    if (m_dataset->GetRowCount() > 0)
      id = m_dataset->FieldValueByIndex(0).GetAsInt();
    m_dataset->Close();
    answered = true;
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetFileId", Redacted(fullPath).c_str());
  }
  return -1;
}

int CVideoDatabase::GetFileId(const CFileItem& item)
{
  if (const CVideoInfoTag* tag = LibraryTag(item))
    return tag->m_iFileId != -1 ? tag->m_iFileId : GetFileId(tag->m_strFileNameAndPath);
  return GetFileId(item.GetPath());
}

// Overwrites the date of an existing file row. Failures are only logged, so the adders carry on
// with a file that kept its old date or has none.
void CVideoDatabase::UpdateFileDateAdded(int idFile, const std::string& fullPath)
{
  if (idFile < 0 || fullPath.empty() || !IsOpen())
    return;

  CDateTime date;
  try
  {
    date = DateAddedOf(fullPath);
    m_dataset->Exec(PrepareSQL("UPDATE files SET dateAdded='%s' WHERE idFile=%d",
                               date.GetAsDBDateTime().c_str(), idFile));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s, %s) failed", "CVideoDatabase::UpdateFileDateAdded",
              Redacted(fullPath).c_str(), date.GetAsDBDateTime().c_str());
  }
}

// Takes the file's modification date under settings 1 and 2, passing true as the second argument
// for 2. With another setting, or when that date is not valid, it returns the current time.
CDateTime CVideoDatabase::DateAddedOf(const std::string& fullPath)
{
  CDateTime date;
  const int rule = CAdvancedSettings::GetInstance().videoLibraryDateAdded;
  if (rule == 1 || rule == 2)
    date = CFileUtils::GetModificationDate(fullPath, rule == 2);
  if (!date.IsValid())
    date = CDateTime::GetCurrentDateTime();
  return date;
}

// The path is compared exactly as given, without StoredPathOf, so it must be spelled as stored,
// with the slash at its end. True means that a row exists, even if no hash was ever set; without a
// row, hash is left untouched.
bool CVideoDatabase::GetPathHash(const std::string& path, std::string& hash)
{
  try
  {
    if (!IsOpen())
      return false;
    m_dataset->QueryBound("select strHash from path where strPath=?", {path});
    if (m_dataset->GetRowCount() == 0)
      return false;
    hash = m_dataset->FieldValueByIndex(0).GetAsString();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetPathHash", Redacted(path).c_str());
  }
  return false;
}

// Adds the folder when it has no row yet, so a hash can be stored before a file of that folder is
// known.
bool CVideoDatabase::SetPathHash(const std::string& path, const std::string& hash)
{
  try
  {
    if (!IsOpen())
      return false;
    const int idPath = AddPath(path);
    if (idPath < 0)
      return false;
    // %ld expects a long among the variable arguments, hence the cast of the int id.
    m_dataset->Exec(PrepareSQL("update path set strHash='%s' where idPath=%ld", hash.c_str(),
                               static_cast<long>(idPath)));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s, %s) failed", "CVideoDatabase::SetPathHash", Redacted(path).c_str(),
              hash.c_str());
  }
  return false;
}

// Finds the folder whose content and scraper settings apply to path: first the folder itself, then
// its parents, nearest first. For "/tv/show/season 1/" with settings only on "/tv/", it tries
// "/tv/show/" and then "/tv/". If nothing is found, sourcePath and settings keep their values.
bool CVideoDatabase::GetSourcePath(const std::string& path, std::string& sourcePath,
                                   ScanSettings& settings)
{
  try
  {
    if (path.empty() || !IsOpen())
      return false;

    // A multipath stands for several folders; only the first one is searched, on the assumption
    // that they share their settings.
    std::string current = PathUtils::IsMultiPath(path)
                              ? XFILE::CMultiPathDirectory::GetFirstPath(path)
                              : path;
    current = PathUtils::GetDirectory(current);

    const int idPath = GetPathId(current);
    if (idPath >= 0)
    {
      // A row counts as a source only with both content and scraper set. Many rows exist merely
      // because a file was added from that folder.
      m_dataset->Query(PrepareSQL(
          "SELECT path.useFolderNames, path.scanRecursive, path.noUpdate, path.exclude FROM path "
          "WHERE path.idPath = %i AND path.strContent IS NOT NULL AND path.strContent != '' AND "
          "path.strScraper IS NOT NULL AND path.strScraper != ''",
          idPath));
      if (!m_dataset->IsEof())
      {
        settings.parentName = m_dataset->FieldValueByIndex(0).GetAsBool();
        settings.parentNameRoot = settings.parentName;
        settings.recurse = m_dataset->FieldValueByIndex(1).GetAsInt();
        settings.noUpdate = m_dataset->FieldValueByIndex(2).GetAsBool();
        settings.exclude = m_dataset->FieldValueByIndex(3).GetAsBool();
        m_dataset->Close();
        // The caller's own spelling is handed back, so a multipath stays a multipath although the
        // lookup used its first folder.
        sourcePath = path;
        return true;
      }
    }

    bool found = false;
    std::string parent;
    while (PathUtils::GetParentPath(current, parent))
    {
      // The column order differs from the select above: useFolderNames is index 0 there and index
      // 3 here. Change the indexes below together with this list.
      m_dataset->Query(PrepareSQL("SELECT path.strContent, path.strScraper, path.scanRecursive, "
                                  "path.useFolderNames, path.noUpdate, path.exclude FROM path "
                                  "WHERE strPath = '%s'",
                                  parent.c_str()));
      if (!m_dataset->IsEof())
      {
        const std::string content = m_dataset->FieldValueByIndex(0).GetAsString();
        const std::string scraper = m_dataset->FieldValueByIndex(1).GetAsString();
        if (!content.empty() && !scraper.empty())
        {
          settings.parentName = m_dataset->FieldValueByIndex(3).GetAsBool();
          settings.parentNameRoot = settings.parentName;
          settings.recurse = m_dataset->FieldValueByIndex(2).GetAsInt();
          settings.noUpdate = m_dataset->FieldValueByIndex(4).GetAsBool();
          settings.exclude = m_dataset->FieldValueByIndex(5).GetAsBool();
          found = true;
          break;
        }
      }
      // Without this step GetParentPath would return the same parent for ever. After a match the
      // break skips it, and parent holds the folder that was found.
      current = parent;
    }
    m_dataset->Close();
    if (found)
      sourcePath = parent;
    return found;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetSourcePath");
  }
  return false;
}

// Appends to paths without clearing it. The base folder is part of the result when it has a row,
// since it is a prefix of itself; folders holding a DVD or Blu-ray index file are left out.
bool CVideoDatabase::GetSubPaths(const std::string& basePath,
                                 std::vector<std::pair<int, std::string>>& paths)
{
  std::string sql;
  try
  {
    if (!IsOpen())
      return false;
    std::string base = basePath;
    if (!PathUtils::HasSlashAtEnd(base))
      PathUtils::AddSlashAtEnd(base);
    // An exact prefix, not LIKE: "_" and "%" in folder names stay literal.
    const auto statement = [&](const std::string& prefix) {
      // The slash at the end of the base keeps neighbours out: for "/tv/" the first 4 characters
      // are compared, which "/tv/show/" passes and "/tv2/" does not.
      return PrepareSQL("SELECT idPath,strPath FROM path WHERE SUBSTR(strPath,1,%i)='%s' AND "
                        "idPath NOT IN (SELECT idPath FROM files WHERE strFileName LIKE "
                        "'video_ts.ifo') AND idPath NOT IN (SELECT idPath FROM files WHERE "
                        "strFileName LIKE 'index.bdmv')",
                        Utf8Length(base), prefix.c_str());
    };
    // sql is the redacted form kept for the log; the query runs with the real prefix. The length
    // is that of the real base in both.
    sql = statement(Redacted(base));
    m_dataset->Query(statement(base));
    while (!m_dataset->IsEof())
    {
      paths.emplace_back(m_dataset->FieldValueByIndex(0).GetAsInt(),
                         m_dataset->FieldValueByIndex(1).GetAsString());
      m_dataset->Next();
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s error during query: %s", "CVideoDatabase::GetSubPaths", sql.c_str());
  }
  return false;
}

// Collects the folders to scan from three queries into one set, so a folder found by more than one
// appears once. If a later query fails, the set already holds the results of the earlier ones.
bool CVideoDatabase::GetPaths(std::set<std::string>& paths)
{
  // In turn: folders set to movies or music videos, folders set to or linked with TV shows, and
  // folders that hold movie files without being a source, show or disc folder. Multipath rows are
  // left out of each.
  static const char* const queries[] = {
      "select strPath,noUpdate from path where (strContent = 'movies' or strContent = "
      "'musicvideos') and strPath NOT like 'multipath://%%' order by strPath",
      "select strPath,noUpdate from path where ( strContent = 'tvshows'       or idPath in (select "
      "idPath from tvshowlinkpath)) and strPath NOT like 'multipath://%%' order by strPath",
      "select strPath,noUpdate from path where idPath in (select idPath from files join movie on "
      "movie.idFile=files.idFile) and idPath NOT in (select idPath from tvshowlinkpath) and idPath "
      "NOT in (select idPath from files where strFileName like 'video_ts.ifo') and idPath NOT in "
      "(select idPath from files where strFileName like 'index.bdmv') and strPath NOT like "
      "'multipath://%%' and strContent NOT in ('movies', 'tvshows', 'None') order by strPath",
  };
  try
  {
    if (!IsOpen())
      return false;
    paths.clear();
    for (const char* query : queries)
    {
      if (!m_dataset->Query(query))
        return false;
      while (!m_dataset->IsEof())
      {
        // Folders marked noUpdate are read but not returned.
        if (!m_dataset->FieldValueByName("noUpdate").GetAsBool())
          paths.insert(m_dataset->FieldValueByName("strPath").GetAsString());
        m_dataset->Next();
      }
      m_dataset->Close();
    }
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetPaths");
  }
  return false;
}

bool CVideoDatabase::GetPathsLinkedToTvShow(int idShow, std::vector<std::string>& paths)
{
  std::string sql;
  try
  {
    if (!IsOpen())
      return false;
    sql = PrepareSQL("SELECT strPath FROM path JOIN tvshowlinkpath ON "
                     "tvshowlinkpath.idPath=path.idPath WHERE idShow=%i",
                     idShow);
    m_dataset->Query(sql);
    while (!m_dataset->IsEof())
    {
      paths.push_back(m_dataset->FieldValueByIndex(0).GetAsString());
      m_dataset->Next();
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s error during query: %s", "CVideoDatabase::GetPathsLinkedToTvShow",
              sql.c_str());
  }
  return false;
}

// Gathers path ids: the show's own folder first, then the folders its episode files lie in. A set
// is needed because episodes often lie directly in the show's folder.
bool CVideoDatabase::GetPathsForTvShow(int idShow, std::set<int>& paths)
{
  std::string sql;
  try
  {
    if (!IsOpen())
      return false;
    sql = PrepareSQL("SELECT strPath FROM tvshow_view WHERE idShow=%i", idShow);
    if (m_dataset->Query(sql) && !m_dataset->IsEof())
    {
      // The path is copied and the dataset closed before GetPathId, which runs its own query on
      // the same dataset.
      const std::string base = m_dataset->FieldValueByIndex(0).GetAsString();
      m_dataset->Close();
      paths.insert(GetPathId(base));
    }
    sql = PrepareSQL("SELECT DISTINCT idPath FROM files JOIN episode ON "
                     "episode.idFile=files.idFile WHERE episode.idShow=%i",
                     idShow);
    m_dataset->Query(sql);
    while (!m_dataset->IsEof())
    {
      paths.insert(m_dataset->FieldValueByIndex(0).GetAsInt());
      m_dataset->Next();
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s error during query: %s", "CVideoDatabase::GetPathsForTvShow",
              sql.c_str());
  }
  return false;
}

// With at least one row the dataset stays open at the first row, and the caller must read and
// close it. With 0 or -1 there is nothing to close.
int CVideoDatabase::RunQuery(const std::string& sql)
{
  if (!IsOpen())
    return -1;
  const unsigned int start = VrinThreads::SystemClockMillis();
  int rows = -1;
  // The dataset raises on a failed select; its callers expect -1.
  try
  {
    if (m_dataset->Query(sql))
    {
      rows = m_dataset->GetRowCount();
      if (rows == 0)
        m_dataset->Close();
    }
  }
  catch (const dbiplus::DbErrors&)
  {
    rows = -1;
  }
  CLog::Log(LOGDEBUG, "%s took %d ms for %d items query: %s", "CVideoDatabase::RunQuery",
            static_cast<int>(VrinThreads::SystemClockMillis() - start), rows, sql.c_str());
  return rows;
}

// Unlike RunQuery, it passes a failure on after logging it, so the caller needs its own handler.
// It does not test IsOpen either; the dataset must already exist.
void CVideoDatabase::ReadEachRow(const std::string& sql, const dbiplus::RowReader& reader)
{
  const unsigned int start = VrinThreads::SystemClockMillis();
  size_t rows = 0;
  try
  {
    rows = m_dataset->QueryEachRow(sql, reader);
  }
  catch (const dbiplus::DbErrors&)
  {
    CLog::Log(LOGDEBUG, "%s failed: %s", "CVideoDatabase::ReadEachRow", sql.c_str());
    throw;
  }
  CLog::Log(LOGDEBUG, "%s took %d ms for %d items query: %s", "CVideoDatabase::ReadEachRow",
            static_cast<int>(VrinThreads::SystemClockMillis() - start), static_cast<int>(rows),
            sql.c_str());
}

int CVideoDatabase::GetMovieId(const std::string& path)
{
  bool fileAbsent = false;
  return LookUpMovieId(path, fileAbsent);
}

// Finds the movie of a file or, when path is a folder, of a file lying directly in it. fileAbsent
// tells an adder that the file certainly has no row, so that it need not search again.
int CVideoDatabase::LookUpMovieId(const std::string& path, bool& fileAbsent)
{
  fileAbsent = false;
  try
  {
    if (!IsOpen())
      return -1;
    std::string sql;
    bool answered = false;
    const int idFile = LookUpFileId(path, answered);
    // A -1 without an answer could be a failed query, and must not be reported as absent.
    fileAbsent = answered && idFile < 0;
    if (idFile < 0)
    {
      std::string folder;
      std::string fileName;
      // Only a path ending in a separator splits into itself and an empty name. "/films/a.mkv"
      // gives "/films/", which differs, so an unknown file ends here rather than matching some
      // other movie of its folder.
      SplitFilePath(path, folder, fileName);
      if (folder != path)
        return -1;
      const int idPath = GetPathId(folder);
      sql = PrepareSQL("select idMovie from movie join files on files.idFile=movie.idFile where "
                       "files.idPath=%i",
                       idPath);
    }
    else
    {
      sql = PrepareSQL("select idMovie from movie where idFile=%i", idFile);
    }
    CLog::Log(LOGDEBUG, "%s (%s), query = %s", "CVideoDatabase::GetMovieId", Redacted(path).c_str(),
              sql.c_str());
    m_dataset->Query(sql);
    int id = -1;
    if (m_dataset->GetRowCount() > 0)
      id = m_dataset->FieldValueByName("idMovie").GetAsInt();
    m_dataset->Close();
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetMovieId", Redacted(path).c_str());
  }
  return -1;
}

int CVideoDatabase::GetMusicVideoId(const std::string& path)
{
  try
  {
    if (!IsOpen())
      return -1;
    const int idFile = GetFileId(path);
    if (idFile < 0)
      return -1;
    const std::string sql = PrepareSQL("select idMVideo from musicvideo where idFile=%i", idFile);
    CLog::Log(LOGDEBUG, "%s (%s), query = %s", "CVideoDatabase::GetMusicVideoId",
              Redacted(path).c_str(), sql.c_str());
    m_dataset->Query(sql);
    int id = -1;
    if (m_dataset->GetRowCount() > 0)
      id = m_dataset->FieldValueByName("idMVideo").GetAsInt();
    m_dataset->Close();
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetMusicVideoId",
              Redacted(path).c_str());
  }
  return -1;
}

// The format fills in to "c12, c13", read as season and episode. Without a row both outputs keep
// their values. It has no handler and uses m_dataset, so its caller must catch errors and keep its
// own rows in another dataset.
bool CVideoDatabase::GetEpisodeNumbers(int idEpisode, int& season, int& episode)
{
  m_dataset->Query(
      PrepareSQL("select c%02d, c%02d from episode where idEpisode=%i", 12, 13, idEpisode));
  const bool found = !m_dataset->IsEof();
  if (found)
  {
    season = m_dataset->FieldValueByIndex(0).GetAsInt();
    episode = m_dataset->FieldValueByIndex(1).GetAsInt();
  }
  m_dataset->Close();
  return found;
}

// One file can hold several episodes. With an episodeHint of -1 the first row is returned and
// seasonHint is ignored; otherwise the first episode that fits the hints, or -1. For a file with
// episodes 3 and 4, a hint of 4 skips the first row and returns the second.
int CVideoDatabase::GetEpisodeId(const std::string& path, int episodeHint, int seasonHint)
{
  try
  {
    if (!IsOpen())
      return -1;
    // Rows are walked here while the main dataset reads each episode.
    const std::unique_ptr<dbiplus::Dataset> rows = m_connection->CreateDataset();
    if (!rows)
      return -1;
    const int idFile = GetFileId(path);
    if (idFile < 0)
      return -1;
    const std::string sql = PrepareSQL("select idEpisode from episode where idFile=%i", idFile);
    CLog::Log(LOGDEBUG, "%s (%s), query = %s", "CVideoDatabase::GetEpisodeId",
              Redacted(path).c_str(), sql.c_str());
    rows->Query(sql);
    if (rows->GetRowCount() == 0)
      return -1;
    if (episodeHint == -1)
      return rows->FieldValueByName("episode.idEpisode").GetAsInt();

    int result = -1;
    while (!rows->IsEof())
    {
      const int idEpisode = rows->FieldValueByName("episode.idEpisode").GetAsInt();
      int season = -1;
      int episode = -1;
      // A seasonHint of -1 accepts any season, so only the episode number decides.
      if (GetEpisodeNumbers(idEpisode, season, episode) && episode == episodeHint &&
          (seasonHint == -1 || season == seasonHint))
      {
        result = idEpisode;
        break;
      }
      rows->Next();
    }
    rows->Close();
    return result;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetEpisodeId", Redacted(path).c_str());
  }
  return -1;
}

// A show is linked to its own folder, so a season folder finds it through its parents:
// "/tv/show/season 1/" has no link, "/tv/show/" has. The search climbs only if path itself has a
// row; otherwise the result is -1 at once.
int CVideoDatabase::GetTvShowId(const std::string& path)
{
  try
  {
    if (!IsOpen())
      return -1;
    const int idPath = GetPathId(path);
    if (idPath < 0)
      return -1;
    m_dataset->Query(
        PrepareSQL("select idShow from tvshowlinkpath where tvshowlinkpath.idPath=%i", idPath));
    bool found = m_dataset->GetRowCount() > 0;
    std::string current = path;
    std::string parent;
    // Each round replaces the rows in m_dataset. When a link is found the loop ends with that row
    // still current, and it is read below.
    while (!found && PathUtils::GetParentPath(current, parent))
    {
      m_dataset->Query(PrepareSQL("SELECT idShow FROM path INNER JOIN tvshowlinkpath ON "
                                  "tvshowlinkpath.idPath=path.idPath WHERE strPath='%s'",
                                  parent.c_str()));
      if (!m_dataset->IsEof() && m_dataset->FieldValueByName("idShow").GetAsInt() != -1)
        found = true;
      current = parent;
    }
    int id = -1;
    // If the climb found nothing, the last query normally left no rows, and id stays -1.
    if (m_dataset->GetRowCount() > 0)
      id = m_dataset->FieldValueByName("idShow").GetAsInt();
    m_dataset->Close();
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetTvShowId", Redacted(path).c_str());
  }
  return -1;
}

// The lookup gives -1 both for no movie and for a failure, so false does not prove that the movie
// is missing. The three methods below behave the same way.
bool CVideoDatabase::HasMovieInfo(const std::string& path)
{
  return IsOpen() && GetMovieId(path) > 0;
}

bool CVideoDatabase::HasTvShowInfo(const std::string& path)
{
  return IsOpen() && GetTvShowId(path) > 0;
}

bool CVideoDatabase::HasEpisodeInfo(const std::string& path)
{
  return IsOpen() && GetEpisodeId(path) > 0;
}

bool CVideoDatabase::HasMusicVideoInfo(const std::string& path)
{
  return IsOpen() && GetMusicVideoId(path) > 0;
}

// Calling it twice for one path returns the same id. The insert is told that the file may exist,
// because GetMovieId does not pass on what it learned about the file.
int CVideoDatabase::AddMovie(const std::string& path)
{
  try
  {
    if (!IsOpen())
      return -1;
    const int existing = GetMovieId(path);
    if (existing >= 0)
      return existing;
    int idFile = -1;
    bool newFile = false;
    bool newMovie = false;
    return InsertMovie(path, false, idFile, newFile, newMovie);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::AddMovie", Redacted(path).c_str());
  }
  return -1;
}

// Adds the file, dates it and adds its movie, reporting through newFile and newMovie which rows
// this call created. It has no handler around the inserts: errors there reach the caller, as in
// AddMovie.
int CVideoDatabase::InsertMovie(const std::string& path, bool fileAbsent, int& idFile,
                                bool& newFile, bool& newMovie)
{
  newMovie = false;
  // The file's date goes with its insert; a file already known is dated anew.
  std::string dateAdded;
  try
  {
    if (!path.empty())
      dateAdded = DateAddedOf(path).GetAsDBDateTime();
  }
  catch (...)
  {
    // A date that cannot be found must not stop the movie from being added; the file then goes in
    // without one.
    dateAdded.clear();
  }
  bool inserted = false;
  idFile = AddFileRow(path, fileAbsent, dateAdded, inserted);
  newFile = inserted;
  if (idFile < 0)
    return -1;
  // A row that was already there kept its old date, and one inserted with an empty date has none.
  // Both are dated here; a fresh row with its date needs no second write.
  if (!inserted || dateAdded.empty())
    UpdateFileDateAdded(idFile, path);
  // One movie a file: one another program added meanwhile is the one
  // found.
  bool added = false;
  const int idMovie = AddUnlessStored(
      "insert into movie (idMovie, idFile) values (NULL, ?)", {idFile}, "idMovie",
      [&] { return GetSingleId(PrepareSQL("select idMovie from movie where idFile=%i", idFile)); },
      added);
  newMovie = added;
  return idMovie;
}

// Same course as for a movie, except that the file is inserted first and dated by a separate
// update.
int CVideoDatabase::AddMusicVideo(const std::string& path)
{
  try
  {
    if (!IsOpen())
      return -1;
    const int existing = GetMusicVideoId(path);
    if (existing >= 0)
      return existing;
    const int idFile = AddFile(path);
    if (idFile < 0)
      return -1;
    UpdateFileDateAdded(idFile, path);
    bool added = false;
    return AddUnlessStored(
        "insert into musicvideo (idMVideo, idFile) values (NULL, ?)", {idFile}, "idMVideo",
        [&] {
          return GetSingleId(PrepareSQL("select idMVideo from musicvideo where idFile=%i", idFile));
        },
        added);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::AddMusicVideo", Redacted(path).c_str());
  }
  return -1;
}

// Does not look for an existing episode, since a file may hold several: each successful call adds
// a row. A caller that wants to avoid duplicates must ask GetEpisodeId first.
int CVideoDatabase::AddEpisode(int idShow, const std::string& path)
{
  try
  {
    if (!IsOpen())
      return -1;
    const int idFile = AddFile(path);
    if (idFile < 0)
      return -1;
    UpdateFileDateAdded(idFile, path);
    m_dataset->Exec(PrepareSQL(
        "insert into episode (idEpisode, idFile, idShow) values (NULL, %i, %i)", idFile, idShow));
    // The insert id belongs to the latest insert, so it has to be read before another one runs.
    return static_cast<int>(m_dataset->GetInsertId());
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::AddEpisode", Redacted(path).c_str());
  }
  return -1;
}

// The row holds nothing but its id. GetTvShowId cannot find the show until AddTvShowPath has
// linked it to a folder.
int CVideoDatabase::AddTvShow()
{
  if (!ExecuteQuery("INSERT INTO tvshow(idShow) VALUES(NULL)"))
    return -1;
  return static_cast<int>(m_dataset->GetInsertId());
}

// The date matters only for a folder without a row: a known folder keeps its own, and only the
// link is written.
bool CVideoDatabase::AddTvShowPath(int idShow, const std::string& path,
                                   const std::string& parentPath)
{
  int idPath = GetPathId(path);
  if (idPath < 0)
  {
    CDateTime date;
    if (CAdvancedSettings::GetInstance().videoLibraryDateAdded > 0)
    {
      struct stat buffer
      {};
      // A change time in the future, as a wrong clock can leave, is refused; the current time is
      // used instead, as it is when the stat call fails.
      if (XFILE::CFile::Stat(path, &buffer) == 0 && buffer.st_ctime <= time(nullptr))
        date = LocalDate(buffer.st_ctime);
    }
    if (!date.IsValid())
      date = CDateTime::GetCurrentDateTime();
    idPath = AddPath(path, parentPath, date.GetAsDBDateTime());
  }
  // REPLACE overwrites a row that collides on a unique key, where INSERT would fail.
  return ExecuteQuery(
      PrepareSQL("REPLACE INTO tvshowlinkpath(idShow, idPath) VALUES (%i,%i)", idShow, idPath));
}

// Returns the id of value in a two-column name table, adding it if needed. Table and field names
// are pasted into the SQL as text because placeholders can stand only for values.
int CVideoDatabase::AddToTable(const std::string& table, const std::string& firstField,
                               const std::string& secondField, const std::string& value)
{
  try
  {
    if (!IsOpen())
      return -1;
    // Both search and insert must use the shortened name. A search for the full text of a longer
    // value would miss the row stored under its first 255 bytes.
    const std::string name = CutName(value);
    // The name is the table's unique key: a value another program added
    // meanwhile is the one found.
    return FindOrAdd(
        PrepareSQL("select %s from %s where %s like '%s' ESCAPE '!'", firstField.c_str(),
                   table.c_str(), secondField.c_str(), CDatabase::EscapeLike(name).c_str()),
        {}, "insert into " + table + " (" + firstField + ", " + secondField + ") values(NULL, ?)",
        {name}, firstField);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::AddToTable", value.c_str());
  }
  return -1;
}

// An empty name gives -1 and no row, so callers need not filter it out.
int CVideoDatabase::AddTag(const std::string& name)
{
  if (name.empty())
    return -1;
  return AddToTable("tag", "tag_id", "name", name);
}

// The overview is used only by the insert; this call does not update the text of a set that
// already exists. Unlike tags and actors, the name is not shortened.
int CVideoDatabase::AddSet(const std::string& name, const std::string& overview)
{
  if (name.empty())
    return -1;
  try
  {
    if (!IsOpen())
      return -1;
    // EscapeLike with ESCAPE '!' makes "%" and "_" in a set name count as plain characters;
    // otherwise "100%" would also match longer names that begin with "100".
    return FindOrAdd(PrepareSQL("SELECT idSet FROM sets WHERE strSet LIKE '%s' ESCAPE '!'",
                                CDatabase::EscapeLike(name).c_str()),
                     {}, "INSERT INTO sets (idSet, strSet, strOverview) VALUES(NULL, ?, ?)",
                     {name, overview}, "idSet");
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::AddSet", name.c_str());
  }
  return -1;
}

// Returns -1 when no spelling of the name is stored. Errors are not caught here but reach
// AddActor, which also uses this search to look again around its insert.
int CVideoDatabase::FindActor(const std::string& name)
{
  // On SQLite the NOCASE index finds the name; other names, and MySQL with
  // its own collation, keep the pattern match.
  if (m_sqlite && MatchesAsNoCase(name))
    m_dataset->QueryBound("select actor_id, name from actor where name=? COLLATE NOCASE", {name});
  else
    m_dataset->Query(PrepareSQL("select actor_id, name from actor where name like '%s' ESCAPE '!'",
                                CDatabase::EscapeLike(name).c_str()));
  // Of several spellings the one first in the name index's order, as a scan
  // of that index finds it.
  int id = -1;
  std::string first;
  for (; !m_dataset->IsEof(); m_dataset->Next())
  {
    const std::string spelling = m_dataset->FieldValueByIndex(1).GetAsString();
    // Compares bytes, so capitals come first: of "Ann" and "ANN" the second wins, as N is 0x4E and
    // n is 0x6E. The choice does not depend on the order in which rows arrive.
    if (id < 0 || spelling < first)
    {
      id = m_dataset->FieldValueByIndex(0).GetAsInt();
      first = spelling;
    }
  }
  m_dataset->Close();
  return id;
}

// Finds or adds a person and returns the id. Non-empty thumbURLs replace those stored for a known
// person, while empty ones leave them alone, so a source without pictures does not erase earlier
// ones.
int CVideoDatabase::AddActor(const std::string& name, const std::string& thumbURLs,
                             const std::string& thumb)
{
  try
  {
    if (!IsOpen())
      return -1;
    std::string trimmed = name;
    // Trimming comes before the cut, so that leading spaces do not use up part of the 255 bytes.
    TextUtils::Trim(trimmed);
    trimmed = CutName(trimmed);

    int id = FindActor(trimmed);
    if (id >= 0)
    {
      if (!thumbURLs.empty())
        m_dataset->Exec(PrepareSQL("update actor set art_urls = '%s' where actor_id = %i",
                                   thumbURLs.c_str(), id));
    }
    else
    {
      // The name is unique: a person another program added meanwhile is
      // the one found.
      bool added = false;
      id = AddUnlessStored(
          "insert into actor (actor_id, name, art_urls) values(NULL, ?, ?)", {trimmed, thumbURLs},
          "actor_id", [&] { return FindActor(trimmed); }, added);
      if (id < 0)
        return -1;
    }
    // Runs for new and known people alike, and only with a valid id. SetArtForItem handles its own
    // errors, so the id is returned even if the picture could not be stored.
    if (!thumb.empty())
      SetArtForItem(id, "actor", "thumb", thumb);
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::AddActor", name.c_str());
  }
  return -1;
}

// Keeps one url for each item and art type: inserts the first one and later changes it in place.
// Nothing is returned, so a failure shows only in the log.
void CVideoDatabase::SetArtForItem(int mediaId, const std::string& mediaType,
                                   const std::string& artType, const std::string& url)
{
  try
  {
    if (!IsOpen())
      return;
    // Typed art such as "fanart.1" is only ever derived, never stored.
    if (artType.find('.') != std::string::npos)
      return;
    m_dataset->Query(
        PrepareSQL("SELECT art_id,url FROM art WHERE media_id=%i AND media_type='%s' AND type='%s'",
                   mediaId, mediaType.c_str(), artType.c_str()));
    if (m_dataset->IsEof())
    {
      // The insert runs on the same dataset as the search, so the result is closed first. The same
      // holds for the update below, which is why both fields are copied beforehand.
      m_dataset->Close();
      m_dataset->Exec(PrepareSQL(
          "INSERT INTO art(media_id, media_type, type, url) VALUES (%d, '%s', '%s', '%s')", mediaId,
          mediaType.c_str(), artType.c_str(), url.c_str()));
      return;
    }
    const int artId = m_dataset->FieldValueByIndex(0).GetAsInt();
    const std::string stored = m_dataset->FieldValueByIndex(1).GetAsString();
    m_dataset->Close();
    // An unchanged url costs only the select, which spares a write when the same item is scanned
    // again.
    if (stored != url)
      m_dataset->Exec(PrepareSQL("UPDATE art SET url='%s' where art_id=%d", url.c_str(), artId));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%d, '%s', '%s', '%s') failed", "CVideoDatabase::SetArtForItem", mediaId,
              mediaType.c_str(), artType.c_str(), Redacted(url).c_str());
  }
}
