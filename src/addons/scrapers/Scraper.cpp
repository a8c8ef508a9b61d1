/*
 * Builds scraper add-ons, keeps the settings of a media path with them and loads the XML documents
 * their parser runs on. Objects come from a descriptor extension, from bare properties or through
 * FromAddon and FromRecord, which hand out clones so that a caller's settings never touch the
 * manager's object. The content a scraper serves follows from its add-on type, and the tables at
 * the top translate between the two and their names. Load must succeed before the parser is of
 * use; IsEmptyScraper calls it itself. ClearCache and IsInUse go by the add-on's id alone.
 */
#include "addons/scrapers/Scraper.h"

#include "addons/AddonMgr.h"
#include "addons/scrapers/ScrapersServices.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/VRINTinyXML.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/AddonServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "settings/AdvancedSettings.h"
#include "video/database/VideoDatabase.h"

#include <algorithm>
#include <map>

namespace ADDON
{

namespace
{

struct ContentMapping
{
  const char* name;
  CONTENT_TYPE type;
  // Id of the localized string; 0 would make TranslateContent fall back to the plain name.
  uint32_t pretty;
};

// Order matters where a type has two rows. "albums" and "music" both read as CONTENT_ALBUMS, but
// the first match wins the other way, so CONTENT_ALBUMS is always written as "albums".
constexpr ContentMapping Content[] = {
    {"unknown", CONTENT_NONE, 231},
    {"albums", CONTENT_ALBUMS, 132},
    {"music", CONTENT_ALBUMS, 132},
    {"artists", CONTENT_ARTISTS, 133},
    {"movies", CONTENT_MOVIES, 20342},
    {"tvshows", CONTENT_TVSHOWS, 20343},
    {"musicvideos", CONTENT_MUSICVIDEOS, 20389},
};

CONTENT_TYPE ContentOfType(TYPE type)
{
  switch (type)
  {
    case ADDON_SCRAPER_ALBUMS:
      return CONTENT_ALBUMS;
    case ADDON_SCRAPER_ARTISTS:
      return CONTENT_ARTISTS;
    case ADDON_SCRAPER_MOVIES:
      return CONTENT_MOVIES;
    case ADDON_SCRAPER_MUSICVIDEOS:
      return CONTENT_MUSICVIDEOS;
    case ADDON_SCRAPER_TVSHOWS:
      return CONTENT_TVSHOWS;
    default:
      return CONTENT_NONE;
  }
}

// A scraper library is not a scraper here: its type falls to the default above and gives
// CONTENT_NONE.
bool IsScraperType(TYPE type)
{
  return ContentOfType(type) != CONTENT_NONE;
}

// The id names a folder under the cache: one plain name, as the indexer
// accepts ids.
bool IsPlainFolderName(const std::string& name)
{
  // ClearCache deletes files in the folder of this name, so "..", for one, would lead it out of
  // the scrapers folder. The explicit length 3 keeps the NUL character in the search set; a plain
  // literal would end before it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

} // namespace

std::string TranslateContent(const CONTENT_TYPE& content, bool pretty)
{
  for (const ContentMapping& map : Content)
  {
    if (map.type != content)
      continue;
    if (pretty && map.pretty != 0)
      return GetServices<LocalizedStringServices>()->getLocalizedString(map.pretty);
    return map.name;
  }
  return "";
}

// The match is exact, including case. An unlisted name gives the same CONTENT_NONE as "unknown",
// so callers can't tell the two apart.
CONTENT_TYPE TranslateContent(const std::string& string)
{
  for (const ContentMapping& map : Content)
  {
    if (string == map.name)
      return map.type;
  }
  return CONTENT_NONE;
}

TYPE ScraperTypeFromContent(const CONTENT_TYPE& content)
{
  switch (content)
  {
    case CONTENT_ALBUMS:
      return ADDON_SCRAPER_ALBUMS;
    case CONTENT_ARTISTS:
      return ADDON_SCRAPER_ARTISTS;
    case CONTENT_MOVIES:
      return ADDON_SCRAPER_MOVIES;
    case CONTENT_MUSICVIDEOS:
      return ADDON_SCRAPER_MUSICVIDEOS;
    case CONTENT_TVSHOWS:
      return ADDON_SCRAPER_TVSHOWS;
    default:
      return ADDON_UNKNOWN;
  }
}

CScraper::CScraper(const AddonProps& props) : CAddon(props) {}

CScraper::CScraper(const CPluginExtension* ext) : CAddon(ext)
{
  if (ext != nullptr)
  {
    const CAddonMgr& manager = CAddonMgr::GetInstance();
    m_language = manager.GetExtValue(&ext->configuration, "@language");
    // Only the exact text "true" turns this on; a missing attribute or "True" leaves it off.
    m_requiressettings = manager.GetExtValue(&ext->configuration, "@requiressettings") == "true";
    const std::string persistence = manager.GetExtValue(&ext->configuration, "@cachepersistence");
    if (!persistence.empty())
      m_persistence.SetFromTimeString(persistence);
    // The base reads a library attribute for few types; a scraper's document
    // is its library.
    if (m_strLibName.empty())
    {
      m_strLibName = manager.GetExtValue(&ext->configuration, "@library");
      Props().libname = m_strLibName;
    }
  }
  // Outside the null check, so an object built without an extension gets its content from its type
  // too.
  m_pathContent = ContentOfType(Type());
}

// The parser and the loaded flag are not in this list, so a copy does not take over the documents
// already read. A new member has to be added here, or clones lose it.
CScraper::CScraper(const CScraper& other)
    : CAddon(other), m_enabled(other.m_enabled), m_language(other.m_language),
      m_requiressettings(other.m_requiressettings), m_persistence(other.m_persistence),
      m_pathContent(other.m_pathContent)
{}

CScraper::~CScraper() = default;

namespace
{

// A clone of the manager's object of the id, enabled or not.
ScraperPtr InstalledScraper(const std::string& id)
{
  AddonPtr addon;
  CAddonMgr::GetInstance().GetAddon(id, addon, ADDON_UNKNOWN, false);
  const auto installed = std::dynamic_pointer_cast<CScraper>(addon);
  if (installed == nullptr || !IsScraperType(installed->Type()))
    return nullptr;
  // The clone lets callers change path settings and the enabled flag without altering the object
  // the manager shares out.
  return std::dynamic_pointer_cast<CScraper>(installed->Clone());
}

} // namespace

ScraperPtr CScraper::FromAddon(const std::string& id)
{
  if (id.empty())
    return nullptr;
  const auto addons = GetServices<AddonServices>();
  // The first lookup finds enabled add-ons only. If it comes back empty, the second tells a
  // disabled add-on from an unknown one, which is how the enabled flag is worked out.
  AddonRecordPtr record = addons->getAddon(id, 0, true);
  const bool enabled = record != nullptr;
  if (record == nullptr)
    record = addons->getAddon(id, 0, false);
  // A record of another type ends the search with null; the manager is asked only when there is no
  // record at all.
  if (record != nullptr)
    return IsScraperType(static_cast<TYPE>(record->type)) ? FromRecord(*record, enabled) : nullptr;
  // Before the application answers for the installed add-ons: the manager.
  ScraperPtr scraper = InstalledScraper(id);
  if (scraper != nullptr)
    scraper->m_enabled = !CAddonMgr::GetInstance().IsAddonDisabled(id);
  return scraper;
}

ScraperPtr CScraper::FromRecord(const AddonRecord& record, bool enabled)
{
  ScraperPtr scraper = InstalledScraper(record.id);
  if (scraper == nullptr)
  {
    // A record the manager does not know (a listing of another source):
    // what the record says, without the descriptor's options.
    AddonProps props(record.id, static_cast<TYPE>(record.type), record.version, "1.0.0");
    props.name = record.name;
    props.path = record.path;
    props.icon = record.icon;
    props.fanart = record.fanart;
    // Only the file name is kept, as the folder is already in props.path: "/x/movies.xml" becomes
    // "movies.xml".
    if (!record.libPath.empty())
      props.libname = PathUtils::GetFileName(record.libPath);
    scraper = std::make_shared<CScraper>(props);
    // The constructor from properties leaves the content unset, unlike the one from an extension.
    scraper->m_pathContent = ContentOfType(scraper->Type());
  }
  scraper->m_enabled = enabled;
  return scraper;
}

AddonPtr CScraper::Clone() const
{
  return std::make_shared<CScraper>(*this);
}

bool CScraper::Supports(const CONTENT_TYPE& content) const
{
  // Values outside the enum's scraper range, such as a number cast from storage, become
  // CONTENT_NONE and so match no scraper. This relies on CONTENT_MOVIES being the lowest content
  // and CONTENT_NONE lying above the others.
  const CONTENT_TYPE known = content >= CONTENT_MOVIES && content < CONTENT_NONE ? content
                                                                                 : CONTENT_NONE;
  const TYPE type = ScraperTypeFromContent(known);
  return type != ADDON_UNKNOWN && Type() == type;
}

bool CScraper::SetPathSettings(CONTENT_TYPE content, const std::string& xml)
{
  // Set before anything can fail, so the content changes even when false is returned. Empty XML is
  // a success and leaves the settings as LoadSettings gave them.
  m_pathContent = content;
  if (!LoadSettings(false))
    return false;
  if (xml.empty())
    return true;
  CVRINTinyXML doc;
  doc.Parse(xml);
  m_userSettingsLoaded = SettingsFromXML(doc);
  return m_userSettingsLoaded;
}

std::string CScraper::GetPathSettings()
{
  if (!LoadSettings(false))
    return "";
  // The values of every defined setting, in id order. Built here rather
  // than by the base's writer, which also replaces the user's file.
  std::map<std::string, std::string> values;
  const TiXmlElement* definitions = GetSettingsXML();
  if (definitions == nullptr)
    return "";
  // The map keeps one value per id, so an id defined in two categories is written once, and equal
  // settings give equal text.
  const auto collect = [&](const TiXmlElement* parent) {
    for (const TiXmlElement* setting = parent->FirstChildElement("setting"); setting != nullptr;
         setting = setting->NextSiblingElement("setting"))
    {
      const char* id = setting->Attribute("id");
      if (id != nullptr && *id != '\0')
        values[id] = GetSetting(id);
    }
  };
  const TiXmlElement* category = definitions->FirstChildElement("category");
  // Definitions without categories hold their settings directly under the root. Once there is a
  // category, settings beside it are not collected.
  if (category == nullptr)
    collect(definitions);
  for (; category != nullptr; category = category->NextSiblingElement("category"))
    collect(category);

  TiXmlElement root("settings");
  for (const auto& [id, value] : values)
  {
    TiXmlElement setting("setting");
    setting.SetAttribute("id", id);
    setting.SetAttribute("value", value);
    root.InsertEndChild(setting);
  }
  TiXmlPrinter printer;
  // Leaves out line breaks and indentation, so the result is one compact string that
  // SetPathSettings can take back.
  printer.SetStreamPrinting();
  root.Accept(&printer);
  return printer.Str();
}

void CScraper::ClearCache()
{
  std::string folder = PathUtils::AddFileToFolder(CAdvancedSettings::GetInstance().cachePath,
                                                  "scrapers");
  if (!XFILE::CDirectory::Exists(folder))
    XFILE::CDirectory::Create(folder);
  if (!IsPlainFolderName(ID()))
    return;
  folder = PathUtils::AddFileToFolder(folder, ID());
  PathUtils::AddSlashAtEnd(folder);
  if (!XFILE::CDirectory::Exists(folder))
  {
    XFILE::CDirectory::Create(folder);
    // A folder just created has nothing to expire.
    return;
  }
  CFileItemList items;
  XFILE::CDirectory::GetDirectory(folder, items, "");
  const CDateTime now = CDateTime::GetCurrentDateTime();
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items[i];
    if (item == nullptr || item->m_bIsFolder)
      continue;
    // With a persistence of one hour, a file dated 10:00 stays at 10:59 and goes at 11:00.
    // Subfolders were passed over above, whatever their age.
    if (item->m_dateTime + m_persistence <= now)
      XFILE::CFile::Delete(item->GetPath());
  }
}

bool CScraper::Load()
{
  // Only success is remembered; after a failure the next call reads everything again.
  if (m_fLoaded)
    return true;

  bool result = m_parser.Load(LibPath());
  if (result)
  {
    for (const auto& [id, requirement] : GetDeps())
    {
      // This dependency is skipped before any lookup, so its absence never fails the load.
      if (id == "vrin.metadata")
        continue;
      AddonPtr dependency;
      if (CAddonMgr::GetInstance().GetAddon(id, dependency, ADDON_UNKNOWN, true))
      {
        // Only libraries add to the parser. Other installed dependencies count as met and
        // contribute nothing.
        if (dependency->Type() != ADDON_SCRAPER_LIBRARY)
          continue;
        CVRINTinyXML doc;
        if (doc.LoadFile(dependency->LibPath()))
          m_parser.AppendDocument(&doc);
        continue;
      }
      // The second part of the requirement marks it optional: a missing optional add-on is
      // ignored, a missing required one fails the whole load.
      if (!requirement.second)
      {
        result = false;
        break;
      }
    }
  }

  if (!result)
    CLog::Log(LOGWARNING, "failed to load scraper XML from %s", LibPath().c_str());
  m_fLoaded = result;
  return result;
}

bool CScraper::IsEmptyScraper()
{
  // Throwing keeps a scraper that could not be loaded apart from one that loaded and does nothing.
  if (!Load())
    throw CScraperError();
  return m_parser.IsNoOp();
}

bool CScraper::IsInUse() const
{
  // Album and artist scrapers are looked up by the music side, everything else in the video
  // database. False can also mean that the video database did not open.
  if (Supports(CONTENT_ALBUMS) || Supports(CONTENT_ARTISTS))
    return GetServices<ScrapersServices>()->isMusicScraperInUse(ID());
  CVideoDatabase db;
  if (!db.Open())
    return false;
  return db.ScraperInUse(ID());
}

} // namespace ADDON
