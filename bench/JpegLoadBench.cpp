// Fifty 4000 x 3000 JPEGs wished at 1280 x 720, decoded through CJpegIO into
// A8R8G8B8 (it picks the 3/8 DCT scale, 1500 x 1125) against libjpeg's plain
// API doing the same work in the same run: memory source, 3/8 scale, RGB
// scanlines turned into B, G, R, 255. The ratio is plain time over loader
// time: 1.0 would mean the loader costs nothing beyond the library.

#include "rendering/JpegIO.h"
#include "rendering/lib/TextureFormat.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr unsigned int kWidth = 4000;
constexpr unsigned int kHeight = 3000;
constexpr int kPictures = 50;

// A photograph-like picture (smooth gradients and some texture), encoded at
// quality 85; each of the fifty differs so that no cache favours one side.
std::string Encode(int seed)
{
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // The library allocates the output buffer and enlarges it as needed. The caller owns the result
  // and has to release it with free.
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that must be set first. The quality comes after, or
  // the defaults would overwrite it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(kWidth * 3);
  while (cinfo.next_scanline < kHeight)
  {
    const unsigned int y = cinfo.next_scanline;
    for (unsigned int x = 0; x < kWidth; ++x)
    {
      // A ramp from left to right, moved by the seed. For seed 0, x = 2000 gives 127. For seed 3,
      // x = 3999 gives 256, which the cast wraps to 0.
      row[x * 3] = static_cast<unsigned char>((x + seed * 7) * 255 / kWidth);
      row[x * 3 + 1] = static_cast<unsigned char>(y * 255 / kHeight);
      // The XOR gives fine texture, so the picture is not made of smooth ramps alone.
      row[x * 3 + 2] = static_cast<unsigned char>(((x ^ y) + seed) & 0xFF);
    }
    JSAMPROW line = row.data();
    // Writing a line advances next_scanline, which is what ends the loop.
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Pointer and size are final only after jpeg_finish_compress. The bytes are copied here, before
  // the buffer is freed.
  std::string jpeg(reinterpret_cast<const char*>(out), outSize);
  free(out);
  return jpeg;
}

const std::vector<std::string>& Pictures()
{
  // Encoded once, on the first call. That call comes from the warm-up pass, so the encoding stays
  // out of the reported times.
  static const std::vector<std::string> pictures = [] {
    std::vector<std::string> all;
    for (int i = 0; i < kPictures; ++i)
      all.push_back(Encode(i));
    return all;
  }();
  return pictures;
}

double ThroughLoader(std::vector<unsigned char>& pixels)
{
  const auto start = Clock::now();
  for (const std::string& jpeg : Pictures())
  {
    CJpegIO loader;
    // The loader takes a non-const pointer, hence the cast.
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(jpeg.data()));
    // Width and Height are read only after a successful load, because the second call is skipped
    // when the first fails. Rows are packed at four bytes a pixel.
    if (!loader.LoadImageFromMemory(bytes, static_cast<unsigned int>(jpeg.size()), 1280, 720) ||
        !loader.Decode(pixels.data(), loader.Width(), loader.Height(), loader.Width() * 4,
                       FMT_A8R8G8B8))
      std::fprintf(stderr, "loader failed\n");
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ThroughPlainLibjpeg(std::vector<unsigned char>& pixels)
{
  const auto start = Clock::now();
  std::vector<unsigned char> row;
  for (const std::string& jpeg : Pictures())
  {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    // These settings belong between jpeg_read_header, which fills in defaults, and
    // jpeg_start_decompress, which fixes the output size. At 2/8 the picture would be 1000 x 750,
    // narrower than the 1280 wished for, so 3/8 is the smallest eighth that covers it.
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_num = 3;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    // output_width is valid only once decompression has started. Here it is 1500, so a row takes
    // 4500 bytes and the pitch is 6000.
    row.resize(cinfo.output_width * 3);
    const size_t pitch = cinfo.output_width * 4;
    while (cinfo.output_scanline < cinfo.output_height)
    {
      // The target row is worked out before the read, because jpeg_read_scanlines advances
      // output_scanline.
      unsigned char* out = pixels.data() + cinfo.output_scanline * pitch;
      JSAMPROW line = row.data();
      jpeg_read_scanlines(&cinfo, &line, 1);
      for (unsigned int x = 0; x < cinfo.output_width; ++x, out += 4)
      {
        // Red and blue change places: an RGB pixel 10, 20, 30 is stored as 30, 20, 10, 255.
        out[0] = row[x * 3 + 2];
        out[1] = row[x * 3 + 1];
        out[2] = row[x * 3];
        out[3] = 0xFF;
      }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_JpegLoaderAgainstPlainLibjpeg(benchmark::State& state)
{
  // Room for exactly one scaled picture, 6,750,000 bytes. Both sides overwrite it for each
  // picture, so a larger output size needs a larger buffer here.
  std::vector<unsigned char> pixels(1500 * 1125 * 4);
  // Untimed warm-up. The times these two calls return are dropped.
  ThroughLoader(pixels);
  ThroughPlainLibjpeg(pixels);

  double loaderMs = 0;
  double plainMs = 0;
  for (auto _ : state)
  {
    plainMs += ThroughPlainLibjpeg(pixels);
    loaderMs += ThroughLoader(pixels);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["loader_ms"] = loaderMs / runs;
  state.counters["plain_libjpeg_ms"] = plainMs / runs;
  // If the plain side takes 90 ms and the loader 100 ms, this is 0.9.
  state.counters["plain_over_loader"] = plainMs / loaderMs;
  state.SetItemsProcessed(state.iterations() * kPictures * 2);
  std::printf("50 pictures: loader %.1f ms, plain libjpeg %.1f ms, ratio plain/loader %.3f\n",
              loaderMs / runs, plainMs / runs, plainMs / loaderMs);
}
BENCHMARK(BM_JpegLoaderAgainstPlainLibjpeg)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
