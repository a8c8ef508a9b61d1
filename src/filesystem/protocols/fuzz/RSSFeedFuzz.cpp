// Arbitrary bytes as the document of a feed: the listing parses it, chooses
// every item's link and reads its dates, art and properties. Nothing may
// crash, hang or read outside its buffers.

#include "core/FileAccessServices.h"
#include "core/ServiceStore.h"
#include "filesystem/protocols/RSSDirectory.h"
#include "filesystem/protocols/RSSDirectoryServices.h"
#include "items/FileItemList.h"
#include "paths/PathServices.h"
#include "paths/URL.h"
#include "testsupport/ScopedExtensionLists.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

std::string g_input;

void Install()
{
  CServiceStore<FileAccessServices>::Update([](FileAccessServices& files) {
    files.readFile = [](const std::string&, std::string& bytes, std::string& charset,
                        size_t maxBytes) {
      charset.clear();
      if (g_input.size() > maxBytes)
        return FileAccessServices::ReadResult::TooLarge;
      bytes = g_input;
      return FileAccessServices::ReadResult::Read;
    };
  });
  CServiceStore<PathServices>::Update(
      testsupport::WithExtensionLists({.video = ".mp4", .pictures = ".jpg|.png"}));
  CServiceStore<RSSDirectoryServices>::Update(
      [](RSSDirectoryServices& feeds) { feeds.getBandwidth = [] { return 1500; }; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool installed = (Install(), true);
  (void)installed;
  g_input.assign(reinterpret_cast<const char*>(data), size);
  CFileItemList items;
  XFILE::CRSSDirectory().GetDirectory(CURL("rss://fuzz.example/v1/feed"), items);

  CDateTime date;
  XFILE::CRSSDirectory::ParsePubDate(g_input, date);
  return 0;
}
