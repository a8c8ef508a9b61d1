#include "filesystem/protocols/OverrideDirectory.h"

#include "filesystem/Directory.h"
#include "paths/URL.h"

namespace XFILE
{

COverrideDirectory::COverrideDirectory() = default;

COverrideDirectory::~COverrideDirectory() = default;

bool COverrideDirectory::Create(const CURL& url)
{
  return CDirectory::Create(CURL(TranslatePath(url)));
}

bool COverrideDirectory::Exists(const CURL& url)
{
  return CDirectory::Exists(CURL(TranslatePath(url)), true);
}

bool COverrideDirectory::Remove(const CURL& url)
{
  return CDirectory::Remove(CURL(TranslatePath(url)));
}

} // namespace XFILE
