#pragma once

#include "core/DateTime.h"
#include "network/web/HTTPRequestHandler.h"

#include <string>
#include <vector>

struct stat;

// The base of the handlers that answer with a file: the constructor of each
// works out the file and the status (SetFile), Serve only hands it on. A
// small plain file of a local disk, asked for whole, goes out from memory
// with its head in one send; any other as a file response.
class CHTTPFileHandler : public IHTTPRequestHandler
{
public:
  // Files up to this size are read into memory.
  static constexpr uint64_t InMemoryLimit = 64 * 1024;

  ~CHTTPFileHandler() override;
  CHTTPFileHandler(const CHTTPFileHandler&) = delete;
  CHTTPFileHandler& operator=(const CHTTPFileHandler&) = delete;

  bool Serve() override;
  std::vector<CHttpResponseRange> ResponseBody() const override;
  bool SupportsRanges() const override { return m_rangesSupported; }
  bool IsCacheable() const override { return m_cacheable; }
  bool LastModified(CDateTime& lastModified) const override;
  std::string RedirectTarget() const override { return m_filePath; }
  std::string ResponseFilePath() const override { return m_filePath; }

  // True when path lies inside root, both taken to their real paths first
  // (symbolic links of local paths resolved) and compared on a separator
  // boundary.
  static bool IsPathInside(const std::string& path, const std::string& root);
  // The real path IsPathInside compares: a local path with its links
  // resolved, a missing tail kept as written below its deepest existing
  // folder; a URL lexically. whole: the local path resolved to its end
  // (it exists).
  static std::string ResolvedPath(const std::string& path, bool* whole = nullptr);
  // IsPathInside for a file and a root already resolved, the root ending
  // in a separator.
  static bool IsResolvedInside(const std::string& file, const std::string& root);
  // A plain file of a local disk (special paths translated) opened once:
  // its descriptor, which the caller closes, its status and, when asked
  // for, the real path of what opened. -1 when it does not open or is no
  // plain file.
  static int OpenPlainFile(const std::string& path, struct stat& info, std::string* real = nullptr);
  // A request path the file handlers refuse outright: a "." or ".." piece
  // or an empty one ("//") after unescaping, or an escaped NUL in the raw
  // URL (which the unescaped path no longer shows). URL protocols keep
  // their "://".
  static bool HasUnsafePieces(const std::string& path, const std::string& fullUrl);

protected:
  CHTTPFileHandler() = default;
  explicit CHTTPFileHandler(const WebRequest& request) : IHTTPRequestHandler(request) {}

  void SetFile(const std::string& path, int status);
  // With the file already open (OpenPlainFile): the handler owns the
  // descriptor from here.
  void SetFile(const std::string& path, int status, int fd, const struct stat& info);

private:
  void CloseFile();

  std::string m_filePath;
  // The plain file, open from SetFile until Serve.
  int m_fd = -1;
  std::vector<char> m_body;
  bool m_rangesSupported = true;
  bool m_cacheable = true;
  CDateTime m_lastModified;
};
