#pragma once

#include <string>

class CURL;
class IImage;

// Picks the picture loader for a path, URL or MIME type. The caller owns the loader.
class ImageFactory
{
public:
  static IImage* CreateLoader(const std::string& strFileName);
  static IImage* CreateLoader(const CURL& url);
  static IImage* CreateLoaderFromMimeType(const std::string& strMimeType);
  static IImage* CreateFallbackLoader(const std::string& strMimeType);
};
