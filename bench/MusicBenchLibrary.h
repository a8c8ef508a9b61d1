// A music library written by the program's own writers into a fresh folder,
// and the same file opened with plain SQLite, for the benchmarks that read
// it both ways.
#pragma once

#include "music/database/MusicDatabase.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"

#include <cstdlib>

#include <sqlite3.h>

namespace bench
{

struct CMusicBenchLibrary
{
  template<class MakeAlbum>
  CMusicBenchLibrary(const char* prefix, int albums, MakeAlbum makeAlbum) : folder(prefix)
  {
    CDbConnectionSettings settings;
    settings.host = folder.Folder();
    if (!ours.Update(settings))
      std::abort();
    for (int a = 0; a < albums; ++a)
    {
      CAlbum album = makeAlbum(a);
      if (!ours.AddAlbum(album))
        std::abort();
    }
    if (sqlite3_open(folder.Path("ZeZovod56.db").c_str(), &plain) != SQLITE_OK)
      std::abort();
  }
  ~CMusicBenchLibrary() { sqlite3_close(plain); }
  CMusicBenchLibrary(const CMusicBenchLibrary&) = delete;
  CMusicBenchLibrary& operator=(const CMusicBenchLibrary&) = delete;

  testsupport::CTempFolder folder;
  CMusicDatabase ours;
  sqlite3* plain = nullptr;
};

} // namespace bench
