#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class IInputCodingTable;
class TiXmlElement;

// One layout of the on-screen keyboard: rows of keys for each modifier set.
class CKeyboardLayout
{
public:
  enum ModifierKey : unsigned
  {
    ModifierKeyNone = 0x00,
    ModifierKeyShift = 0x01,
    ModifierKeySymbol = 0x02
  };

  CKeyboardLayout();
  virtual ~CKeyboardLayout();
  CKeyboardLayout(const CKeyboardLayout&) = default;
  CKeyboardLayout& operator=(const CKeyboardLayout&) = default;

  bool Load(const TiXmlElement* element);

  std::string GetIdentifier() const;
  std::string GetName() const;
  const std::string& GetLanguage() const { return m_language; }
  const std::string& GetLayout() const { return m_layout; }
  // "" for a key out of range, a blank key or a modifier set not defined.
  std::string GetCharAt(unsigned row, unsigned column, unsigned modifiers = 0) const;
  // Copies share it; none when the layout names no known table.
  std::shared_ptr<IInputCodingTable> GetCodingTable() const { return m_codingtable; }

  using KeyboardRow = std::vector<std::string>;
  using KeyboardRows = std::vector<KeyboardRow>;
  using Keyboards = std::map<unsigned, KeyboardRows>;
  const Keyboards& GetKeyboards() const { return m_keyboards; }

  // The display-name format of string 311 with its two "%s" filled; no
  // other conversion of the translated text is read.
  static std::string FormatName(const std::string& format, const std::string& language,
                                const std::string& layout);

private:
  static KeyboardRow BreakCharacters(const std::string& chars);

  std::string m_language;
  std::string m_layout;
  Keyboards m_keyboards;
  std::shared_ptr<IInputCodingTable> m_codingtable;
};
