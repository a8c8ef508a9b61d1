#include "filesystem/addons/AddonsDirectory.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/File.h"
#include "filesystem/addons/AddonsDirectoryServices.h"
#include "filesystem/protocols/ScriptInvocationServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <set>

namespace XFILE
{

namespace
{

// Add-on types and plug-in contents, as the add-on system numbers them.
constexpr int TypePVRClient = 3;
constexpr int TypeAudioDSP = 4;
constexpr int TypeScript = 5;
constexpr int TypePlugin = 15;
constexpr int TypeRepository = 16;
constexpr int TypeService = 18;
constexpr int LastListedType = 31;

const std::set<int> DependencyTypes = {29, 30, 31, 32};
const std::set<int> InfoProviderTypes = {9, 10, 11, 12, 13};
const std::set<int> LookAndFeelTypes = {1, 2, 14, 22, 23, 24};
// A script that provides plug-in content (video, music, pictures,
// programs) is listed under that content, not also among the plain
// scripts.
constexpr int ScriptType = 5;
const std::set<int> ContentTypes = {25, 26, 27, 28};

std::string Localized(uint32_t id)
{
  return ::GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

std::string TypeName(int type)
{
  return ::GetServices<AddonServices>()->translateType(type, true);
}

int ContentFromName(const std::string& name)
{
  if (name == "audio")
    return 1;
  if (name == "image")
    return 2;
  if (name == "executable")
    return 3;
  if (name == "video")
    return 4;
  return 0;
}

bool IsBuiltInAddon(const AddonRecord& addon)
{
  // An unset root translates to "", which would make every add-on built in.
  const std::string builtIn = CSpecialPaths::TranslatePath("special://vrin/addons");
  return !builtIn.empty() && addon.path.compare(0, builtIn.size(), builtIn) == 0;
}

bool IsDependencyType(const AddonRecord& addon)
{
  return std::any_of(DependencyTypes.begin(), DependencyTypes.end(),
                     [&addon](int type) { return addon.IsType(type); });
}

bool IsUserAddon(const AddonRecordPtr& addon)
{
  return !IsDependencyType(*addon);
}

bool IsOrphan(const AddonRecord& addon, const AddonRecords& installed)
{
  if (IsBuiltInAddon(addon) || !IsDependencyType(addon))
    return false;
  return std::none_of(installed.begin(), installed.end(), [&addon](const AddonRecordPtr& other) {
    return other->dependencies.count(addon.id) > 0;
  });
}

bool ListedUnder(const AddonRecord& addon, int type)
{
  if (!addon.IsType(type))
    return false;
  return type != ScriptType ||
         std::none_of(ContentTypes.begin(), ContentTypes.end(),
                      [&addon](int content) { return addon.IsType(content); });
}

bool HasMainTypeIn(const AddonRecords& addons, const std::set<int>& types)
{
  return std::any_of(addons.begin(), addons.end(), [&types](const AddonRecordPtr& addon) {
    return types.count(addon->type) > 0;
  });
}

// Enabled ones first, then disabled ones.
AddonRecords AllInstalledAddons()
{
  const auto addons = ::GetServices<AddonServices>();
  AddonRecords all = addons->getAllAddons(true);
  const AddonRecords disabled = addons->getAllAddons(false);
  all.insert(all.end(), disabled.begin(), disabled.end());
  return all;
}

template<class Predicate>
AddonRecords Filtered(const AddonRecords& addons, Predicate keep)
{
  AddonRecords kept;
  std::copy_if(addons.begin(), addons.end(), std::back_inserter(kept), keep);
  return kept;
}

std::string WithFileName(CURL url, const std::string& fileName)
{
  url.SetFileName(fileName);
  return url.Get();
}

CFileItemPtr MakeFolder(const std::string& path, uint32_t label)
{
  auto item = std::make_shared<CFileItem>(path, true);
  item->SetLabel(Localized(label));
  return item;
}

void SetThumbIfKnown(CFileItem& item, const std::string& texture)
{
  if (!texture.empty() && ::GetServices<AddonsDirectoryServices>()->hasTexture(texture))
    item.SetArt("thumb", texture);
}

void MarkUpdates(CFileItemList& items)
{
  std::set<std::string> outdated;
  for (const AddonRecordPtr& addon : ::GetServices<AddonServices>()->getOutdatedAddons())
    outdated.insert(addon->id);
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items[i];
    if (outdated.count(item->GetProperty("Addon.ID").asString()) == 0)
      continue;
    item->SetProperty("Addon.Status", CVariant(Localized(24068)));
    item->SetProperty("Addon.UpdateAvail", CVariant(true));
  }
}

void GenerateTypeListing(const CURL& path, const std::set<int>& types, const AddonRecords& addons,
                         CFileItemList& items)
{
  const auto manager = ::GetServices<AddonServices>();
  for (int type : types)
  {
    const bool present = std::any_of(
        addons.begin(), addons.end(),
        [type](const AddonRecordPtr& addon) { return ListedUnder(*addon, type); });
    if (!present)
      continue;
    auto item = std::make_shared<CFileItem>(WithFileName(path, manager->translateType(type, false)),
                                            true);
    item->SetLabel(manager->translateType(type, true));
    SetThumbIfKnown(*item, manager->getTypeIcon(type));
    items.Add(std::move(item));
  }
}

void GenerateMainCategoryListing(const CURL& path, const AddonRecords& addons, CFileItemList& items)
{
  if (HasMainTypeIn(addons, InfoProviderTypes))
  {
    CFileItemPtr item = MakeFolder(PathUtils::AddFileToFolder(path.Get(), "category.infoproviders"),
                                   24993);
    SetThumbIfKnown(*item, "DefaultAddonInfoProvider.png");
    items.Add(item);
  }
  if (HasMainTypeIn(addons, LookAndFeelTypes))
  {
    CFileItemPtr item = MakeFolder(PathUtils::AddFileToFolder(path.Get(), "category.lookandfeel"),
                                   24997);
    SetThumbIfKnown(*item, "DefaultAddonLookAndFeel.png");
    items.Add(item);
  }

  std::set<int> others;
  for (int type = 1; type <= LastListedType; ++type)
  {
    if (DependencyTypes.count(type) == 0 && InfoProviderTypes.count(type) == 0 &&
        LookAndFeelTypes.count(type) == 0)
      others.insert(type);
  }
  GenerateTypeListing(path, others, addons, items);
}

void GenerateCategoryListing(const CURL& path, const AddonRecords& addons, CFileItemList& items)
{
  const std::string& category = path.GetFileName();
  const struct
  {
    const char* name;
    uint32_t label;
    const std::set<int>& types;
  } groups[] = {
      {"category.infoproviders", 24993, InfoProviderTypes},
      {"category.lookandfeel", 24997, LookAndFeelTypes},
  };
  for (const auto& group : groups)
  {
    if (category != group.name)
      continue;
    items.SetProperty("addoncategory", CVariant(Localized(group.label)));
    items.SetLabel(Localized(group.label));
    GenerateTypeListing(path, group.types, addons, items);
    return;
  }

  const int type = ::GetServices<AddonServices>()->typeFromName(category);
  const std::string name = TypeName(type);
  items.SetProperty("addoncategory", CVariant(name));
  const AddonRecords ofType = Filtered(
      addons, [type](const AddonRecordPtr& addon) { return ListedUnder(*addon, type); });
  CAddonsDirectory::ListAddons(path, ofType, items, name);
}

void GetUserAddons(const CURL& path, CFileItemList& items)
{
  items.ClearItems();
  items.SetLabel(Localized(24998));
  const AddonRecords addons = Filtered(AllInstalledAddons(), IsUserAddon);
  if (addons.empty())
    return;

  const std::string& name = path.GetFileName();
  if (name.empty())
  {
    GenerateMainCategoryListing(path, addons, items);
    CFileItemPtr all = MakeFolder(WithFileName(path, "all"), 593);
    all->m_specialSort = SortSpecialOnTop;
    items.Add(all);
    return;
  }
  if (name == "all")
    CAddonsDirectory::ListAddons(path, addons, items, Localized(24998));
  else
    GenerateCategoryListing(path, addons, items);
  MarkUpdates(items);
}

void GetDependencies(const CURL& path, CFileItemList& items)
{
  const AddonRecords installed = AllInstalledAddons();
  const AddonRecords dependencies = Filtered(installed, [&installed](const AddonRecordPtr& addon) {
    return IsDependencyType(*addon) && !IsOrphan(*addon, installed);
  });
  CAddonsDirectory::ListAddons(path, dependencies, items, Localized(24996));
  MarkUpdates(items);
}

void GetOrphans(const CURL& path, CFileItemList& items)
{
  const AddonRecords installed = AllInstalledAddons();
  const AddonRecords orphans = Filtered(
      installed, [&installed](const AddonRecordPtr& addon) { return IsOrphan(*addon, installed); });
  CAddonsDirectory::ListAddons(path, orphans, items, Localized(24995));
}

bool GetDisabledAddons(const CURL& path, CFileItemList& items)
{
  const std::string& name = path.GetFileName();
  int type = 0;
  if (name == "vrin.pvrclient")
    type = TypePVRClient;
  else if (name == "mivo.adsp")
    type = TypeAudioDSP;
  else
    return false;

  AddonRecords addons;
  if (!::GetServices<AddonServices>()->getAddons(type, addons, false))
    return false;
  CAddonsDirectory::ListAddons(path, addons, items, TypeName(type));
  return true;
}

void GetOutdatedAddons(const CURL& path, CFileItemList& items)
{
  CAddonsDirectory::ListAddons(path, ::GetServices<AddonServices>()->getOutdatedAddons(), items,
                               Localized(24043));
  if (items.Size() <= 1)
    return;
  auto updateAll = std::make_shared<CFileItem>("addons://update_all/", false);
  updateAll->SetLabel(Localized(24122));
  updateAll->m_specialSort = SortSpecialOnTop;
  items.Add(std::move(updateAll));
}

void GetRunningServices(const CURL& path, CFileItemList& items)
{
  AddonRecords services;
  ::GetServices<AddonServices>()->getAddons(TypeService, services, true);
  const auto scripts = ::GetServices<ScriptInvocationServices>();
  const AddonRecords running = Filtered(services, [&scripts](const AddonRecordPtr& addon) {
    return scripts->isScriptRunning(addon->libPath);
  });
  CAddonsDirectory::ListAddons(path, running, items, Localized(24994));
}

void GetManageView(CFileItemList& items)
{
  items.SetLabel(Localized(24992));
  items.Add(MakeFolder("addons://dependencies/", 24996));
  const AddonRecords installed = AllInstalledAddons();
  const bool hasOrphans = std::any_of(
      installed.begin(), installed.end(),
      [&installed](const AddonRecordPtr& addon) { return IsOrphan(*addon, installed); });
  if (hasOrphans)
    items.Add(MakeFolder("addons://orphaned/", 24995));
  items.Add(MakeFolder("addons://running/", 24994));
}

} // namespace

CAddonsDirectory::CAddonsDirectory() = default;

CAddonsDirectory::~CAddonsDirectory() = default;

void CAddonsDirectory::Register()
{
  CDirectoryFactory::Register(DirectoryImplementation::Addons,
                              []() -> IDirectory* { return new CAddonsDirectory(); });
}

bool CAddonsDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  std::string text = url.Get();
  PathUtils::RemoveSlashAtEnd(text);
  const CURL path(text);
  const std::string& endpoint = path.GetHostName();

  items.ClearProperties();
  items.SetCacheToDisc(CFileItemList::CacheType::Never);
  items.SetPath(path.Get());

  if (endpoint == "user")
  {
    GetUserAddons(path, items);
    return true;
  }
  if (endpoint == "dependencies")
  {
    GetDependencies(path, items);
    return true;
  }
  if (endpoint == "orphaned")
  {
    GetOrphans(path, items);
    return true;
  }
  if (endpoint == "disabled")
    return GetDisabledAddons(path, items);
  if (endpoint == "outdated")
  {
    GetOutdatedAddons(path, items);
    return true;
  }
  if (endpoint == "running")
  {
    GetRunningServices(path, items);
    return true;
  }
  if (endpoint == "repos")
    return GetRepositories(path, items);
  if (endpoint == "sources")
    return ListContentProviders(path.GetFileName(), items);
  if (endpoint == "search")
    return GetSearchResults(path, items);
  if (endpoint == "manage")
  {
    GetManageView(items);
    return true;
  }
  return GetRepositoryContent(path, items);
}

void CAddonsDirectory::CancelDirectory()
{
  m_cancelled = true;
}

bool CAddonsDirectory::Create(const CURL& /*url*/)
{
  return true;
}

bool CAddonsDirectory::Exists(const CURL& /*url*/)
{
  return true;
}

bool CAddonsDirectory::GetRepositories(const CURL& /*path*/, CFileItemList& items)
{
  items.SetLabel(Localized(24033));
  AddonRecords repositories;
  ::GetServices<AddonServices>()->getAddons(TypeRepository, repositories, true);
  if (repositories.empty())
    return true;
  if (repositories.size() == 1)
    return GetRepositoryContent(CURL("addons://" + repositories.front()->id), items);

  CFileItemPtr all = MakeFolder("addons://all/", 24087);
  all->m_specialSort = SortSpecialOnTop;
  items.Add(all);
  const PropertySetter setter = ListingPropertySetter();
  for (const AddonRecordPtr& repository : repositories)
    items.Add(MakeAddonItem(repository, "addons://" + repository->id, true, &setter));
  items.SetContent("addons");
  return true;
}

void CAddonsDirectory::WaitForRepositoryCheck(const std::string& repositoryId)
{
  const auto services = ::GetServices<AddonsDirectoryServices>();
  const unsigned int start = VrinThreads::SystemClockMillis();
  while (!m_cancelled)
  {
    if (services->waitForRepositoryChecks(RepositoryCheckSliceMs))
      return;
    if (VrinThreads::SystemClockMillis() - start >= RepositoryCheckTimeoutMs)
    {
      CLog::Log(LOGWARNING, "CAddonsDirectory - repository %s not checked after %u ms",
                repositoryId.c_str(), RepositoryCheckTimeoutMs);
      return;
    }
  }
}

bool CAddonsDirectory::GetRepositoryContent(const CURL& path, CFileItemList& items)
{
  const auto services = ::GetServices<AddonsDirectoryServices>();
  const std::string& repositoryId = path.GetHostName();
  AddonRecords addons;
  if (repositoryId == "all")
  {
    addons = services->getAllRepositoryAddons();
    items.SetProperty("reponame", CVariant(Localized(24087)));
    items.SetLabel(Localized(24087));
  }
  else
  {
    const AddonRecordPtr repository = ::GetServices<AddonServices>()->getAddon(
        repositoryId, TypeRepository, true);
    if (repository == nullptr)
      return false;
    if (!services->getRepositoryAddons(repositoryId, addons))
    {
      if (services->checkRepository(*repository, false))
        WaitForRepositoryCheck(repositoryId);
      if (m_cancelled)
        return false;
      addons.clear();
      if (!services->getRepositoryAddons(repositoryId, addons))
      {
        services->showOK(repository->name, CVariant(24991));
        return false;
      }
    }
    items.SetProperty("reponame", CVariant(repository->name));
    items.SetLabel(repository->name);
  }

  if (path.GetFileName().empty())
    GenerateMainCategoryListing(path, addons, items);
  else
    GenerateCategoryListing(path, addons, items);
  return true;
}

bool CAddonsDirectory::GetSearchResults(const CURL& path, CFileItemList& items)
{
  std::string query = path.GetFileName();
  if (query.empty() && !GetKeyboardInput(CVariant(16017), query))
    return false;

  const CURL searchPath(WithFileName(path, query));
  ListAddons(searchPath, ::GetServices<AddonsDirectoryServices>()->searchAddons(query), items,
             Localized(283));
  items.SetPath(searchPath.Get());
  return true;
}

bool CAddonsDirectory::IsRepositoryPath(const CURL& path)
{
  if (!path.IsProtocol("addons"))
    return false;
  const std::string& host = path.GetHostName();
  if (host.empty())
    return false;
  if (host == "repos" || host == "all" || host == "search")
    return true;
  return ::GetServices<AddonServices>()->getAddon(host, TypeRepository, true) != nullptr;
}

void CAddonsDirectory::ListAddons(const CURL& path, const AddonRecords& addons,
                                  CFileItemList& items, const std::string& label)
{
  items.ClearItems();
  items.SetContent("addons");
  items.SetLabel(label);
  const auto manager = ::GetServices<AddonServices>();
  const PropertySetter setter = ListingPropertySetter();
  for (const AddonRecordPtr& addon : addons)
  {
    CFileItemPtr item = MakeAddonItem(addon, WithFileName(path, addon->id), false, &setter);
    if (item == nullptr)
      continue;

    // Later steps win: an update beats broken, broken beats enabled or
    // disabled.
    const AddonRecordPtr local = manager->getAddon(addon->id, 0, true);
    if (local != nullptr)
      item->SetProperty("Addon.Status", CVariant(Localized(305)));
    else if (manager->isDisabled(addon->id))
      item->SetProperty("Addon.Status", CVariant(Localized(24023)));

    if (addon->broken == "DEPSNOTMET")
      item->SetProperty("Addon.Status", CVariant(Localized(24049)));
    else if (!addon->broken.empty())
      item->SetProperty("Addon.Status", CVariant(Localized(24098)));

    if (local != nullptr && manager->isVersionLower(local->version, addon->version))
    {
      item->SetProperty("Addon.Status", CVariant(Localized(24068)));
      item->SetProperty("Addon.UpdateAvail", CVariant(true));
    }
    items.Add(item);
  }
}

CAddonsDirectory::PropertySetter CAddonsDirectory::ListingPropertySetter()
{
  const auto services = ::GetServices<AddonsDirectoryServices>();
  if (PropertySetter setter = services->listingItemProperties())
    return setter;
  return [services](const AddonRecord& addon, CFileItem& item) {
    services->setItemProperties(addon, item);
  };
}

CFileItemPtr CAddonsDirectory::MakeAddonItem(const AddonRecordPtr& addon, const std::string& path,
                                             bool folder, const PropertySetter* setter)
{
  if (addon == nullptr)
    return nullptr;

  // A folder of a bare host ("plugin://<id>") keeps no slash of its own.
  std::string itemPath = path;
  if (folder && !itemPath.empty() && itemPath.back() != '/')
    itemPath += '/';
  auto item = std::make_shared<CFileItem>(itemPath, folder);
  if (CURL(path).GetHostName() == "search")
    item->SetLabel(TypeName(addon->type) + " - " + addon->name);
  else
    item->SetLabel(addon->name);
  item->SetArt("thumb", addon->icon);
  item->SetLabelPreformatted(true);
  item->SetIconImage("DefaultAddon.png");
  if (!addon->fanart.empty() &&
      (PathUtils::IsInternetStream(addon->fanart) || CFile::Exists(addon->fanart)))
    item->SetArt("fanart", addon->fanart);
  if (setter != nullptr)
    (*setter)(*addon, *item);
  else
    ::GetServices<AddonsDirectoryServices>()->setItemProperties(*addon, *item);
  return item;
}

bool CAddonsDirectory::FindContentProviders(const std::string& content, AddonRecords& addons)
{
  const int wanted = ContentFromName(content);
  if (wanted == 0)
    return false;
  const auto manager = ::GetServices<AddonServices>();
  for (int type : {TypePlugin, TypeScript})
  {
    AddonRecords ofType;
    manager->getAddons(type, ofType, true);
    for (const AddonRecordPtr& addon : ofType)
    {
      if (addon->isPluginSource && addon->providedContents.count(wanted) > 0)
        addons.push_back(addon);
    }
  }
  return true;
}

bool CAddonsDirectory::ListContentProviders(const std::string& content, CFileItemList& items)
{
  items.Clear();
  AddonRecords addons;
  if (!FindContentProviders(content, addons))
    return false;

  const PropertySetter setter = ListingPropertySetter();
  for (const AddonRecordPtr& addon : addons)
  {
    const bool plugin = addon->type == TypePlugin;
    CFileItemPtr item = MakeAddonItem(addon, (plugin ? "plugin://" : "script://") + addon->id,
                                      plugin, &setter);
    if (addon->providedContents.size() > 1)
    {
      CURL withContent(item->GetPath());
      withContent.SetOptions("?content_type=" + content);
      item->SetPath(withContent.Get());
    }
    items.Add(item);
  }
  items.Add(MakeMoreItem(content));
  items.SetContent("addons");
  items.SetLabel(Localized(24001));
  return !items.IsEmpty();
}

CFileItemPtr CAddonsDirectory::MakeMoreItem(const std::string& content)
{
  auto item = std::make_shared<CFileItem>("addons://more/" + content, false);
  item->SetLabelPreformatted(true);
  item->SetLabel(Localized(21452));
  item->SetIconImage("DefaultAddon.png");
  item->m_specialSort = SortSpecialOnBottom;
  return item;
}

} // namespace XFILE
