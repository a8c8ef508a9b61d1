#pragma once

#include <cstdint>
#include <map>
#include <string>

class TiXmlDocument;

// The named colours of the interface: the program's own colours file, the
// skin's defaults and the chosen theme, later files winning colour by colour.
// Colours are 0xAARRGGBB; six digits give alpha 0. Filled and read on the
// GUI thread; no lock of its own.
class CGUIColorManager
{
public:
  CGUIColorManager();
  virtual ~CGUIColorManager();
  CGUIColorManager(const CGUIColorManager&) = delete;
  CGUIColorManager& operator=(const CGUIColorManager&) = delete;

  static CGUIColorManager& GetInstance();

  // The theme is the value of "lookandfeel.skincolors"; "SKINDEFAULT" (any
  // case) stops after the skin's defaults, and a theme that is more than a
  // file name is refused.
  void Load(const std::string& theme);
  // False when the root is not "colors"; nothing of the file is taken then.
  bool LoadColorFile(const TiXmlDocument& document);
  // A colour name (exact case) or hexadecimal ARGB, after leading '=' and
  // blanks; 0 when it is neither.
  std::uint32_t GetColor(const std::string& color) const;
  void Clear();

private:
  std::map<std::string, std::uint32_t> m_colors;
};
