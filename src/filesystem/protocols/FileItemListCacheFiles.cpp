/*
 * Opens and deletes list cache files, translating each path to a real one before it reaches CFile.
 * The caller owns the returned file; null means that the path had no translation or the open
 * failed.
 */
#include "filesystem/protocols/FileItemListCacheFiles.h"

#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"

namespace XFILE
{

std::unique_ptr<IArchiveFile> CFileItemListCacheFiles::OpenForRead(const std::string& path)
{
  const std::string real = CSpecialPaths::TranslatePath(path);
  if (real.empty())
    return nullptr;
  auto file = std::make_unique<CFile>();
  if (!file->Open(real))
    return nullptr;
  return file;
}

std::unique_ptr<IArchiveFile> CFileItemListCacheFiles::OpenForWrite(const std::string& path)
{
  const std::string real = CSpecialPaths::TranslatePath(path);
  if (real.empty())
    return nullptr;
  auto file = std::make_unique<CFile>();
  if (!file->OpenForWrite(real, true))
    return nullptr;
  return file;
}

bool CFileItemListCacheFiles::Delete(const std::string& path)
{
  const std::string real = CSpecialPaths::TranslatePath(path);
  // An empty translation counts as a failed delete and never reaches CFile.
  return !real.empty() && CFile::Delete(real);
}

} // namespace XFILE
