#include "filesystem/protocols/BlurayFile.h"

#include "paths/URL.h"

namespace XFILE
{

CBlurayFile::CBlurayFile() : COverrideFile(false) {}

CBlurayFile::~CBlurayFile() = default;

std::string CBlurayFile::TranslatePath(const CURL& url)
{
  if (url.GetHostName().empty() || url.GetFileName().empty())
    return "";
  return url.GetHostName() + url.GetFileName();
}

} // namespace XFILE
