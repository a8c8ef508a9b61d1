/*
 * Presents favourites as a folder that can be listed but not changed: "favourites" URLs go to the
 * list CFavourites chooses, other URLs to LoadFile as one file.
 */
#include "filesystem/library/FavouritesDirectory.h"

#include "filesystem/Directory.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/File.h"
#include "filesystem/library/Favourites.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

namespace XFILE
{

CFavouritesDirectory::~CFavouritesDirectory() = default;

void CFavouritesDirectory::Register()
{
  CDirectoryFactory::Register(DirectoryImplementation::Favourites,
                              []() -> IDirectory* { return new CFavouritesDirectory(); });
}

bool CFavouritesDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  // LoadFile appends, so its branch needs the list emptied first.
  items.Clear();
  if (url.GetProtocol() == "favourites")
    return CFavourites::Load(items);
  return CFavourites::LoadFile(url.Get(), items);
}

bool CFavouritesDirectory::Create(const CURL& /*url*/)
{
  return false;
}

bool CFavouritesDirectory::Exists(const CURL& url)
{
  // With neither file this is false, although GetDirectory still succeeds with an empty list.
  if (url.GetProtocol() == "favourites")
    return CFile::Exists(CFavourites::SystemFile) || CFile::Exists(CFavourites::ProfileFile);
  return CDirectory::Exists(url);
}

bool CFavouritesDirectory::Remove(const CURL& /*url*/)
{
  return false;
}

} // namespace XFILE
