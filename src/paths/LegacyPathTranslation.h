#pragma once

#include <cstddef>
#include <string>

class CURL;

// Rewrites the numbered videodb:// and musicdb:// folders of the old scheme into the named ones.
class CLegacyPathTranslation
{
public:
  struct Mapping
  {
    const char* oldPrefix;
    const char* newPrefix;
  };

  static std::string TranslateVideoDbPath(const CURL& url);
  static std::string TranslateVideoDbPath(const std::string& path);
  static std::string TranslateMusicDbPath(const CURL& url);
  static std::string TranslateMusicDbPath(const std::string& path);

  // The first row whose old prefix starts the path (ignoring case) replaces every occurrence
  // of that prefix; the path is returned unchanged when no row matches.
  static std::string TranslatePath(const std::string& path, const Mapping* table, size_t rows);
};
