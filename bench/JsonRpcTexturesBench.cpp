// Textures.GetTextures of 10,000 textures with "url", "cachedurl",
// "lasthashcheck", "imagehash" and "sizes" through the request path, against
// the plain SQLite C API running the same SELECT on the same database file
// and the writing of hand-built objects with the same members (the URL in
// the same image:// form), in the same run: the difference is the request
// path, the texture database's reading and the handler.

#include "BenchMain.h"
#include "RpcLibraryBench.h"
#include "SideBySide.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureDatabase.h"
#include "testsupport/TempFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int Textures = 10000;

// Both sides pass their written JSON through this count of "textureid" members, so each timed call
// ends with the same scan over its whole text.
long Rows(const std::string& text)
{
  return bench::CountMembers(text, "textureid");
}

std::string Text(sqlite3_stmt* statement, int column)
{
  // SQLite returns null for an SQL NULL, which std::string must not be built from, so NULL becomes
  // an empty string. The pointer lasts only until the next step or finalize, hence the copy.
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

// Building one fills the database that both sides read. The folder is a member so that the
// database file's directory lives as long as the library does.
struct Library
{
  testsupport::CTempFolder folder{"pemtar-rpctexbench"};
  std::string file;

  Library()
  {
    bench::WireLibrariesIn(folder.Folder());
    {
      // The program's schema, filled in one transaction.
      CTextureDatabase db;
      // Opening through the program's own class puts the tables in place before the plain
      // connection below inserts into them.
      if (!db.Open())
        std::abort();
      db.Close();
    }
    // The name has to match the file the texture database opened: sqlite3_open creates a missing
    // file, so another name would give an empty database and the first INSERT would abort.
    file = folder.Path("Textures13.db");
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
      std::abort();
    // Without the explicit transaction SQLite would commit each INSERT by itself, 20,000 commits
    // in all.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 1; i <= Textures; ++i)
    {
      // For i = 1234 the row gets the URL /pictures/album 1234/cover.jpg, the cached file
      // 1/1234.jpg and the hash d1234. The id is set explicitly so that the sizes row can name it,
      // and the join then yields one row per texture.
      const std::string n = std::to_string(i);
      const std::string sql =
          "INSERT INTO texture (id, url, cachedurl, imagehash, lasthashcheck) VALUES (" + n +
          ", '/pictures/album " + n + "/cover.jpg', '" + n.substr(0, 1) + "/" + n + ".jpg', 'd" +
          n +
          "', '2026-12-31 12:00:00'); INSERT INTO sizes (idtexture, size, "
          "width, height, usecount, lastusetime) VALUES (" +
          n + ", 1, 512, 512, 3, '2026-12-31 12:00:00')";
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    JSONRPC::CRpcCore::Initialize();
  }
};

// The same SELECT and the objects the reply holds, written as the reply is.
long SelectAndWrite(const std::string& file)
{
  // Each call opens, prepares and closes its own connection, so that cost is part of the
  // baseline's time.
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db,
                         "SELECT * FROM texture JOIN sizes ON (texture.id=sizes.idtexture AND "
                         "sizes.size=1)",
                         -1, &statement, nullptr) != SQLITE_OK)
    std::abort();
  CVariant reply(CVariant::VariantTypeObject);
  reply["id"] = 1;
  reply["jsonrpc"] = "2.0";
  CVariant& textures = reply["result"]["textures"];
  textures = CVariant(CVariant::VariantTypeArray);
  while (sqlite3_step(statement) == SQLITE_ROW)
  {
    CVariant texture(CVariant::VariantTypeObject);
    // The columns are read by position: texture's come first, 0 to 4, then those of sizes, where 5
    // is passed over. A column added to texture would shift every index from 5 on.
    texture["textureid"] = static_cast<int64_t>(sqlite3_column_int64(statement, 0));
    texture["url"] = CImageUrlUtils::GetWrappedImageURL(Text(statement, 1));
    texture["cachedurl"] = Text(statement, 2);
    texture["imagehash"] = Text(statement, 3);
    texture["lasthashcheck"] = Text(statement, 4);
    CVariant size(CVariant::VariantTypeObject);
    size["size"] = static_cast<int64_t>(sqlite3_column_int64(statement, 6));
    size["width"] = static_cast<int64_t>(sqlite3_column_int64(statement, 7));
    size["height"] = static_cast<int64_t>(sqlite3_column_int64(statement, 8));
    size["usecount"] = static_cast<int64_t>(sqlite3_column_int64(statement, 9));
    size["lastused"] = Text(statement, 10);
    CVariant sizes(CVariant::VariantTypeArray);
    sizes.push_back(std::move(size));
    texture["sizes"] = std::move(sizes);
    textures.push_back(std::move(texture));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return Rows(CJsonWriter::Write(reply, true));
}

double g_ratio = 0.0;

void BM_GetTextures(benchmark::State& state)
{
  // The benchmark library may enter this function several times while it settles the iteration
  // count; being static, the database is filled once.
  static Library library;
  JSONRPC::CLocalTransport transport;
  const std::string request =
      R"({"jsonrpc":"2.0","method":"Textures.GetTextures","id":1,"params":)"
      R"({"properties":["url","cachedurl","lasthashcheck","imagehash","sizes"]}})";
  g_ratio = bench::TimeSideBySide(
      state, [] { return SelectAndWrite(library.file); },
      [&transport, &request] { return Rows(transport.Handle(request)); },
      "gettextures_over_select_write_time");
}
BENCHMARK(BM_GetTextures)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("Textures.GetTextures of %d textures: %.2f x selecting and writing them "
                "(goal <= 1.5)\n",
                Textures, g_ratio);
  });
}
