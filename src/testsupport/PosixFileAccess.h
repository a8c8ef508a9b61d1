/*
 * Serves file reads and writes from the local disk through the program's file access slots. The
 * scoped class and the lambdas it installs share one CPosixFileAccess, so a charset that a test
 * sets through Access() comes back with the next read.
 */
#pragma once

#include "core/FileAccessServices.h"
#include "testsupport/ScopedServices.h"

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace testsupport
{

// Plain local files in place of the virtual file system, for the tests of the
// readers below it.
class CPosixFileAccess
{
public:
  using ReadResult = FileAccessServices::ReadResult;

  ReadResult ReadFile(const std::string& path, std::string& bytes, std::string& contentCharset,
                      size_t maxBytes = FileAccessServices::NoLimit)
  {
    // Cleared before anything can fail, so a failed read never leaves the caller with old bytes;
    // the charset is set even then.
    bytes.clear();
    contentCharset = m_contentCharset;
    struct stat info
    {};
    if (stat(path.c_str(), &info) != 0)
      return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    // Checked before opening, so a file over the limit is not loaded: with maxBytes 10, 10 bytes
    // are read and 11 are TooLarge.
    if (static_cast<uintmax_t>(info.st_size) > maxBytes)
      return ReadResult::TooLarge;
    std::ifstream in(path, std::ios::binary);
    if (!in)
      return ReadResult::Failed;
    std::ostringstream out;
    out << in.rdbuf();
    bytes = out.str();
    return ReadResult::Read;
  }

  bool WriteFile(const std::string& path, const std::string& bytes)
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The flush brings out errors of buffered writes; a failed open gives false here too.
    return static_cast<bool>(out.flush());
  }

  // What the "protocol" announces for every file read.
  std::string m_contentCharset;
};

// Installed as the file access slots for the life of the object.
class CScopedPosixFileAccess
{
public:
  CScopedPosixFileAccess() : m_access(std::make_shared<CPosixFileAccess>())
  {
    // The lambdas hold their own reference, so a copied slot stays valid after this object.
    m_installed.Update([access = m_access](FileAccessServices& files) {
      files.readFile = [access](const std::string& path, std::string& bytes,
                                std::string& contentCharset, size_t maxBytes) {
        return access->ReadFile(path, bytes, contentCharset, maxBytes);
      };
      files.writeFile = [access](const std::string& path, const std::string& bytes) {
        return access->WriteFile(path, bytes);
      };
    });
  }
  CScopedPosixFileAccess(const CScopedPosixFileAccess&) = delete;
  CScopedPosixFileAccess& operator=(const CScopedPosixFileAccess&) = delete;

  CPosixFileAccess& Access() { return *m_access; }

private:
  std::shared_ptr<CPosixFileAccess> m_access;
  CScopedServices<FileAccessServices> m_installed;
};

} // namespace testsupport
