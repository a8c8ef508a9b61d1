/*
 * Loads a whole file through CFile into strings and sorts the outcome into read, too large, failed
 * or missing. Writes go to CAtomicFileWriter, where the file's name alone picks the secret or the
 * ordinary variant.
 */
#include "filesystem/FileAccess.h"

#include "core/AutoBuffer.h"
#include "core/TextUtils.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/File.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

namespace XFILE
{

FileAccessServices::ReadResult CFileAccess::ReadFile(const std::string& path, std::string& bytes,
                                                     std::string& contentCharset, size_t maxBytes)
{
  // Cleared up front, so every result other than Read leaves both strings empty.
  bytes.clear();
  contentCharset.clear();

  const CURL url(path);
  CFile file;
  CAutoBuffer buffer;
  bool tooLarge = false;
  const ssize_t read = maxBytes == FileAccessServices::NoLimit
                           ? file.LoadFile(url, buffer)
                           : file.LoadFile(url, buffer, maxBytes, &tooLarge);
  if (tooLarge)
    return FileAccessServices::ReadResult::TooLarge;
  // A count of 0 is handled like an error: an existing file that yields no bytes comes back as
  // Failed.
  if (read > 0)
  {
    // The explicit length keeps zero bytes inside the content.
    bytes.assign(buffer.get(), static_cast<size_t>(read));
    contentCharset = file.GetContentCharset();
    return FileAccessServices::ReadResult::Read;
  }
  file.Close();
  // Asked only now: for network protocols the question costs a round trip.
  return CFile::Exists(url) ? FileAccessServices::ReadResult::Failed
                            : FileAccessServices::ReadResult::Missing;
}

namespace
{

// The documents saved through here that may hold passwords: network
// sources with their logins, profile locks.
bool MayHoldSecrets(const std::string& path)
{
  const std::string name = PathUtils::GetFileName(path);
  for (const char* secret :
       {"sources.xml", "mediasources.xml", "profiles.xml", "guisettings.xml", "passwords.xml"})
  {
    // The whole name must match, in any case: "Sources.XML" does, "sources.xml.bak" does not.
    if (TextUtils::EqualsNoCase(name, secret))
      return true;
  }
  return false;
}

} // namespace

bool CFileAccess::WriteFile(const std::string& path, const std::string& bytes)
{
  if (MayHoldSecrets(path))
    return CAtomicFileWriter::WriteSecretFile(path, bytes);
  return CAtomicFileWriter::WriteFile(path, bytes, 0644);
}

} // namespace XFILE
