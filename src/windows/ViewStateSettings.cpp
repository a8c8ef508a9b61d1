/*
 * Holds a fixed set of named view states together with the setting level and the event log filter,
 * and moves them between memory and the XML settings tree. The constructor fills the set with
 * defaults, Load overwrites the entries it finds in the tree, and Save writes them all back in the
 * form Load recognises as current. Loading, saving and the accessors take m_critical, so they can
 * be called from different threads. The single instance is built on first use, and a separate
 * atomic pointer tells whether it exists at the moment.
 */
#include "windows/ViewStateSettings.h"

#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "items/SortUtils.h"
#include "settings/Settings.h"
#include "windows/ViewState.h"

#include <atomic>

namespace
{

// These values pack the view type into the high 16 bits and the control id into the low 16:
// 0x10000 is type 1 with id 0, 0xb0000 type 11 with id 0, and 0xb003c type 11 with id 60. The
// first and the last are the range Load passes for a stored view mode.
constexpr int ViewModeList = 0x10000;
constexpr int ViewModeAuto = 0xb0000;
constexpr int ViewModeMaximum = 0xb003c;

// Set at the end of the constructor and cleared by the destructor.
std::atomic<CViewStateSettings*> g_created{nullptr};

const TiXmlElement* FirstElementNamed(const TiXmlNode* parent, const std::string& name)
{
  return parent->FirstChildElement(name.c_str());
}

} // namespace

// The local static is built on the first call, and the language makes that first call safe against
// concurrent ones.
CViewStateSettings& CViewStateSettings::GetInstance()
{
  static CViewStateSettings instance;
  return instance;
}

// Never builds the instance, so the answer is null before the first GetInstance and again after
// destruction; callers must check it.
CViewStateSettings* CViewStateSettings::Created()
{
  return g_created.load();
}

void CViewStateSettings::AddToComponents(SettingsComponents& components)
{
  // Asking for the address also creates the instance if nobody has yet.
  components.viewStateSettings = &GetInstance();
}

// The names double as XML element names in Load and Save, so each must be a valid tag, and
// renaming one cuts it off from what was saved under the old name.
CViewStateSettings::CViewStateSettings()
{
  AddViewState("musicnavartists", ViewModeList, SortByLabel);
  AddViewState("musicnavalbums", ViewModeList, SortByLabel);
  AddViewState("musicnavsongs", ViewModeList, SortByLabel);
  AddViewState("musiclastfm", ViewModeList, SortByLabel);
  AddViewState("videonavactors", ViewModeList, SortByLabel);
  AddViewState("videonavyears", ViewModeList, SortByLabel);
  AddViewState("videonavgenres", ViewModeList, SortByLabel);
  AddViewState("videonavtitles", ViewModeList, SortByLabel);
  AddViewState("videonavepisodes", ViewModeAuto, SortByEpisode);
  AddViewState("videonavtvshows", ViewModeList, SortByLabel);
  AddViewState("videonavseasons", ViewModeList, SortByLabel);
  AddViewState("videonavmusicvideos", ViewModeList, SortByLabel);
  AddViewState("programs", ViewModeAuto, SortByLabel);
  AddViewState("pictures", ViewModeAuto, SortByLabel);
  AddViewState("videofiles", ViewModeAuto, SortByLabel);
  AddViewState("musicfiles", ViewModeAuto, SortByLabel);
  m_settingLevel = 1;
  // Stored last, so that a thread which gets the pointer from Created sees a fully filled object.
  g_created.store(this);
}

CViewStateSettings::~CViewStateSettings()
{
  g_created.store(nullptr);
}

// The first entry under a name wins; an empty or repeated name is ignored. No lock is taken, as
// the constructor calls this before the instance is published.
void CViewStateSettings::AddViewState(const std::string& name, int viewMode, int sortMethod)
{
  if (name.empty() || m_viewStates.count(name) != 0)
    return;
  m_viewStates.emplace(name, std::make_unique<CViewState>(viewMode, static_cast<SortBy>(sortMethod),
                                                          SortOrderAscending));
}

// Fails only for a null node; missing sections and entries are accepted.
bool CViewStateSettings::Load(const TiXmlNode* settings)
{
  if (settings == nullptr)
    return false;

  CScopedLock lock(m_critical);
  const TiXmlNode* viewStates = settings->FirstChild("viewstates");
  if (viewStates == nullptr)
  {
    // A file from before the section existed is still a good file: failing
    // here would make the settings replace all of it with defaults.
    CLog::Log(LOGWARNING, "CViewStateSettings: no <viewstates> tag found");
    return true;
  }

  // Walks the known names rather than the file, so unknown elements are ignored and a state
  // without an element keeps its present values.
  for (auto& [name, state] : m_viewStates)
  {
    const TiXmlElement* entry = FirstElementNamed(viewStates, name);
    if (entry == nullptr)
      continue;

    XmlHelpers::GetInt(entry, "viewmode", state->m_viewMode, ViewModeList, ViewModeMaximum);

    int value = 0;
    // The presence of this tag tells the two formats apart. With it, sortmethod is a SortBy
    // number; without it, sortmethod is an older ViewSortMethod number, which has to be converted
    // because the same number can mean another sort.
    if (entry->FirstChild("sortattributes") != nullptr)
    {
      if (XmlHelpers::GetInt(entry, "sortmethod", value, SortByNone, SortByRandom))
        state->m_sortDescription.sortBy = static_cast<SortBy>(value);
      if (XmlHelpers::GetInt(entry, "sortattributes", value, SortAttributeNone,
                             SortAttributeIgnoreFolders))
        state->m_sortDescription.sortAttributes = static_cast<SortAttribute>(value);
    }
    else if (XmlHelpers::GetInt(entry, "sortmethod", value, SORT_METHOD_NONE, 44))
    {
      state->m_sortDescription = SortUtils::FromViewSortMethod(static_cast<ViewSortMethod>(value));
    }

    // Has to follow the conversion above, which replaces the whole description, sort order
    // included.
    if (XmlHelpers::GetInt(entry, "sortorder", value, SortOrderNone, SortOrderDescending))
      state->m_sortDescription.sortOrder = static_cast<SortOrder>(value);
  }

  if (const TiXmlNode* general = settings->FirstChild("general"))
  {
    // A missing level falls back to 1, the constructor's default. If the whole general section is
    // missing, the level stays as it is.
    if (!XmlHelpers::GetInt(general, "settinglevel", m_settingLevel, 0, 3))
      m_settingLevel = 1;
    if (const TiXmlNode* eventLog = general->FirstChild("eventlog"))
    {
      if (!XmlHelpers::GetInt(eventLog, "level", m_eventLevel, 0, 3))
        m_eventLevel = 0;
      if (!XmlHelpers::GetBoolean(eventLog, "showhigherlevels", m_eventShowHigherLevels))
        m_eventShowHigherLevels = true;
    }
  }
  return true;
}

// Expects a tree that has no viewstates section yet, because one is appended without looking. The
// general and eventlog elements are reused when present, since they may already hold other values.
// After a false answer the tree may be partly filled.
bool CViewStateSettings::Save(TiXmlNode* settings) const
{
  if (settings == nullptr)
    return false;

  CScopedLock lock(m_critical);
  TiXmlNode* viewStates = settings->InsertEndChild(TiXmlElement("viewstates"));
  if (viewStates == nullptr)
  {
    CLog::Log(LOGWARNING, "CViewStateSettings: could not create <viewstates> tag");
    return false;
  }

  for (const auto& [name, state] : m_viewStates)
  {
    // InsertEndChild stores a copy of the temporary element and returns that copy, which is the
    // node to fill.
    TiXmlNode* entry = viewStates->InsertEndChild(TiXmlElement(name.c_str()));
    if (entry == nullptr)
      continue;
    const SortDescription& sorting = state->m_sortDescription;
    XmlHelpers::SetString(entry, "viewmode", std::to_string(state->m_viewMode));
    XmlHelpers::SetString(entry, "sortmethod", std::to_string(static_cast<int>(sorting.sortBy)));
    XmlHelpers::SetString(entry, "sortorder", std::to_string(static_cast<int>(sorting.sortOrder)));
    // Written even when no attribute is set, because Load takes a missing tag as the sign of the
    // older format.
    XmlHelpers::SetString(entry, "sortattributes",
                          std::to_string(static_cast<int>(sorting.sortAttributes)));
  }

  TiXmlNode* general = settings->FirstChild("general");
  if (general == nullptr)
    general = settings->InsertEndChild(TiXmlElement("general"));
  if (general == nullptr)
    return false;
  XmlHelpers::SetString(general, "settinglevel", std::to_string(m_settingLevel));

  TiXmlNode* eventLog = general->FirstChild("eventlog");
  if (eventLog == nullptr)
    eventLog = general->InsertEndChild(TiXmlElement("eventlog"));
  if (eventLog == nullptr)
    return false;
  XmlHelpers::SetString(eventLog, "level", std::to_string(m_eventLevel));
  XmlHelpers::SetBoolean(eventLog, "showhigherlevels", m_eventShowHigherLevels);
  return true;
}

// Resets the setting level alone; view states and event log values are kept.
void CViewStateSettings::Clear()
{
  CScopedLock lock(m_critical);
  m_settingLevel = 1;
}

// The map keeps ownership, and null means an unknown name. Nothing here removes entries, so the
// pointer lasts as long as the instance; the lock covers the lookup, not later use of the state.
CViewState* CViewStateSettings::Get(const std::string& name)
{
  CScopedLock lock(m_critical);
  const auto found = m_viewStates.find(name);
  return found != m_viewStates.end() ? found->second.get() : nullptr;
}

const CViewState* CViewStateSettings::Get(const std::string& name) const
{
  CScopedLock lock(m_critical);
  const auto found = m_viewStates.find(name);
  return found != m_viewStates.end() ? found->second.get() : nullptr;
}

int CViewStateSettings::GetSettingLevel() const
{
  CScopedLock lock(m_critical);
  return m_settingLevel;
}

void CViewStateSettings::SetSettingLevel(int level)
{
  CScopedLock lock(m_critical);
  // Clamped to 0..3, the range Load passes: -2 becomes 0 and 7 becomes 3.
  m_settingLevel = level < 0 ? 0 : (level > 3 ? 3 : level);
}

int CViewStateSettings::GetEventLevel() const
{
  CScopedLock lock(m_critical);
  return m_eventLevel;
}

void CViewStateSettings::SetEventLevel(int level)
{
  CScopedLock lock(m_critical);
  // Clamped in the same way as the setting level, so Save writes a number within the range Load
  // passes.
  m_eventLevel = level < 0 ? 0 : (level > 3 ? 3 : level);
}

bool CViewStateSettings::ShowHigherEventLevels() const
{
  CScopedLock lock(m_critical);
  return m_eventShowHigherLevels;
}

void CViewStateSettings::SetShowHigherEventLevels(bool show)
{
  CScopedLock lock(m_critical);
  m_eventShowHigherLevels = show;
}
