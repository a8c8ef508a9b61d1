#pragma once

#include "core/ServiceStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Whole-file reads and writes for the readers and writers in core (XML
// documents, PO files). The virtual file system builds on core and fills
// both slots; until it does, nothing can be read or written. Both may be
// called on any thread with no lock held.
struct FileAccessServices
{
  enum class ReadResult
  {
    Read,
    Missing, // the file does not exist
    Failed, // it exists but gave no bytes: unreadable, or empty
    TooLarge, // it holds more than the caller's limit; nothing kept, nothing logged
  };

  // The limit of a reader that sets none (the file system's own still holds).
  static constexpr size_t NoLimit = SIZE_MAX;

  // Filled by: filesystem (WireFileSystem).
  // Virtual file system: the whole file, and the charset its protocol
  // announced ("" when none); a file of more than maxBytes is TooLarge, read
  // no further than the limit. Empty: Missing.
  CServiceSlot<ReadResult(const std::string& path, std::string& bytes, std::string& contentCharset,
                          size_t maxBytes)>
      readFile{[](const std::string&, std::string&, std::string&, size_t) {
        return ReadResult::Missing;
      }};
  // Filled by: filesystem (WireFileSystem).
  // Virtual file system: replaces the file as a whole; on failure the old
  // file stays. Empty: false.
  CServiceSlot<bool(const std::string& path, const std::string& bytes)> writeFile;
};
