// The video playlist window refreshed over a video playlist of 5,000
// entries (listing playlistvideo://, the view state, the labels and the
// sort) against a plain loop copying the playlist's entries into an item
// list. Goal: at most 1.5 times the plain side. Prints the time ratio.

#include "BenchMain.h"
#include "SideBySide.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistDirectory.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/windows/GUIWindowVideoPlaylist.h"
#include "video/windows/VideoViewStatesWiring.h"

#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

constexpr int Entries = 5000;

// The window's refresh steps without the skin: list, label, sort.
class CBenchPlaylist : public CGUIWindowVideoPlaylist
{
public:
  // Returns the number of items listed, or -1 when the listing fails, in which case nothing is
  // formatted or sorted.
  long Refresh()
  {
    CFileItemList items;
    if (!GetDirectory("playlistvideo://", items))
      return -1;
    FormatAndSort(items);
    return items.Size();
  }
};

struct Queue
{
  // Declared before the window, so it is destroyed after it and the folder outlives the window
  // that was built on it.
  testsupport::CTempFolder folder{"pemtar-playlistbench"};
  std::unique_ptr<CBenchPlaylist> window;

  Queue()
  {
    CLog::SetLogLevel(LOG_LEVEL_NONE);
    CAdvancedSettings::GetInstance().Initialize();
    WireVideo();
    WireVideoDatabase();
    WireVideoViewStates();
    const std::string path = folder.Folder();
    // The path is captured by value at both levels because the stored function is still called
    // after this constructor's local string is gone.
    CServiceStore<DatabaseServices>::Update([path](DatabaseServices& services) {
      services.getDatabaseFolder = [path] { return path; };
    });
    XFILE::CPlaylistDirectory::Register();
    // Comes after the database folder is redirected, so the manager is given the temporary folder
    // and not a user's own.
    CDatabaseManager::GetInstance().Initialize(false);
    for (int i = 0; i < Entries; ++i)
    {
      auto item = std::make_shared<CFileItem>("/media/films/film" + std::to_string(i) + ".mkv",
                                              false);
      item->SetLabel("Film " + std::to_string(i));
      PLAYLIST::CPlayListPlayer::GetInstance().Add(PLAYLIST::PlaylistVideo, item);
    }
    window = std::make_unique<CBenchPlaylist>();
  }
};

// Written by the benchmark and read by the summary in main; it stays 0 if a filter leaves the
// benchmark out.
double g_ratio = 0;

void BM_RefreshVideoPlaylist(benchmark::State& state)
{
  // The static is built on the first call only. The player is a singleton, so a second Queue would
  // append another 5,000 entries and double the list being measured.
  static Queue theQueue;
  Queue& queue = theQueue;
  const PLAYLIST::CPlayList& playlist = PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(
      PLAYLIST::PlaylistVideo);
  g_ratio = bench::TimeSideBySide(
      state,
      [&playlist] {
        // Each entry is copied into a new CFileItem instead of sharing the playlist's pointer, so
        // the plain side pays for 5,000 allocations and copies.
        CFileItemList items;
        for (int i = 0; i < playlist.size(); ++i)
          items.Add(std::make_shared<CFileItem>(*playlist[i]));
        return static_cast<long>(items.Size());
      },
      [&queue] { return queue.window->Refresh(); }, "window_over_plain_time");
}
BENCHMARK(BM_RefreshVideoPlaylist)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("refresh of a %d-entry video playlist: %.2f x a plain copy (goal <= 1.5)\n",
                Entries, g_ratio);
  });
}
