#include "filesystem/protocols/PluginDirectory.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/CriticalSection.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "filesystem/protocols/PluginDirectoryServices.h"
#include "filesystem/protocols/ScriptInvocationServices.h"
#include "gui/lib/GraphicContextLink.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "paths/URL.h"

#include <map>
#include <vector>

namespace XFILE
{

namespace
{

constexpr int PluginSourceType = 15; // "vrin.python.pluginsource"

// The handle table: a handle names the directory that waits on it until its
// wait has returned.
struct HandleTable
{
  CCriticalSection lock;
  std::map<int, CPluginDirectory*> directories;
  int counter = 0;
};

HandleTable& Handles()
{
  static HandleTable table;
  return table;
}

// One row of the script module's sort methods. Masks marked Label2 take the
// script's label2 mask; TrackFormat the setting "musicfiles.trackformat".
enum class SortAttributes
{
  None,
  Setting, // ignore articles when "filelists.ignorethewhensorting" is on
  IgnoreFolders,
};

constexpr const char* Label2 = "\x01";
constexpr const char* TrackFormat = "\x02";

struct SortMethodRow
{
  int method;
  SortBy sortBy;
  int buttonLabel;
  const char* labelFile;
  const char* label2File;
  const char* labelFolder;
  const char* label2Folder;
  SortAttributes attributes;
};

// 12, 41, 20 and 43 have no row: they add nothing.
constexpr SortMethodRow SortMethodRows[] = {
    {0, SortByNone, 552, "%T", Label2, "", "", SortAttributes::None},
    {1, SortByLabel, 551, "%T", Label2, "", "", SortAttributes::Setting},
    {2, SortByLabel, 551, "%T", Label2, "", "", SortAttributes::Setting},
    {3, SortByDate, 552, "%T", "%J", "", "", SortAttributes::None},
    {4, SortBySize, 553, "%T", "%I", "", "", SortAttributes::None},
    {5, SortByFile, 561, "%T", Label2, "", "", SortAttributes::None},
    {6, SortByDriveType, 564, "", "", "", "", SortAttributes::None},
    {7, SortByTrack, 554, "[%N. ]%T", Label2, "", "", SortAttributes::None},
    {8, SortByTime, 180, "%T", "%D", "", "", SortAttributes::None},
    {31, SortByTime, 180, "%T", "%D", "", "", SortAttributes::None},
    {9, SortByTitle, 556, "%T", Label2, "", "", SortAttributes::Setting},
    {10, SortByTitle, 556, "%T", Label2, "", "", SortAttributes::Setting},
    {11, SortByArtist, 557, "%T", "%A", "", "", SortAttributes::Setting},
    {13, SortByArtist, 557, "%T", "%A", "", "", SortAttributes::Setting},
    {14, SortByAlbum, 558, "%T", "%B", "", "", SortAttributes::Setting},
    {15, SortByAlbum, 558, "%T", "%B", "", "", SortAttributes::Setting},
    {16, SortByGenre, 515, "%T", "%G", "", "", SortAttributes::None},
    {17, SortByCountry, 574, "%T", "%G", "", "", SortAttributes::None},
    {18, SortByYear, 562, "%T", "%Y", "", "", SortAttributes::None},
    {19, SortByRating, 563, "%T", "%R", "", "", SortAttributes::None},
    {29, SortByRating, 563, "%T", "%R", "", "", SortAttributes::None},
    {21, SortByDateAdded, 570, "%T", "%a", "", "", SortAttributes::None},
    {22, SortByProgramCount, 567, "%T", "%C", "", "", SortAttributes::None},
    {23, SortByPlaylist, 559, TrackFormat, "%D", "", "", SortAttributes::None},
    {24, SortByEpisode, 20359, "%E. %T", "%R", "", "", SortAttributes::None},
    {25, SortByTitle, 369, "%T", Label2, "", "", SortAttributes::None},
    {26, SortBySortTitle, 556, "%T", Label2, "", "", SortAttributes::Setting},
    {27, SortBySortTitle, 556, "%T", Label2, "", "", SortAttributes::Setting},
    {28, SortByProductionCode, 20368, "%H. %T", "%P", "%H. %T", "%P", SortAttributes::None},
    {30, SortByMpaa, 20074, "%T", "%O", "", "", SortAttributes::None},
    {32, SortByStudio, 572, "%T", "%U", "", "", SortAttributes::Setting},
    {33, SortByStudio, 572, "%T", "%U", "", "", SortAttributes::Setting},
    {34, SortByPath, 573, "%T", Label2, "", "", SortAttributes::None},
    {35, SortByLabel, 551, "%T", Label2, "", "", SortAttributes::IgnoreFolders},
    {36, SortByLastPlayed, 568, "%T", "%G", "", "", SortAttributes::None},
    {37, SortByPlaycount, 567, "%T", "%V", "", "", SortAttributes::None},
    {38, SortByListeners, 20455, "%T", "%W", "", "", SortAttributes::None},
    {39, SortByNone, 571, "%T", Label2, "", "", SortAttributes::None},
    {40, SortByChannel, 19029, "%T", Label2, "", "", SortAttributes::None},
    {42, SortByBitrate, 623, "%T", "%X", "", "", SortAttributes::None},
};

const SortMethodRow* FindSortMethod(int method)
{
  for (const SortMethodRow& row : SortMethodRows)
  {
    if (row.method == method)
      return &row;
  }
  return nullptr;
}

std::string MaskText(const char* mask, const std::string& label2Mask,
                     const PluginDirectoryServices& services)
{
  if (mask == Label2)
    return label2Mask;
  if (mask == TrackFormat)
    return services.getSettingString("musicfiles.trackformat");
  return mask;
}

// The labels and thumbnail of the resolved item; the item carries no tags
// yet that could be taken over.
void TakeLabels(CFileItem& item, const CFileItem& resolved)
{
  if (!resolved.GetLabel().empty())
    item.SetLabel(resolved.GetLabel());
  if (!resolved.GetLabel2().empty())
    item.SetLabel2(resolved.GetLabel2());
  if (resolved.HasArt("thumb"))
    item.SetArt("thumb", resolved.GetArt("thumb"));
}

// The argument vector's first and third strings: the URL without its
// options, and the options as the URL keeps them.
void SplitOptions(CURL url, std::string& basePath, std::string& options)
{
  options = url.GetOptions();
  url.SetOptions("");
  basePath = url.Get();
}

void LogCall(const char* function, const std::string& name, const std::vector<std::string>& args)
{
  CLog::Log(LOGDEBUG, "%s - calling plugin %s('%s','%s','%s')", function, name.c_str(),
            CURL::GetRedacted(args[0]).c_str(), args[1].c_str(), args[2].c_str());
}

} // namespace

CPluginDirectory::CPluginDirectory()
    : m_listItems(std::make_unique<CFileItemList>()), m_fileResult(std::make_unique<CFileItem>())
{}

CPluginDirectory::~CPluginDirectory() = default;

int CPluginDirectory::GetNewHandle(CPluginDirectory* directory)
{
  HandleTable& table = Handles();
  CScopedLock lock(table.lock);
  const int handle = ++table.counter;
  table.directories[handle] = directory;
  return handle;
}

void CPluginDirectory::RemoveHandle(int handle)
{
  HandleTable& table = Handles();
  CScopedLock lock(table.lock);
  if (table.directories.erase(handle) == 0)
    CLog::Log(LOGWARNING, "Attempt to erase invalid handle %i", handle);
}

CPluginDirectory* CPluginDirectory::DirectoryFromHandle(int handle)
{
  HandleTable& table = Handles();
  const auto found = table.directories.find(handle);
  if (found == table.directories.end())
  {
    CLog::Log(LOGWARNING, "Attempt to use invalid handle %i", handle);
    return nullptr;
  }
  return found->second;
}

bool CPluginDirectory::StartScript(const std::string& path, bool retrievingDir)
{
  CURL url(path);
  const std::string& addonId = url.GetHostName();
  const auto addons = ::GetServices<AddonServices>();
  m_addon = addons->getAddon(addonId, PluginSourceType, true);
  if (m_addon == nullptr)
    m_addon = addons->getAddon(addonId, 0, true);
  if (m_addon == nullptr)
    m_addon = ::GetServices<PluginDirectoryServices>()->installModal(addonId, true);
  if (m_addon == nullptr)
  {
    CLog::Log(LOGERROR, "Unable to find plugin %s", addonId.c_str());
    return false;
  }

  std::vector<std::string> args(3);
  SplitOptions(url, args[0], args[2]);

  m_fetchComplete.Reset();
  const int handle = GetNewHandle(this);
  m_fileResult->Reset();
  m_listItems->Clear();
  m_listItems->SetPath(path);
  m_listItems->SetLabel(m_addon->name);
  m_cancelled = false;
  m_success = false;
  m_totalItems = 0;

  args[1] = std::to_string(handle);
  LogCall("XFILE::CPluginDirectory::StartScript", m_addon->name, args);

  bool success = false;
  const int scriptId = ::GetServices<ScriptInvocationServices>()->executeAsync(m_addon->libPath,
                                                                               m_addon, args);
  if (scriptId < 0)
    CLog::Log(LOGERROR, "Unable to run plugin %s", m_addon->name.c_str());
  else
    success = WaitOnScriptResult(m_addon->libPath, scriptId, m_addon->name, retrievingDir);

  RemoveHandle(handle);
  return success;
}

bool CPluginDirectory::WaitOnScriptResult(const std::string& /*scriptPath*/, int scriptId,
                                          const std::string& scriptName, bool retrievingDir)
{
  const auto services = ::GetServices<PluginDirectoryServices>();
  const auto scripts = ::GetServices<ScriptInvocationServices>();
  unsigned int startTime = VrinThreads::SystemClockMillis();
  IPluginProgressDialog* progressBar = nullptr;
  bool cancelled = false;
  const bool inMainThread = services->isApplicationThread();

  CLog::Log(LOGDEBUG, "%s - waiting on the %s (id=%d) plugin...",
            "XFILE::CPluginDirectory::WaitOnScriptResult", scriptName.c_str(), scriptId);
  while (true)
  {
    bool fetched;
    {
      // A script that opens dialogs or touches the GUI from its thread must
      // not wait for this one.
      CCriticalSection* guiLock = ::GetServices<GraphicContextLink>()->guiLock();
      if (guiLock == nullptr)
      {
        fetched = m_fetchComplete.WaitMSec(PollSliceMs);
      }
      else
      {
        CScopedExit exit(*guiLock);
        fetched = m_fetchComplete.WaitMSec(PollSliceMs);
      }
    }
    if (fetched)
    {
      CLog::Log(LOGDEBUG, "%s- plugin returned %s", "XFILE::CPluginDirectory::WaitOnScriptResult",
                m_success ? "successfully" : "failure");
      break;
    }

    if (!scripts->isRunning(scriptId))
    {
      if (!m_fetchComplete.WaitMSec(0))
      {
        CLog::Log(LOGDEBUG, " %s - plugin exited prematurely - terminating",
                  "XFILE::CPluginDirectory::WaitOnScriptResult");
        m_success = false;
      }
      break;
    }

    if (!retrievingDir && progressBar == nullptr &&
        VrinThreads::SystemClockMillis() - startTime > ProgressDialogDelayMs)
    {
      if (IPluginProgressDialog* dialog = services->getProgressDialog())
      {
        if (dialog->IsActive())
        {
          startTime = VrinThreads::SystemClockMillis();
        }
        else
        {
          progressBar = dialog;
          progressBar->SetHeading(CVariant(scriptName));
          progressBar->SetLine(0, CVariant(10214));
          progressBar->SetLine(1, CVariant(""));
          progressBar->SetLine(2, CVariant(""));
          progressBar->ShowProgressBar(false);
          progressBar->Open();
        }
      }
    }

    if (progressBar != nullptr)
    {
      progressBar->Progress();
      if (progressBar->IsCanceled())
        m_cancelled = true;
    }
    else if (inMainThread)
    {
      services->processRenderLoop();
    }

    if (!cancelled && m_cancelled)
    {
      cancelled = true;
      startTime = VrinThreads::SystemClockMillis();
    }

    // The stop is asked for without waiting and the wait ends with it: a
    // script that cannot be stopped holds nobody.
    if ((cancelled && VrinThreads::SystemClockMillis() - startTime > CancelGraceMs) ||
        services->isApplicationStopping())
    {
      if (scriptId != -1 && scripts->isRunning(scriptId))
      {
        CLog::Log(LOGDEBUG, "%s- cancelling plugin %s (id=%d)",
                  "XFILE::CPluginDirectory::WaitOnScriptResult", scriptName.c_str(), scriptId);
        scripts->stop(scriptId, false);
        break;
      }
    }
  }

  // The dialog closes on the GUI thread.
  if (progressBar != nullptr)
    MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgGuiWindowClose, -1, 0,
                                                  progressBar->GetWindow());

  return !cancelled && m_success;
}

bool CPluginDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  const bool success = StartScript(url.Get(), true);
  items.Assign(*m_listItems, true);
  // Assign leaves the art behind, and with it the fanart the script set.
  items.AppendArt(m_listItems->GetArt());
  m_listItems->Clear();
  return success;
}

float CPluginDirectory::GetProgress() const
{
  const int total = m_totalItems;
  if (total < 1)
    return 0.0f;
  return static_cast<float>(m_listItems->Size()) * 100.0f / static_cast<float>(total);
}

void CPluginDirectory::CancelDirectory()
{
  m_cancelled = true;
}

bool CPluginDirectory::Exists(const CURL& /*url*/)
{
  return true;
}

bool CPluginDirectory::RunScriptWithParams(const std::string& path)
{
  CURL url(path);
  const std::string& addonId = url.GetHostName();
  if (addonId.empty())
    return false;

  AddonRecordPtr addon = ::GetServices<AddonServices>()->getAddon(addonId, PluginSourceType, true);
  if (addon == nullptr)
    addon = ::GetServices<PluginDirectoryServices>()->installModal(addonId, true);
  if (addon == nullptr)
  {
    CLog::Log(LOGERROR, "Unable to find plugin %s", addonId.c_str());
    return false;
  }

  std::vector<std::string> args(3);
  SplitOptions(url, args[0], args[2]);
  args[1] = "-1";
  LogCall("XFILE::CPluginDirectory::RunScriptWithParams", addon->name, args);

  if (::GetServices<ScriptInvocationServices>()->executeAsync(addon->libPath, addon, args) >= 0)
    return true;
  CLog::Log(LOGERROR, "Unable to run plugin %s", addon->name.c_str());
  return false;
}

bool CPluginDirectory::ResolveItem(const std::string& path, CFileItem& item)
{
  CPluginDirectory directory;
  const bool success = directory.StartScript(path, false);
  if (!success)
    return false;

  const CFileItem& resolved = *directory.m_fileResult;
  if (!item.HasProperty("original_listitem_url"))
    item.SetProperty("original_listitem_url", CVariant(item.GetPath()));
  item.SetPath(resolved.GetPath());
  item.SetMimeType(resolved.GetMimeType());
  TakeLabels(item, resolved);
  return true;
}

bool CPluginDirectory::AddItem(int handle, const CFileItem* item, int totalItems)
{
  CScopedLock lock(Handles().lock);
  CPluginDirectory* directory = DirectoryFromHandle(handle);
  if (directory == nullptr)
    return false;
  if (item != nullptr)
    directory->m_listItems->Add(std::make_shared<CFileItem>(*item));
  directory->m_totalItems = totalItems;
  return !directory->m_cancelled;
}

bool CPluginDirectory::AddItems(int handle, const CFileItemList* items, int totalItems)
{
  CScopedLock lock(Handles().lock);
  CPluginDirectory* directory = DirectoryFromHandle(handle);
  if (directory == nullptr)
    return false;
  if (items != nullptr)
  {
    for (const CFileItemPtr& item : items->GetList())
      directory->m_listItems->Add(std::make_shared<CFileItem>(*item));
  }
  directory->m_totalItems = totalItems;
  return !directory->m_cancelled;
}

void CPluginDirectory::EndOfDirectory(int handle, bool success, bool replaceListing,
                                      bool cacheToDisc)
{
  CScopedLock lock(Handles().lock);
  CPluginDirectory* directory = DirectoryFromHandle(handle);
  if (directory == nullptr)
    return;
  CFileItemList& list = *directory->m_listItems;
  list.SetCacheToDisc(cacheToDisc ? CFileItemList::CacheType::IfSlow
                                  : CFileItemList::CacheType::Never);
  directory->m_success = success;
  list.SetReplaceListing(replaceListing);
  if (list.GetSortDetails().empty())
    list.AddSortMethod(SortByNone, 552, CItemLabelMasks("%L", "%D", "", ""));
  directory->m_fetchComplete.Set();
}

void CPluginDirectory::AddSortMethod(int handle, int sortMethod, const std::string& label2Mask)
{
  CScopedLock lock(Handles().lock);
  CPluginDirectory* directory = DirectoryFromHandle(handle);
  if (directory == nullptr)
    return;
  const SortMethodRow* row = FindSortMethod(sortMethod);
  if (row == nullptr)
    return;

  const auto services = ::GetServices<PluginDirectoryServices>();
  SortAttribute attributes = SortAttributeNone;
  if (row->attributes == SortAttributes::IgnoreFolders)
    attributes = SortAttributeIgnoreFolders;
  else if (row->attributes == SortAttributes::Setting &&
           services->getSettingBool("filelists.ignorethewhensorting"))
    attributes = SortAttributeIgnoreArticle;

  const CItemLabelMasks masks(MaskText(row->labelFile, label2Mask, *services),
                              MaskText(row->label2File, label2Mask, *services),
                              MaskText(row->labelFolder, label2Mask, *services),
                              MaskText(row->label2Folder, label2Mask, *services));
  directory->m_listItems->AddSortMethod(row->sortBy, attributes, row->buttonLabel, masks);
}

std::string CPluginDirectory::GetSetting(int handle, const std::string& key)
{
  CScopedLock lock(Handles().lock);
  CPluginDirectory* directory = DirectoryFromHandle(handle);
  if (directory == nullptr || directory->m_addon == nullptr)
    return "";
  return ::GetServices<AddonServices>()->getSetting(directory->m_addon->id, key);
}

void CPluginDirectory::SetSetting(int handle, const std::string& key, const std::string& value)
{
  CScopedLock lock(Handles().lock);
  CPluginDirectory* directory = DirectoryFromHandle(handle);
  if (directory == nullptr || directory->m_addon == nullptr)
    return;
  ::GetServices<AddonServices>()->updateSetting(directory->m_addon->id, key, value);
}

void CPluginDirectory::SetContent(int handle, const std::string& content)
{
  CScopedLock lock(Handles().lock);
  CPluginDirectory* directory = DirectoryFromHandle(handle);
  if (directory == nullptr)
    return;
  directory->m_listItems->SetContent(content);
}

void CPluginDirectory::SetProperty(int handle, const std::string& key, const std::string& value)
{
  CScopedLock lock(Handles().lock);
  CPluginDirectory* directory = DirectoryFromHandle(handle);
  if (directory == nullptr)
    return;
  if (key == "fanart_image")
    directory->m_listItems->SetArt("fanart", value);
  else
    directory->m_listItems->SetProperty(key, CVariant(value));
}

void CPluginDirectory::SetResolvedUrl(int handle, bool success, const CFileItem* resultItem)
{
  CScopedLock lock(Handles().lock);
  CPluginDirectory* directory = DirectoryFromHandle(handle);
  if (directory == nullptr)
    return;
  directory->m_success = success;
  if (resultItem != nullptr)
    *directory->m_fileResult = *resultItem;
  directory->m_fetchComplete.Set();
}

} // namespace XFILE
