#pragma once

#include "core/CopiedBlock.h"

#include <string>
#include <vector>

// The background images (fanart) of an artist or a show, in the small XML
// form in which scrapers deliver them and the libraries store them:
//
//   <fanart url="base/"><thumb dim="1920x1080" colors="..." preview="p.jpg">i.jpg</thumb></fanart>
//
// Entry 0 is the primary image. A plain value; its owner guards it.
class CFanart
{
public:
  struct FanartEntry
  {
    std::string image;
    // As the source gave it ("dim"), for example 1920x1080.
    std::string resolution;
    // Up to three colours "FFrrggbb", separated by ",".
    std::string colors;
    // "" when there is none.
    std::string preview;
  };

  // Rebuilds the entries from m_xml; text that does not parse gives none.
  bool Unpack();
  // Rebuilds m_xml from the entries, with full URLs.
  void Pack();

  // "" for an index past the entries.
  std::string GetImageURL(unsigned int index = 0) const;
  // The image when the entry has no preview.
  std::string GetPreviewURL(unsigned int index = 0) const;
  // Colour index of the primary entry; "FFFFFFFF" when it has none.
  std::string GetColor(unsigned int index) const;
  // Exchanges entry index with entry 0 and packs; false past the entries.
  bool SetPrimaryFanart(unsigned int index);

  // The stored form is taken over; the source form "|r,g,b|r,g,b|" becomes
  // the stored one. False, output untouched, for an empty input.
  static bool ParseColors(const std::string& colorsIn, std::string& colorsOut);

  std::string m_xml;

private:
  // Few holders ever parse their fanart, and video records are listed by the
  // thousand: the entries live in a block made when there are any.
  const std::vector<FanartEntry>& Entries() const;

  CCopiedBlock<std::vector<FanartEntry>> m_fanart;
};
