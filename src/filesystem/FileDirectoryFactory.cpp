#include "filesystem/FileDirectoryFactory.h"

#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/File.h"
#include "filesystem/FileDirectoryServices.h"
#include "filesystem/IDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace XFILE
{

namespace
{
// The listing depth of an archive entry holds its compression method.
constexpr int ZipStored = 0;
constexpr int RarStored = 0x30;

constexpr const char* PlaylistExtensions = ".m3u|.b4s|.pls|.strm|.wpl|.asx|.ram|.url|.pxml";
// The file types that are folders whatever the browsing: the playlists
// above, the archives and smart playlists tested by type, and ".rss".
constexpr const char* FolderExtensions =
    ".zip|.rar|.001|.tpk|.xsp|.rss|.m3u|.b4s|.pls|.strm|.wpl|.asx|.ram|.url|.pxml";

// The folder extensions as eight-byte words ('.' and up to four letters,
// zero-padded) with the mask of their bytes, by their first letter.
struct CExtensionWord
{
  uint64_t word;
  uint64_t mask;
};
using ExtensionWords = std::array<std::vector<CExtensionWord>, 256>;

uint64_t LoadWord(const char (&bytes)[8])
{
  uint64_t word;
  std::memcpy(&word, bytes, sizeof(word));
  return word;
}

ExtensionWords MakeExtensionWords()
{
  ExtensionWords words;
  for (const std::string& extension : TextUtils::Split(FolderExtensions, '|'))
  {
    char bytes[8] = {};
    char mask[8] = {};
    std::memcpy(bytes, extension.data(), extension.size());
    std::memset(mask, 0xff, extension.size());
    words[static_cast<unsigned char>(extension[1])].push_back({LoadWord(bytes), LoadWord(mask)});
  }
  return words;
}

// Whether some "." of the path begins one of the folder extensions. A file
// name that ends in one is a part of its path as written, so a path without
// any names no such file, and large listings need not parse a URL per item.
bool MayEndInFolderExtension(const std::string& path)
{
  // Every item of a listing passes here: a few masked compares at most.
  static const ExtensionWords extensions = MakeExtensionWords();
  constexpr size_t Longest = 4;
  for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1))
  {
    char lower[8] = {'.'};
    const size_t length = std::min(Longest, path.size() - dot - 1);
    for (size_t i = 1; i <= length; ++i)
    {
      const char c = path[dot + i];
      lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Bytes past the path stay zero and match no letter of an extension.
    const uint64_t word = LoadWord(lower);
    for (const CExtensionWord& extension : extensions[static_cast<unsigned char>(lower[1])])
    {
      if ((word & extension.mask) == extension.word)
        return true;
    }
  }
  return false;
}

bool HasRssScheme(const std::string& path)
{
  return !path.empty() && (path[0] == 'r' || path[0] == 'R') &&
         strncasecmp(path.c_str(), "rss://", 6) == 0;
}

IFileDirectory* CreateFolder(DirectoryImplementation implementation)
{
  std::unique_ptr<IDirectory> directory(CDirectoryFactory::CreateImplementation(implementation));
  auto* folder = dynamic_cast<IFileDirectory*>(directory.get());
  if (folder)
    directory.release();
  return folder;
}

// Lists the archive; an empty one hides the item, a single stored file takes
// the item's place (it plays straight from the archive), anything else makes
// the item the archive's folder.
IFileDirectory* OpenArchive(const char* protocol, DirectoryImplementation implementation,
                            int storedMethod, const CURL& url, CFileItem* pItem,
                            const std::string& strMask)
{
  const CURL archive = PathUtils::CreateArchivePath(protocol, url, "", "");
  CFileItemList items;
  // Archives inside stay files until their own folder is listed, so nesting
  // costs one level per listing.
  CDirectory::GetDirectory(archive, items, strMask, LIST_NO_FILE_FOLDERS);
  if (items.Size() == 0)
  {
    pItem->m_bIsFolder = true;
    return nullptr;
  }
  if (items.Size() == 1 && items[0]->m_idepth == storedMethod && !items[0]->m_bIsFolder)
  {
    *pItem = *items[0];
    return nullptr;
  }
  pItem->SetPath(archive.Get());
  return CreateFolder(implementation);
}

// Only the first volume of a "name.partNN.rar" set is listed: true when the
// item is a later volume whose first volume is present.
bool IsLaterRarVolume(const CURL& url, const std::vector<std::string>& tokens)
{
  const std::string& part = tokens[tokens.size() - 2];
  if (!TextUtils::StartsWith(part, "part"))
    return false;

  const int digits = static_cast<int>(part.size()) - 4;
  const std::string pattern = TextUtils::Format("part%%0%ii", digits);
  const std::string firstPart = TextUtils::Format(pattern.c_str(), 1);
  std::string firstVolume = url.Get();
  TextUtils::Replace(firstVolume, part, firstPart);

  if (std::atoi(part.c_str() + 4) < 2)
    return false;
  struct stat buffer;
  return CFile::Stat(firstVolume, &buffer) == 0;
}
} // namespace

bool CFileDirectoryFactory::IsFileFolder(const CFileItem& item, int kinds)
{
  // Only the browsing kind goes by more than the name: disc images.
  if ((kinds & FileFolderOnBrowse) == 0 &&
      item.GetMimeType() != std::string_view("application/rss+xml") &&
      !HasRssScheme(item.GetPath()) && !MayEndInFolderExtension(item.GetPath()))
    return false;
  const CURL url = item.GetURL();
  if (url.IsProtocol("stack"))
    return false;
  const bool folderKind = item.IsRSS() || url.IsFileType("zip") || url.IsFileType("rar") ||
                          url.IsFileType("001") || url.IsFileType("tpk") || url.IsFileType("xsp") ||
                          PathUtils::HasExtension(url.GetFileName(), PlaylistExtensions);
  if (folderKind)
    return (kinds & (item.IsInternetStream() ? FileFolderOnClick : FileFolderAlways)) != 0;
  return (kinds & FileFolderOnBrowse) != 0 && item.IsDiscImage();
}

bool CFileDirectoryFactory::MayBeFileFolder(const std::string& path)
{
  return HasRssScheme(path) || MayEndInFolderExtension(path);
}

IFileDirectory* CFileDirectoryFactory::Create(const CURL& url, CFileItem* pItem,
                                              const std::string& strMask)
{
  if (!pItem || url.IsProtocol("stack"))
    return nullptr;

  std::string extension = PathUtils::GetExtension(url.GetFileName());
  TextUtils::ToLower(extension);

  const auto services = ::GetServices<FileDirectoryServices>();
  if (!extension.empty())
  {
    IFileDirectory* result = nullptr;
    if (services->audioDecoderDirectory(url, extension, result))
      return result;
  }

  if (pItem->IsRSS())
    return CreateFolder(DirectoryImplementation::RSS);

  if (pItem->IsDiscImage())
    return CreateFolder(DirectoryImplementation::UDF);

  // Archives are only offered as folders once their directory class is there;
  // until then they stay plain files rather than vanish from listings.
  if (url.IsFileType("zip"))
  {
    if (!CDirectoryFactory::IsRegistered(DirectoryImplementation::Zip))
      return nullptr;
    return OpenArchive("zip", DirectoryImplementation::Zip, ZipStored, url, pItem, strMask);
  }

  if (url.IsFileType("rar") || url.IsFileType("001"))
  {
    if (!CDirectoryFactory::IsRegistered(DirectoryImplementation::Rar))
      return nullptr;
    std::vector<std::string> tokens;
    TextUtils::Tokenize(url.Get(), tokens, ".");
    if (tokens.size() > 2)
    {
      // A split transport stream plays as a file.
      if (url.IsFileType("001") && TextUtils::EqualsNoCase(tokens[tokens.size() - 2], "ts"))
        return nullptr;
      if (IsLaterRarVolume(url, tokens))
      {
        pItem->m_bIsFolder = true;
        return nullptr;
      }
    }
    return OpenArchive("rar", DirectoryImplementation::Rar, RarStored, url, pItem, strMask);
  }

  if (url.IsFileType("tpk"))
  {
    IFileDirectory* folder = CreateFolder(DirectoryImplementation::Tpk);
    if (folder)
      pItem->SetPath(PathUtils::CreateArchivePath("tpk", url, "", "").Get());
    return folder;
  }

  if (url.IsFileType("xsp"))
  {
    const std::string name = services->smartPlaylistName(url.Get());
    if (!name.empty())
    {
      pItem->SetLabel(name);
      pItem->SetLabelPreformatted(true);
    }
    return CreateFolder(DirectoryImplementation::SmartPlaylist);
  }

  if (PathUtils::HasExtension(url.GetFileName(), PlaylistExtensions))
  {
    std::unique_ptr<IFileDirectory> playlist(CreateFolder(DirectoryImplementation::PlaylistFile));
    if (!playlist)
      return nullptr;
    // A playlist of one entry, often a link to a stream, stays a file.
    CFileItemList items;
    if (playlist->GetDirectory(url, items) && items.Size() > 1)
      return playlist.release();
    return nullptr;
  }

  return nullptr;
}

} // namespace XFILE
