// Arbitrary options on a musicdb:// URL, as remote clients and skins hand
// them in, turned into conditions on an empty music library: the smart
// playlists in "xsp" and "filter" included. A URL that does not read fails
// without touching the filter; every condition made runs on the library.
//
// Input: a path on the first line, then one option a line as key=value.

#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "items/MusicDbUrl.h"
#include "items/SortUtils.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "playlists/smart/SmartPlaylistsWiring.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

void Check(bool condition)
{
  if (!condition)
    __builtin_trap();
}

struct Library
{
  Library()
  {
    CAdvancedSettings::GetInstance().Initialize();
    testsupport::WireVfs();
    WireMusic();
    WireMusicDatabase();
    WireSmartPlaylists();
    CDatabaseManager::GetInstance().Initialize(false);
    Check(db.Open());
  }

  testsupport::CTempFolder folder{"pemtar-fuzz-musicdb"};
  dbtest::CScopedDatabaseFolder databases{folder};
  CMusicDatabase db;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Left alive at exit, so the folder goes from an exit handler registered
  // once it exists: libFuzzer ends the process by exit().
  static Library* library = [] {
    Library* made = new Library();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(library->folder.Root(), ignored);
    });
    return made;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t firstLine = text.find('\n');
  CMusicDbUrl url;
  url.FromString(text.substr(0, firstLine));
  size_t start = firstLine == std::string::npos ? text.size() : firstLine + 1;
  while (start < text.size())
  {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
      url.AddOption(line.substr(0, equals), line.substr(equals + 1));
    start = end + 1;
  }

  CDatabase::Filter filter;
  filter.where = "1";
  SortRequest sorting;
  const bool valid = url.IsValid();
  const bool ok = library->db.GetFilter(url, filter, sorting);
  if (!valid)
  {
    Check(!ok && filter.where == "1");
    return 0;
  }
  if (ok)
  {
    const std::string& type = url.GetType();
    const char* view = type == "artists"  ? "artistview"
                       : type == "albums" ? "albumview"
                                          : "songview";
    // The where part of a known view must be SQL the engine takes.
    if (type == "artists" || type == "albums" || type == "songs")
      Check(!library->db
                 .GetSingleValue(std::string("SELECT count(*) FROM ") + view + " WHERE " +
                                 filter.where)
                 .empty());
  }
  return 0;
}
