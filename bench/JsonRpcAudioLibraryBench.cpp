// AudioLibrary.GetSongs of 10,000 songs with "title", "artist", "album",
// "track" and "duration" through the request path, against the music
// database's own listing of the same musicdb:// URL and the writing of
// hand-built objects with the same members, in the same run on the same
// library: the same database work and writing, so the difference is the
// request path, the handler and the item filler.

#include "BenchMain.h"
#include "RpcLibraryBench.h"
#include "SideBySide.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

constexpr int Albums = 1000;
constexpr int SongsPerAlbum = 10;

CAlbum MakeAlbum(int number)
{
  CAlbum album;
  album.strAlbum = "Album number " + std::to_string(number);
  album.genre = {"Rock"};
  album.artistCredits = {CArtistCredit("Singer " + std::to_string(number % 300), "", "")};
  const std::string folder = "/music/album " + std::to_string(number) + "/";
  for (int s = 1; s <= SongsPerAlbum; ++s)
  {
    CSong song;
    song.strFileName = folder + std::to_string(s) + ".flac";
    song.strTitle = "Song " + std::to_string(s) + " of " + std::to_string(number);
    song.iTrack = s;
    song.iDuration = 180 + s;
    song.genre = album.genre;
    song.artistCredits = album.artistCredits;
    album.songs.push_back(song);
  }
  return album;
}

long Rows(const std::string& text)
{
  return bench::CountMembers(text, "songid");
}

struct Library
{
  testsupport::CTempFolder folder{"pemtar-rpcaudiobench"};

  Library()
  {
    bench::WireLibrariesIn(folder.Folder());
    CMusicDatabase db;
    if (!db.Open())
      std::abort();
    for (int a = 0; a < Albums; ++a)
    {
      CAlbum album = MakeAlbum(a);
      if (!db.AddAlbum(album))
        std::abort();
    }
    db.Close();
    JSONRPC::CRpcCore::Initialize();
  }
};

// The listing and the objects the reply holds, written as the reply is.
long ListAndWrite()
{
  CMusicDatabase db;
  CFileItemList items;
  if (!db.Open() ||
      !db.GetSongsFullByWhere("musicdb://songs/", CDatabase::Filter(), items, SortRequest()))
    std::abort();
  CVariant reply(CVariant::VariantTypeObject);
  reply["id"] = 1;
  reply["jsonrpc"] = "2.0";
  CVariant& songs = reply["result"]["songs"];
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItem& item = *items.Get(i);
    const MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
    CVariant object(CVariant::VariantTypeObject);
    object["songid"] = tag.GetDatabaseId();
    object["label"] = item.GetLabel();
    object["title"] = tag.GetTitle();
    CVariant artists(CVariant::VariantTypeArray);
    for (const std::string& artist : tag.GetArtist())
      artists.push_back(artist);
    object["artist"] = artists;
    object["album"] = tag.GetAlbum();
    object["track"] = tag.GetTrackNumber();
    object["duration"] = tag.GetDuration();
    songs.push_back(std::move(object));
  }
  CVariant& limits = reply["result"]["limits"];
  limits["start"] = 0;
  limits["end"] = items.Size();
  limits["total"] = items.Size();
  return Rows(CJsonWriter::Write(reply, true));
}

double g_ratio = 0.0;

void BM_GetSongs(benchmark::State& state)
{
  static Library library;
  JSONRPC::CLocalTransport transport;
  const std::string request =
      R"({"jsonrpc":"2.0","method":"AudioLibrary.GetSongs","id":1,)"
      R"("params":{"properties":["title","artist","album","track","duration"]}})";
  g_ratio = bench::TimeSideBySide(
      state, [] { return ListAndWrite(); },
      [&transport, &request] { return Rows(transport.Handle(request)); },
      "getsongs_over_list_write_time");
}
BENCHMARK(BM_GetSongs)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("AudioLibrary.GetSongs of %d songs: %.2f x listing and writing them "
                "(goal <= 1.3)\n",
                Albums * SongsPerAlbum, g_ratio);
  });
}
