#pragma once

#include "core/DateTime.h"
#include "network/web/HTTPRequestHandler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// "/image/" and an image:// address with "width" and/or "height": the
// picture scaled by the texture cache's scaler, from memory. Without them
// the image handler serves the cached copy as it is.
class CHTTPImageTransformationHandler : public IHTTPRequestHandler
{
public:
  // The sides a request may ask for; others are refused (400), never
  // allocated.
  static constexpr unsigned MinSide = 1;
  static constexpr unsigned MaxSide = 8192;

  CHTTPImageTransformationHandler() = default;
  explicit CHTTPImageTransformationHandler(const WebRequest& request);

  std::unique_ptr<IHTTPRequestHandler> NewForRequest(const WebRequest& request) const override
  {
    return std::make_unique<CHTTPImageTransformationHandler>(request);
  }
  int Priority() const override { return 6; }
  bool Accepts(const WebRequest& request) const override;
  bool Serve() override;
  bool SupportsRanges() const override { return true; }
  bool IsCacheable() const override { return true; }
  bool LastModified(CDateTime& lastModified) const override;
  std::vector<CHttpResponseRange> ResponseBody() const override { return m_ranges; }

  // A side as a request gives it: digits only, MinSide to MaxSide.
  static bool ParseSide(const std::string& text, unsigned& side);

private:
  std::string m_imagePath;
  // The picture the scaled one is made of.
  std::string m_picture;
  CDateTime m_lastModified;
  std::string m_options;
  std::vector<uint8_t> m_result;
  std::vector<CHttpResponseRange> m_ranges;
};
