#pragma once

// Skin and language add-ons made at test time, laid out as the add-on
// folders hold them.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace testsupport
{

inline void WriteAddonFile(const std::filesystem::path& path, const std::string& content)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A skin with one 1280x720 folder "720p" holding Home.xml and the files
// given (names relative to the skin's folder, such as "720p/custom1.xml").
inline std::filesystem::path WriteSkin(const std::filesystem::path& addons, const std::string& id,
                                       const std::map<std::string, std::string>& files = {},
                                       bool withHome = true)
{
  const std::filesystem::path skin = addons / id;
  WriteAddonFile(skin / "addon.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<addon id=\"" +
                     id + "\" version=\"1.2.3\" name=\"Skin " + id +
                     "\">\n"
                     "  <extension point=\"vrin.gui.skin\" effectslowdown=\"1.0\">\n"
                     "    <res width=\"1280\" height=\"720\" aspect=\"16:9\" default=\"true\" "
                     "folder=\"720p\"/>\n"
                     "  </extension>\n"
                     "</addon>\n");
  if (withHome)
    WriteAddonFile(skin / "720p/Home.xml",
                   "<window><defaultcontrol>2</defaultcontrol><controls>"
                   "<control type=\"button\" id=\"2\"/><control type=\"button\" id=\"3\"/>"
                   "</controls></window>");
  for (const auto& [name, content] : files)
    WriteAddonFile(skin / name, content);
  return skin;
}

// A language with langinfo.xml and strings.po holding the given texts.
inline std::filesystem::path WriteLanguage(const std::filesystem::path& addons,
                                           const std::string& id, const std::string& locale,
                                           const std::map<uint32_t, std::string>& strings)
{
  const std::filesystem::path language = addons / id;
  WriteAddonFile(language / "addon.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<addon id=\"" +
                     id + "\" version=\"1.0.0\" name=\"Language " + locale +
                     "\">\n"
                     "  <extension point=\"mivo.resource.language\" locale=\"" +
                     locale +
                     "\">\n"
                     "    <charsets><gui unicodefont=\"true\">CP1252</gui></charsets>\n"
                     "  </extension>\n"
                     "</addon>\n");
  WriteAddonFile(language / "resources/langinfo.xml",
                 "<language locale=\"" + locale.substr(0, 2) +
                     "\"><regions><region name=\"Here\" locale=\"GB\"/></regions></language>");
  std::string po = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  for (const auto& [number, text] : strings)
    po += "\nmsgctxt \"#" + std::to_string(number) + "\"\nmsgid \"" + text + "\"\nmsgstr \"\"\n";
  WriteAddonFile(language / "resources/strings.po", po);
  return language;
}

} // namespace testsupport
