#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CTPKFFile;
class CTPKFReader;
class CURL;

// One open reader per texture bundle file, shared by the tpk:// protocol,
// the skin's bundle and the texture loader, and opened again when the file
// changed since (rewritten in place or replaced by a rename). A bundle is
// named by a tpk:// URL (its host) or by the bundle's own path. Safe on every
// thread: one lock guards the map, also while a reader is opened.
class CBundleReaderCache
{
public:
  static CBundleReaderCache& GetInstance();

  // The shared reader of the bundle; null when it cannot be opened.
  std::shared_ptr<CTPKFReader> AcquireReader(const CURL& url);
  // The reader held for the bundle, without opening or checking it.
  std::shared_ptr<CTPKFReader> FindReader(const CURL& url);
  // Closes the held reader and forgets it.
  void ReleaseReader(const CURL& url);
  // Every member record, in the reader's order; false when the bundle
  // cannot be opened.
  bool ListMembers(const CURL& url, std::vector<CTPKFFile>& members);

  // The host of a tpk:// URL, else the URL's whole text.
  static std::string BundleKey(const CURL& url);

private:
  CBundleReaderCache() = default;

  struct Entry
  {
    std::shared_ptr<CTPKFReader> reader;
    // Of the file the reader opened, in nanoseconds; 0 when unknown.
    int64_t modificationTime = 0;
  };

  std::mutex m_lock;
  std::map<std::string, Entry> m_entries;
};
