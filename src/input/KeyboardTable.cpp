/*
 * Ties each key's symbol, character codes, virtual key number and name together in one constant
 * table and finds rows by any of these except the plain character column. The finders turn away an
 * empty or zero key, then hand a test to FindFirst, which walks the table from the top and returns
 * a copy of the first row that fits. Several rows share a value, so their order decides the answer
 * and is part of the behaviour. Nothing here changes after start-up, so the finders can be called
 * in any order.
 */
#include "input/KeyboardTable.h"

#include "core/TextUtils.h"

#include <iterator>

namespace
{

// clang-format off
const KeyboardTableRow KeyRows[] = {
    // Editing keys; "esc" has no symbol of its own.
    {8, 0, 0, 0x08, "backspace"},
    {9, 0, 0, 0x09, "tab"},
    {13, 0, 0, 0x0D, "return"},
    {27, 0, 0, 0x1B, "escape"},
    {0, 0, 0, 0x1B, "esc"},
    // Digits.
    {48, '0', '0', 0x30, "zero"},
    {49, '1', '1', 0x31, "one"},
    {50, '2', '2', 0x32, "two"},
    {51, '3', '3', 0x33, "three"},
    {52, '4', '4', 0x34, "four"},
    {53, '5', '5', 0x35, "five"},
    {54, '6', '6', 0x36, "six"},
    {55, '7', '7', 0x37, "seven"},
    {56, '8', '8', 0x38, "eight"},
    {57, '9', '9', 0x39, "nine"},
    // Upper-case letters: the symbol is the lower-case letter, typed with shift.
    {97, 'A', 'A', 0x41, nullptr},
    {98, 'B', 'B', 0x42, nullptr},
    {99, 'C', 'C', 0x43, nullptr},
    {100, 'D', 'D', 0x44, nullptr},
    {101, 'E', 'E', 0x45, nullptr},
    {102, 'F', 'F', 0x46, nullptr},
    {103, 'G', 'G', 0x47, nullptr},
    {104, 'H', 'H', 0x48, nullptr},
    {105, 'I', 'I', 0x49, nullptr},
    {106, 'J', 'J', 0x4A, nullptr},
    {107, 'K', 'K', 0x4B, nullptr},
    {108, 'L', 'L', 0x4C, nullptr},
    {109, 'M', 'M', 0x4D, nullptr},
    {110, 'N', 'N', 0x4E, nullptr},
    {111, 'O', 'O', 0x4F, nullptr},
    {112, 'P', 'P', 0x50, nullptr},
    {113, 'Q', 'Q', 0x51, nullptr},
    {114, 'R', 'R', 0x52, nullptr},
    {115, 'S', 'S', 0x53, nullptr},
    {116, 'T', 'T', 0x54, nullptr},
    {117, 'U', 'U', 0x55, nullptr},
    {118, 'V', 'V', 0x56, nullptr},
    {119, 'W', 'W', 0x57, nullptr},
    {120, 'X', 'X', 0x58, nullptr},
    {121, 'Y', 'Y', 0x59, nullptr},
    {122, 'Z', 'Z', 0x5A, nullptr},
    // Lower-case letters.
    {97, 'a', 'a', 0x41, "a"},
    {98, 'b', 'b', 0x42, "b"},
    {99, 'c', 'c', 0x43, "c"},
    {100, 'd', 'd', 0x44, "d"},
    {101, 'e', 'e', 0x45, "e"},
    {102, 'f', 'f', 0x46, "f"},
    {103, 'g', 'g', 0x47, "g"},
    {104, 'h', 'h', 0x48, "h"},
    {105, 'i', 'i', 0x49, "i"},
    {106, 'j', 'j', 0x4A, "j"},
    {107, 'k', 'k', 0x4B, "k"},
    {108, 'l', 'l', 0x4C, "l"},
    {109, 'm', 'm', 0x4D, "m"},
    {110, 'n', 'n', 0x4E, "n"},
    {111, 'o', 'o', 0x4F, "o"},
    {112, 'p', 'p', 0x50, "p"},
    {113, 'q', 'q', 0x51, "q"},
    {114, 'r', 'r', 0x52, "r"},
    {115, 's', 's', 0x53, "s"},
    {116, 't', 't', 0x54, "t"},
    {117, 'u', 'u', 0x55, "u"},
    {118, 'v', 'v', 0x56, "v"},
    {119, 'w', 'w', 0x57, "w"},
    {120, 'x', 'x', 0x58, "x"},
    {121, 'y', 'y', 0x59, "y"},
    {122, 'z', 'z', 0x5A, "z"},
    // Printable characters, all four numbers equal to the character.
    {32, ' ', ' ', 0x20, "space"},
    {33, '!', '!', 0x21, "exclaim"},
    {34, '"', '"', 0x22, "doublequote"},
    {35, '#', '#', 0x23, "hash"},
    {36, '$', '$', 0x24, "dollar"},
    {37, '%', '%', 0x25, "percent"},
    {38, '&', '&', 0x26, "ampersand"},
    {39, '\'', '\'', 0x27, "quote"},
    {40, '(', '(', 0x28, "leftbracket"},
    {41, ')', ')', 0x29, "rightbracket"},
    {42, '*', '*', 0x2A, "asterisk"},
    {43, '+', '+', 0x2B, "plus"},
    {44, ',', ',', 0x2C, "comma"},
    {45, '-', '-', 0x2D, "minus"},
    {46, '.', '.', 0x2E, "period"},
    {47, '/', '/', 0x2F, "forwardslash"},
    {58, ':', ':', 0x3A, "colon"},
    {59, ';', ';', 0x3B, "semicolon"},
    {60, '<', '<', 0x3C, "lessthan"},
    {61, '=', '=', 0x3D, "equals"},
    {62, '>', '>', 0x3E, "greaterthan"},
    {63, '?', '?', 0x3F, "questionmark"},
    {64, '@', '@', 0x40, "at"},
    {91, '[', '[', 0x5B, "opensquarebracket"},
    {92, '\\', '\\', 0x5C, "backslash"},
    {93, ']', ']', 0x5D, "closesquarebracket"},
    {94, '^', '^', 0x5E, "caret"},
    {95, '_', '_', 0x5F, "underline"},
    {96, '`', '`', 0x60, "leftquote"},
    {123, '{', '{', 0x7B, "openbrace"},
    {124, '|', '|', 0x7C, "pipe"},
    {125, '}', '}', 0x7D, "closebrace"},
    {126, '~', '~', 0x7E, "tilde"},
    // Numeric pad.
    {256, '0', '0', 0x70, "numpadzero"},
    {257, '1', '1', 0x71, "numpadone"},
    {258, '2', '2', 0x72, "numpadtwo"},
    {259, '3', '3', 0x73, "numpadthree"},
    {260, '4', '4', 0x74, "numpadfour"},
    {261, '5', '5', 0x75, "numpadfive"},
    {262, '6', '6', 0x76, "numpadsix"},
    {263, '7', '7', 0x77, "numpadseven"},
    {264, '8', '8', 0x78, "numpadeight"},
    {265, '9', '9', 0x79, "numpadnine"},
    {267, '/', '/', 0x61, "numpaddivide"},
    {268, '*', '*', 0x62, "numpadtimes"},
    {269, '-', '-', 0x63, "numpadminus"},
    {270, '+', '+', 0x64, "numpadplus"},
    {271, 0, 0, 0x65, "enter"},
    {266, '.', '.', 0x66, "numpadperiod"},
    // Browser and media keys, then the same keys as media remotes send them.
    {166, 0, 0, 0xB0, "browser_back"},
    {167, 0, 0, 0xB1, "browser_forward"},
    {168, 0, 0, 0xB2, "browser_refresh"},
    {169, 0, 0, 0xB3, "browser_stop"},
    {170, 0, 0, 0xB4, "browser_search"},
    {171, 0, 0, 0xB5, "browser_favorites"},
    {172, 0, 0, 0xB6, "browser_home"},
    {173, 0, 0, 0xB7, "volume_mute"},
    {174, 0, 0, 0xB8, "volume_down"},
    {175, 0, 0, 0xB9, "volume_up"},
    {176, 0, 0, 0xBA, "next_track"},
    {177, 0, 0, 0xBB, "prev_track"},
    {178, 0, 0, 0xBC, "stop"},
    {179, 0, 0, 0xBD, "play_pause"},
    {186, 0, 0, 0xC4, "rewind"},
    {187, 0, 0, 0xC5, "fastforward"},
    {180, 0, 0, 0xBE, "launch_mail"},
    {181, 0, 0, 0xBF, "launch_media_select"},
    {182, 0, 0, 0xC0, "launch_app1_pc_icon"},
    {183, 0, 0, 0xC1, "launch_app2_pc_icon"},
    {184, 0, 0, 0xC2, "launch_file_browser"},
    {185, 0, 0, 0xC3, "launch_media_center"},
    {341, 0, 0, 0xBD, "play_pause"},
    {337, 0, 0, 0xBC, "stop"},
    {339, 0, 0, 0xC4, "rewind"},
    {343, 0, 0, 0xC5, "fastforward"},
    {338, 0, 0, 0xC6, "record"},
    // Function keys.
    {282, 0, 0, 0x90, "f1"},
    {283, 0, 0, 0x91, "f2"},
    {284, 0, 0, 0x92, "f3"},
    {285, 0, 0, 0x93, "f4"},
    {286, 0, 0, 0x94, "f5"},
    {287, 0, 0, 0x95, "f6"},
    {288, 0, 0, 0x96, "f7"},
    {289, 0, 0, 0x97, "f8"},
    {290, 0, 0, 0x98, "f9"},
    {291, 0, 0, 0x99, "f10"},
    {292, 0, 0, 0x9A, "f11"},
    {293, 0, 0, 0x9B, "f12"},
    {294, 0, 0, 0x9C, "f13"},
    {295, 0, 0, 0x9D, "f14"},
    {296, 0, 0, 0x9E, "f15"},
    // Navigation.
    {273, 0, 0, 0x80, "up"},
    {274, 0, 0, 0x81, "down"},
    {275, 0, 0, 0x83, "right"},
    {276, 0, 0, 0x82, "left"},
    {277, 0, 0, 0x86, "insert"},
    {127, 0, 0, 0x87, "delete"},
    {278, 0, 0, 0x88, "home"},
    {279, 0, 0, 0x89, "end"},
    {280, 0, 0, 0x84, "pageup"},
    {281, 0, 0, 0x85, "pagedown"},
    // Locks and modifiers.
    {300, 0, 0, 0xDA, "numlock"},
    {301, 0, 0, 0xD9, "capslock"},
    {303, 0, 0, 0xD3, "rightshift"},
    {304, 0, 0, 0xD2, "leftshift"},
    {305, 0, 0, 0xD1, "rightctrl"},
    {306, 0, 0, 0xD0, "leftctrl"},
    {308, 0, 0, 0xD4, "leftalt"},
    {311, 0, 0, 0xD6, "leftwindows"},
    {312, 0, 0, 0xD7, "rightwindows"},
    {319, 0, 0, 0xD8, "menu"},
    {19, 0, 0, 0xDD, "pause"},
    {302, 0, 0, 0xDC, "scrolllock"},
    {316, 0, 0, 0xDB, "printscreen"},
    // Extended keys of media keyboards.
    {320, 0, 0, 0xDE, "power"},
    {323, 0, 0, 0xDF, "sleep"},
    {324, 0, 0, 0xE0, "guide"},
    {325, 0, 0, 0xE1, "settings"},
    {326, 0, 0, 0xE2, "info"},
    {327, 0, 0, 0xE3, "red"},
    {328, 0, 0, 0xE4, "green"},
    {329, 0, 0, 0xE5, "yellow"},
    {330, 0, 0, 0xE6, "blue"},
    {331, 0, 0, 0xE7, "zoom"},
    {332, 0, 0, 0xE8, "text"},
    {333, 0, 0, 0xE9, "favorites"},
    {334, 0, 0, 0xEA, "homepage"},
    {335, 0, 0, 0xEB, "config"},
};
// clang-format on

template<class Matches>
std::optional<KeyboardTableRow> FindFirst(Matches matches)
{
  // Earlier rows win. Virtual key 0x1B therefore finds "escape" and not "esc", and the character
  // '0' finds the digit row and not the numeric pad. Moving or inserting rows can change such
  // answers.
  for (const KeyboardTableRow& row : KeyRows)
  {
    // Returned by value, so the caller gets its own copy of the row; its name still points to the
    // literal in the table.
    if (matches(row))
      return row;
  }
  // No row fits. Nothing is logged here; that is left to the caller, as TranslateKeyboardString
  // does.
  return std::nullopt;
}

} // namespace

// Finds a row by its name in any case: "Esc" gives the row with virtual key 0x1B and symbol 0. For
// names that occur twice, such as "stop" or "play_pause", the row from the browser and media keys
// comes first and is the one returned.
std::optional<KeyboardTableRow> CKeyboardTable::FindByName(const std::string& name)
{
  if (name.empty())
    return std::nullopt;
  std::string lower = name;
  TextUtils::ToLower(lower);
  // The null test must stand first: the upper-case letter rows have no name, and comparing a
  // std::string with a null pointer is undefined.
  return FindFirst(
      [&lower](const KeyboardTableRow& row) { return row.name != nullptr && lower == row.name; });
}

// Needs both values to fit, which is what tells letters apart: symbol 97 with 'a' finds the row
// named "a", while 97 with 'A' finds the upper-case row without a name. A pair with no row of its
// own, such as symbol 49 with '!', finds nothing.
std::optional<KeyboardTableRow> CKeyboardTable::FindBySymbolAndUnicode(uint16_t symbol,
                                                                       uint16_t unicode)
{
  // Symbol 0 means that there is none. Without this test, 0 with unicode 0 would find the "esc"
  // row. A unicode of 0 is allowed, so symbol 282 with 0 finds "f1".
  if (symbol == 0)
    return std::nullopt;
  return FindFirst([symbol, unicode](const KeyboardTableRow& row) {
    return row.symbol == symbol && row.unicode == unicode;
  });
}

// Finds a row by character alone, so keys that type the same character can't be told apart: '+'
// gives the row "plus", not "numpadplus". The row for an upper-case letter has a null name.
std::optional<KeyboardTableRow> CKeyboardTable::FindByUnicode(uint16_t unicode)
{
  // Keys that type nothing have 0 in this column, so searching for 0 would return the first of
  // them, "backspace".
  if (unicode == 0)
    return std::nullopt;
  return FindFirst([unicode](const KeyboardTableRow& row) { return row.unicode == unicode; });
}

// Finds a row by symbol alone. For a letter this is the upper-case row, as those stand first: 97
// gives 'A' with a null name, so test the name before using it. FindBySymbolAndUnicode is the way
// to reach the lower-case row.
std::optional<KeyboardTableRow> CKeyboardTable::FindBySymbol(uint16_t symbol)
{
  // Keeps 0 from matching "esc", the row that has no symbol.
  if (symbol == 0)
    return std::nullopt;
  return FindFirst([symbol](const KeyboardTableRow& row) { return row.symbol == symbol; });
}

// Goes from a virtual key number back to a named key, so the name of a returned row is not null.
std::optional<KeyboardTableRow> CKeyboardTable::FindByVirtualKey(uint8_t virtualKey)
{
  if (virtualKey == 0)
    return std::nullopt;
  return FindFirst([virtualKey](const KeyboardTableRow& row) {
    // Skipping nameless rows matters for letters: 0x41 stands in the rows of both 'A' and 'a', and
    // only the second one has the name "a".
    return row.name != nullptr && row.virtualKey == virtualKey;
  });
}

// Gives direct access to the whole table for callers that list the keys. The pointer leads to
// constant static data that must not be freed, and count is overwritten with the number of rows.
// Upper-case letter rows are included, so a caller has to expect null names.
const KeyboardTableRow* CKeyboardTable::Rows(size_t& count)
{
  // Taken from the array itself, so it stays right when rows are added or removed.
  count = std::size(KeyRows);
  return KeyRows;
}
