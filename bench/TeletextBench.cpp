// 1,000 cached teletext pages decoded and drawn in full by the teletext
// decoder at 1280x720, against a bare FreeType loop rendering the same
// 1,000 x 1,000 glyph cells (monochrome, cached bitmaps) into a 32-bit
// buffer, in the same run. BM_TeletextVersusFreeType alternates the two and
// reports their ratio.

#include "player/TeletextCache.h"
#include "video/teletext/TeletextDecoder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

namespace
{

// Fills a page cache once, then has each benchmark iteration time a full pass of the decoder and a
// full pass of the bare glyph loop, one right after the other, so that a change in machine load
// tends to hit both. The decoder reaches the pages through the callbacks of a TeletextSource,
// while the bare loop computes the characters itself and draws into its own vector. Seconds are
// summed per side over the iterations, and the ratio is taken from the sums.
constexpr int kPages = 1000;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Rows of text with a colour code, the same characters for both sides.
void FillPage(TeletextCachedPage& page, int n)
{
  // Column 0 gets a value from 1 to 7, the other 39 columns a code from 0x21 to 0x7A. The page
  // number shifts both sequences: page 0 begins with 1 and 0x22, page 1 with 2 and 0x23.
  for (int i = 0; i < TeletextPageDataSize; ++i)
    page.data[i] = static_cast<uint8_t>(i % 40 == 0 ? (n + i / 40) % 7 + 1 : 0x21 + (n + i) % 90);
  std::memset(page.header, 'H', sizeof(page.header));
}

struct Pages
{
  Pages()
  {
    std::memset(cache.subPageTable, 0xFF, sizeof(cache.subPageTable));
    std::memset(cache.flofLinks, 0, sizeof(cache.flofLinks));
    std::memset(cache.headerTime, ' ', sizeof(cache.headerTime));
    for (int i = 0; i < kPages; ++i)
    {
      // Only decimal digits occur in the hexadecimal page number: i = 345 gives 0x100 + 0x300 +
      // 0x40 + 5 = 0x445. The 800 numbers from 0x100 to 0x899 are used up at i = 799, so i = 800
      // is 0x100 again with sub 1.
      const int page = 0x100 + (i % 800 / 100) * 0x100 + (i % 100 / 10) * 0x10 + i % 10;
      const int sub = i / 800;
      owned.push_back(std::make_unique<TeletextCachedPage>());
      FillPage(*owned.back(), i);
      // The cache gets a raw pointer while owned keeps the page. Each page is a heap object of its
      // own, so it stays in place when the vector grows.
      cache.Entry(page, sub) = owned.back().get();
      cache.subPageTable[page] = static_cast<uint8_t>(sub);
      numbers.push_back({page, sub});
    }
  }
  TeletextCache cache;
  std::vector<std::unique_ptr<TeletextCachedPage>> owned;
  std::vector<std::pair<int, int>> numbers;
};

double TimeDecoder(Pages& pages, CTeletextDecoder& decoder)
{
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [page, sub] : pages.numbers)
  {
    pages.cache.page = page;
    pages.cache.subPage = sub;
    pages.cache.subPageLocked = true;
    pages.cache.pageUpdate = true;
    decoder.RenderPage();
  }
  benchmark::DoNotOptimize(decoder.GetTextureBuffer()[kWidth * 20 + 30]);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double TimeFreeType(FTC_SBitCache sbits, FTC_ImageTypeRec& type, FT_Face face,
                    std::vector<uint32_t>& pixels)
{
  // A cell is 32 x 28 pixels. 720 / 25 is rounded down, so the rows cover 700 lines and the lowest
  // 20 stay untouched.
  const int cellW = kWidth / 40;
  const int cellH = kHeight / 25;
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < kPages; ++n)
    for (int cell = 0; cell < 1000; ++cell)
    {
      const int row = cell / 40;
      const int column = cell % 40;
      const FT_UInt index = FT_Get_Char_Index(face, 0x21 + (n + cell) % 90);
      FTC_SBit sbit = nullptr;
      if (FTC_SBitCache_Lookup(sbits, &type, index, &sbit, nullptr) != 0)
        continue;
      for (int y = 0; y < cellH; ++y)
      {
        uint32_t* p = &pixels[static_cast<size_t>(row * cellH + y) * kWidth + column * cellW];
        // Puts the baseline 4 pixels above the cell's bottom, at y = 24. A bitmap with top = 20
        // therefore begins at y = 4, where gy is 0.
        const int gy = y - (cellH - 4 - sbit->top);
        for (int x = 0; x < cellW; ++x)
        {
          const int gx = x - sbit->left;
          // Eight pixels share a byte, the leftmost in the high bit: gx = 10 reads byte 1 and
          // shifts by 5. The range tests must come first, since gx and gy can lie outside the
          // bitmap.
          const bool set = gy >= 0 && gy < sbit->height && gx >= 0 && gx < sbit->width &&
                           ((sbit->buffer[gy * sbit->pitch + (gx >> 3)] >> (7 - (gx & 7))) & 1);
          p[x] = set ? 0xFFFFFFFF : 0xFF000000;
        }
      }
    }
  benchmark::DoNotOptimize(pixels[kWidth * 20 + 30]);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The cache manager calls this when it has to open the face behind an id. The id is the font path
// itself, hence the cast of kFontPath to face_id.
FT_Error Requester(FTC_FaceID id, FT_Library library, FT_Pointer, FT_Face* face)
{
  return FT_New_Face(library, static_cast<const char*>(id), 0, face);
}

void BM_TeletextVersusFreeType(benchmark::State& state)
{
  Pages pages;
  TeletextSource source;
  // The callbacks refer to pages, so it is declared ahead of the decoder and outlives it.
  source.cache = [&pages] { return &pages.cache; };
  source.loadPage = [&pages](int page, int sub, uint8_t* buffer) {
    std::memcpy(buffer, pages.cache.Entry(page, sub)->data, TeletextPageDataSize);
  };
  source.pageSize = [] { return std::pair<int, int>{kWidth, kHeight}; };
  source.fontPath = kFontPath;
  CTeletextDecoder decoder(std::move(source));
  if (!decoder.InitDecoder())
  {
    state.SkipWithError("the teletext decoder did not start");
    return;
  }

  FT_Library library = nullptr;
  FTC_Manager manager = nullptr;
  FTC_SBitCache sbits = nullptr;
  FT_Face face = nullptr;
  FT_Init_FreeType(&library);
  FTC_Manager_New(library, 7, 2, 0, &Requester, nullptr, &manager);
  FTC_SBitCache_New(manager, &sbits);
  FTC_ImageTypeRec type{};
  type.face_id = const_cast<char*>(kFontPath);
  type.width = kWidth / 40;
  type.height = kHeight / 25;
  type.flags = FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO;
  // The manager owns this face, so FTC_Manager_Done releases it, and that call has to come before
  // the library is closed.
  FTC_Manager_LookupFace(manager, type.face_id, &face);
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);

  double ours = 0;
  double bare = 0;
  for (auto _ : state)
  {
    ours += TimeDecoder(pages, decoder);
    bare += TimeFreeType(sbits, type, face, pixels);
  }
  state.counters["decoder_s"] = ours / state.iterations();
  state.counters["freetype_s"] = bare / state.iterations();
  state.counters["ratio"] = bare > 0 ? ours / bare : 0;
  decoder.EndDecoder();
  FTC_Manager_Done(manager);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_TeletextVersusFreeType)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
