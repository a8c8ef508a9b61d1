#pragma once

#include "core/ServiceStore.h"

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
  };

  // Virtual file system: the whole file, and the charset its protocol
  // announced ("" when none). Empty: Missing.
  // Filled by: filesystem (WireFileSystem).
  CServiceSlot<ReadResult(const std::string& path, std::string& bytes, std::string& contentCharset)>
      readFile{[](const std::string&, std::string&, std::string&) { return ReadResult::Missing; }};
  // Virtual file system: replaces the file as a whole; on failure the old
  // file stays. Empty: false.
  // Filled by: filesystem (WireFileSystem).
  CServiceSlot<bool(const std::string& path, const std::string& bytes)> writeFile;
};
