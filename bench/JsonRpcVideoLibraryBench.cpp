// VideoLibrary.GetMovies of 2,000 movies with "title", "year", "file",
// "genre" and "art" through the request path, against the video database's
// own listing of the same videodb:// URL, the art of each movie read from
// the database, and the writing of hand-built objects with the same
// members, in the same run on the same library: the same database work and
// writing, so the difference is the request path, the handler and the item
// filler.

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
#include "pictures/lib/ImageUrlUtils.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

constexpr int Movies = 2000;
const char* const Genres[] = {"Drama", "Comedy", "Horror", "Western"};

long Rows(const std::string& text)
{
  return bench::CountMembers(text, "movieid");
}

struct Library
{
  testsupport::CTempFolder folder{"pemtar-rpcvideobench"};

  Library()
  {
    bench::WireLibrariesIn(folder.Folder());
    CVideoDatabase db;
    if (!db.Open())
      std::abort();
    db.BeginTransaction();
    for (int i = 0; i < Movies; ++i)
    {
      CVideoInfoTag tag;
      tag.m_strTitle = "Movie number " + std::to_string(i);
      tag.m_iYear = 1950 + i % 70;
      tag.m_genre = {Genres[i % 4]};
      const std::string file = "/films/" + std::to_string(i / 100) + "/m" + std::to_string(i) +
                               ".mkv";
      tag.m_strFileNameAndPath = file;
      if (db.SetDetailsForMovie(file, tag,
                                {{"poster", "/art/p" + std::to_string(i) + ".jpg"},
                                 {"fanart", "/art/f" + std::to_string(i) + ".jpg"}}) <= 0)
        std::abort();
    }
    if (!db.CommitTransaction())
      std::abort();
    db.Close();
    JSONRPC::CRpcCore::Initialize();
  }
};

// The listing, each movie's art and the objects the reply holds, written
// as the reply is.
long ListAndWrite()
{
  CVideoDatabase db;
  CFileItemList items;
  if (!db.Open() || !db.GetMoviesNav("videodb://movies/titles/", items, -1, -1, -1, -1, -1, -1, -1,
                                     -1, SortRequest()))
    std::abort();
  CVariant reply(CVariant::VariantTypeObject);
  reply["id"] = 1;
  reply["jsonrpc"] = "2.0";
  CVariant& movies = reply["result"]["movies"];
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItem& item = *items.Get(i);
    const CVideoInfoTag& tag = *item.GetVideoInfoTag();
    CVariant object(CVariant::VariantTypeObject);
    object["movieid"] = tag.m_iDbId;
    object["label"] = item.GetLabel();
    object["title"] = tag.m_strTitle;
    object["year"] = tag.m_iYear;
    object["file"] = tag.m_strFileNameAndPath;
    CVariant genres(CVariant::VariantTypeArray);
    for (const std::string& genre : tag.m_genre)
      genres.push_back(genre);
    object["genre"] = genres;
    std::map<std::string, std::string> art = item.GetArt();
    if (art.empty())
      db.GetArtForItem(tag.m_iDbId, "movie", art);
    CVariant artObject(CVariant::VariantTypeObject);
    for (const auto& [type, url] : art)
      artObject[type] = CImageUrlUtils::GetWrappedImageURL(url);
    object["art"] = artObject;
    movies.push_back(std::move(object));
  }
  CVariant& limits = reply["result"]["limits"];
  limits["start"] = 0;
  limits["end"] = items.Size();
  limits["total"] = items.Size();
  return Rows(CJsonWriter::Write(reply, true));
}

double g_ratio = 0.0;

void BM_GetMovies(benchmark::State& state)
{
  static Library library;
  JSONRPC::CLocalTransport transport;
  const std::string request = R"({"jsonrpc":"2.0","method":"VideoLibrary.GetMovies","id":1,)"
                              R"("params":{"properties":["title","year","file","genre","art"]}})";
  g_ratio = bench::TimeSideBySide(
      state, [] { return ListAndWrite(); },
      [&transport, &request] { return Rows(transport.Handle(request)); },
      "getmovies_over_list_write_time");
}
BENCHMARK(BM_GetMovies)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("VideoLibrary.GetMovies of %d movies: %.2f x listing and writing them "
                "(goal <= 1.3)\n",
                Movies, g_ratio);
  });
}
