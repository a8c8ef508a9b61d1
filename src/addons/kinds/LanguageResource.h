#pragma once

#include "addons/kinds/Resource.h"
#include "core/LocaleName.h"

#include <set>
#include <string>

namespace ADDON
{

// The texts and regional data of one interface language: its locale, the
// charsets, the preferred disc languages and the words sorting skips.
class CLanguageResource : public CResource
{
public:
  explicit CLanguageResource(const CPluginExtension* ext);
  explicit CLanguageResource(const AddonProps& props);
  // Keeps the locale and the unicode-font flag only.
  CLanguageResource(const CLanguageResource& other);

  AddonPtr Clone() const override;
  // "locale.language" names it, ignoring case.
  bool IsInUse() const override;
  // Switches the interface to it: again when in use, after asking when not
  // (never for an update or a modal install).
  void OnPostInstall(bool update, bool modal) override;

  bool IsAllowed(const std::string& file) const override;

  const CLocaleName& GetLocale() const { return m_locale; }
  const std::string& GetGuiCharset() const { return m_guiCharset; }
  bool ForceUnicodeFont() const { return m_unicodeFont; }
  const std::string& GetSubtitleCharset() const { return m_subtitleCharset; }
  const std::string& GetDvdMenuLanguage() const { return m_dvdMenuLanguage; }
  const std::string& GetDvdAudioLanguage() const { return m_dvdAudioLanguage; }
  const std::string& GetDvdSubtitleLanguage() const { return m_dvdSubtitleLanguage; }
  const std::set<std::string>& GetSortTokens() const { return m_sortTokens; }

  // "de_DE" -> "resource.language.de_de"; "" for "".
  static std::string LanguageAddonIdFromLocale(const std::string& locale);
  // The name of the enabled language add-on of that locale.
  static bool LanguageNameFromLocale(const std::string& locale, std::string& name);
  // The first of addons (all enabled language add-ons when empty) whose id,
  // locale or name is the language.
  static bool FindLanguageAddonByName(const std::string& legacyLanguage, std::string& addonId,
                                      const VECADDONS& languageAddons = VECADDONS());

private:
  CLocaleName m_locale;
  std::string m_guiCharset;
  bool m_unicodeFont = false;
  std::string m_subtitleCharset;
  std::string m_dvdMenuLanguage;
  std::string m_dvdAudioLanguage;
  std::string m_dvdSubtitleLanguage;
  std::set<std::string> m_sortTokens;
};

} // namespace ADDON
