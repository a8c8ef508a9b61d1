/*
 * Turns a teletext character code into either a Unicode code point or a drawn bitmap. G0, G2 and
 * DiacriticMark look the code up in constant tables chosen by subset, with the national option
 * characters laid over the Latin set. G3 codes go two ways: G3FontCodePoint answers for the few
 * that have a plain Unicode symbol, and DrawG3Shape paints the smooth mosaics and line drawings
 * into the caller's mask. Each shape is a small byte program that Run interprets on a Canvas, and
 * a program may draw another one by its code. The tables are constant and no state is kept between
 * calls, so the functions can be called in any order.
 */
#include "video/teletext/TeletextCharsets.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace TeletextCharsets
{
namespace
{

// The national option positions of the Latin G0 set.
constexpr uint8_t NationalPositions[13] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E,
                                           0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

// Subsets 0 to 13 at the national option positions.
constexpr char16_t NationalSubsets[14][13] = {
    // plain Latin
    {u'#', u'\u00A4', u'@', u'[', u'\\', u']', u'^', u'_', u'`', u'{', u'|', u'}', u'~'},
    // Czech/Slovak
    {u'#', u'\u016F', u'\u010D', u'\u0165', u'\u017E', u'\u00FD', u'\u00ED', u'\u0159', u'\u00E9',
     u'\u00E1', u'\u011B', u'\u00FA', u'\u0161'},
    // English
    {u'\u00A3', u'$', u'@', u'\u2190', u'\u00BD', u'\u2192', u'\u2191', u'#', u'\u2015', u'\u00BC',
     u'\u2016', u'\u00BE', u'\u00F7'},
    // Estonian
    {u'#', u'\u00F5', u'\u0160', u'\u00C4', u'\u00D6', u'\u017D', u'\u00DC', u'\u00D5', u'\u0161',
     u'\u00E4', u'\u00F6', u'\u017E', u'\u00FC'},
    // French
    {u'\u00E9', u'\u00EF', u'\u00E0', u'\u00EB', u'\u00EA', u'\u00F9', u'\u00EE', u'#', u'\u00E8',
     u'\u00E2', u'\u00F4', u'\u00FB', u'\u00E7'},
    // German
    {u'#', u'$', u'\u00A7', u'\u00C4', u'\u00D6', u'\u00DC', u'^', u'_', u'\u00B0', u'\u00E4',
     u'\u00F6', u'\u00FC', u'\u00DF'},
    // Italian
    {u'\u00A3', u'$', u'\u00E9', u'\u00B0', u'\u00E7', u'\u2192', u'\u2191', u'#', u'\u00F9',
     u'\u00E0', u'\u00F2', u'\u00E8', u'\u00EC'},
    // Lettish/Lithuanian
    {u'#', u'$', u'\u0160', u'\u0117', u'\u0119', u'\u017D', u'\u010D', u'\u016B', u'\u0161',
     u'\u0105', u'\u0173', u'\u017E', u'\u012F'},
    // Polish
    {u'#', u'\u0144', u'\u0105', u'\u01B5', u'\u015A', u'\u0141', u'\u0107', u'\u00F3', u'\u0119',
     u'\u017C', u'\u015B', u'\u0142', u'\u017A'},
    // Portuguese/Spanish
    {u'\u00E7', u'$', u'\u00A1', u'\u00E1', u'\u00E9', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00BF',
     u'\u00FC', u'\u00F1', u'\u00E8', u'\u00E0'},
    // Rumanian
    {u'#', u'\u00A4', u'\u0162', u'\u00C2', u'\u015E', u'\u0102', u'\u00CE', u'\u0131', u'\u0163',
     u'\u00E2', u'\u015F', u'\u0103', u'\u00EE'},
    // Serbian/Croatian/Slovenian
    {u'#', u'\u00CB', u'\u010C', u'\u0106', u'\u017D', u'\u0110', u'\u0160', u'\u00EB', u'\u010D',
     u'\u0107', u'\u017E', u'\u0111', u'\u0161'},
    // Swedish/Finnish/Hungarian
    {u'#', u'\u00A4', u'\u00C9', u'\u00C4', u'\u00D6', u'\u00C5', u'\u00DC', u'_', u'\u00E9',
     u'\u00E4', u'\u00F6', u'\u00E5', u'\u00FC'},
    // Turkish
    {u'\u20BA', u'\u011F', u'\u0130', u'\u015E', u'\u00D6', u'\u00C7', u'\u00DC', u'\u011E',
     u'\u0131', u'\u015F', u'\u00F6', u'\u00E7', u'\u00FC'},
};

// Codes 0x20 to 0x3F shared by most non-Latin sets.
#define TT_ASCII_2_3                                                                               \
  u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/', \
      u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>',    \
      u'?'

// G0 sets of the non-Latin scripts, codes 0x20 to 0x7F.
constexpr char16_t Cyrillic1G0[96] = {
    TT_ASCII_2_3, u'\u0427', u'\u0410', u'\u0411', u'\u0426', u'\u0414', u'\u0415', u'\u0424',
    u'\u0413',    u'\u0425', u'\u0418', u'\u0408', u'\u041A', u'\u041B', u'\u041C', u'\u041D',
    u'\u041E',    u'\u041F', u'\u040C', u'\u0420', u'\u0421', u'\u0422', u'\u0423', u'\u0412',
    u'\u0403',    u'\u0409', u'\u040A', u'\u0417', u'\u040B', u'\u0416', u'\u0402', u'\u0428',
    u'\u040F',    u'\u0447', u'\u0430', u'\u0431', u'\u0446', u'\u0434', u'\u0435', u'\u0444',
    u'\u0433',    u'\u0445', u'\u0438', u'\u0458', u'\u043A', u'\u043B', u'\u043C', u'\u043D',
    u'\u043E',    u'\u043F', u'\u045C', u'\u0440', u'\u0441', u'\u0442', u'\u0443', u'\u0432',
    u'\u0453',    u'\u0459', u'\u045A', u'\u0437', u'\u045B', u'\u0436', u'\u0452', u'\u0448',
    u'\u25A0'};

// The first two columns are written out here because 0x26 is not an ampersand but small U+044B.
// From 0x40 on, a small letter sits 0x20 above its capital, but the capital U+042B is at 0x5F and
// its partner would land on 0x7F, which holds the solid block, so 0x26 carries it instead.
constexpr char16_t Cyrillic2G0[96] = {
    u' ',      u'!',      u'"',      u'#',      u'$',      u'%',      u'\u044B', u'\'',
    u'(',      u')',      u'*',      u'+',      u',',      u'-',      u'.',      u'/',
    u'0',      u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',
    u'8',      u'9',      u':',      u';',      u'<',      u'=',      u'>',      u'?',
    u'\u042E', u'\u0410', u'\u0411', u'\u0426', u'\u0414', u'\u0415', u'\u0424', u'\u0413',
    u'\u0425', u'\u0418', u'\u0419', u'\u041A', u'\u041B', u'\u041C', u'\u041D', u'\u041E',
    u'\u041F', u'\u042F', u'\u0420', u'\u0421', u'\u0422', u'\u0423', u'\u0416', u'\u0412',
    u'\u042C', u'\u042A', u'\u0417', u'\u0428', u'\u042D', u'\u0429', u'\u0427', u'\u042B',
    u'\u044E', u'\u0430', u'\u0431', u'\u0446', u'\u0434', u'\u0435', u'\u0444', u'\u0433',
    u'\u0445', u'\u0438', u'\u0439', u'\u043A', u'\u043B', u'\u043C', u'\u043D', u'\u043E',
    u'\u043F', u'\u044F', u'\u0440', u'\u0441', u'\u0442', u'\u0443', u'\u0436', u'\u0432',
    u'\u044C', u'\u044A', u'\u0437', u'\u0448', u'\u044D', u'\u0449', u'\u0447', u'\u25A0'};

// Differs from Cyrillic2G0 at six codes: 0x26, 0x59, 0x5C, 0x5F, 0x79 and 0x7C. The small partner
// of the capital at 0x5F is again at 0x26, because 0x7F holds the solid block.
constexpr char16_t Cyrillic3G0[96] = {
    u' ',      u'!',      u'"',      u'#',      u'$',      u'%',      u'\u0457', u'\'',
    u'(',      u')',      u'*',      u'+',      u',',      u'-',      u'.',      u'/',
    u'0',      u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',
    u'8',      u'9',      u':',      u';',      u'<',      u'=',      u'>',      u'?',
    u'\u042E', u'\u0410', u'\u0411', u'\u0426', u'\u0414', u'\u0415', u'\u0424', u'\u0413',
    u'\u0425', u'\u0418', u'\u0419', u'\u041A', u'\u041B', u'\u041C', u'\u041D', u'\u041E',
    u'\u041F', u'\u042F', u'\u0420', u'\u0421', u'\u0422', u'\u0423', u'\u0416', u'\u0412',
    u'\u042C', u'\u0406', u'\u0417', u'\u0428', u'\u0404', u'\u0429', u'\u0427', u'\u0407',
    u'\u044E', u'\u0430', u'\u0431', u'\u0446', u'\u0434', u'\u0435', u'\u0444', u'\u0433',
    u'\u0445', u'\u0438', u'\u0439', u'\u043A', u'\u043B', u'\u043C', u'\u043D', u'\u043E',
    u'\u043F', u'\u044F', u'\u0440', u'\u0441', u'\u0442', u'\u0443', u'\u0436', u'\u0432',
    u'\u044C', u'\u0456', u'\u0437', u'\u0448', u'\u0454', u'\u0449', u'\u0447', u'\u25A0'};

// Greek follows the order of the Greek alphabet from U+0390; the one hole
// there holds capital alpha with tonos.
constexpr char16_t GreekG0[96] = {
    u' ',      u'!',      u'"',      u'#',      u'$',      u'%',      u'&',      u'\'',
    u'(',      u')',      u'*',      u'+',      u',',      u'-',      u'.',      u'/',
    u'0',      u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',
    u'8',      u'9',      u':',      u';',      u'\u00AB', u'=',      u'\u00BB', u'?',
    u'\u0390', u'\u0391', u'\u0392', u'\u0393', u'\u0394', u'\u0395', u'\u0396', u'\u0397',
    u'\u0398', u'\u0399', u'\u039A', u'\u039B', u'\u039C', u'\u039D', u'\u039E', u'\u039F',
    u'\u03A0', u'\u03A1', u'\u0386', u'\u03A3', u'\u03A4', u'\u03A5', u'\u03A6', u'\u03A7',
    u'\u03A8', u'\u03A9', u'\u03AA', u'\u03AB', u'\u03AC', u'\u03AD', u'\u03AE', u'\u03AF',
    u'\u03B0', u'\u03B1', u'\u03B2', u'\u03B3', u'\u03B4', u'\u03B5', u'\u03B6', u'\u03B7',
    u'\u03B8', u'\u03B9', u'\u03BA', u'\u03BB', u'\u03BC', u'\u03BD', u'\u03BE', u'\u03BF',
    u'\u03C0', u'\u03C1', u'\u03C2', u'\u03C3', u'\u03C4', u'\u03C5', u'\u03C6', u'\u03C7',
    u'\u03C8', u'\u03C9', u'\u03CA', u'\u03CB', u'\u03CC', u'\u03CD', u'\u03CE', u'\u25A0'};

// Capitals stay Latin and the Hebrew letters take the place of the small ones, from 0x60 to 0x7A.
// The symbols at 0x23, 0x5B to 0x5F and 0x7C to 0x7E are those of the English national subset,
// written in directly because G0 applies no national options to this table.
constexpr char16_t HebrewG0[96] = {
    u' ',      u'!',      u'"',      u'\u00A3', u'$',      u'%',      u'&',      u'\'',
    u'(',      u')',      u'*',      u'+',      u',',      u'-',      u'.',      u'/',
    u'0',      u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',
    u'8',      u'9',      u':',      u';',      u'<',      u'=',      u'>',      u'?',
    u'@',      u'A',      u'B',      u'C',      u'D',      u'E',      u'F',      u'G',
    u'H',      u'I',      u'J',      u'K',      u'L',      u'M',      u'N',      u'O',
    u'P',      u'Q',      u'R',      u'S',      u'T',      u'U',      u'V',      u'W',
    u'X',      u'Y',      u'Z',      u'\u2190', u'\u00BD', u'\u2192', u'\u2191', u'#',
    u'\u05D0', u'\u05D1', u'\u05D2', u'\u05D3', u'\u05D4', u'\u05D5', u'\u05D6', u'\u05D7',
    u'\u05D8', u'\u05D9', u'\u05DA', u'\u05DB', u'\u05DC', u'\u05DD', u'\u05DE', u'\u05DF',
    u'\u05E0', u'\u05E1', u'\u05E2', u'\u05E3', u'\u05E4', u'\u05E5', u'\u05E6', u'\u05E7',
    u'\u05E8', u'\u05E9', u'\u05EA', u'\u20AA', u'\u2016', u'\u00BE', u'\u00F7', u'\u25A0'};

// Arabic letters in the positional forms the set carries.
constexpr char16_t ArabicG0[96] = {
    u' ',      u'!',      u'"',      u'\u00A3', u'$',      u'\u066A', u'&',      u'\'',
    u')',      u'(',      u'*',      u'+',      u'\u060C', u'-',      u'.',      u'/',
    u'\u0660', u'\u0661', u'\u0662', u'\u0663', u'\u0664', u'\u0665', u'\u0666', u'\u0667',
    u'\u0668', u'\u0669', u':',      u'\u061B', u'>',      u'=',      u'<',      u'\u061F',
    u'\uFE94', u'\u0621', u'\uFE92', u'\u0628', u'\uFE98', u'\u062A', u'\uFE8E', u'\u0627',
    u'\uFE91', u'\uFE93', u'\uFE97', u'\uFE9B', u'\uFE9F', u'\uFEA3', u'\uFEA7', u'\uFEA9',
    u'\uFEAB', u'\uFEAD', u'\uFEAF', u'\uFEB3', u'\uFEB7', u'\uFEBB', u'\uFEBF', u'\uFEC1',
    u'\uFEC5', u'\uFECB', u'\uFECF', u'\uFE9C', u'\uFEA0', u'\uFEA4', u'\uFEA8', u'#',
    u'\u0640', u'\uFED3', u'\uFED7', u'\uFEDB', u'\uFEDF', u'\uFEE3', u'\uFEE7', u'\uFEEB',
    u'\uFEED', u'\uFEEF', u'\uFEF3', u'\uFE99', u'\uFE9D', u'\uFEA1', u'\uFEA5', u'\uFEF2',
    u'\uFEF0', u'\uFECC', u'\uFED0', u'\uFED4', u'\uFED1', u'\uFED8', u'\uFED5', u'\uFED9',
    u'\uFEEA', u'\uFEEC', u'\uFEF6', u'\uFEF8', u'\uFEFA', u'\uFEFC', u' ',      u'\u25A0'};

// Column 4 of the Latin, Cyrillic and Greek G2 sets: the diacritical marks
// as spacing characters, so that a G2 cell shows the mark alone.
#define TT_G2_MARKS                                                                                \
  u' ', u'\u0060', u'\u00B4', u'\u02C6', u'\u02DC', u'\u00AF', u'\u02D8', u'\u02D9', u'\u00A8',    \
      u'.', u'\u02DA', u'\u00B8', u'_', u'\u02DD', u'\u02DB', u'\u02C7'

// A 0 marks a code without a character, here 0x59 to 0x5B and 0x65, and G2 hands it on as its
// result. Column 4 must keep its place, since DiacriticMark indexes into it.
constexpr char16_t LatinG2[96] = {
    u' ',        u'\u00A1', u'\u00A2', u'\u00A3', u'$',      u'\u00A5', u'#',      u'\u00A7',
    u'\u00A4',   u'\u2018', u'\u201C', u'\u00AB', u'\u2190', u'\u2191', u'\u2192', u'\u2193',
    u'\u00B0',   u'\u00B1', u'\u00B2', u'\u00B3', u'\u00D7', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u00F7',   u'\u2019', u'\u201D', u'\u00BB', u'\u00BC', u'\u00BD', u'\u00BE', u'\u00BF',
    TT_G2_MARKS, u'\u2015', u'\u00B9', u'\u00AE', u'\u00A9', u'\u2122', u'\u266A', u'\u20AC',
    u'\u2030',   u'\u03B1', 0,         0,         0,         u'\u215B', u'\u215C', u'\u215D',
    u'\u215E',   u'\u03A9', u'\u00C6', u'\u0110', u'\u00AA', u'\u0126', 0,         u'\u0132',
    u'\u013F',   u'\u0141', u'\u00D8', u'\u0152', u'\u00BA', u'\u00DE', u'\u0166', u'\u014A',
    u'\u0149',   u'\u0138', u'\u00E6', u'\u0111', u'\u00F0', u'\u0127', u'\u0131', u'\u0133',
    u'\u0140',   u'\u0142', u'\u00F8', u'\u0153', u'\u00DF', u'\u00FE', u'\u0167', u'\u014B',
    u'\u25A0'};

// Cyrillic pages reach the Latin letters their alphabet lacks through G2.
constexpr char16_t CyrillicG2[96] = {
    u' ',        u'\u00A1', u'\u00A2', u'\u00A3', u'$',      u'\u00A5', 0,         u'\u00A7',
    0,           u'\u2018', u'\u201C', u'\u00AB', u'\u2190', u'\u2191', u'\u2192', u'\u2193',
    u'\u00B0',   u'\u00B1', u'\u00B2', u'\u00B3', u'\u00D7', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u00F7',   u'\u2019', u'\u201D', u'\u00BB', u'\u00BC', u'\u00BD', u'\u00BE', u'\u00BF',
    TT_G2_MARKS, u'\u2015', u'\u00B9', u'\u00AE', u'\u00A9', u'\u2122', u'\u266A', u'\u20AC',
    u'\u2030',   u'\u03B1', u'\u0141', u'\u0142', u'\u00DF', u'\u215B', u'\u215C', u'\u215D',
    u'\u215E',   u'D',      u'E',      u'F',      u'G',      u'I',      u'J',      u'K',
    u'L',        u'N',      u'Q',      u'R',      u'S',      u'U',      u'V',      u'W',
    u'Z',        u'd',      u'e',      u'f',      u'g',      u'i',      u'j',      u'k',
    u'l',        u'n',      u'q',      u'r',      u's',      u'u',      u'v',      u'w',
    u'z'};

// The capitals A, B, E, H, I, K, M, N, O, P, T and X are absent; GreekG0 has letters of the same
// shape. The accented Greek capitals that GreekG0 has no room for are here too, at 0x59 to 0x5B,
// 0x6E, 0x6F and 0x7E, while accented alpha is in both sets.
constexpr char16_t GreekG2[96] = {
    u' ',        u'a',      u'b',      u'\u00A3', u'e',      u'h',      u'i',      u'\u00A7',
    u':',        u'\u2018', u'\u201C', u'k',      u'\u2190', u'\u2191', u'\u2192', u'\u2193',
    u'\u00B0',   u'\u00B1', u'\u00B2', u'\u00B3', u'x',      u'm',      u'n',      u'p',
    u'\u00F7',   u'\u2019', u'\u201D', u't',      u'\u00BC', u'\u00BD', u'\u00BE', u'x',
    TT_G2_MARKS, u'?',      u'\u00B9', u'\u00AE', u'\u00A9', u'\u2122', u'\u266A', u'\u20AC',
    u'\u2030',   u'\u0251', u'\u038A', u'\u038E', u'\u038F', u'\u215B', u'\u215C', u'\u215D',
    u'\u215E',   u'C',      u'D',      u'F',      u'G',      u'J',      u'L',      u'Q',
    u'R',        u'S',      u'U',      u'V',      u'W',      u'Y',      u'Z',      u'\u0386',
    u'\u0389',   u'c',      u'd',      u'f',      u'g',      u'j',      u'l',      u'q',
    u'r',        u's',      u'u',      u'v',      u'w',      u'y',      u'z',      u'\u0388',
    u'\u25A0'};

// Arabic pages reach Latin text, with the accents of French, through G2.
constexpr char16_t ArabicG2[96] = {
    TT_ASCII_2_3, u'\u00E0', u'A',      u'B',      u'C', u'D', u'E', u'F', u'G',      u'H',
    u'I',         u'J',      u'K',      u'L',      u'M', u'N', u'O', u'P', u'Q',      u'R',
    u'S',         u'T',      u'U',      u'V',      u'W', u'X', u'Y', u'Z', u'\u00EB', u'\u00EA',
    u'\u00F9',    u'\u00EE', u'\uFECA', u'\u00E9', u'a', u'b', u'c', u'd', u'e',      u'f',
    u'g',         u'h',      u'i',      u'j',      u'k', u'l', u'm', u'n', u'o',      u'p',
    u'q',         u'r',      u's',      u't',      u'u', u'v', u'w', u'x', u'y',      u'z',
    u'\u00E2',    u'\u00F4', u'\u00FB', u'\u00E7', 0};

#undef TT_ASCII_2_3
#undef TT_G2_MARKS

// Picks the G2 table for a subset and never returns null: a subset without a table of its own,
// Hebrew or an unknown number included, gets the Latin one.
const char16_t* G2Table(int subset)
{
  // The range test relies on the three Cyrillic subsets having consecutive numbers. They differ in
  // G0 but share one G2 table.
  if (subset >= SubsetCyrillic1 && subset <= SubsetCyrillic3)
    return CyrillicG2;
  if (subset == SubsetGreek)
    return GreekG2;
  if (subset == SubsetArabic)
    return ArabicG2;
  return LatinG2;
}

} // namespace

// Returns the G0 character for a code, or 0 outside 0x20 to 0x7F. Non-Latin subsets are answered
// straight from their own table; the rest start from ASCII and replace the national option
// positions. For example, subset 2 with code 0x23 matches position 0 and gives the pound sign,
// while code 0x41 matches no position and stays A.
char32_t G0(int subset, uint8_t code)
{
  // The tables start at 0x20 and have 96 entries, so this check is what keeps code - 0x20 within 0
  // to 95.
  if (code < 0x20 || code > 0x7F)
    return 0;
  switch (subset)
  {
    case 14:
      return Cyrillic1G0[code - 0x20];
    case 15:
      return Cyrillic2G0[code - 0x20];
    case 16:
      return Cyrillic3G0[code - 0x20];
    case SubsetGreek:
      return GreekG0[code - 0x20];
    case SubsetHebrew:
      return HebrewG0[code - 0x20];
    case SubsetArabic:
      return ArabicG0[code - 0x20];
    default:
      break;
  }
  // The Latin path has no full table, so the solid block that the other sets store as their last
  // entry is supplied here.
  if (code == 0x7F)
    return U'\u25A0';
  // The range check guards the row index into NationalSubsets. A subset beyond it that the switch
  // did not take either falls through to plain ASCII.
  if (subset >= 0 && subset <= 13)
    for (int i = 0; i < 13; ++i)
      if (NationalPositions[i] == code)
        return NationalSubsets[subset][i];
  // Codes outside the national positions equal their ASCII values and so are already the code
  // point.
  return code;
}

// Returns the G2 character, or 0 both for a code outside 0x20 to 0x7F and for a table position
// without a character, so a caller cannot tell the two apart.
char32_t G2(int subset, uint8_t code)
{
  if (code < 0x20 || code > 0x7F)
    return 0;
  return G2Table(subset)[code - 0x20];
}

// Returns the spacing form of diacritical mark 1 to 15, read from column 4 of a G2 table, or 0 for
// any other number. Mark 0 is refused because its place in the column holds a space.
char32_t DiacriticMark(int subset, int mark)
{
  if (mark < 1 || mark > 15)
    return 0;
  // The Arabic set has letters where the others keep their marks; Hebrew
  // and Arabic pages take the Latin marks.
  const char16_t* table = subset == SubsetArabic ? LatinG2 : G2Table(subset);
  // Column 4 begins at code 0x40 and the table at 0x20, so mark 1 reads index 0x21, the grave
  // accent, and mark 15 reads index 0x2F, the caron.
  return table[0x40 + mark - 0x20];
}

// ---- G3 ------------------------------------------------------------------

namespace
{

// Coordinate bytes 5 to 13 stand for fractions of the cell.
enum : uint8_t
{
  W3 = 5, // width / 3
  W2 = 6, // width / 2
  W23 = 7, // 2 * width / 3
  W = 8, // width
  // Left edge of a stroke 3 pixels wide that is to end at the right side of the cell, as the
  // diagonal 0x79 does.
  Wm3 = 9, // width - 3
  H3 = 10, // height / 3
  H2 = 11, // height / 2
  H23 = 12, // 2 * height / 3
  H = 13, // height
};

using Program = std::vector<uint8_t>;

// Ties a G3 code to the program that draws it. A code may appear once only, since FindProgram
// stops at the first match.
struct G3Entry
{
  uint8_t code;
  // An operation byte followed by its arguments, repeated, with a closing 0. Position decides what
  // a byte means: a 0 among the arguments is a coordinate and does not end the program.
  Program program;
};

// Smooth mosaics run their edges between the corners of the six mosaic
// blocks; most are mirror images or flips of a few base shapes.
const G3Entry G3Programs[] = {
    // Lower left blocks, edge from the left side to the bottom.
    {0x20, {ShapeArea, 0, H23, 0, 0, H, W2, 0}},
    {0x21, {ShapeArea, 0, H23, 0, 0, H, W, 0}},
    {0x22, {ShapeArea, 0, H3, 0, 0, H, W2, 0}},
    {0x23, {ShapeArea, 0, H3, 0, 0, H, W, 0}},
    {0x24, {ShapeArea, 0, 0, 0, 0, H, W2, 0}},
    {0x25, {ShapeArea, 0, 0, 0, 0, H, W, 0}},
    // Lower right blocks cut at the top left.
    {0x26, {ShapeDraw, 0x36, ShapeMirror, 0}},
    {0x27, {ShapeDraw, 0x37, ShapeMirror, 0}},
    {0x28, {ShapeDraw, 0x38, ShapeMirror, 0}},
    {0x29, {ShapeDraw, 0x39, ShapeMirror, 0}},
    {0x2A, {ShapeDraw, 0x3A, ShapeMirror, 0}},
    {0x2B, {ShapeDraw, 0x3B, ShapeMirror, 0}},
    // Three quarters: all but the left, or all but the top triangle.
    {0x2C, {ShapeInverse, ShapeDraw, 0x4C, 0}},
    {0x2D, {ShapeInverse, ShapeArea, 0, 0, W, W2, H2, 0, 0}},
    // Thin vertical bar.
    {0x2E, {ShapeRect, 2, 0, 2, H, 0}},
    // Lower right blocks, mirrors of 0x20 to 0x25.
    {0x30, {ShapeDraw, 0x20, ShapeMirror, 0}},
    {0x31, {ShapeDraw, 0x21, ShapeMirror, 0}},
    {0x32, {ShapeDraw, 0x22, ShapeMirror, 0}},
    {0x33, {ShapeDraw, 0x23, ShapeMirror, 0}},
    {0x34, {ShapeDraw, 0x24, ShapeMirror, 0}},
    {0x35, {ShapeDraw, 0x25, ShapeMirror, 0}},
    // Lower left blocks cut at the top right.
    {0x36, {ShapeArea, 0, 0, W2, 0, H3, W, ShapeRect, 0, H3, W, H, 0}},
    {0x37, {ShapeArea, 0, 0, 0, 0, H3, W, ShapeRect, 0, H3, W, H, 0}},
    {0x38, {ShapeArea, 0, 0, W2, 0, H23, W, ShapeRect, 0, H23, W, H, 0}},
    {0x39, {ShapeArea, 0, 0, 0, 0, H23, W, ShapeRect, 0, H23, W, H, 0}},
    {0x3A, {ShapeArea, 0, 0, W2, 0, H, W, 0}},
    {0x3B, {ShapeArea, 0, H3, 0, 0, H23, W, ShapeRect, 0, H23, W, H, 0}},
    // Three quarters: all but the right, or all but the bottom triangle.
    {0x3C, {ShapeInverse, ShapeDraw, 0x4C, ShapeMirror, 0}},
    {0x3D, {ShapeInverse, ShapeDraw, 0x2D, ShapeFlip, 0}},
    {0x3E, {ShapeDraw, 0x2E, ShapeMirror, 0}},
    {0x3F, {ShapeRect, 0, 0, W, H, 0}},
    // Upper right blocks: flips of 0x26 to 0x2A and 0x35.
    {0x40, {ShapeDraw, 0x26, ShapeFlip, 0}},
    {0x41, {ShapeDraw, 0x27, ShapeFlip, 0}},
    {0x42, {ShapeDraw, 0x28, ShapeFlip, 0}},
    {0x43, {ShapeDraw, 0x29, ShapeFlip, 0}},
    {0x44, {ShapeDraw, 0x2A, ShapeFlip, 0}},
    {0x45, {ShapeDraw, 0x35, ShapeFlip, 0}},
    // Upper left blocks: flips of 0x20 to 0x24 and 0x3B.
    {0x46, {ShapeDraw, 0x20, ShapeFlip, 0}},
    {0x47, {ShapeDraw, 0x21, ShapeFlip, 0}},
    {0x48, {ShapeDraw, 0x22, ShapeFlip, 0}},
    {0x49, {ShapeDraw, 0x23, ShapeFlip, 0}},
    {0x4A, {ShapeDraw, 0x24, ShapeFlip, 0}},
    {0x4B, {ShapeDraw, 0x3B, ShapeFlip, 0}},
    // Left quarter triangle.
    {0x4C, {ShapeArea, 0, 0, 0, 0, H2, W2, ShapeArea, 0, H2, W2, 0, H, 0, 0}},
    // Upper left blocks: flips of 0x36 to 0x3A and 0x25.
    {0x50, {ShapeDraw, 0x36, ShapeFlip, 0}},
    {0x51, {ShapeDraw, 0x37, ShapeFlip, 0}},
    {0x52, {ShapeDraw, 0x38, ShapeFlip, 0}},
    {0x53, {ShapeDraw, 0x39, ShapeFlip, 0}},
    {0x54, {ShapeDraw, 0x3A, ShapeFlip, 0}},
    {0x55, {ShapeDraw, 0x25, ShapeFlip, 0}},
    // Upper right blocks: flips of 0x30 to 0x34.
    {0x56, {ShapeDraw, 0x30, ShapeFlip, 0}},
    {0x57, {ShapeDraw, 0x31, ShapeFlip, 0}},
    {0x58, {ShapeDraw, 0x32, ShapeFlip, 0}},
    {0x59, {ShapeDraw, 0x33, ShapeFlip, 0}},
    {0x5A, {ShapeDraw, 0x34, ShapeFlip, 0}},
    // Line drawing: lines through the middle, corners, tees and a cross.
    {0x60, {ShapeHLine, H2, 0}},
    {0x61, {ShapeVLine, W2, 0}},
    {0x62, {ShapeRect, W2, H2, W, 1, ShapeRect, W2, H2, 1, H, 0}},
    {0x63, {ShapeDraw, 0x62, ShapeMirror, 0}},
    {0x64, {ShapeDraw, 0x62, ShapeFlip, 0}},
    {0x65, {ShapeDraw, 0x62, ShapeMirror, ShapeFlip, 0}},
    {0x66, {ShapeVLine, W2, ShapeRect, W2, H2, W, 1, 0}},
    {0x67, {ShapeDraw, 0x66, ShapeMirror, 0}},
    {0x68, {ShapeHLine, H2, ShapeRect, W2, H2, 1, H, 0}},
    {0x69, {ShapeDraw, 0x68, ShapeFlip, 0}},
    {0x6A, {ShapeHLine, H2, ShapeVLine, W2, 0}},
    // Lines along the edges.
    {0x6B, {ShapeHLine, 0, 0}},
    {0x6C, {ShapeDraw, 0x6B, ShapeFlip, 0}},
    {0x6D, {ShapeVLine, 0, 0}},
    {0x70, {ShapeDraw, 0x6D, ShapeMirror, 0}},
    // Halves and quarters.
    {0x71, {ShapeRect, 0, 0, W, H2, 0}},
    {0x72, {ShapeDraw, 0x71, ShapeFlip, 0}},
    {0x73, {ShapeRect, 0, 0, W2, H, 0}},
    {0x74, {ShapeDraw, 0x73, ShapeMirror, 0}},
    {0x75, {ShapeRect, 0, 0, W2, H2, 0}},
    {0x76, {ShapeDraw, 0x75, ShapeMirror, 0}},
    {0x77, {ShapeDraw, 0x75, ShapeFlip, 0}},
    {0x78, {ShapeDraw, 0x75, ShapeMirror, ShapeFlip, 0}},
    // Diagonals, their cross, a frame and a double line.
    {0x79, {ShapeArea, 0, 0, 3, Wm3, H, 3, 0}},
    {0x7A, {ShapeDraw, 0x79, ShapeMirror, 0}},
    {0x7B, {ShapeDraw, 0x79, ShapeDraw, 0x7A, 0}},
    {0x7C, {ShapeHLine, 0, ShapeVLine, 0, ShapeDraw, 0x6C, ShapeDraw, 0x70, 0}},
    {0x7D, {ShapeHLine, H3, ShapeHLine, H23, 0}},
};

// A view of a pixel mask that belongs to someone else: the caller's buffer at the top level, a
// temporary one for nested shapes. The mask holds width * height bytes, row after row without
// padding, 1 for set and 0 for clear.
struct Canvas
{
  int width;
  int height;
  uint8_t* mask;

  // Turns an argument byte into pixels. It serves both axes despite its name, because the byte
  // itself says whether it scales with width or height. Bytes outside 5 to 13 are literal pixel
  // counts, so a literal 5 to 13 cannot be written in a program.
  int X(uint8_t v) const
  {
    switch (v)
    {
      case W3:
        return width / 3;
      case W2:
        return width / 2;
      case W23:
        // Multiplying before dividing loses less to rounding: a width of 20 gives 13, where twice
        // width / 3 would give 12.
        return 2 * width / 3;
      case W:
        return width;
      case Wm3:
        return width - 3;
      case H3:
        return height / 3;
      case H2:
        return height / 2;
      case H23:
        return 2 * height / 3;
      case H:
        return height;
      default:
        return v;
    }
  }

  // Writes one row from x0 up to but not including x1. Horizontal clipping for lines, rectangles
  // and areas happens here, so programs may run past the cell: in a cell 12 wide, a bar from W2
  // with width W asks for 6 to 18 and gets 6 to 12. An empty or reversed range writes nothing.
  void Span(int x0, int x1, int y, uint8_t value)
  {
    if (y < 0 || y >= height)
      return;
    x0 = std::clamp(x0, 0, width);
    x1 = std::clamp(x1, 0, width);
    if (x1 > x0)
      std::memset(mask + y * width + x0, value, static_cast<size_t>(x1 - x0));
  }

  // Fills w by h pixels from x, y. The loop stops at the bottom of the cell, so a program can pass
  // H as the height from any starting row and mean "down to the bottom".
  void Rect(int x, int y, int w, int h, uint8_t value)
  {
    for (int row = y; row < y + h && row < height; ++row)
      Span(x, x + w, row, value);
  }

  // Rows y0 to y1 with their left edge and width interpolated, rounded.
  void Area(const uint8_t* p, uint8_t value)
  {
    // The six bytes are left edge, row and width at the top, then the same three at the bottom.
    // The bottom row is exclusive.
    const int x0 = X(p[0]), y0 = X(p[1]), w0 = X(p[2]);
    const int x1 = X(p[3]), y1 = X(p[4]), w1 = X(p[5]);
    const int rows = y1 - y0;
    // Besides skipping empty areas, this keeps the divisions below from dividing by zero. In very
    // low cells two fractions can round to the same row, for example H3 and H23 at height 1.
    if (rows <= 0)
      return;
    for (int i = 0; i < rows; ++i)
    {
      // Sample each pixel row at its middle.
      const int num = 2 * i + 1;
      // Adding half the divisor with the sign of the slope rounds to the nearest pixel in both
      // directions, as integer division truncates towards zero. Shape 0x20 in a cell of 12 by 18
      // covers rows 12 to 17 with widths going from 0 to 6: the first row gives (6 * 1 + 6) / 12 =
      // 1 and the last (6 * 11 + 6) / 12 = 6.
      const int left = x0 + ((x1 - x0) * num + (x1 >= x0 ? rows : -rows)) / (2 * rows);
      const int w = w0 + ((w1 - w0) * num + (w1 >= w0 ? rows : -rows)) / (2 * rows);
      // Row y1 is not painted, so an area ending at H3 and a rectangle starting at H3 meet without
      // a gap or an overlap.
      Span(left, left + w, y0 + i, value);
    }
  }

  // Swaps left and right for all that has been drawn on this canvas so far, not just the last
  // operation, so its place in a program matters.
  void Mirror()
  {
    for (int y = 0; y < height; ++y)
      std::reverse(mask + y * width, mask + (y + 1) * width);
  }

  // Turns the whole canvas upside down by swapping rows from the outside in. With an odd height
  // the middle row stays: at height 5, rows 0 and 4 and rows 1 and 3 change places.
  void Flip()
  {
    for (int y = 0; y < height / 2; ++y)
      std::swap_ranges(mask + y * width, mask + (y + 1) * width, mask + (height - 1 - y) * width);
  }
};

// Returns a pointer into the constant table, which stays valid, or null if the code has no
// program.
const Program* FindProgram(uint8_t code)
{
  for (const G3Entry& entry : G3Programs)
    if (entry.code == code)
      return &entry.program;
  return nullptr;
}

// Runs a program into the canvas; nested shapes are drawn apart and laid
// on top so that their mirroring stays their own. Depth bounds a program
// that names itself.
void Run(const Program& program, Canvas& canvas, int depth)
{
  size_t i = 0;
  // Inversion is not done here but by DrawG3Shape once the top-level program has finished. A
  // nested program therefore contributes its uninverted shape: 0x3D draws the plain top triangle
  // of 0x2D, flips it to the bottom, and is then inverted once as a whole.
  if (!program.empty() && program[0] == ShapeInverse)
    ++i;
  // Each operation names how many argument bytes follow it.
  const auto have = [&program, &i](size_t n) { return i + n < program.size(); };
  while (i < program.size())
  {
    const uint8_t op = program[i];
    switch (op)
    {
      case ShapeEnd:
        return;
      case ShapeHLine:
        if (!have(1))
          return;
        canvas.Span(0, canvas.width, canvas.X(program[i + 1]), 1);
        i += 2;
        break;
      case ShapeVLine:
        if (!have(1))
          return;
        canvas.Rect(canvas.X(program[i + 1]), 0, 1, canvas.height, 1);
        i += 2;
        break;
      case ShapeRect:
        if (!have(4))
          return;
        canvas.Rect(canvas.X(program[i + 1]), canvas.X(program[i + 2]), canvas.X(program[i + 3]),
                    canvas.X(program[i + 4]), 1);
        i += 5;
        break;
      // Both take the same six arguments and differ only in the value written, so clearing can cut
      // into what is already drawn.
      case ShapeArea:
      case ShapeClearArea:
        if (!have(6))
          return;
        canvas.Area(&program[i + 1], op == ShapeArea ? 1 : 0);
        i += 7;
        break;
      case ShapeDraw:
      {
        if (!have(1))
          return;
        const Program* nested = FindProgram(program[i + 1]);
        // The outermost program runs at depth 0, so nested ones reach depth 4 at most. An unknown
        // code or one too deep is skipped and the rest of the program still runs.
        if (nested && depth < 4)
        {
          // The separate buffer matters for shapes such as 0x7B, which draws 0x79 and then 0x7A.
          // The mirror inside 0x7A would otherwise also turn the diagonal already on the canvas.
          std::vector<uint8_t> own(static_cast<size_t>(canvas.width) * canvas.height, 0);
          Canvas inner{canvas.width, canvas.height, own.data()};
          Run(*nested, inner, depth + 1);
          // Combining with OR means a nested shape can add pixels but never clear those drawn
          // before it.
          for (size_t p = 0; p < own.size(); ++p)
            canvas.mask[p] |= own[p];
        }
        i += 2;
        break;
      }
      case ShapeMirror:
        canvas.Mirror();
        ++i;
        break;
      case ShapeFlip:
        canvas.Flip();
        ++i;
        break;
      // An unknown operation has an unknown length, so the bytes after it cannot be read reliably
      // and the program ends. ShapeInverse lands here too if it is anywhere but first.
      default:
        return;
    }
  }
}

} // namespace

// Covers the G3 codes that are a circle or an arrow in Unicode and returns 0 for others. None of
// these codes has an entry in G3Programs, so a code is answered by this function or by
// DrawG3Shape, never by both.
char32_t G3FontCodePoint(uint8_t code)
{
  switch (code)
  {
    case 0x4D:
      return U'\u25E6';
    case 0x4E:
      return U'\u25CF';
    case 0x4F:
      return U'\u25CB';
    case 0x5B:
      return U'\u2192';
    case 0x5C:
      return U'\u2190';
    case 0x5D:
      return U'\u2191';
    case 0x5E:
      return U'\u2193';
    default:
      return 0;
  }
}

// Draws a G3 shape into mask, which the caller provides with room for width * height bytes, and
// leaves 1 for set and 0 for clear pixels. Returns false with the mask untouched if the code has
// no program or a dimension is not positive.
bool DrawG3Shape(uint8_t code, int width, int height, uint8_t* mask)
{
  const Program* program = FindProgram(code);
  if (!program || width <= 0 || height <= 0)
    return false;
  // The operations write only the pixels they cover and nested shapes are merged with OR, so old
  // contents would show through without this.
  std::memset(mask, 0, static_cast<size_t>(width) * height);
  Canvas canvas{width, height, mask};
  Run(*program, canvas, 0);
  // Inversion has to come last, over the finished picture: 0x2C first draws the left triangle and
  // ends up as everything but that triangle.
  if (!program->empty() && (*program)[0] == ShapeInverse)
    for (int i = 0; i < width * height; ++i)
      mask[i] = !mask[i];
  return true;
}

} // namespace TeletextCharsets
