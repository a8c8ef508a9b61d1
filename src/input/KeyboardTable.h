#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One key of the keyboard: the symbol that key events carry, the character
// it types, and the system's own key number that keyboard button codes
// carry (KeyVirtualKey | virtualKey). Some rows have no name.
struct KeyboardTableRow
{
  uint16_t symbol;
  uint16_t unicode;
  uint8_t ascii;
  uint8_t virtualKey;
  const char* name; // null for a row without a name
};

// Look-ups over the fixed key table, each giving a copy of the first row in
// table order that matches. A 0 symbol, unicode or virtual key and an empty
// name match nothing, except a 0 unicode beside a symbol.
class CKeyboardTable
{
public:
  CKeyboardTable() = delete;

  // Compared lower-cased; rows without a name are skipped.
  static std::optional<KeyboardTableRow> FindByName(const std::string& name);
  static std::optional<KeyboardTableRow> FindBySymbolAndUnicode(uint16_t symbol, uint16_t unicode);
  static std::optional<KeyboardTableRow> FindByUnicode(uint16_t unicode);
  static std::optional<KeyboardTableRow> FindBySymbol(uint16_t symbol);
  // Among the rows that have a name.
  static std::optional<KeyboardTableRow> FindByVirtualKey(uint8_t virtualKey);

  // Every row in table order, for tests and tools.
  static const KeyboardTableRow* Rows(size_t& count);
};
