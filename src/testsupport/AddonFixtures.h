#pragma once

// Skin and language add-ons made at test time, laid out as the add-on
// folders hold them.

#include "addons/AddonMgr.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace testsupport
{

// A PNG of one colour, stored without compression: skins' textures made
// without an image tool.
inline std::string SolidPng(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
  const auto crc = [](const std::string& bytes) {
    uint32_t value = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes)
    {
      value ^= byte;
      for (int bit = 0; bit < 8; ++bit)
        value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
    }
    return ~value;
  };
  const auto be32 = [](uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
      out[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    return out;
  };
  const auto chunk = [&](const std::string& type, const std::string& data) {
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc(type + data));
  };
  std::string raw;
  for (int y = 0; y < height; ++y)
  {
    raw += '\0';
    for (int x = 0; x < width; ++x)
      raw += {static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue)};
  }
  std::string zlib = "\x78\x01";
  uint32_t a = 1;
  uint32_t b = 0;
  for (const unsigned char byte : raw)
  {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535)
  {
    const size_t length = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + length >= raw.size();
    zlib += static_cast<char>(last ? 1 : 0);
    zlib += {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8),
             static_cast<char>(~length & 0xFF), static_cast<char>((~length >> 8) & 0xFF)};
    zlib += raw.substr(at, length);
    if (last)
      break;
  }
  zlib += be32((b << 16) | a);
  const std::string header = be32(static_cast<uint32_t>(width)) +
                             be32(static_cast<uint32_t>(height)) + std::string("\x08\x02\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) +
         chunk("IEND", "");
}

// The metadata every add-on carries; without it an add-on runs on no
// platform and none is made of it.
inline std::string MetadataExtension()
{
  return "  <extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>\n";
}

// The add-on manager of the test's process, when initialised, rescans its
// folders as the installer does after it wrote an add-on.
inline void RescanAddons()
{
  ADDON::CAddonMgr::GetInstance().FindAddons();
}

inline void WriteAddonFile(const std::filesystem::path& path, const std::string& content)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  RescanAddons();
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
                     "  </extension>\n" +
                     MetadataExtension() + "</addon>\n");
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
                     "  </extension>\n" +
                     MetadataExtension() + "</addon>\n");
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
