/*
 * Turns a language add-on's descriptor into the LanguageAddon record and maps file names to paths
 * in the add-on's folder. Find and Installed fetch descriptors from the add-on lookup and pass
 * each one through FromDescriptor, which builds a new record on every call and caches nothing.
 * GetFullPath and IsAllowed work on file names alone and do not touch that record.
 */
#include "application/LanguageResource.h"

#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/File.h"
#include "paths/PathUtils.h"

namespace ADDON
{

namespace
{

// Gives the fallback in three cases: the parent is null, the child is missing, or the child has no
// text. Callers can therefore pass an optional element without checking it first.
std::string Text(const TiXmlElement* parent, const char* name, const std::string& fallback)
{
  const TiXmlElement* child = parent != nullptr ? parent->FirstChildElement(name) : nullptr;
  if (child == nullptr || child->GetText() == nullptr)
    return fallback;
  return child->GetText();
}

} // namespace

// Never returns null. A descriptor without an extension still yields a record with id, name and
// path, and the other members at their defaults.
std::shared_ptr<const CLangInfo::LanguageAddon>
CLanguageResource::FromDescriptor(const CAddonDescriptor& descriptor)
{
  auto addon = std::make_shared<CLangInfo::LanguageAddon>();
  addon->id = descriptor.id;
  addon->name = descriptor.name;
  addon->path = descriptor.path;
  const TiXmlElement* extension = descriptor.extension.get();
  if (extension == nullptr)
    return addon;
  if (const char* locale = extension->Attribute("locale"))
    addon->locale = CLocaleName::FromText(locale);

  const TiXmlElement* charsets = extension->FirstChildElement("charsets");
  // The member's own default is the fallback, so a missing "charsets" or "gui" element leaves it
  // as it was.
  addon->guiCharset = Text(charsets, "gui", addon->guiCharset);
  if (const TiXmlElement* gui = charsets != nullptr ? charsets->FirstChildElement("gui") : nullptr)
  {
    // Once there is a "gui" element the flag is always assigned, and a missing attribute counts as
    // false. Without the element the default stays.
    const char* unicode = gui->Attribute("unicodefont");
    addon->forceUnicodeFont = unicode != nullptr && TextUtils::EqualsNoCase(unicode, "true");
  }
  addon->subtitleCharset = Text(charsets, "subtitle", addon->subtitleCharset);

  // Disc languages default to the language part of the locale.
  const std::string language = addon->locale.IsValid() ? addon->locale.GetLanguage()
                                                       : std::string("en");
  const TiXmlElement* dvd = extension->FirstChildElement("dvd");
  // Each entry falls back on its own: with language "de" and only "audio" given as "fr", menu and
  // subtitle are "de" and audio is "fr".
  addon->dvdMenuLanguage = Text(dvd, "menu", language);
  addon->dvdAudioLanguage = Text(dvd, "audio", language);
  addon->dvdSubtitleLanguage = Text(dvd, "subtitle", language);

  if (const TiXmlElement* tokens = extension->FirstChildElement("sorttokens"))
  {
    for (const TiXmlElement* token = tokens->FirstChildElement("token"); token != nullptr;
         token = token->NextSiblingElement("token"))
    {
      if (token->GetText() == nullptr)
        continue;
      const char* separators = token->Attribute("separators");
      const std::string text = token->GetText();
      // One sort token is stored per separator character: "The" without the attribute gives "The
      // ", "The." and "The_". An attribute that is present but empty adds nothing for that token.
      for (const char separator : std::string(separators != nullptr ? separators : " ._"))
        addon->sortTokens.insert(text + separator);
    }
  }
  return addon;
}

std::shared_ptr<const CLangInfo::LanguageAddon> CLanguageResource::Find(const std::string& id)
{
  const AddonDescriptorPtr descriptor = GetAddonLookup()->GetAddon(id, ADDON_RESOURCE_LANGUAGE);
  return descriptor != nullptr ? FromDescriptor(*descriptor) : nullptr;
}

std::vector<std::shared_ptr<const CLangInfo::LanguageAddon>> CLanguageResource::Installed()
{
  std::vector<std::shared_ptr<const CLangInfo::LanguageAddon>> result;
  for (const AddonDescriptorPtr& descriptor : GetAddonLookup()->GetAddons(ADDON_RESOURCE_LANGUAGE))
    result.push_back(FromDescriptor(*descriptor));
  return result;
}

std::string CLanguageResource::GetFullPath(const CAddonDescriptor& descriptor,
                                           const std::string& relativePath)
{
  // Only a whole segment ".." is refused, so "../addon.xml" gives "" while a name such as "a..b"
  // passes.
  for (const std::string& segment : TextUtils::Split(relativePath, "/"))
    if (segment == "..")
      return "";
  // The resources folder wins when a file is in both places, and its path is also the answer when
  // the file is in neither. An empty relative path gives the folder itself.
  const std::string inResources = PathUtils::AddFileToFolder(
      PathUtils::AddFileToFolder(descriptor.path, "resources"), relativePath);
  // The shipped English add-on keeps langinfo.xml beside addon.xml.
  if (!relativePath.empty() && !XFILE::CFile::Exists(inResources) &&
      XFILE::CFile::Exists(PathUtils::AddFileToFolder(descriptor.path, relativePath)))
    return PathUtils::AddFileToFolder(descriptor.path, relativePath);
  return inResources;
}

// The whole path is compared, ignoring case: "Strings.PO" is allowed, "sub/strings.po" is not.
// GetFullPath does not consult this list.
bool CLanguageResource::IsAllowed(const std::string& relativePath)
{
  return relativePath.empty() || TextUtils::EqualsNoCase(relativePath, "langinfo.xml") ||
         TextUtils::EqualsNoCase(relativePath, "strings.po") ||
         TextUtils::EqualsNoCase(relativePath, "strings.xml");
}

} // namespace ADDON
