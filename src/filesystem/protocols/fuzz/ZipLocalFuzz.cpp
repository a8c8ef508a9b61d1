// Arbitrary bytes as downloaded data: unpacked as local ZIP members one after
// the other, as one compressed stream, and as gzip text. Sizes read from the
// data must be held to what it holds.

#include "filesystem/protocols/ZipFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string out;
  XFILE::CZipFile::UnpackLocalMembers(out, input, false);
  out.clear();
  XFILE::CZipFile::UnpackLocalMembers(out, input, true);
  out.clear();
  XFILE::CZipFile::InflateGzipText(input, out);
  return 0;
}
