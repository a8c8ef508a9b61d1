#pragma once

#include <cstdint>

// Button codes: the low 16 bits name a button, the bits above carry the
// modifiers (keyboard codes only).
constexpr uint32_t KeyRemoteLast = 0x00FF;

// Gamepad buttons 256..283; the analog ones whose amounts an action carries.
constexpr uint32_t KeyGamepadFirst = 256;
constexpr uint32_t KeyButtonLeftThumbStick = 264;
constexpr uint32_t KeyButtonRightThumbStick = 265;
constexpr uint32_t KeyButtonRightThumbStickUp = 266;
constexpr uint32_t KeyButtonRightThumbStickDown = 267;
constexpr uint32_t KeyButtonRightThumbStickLeft = 268;
constexpr uint32_t KeyButtonRightThumbStickRight = 269;
constexpr uint32_t KeyButtonLeftAnalogTrigger = 278;
constexpr uint32_t KeyButtonRightAnalogTrigger = 279;
constexpr uint32_t KeyButtonLeftThumbStickUp = 280;
constexpr uint32_t KeyButtonLeftThumbStickDown = 281;
constexpr uint32_t KeyButtonLeftThumbStickLeft = 282;
constexpr uint32_t KeyButtonLeftThumbStickRight = 283;
constexpr uint32_t KeyGamepadLast = 283;

// Application command n is KeyAppCommand | n.
constexpr uint32_t KeyAppCommand = 0xD000;

// Mouse: click, double click and long click of button b (0 left, 1 right,
// 2 middle, 3-6 extra) are the base plus b.
constexpr uint32_t KeyMouseClick = 0xE000;
constexpr uint32_t KeyMouseDoubleClick = 0xE010;
constexpr uint32_t KeyMouseLongClick = 0xE020;
constexpr uint32_t KeyMouseWheelUp = 0xE101;
constexpr uint32_t KeyMouseWheelDown = 0xE102;
constexpr uint32_t KeyMouseMove = 0xE103;
constexpr uint32_t KeyMouseDrag = 0xE104;
constexpr uint32_t KeyMouseDragStart = 0xE105;
constexpr uint32_t KeyMouseDragEnd = 0xE106;
constexpr uint32_t KeyMouseRightDrag = 0xE107;
constexpr uint32_t KeyMouseRightDragStart = 0xE108;
constexpr uint32_t KeyMouseRightDragEnd = 0xE109;
constexpr uint32_t KeyMouseNoop = 0xEFFF;

// Keyboard key with virtual key v is KeyVirtualKey | v; a key event without
// a virtual key gets KeyVirtualKeyNone. KeyVirtualKey alone is produced by
// no key event, which is why unknown key names map to it.
constexpr uint32_t KeyVirtualKey = 0xF000;
constexpr uint32_t KeyVirtualKeyNone = 0xF200;

constexpr uint32_t KeyInvalid = 0xFFFF;

// The raw button event: which button of which device, with its modifiers,
// typed character, hold time and analog values. Copied freely by value.
class CKey
{
public:
  // Kept in the modifiers field and OR'ed into keyboard button codes.
  enum Modifier : uint32_t
  {
    ModifierCtrl = 0x10000,
    ModifierShift = 0x20000,
    ModifierAlt = 0x40000,
    ModifierSuper = 0x100000,
    ModifierMeta = 0x200000,
    ModifierLongpress = 0x1000000,
  };

  CKey() = default;
  CKey(uint32_t buttonCode, uint32_t heldTime);
  // Analog input: triggers 0..255, thumb-sticks -1..1, repeat in seconds.
  CKey(uint32_t buttonCode, uint8_t leftTrigger, uint8_t rightTrigger, float leftThumbX,
       float leftThumbY, float rightThumbX, float rightThumbY, float repeat);
  // A keyboard key: the modifiers go into the button code as well.
  CKey(uint8_t virtualKey, uint16_t unicode, uint8_t ascii, uint32_t modifiers, uint32_t heldTime);
  CKey(const CKey& other) = default;
  CKey& operator=(const CKey& other) = default;
  virtual ~CKey() = default;

  void Reset();

  uint32_t GetButtonCode() const { return m_buttonCode; }
  uint8_t GetVKey() const { return m_vkey; }
  uint16_t GetUnicode() const { return m_unicode; }
  uint8_t GetAscii() const { return m_ascii; }
  uint32_t GetModifiers() const { return m_modifiers; }
  uint32_t GetHeld() const { return m_held; }
  uint8_t GetLeftTrigger() const { return m_leftTrigger; }
  uint8_t GetRightTrigger() const { return m_rightTrigger; }
  float GetLeftThumbX() const { return m_leftThumbX; }
  float GetLeftThumbY() const { return m_leftThumbY; }
  float GetRightThumbX() const { return m_rightThumbX; }
  float GetRightThumbY() const { return m_rightThumbY; }
  float GetRepeat() const { return m_repeat; }
  bool GetFromService() const { return m_fromService; }

  // The event server's keys are marked and given their character after
  // construction.
  void SetFromService(bool fromService) { m_fromService = fromService; }
  void SetUnicode(uint16_t unicode) { m_unicode = unicode; }

private:
  uint32_t m_buttonCode = KeyInvalid;
  uint8_t m_vkey = 0;
  uint16_t m_unicode = 0;
  uint8_t m_ascii = 0;
  uint32_t m_modifiers = 0;
  uint32_t m_held = 0;
  uint8_t m_leftTrigger = 0;
  uint8_t m_rightTrigger = 0;
  float m_leftThumbX = 0.0f;
  float m_leftThumbY = 0.0f;
  float m_rightThumbX = 0.0f;
  float m_rightThumbY = 0.0f;
  float m_repeat = 0.0f;
  bool m_fromService = false;
};
