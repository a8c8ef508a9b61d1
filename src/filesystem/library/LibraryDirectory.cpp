/*
 * Turns library URLs into listings by way of XML node files. GetDirectory lets GetNode find the
 * file or folder behind the URL; a folder goes to ListMenu, which makes an item of each node that
 * loads, while a node file leads to a smart playlist or to the contents of another folder.
 * Elements returned by LoadNode belong to m_document, the one document the object holds, so they
 * must be used before the next load.
 */
#include "filesystem/library/LibraryDirectory.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/File.h"
#include "filesystem/library/LibraryServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <atomic>
#include <cstdlib>

#include <tinyxml.h>

namespace XFILE
{

namespace
{

// A natural number is a localized string id; any other text stands as it is.
std::string TranslateLabel(const std::string& label)
{
  // The label "342" is looked up as string 342, while "Films 2" is kept as text.
  if (!label.empty() && TextUtils::IsNaturalNumber(label))
    return GetServices<LocalizedStringServices>()->getLocalizedString(
        static_cast<uint32_t>(std::strtoul(label.c_str(), nullptr, 10)));
  return label;
}

std::string ChildText(const TiXmlElement& node, const char* name)
{
  // The result of GetString is not checked; callers test the text for being empty instead.
  std::string text;
  XmlHelpers::GetString(&node, name, text);
  return text;
}

bool Visible(const TiXmlElement& node)
{
  const char* condition = node.Attribute("visible");
  if (condition == nullptr || *condition == '\0')
    return true;
  const auto services = GetServices<LibraryServices>();
  if (!services->evaluateCondition.IsFilled())
  {
    static std::atomic<bool> logged{false};
    // exchange returns the old value, so just one caller logs, even when several threads list at
    // once.
    if (!logged.exchange(true))
      CLog::Log(LOGDEBUG, "CLibraryDirectory: no condition can be evaluated yet; "
                          "every node counts as visible");
  }
  // An unfilled slot runs its default, which returns true.
  return services->evaluateCondition(condition);
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares
// CVRINTinyXML, and unique_ptr needs the complete type to delete it.
CLibraryDirectory::CLibraryDirectory() = default;
CLibraryDirectory::~CLibraryDirectory() = default;

void CLibraryDirectory::Register()
{
  CDirectoryFactory::Register(DirectoryImplementation::Library,
                              []() -> IDirectory* { return new CLibraryDirectory(); });
}

bool CLibraryDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  const std::string node = GetNode(url);
  if (node.empty())
    return false;

  if (!PathUtils::HasExtension(node, ".xml"))
    return ListMenu(url, node, items);

  // The element stays valid through the branches below, as none of them calls LoadNode again.
  const TiXmlElement* root = LoadNode(node);
  if (root == nullptr)
    return false;
  const char* type = root->Attribute("type");
  if (type != nullptr && std::string(type) == "filter")
    return ListFilterNode(*root, node, items);
  if (type == nullptr || std::string(type) != "folder")
    return false;

  std::string path = ChildText(*root, "path");
  if (path.empty())
    return false;
  PathUtils::AddSlashAtEnd(path);
  // The caller's mask and flags are passed on, so the target folder is filtered as this one would
  // be.
  return CDirectory::GetDirectory(path, items, m_strFileMask, m_flags);
}

bool CLibraryDirectory::ListFilterNode(const TiXmlElement& node, const std::string& path,
                                       CFileItemList& items)
{
  const std::string type = ChildText(node, "content");
  if (type.empty())
  {
    CLog::Log(LOGERROR, "<content> tag must not be empty for type=\"filter\" node '%s'",
              path.c_str());
    return false;
  }
  const std::string name = TranslateLabel(ChildText(node, "label"));
  if (!GetServices<LibraryServices>()->listFilterNode(node, type, name, items))
    return false;
  items.SetProperty("library.filter", "true");
  // The service sets "path.db" while listing, so it can be read only after that call succeeded.
  // The list then carries this path in place of the library URL.
  items.SetPath(items.GetProperty("path.db").asString());
  return true;
}

bool CLibraryDirectory::ListMenu(const CURL& url, const std::string& folder, CFileItemList& items)
{
  CFileItemList entries;
  if (!CDirectory::GetDirectory(folder, entries, ".xml", LIST_NO_FILE_FOLDERS))
    return false;

  const auto services = GetServices<LibraryServices>();
  for (int i = 0; i < entries.Size(); ++i)
  {
    const CFileItem& entry = *entries[i];
    std::string entryPath = entry.GetPath();
    // Sub-folder paths may end in a slash, which has to go before the last part can be taken as
    // the name.
    PathUtils::RemoveSlashAtEnd(entryPath);
    const std::string name = PathUtils::GetFileName(entryPath);

    const TiXmlElement* node = nullptr;
    // A sub-folder is described by its own index.xml; if that is missing, broken or invisible, the
    // folder gets no entry.
    if (entry.m_bIsFolder)
      node = LoadNode(PathUtils::AddFileToFolder(entryPath, "index.xml"));
    else if (name == "index.xml")
    {
      // The index.xml of the listed folder itself names the whole menu and is not an entry in it.
      if (const TiXmlElement* index = LoadNode(entryPath))
        items.SetLabel(TranslateLabel(ChildText(*index, "label")));
      continue;
    }
    else
      node = LoadNode(entryPath);
    if (node == nullptr)
      continue;

    // The item gets the library URL plus the name, not the path on disk, so opening it passes
    // through GetNode again. Node files too are flagged as folders.
    auto item = std::make_shared<CFileItem>(PathUtils::AddFileToFolder(url.Get(), name), true);
    item->SetLabel(TranslateLabel(ChildText(*node, "label")));
    const std::string icon = ChildText(*node, "icon");
    if (!icon.empty() && services->hasTexture(icon))
      item->SetIconImage(icon);
    // QueryIntAttribute leaves the value alone when the attribute is missing, so a node without an
    // order counts as 0.
    int order = 0;
    node->QueryIntAttribute("order", &order);
    item->m_iprogramCount = order;
    items.Add(item);
  }

  const SortDescription& sorted = items.GetSortDescription();
  if (sorted.sortBy != SortByPlaylist || sorted.sortOrder != SortOrderAscending ||
      sorted.sortAttributes != SortAttributeNone)
    items.Sort(SortByPlaylist, SortOrderAscending, SortAttributeNone);
  return true;
}

bool CLibraryDirectory::Create(const CURL& /*url*/)
{
  return false;
}

bool CLibraryDirectory::Exists(const CURL& url)
{
  // Only the presence of the file or folder counts: a node that is invisible or does not parse
  // exists here, yet GetDirectory fails on it.
  return !GetNode(url).empty();
}

bool CLibraryDirectory::Remove(const CURL& /*url*/)
{
  return false;
}

std::string CLibraryDirectory::GetNode(const CURL& url) const
{
  const std::string library = url.GetHostName();
  std::string root = PathUtils::AddFileToFolder(GetServices<LibraryServices>()->getLibraryFolder(),
                                                library + "/");
  // The profile's nodes of a library replace the shipped ones as a whole.
  if (!CDirectory::Exists(root))
    root = PathUtils::AddFileToFolder("special://vrin/system/library/", library + "/");

  const std::string node = PathUtils::AddFileToFolder(root, url.GetFileName());
  if (CDirectory::Exists(node))
    return node;
  // A URL with a trailing slash can still mean a node file, so the slash is cut before the file
  // check.
  std::string file = node;
  PathUtils::RemoveSlashAtEnd(file);
  if (CFile::Exists(file))
    return file;
  return "";
}

const TiXmlElement* CLibraryDirectory::LoadNode(const std::string& path)
{
  if (!CFile::Exists(path))
    return nullptr;
  // Replacing the document frees the previous one and with it each element LoadNode returned from
  // it.
  m_document = std::make_unique<CVRINTinyXML>();
  if (!m_document->LoadFile(path))
  {
    // Users edit these files by hand: say once which one does not read.
    CLog::Log(LOGWARNING, "CLibraryDirectory: node file %s does not parse (row %i): %s",
              path.c_str(), m_document->ErrorRow(), m_document->ErrorDesc());
    return nullptr;
  }
  const TiXmlElement* root = m_document->RootElement();
  if (root == nullptr || root->ValueStr() != "node")
    return nullptr;
  // A hidden node looks like a missing one to callers, so it can't be opened by its URL either.
  return Visible(*root) ? root : nullptr;
}

} // namespace XFILE
