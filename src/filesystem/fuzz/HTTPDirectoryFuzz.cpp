// Web server index pages: the first byte picks the charset the server named,
// the rest is the page.

#include "filesystem/HTTPDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  static const char* const charsets[] = {"", "UTF-8", "ISO-8859-1", "windows-1252"};
  const std::string charset = charsets[data[0] % 4];
  const std::string page(reinterpret_cast<const char*>(data + 1), size - 1);

  CFileItemList items;
  XFILE::CHTTPDirectory::ParseIndexPage(CURL("http://127.0.0.1:8080/media/"), page, charset, items,
                                        [](const std::string&) { return int64_t{7}; });
  for (int i = 0; i < items.Size(); ++i)
  {
    const std::string& path = items[i]->GetPath();
    // Every item stays below the folder the page belongs to.
    if (path.rfind("http://127.0.0.1:8080/media/", 0) != 0)
      __builtin_trap();
  }
  return 0;
}
