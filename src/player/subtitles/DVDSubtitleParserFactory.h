#pragma once

#include <string>

class CDVDSubtitleParser;

class CDVDSubtitleParserFactory
{
public:
  // A new parser for the file's format, not yet opened; null when the file
  // cannot be read or no line among its first 256 names a format.
  static CDVDSubtitleParser* CreateParser(const std::string& path);
};
