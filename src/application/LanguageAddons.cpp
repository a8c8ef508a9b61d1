/*
 * Turns the descriptor of a language add-on into the plain record that the language information
 * works with, and finds files in the add-on's folder. Lookups by id and the list of installed
 * add-ons both get descriptors from the add-on lookup and pass them through the same conversion.
 * That conversion reads the extension's configuration tree through the add-on manager and fills
 * gaps with defaults.
 */
#include "application/LanguageAddons.h"

#include "addons/AddonMgr.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "paths/PathUtils.h"

#include <optional>

namespace ADDON
{

namespace
{

// Gives the first child of that name, or null. FromDescriptor hands such a null on as the next
// parent, so a missing section relies on the manager's lookups accepting a null parent.
const CPluginConfigElement* Child(const CPluginConfigElement* parent, const char* name)
{
  std::vector<const CPluginConfigElement*> children;
  CAddonMgr::GetInstance().GetExtElements(parent, name, children);
  return children.empty() ? nullptr : children.front();
}

// A missing value and an empty one both give the fallback, so an add-on cannot blank out a
// default.
std::string Text(const CPluginConfigElement* parent, const char* name, const std::string& fallback)
{
  const std::string text = CAddonMgr::GetInstance().GetExtValue(parent, name);
  return text.empty() ? fallback : text;
}

// An attribute given empty differs from one not given.
std::optional<std::string> Attribute(const CPluginConfigElement& element, const char* name)
{
  for (const auto& [key, value] : element.attributes)
  {
    if (key == name)
      return value;
  }
  return std::nullopt;
}

} // namespace

std::shared_ptr<const CLangInfo::LanguageAddon>
CLanguageAddons::FromDescriptor(const CAddonDescriptor& descriptor)
{
  auto addon = std::make_shared<CLangInfo::LanguageAddon>();
  addon->id = descriptor.id;
  addon->name = descriptor.name;
  addon->path = descriptor.path;
  // Without an extension the record carries only id, name and path; the rest keeps its initial
  // values.
  if (descriptor.extension == nullptr)
    return addon;
  const CAddonMgr& manager = CAddonMgr::GetInstance();
  const CPluginConfigElement* extension = &descriptor.extension->configuration;
  const std::string locale = manager.GetExtValue(extension, "@locale");
  if (!locale.empty())
    addon->locale = CLocaleName::FromText(locale);

  const CPluginConfigElement* charsets = Child(extension, "charsets");
  addon->guiCharset = Text(charsets, "gui", addon->guiCharset);
  if (const CPluginConfigElement* gui = Child(charsets, "gui"))
    addon->forceUnicodeFont = TextUtils::EqualsNoCase(manager.GetExtValue(gui, "@unicodefont"),
                                                      "true");
  addon->subtitleCharset = Text(charsets, "subtitle", addon->subtitleCharset);

  // Disc languages default to the language part of the locale.
  const std::string language = addon->locale.IsValid() ? addon->locale.GetLanguage()
                                                       : std::string("en");
  const CPluginConfigElement* dvd = Child(extension, "dvd");
  addon->dvdMenuLanguage = Text(dvd, "menu", language);
  addon->dvdAudioLanguage = Text(dvd, "audio", language);
  addon->dvdSubtitleLanguage = Text(dvd, "subtitle", language);

  std::vector<const CPluginConfigElement*> tokens;
  manager.GetExtElements(Child(extension, "sorttokens"), "token", tokens);
  for (const CPluginConfigElement* token : tokens)
  {
    if (!token->value || token->value->empty())
      continue;
    // Omitted separators give three entries, so "the" yields "the ", "the." and "the_"; separators
    // given as empty yield none, which drops the token.
    for (const char separator : Attribute(*token, "separators").value_or(" ._"))
      addon->sortTokens.insert(*token->value + separator);
  }
  return addon;
}

// Null when the lookup has no match. Each hit builds a new record, so two calls for one id return
// different pointers.
std::shared_ptr<const CLangInfo::LanguageAddon> CLanguageAddons::Find(const std::string& id)
{
  const AddonDescriptorPtr descriptor = GetAddonLookup()->GetAddon(id, ADDON_RESOURCE_LANGUAGE,
                                                                   true);
  return descriptor != nullptr ? FromDescriptor(*descriptor) : nullptr;
}

std::vector<std::shared_ptr<const CLangInfo::LanguageAddon>> CLanguageAddons::Installed()
{
  std::vector<std::shared_ptr<const CLangInfo::LanguageAddon>> result;
  for (const AddonDescriptorPtr& descriptor :
       GetAddonLookup()->GetAddons(ADDON_RESOURCE_LANGUAGE, true))
    result.push_back(FromDescriptor(*descriptor));
  return result;
}

std::string CLanguageAddons::GetFullPath(const CAddonDescriptor& descriptor,
                                         const std::string& relativePath)
{
  // Only a whole ".." segment is refused, with an empty path as the result: "a/../b" fails while
  // "a..b" passes.
  for (const std::string& segment : TextUtils::Split(relativePath, "/"))
    if (segment == "..")
      return "";
  const std::string inResources = PathUtils::AddFileToFolder(
      PathUtils::AddFileToFolder(descriptor.path, "resources"), relativePath);
  // The shipped English add-on keeps langinfo.xml beside addon.xml.
  if (!relativePath.empty() && !XFILE::CFile::Exists(inResources) &&
      XFILE::CFile::Exists(PathUtils::AddFileToFolder(descriptor.path, relativePath)))
    return PathUtils::AddFileToFolder(descriptor.path, relativePath);
  // Also reached when the file exists in neither place, so a returned path does not prove that the
  // file is there.
  return inResources;
}

} // namespace ADDON
