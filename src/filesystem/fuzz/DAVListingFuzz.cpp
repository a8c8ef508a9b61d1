// WebDAV PROPFIND answers as servers send them: the input is the body of a
// multi-status answer for a folder, read into its items. Nothing may crash,
// hang or read outside its buffers.

#include "filesystem/DAVDirectory.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string body(reinterpret_cast<const char*>(data), size);
  for (const char* folder : {"dav://user:pw@fuzz.example:8080/dav/folder/", "davs://fuzz.example/"})
  {
    CFileItemList items;
    XFILE::CDAVDirectory::ParseListing(body, "", CURL(folder), items);
  }
  return 0;
}
