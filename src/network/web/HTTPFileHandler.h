#pragma once

#include "core/DateTime.h"
#include "network/web/HTTPRequestHandler.h"

#include <string>

// The base of the handlers that answer with a file: the constructor of each
// works out the file and the status (SetFile), Serve only confirms.
class CHTTPFileHandler : public IHTTPRequestHandler
{
public:
  ~CHTTPFileHandler() override = default;

  bool Serve() override { return !m_filePath.empty(); }
  bool SupportsRanges() const override { return m_rangesSupported; }
  bool IsCacheable() const override { return m_cacheable; }
  bool LastModified(CDateTime& lastModified) const override;
  std::string RedirectTarget() const override { return m_filePath; }
  std::string ResponseFilePath() const override { return m_filePath; }

  // True when path lies inside root, both taken to their real paths first
  // (symbolic links of local paths resolved) and compared on a separator
  // boundary.
  static bool IsPathInside(const std::string& path, const std::string& root);
  // A request path the file handlers refuse outright: a "." or ".." piece
  // or an empty one ("//") after unescaping, or an escaped NUL in the raw
  // URL (which the unescaped path no longer shows). URL protocols keep
  // their "://".
  static bool HasUnsafePieces(const std::string& path, const std::string& fullUrl);

protected:
  CHTTPFileHandler() = default;
  explicit CHTTPFileHandler(const WebRequest& request) : IHTTPRequestHandler(request) {}

  void SetFile(const std::string& path, int status);

private:
  std::string m_filePath;
  bool m_rangesSupported = true;
  bool m_cacheable = true;
  CDateTime m_lastModified;
};
