/*
 * Turns one texture element of the skin into a texture description. An absent attribute leaves its
 * field as it was, so a caller can preset defaults; the diffuse colour and the file name are the
 * exceptions and are set anew on each successful read.
 */
#include "gui/TextureInfo.h"

#include "core/TextUtils.h"

#include <cstdlib>
#include <tinyxml.h>
#include <vector>

namespace
{

bool IsTrue(const char* attribute)
{
  return attribute != nullptr && TextUtils::EqualsNoCase(attribute, "true");
}

// One number sets all four sides, four set left, top, right and bottom; any
// other count leaves the border as it was.
void ParseBorder(const std::string& text, CRect& border)
{
  const std::vector<std::string> parts = TextUtils::Split(text, ',');
  if (parts.size() == 1)
  {
    // Text that is no number reads as 0, so a malformed side becomes 0 instead of an error.
    const float side = static_cast<float>(std::atof(parts[0].c_str()));
    border = CRect(side, side, side, side);
  }
  else if (parts.size() == 4)
    border = CRect(static_cast<float>(std::atof(parts[0].c_str())),
                   static_cast<float>(std::atof(parts[1].c_str())),
                   static_cast<float>(std::atof(parts[2].c_str())),
                   static_cast<float>(std::atof(parts[3].c_str())));
}

} // namespace

bool CTextureInfo::Read(const TiXmlElement* element)
{
  if (element == nullptr)
    return false;

  if (const char* border = element->Attribute("border"))
    ParseBorder(border, this->border);

  const bool flipX = IsTrue(element->Attribute("flipx"));
  const bool flipY = IsTrue(element->Attribute("flipy"));
  // With neither flip set to "true" the orientation keeps its earlier value.
  if (flipX && flipY)
    orientation = 2;
  else if (flipX)
    orientation = 1;
  else if (flipY)
    orientation = 3;

  if (const char* diffuseName = element->Attribute("diffuse"))
    diffuse = diffuseName;
  const char* colour = element->Attribute("colordiffuse");
  diffuseColor.Parse(colour != nullptr ? colour : "", 0);
  // A value that merely begins with "true" counts as well.
  if (const char* background = element->Attribute("background"))
    useLarge = TextUtils::StartsWithNoCase(background, "true");

  const TiXmlNode* text = element->FirstChild();
  // The name is taken from the first child only, and only if that is text.
  filename = text != nullptr && text->Type() == TiXmlNode::TINYXML_TEXT ? text->ValueStr() : "";
  if (filename == "-")
    filename.clear();
  return true;
}
