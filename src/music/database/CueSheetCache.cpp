#include "music/database/CueSheetCache.h"

#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "music/Song.h"

#include <vector>

void CCueSheetCache::Load(const std::string& cueSheet, const std::shared_ptr<CFileItem>& item)
{
  if (cueSheet.empty() || item == nullptr)
    return;

  MUSIC_INFO::CMusicInfoTag* tag = item->GetMusicInfoTag();
  if (tag == nullptr)
    return;
  const std::string& file = tag->GetURL();
  CCueSheet& sheet = m_sheets[file];
  if (sheet.TrackCount() == 0 && sheet.ParseTag(cueSheet))
  {
    // The sheet may name the file as it was before it was moved or renamed.
    std::vector<std::string> mediaFiles;
    sheet.GetMediaFiles(mediaFiles);
    for (const std::string& mediaFile : mediaFiles)
      sheet.UpdateMediaFile(mediaFile, file);
  }

  // Tracks are found by their number, not their position: a sheet need not
  // start at track 1.
  const int number = tag->GetTrackNumber();
  for (size_t position = 0; position < sheet.TrackCount(); ++position)
  {
    CSong song;
    if (!sheet.GetSong(static_cast<int>(position), song) || (song.iTrack & 0xffff) != number)
      continue;
    tag->SetReplayGain(song.replayGain);
    return;
  }
}
