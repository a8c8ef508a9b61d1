/*
 * Works out what a key event means: virtual key, character, modifiers and whether it is a long
 * press. ProcessKeyDown and ProcessKeyUp keep just the last pressed key and the time it went down;
 * TranslateKey compares its key with that state and changes nothing. A hold is therefore measured
 * only for a key that ProcessKeyDown has seen. GetKeyName needs none of this state and turns a
 * finished button code back into text.
 */
#include "input/manager/KeyboardStat.h"

#include "core/Log.h"
#include "core/SystemClock.h"
#include "input/KeyboardTable.h"
#include "input/lib/HiddenEntry.h"
#include "input/lib/Key.h"
#include "peripherals/Peripherals.h"

#include <cstdio>

namespace
{
constexpr uint8_t VKeyLShift = 0xA0;
constexpr uint8_t VKeyRShift = 0xA1;
constexpr uint8_t VKeyLCtrl = 0xA2;
constexpr uint8_t VKeyRCtrl = 0xA3;
constexpr uint8_t VKeyLAlt = 0xA4;
constexpr uint8_t VKeyRAlt = 0xA5;

constexpr uint32_t ModLSuper = 0x10;
constexpr uint32_t ModRSuper = 0x20;
constexpr uint32_t ModLMeta = 0x400;
constexpr uint32_t ModRMeta = 0x800;

bool IsLetter(uint16_t c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

uint8_t AsciiOf(uint16_t unicode)
{
  // Space and control characters give 0, as does everything from 128 up: 'a' stays 97, while 32
  // and 0xE9 give 0.
  return unicode > 32 && unicode < 128 ? static_cast<uint8_t>(unicode) : 0;
}
} // namespace

CKeyboardStat::CKeyboardStat() : m_clock(&VrinThreads::SystemClockMillis) {}

bool CKeyboardStat::SameKey(const WinKeySym& a, const WinKeySym& b)
{
  return a.scancode == b.scancode && a.sym == b.sym && a.mod == b.mod && a.unicode == b.unicode;
}

void CKeyboardStat::ProcessKeyDown(const WinKeySym& keysym)
{
  // A repeat of the held key must keep the time of its first press, or the hold would start over
  // with each repeat. Modifiers are compared too, so adding shift during a hold starts the time
  // anew.
  if (SameKey(keysym, m_lastKeysym))
    return;
  m_lastKeysym = keysym;
  m_lastKeyTime = m_clock();
}

void CKeyboardStat::ProcessKeyUp()
{
  // Whichever key was released, the hold ends. Time 0 tells TranslateKey that no key is down.
  m_lastKeysym = WinKeySym{};
  m_lastKeyTime = 0;
}

CKey CKeyboardStat::TranslateKey(const WinKeySym& keysym) const
{
  const uint32_t mod = keysym.mod;
  uint32_t modifiers = 0;
  if (mod & (WinModLCtrl | WinModRCtrl))
    modifiers |= CKey::ModifierCtrl;
  if (mod & (WinModLShift | WinModRShift))
    modifiers |= CKey::ModifierShift;
  if (mod & (WinModLAlt | WinModRAlt))
    modifiers |= CKey::ModifierAlt;
  if (mod & (ModLSuper | ModRSuper))
    modifiers |= CKey::ModifierSuper;
  if (mod & (ModLMeta | ModRMeta))
    modifiers |= CKey::ModifierMeta;

  // While a hidden entry is active the log must not show which key was pressed.
  if (CHiddenEntry::Active())
    CLog::Log(LOGDEBUG, "Keyboard: a key of a hidden entry");
  else
    CLog::Log(LOGDEBUG, "Keyboard: scancode: 0x%02x, sym: 0x%04x, unicode: 0x%04x, modifier: 0x%x",
              keysym.scancode, static_cast<unsigned int>(keysym.sym), keysym.unicode, mod);

  uint16_t unicode = keysym.unicode;
  uint8_t vkey = 0;
  uint8_t ascii = 0;
  const auto symbol = static_cast<uint16_t>(keysym.sym);

  // A peripheral with keys of its own (a keyboard's remote side) may take
  // the key; else the key table decides.
  PERIPHERALS::CPeripherals* peripherals = PERIPHERALS::CPeripherals::Existing();
  if (peripherals != nullptr && peripherals->LookupSymAndUnicode(keysym, vkey, unicode))
  {
    // It ran the device's command: the key itself means nothing more.
  }
  else if (auto row = CKeyboardTable::FindBySymbolAndUnicode(symbol, unicode))
  {
    vkey = row->virtualKey;
    ascii = row->ascii;
  }
  else if (auto row = CKeyboardTable::FindByUnicode(unicode))
  {
    vkey = row->virtualKey;
    ascii = row->ascii;
  }
  else if (auto row = CKeyboardTable::FindBySymbol(symbol))
  {
    // Matched by the symbol alone, the loosest of the three lookups. If the row has no character,
    // the event's own is dropped and ascii stays 0.
    vkey = row->virtualKey;
    if (row->unicode == 0 && unicode != 0)
      unicode = 0;
    else
      ascii = AsciiOf(unicode);
  }
  else if (mod & WinModLShift)
    vkey = VKeyLShift;
  else if (mod & WinModRShift)
    vkey = VKeyRShift;
  else if (mod & WinModLAlt)
    vkey = VKeyLAlt;
  else if (mod & WinModRAlt)
    vkey = VKeyRAlt;
  else if (mod & WinModLCtrl)
    vkey = VKeyLCtrl;
  else if (mod & WinModRCtrl)
    vkey = VKeyRCtrl;
  else
    ascii = AsciiOf(unicode);

  uint32_t held = 0;
  // The unsigned difference stays right when the clock wraps. A hold of exactly 250 ms is not yet
  // a long press, 251 ms is.
  if (m_lastKeyTime != 0 && SameKey(keysym, m_lastKeysym))
  {
    held = m_clock() - m_lastKeyTime;
    if (held > LongPressMs)
      modifiers |= CKey::ModifierLongpress;
  }

  // A shifted digit or sign already is its own character.
  if (modifiers == CKey::ModifierShift && !IsLetter(unicode) && !(vkey >= 0x90 && vkey <= 0xA7))
    modifiers = 0;

  return CKey(vkey, unicode, ascii, modifiers, held);
}

std::string CKeyboardStat::GetKeyName(uint32_t code)
{
  std::string name;
  if (code & CKey::ModifierCtrl)
    name += "ctrl-";
  if (code & CKey::ModifierShift)
    name += "shift-";
  if (code & CKey::ModifierAlt)
    name += "alt-";
  if (code & CKey::ModifierSuper)
    name += "win-";
  if (code & CKey::ModifierMeta)
    name += "meta-";
  if (code & CKey::ModifierLongpress)
    name += "long-";

  // The low byte is the virtual key: 0x1f041 gives 0x41, which without a named table row would
  // appear as the decimal 65.
  const auto vkey = static_cast<uint8_t>(code & 0xFF);
  if (auto row = CKeyboardTable::FindByVirtualKey(vkey); row && row->name)
    name += row->name;
  else
    name += std::to_string(vkey);

  char hex[24];
  std::snprintf(hex, sizeof(hex), " (0x%02x)", static_cast<unsigned int>(code));
  return name + hex;
}
