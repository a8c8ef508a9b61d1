/*
 * Reads a language add-on's locale, character sets, disc languages and sort tokens from its
 * descriptor, and makes the language current after an install when that is wanted. The interface
 * language setting holds an add-on id, so being in use means that the setting names this add-on.
 * The static lookups translate between locales, older language names and add-on ids by asking the
 * add-on manager.
 */
#include "addons/kinds/LanguageResource.h"

#include "addons/AddonMgr.h"
#include "addons/kinds/ResourceServices.h"
#include "application/lib/DialogHelper.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "settings/Settings.h"

#include <memory>
#include <vector>

namespace ADDON
{

namespace
{

// Gives the first child of that name, or null when there is none, so callers can test for an
// optional section.
const CPluginConfigElement* Child(const CPluginConfigElement* parent, const char* name)
{
  std::vector<const CPluginConfigElement*> children;
  CAddonMgr::GetInstance().GetExtElements(parent, name, children);
  return children.empty() ? nullptr : children.front();
}

std::string Value(const CPluginConfigElement* parent, const char* path)
{
  return CAddonMgr::GetInstance().GetExtValue(parent, path);
}

} // namespace

CLanguageResource::CLanguageResource(const CPluginExtension* ext) : CResource(ext)
{
  if (ext == nullptr)
    return;
  const CPluginConfigElement* extension = &ext->configuration;
  m_locale = CLocaleName::FromText(Value(extension, "@locale"));

  if (const CPluginConfigElement* charsets = Child(extension, "charsets"))
  {
    m_guiCharset = Value(charsets, "gui");
    m_unicodeFont = Value(Child(charsets, "gui"), "@unicodefont") == "true";
    m_subtitleCharset = Value(charsets, "subtitle");
  }
  if (const CPluginConfigElement* dvd = Child(extension, "dvd"))
  {
    m_dvdMenuLanguage = Value(dvd, "menu");
    m_dvdAudioLanguage = Value(dvd, "audio");
    m_dvdSubtitleLanguage = Value(dvd, "subtitle");
  }
  // Runs outside the "dvd" block so that it also covers a descriptor without that section. The
  // loop goes over pointers because it fills the members themselves: with the locale's language
  // German and only "audio" given, menu and subtitle become German.
  for (std::string* language : {&m_dvdMenuLanguage, &m_dvdAudioLanguage, &m_dvdSubtitleLanguage})
  {
    if (language->empty())
      *language = m_locale.GetLanguage();
  }

  if (const CPluginConfigElement* tokens = Child(extension, "sorttokens"))
  {
    for (const CPluginConfigElement& token : tokens->children)
    {
      // Other elements and tokens without text are passed over; an empty token would otherwise
      // turn into a bare separator.
      if (token.name != "token" || !token.value || token.value->empty())
        continue;
      std::string separators = Value(&token, "@separators");
      if (separators.empty())
        separators = " ._";
      // Each separator makes its own entry: "The" with the default separators gives "The ", "The."
      // and "The_". The separator is part of the token, so "The" alone does not match the start of
      // "Theatre".
      for (const char separator : separators)
        m_sortTokens.insert(*token.value + separator);
    }
  }
}

CLanguageResource::CLanguageResource(const AddonProps& props) : CResource(props) {}

CLanguageResource::CLanguageResource(const CLanguageResource& other)
    : CResource(other), m_locale(other.m_locale), m_unicodeFont(other.m_unicodeFont)
{}

AddonPtr CLanguageResource::Clone() const
{
  return std::make_shared<CLanguageResource>(*this);
}

bool CLanguageResource::IsInUse() const
{
  return TextUtils::EqualsNoCase(CSettings::Get().GetString(CSettings::SETTING_LOCALE_LANGUAGE),
                                 ID());
}

void CLanguageResource::OnPostInstall(bool update, bool modal)
{
  // A language already in use is taken up again without asking. The question is put only after a
  // first install that is not modal; an update of an unused language, or a modal install, changes
  // nothing.
  bool switchTo = IsInUse();
  if (!switchTo && !update && !modal)
    switchTo = MIVO::MESSAGING::HELPERS::ShowYesNoDialogText(CVariant(Name()), CVariant(24132)) ==
               MIVO::MESSAGING::HELPERS::DialogResponse::YES;
  if (!switchTo)
    return;

  // A toast about the install would stay over the interface being rebuilt.
  if (CGUIWindow* toast = CGUIWindowManager::GetInstance().GetWindow(WindowDialogInfo))
    toast->Close(true, 0, true, true);
  // When the setting already names this add-on there is no new value to store, so the reload is
  // requested directly. Otherwise the setting is changed to this id.
  if (IsInUse())
    GetServices<ResourceServices>()->reloadLanguage(ID());
  else
    CSettings::Get().SetString(CSettings::SETTING_LOCALE_LANGUAGE, ID());
}

bool CLanguageResource::IsAllowed(const std::string& file) const
{
  if (!StaysInside(file))
    return false;
  // Only the resource folder itself and these three files, named without a folder, may be read;
  // case is ignored.
  return file.empty() || TextUtils::EqualsNoCase(file, "langinfo.xml") ||
         TextUtils::EqualsNoCase(file, "strings.po") ||
         TextUtils::EqualsNoCase(file, "strings.xml");
}

std::string CLanguageResource::LanguageAddonIdFromLocale(const std::string& locale)
{
  if (locale.empty())
    return "";
  // A full add-on id is accepted as well as a bare locale, so the prefix is not added twice:
  // "en_GB" becomes "resource.language.en_gb".
  std::string id = TextUtils::StartsWith(locale, "resource.language.")
                       ? locale
                       : "resource.language." + locale;
  TextUtils::ToLower(id);
  return id;
}

// On failure the name is left untouched, so callers must go by the return value.
bool CLanguageResource::LanguageNameFromLocale(const std::string& locale, std::string& name)
{
  if (locale.empty())
    return false;
  AddonPtr addon;
  if (!CAddonMgr::GetInstance().GetAddon(LanguageAddonIdFromLocale(locale), addon,
                                         ADDON_RESOURCE_LANGUAGE, true) ||
      addon == nullptr)
    return false;
  name = addon->Name();
  return true;
}

bool CLanguageResource::FindLanguageAddonByName(const std::string& legacyLanguage,
                                                std::string& addonId,
                                                const VECADDONS& languageAddons)
{
  if (legacyLanguage.empty())
    return false;
  // An empty list means that the manager is asked instead; the copy is needed because the caller's
  // list is const.
  VECADDONS candidates = languageAddons;
  if (candidates.empty() &&
      !CAddonMgr::GetInstance().GetAddons(ADDON_RESOURCE_LANGUAGE, candidates, true))
    return false;

  const CLocaleName wanted = CLocaleName::FromText(legacyLanguage);
  for (const AddonPtr& addon : candidates)
  {
    const auto language = std::dynamic_pointer_cast<CLanguageResource>(addon);
    // An add-on matches by exact id, by equal locale, or by name without regard to case. The first
    // add-on to pass any of these wins, so the order of the list decides, and an exact id further
    // down does not beat an earlier match by name. The null check covers an object of another
    // class, which can still match by id or name.
    if (addon->ID() == legacyLanguage || (language != nullptr && language->m_locale == wanted) ||
        TextUtils::EqualsNoCase(addon->Name(), legacyLanguage))
    {
      addonId = addon->ID();
      return true;
    }
  }
  return false;
}

} // namespace ADDON
