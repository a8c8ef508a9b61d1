/*
 * Turns raw radio data numbers into something to show, by looking them up in constant tables.
 * Character codes, programme type codes and country codes go through the three lookup functions,
 * which bring the index into range or refuse it before touching a table in the unnamed namespace.
 * The entity list has no lookup function: callers walk it themselves with its count. Nothing here
 * is ever written, so the functions share no changing state, need no order of calls and return
 * pointers and references that stay valid for the whole run.
 */
#include "player/videoplayer/RadioDataTables.h"

#include <iterator>

namespace
{

// Indexed by the character code less 0x80, so the position of an entry is its meaning and none may
// be inserted or dropped. The mapping can't be reversed: 0xA2 and 0xA9 both give 0xA9.
constexpr uint8_t characters[128] = {
    0xE1, 0xE0, 0xE9, 0xE8, 0xED, 0xEC, 0xF3, 0xF2, 0xFA, 0xF9, 0xD1, 0xC7, 0x8C, 0xDF, 0x8E, 0x8F,
    0xE2, 0xE4, 0xEA, 0xEB, 0xEE, 0xEF, 0xF4, 0xF6, 0xFB, 0xFC, 0xF1, 0xE7, 0x9C, 0x9D, 0x9E, 0x9F,
    0xAA, 0xA1, 0xA9, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xA3, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xBA, 0xB9, 0xB2, 0xB3, 0xB1, 0xA1, 0xB6, 0xB7, 0xB5, 0xBF, 0xF7, 0xB0, 0xBC, 0xBD, 0xBE, 0xA7,
    0xC1, 0xC0, 0xC9, 0xC8, 0xCD, 0xCC, 0xD3, 0xD2, 0xDA, 0xD9, 0xCA, 0xCB, 0xCC, 0xCD, 0xD0, 0xCF,
    0xC2, 0xC4, 0xCA, 0xCB, 0xCE, 0xCF, 0xD4, 0xD6, 0xDB, 0xDC, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xC3, 0xC5, 0xC6, 0xE3, 0xE4, 0xDD, 0xD5, 0xD8, 0xDE, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xF0,
    0xE3, 0xE5, 0xE6, 0xF3, 0xF4, 0xFD, 0xF5, 0xF8, 0xFE, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// The row number is the programme type code, and each row holds the RDS pair first and the RBDS
// pair second, because the same code means different things in each: 5 is "education" in RDS but
// "rockmusic" in RBDS. A key found in both columns keeps one string id, as "rockmusic" does with
// 29951 in rows 5 and 11. Rows 27 and 28 have no RBDS meaning, so test for the empty key or -1
// before using that half.
constexpr RDSProgrammeType programmeTypes[32] = {
    {"none", 29940, "none", 29940},
    {"news", 29941, "news", 29941},
    {"currentaffairs", 29942, "information", 29943},
    {"information", 29943, "sport", 29944},
    {"sport", 29944, "talk", 29939},
    {"education", 29945, "rockmusic", 29951},
    {"drama", 29946, "classicrockmusic", 29977},
    {"cultures", 29947, "adulthits", 29937},
    {"science", 29948, "softrock", 29938},
    {"variedspeech", 29949, "top40", 29972},
    {"popmusic", 29950, "countrymusic", 29965},
    {"rockmusic", 29951, "oldiesmusic", 29967},
    {"easylistening", 29952, "softmusic", 29936},
    {"lightclassics", 29953, "nostalgia", 29979},
    {"seriousclassics", 29954, "jazzmusic", 29964},
    {"othermusic", 29955, "classical", 29978},
    {"weather", 29956, "randb", 29975},
    {"finance", 29957, "softrandb", 29976},
    {"childrensprogs", 29958, "language", 29932},
    {"socialaffairs", 29959, "religiousmusic", 29973},
    {"religion", 29960, "religioustalk", 29974},
    {"phonein", 29961, "personality", 29934},
    {"travelandtouring", 29962, "public", 29935},
    {"leisureandhobby", 29963, "college", 29933},
    {"jazzmusic", 29964, "spanishtalk", 29927},
    {"countrymusic", 29965, "spanishmusic", 29928},
    {"nationalmusic", 29966, "hiphop", 29929},
    {"oldiesmusic", 29967, "", -1},
    {"folkmusic", 29968, "", -1},
    {"documentary", 29969, "weather", 29956},
    {"alarmtest", 29970, "alarmtest", 29970},
    {"alarm-alarm", 29971, "alarm-alarm", 29971},
};

using CountryRow = const char* [7];

// Rows are the PI country less one, columns the third argument of GetRDSCountryCode. "__" fills
// the cells without a country, and the lookup returns it like any other text, so a caller has to
// tell it from a real code. Write it out in new rows too: a cell left off would be a null pointer,
// which callers take as outside the tables.
constexpr CountryRow countriesA[15] = {
    {"US", "__", "AI", "BO", "GT", "__", "__"}, {"US", "__", "AG", "CO", "HN", "__", "__"},
    {"US", "__", "EC", "JM", "AW", "__", "__"}, {"US", "__", "FK", "MQ", "__", "__", "__"},
    {"US", "__", "BB", "GF", "MS", "__", "__"}, {"US", "__", "BZ", "PY", "TT", "__", "__"},
    {"US", "__", "KY", "NI", "PE", "__", "__"}, {"US", "__", "CR", "__", "SR", "__", "__"},
    {"US", "__", "CU", "PA", "UY", "__", "__"}, {"US", "__", "AR", "DM", "KN", "__", "__"},
    {"US", "CA", "BR", "DO", "LC", "MX", "__"}, {"__", "CA", "BM", "CL", "SV", "VC", "__"},
    {"US", "CA", "AN", "GD", "HT", "MX", "__"}, {"US", "CA", "GP", "TC", "VE", "MX", "__"},
    {"__", "GL", "BS", "GY", "__", "VG", "PM"},
};

// Columns 4 to 6 hold only "__" here; they exist because the tables share one row type, whose
// width countriesA needs for its last column.
constexpr CountryRow countriesD[15] = {
    {"CM", "NA", "SL", "__", "__", "__", "__"},       {"CF", "LR", "ZW", "__", "__", "__", "__"},
    {"DJ", "GH", "MZ", "EH", "__", "__", "__"},       {"MG", "MR", "UG", "xx", "__", "__", "__"},
    {"ML", "ST", "SZ", "RW", "__", "__", "__"},       {"AO", "CV", "KE", "LS", "__", "__", "__"},
    {"GQ", "SN", "SO", "__", "__", "__", "__"},       {"GA", "GM", "NE", "SC", "__", "__", "__"},
    {"GN", "BI", "TD", "__", "__", "__", "__"},       {"ZA", "AC", "GW", "MU", "__", "__", "__"},
    {"BF", "BW", "ZR", "__", "__", "__", "__"},       {"CG", "KM", "CI", "SD", "__", "__", "__"},
    {"TG", "TZ", "Zanzibar", "__", "__", "__", "__"}, {"BJ", "ET", "ZM", "__", "__", "__", "__"},
    {"MW", "NG", "__", "__", "__", "__", "__"},
};

// A country can stand in more than one row: "DE" is in column 0 for PI countries 1 and 13, so a
// code doesn't lead back to a single PI country.
constexpr CountryRow countriesE[15] = {
    {"DE", "GR", "MA", "__", "MD", "__", "__"}, {"DZ", "CY", "CZ", "IE", "EE", "__", "__"},
    {"AD", "SM", "PL", "TR", "KG", "__", "__"}, {"IL", "CH", "VA", "MK", "__", "__", "__"},
    {"IT", "JO", "SK", "TJ", "__", "__", "__"}, {"BE", "FI", "SY", "__", "UA", "__", "__"},
    {"RU", "LU", "TN", "__", "__", "__", "__"}, {"PS", "BG", "__", "NL", "PT", "__", "__"},
    {"AL", "DK", "LI", "LV", "SI", "__", "__"}, {"AT", "GI", "IS", "LB", "AM", "__", "__"},
    {"HU", "IQ", "MC", "AZ", "UZ", "__", "__"}, {"MT", "GB", "LT", "HR", "GE", "__", "__"},
    {"DE", "LY", "YU", "KZ", "__", "__", "__"}, {"__", "RO", "ES", "SE", "TM", "__", "__"},
    {"EG", "FR", "NO", "BY", "BA", "__", "__"},
};

// Column 0 is "AU" for PI countries 1 to 8, so there the row alone doesn't change the result.
constexpr CountryRow countriesF[15] = {
    {"AU", "KI", "KW", "LA", "__", "__", "__"}, {"AU", "BT", "QA", "TH", "__", "__", "__"},
    {"AU", "BD", "KH", "TO", "__", "__", "__"}, {"AU", "PK", "WS", "__", "__", "__", "__"},
    {"AU", "FJ", "IN", "__", "__", "__", "__"}, {"AU", "OM", "MO", "__", "__", "__", "__"},
    {"AU", "NR", "VN", "__", "__", "__", "__"}, {"AU", "IR", "PH", "__", "__", "__", "__"},
    {"SA", "NZ", "JP", "PG", "__", "__", "__"}, {"AF", "SB", "SG", "__", "__", "__", "__"},
    {"MM", "BN", "MV", "YE", "__", "__", "__"}, {"CN", "LK", "ID", "__", "__", "__", "__"},
    {"KP", "TW", "AE", "__", "__", "__", "__"}, {"BH", "KR", "NP", "FM", "__", "__", "__"},
    {"MY", "HK", "VU", "MN", "__", "__", "__"},
};

} // namespace

// Order matters when the list is applied from top to bottom: "&amp;" comes before the letters, so
// "&amp;auml;" first becomes "&auml;" and then the letter itself. Names differing only in case,
// such as "&Auml;" and "&auml;", are separate entries, so matching has to respect case.
const RDSEntity RDSEntities[] = {
    {"&apos;", "'"},
    {"&amp;", "&"},
    {"&quot;", "\""},
    {"&gt", ">"},
    {"&lt", "<"},
    {"&copy;", "c"},
    {"&times;", "*"},
    {"&nbsp;", " "},
    {"&Auml;", "\xC3\x84"},
    {"&auml;", "\xC3\xA4"},
    {"&Ouml;", "\xC3\x96"},
    {"&ouml;", "\xC3\xB6"},
    {"&Uuml;", "\xC3\x9C"},
    {"&uuml;", "\xC3\xBC"},
    {"&szlig;", "\xC3\x9F"},
    {"&deg;", "\xC2\xB0"},
    {"&Agrave;", "\xC3\x80"},
    {"&Aacute;", "\xC3\x81"},
    {"&Acirc;", "\xC3\x82"},
    {"&Atilde;", "\xC3\x83"},
    {"&agrave;", "\xC3\xA0"},
    {"&aacute;", "\xC3\xA1"},
    {"&acirc;", "\xC3\xA2"},
    {"&atilde;", "\xC3\xA3"},
    {"&Egrave;", "\xC3\x88"},
    {"&Eacute;", "\xC3\x89"},
    {"&Ecirc;", "\xC3\x8A"},
    {"&Euml;", "\xC3\x8B"},
    {"&egrave;", "\xC3\xA8"},
    {"&eacute;", "\xC3\xA9"},
    {"&ecirc;", "\xC3\xAA"},
    {"&euml;", "\xC3\xAB"},
    {"&Igrave;", "\xC3\x8C"},
    {"&Iacute;", "\xC3\x8D"},
    {"&Icirc;", "\xC3\x8E"},
    {"&Iuml;", "\xC3\x8F"},
    {"&igrave;", "\xC3\xAC"},
    {"&iacute;", "\xC3\xAD"},
    {"&icirc;", "\xC3\xAE"},
    {"&iuml;", "\xC3\xAF"},
    {"&Ograve;", "\xC3\x92"},
    {"&Oacute;", "\xC3\x93"},
    {"&Ocirc;", "\xC3\x94"},
    {"&Otilde;", "\xC3\x95"},
    {"&ograve;", "\xC3\xB2"},
    {"&oacute;", "\xC3\xB3"},
    {"&ocirc;", "\xC3\xB4"},
    {"&otilde;", "\xC3\xB5"},
    {"&Ugrave;", "\xC3\x99"},
    {"&Uacute;", "\xC3\x9A"},
    {"&Ucirc;", "\xC3\x9B"},
    {"&Ntilde;", "\xC3\x91"},
    {"&ugrave;", "\xC3\xB9"},
    {"&uacute;", "\xC3\xBA"},
    {"&ucirc;", "\xC3\xBB"},
    {"&ntilde;", "\xC3\xB1"},
};
// Counted here because the header declares the array without a size, so other files can't work it
// out; it follows the list when entries are added.
const size_t RDSEntityCount = std::size(RDSEntities);

uint8_t RDSCharacterToLatin1(uint8_t character)
{
  // Codes below 0x80 must leave here, as subtracting 0x80 from them would give a negative index.
  if (character < 0x80 || character == 0xFF)
    return character;
  // For example, 0x91 gives index 17, the second entry of the second row, 0xE4.
  return characters[character - 0x80];
}

const RDSProgrammeType& GetRDSProgrammeType(int code)
{
  // Keeps the low five bits, so any int lands on a row: 33 gives row 1 and -1 gives row 31. An
  // out-of-range code is therefore not reported but wraps.
  return programmeTypes[code & 31];
}

const char* GetRDSCountryCode(int eccHighNibble, int piCountry, int column)
{
  // PI country 0 is refused because the rows start at 1 and it would index before the table. This
  // runs before the nibble is looked at, so the cases below can index without checks.
  if (piCountry < 1 || piCountry > 15 || column < 0 || column > 6)
    return nullptr;
  switch (eccHighNibble)
  {
    case 0xA:
      // With PI country 11 and column 1 this reads row 10 and gives "CA".
      return countriesA[piCountry - 1][column];
    case 0xD:
      return countriesD[piCountry - 1][column];
    case 0xE:
      return countriesE[piCountry - 1][column];
    case 0xF:
      return countriesF[piCountry - 1][column];
    // A nibble without a table, such as 0xB, ends like a bad row or column, so callers have one
    // null result to handle.
    default:
      return nullptr;
  }
}
