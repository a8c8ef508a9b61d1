#pragma once

#include "network/web/HTTPFileHandler.h"

#include <memory>
#include <string>

// "/vfs/" and a path: a file of the virtual file system that lies in one of
// the user's shared, unlocked video, music or picture sources.
class CHTTPVfsHandler : public CHTTPFileHandler
{
public:
  CHTTPVfsHandler() = default;
  explicit CHTTPVfsHandler(const WebRequest& request);

  std::unique_ptr<IHTTPRequestHandler> NewForRequest(const WebRequest& request) const override
  {
    return std::make_unique<CHTTPVfsHandler>(request);
  }
  int Priority() const override { return 5; }
  bool Accepts(const WebRequest& request) const override;

  // Whether the path (an archive member counts as its archive) lies inside
  // a path of a shared, unlocked video, music or picture source.
  static bool IsInMediaSource(const std::string& path);
};
