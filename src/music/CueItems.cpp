/*
 * Finds cue sheets, in a file's tag or as .cue files in a listing, and turns them into one item
 * per track. The link between a sheet and an item is the path: AddTracks accepts only songs whose
 * file name equals the item's path, so EmbeddedCue and ApplyCueSheets first rewrite the names in
 * the sheet to that path.
 */
#include "music/CueItems.h"

#include "core/AutoBuffer.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/CueSheet.h"
#include "music/MusicInfoTag.h"
#include "music/Song.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{

// A cue sheet is text of a few kilobytes; a larger .cue is not one.
constexpr size_t MaxCueFileBytes = 1024 * 1024;

void PointAt(CCueSheet& cue, const std::string& path)
{
  // The names are collected first, so the sheet is not changed while it is being walked.
  std::vector<std::string> files;
  cue.GetMediaFiles(files);
  for (const std::string& file : files)
    cue.UpdateMediaFile(file, path);
}

// The path a sheet's FILE line names, beside the sheet unless it is absolute.
std::string MediaPath(const std::string& cuePath, const std::string& file)
{
  if (file.empty())
    return file;
  if (file[0] == '/' || file.find("://") != std::string::npos)
    return file;
  // A sheet at /music/a.cue that names b.flac gives /music/b.flac.
  return PathUtils::AddFileToFolder(PathUtils::GetDirectory(cuePath), file);
}

} // namespace

namespace CueItems
{

// Null means there is no tag, no sheet in it, or one that cannot be parsed.
std::shared_ptr<CCueSheet> EmbeddedCue(const CFileItem& item)
{
  const MUSIC_INFO::CMusicInfoTag* tag = item.GetMusicInfoTag();
  if (tag == nullptr || tag->GetCueSheet().empty())
    return nullptr;
  auto cue = std::make_shared<CCueSheet>();
  if (!cue->ParseTag(tag->GetCueSheet()))
    return nullptr;
  // An embedded sheet speaks of the file that holds it, whatever it names.
  PointAt(*cue, item.GetPath());
  return cue;
}

// Appends to the list without clearing it, and returns false if no song of the sheet belongs to
// this item.
bool AddTracks(const CFileItem& item, const CCueSheet& cue, CFileItemList& tracks)
{
  const MUSIC_INFO::CMusicInfoTag* fileTag = item.GetMusicInfoTag();
  bool added = false;
  for (int i = 0; i < static_cast<int>(cue.TrackCount()); ++i)
  {
    CSong song;
    if (!cue.GetSong(i, song) || song.strFileName != item.GetPath())
      continue;
    // What the sheet leaves out comes from the file's own tag.
    if (fileTag != nullptr && fileTag->Loaded())
    {
      if (song.strAlbum.empty())
        song.strAlbum = fileTag->GetAlbum();
      if (song.GetArtistString().empty())
        song.strArtistDesc = fileTag->GetArtistString();
      if (song.genre.empty())
        song.genre = fileTag->GetGenre();
      if (song.iYear == 0)
        song.iYear = fileTag->GetYear();
      // An end offset of 0 means the track runs to the end of the file. Offsets count 75 to the
      // second: in a file of 300 seconds, a start of 16875 is second 225 and leaves 75. A start
      // beyond the end gives 0.
      if (song.iEndOffset == 0 && fileTag->GetDuration() > 0)
        song.iDuration = std::max(0, fileTag->GetDuration() - song.iStartOffset / 75);
    }
    auto track = std::make_shared<CFileItem>(item);
    // The copy would otherwise carry the whole sheet along with it.
    track->SetCueDocument(nullptr);
    track->m_startOffset = song.iStartOffset;
    track->m_endOffset = song.iEndOffset;
    if (MUSIC_INFO::CMusicInfoTag* tag = track->GetMusicInfoTag())
    {
      // The copied tag describes the whole file, so it is emptied before the song's data goes in.
      tag->Clear();
      tag->SetSong(song);
    }
    track->SetLabel(song.strTitle);
    tracks.Add(track);
    added = true;
  }
  return added;
}

void ApplyCueSheets(CFileItemList& items)
{
  std::set<std::string> cueFiles;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items[i];
    if (item == nullptr || item->m_bIsFolder ||
        !TextUtils::EqualsNoCase(PathUtils::GetExtension(item->GetPath()), ".cue"))
      continue;
    const std::string cuePath = item->GetPath();
    XFILE::CFile file;
    CAutoBuffer text;
    const ssize_t read = file.LoadFile(CURL(cuePath), text, MaxCueFileBytes);
    file.Close();
    auto cue = std::make_shared<CCueSheet>();
    // Covers a failed read and an empty file as well as text without tracks; such a .cue stays in
    // the list.
    if (read <= 0 || !cue->ParseTag(std::string(text.get(), static_cast<size_t>(read))))
    {
      CLog::Log(LOGDEBUG, "cue sheet %s names no track", CURL::GetRedacted(cuePath).c_str());
      continue;
    }
    cueFiles.insert(cuePath);
    std::vector<std::string> media;
    cue->GetMediaFiles(media);
    for (const std::string& name : media)
    {
      const std::string path = MediaPath(cuePath, name);
      for (int j = 0; j < items.Size(); ++j)
      {
        const CFileItemPtr target = items[j];
        if (target != nullptr && !target->m_bIsFolder &&
            TextUtils::EqualsNoCase(target->GetPath(), path) && target->IsAudio())
        {
          // The match ignores case but AddTracks compares exactly, so the sheet takes over the
          // item's own spelling.
          cue->UpdateMediaFile(name, target->GetPath());
          // Items named by the same sheet share one object.
          target->SetCueDocument(cue);
        }
      }
    }
  }
  // Removed only after the loops, which go by index. A parsed sheet goes even if none of its files
  // is in the list.
  items.RemoveIf(
      [&cueFiles](const CFileItem& item) { return cueFiles.count(item.GetPath()) != 0; });
}

} // namespace CueItems
