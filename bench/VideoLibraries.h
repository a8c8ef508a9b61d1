// The two sides of the video library benchmarks: the program's database
// and a plain SQLite handle on a library of the same schema, each in a
// folder of its own; or both on the run's MariaDB server, each in a
// database of its own.
#pragma once

#include "MariaDbRows.h"
#include "SqliteRows.h"
#include "database/DatabaseManager.h"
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
    raw = OpenPlainLibrary(rawFolder.Path("ZeVozora100.db"));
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
};

// The path row of a library whose movies all stand in one folder.
constexpr const char* FilmsPathRow =
    "INSERT INTO path (idPath, strPath) VALUES (1, '/media/films/')";

// The plain side's handle on the library the program made in the folder,
// its path row and what `fill` writes in one transaction.
template<typename Fill>
sqlite3* SqliteVideoLibrary(const testsupport::CTempFolder& folder, const std::string& pathRow,
                            Fill fill)
{
  sqlite3* raw = OpenPlainLibrary(folder.Path("ZeVozora100.db"));
  sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_exec(raw, pathRow.c_str(), nullptr, nullptr, nullptr);
  fill(raw);
  sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
  // Opened again: the writer's page cache holds what it wrote, while the
  // program's connection reads its first rows from the file.
  sqlite3_close(raw);
  return OpenPlainLibrary(folder.Path("ZeVozora100.db"));
}

// The program's video library made on the run's server as at start-up (the
// other databases stay where they are), then `open` while the program's
// video library is still on the server, for what opens its own; and the
// plain side's connection to it, with its path row if any.
template<typename Open>
std::unique_ptr<CMariaDbConnection> MariaDbVideoLibrary(const std::string& pathRow, Open open)
{
  const CScopedVideoDatabaseSettings onServer(MariaDbSettings());
  CDatabaseManager::GetInstance().Initialize(false);
  open();
  auto raw = std::make_unique<CMariaDbConnection>("ZeVozora100");
  if (!pathRow.empty())
    raw->Exec(pathRow);
  return raw;
}

inline std::unique_ptr<CMariaDbConnection> MariaDbVideoLibrary(const std::string& pathRow)
{
  return MariaDbVideoLibrary(pathRow, [] {});
}

} // namespace bench
