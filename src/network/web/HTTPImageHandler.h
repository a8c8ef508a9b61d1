#pragma once

#include "network/web/HTTPFileHandler.h"

#include <memory>
#include <string>

// "/image/" and an image:// address: the texture cache's copy of a picture.
class CHTTPImageHandler : public CHTTPFileHandler
{
public:
  CHTTPImageHandler() = default;
  explicit CHTTPImageHandler(const WebRequest& request);

  std::unique_ptr<IHTTPRequestHandler> NewForRequest(const WebRequest& request) const override
  {
    return std::make_unique<CHTTPImageHandler>(request);
  }
  int Priority() const override { return 5; }
  bool Accepts(const WebRequest& request) const override;

  // What "/image/" may serve of an image:// address: what the texture cache
  // holds, or a picture inside a shared media source; never any file of
  // the disk.
  static bool IsServable(const std::string& address);
};
