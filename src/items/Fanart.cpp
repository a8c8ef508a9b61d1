/*
 * Turns the fanart XML text into a list of image entries and back again. The getters read just the
 * entries, so a new m_xml has no effect on them until Unpack has run. Pack writes full image
 * addresses and no base address, so the next Unpack takes them as they stand. Changing the primary
 * image swaps two entries and packs at once, which keeps text and list in step.
 */
#include "items/Fanart.h"

#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "paths/PathUtils.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{

constexpr const char* NoColor = "FFFFFFFF";
constexpr size_t ColorLength = 8;
constexpr unsigned int MaxColors = 3;

// Each part as two hexadecimal digits: a value outside a byte would shift
// every later colour of the list.
long ColorPart(const std::string& text)
{
  // Text that is no number counts as 0. Unclamped, 300 would print as "12c", three digits instead
  // of two.
  return std::clamp(std::strtol(text.c_str(), nullptr, 10), 0L, 255L);
}

} // namespace

const std::vector<CFanart::FanartEntry>& CFanart::Entries() const
{
  // A reader of an item without fanart gets this shared empty list, so that reading makes no
  // block.
  static const std::vector<FanartEntry> none;
  return m_fanart.Get() != nullptr ? *m_fanart.Get() : none;
}

bool CFanart::Unpack()
{
  if (std::vector<FanartEntry>* entries = m_fanart.Get())
    entries->clear();
  // What parsed before an error is no document either.
  CVRINTinyXML doc;
  if (!doc.Parse(m_xml))
    return true;

  for (const TiXmlElement* fanart = doc.FirstChildElement("fanart"); fanart != nullptr;
       fanart = fanart->NextSiblingElement("fanart"))
  {
    const std::string base = XmlHelpers::GetAttribute(fanart, "url");
    for (const TiXmlElement* thumb = fanart->FirstChildElement("thumb"); thumb != nullptr;
         thumb = thumb->NextSiblingElement("thumb"))
    {
      // A thumb without content names no image; skipping it keeps ValueStr off a null child.
      if (thumb->FirstChild() == nullptr)
        continue;

      FanartEntry entry;
      const std::string text = thumb->FirstChild()->ValueStr();
      const std::string preview = XmlHelpers::GetAttribute(thumb, "preview");
      if (base.empty())
      {
        entry.image = text;
        entry.preview = preview;
      }
      else
      {
        entry.image = PathUtils::AddFileToFolder(base, text);
        if (!preview.empty())
          entry.preview = PathUtils::AddFileToFolder(base, preview);
      }
      entry.resolution = XmlHelpers::GetAttribute(thumb, "dim");
      ParseColors(XmlHelpers::GetAttribute(thumb, "colors"), entry.colors);
      m_fanart.Make().push_back(std::move(entry));
    }
  }
  return true;
}

void CFanart::Pack()
{
  m_xml.clear();
  TiXmlElement fanart("fanart");
  for (const FanartEntry& entry : Entries())
  {
    TiXmlElement thumb("thumb");
    thumb.SetAttribute("dim", entry.resolution);
    thumb.SetAttribute("colors", entry.colors);
    thumb.SetAttribute("preview", entry.preview);
    TiXmlText text(entry.image);
    thumb.InsertEndChild(text);
    fanart.InsertEndChild(thumb);
  }
  m_xml << fanart;
}

std::string CFanart::GetImageURL(unsigned int index) const
{
  if (index >= Entries().size())
    return "";
  return Entries()[index].image;
}

std::string CFanart::GetPreviewURL(unsigned int index) const
{
  if (index >= Entries().size())
    return "";
  const FanartEntry& entry = Entries()[index];
  return entry.preview.empty() ? entry.image : entry.preview;
}

std::string CFanart::GetColor(unsigned int index) const
{
  if (Entries().empty())
    return NoColor;
  const std::string& colors = Entries()[0].colors;
  // A colour takes eight characters and a comma: colour 1 starts at 9 and needs a text of at least
  // 17 characters.
  const size_t start = static_cast<size_t>(index) * (ColorLength + 1);
  if (colors.size() < start + ColorLength)
    return NoColor;
  return colors.substr(start, ColorLength);
}

bool CFanart::SetPrimaryFanart(unsigned int index)
{
  if (index >= Entries().size())
    return false;
  // An index below the size proves that there is an entry, so the block exists.
  std::vector<FanartEntry>& entries = *m_fanart.Get();
  std::swap(entries[index], entries[0]);
  Pack();
  return true;
}

bool CFanart::ParseColors(const std::string& colorsIn, std::string& colorsOut)
{
  if (colorsIn.empty())
    return false;
  if (colorsIn[0] != '|')
  {
    colorsOut = colorsIn;
    return true;
  }

  // colorsIn must be another string than colorsOut, or this would empty the input before it is
  // split.
  colorsOut.clear();
  const std::vector<std::string> pieces = TextUtils::Split(colorsIn, '|');
  // The text starts with '|', so piece 0 is the empty text before it and the colours start at
  // piece 1. "|255,128,0|" gives "FFff8000"; a piece without exactly three parts is left out.
  const size_t count = std::min<size_t>(MaxColors, pieces.size() - 1);
  for (size_t i = 0; i < count; ++i)
  {
    const std::vector<std::string> parts = TextUtils::Split(pieces[i + 1], ',');
    if (parts.size() != 3)
      continue;
    if (!colorsOut.empty())
      colorsOut += ',';
    colorsOut += TextUtils::Format("FF%02lx%02lx%02lx", ColorPart(parts[0]), ColorPart(parts[1]),
                                   ColorPart(parts[2]));
  }
  return true;
}
