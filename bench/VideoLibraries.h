// The two sides of the video library benchmarks: the program's database
// and a plain SQLite handle on a library of the same schema, each in a
// folder of its own; or both on the run's MariaDB server, each in a
// database of its own.
#pragma once

#include "MariaDbRows.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "video/database/VideoDatabase.h"

#include <cstdlib>
#include <memory>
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

// The plain side's library on the server, beside the program's.
constexpr const char* PlainMariaDbLibrary = "ZeVozoraPlain";

template<class Database>
struct MariaDbVideoLibraries
{
  Database video;
  std::unique_ptr<CMariaDbConnection> raw;

  MariaDbVideoLibraries()
  {
    if (!video.Update(MariaDbSettings()))
      abort();
    CVideoDatabase schema;
    if (!schema.Update(MariaDbSettings(PlainMariaDbLibrary)))
      abort();
    schema.Close();
    raw = std::make_unique<CMariaDbConnection>(std::string(PlainMariaDbLibrary) + "100");
  }

  // Null without a server.
  static MariaDbVideoLibraries* Shared()
  {
    static const std::unique_ptr<MariaDbVideoLibraries> libraries =
        MariaDbServer() != nullptr ? std::make_unique<MariaDbVideoLibraries>() : nullptr;
    return libraries.get();
  }
};

} // namespace bench
