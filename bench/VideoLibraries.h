// The two sides of the video library benchmarks: the program's database
// and a plain SQLite handle on a library of the same schema, each in a
// folder of its own.
#pragma once

#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "video/database/VideoDatabase.h"

#include <cstdlib>
#include <string>

#include <sqlite3.h>

namespace bench
{

// The program's library in the folder, its schema made or brought up to
// date; a failure ends the run.
inline void MakeVideoLibrary(CVideoDatabase& db, const testsupport::CTempFolder& folder)
{
  CDbConnectionSettings settings;
  settings.host = folder.Folder();
  if (!db.Update(settings))
    abort();
}

template<class Database>
struct VideoLibraries
{
  testsupport::CTempFolder videoFolder;
  testsupport::CTempFolder rawFolder;
  Database video;
  sqlite3* raw = nullptr;

  explicit VideoLibraries(const std::string& prefix)
      : videoFolder(prefix), rawFolder(prefix + "-raw")
  {
    MakeVideoLibrary(video, videoFolder);
    // The raw side gets the same schema, made by the same class.
    CVideoDatabase schema;
    MakeVideoLibrary(schema, rawFolder);
    schema.Close();
    if (sqlite3_open(rawFolder.Path("ZeVozora100.db").c_str(), &raw) != SQLITE_OK)
      abort();
    // The connection settings the program's libraries open with, so that
    // both sides wait for the disk alike.
    if (sqlite3_exec(raw, "PRAGMA cache_size=4096; PRAGMA synchronous='NORMAL'", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
      abort();
  }
  ~VideoLibraries() { sqlite3_close(raw); }
};

} // namespace bench
