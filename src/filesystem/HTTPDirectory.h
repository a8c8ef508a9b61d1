#pragma once

#include "filesystem/IDirectory.h"

#include <cstdint>
#include <functional>
#include <string>

namespace XFILE
{

// A web server's folder, read from its HTML index page: a line gives an item
// when its link's text names the link's target (so navigation and sorting
// links stay out), with the date and size the usual index layouts put on the
// same line. Items and the list carry "IsHTTPDirectory".
class CHTTPDirectory : public IDirectory
{
public:
  CHTTPDirectory();
  ~CHTTPDirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  // True when the server answers for the URL with an HTML page.
  bool Exists(const CURL& url) override;

  // The size of the file at a path, for items whose line shows none.
  using SizeLookup = std::function<int64_t(const std::string& path)>;
  // Adds the items of an index page's text, the page of the folder at url;
  // charset is the one the server named for it (empty: none). Without
  // sizeOf, files whose line shows no size keep 0.
  static void ParseIndexPage(const CURL& url, const std::string& page, const std::string& charset,
                             CFileItemList& items, const SizeLookup& sizeOf = {});
};

} // namespace XFILE
