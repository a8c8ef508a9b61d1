// The program's one place of wiring: which subsystem answers each slot of
// the service tables that lower libraries call (core/ServiceStore.h). Tables
// are filled in layer order; a slot not named here keeps its empty behaviour
// until its subsystem exists. Tests install their own tables
// (testsupport/ScopedServices.h).

#include "application/ServiceWiring.h"

#include "application/LangInfo.h"
#include "core/DateTimeServices.h"
#include "core/FileAccessServices.h"
#include "filesystem/FileAccess.h"
#include "filesystem/protocols/FileItemListCacheFiles.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/StackDirectory.h"
#include "filesystem/protocols/StackDirectoryServices.h"
#include "filesystem/util/UtilServices.h"
#include "items/FileItemListServices.h"
#include "items/SortUtilsServices.h"
#include "paths/PathServices.h"
#include "settings/AdvancedSettings.h"

#include <mutex>
#include <optional>
#include <set>

namespace
{

// ---- Layer 0: core ----

void WireCore()
{
  CServiceStore<FileAccessServices>::Update([](FileAccessServices& files) {
    files.readFile = [](const std::string& path, std::string& bytes, std::string& contentCharset) {
      return XFILE::CFileAccess::ReadFile(path, bytes, contentCharset);
    };
    files.writeFile = [](const std::string& path, const std::string& bytes) {
      return XFILE::CFileAccess::WriteFile(path, bytes);
    };
  });

  // The language information answers once something has made it.
  CServiceStore<DateTimeServices>::Update([](DateTimeServices& dateTime) {
    dateTime.getDateFormat = [](bool longDate) {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      if (info == nullptr)
        return std::string();
      return longDate ? info->GetLongDateFormat() : info->GetShortDateFormat();
    };
    dateTime.getTimeFormat = [] {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      return info != nullptr ? info->GetTimeFormat() : std::string();
    };
    dateTime.getMeridiemSymbol = [](bool pm) {
      if (CLangInfo::GetCreatedInstance() == nullptr)
        return std::string();
      return CLangInfo::MeridiemSymbolToString(pm ? CLangInfo::MeridiemSymbolPM
                                                  : CLangInfo::MeridiemSymbolAM);
    };
    dateTime.getLocalizedString = [](uint32_t id) {
      if (CLangInfo::GetCreatedInstance() == nullptr)
        return std::string();
      return CLangInfo::GetLocalizedString(id);
    };
  });
}

// ---- Layer 1: paths ----

void WirePaths()
{
  CServiceStore<PathServices>::Update([](PathServices& paths) {
    paths.translatePath = [](const std::string& path) {
      return CSpecialPaths::TranslatePath(path);
    };
    paths.getFirstStackedFile = [](const std::string& path) {
      return XFILE::CStackDirectory::GetFirstStackedFile(path);
    };
    paths.getStackedFiles = [](const std::string& path, std::vector<std::string>& files) {
      return XFILE::CStackDirectory::GetPaths(path, files);
    };
    paths.getPictureExtensions = [] { return CAdvancedSettings::GetInstance().pictureExtensions; };
    paths.getMusicExtensions = [] { return CAdvancedSettings::GetInstance().GetMusicExtensions(); };
    paths.getVideoExtensions = [] { return CAdvancedSettings::GetInstance().videoExtensions; };
    paths.getSubtitleExtensions = [] {
      return CAdvancedSettings::GetInstance().subtitleExtensions;
    };
    paths.getPathSubstitutions = [] { return CAdvancedSettings::GetInstance().pathSubstitutions; };
  });
}

// ---- Layer 2: messenger, list item ----

// ---- Layer 3: items ----

void WireItems()
{
  CServiceStore<FileItemListServices>::Update([](FileItemListServices& lists) {
    lists.openCacheForRead = [](const std::string& path) {
      return XFILE::CFileItemListCacheFiles::OpenForRead(path);
    };
    lists.openCacheForWrite = [](const std::string& path) {
      return XFILE::CFileItemListCacheFiles::OpenForWrite(path);
    };
    lists.deleteCache = [](const std::string& path) {
      return XFILE::CFileItemListCacheFiles::Delete(path);
    };
  });

  // The language information answers once something has made it.
  CServiceStore<SortUtilsServices>::Update([](SortUtilsServices& sorting) {
    sorting.getSortTokens = [] {
      const CLangInfo* info = CLangInfo::GetCreatedInstance();
      return info != nullptr ? info->GetSortTokens() : std::set<std::string>();
    };
  });
}

// ---- Layer 4-6: file system, protocols, file system utilities, job services ----

// The advanced settings answer once they have been initialised; until then
// the slots answer as empty ones.
void WireFileSystem()
{
  CServiceStore<SpecialPathServices>::Update([](SpecialPathServices& special) {
    special.getLogFolder = []() -> std::optional<std::string> {
      if (!CAdvancedSettings::HasBeenInitialized())
        return std::nullopt;
      return CAdvancedSettings::GetInstance().logFolder;
    };
  });
  CServiceStore<StackDirectoryServices>::Update([](StackDirectoryServices& stacks) {
    stacks.getVideoStackRegExps = [] {
      if (!CAdvancedSettings::HasBeenInitialized())
        return XFILE::DefaultVideoStackRegExps();
      return CAdvancedSettings::GetInstance().videoStackRegExps;
    };
  });
  CServiceStore<UtilServices>::Update([](UtilServices& util) {
    util.getVideoCleanExpressions = [] {
      CUtil::VideoCleanExpressions expressions;
      if (!CAdvancedSettings::HasBeenInitialized())
        return expressions;
      const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
      expressions.dateTime = advanced.videoCleanDateTimeRegExp;
      expressions.strings = advanced.videoCleanStringRegExps;
      return expressions;
    };
  });
}

// ---- Layer 7: settings ----

// ---- Layer 8: rendering ----

// ---- Layer 9: platform ----

// ---- Layer 10: GUI engine ----

// ---- Layer 11: GUI rendering ----

// ---- Layer 12: application ----

} // namespace

void WireServices()
{
  static std::once_flag once;
  std::call_once(once, [] {
    WireCore();
    WirePaths();
    WireItems();
    WireFileSystem();
  });
}
