#pragma once

#include <memory>
#include <string>

// Whole-file reads and writes for the readers and writers in core (XML
// documents, PO files). The virtual file system builds on core, so it
// registers its implementation here at start-up; until it does, every read
// and write fails. Implementations may be called from any thread.
class IFileAccess
{
public:
  enum class ReadResult
  {
    Read,
    Missing, // the file does not exist
    Failed, // it exists but gave no bytes: unreadable, or empty
  };

  virtual ~IFileAccess() = default;

  // The whole file into bytes. contentCharset gets the charset the protocol
  // announced for the content (a web server's declaration), "" when none.
  virtual ReadResult ReadFile(const std::string& path, std::string& bytes,
                              std::string& contentCharset) = 0;
  // Replaces the file with bytes as a whole: on failure the old file stays.
  virtual bool WriteFile(const std::string& path, const std::string& bytes) = 0;

  // Null unregisters.
  static void Register(std::shared_ptr<IFileAccess> access);
  // Null when nothing is registered.
  static std::shared_ptr<IFileAccess> Get();
};
