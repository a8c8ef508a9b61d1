#pragma once

#include "core/CriticalSection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The teletext page cache the teletext stream player fills and the teletext
// window reads. Every access, by either side, holds `lock`.

constexpr int TeletextPages = 0x900;
constexpr int TeletextSubPages = 0x80;
constexpr int TeletextRows = 23; // rows 1 to 23 of a page
constexpr int TeletextRowSize = 40;
constexpr int TeletextPageDataSize = TeletextRows * TeletextRowSize;

// One link of packet X/27/4.
struct TeletextLink
{
  uint16_t page;
  uint8_t type; // link type and validity, low nibble
  uint16_t subPageMask;
};

// Page enhancement (X/28/0) or magazine enhancement (M/29/0) data.
struct TeletextExtension
{
  std::unique_ptr<uint8_t[]> packet26[16]; // 39 bytes each, by designation
  std::unique_ptr<TeletextLink[]> links; // 4 links of X/27/4
  uint16_t colours[16] = {}; // 12 bits each
  uint8_t defaultCharset = 0; // G0/G2 designation, 7 bits
  uint8_t secondCharset = 0;
  bool leftSidePanel = false;
  bool rightSidePanel = false;
  bool sidePanelStatus = false;
  uint8_t sidePanelColumns = 0;
  uint8_t defaultScreenColour = 0;
  uint8_t defaultRowColour = 0;
  bool blackBackgroundSubstitution = false;
  uint8_t colourTableRemapping = 0;
  bool valid = false;
};

// Page flags: bit 0 boxed, bit 1 national option known, bits 2-4 national
// option, bits 5-7 page function.
constexpr uint8_t TeletextFlagBoxed = 0x01;
constexpr uint8_t TeletextFlagNationalKnown = 0x02;

struct TeletextCachedPage
{
  std::unique_ptr<uint8_t[]> rows24And25; // 2 x 40 bytes
  std::unique_ptr<TeletextExtension> extension;
  uint8_t flags = 0;
  uint8_t header[24];
  uint8_t data[TeletextPageDataSize];
};

struct TeletextSubtitlePage
{
  int page = 0;
  int language = 0;
};

struct TeletextCache
{
  TeletextCache() : pages(static_cast<size_t>(TeletextPages) * TeletextSubPages) {}

  TeletextCachedPage*& Entry(int page, int subPage)
  {
    return pages[static_cast<size_t>(page) * TeletextSubPages + subPage];
  }

  CCriticalSection lock;
  // Page number (magazine x 0x100 + two hex digits) x subcode 0-0x7F.
  std::vector<TeletextCachedPage*> pages;
  uint8_t subPageTable[TeletextPages]; // latest subpage per page, 0xFF none
  int currentPage[9]; // per magazine 1-8, -1 none
  int currentSubPage[9];
  std::unique_ptr<TeletextExtension> magazineExtension[9];
  int cachedPages = 0;
  int receivingPage = -1;
  // The window's side.
  int page = 0x100;
  int subPage = 0;
  bool pageUpdate = false;
  bool subPageLocked = false;
  uint16_t flofLinks[TeletextPages][4];
  char linkLabels[TeletextPages][13];
  TeletextSubtitlePage subtitlePages[8];
  char headerTime[8];
  std::string status;
  // The TOP tables as the teletext decoder reads them from the basic TOP
  // table (page type of each page, 0 not announced) and its list of
  // additional information tables (AIT pages not read yet, -1 empty).
  uint8_t topPageType[TeletextPages] = {};
  int aitPages[10] = {};
  int aitLast = -1;
  bool topDecoded = false;
};

// Writes value in upper-case hexadecimal, its lowest digit at end and each
// higher one before it; at least one digit, no terminator.
inline void WriteHexDigitsBackwards(char* end, unsigned int value)
{
  static constexpr char digits[] = "0123456789ABCDEF";
  do
  {
    *end-- = digits[value & 0x0F];
    value >>= 4;
  } while (value != 0);
}
