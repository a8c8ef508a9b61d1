/*
 * Reads and writes PLS files, whose "key=value" lines carry the entry number in the key. Loading
 * checks the header, then lets each numbered key grow the list through Resize and fill in one
 * property, so the keys of an entry may come in any order. Entries left without a path are removed
 * at the end. Saving writes the keys with numbers counted from 1, as Resize demands.
 */
#include "playlists/PlayListPLS.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "playlists/PlayListFormat.h"
#include "playlists/PlaylistServices.h"

#include <memory>

namespace PLAYLIST
{
namespace
{

void TrimLineEnd(std::string& line)
{
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.pop_back();
}

} // namespace

bool CPlayListPLS::Resize(long long count)
{
  if (count <= 0 || count > MaxEntries)
    return false;
  // The list never shrinks here. If "File3" comes first, entries 1 and 2 are made empty and wait
  // for their own lines.
  while (size() < count)
    m_items.push_back(std::make_shared<CFileItem>());
  return true;
}

bool CPlayListPLS::Load(const std::string& path)
{
  Clear();
  m_name = PathUtils::GetFileName(path);
  const std::string fileName = FileNamePart(path);

  std::string readPath = path;
  bool radioDirectory = false;
  if (TextUtils::StartsWithNoCase(path, "shout://"))
  {
    readPath = "http://" + path.substr(8);
    m_basePath.clear();
    radioDirectory = true;
  }
  else
  {
    m_basePath = PathUtils::GetParentPath(path);
  }

  CLineReader reader(4095);
  if (!reader.Open(readPath))
    return false;
  // This refuses an oversized file before any line is read, going by the length the file reports.
  if (reader.GetLength() > static_cast<long long>(MaxFileSize))
  {
    CLog::Log(LOGWARNING, "%s - File is larger than 1 MB, most likely not a playlist",
              "PLAYLIST::CPlayListPLS::Load");
    return false;
  }

  std::string line;
  bool header = false;
  // Blank lines may precede the header, but the first line with text has to be "[playlist]".
  while (reader.ReadLine(line))
  {
    TextUtils::Trim(line);
    if (line.empty())
      continue;
    header = TextUtils::EqualsNoCase(line, "[playlist]");
    break;
  }
  if (!header)
    return false;

  const auto services = GetServices<PlaylistServices>();
  bool failed = false;
  // A refused entry number ends the loop, and the whole file is then rejected below.
  while (!failed && reader.ReadLine(line))
  {
    TrimLineEnd(line);
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    TextUtils::ToLower(key);
    TextUtils::TrimLeft(key);

    // The announced number just reserves memory; the size of the list follows from the numbered
    // keys. A value outside the range is ignored.
    if (key == "numberofentries")
    {
      const long long count = ParseLeadingInteger(value);
      if (count > 0 && count <= MaxEntries)
        m_items.reserve(static_cast<size_t>(count));
      continue;
    }
    if (TextUtils::StartsWith(key, "file"))
    {
      // "file12" gives 12, while "file" without a number gives 0, which Resize refuses.
      const long long n = ParseLeadingInteger(key.substr(4));
      if (!Resize(n))
      {
        failed = true;
        continue;
      }
      // A playlist naming itself leaves this entry without a path, so the removal after the loop
      // drops it.
      if (TextUtils::EqualsNoCase(FileNamePart(value), fileName))
        continue;
      CFileItem& item = *m_items[n - 1];
      // A title read earlier is kept, and one read later replaces this file name.
      if (item.GetLabel().empty())
        item.SetLabel(FileNamePart(value));
      std::string location = value;
      if (radioDirectory)
      {
        CFileItem probe(location, false);
        if (!probe.IsAudio() && location.size() >= 7)
          location = "shout://" + location.substr(7);
      }
      item.SetPath(ToUtf8(ResolvePath(location)));
      continue;
    }
    if (TextUtils::StartsWith(key, "title"))
    {
      const long long n = ParseLeadingInteger(key.substr(5));
      if (!Resize(n))
      {
        failed = true;
        continue;
      }
      m_items[n - 1]->SetLabel(ToUtf8(value));
      continue;
    }
    if (TextUtils::StartsWith(key, "length"))
    {
      const long long n = ParseLeadingInteger(key.substr(6));
      if (!Resize(n))
      {
        failed = true;
        continue;
      }
      services->setMusicDuration(*m_items[n - 1], static_cast<int>(ParseLeadingInteger(value)));
      continue;
    }
    if (key == "playlistname")
      m_name = ToUtf8(value);
  }
  reader.Close();

  if (failed)
  {
    CLog::Log(LOGERROR,
              "File %s is not a valid PLS playlist. Location of first file,title or length is "
              "not permitted (eg. File0 should be File1)",
              Bounded(fileName).c_str());
    return false;
  }
  // Gaps in the numbering close here: a file with just "File1" and "File3" ends with two entries.
  // This has to wait until all lines are read, since a path may follow its title or length.
  std::erase_if(m_items,
                [](const std::shared_ptr<CFileItem>& item) { return item->GetPath().empty(); });
  // CPlayList::Add does this for the other formats.
  for (const auto& item : m_items)
    MarkRemoteTitle(*item);
  return true;
}

bool CPlayListPLS::Save(const std::string& path) const
{
  // An empty list reports success and writes no file.
  if (m_items.empty())
    return true;
  const auto services = GetServices<PlaylistServices>();
  std::string text = "[playlist]\n";
  text += TextUtils::Format("PlaylistName=%s\n", ToGuiCharset(m_name).c_str());
  int i = 0;
  for (const auto& item : m_items)
  {
    // Counted up before use, so the first entry gets number 1.
    ++i;
    // Paths stay as they are: in another character set they name no file.
    text += TextUtils::Format("File%i=%s\n", i, item->GetPath().c_str());
    text += TextUtils::Format("Title%i=%s\n", i, ToGuiCharset(item->GetLabel()).c_str());
    text += TextUtils::Format("Length%i=%u\n", i,
                              static_cast<unsigned int>(services->getMusicDuration(*item)));
  }
  text += TextUtils::Format("NumberOfEntries=%zu\n", m_items.size());
  text += "Version=2\n";
  return WritePlaylistFile(path, text, "Could not save PLS playlist: [%s]");
}

} // namespace PLAYLIST
