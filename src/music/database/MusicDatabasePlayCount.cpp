#include "core/Log.h"
#include "database/Dataset.h"
#include "items/FileItem.h"
#include "music/database/MusicDatabase.h"
#include "paths/URL.h"

void CMusicDatabase::IncrementPlayCount(const CFileItem& item)
{
  if (!IsOpen())
    return;
  try
  {
    // An unknown path gives -1, and the update changes no row.
    const int idSong = GetSongIDFromPath(item.GetPath());
    m_dataset->Exec(PrepareSQL("UPDATE song SET iTimesPlayed=iTimesPlayed+1, "
                               "lastplayed=CURRENT_TIMESTAMP where idSong=%i",
                               idSong));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%s) failed", "CMusicDatabase::IncrementPlayCount",
              CURL::GetRedacted(item.GetPath()).c_str());
  }
}
