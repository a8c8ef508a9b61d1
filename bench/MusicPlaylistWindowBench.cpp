// The now-playing music list opened on a queue of 5,000 library songs:
// listing "playlistmusic://" and labelling every entry with the now-playing
// track format from the tags the entries carry, against a loop in the same
// run formatting the same 5,000 labels from the same tags with the label
// formatter alone. Both do the formatting; the rest is the window's listing
// and its per-entry callback. Goal: at most 1.5 times the plain side.
// Prints the time ratio.

#include "BenchMain.h"
#include "MusicBenchLibrary.h"
#include "SideBySide.h"
#include "application/ServiceWiring.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItemList.h"
#include "items/ItemLabelFormatter.h"
#include "music/database/MusicDatabaseDirectory.h"
#include "music/windows/GUIWindowMusicPlaylist.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistDirectory.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

constexpr int Albums = 500;
constexpr int SongsPerAlbum = 10;
const char* const NowPlayingFormat = "[%N. ]%A - %T";

CAlbum MakeAlbum(int number)
{
  CAlbum album;
  album.strAlbum = "Album number " + std::to_string(number);
  album.artistCredits = {CArtistCredit("Singer " + std::to_string(number % 300), "", "")};
  const std::string folder = "/music/album " + std::to_string(number) + "/";
  for (int s = 1; s <= SongsPerAlbum; ++s)
  {
    CSong song;
    song.strFileName = folder + std::to_string(s) + ".flac";
    song.strTitle = "Song " + std::to_string(number * SongsPerAlbum + s);
    song.iTrack = s;
    song.iDuration = 200 + s;
    song.artistCredits = album.artistCredits;
    album.songs.push_back(song);
  }
  return album;
}

// The window's listing steps without the skin: the listing of the queue
// and the labels the tag loader's callback sets.
class CBenchPlaylist : public CGUIWindowMusicPlayList
{
public:
  long Open()
  {
    CFileItemList items;
    if (!GetDirectory("playlistmusic://", items))
      return -1;
    for (int i = 0; i < items.Size(); ++i)
      OnItemLoaded(items.Get(i).get());
    return items.Size();
  }
};

struct CFixture
{
  testsupport::CTempFolder folder{"pemtar-musicplaylistbench"};
  std::unique_ptr<bench::CMusicBenchLibrary> library;
  std::unique_ptr<CBenchPlaylist> window;
  CFileItemList songs;

  CFixture()
  {
    CLog::SetLogLevel(LOG_LEVEL_NONE);
    for (const char* dir : {"vrin/system", "master", "temp"})
      std::filesystem::create_directories(folder.Path(dir));
    XFILE::RegisterBuiltinProtocols();
    WireServices();
    CSpecialPaths::SetVrinPath(folder.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(folder.Path("master") + "/");
    CSpecialPaths::SetProfilePath(folder.Path("master") + "/");
    CSpecialPaths::SetTempPath(folder.Path("temp") + "/");
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              folder.Path("vrin/system/settings"));
    CSettings::SetComponents({});
    if (!CSettings::Get().Initialize())
      std::abort();
    CSettings::Get().SetLoaded();
    CAdvancedSettings::GetInstance().Initialize();
    CSettings::Get().SetString(CSettings::SETTING_MUSICFILES_NOWPLAYINGTRACKFORMAT,
                               NowPlayingFormat);
    library = std::make_unique<bench::CMusicBenchLibrary>("pemtar-musicplaylistbench-db", Albums,
                                                          MakeAlbum);
    const std::string databases = library->folder.Folder();
    CServiceStore<DatabaseServices>::Update([databases](DatabaseServices& services) {
      services.getDatabaseFolder = [databases] { return databases; };
    });
    CDatabaseManager::GetInstance().Initialize(false);
    XFILE::CMusicDatabaseDirectory::Register();
    XFILE::CPlaylistDirectory::Register();
    if (!XFILE::CDirectory::GetDirectory("musicdb://songs/", songs) ||
        songs.Size() != Albums * SongsPerAlbum)
      std::abort();
    PLAYLIST::CPlayListPlayer::GetInstance().Add(PLAYLIST::PlaylistMusic, songs);
    window = std::make_unique<CBenchPlaylist>();
  }
};

// The same labels from the same tags with one formatter.
long FormatPlain(CFileItemList& items)
{
  const CItemLabelFormatter formatter(
      CSettings::Get().GetString(CSettings::SETTING_MUSICFILES_NOWPLAYINGTRACKFORMAT), "%D");
  for (int i = 0; i < items.Size(); ++i)
  {
    CFileItem* item = items.Get(i).get();
    formatter.FormatLabel(item);
    item->SetLabel2(formatter.GetContent(1, item));
  }
  return items.Size();
}

double g_ratio = 0;

void BM_OpenQueueAgainstPlainFormatting(benchmark::State& state)
{
  static CFixture fixture;
  g_ratio = bench::TimeSideBySide(
      state, [] { return FormatPlain(fixture.songs); }, [] { return fixture.window->Open(); },
      "window_over_plain_time");
}
BENCHMARK(BM_OpenQueueAgainstPlainFormatting)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d queued library songs in the now-playing list / plain label formatting "
                "time = %.2f (goal <= 1.5)\n",
                Albums * SongsPerAlbum, g_ratio);
  });
}
