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
  // never empty. unanswered: the server sent nothing within the client
  // time-out, so an open of the URL would only wait as long again.
  static std::string GetMimeType(const CURL& url, bool* unanswered = nullptr);
  // The item property a content-type look-up of an item sets when its
  // server sent nothing.
  static constexpr const char* UnansweredProperty = "mimetype:unanswered";

  static FileKind GetFileTypeFromMime(const std::string& mimeType);
  // Binary signatures only; text kinds are never sniffed.
  static FileKind GetFileTypeFromContent(const std::string& fileContent);
  // Lower-cased type and subtype without parameters; both cleared on false.
  static bool ParseMimeType(const std::string& mimeType, std::string& type, std::string& subtype);
};
