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

  // What "/image/" may serve: an image whose original (the picture, or the
  // film or song it is taken from) lies inside a media source a client
  // reaches once its real path is worked out (the caller rule's), or the
  // cached copy of a network address. Being a library item's art does not
  // count: any client can set that. A refusal is logged at debug level
  // with its reason.
  static bool IsServable(const std::string& address);
  // The texture cache's copy of a servable image, made now when there is
  // none from a source's file (a film's frame is cut from the film), never
  // fetched from a network address; "" when it is not servable or cannot
  // be made.
  static std::string ServableCopy(const std::string& address);
};
