#include "filesystem/ServedFile.h"

#include "core/Log.h"
#include "filesystem/File.h"
#include "paths/URL.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace XFILE
{
bool CServedFile::SourceDidNotAnswer(const char* server, const std::string& file)
{
  struct stat info = {};
  errno = 0;
  if (CFile::Stat(file, &info) == 0 || errno == 0 || errno == ENOENT || errno == ENOTDIR)
    return false;
  const int error = errno;
  CLog::Log(LOGWARNING, "%s: the source of %s did not answer: %s", server,
            CURL::GetRedacted(file).c_str(), std::strerror(error));
  return true;
}

void CServedFile::LogCut(const char* server, const std::string& file, uint64_t at, bool readFailed)
{
  CLog::Log(LOGWARNING, "%s: the transfer of %s was cut at byte %llu: %s", server,
            CURL::GetRedacted(file).c_str(), static_cast<unsigned long long>(at),
            readFailed ? "its source failed" : "it ended early");
}
} // namespace XFILE
