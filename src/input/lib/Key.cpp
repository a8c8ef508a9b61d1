/*
 * Builds key events for plain buttons, analog input and the keyboard.
 */
#include "input/lib/Key.h"

CKey::CKey(uint32_t buttonCode, uint32_t heldTime) : m_buttonCode(buttonCode), m_held(heldTime) {}

CKey::CKey(uint32_t buttonCode, uint8_t leftTrigger, uint8_t rightTrigger, float leftThumbX,
           float leftThumbY, float rightThumbX, float rightThumbY, float repeat)
    : m_buttonCode(buttonCode), m_leftTrigger(leftTrigger), m_rightTrigger(rightTrigger),
      m_leftThumbX(leftThumbX), m_leftThumbY(leftThumbY), m_rightThumbX(rightThumbX),
      m_rightThumbY(rightThumbY), m_repeat(repeat)
{}

// Key 0x41 with Ctrl becomes 0xF041 | 0x10000 = 0x1F041; with virtual key 0 the code is 0xF200
// plus the modifiers.
CKey::CKey(uint8_t virtualKey, uint16_t unicode, uint8_t ascii, uint32_t modifiers,
           uint32_t heldTime)
    : m_buttonCode((virtualKey != 0 ? KeyVirtualKey | virtualKey : KeyVirtualKeyNone) | modifiers),
      m_vkey(virtualKey), m_unicode(unicode), m_ascii(ascii), m_modifiers(modifiers),
      m_held(heldTime)
{}

// Drops the service mark as well; the code becomes KeyInvalid.
void CKey::Reset()
{
  *this = CKey();
}
