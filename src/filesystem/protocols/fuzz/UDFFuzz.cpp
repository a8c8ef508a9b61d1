// Arbitrary bytes as a UDF disc image, given sparsely: records of a 16-bit
// block number, a 16-bit byte count and that many bytes, written into an
// image of zeros (at most 4,096 blocks) from the start of their block, so
// that the anchor at block 256 lies within reach of short inputs. The image
// is listed to a small depth and every file found read and sought. Nothing
// may crash, hang or read outside its buffers.

#include "filesystem/protocols/fuzz/InputFile.h"
#include "filesystem/protocols/udf25.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr char InputPath[] = "/fuzz/input.iso";
constexpr size_t Block = udf25::BlockSize;
constexpr size_t MaxBlocks = 4096;

std::string BuildImage(const uint8_t* data, size_t size)
{
  std::string image;
  size_t offset = 0;
  while (offset + 4 <= size)
  {
    const size_t block = (data[offset] | data[offset + 1] << 8) % MaxBlocks;
    size_t count = data[offset + 2] | data[offset + 3] << 8;
    offset += 4;
    count = std::min({count, size - offset, Block});
    const size_t end = block * Block + count;
    if (image.size() < (block + 1) * Block)
      image.resize((block + 1) * Block, '\0');
    image.replace(block * Block, count, reinterpret_cast<const char*>(data + offset), count);
    (void)end;
    offset += count;
  }
  return image;
}

void Walk(udf25& reader, const std::string& folder, int depth, int& budget)
{
  std::unique_ptr<UDFListingState> listing = reader.BeginListing(folder);
  if (!listing)
    return;
  std::vector<std::string> folders;
  static uint8_t buffer[16384];
  while (budget-- > 0 && reader.NextListingEntry(*listing))
  {
    const std::string path = folder + "/" + listing->name;
    if (listing->kind == 3)
    {
      if (listing->name != "." && listing->name != ".." && depth < 3)
        folders.push_back(path);
      continue;
    }
    std::unique_ptr<UDFOpenFile> file = reader.OpenEntry(path);
    if (!file)
      continue;
    int64_t total = 0;
    ssize_t got = 0;
    while (total < (1 << 20) && (got = reader.ReadFile(*file, buffer, sizeof(buffer))) > 0)
      total += got;
    reader.SeekEntry(*file, static_cast<int64_t>(file->size / 2), SEEK_SET);
    reader.ReadFile(*file, buffer, 100);
  }
  for (const std::string& sub : folders)
    Walk(reader, sub, depth + 1, budget);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzzinput::ServeInput<InputPath>();
  fuzzinput::Input() = BuildImage(data, size);

  udf25 reader;
  if (!reader.file_open(InputPath))
    return 0;
  int budget = 64;
  Walk(reader, "", 0, budget);
  uint64_t length = 0;
  reader.LookupPath("/BDMV/index.bdmv/x", length);
  return 0;
}
