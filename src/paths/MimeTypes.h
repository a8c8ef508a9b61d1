#pragma once

#include <string>

class CURL;

// MIME types of file names and URLs, and the few file kinds that downloads
// must tell apart before they decide whether to unpack what they received.
class CMimeTypes
{
public:
  enum class FileKind
  {
    Unknown = 0,
    Html = 1,
    Xml = 2,
    PlainText = 3,
    Zip = 4,
    GZip = 5,
    Rar = 6,
    Bmp = 7,
    Gif = 8,
    Png = 9,
    Jpeg = 10,
  };

  // Leading dots are ignored and case does not matter; "" when unknown.
  static std::string GetMimeType(const std::string& extension);
  // Asks the server for shout, http and https URLs, else goes by the file type;
  // never empty.
  static std::string GetMimeType(const CURL& url);

  static FileKind GetFileTypeFromMime(const std::string& mimeType);
  // Binary signatures only; text kinds are never sniffed.
  static FileKind GetFileTypeFromContent(const std::string& fileContent);
  // Lower-cased type and subtype without parameters; both cleared on false.
  static bool ParseMimeType(const std::string& mimeType, std::string& type, std::string& subtype);

  // The HTTP client answers the server's MIME type of a URL (an empty user
  // agent means its default one); it lives in the file-system layer, which
  // registers it at start-up. Until then servers are never asked and such URLs
  // are taken as "application/octet-stream".
  using ServerMimeTypeQuery = bool (*)(const CURL& url, std::string& mimeType,
                                       const std::string& userAgent);
  static void SetServerMimeTypeQuery(ServerMimeTypeQuery query);
};
