// Arbitrary bytes as an ICY metadata block from a radio server: the first
// byte picks the response's charset (none, Latin-1, UTF-8, one iconv does
// not know), the rest is the block, cut at its first zero as the stream
// reader cuts it, whose title is parsed. Nothing may crash or read outside
// the block.

#include "filesystem/protocols/ShoutcastFile.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0 || size > 1 + XFILE::CShoutcastFile::MetadataBufferSize)
    return 0;
  static const char* const charsets[] = {"", "ISO-8859-1", "UTF-8", "x-unknown"};
  const std::string charset = charsets[data[0] % 4];
  const char* block = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;
  const void* end = memchr(block, 0, length);
  const std::string text(block, end ? static_cast<const char*>(end) - block : length);
  std::string title;
  XFILE::CShoutcastFile::ParseStreamTitle(text, charset, title);
  return 0;
}
