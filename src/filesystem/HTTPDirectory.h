#pragma once

#include "filesystem/IDirectory.h"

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
};

} // namespace XFILE
