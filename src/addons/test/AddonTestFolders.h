#pragma once

#include "addons/AddonsServices.h"
#include "addons/DescriptorIndexer.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <filesystem>
#include <string>

namespace addonstest
{

// A descriptor read from memory, as the factory gets it.
inline ADDON::PluginInfoPtr Plugin(const std::string& text)
{
  static ADDON::CDescriptorIndexer framework;
  framework.Init();
  int status = -1;
  auto context = framework.CreateContext(status);
  return context->LoadPluginDescriptorFromMemory(text, status);
}

// The special roots in a temporary folder: home/, vrin/, vrinbin/ and
// profile/, each with its addons/ folder, and the locale of the interface.
class CAddonFolders
{
public:
  CAddonFolders() : m_folder("pemtar-addons")
  {
    static const bool wired = (testsupport::WireVfs(), true);
    (void)wired;
    for (const char* root : {"home", "vrin", "vrinbin", "profile"})
      std::filesystem::create_directories(m_folder.Path(std::string(root) + "/addons"));
    CSpecialPaths::SetHomePath(Root("home"));
    CSpecialPaths::SetVrinPath(Root("vrin"));
    CSpecialPaths::SetVrinBinPath(Root("vrinbin"));
    CSpecialPaths::SetProfilePath(Root("profile"));
    SetLocale("en_GB");
  }

  std::string Root(const std::string& root) const { return m_folder.Path(root) + "/"; }

  // Writes <root>/addons/<folder>/addon.xml.
  std::string AddAddon(const std::string& root, const std::string& folder,
                       const std::string& descriptor) const
  {
    const std::filesystem::path path = m_folder.Path(root + "/addons/" + folder);
    std::filesystem::create_directories(path);
    testsupport::WriteFile(path / "addon.xml", descriptor);
    return path.string();
  }

  void SetLocale(const std::string& locale)
  {
    m_locale.Update(
        [locale](AddonsServices& table) { table.getCurrentLocale = [locale] { return locale; }; });
  }

private:
  testsupport::CTempFolder m_folder;
  testsupport::CScopedServices<AddonsServices> m_locale;
};

// A descriptor with the given id, version and inner elements.
inline std::string Descriptor(const std::string& id, const std::string& inner,
                              const std::string& version = "1.0.0")
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"" + id + "\" version=\"" +
         version + "\" name=\"" + id + "\" provider-name=\"Tester\">" + inner + "</addon>";
}

inline const char* AllPlatforms()
{
  return "<extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>";
}

} // namespace addonstest
