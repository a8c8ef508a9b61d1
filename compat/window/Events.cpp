/*
 * Turns SDL events into the window messages that callers take one at a time from PollEvent, and
 * keeps a keyboard state in step with the keys handed out. PollEvent first empties s_textKeys,
 * then passes SDL events to Translate until one yields a message; ignored events are skipped
 * inside that loop. Keys go through the s_positions table, which gives scan code, extended flag
 * and virtual key, and then update s_keyState before their text is attached. The scan-code
 * conversions at the end search the same table, so the order of its rows matters. Neither the
 * queue nor the key state is locked.
 */
#include "compat/window/Events.h"

#include "compat/window/VirtualKeys.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>
#include <deque>

namespace compatwindow
{
namespace
{
// Where a key sits: its PC scan code, extended flag and the virtual key the
// position has when the layout does not decide (letters, digits and
// punctuation take the layout's character instead).
struct KeyPosition
{
  SDL_Scancode sdl;
  // Zero means that the key has no scan code, as for Help and Cancel; ScanCodeToVirtualKey must
  // never match on it.
  uint8_t scan;
  // Separates keys that share a scan code: 0x1C is Enter when false and keypad Enter when true.
  bool extended;
  int virtualKey;
  // The key with Num Lock off, for keypad keys; 0 otherwise.
  int virtualKeyNumLockOff;
};

// Searched from the top, with the first match winning, so rows that share a scan code or a virtual
// key must keep their order. For example, 0x35 is both slash and keypad divide, and
// ScanCodeToVirtualKey answers with slash because its row comes first; VK_RETURN likewise maps
// back to the main Enter key. The function keys count upwards from VK_F1, which relies on their
// codes being consecutive.
constexpr KeyPosition s_positions[] = {
    {SDL_SCANCODE_A, 0x1E, false, 'A', 0},
    {SDL_SCANCODE_B, 0x30, false, 'B', 0},
    {SDL_SCANCODE_C, 0x2E, false, 'C', 0},
    {SDL_SCANCODE_D, 0x20, false, 'D', 0},
    {SDL_SCANCODE_E, 0x12, false, 'E', 0},
    {SDL_SCANCODE_F, 0x21, false, 'F', 0},
    {SDL_SCANCODE_G, 0x22, false, 'G', 0},
    {SDL_SCANCODE_H, 0x23, false, 'H', 0},
    {SDL_SCANCODE_I, 0x17, false, 'I', 0},
    {SDL_SCANCODE_J, 0x24, false, 'J', 0},
    {SDL_SCANCODE_K, 0x25, false, 'K', 0},
    {SDL_SCANCODE_L, 0x26, false, 'L', 0},
    {SDL_SCANCODE_M, 0x32, false, 'M', 0},
    {SDL_SCANCODE_N, 0x31, false, 'N', 0},
    {SDL_SCANCODE_O, 0x18, false, 'O', 0},
    {SDL_SCANCODE_P, 0x19, false, 'P', 0},
    {SDL_SCANCODE_Q, 0x10, false, 'Q', 0},
    {SDL_SCANCODE_R, 0x13, false, 'R', 0},
    {SDL_SCANCODE_S, 0x1F, false, 'S', 0},
    {SDL_SCANCODE_T, 0x14, false, 'T', 0},
    {SDL_SCANCODE_U, 0x16, false, 'U', 0},
    {SDL_SCANCODE_V, 0x2F, false, 'V', 0},
    {SDL_SCANCODE_W, 0x11, false, 'W', 0},
    {SDL_SCANCODE_X, 0x2D, false, 'X', 0},
    {SDL_SCANCODE_Y, 0x15, false, 'Y', 0},
    {SDL_SCANCODE_Z, 0x2C, false, 'Z', 0},
    {SDL_SCANCODE_1, 0x02, false, '1', 0},
    {SDL_SCANCODE_2, 0x03, false, '2', 0},
    {SDL_SCANCODE_3, 0x04, false, '3', 0},
    {SDL_SCANCODE_4, 0x05, false, '4', 0},
    {SDL_SCANCODE_5, 0x06, false, '5', 0},
    {SDL_SCANCODE_6, 0x07, false, '6', 0},
    {SDL_SCANCODE_7, 0x08, false, '7', 0},
    {SDL_SCANCODE_8, 0x09, false, '8', 0},
    {SDL_SCANCODE_9, 0x0A, false, '9', 0},
    {SDL_SCANCODE_0, 0x0B, false, '0', 0},
    {SDL_SCANCODE_RETURN, 0x1C, false, VK_RETURN, 0},
    {SDL_SCANCODE_ESCAPE, 0x01, false, VK_ESCAPE, 0},
    {SDL_SCANCODE_BACKSPACE, 0x0E, false, VK_BACK, 0},
    {SDL_SCANCODE_TAB, 0x0F, false, VK_TAB, 0},
    {SDL_SCANCODE_SPACE, 0x39, false, VK_SPACE, 0},
    {SDL_SCANCODE_MINUS, 0x0C, false, VK_OEM_MINUS, 0},
    {SDL_SCANCODE_EQUALS, 0x0D, false, VK_OEM_PLUS, 0},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, false, VK_OEM_4, 0},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false, VK_OEM_6, 0},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false, VK_OEM_5, 0},
    {SDL_SCANCODE_NONUSHASH, 0x2B, false, VK_OEM_5, 0},
    {SDL_SCANCODE_SEMICOLON, 0x27, false, VK_OEM_1, 0},
    {SDL_SCANCODE_APOSTROPHE, 0x28, false, VK_OEM_7, 0},
    {SDL_SCANCODE_GRAVE, 0x29, false, VK_OEM_3, 0},
    {SDL_SCANCODE_COMMA, 0x33, false, VK_OEM_COMMA, 0},
    {SDL_SCANCODE_PERIOD, 0x34, false, VK_OEM_PERIOD, 0},
    {SDL_SCANCODE_SLASH, 0x35, false, VK_OEM_2, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false, VK_OEM_102, 0},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, false, VK_CAPITAL, 0},
    {SDL_SCANCODE_F1, 0x3B, false, VK_F1, 0},
    {SDL_SCANCODE_F2, 0x3C, false, VK_F1 + 1, 0},
    {SDL_SCANCODE_F3, 0x3D, false, VK_F1 + 2, 0},
    {SDL_SCANCODE_F4, 0x3E, false, VK_F1 + 3, 0},
    {SDL_SCANCODE_F5, 0x3F, false, VK_F1 + 4, 0},
    {SDL_SCANCODE_F6, 0x40, false, VK_F1 + 5, 0},
    {SDL_SCANCODE_F7, 0x41, false, VK_F1 + 6, 0},
    {SDL_SCANCODE_F8, 0x42, false, VK_F1 + 7, 0},
    {SDL_SCANCODE_F9, 0x43, false, VK_F1 + 8, 0},
    {SDL_SCANCODE_F10, 0x44, false, VK_F1 + 9, 0},
    {SDL_SCANCODE_F11, 0x57, false, VK_F1 + 10, 0},
    {SDL_SCANCODE_F12, 0x58, false, VK_F1 + 11, 0},
    {SDL_SCANCODE_F13, 0x64, false, VK_F1 + 12, 0},
    {SDL_SCANCODE_F14, 0x65, false, VK_F1 + 13, 0},
    {SDL_SCANCODE_F15, 0x66, false, VK_F1 + 14, 0},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true, VK_SNAPSHOT, 0},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, false, VK_SCROLL, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, true, VK_NUMLOCK, 0},
    {SDL_SCANCODE_PAUSE, 0x45, false, VK_PAUSE, 0},
    {SDL_SCANCODE_INSERT, 0x52, true, VK_INSERT, 0},
    {SDL_SCANCODE_HOME, 0x47, true, VK_HOME, 0},
    {SDL_SCANCODE_PAGEUP, 0x49, true, VK_PRIOR, 0},
    {SDL_SCANCODE_DELETE, 0x53, true, VK_DELETE, 0},
    {SDL_SCANCODE_END, 0x4F, true, VK_END, 0},
    {SDL_SCANCODE_PAGEDOWN, 0x51, true, VK_NEXT, 0},
    {SDL_SCANCODE_RIGHT, 0x4D, true, VK_RIGHT, 0},
    {SDL_SCANCODE_LEFT, 0x4B, true, VK_LEFT, 0},
    {SDL_SCANCODE_DOWN, 0x50, true, VK_DOWN, 0},
    {SDL_SCANCODE_UP, 0x48, true, VK_UP, 0},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true, VK_DIVIDE, 0},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false, VK_MULTIPLY, 0},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false, VK_SUBTRACT, 0},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false, VK_ADD, 0},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true, VK_RETURN, 0},
    {SDL_SCANCODE_KP_1, 0x4F, false, VK_NUMPAD1, VK_END},
    {SDL_SCANCODE_KP_2, 0x50, false, VK_NUMPAD2, VK_DOWN},
    {SDL_SCANCODE_KP_3, 0x51, false, VK_NUMPAD3, VK_NEXT},
    {SDL_SCANCODE_KP_4, 0x4B, false, VK_NUMPAD4, VK_LEFT},
    {SDL_SCANCODE_KP_5, 0x4C, false, VK_NUMPAD5, VK_CLEAR},
    {SDL_SCANCODE_KP_6, 0x4D, false, VK_NUMPAD6, VK_RIGHT},
    {SDL_SCANCODE_KP_7, 0x47, false, VK_NUMPAD7, VK_HOME},
    {SDL_SCANCODE_KP_8, 0x48, false, VK_NUMPAD8, VK_UP},
    {SDL_SCANCODE_KP_9, 0x49, false, VK_NUMPAD9, VK_PRIOR},
    {SDL_SCANCODE_KP_0, 0x52, false, VK_NUMPAD0, VK_INSERT},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false, VK_DECIMAL, VK_DELETE},
    {SDL_SCANCODE_APPLICATION, 0x5D, true, VK_APPS, 0},
    {SDL_SCANCODE_HELP, 0x00, false, VK_HELP, 0},
    {SDL_SCANCODE_CANCEL, 0x00, false, VK_CANCEL, 0},
    {SDL_SCANCODE_LCTRL, 0x1D, false, VK_CONTROL, 0},
    {SDL_SCANCODE_LSHIFT, 0x2A, false, VK_SHIFT, 0},
    {SDL_SCANCODE_LALT, 0x38, false, VK_MENU, 0},
    {SDL_SCANCODE_LGUI, 0x5B, true, VK_LWIN, 0},
    {SDL_SCANCODE_RCTRL, 0x1D, true, VK_CONTROL, 0},
    {SDL_SCANCODE_RSHIFT, 0x36, false, VK_SHIFT, 0},
    {SDL_SCANCODE_RALT, 0x38, true, VK_MENU, 0},
    {SDL_SCANCODE_MODE, 0x38, true, VK_MENU, 0},
    {SDL_SCANCODE_RGUI, 0x5C, true, VK_RWIN, 0},
    {SDL_SCANCODE_AC_BACK, 0x6A, true, VK_BROWSER_BACK, 0},
    {SDL_SCANCODE_AC_FORWARD, 0x69, true, VK_BROWSER_FORWARD, 0},
    {SDL_SCANCODE_AC_REFRESH, 0x67, true, VK_BROWSER_REFRESH, 0},
    {SDL_SCANCODE_AC_STOP, 0x68, true, VK_BROWSER_STOP, 0},
    {SDL_SCANCODE_AC_SEARCH, 0x65, true, VK_BROWSER_SEARCH, 0},
    {SDL_SCANCODE_AC_BOOKMARKS, 0x66, true, VK_BROWSER_FAVORITES, 0},
    {SDL_SCANCODE_AC_HOME, 0x32, true, VK_BROWSER_HOME, 0},
    {SDL_SCANCODE_MUTE, 0x20, true, VK_VOLUME_MUTE, 0},
    {SDL_SCANCODE_AUDIOMUTE, 0x20, true, VK_VOLUME_MUTE, 0},
    {SDL_SCANCODE_VOLUMEDOWN, 0x2E, true, VK_VOLUME_DOWN, 0},
    {SDL_SCANCODE_VOLUMEUP, 0x30, true, VK_VOLUME_UP, 0},
    {SDL_SCANCODE_AUDIONEXT, 0x19, true, VK_MEDIA_NEXT_TRACK, 0},
    {SDL_SCANCODE_AUDIOPREV, 0x10, true, VK_MEDIA_PREV_TRACK, 0},
    {SDL_SCANCODE_AUDIOSTOP, 0x24, true, VK_MEDIA_STOP, 0},
    {SDL_SCANCODE_AUDIOPLAY, 0x22, true, VK_MEDIA_PLAY_PAUSE, 0},
    {SDL_SCANCODE_MAIL, 0x6C, true, VK_LAUNCH_MAIL, 0},
    {SDL_SCANCODE_MEDIASELECT, 0x6D, true, VK_LAUNCH_MEDIA_SELECT, 0},
    {SDL_SCANCODE_COMPUTER, 0x6B, true, VK_LAUNCH_APP1, 0},
    {SDL_SCANCODE_CALCULATOR, 0x21, true, VK_LAUNCH_APP2, 0},
};

// A linear search by SDL position. The result points into the constant table, so it stays valid
// and nobody frees it; nullptr means that the key has no row and TranslateKey drops it.
const KeyPosition* FindPosition(SDL_Scancode sdl)
{
  for (const KeyPosition& position : s_positions)
  {
    if (position.sdl == sdl)
      return &position;
  }
  return nullptr;
}

// The virtual key of a character the layout puts on a key, 0 for none.
int VirtualKeyOfCharacter(SDL_Keycode key)
{
  // SDL names a letter key by its lower-case character, while the virtual key is the upper-case
  // one: 'q' (0x71) becomes 'Q' (0x51). Digits have the same value in both.
  if (key >= 'a' && key <= 'z')
    return static_cast<int>(key - 'a' + 'A');
  if (key >= '0' && key <= '9')
    return static_cast<int>(key);
  // Only the unshifted punctuation of the US layout is listed. Another character, such as an
  // accented letter, gives 0 and leaves the choice to LayoutVirtualKey.
  switch (key)
  {
    case ';':
      return VK_OEM_1;
    case '=':
      return VK_OEM_PLUS;
    case ',':
      return VK_OEM_COMMA;
    case '-':
      return VK_OEM_MINUS;
    case '.':
      return VK_OEM_PERIOD;
    case '/':
      return VK_OEM_2;
    case '`':
      return VK_OEM_3;
    case '[':
      return VK_OEM_4;
    case '\\':
      return VK_OEM_5;
    case ']':
      return VK_OEM_6;
    case '\'':
      return VK_OEM_7;
    default:
      return 0;
  }
}

// Tells whether the layout may rename the key. The two OEM ranges rely on the numeric order of the
// Windows codes: VK_OEM_1 to VK_OEM_3 also takes in plus, comma, minus and period. Keypad digits
// have VK_NUMPAD codes outside these ranges, so they keep their table key.
bool IsLayoutPosition(const KeyPosition& position)
{
  const int vk = position.virtualKey;
  return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') ||
         (vk >= VK_OEM_1 && vk <= VK_OEM_3) || (vk >= VK_OEM_4 && vk <= VK_OEM_8) ||
         vk == VK_OEM_102;
}

// The layout's key at a position; the position's own key where the layout
// puts no plain character there.
int LayoutVirtualKey(const KeyPosition& position)
{
  if (!IsLayoutPosition(position))
    return position.virtualKey;
  // On a German layout the position SDL_SCANCODE_Y carries 'z', so the result is 'Z' while the
  // scan code stays 0x15. On a French layout the position of the digit 1 carries '&', which has no
  // entry, so the table's '1' is used.
  const int fromLayout = VirtualKeyOfCharacter(SDL_GetKeyFromScancode(position.sdl));
  return fromLayout != 0 ? fromLayout : position.virtualKey;
}

// Indexed by virtual key: bit 0x80 is down, bit 0x01 is toggled. It changes when PollEvent
// translates a key, not when SDL receives it, so keys still waiting in the queue do not show here
// yet. Packet keys made from text leave it alone.
uint8_t s_keyState[256] = {};

// Changes the down bit and leaves the toggle bit as it was. Codes outside 1 to 255 are ignored,
// which lets ApplyToKeyState pass the 0 that SideKey returns for ordinary keys.
void SetDown(int vk, bool down)
{
  if (vk <= 0 || vk > 255)
    return;
  if (down)
    s_keyState[vk] |= 0x80;
  else
    s_keyState[vk] &= static_cast<uint8_t>(~0x80);
}

// Has no range check, unlike SetDown: the index must be a valid virtual key. Its callers pass the
// three lock-key constants.
void SetToggled(int vk, bool on)
{
  if (on)
    s_keyState[vk] |= 0x01;
  else
    s_keyState[vk] &= static_cast<uint8_t>(~0x01);
}

// The side-specific code of a shared modifier key, 0 for other keys.
int SideKey(SDL_Scancode sdl)
{
  switch (sdl)
  {
    case SDL_SCANCODE_LSHIFT:
      return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT:
      return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL:
      return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL:
      return VK_RCONTROL;
    case SDL_SCANCODE_LALT:
      return VK_LMENU;
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_MODE:
      return VK_RMENU;
    default:
      return 0;
  }
}

// Derives the shared code from both sides, so it stays down until the second of two held keys is
// released.
void UpdateSharedModifier(int shared, int left, int right)
{
  SetDown(shared, (s_keyState[left] & 0x80) != 0 || (s_keyState[right] & 0x80) != 0);
}

// Applies a key event to the key state, as it stands once the event happened.
void ApplyToKeyState(const SDL_KeyboardEvent& key, int virtualKey)
{
  const bool down = key.state == SDL_PRESSED;
  // This also sets or clears the shared code of a modifier, but only provisionally. With both
  // Shift keys held, releasing the left one clears VK_SHIFT here and VK_LSHIFT on the next line;
  // the update after that finds VK_RSHIFT still down and sets VK_SHIFT again. The shared updates
  // must therefore come last.
  SetDown(virtualKey, down);
  SetDown(SideKey(key.keysym.scancode), down);
  UpdateSharedModifier(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  UpdateSharedModifier(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  UpdateSharedModifier(VK_MENU, VK_LMENU, VK_RMENU);
  // Toggles are copied from the modifier mask that came with the event rather than flipped on each
  // press, so they also pick up a lock that changed while no key event was seen here.
  const Uint16 mod = key.keysym.mod;
  SetToggled(VK_NUMLOCK, (mod & KMOD_NUM) != 0);
  SetToggled(VK_CAPITAL, (mod & KMOD_CAPS) != 0);
  SetToggled(VK_SCROLL, (mod & KMOD_SCROLL) != 0);
}

// The first UTF-16 unit of UTF-8 text.
uint16_t FirstUtf16Unit(const char* text)
{
  // The bytes are read as unsigned because the lead-byte tests and shifts below need values from 0
  // to 255, and plain char may be signed.
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  uint32_t cp = 0;
  int more = 0;
  if (p[0] == 0)
    return 0;
  if (p[0] < 0x80)
    return p[0];
  // The lead byte tells how many continuation bytes follow and holds the top bits of the code
  // point. A stray continuation byte or another invalid lead byte gives 0, meaning no text.
  if ((p[0] & 0xE0) == 0xC0)
  {
    cp = p[0] & 0x1F;
    more = 1;
  }
  else if ((p[0] & 0xF0) == 0xE0)
  {
    cp = p[0] & 0x0F;
    more = 2;
  }
  else if ((p[0] & 0xF8) == 0xF0)
  {
    cp = p[0] & 0x07;
    more = 3;
  }
  else
    return 0;
  for (int i = 1; i <= more; ++i)
  {
    // A terminating zero fails this test too, so text cut off in the middle of a character ends
    // here and is not read past its end.
    if ((p[i] & 0xC0) != 0x80)
      return 0;
    // Each continuation byte adds six bits: 0xC3 0xA9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Beyond 16 bits the first unit is the high surrogate. For U+1F600, 0xF600 >> 10 is 0x3D, which
  // gives 0xD83D; the low surrogate is not returned.
  if (cp > 0xFFFF)
    return static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10));
  return static_cast<uint16_t>(cp);
}

// Keys whose character is a control character type no text of their own;
// they still stand for that character.
uint16_t ControlCharacter(int virtualKey)
{
  // These four keys give their character whatever modifiers are held. Keypad Enter shares
  // VK_RETURN and so gives a carriage return as well.
  switch (virtualKey)
  {
    case VK_RETURN:
      return '\r';
    case VK_TAB:
      return '\t';
    case VK_BACK:
      return '\b';
    case VK_ESCAPE:
      return 0x1B;
    default:
      break;
  }
  // Reads the state that TranslateKey has just updated, so this must run after it. Ctrl+C gives
  // 'C' - 'A' + 1 = 3, while Ctrl+Alt+C gives 0.
  const bool ctrl = (s_keyState[VK_CONTROL] & 0x80) != 0;
  const bool alt = (s_keyState[VK_MENU] & 0x80) != 0;
  if (ctrl && !alt && virtualKey >= 'A' && virtualKey <= 'Z')
    return static_cast<uint16_t>(virtualKey - 'A' + 1);
  return 0;
}

// An id of 0 means that SDL tied the event to no window, and an id whose window is gone also gives
// nullptr. Messages can therefore carry a null window.
HWND WindowOf(Uint32 id)
{
  return id != 0 ? SDL_GetWindowFromID(id) : nullptr;
}

// Text that arrives without a key: a letter composed with a dead key or the
// compose key, or what an input method commits. Each character is typed as a
// packet key, a press and a release that stand for that character alone.
std::deque<Event> s_textKeys;

// Splits the text into code points and queues a press and a release for each one that fits.
// Malformed UTF-8 stops the work at that place; the characters queued before it are still
// delivered.
void QueueTextKeys(const SDL_TextInputEvent& text)
{
  const HWND window = WindowOf(text.windowID);
  const auto* p = reinterpret_cast<const unsigned char*>(text.text);
  while (*p != 0)
  {
    int more = 0;
    uint32_t cp = 0;
    if (*p < 0x80)
      cp = *p;
    else if ((*p & 0xE0) == 0xC0)
    {
      cp = *p & 0x1F;
      more = 1;
    }
    else if ((*p & 0xF0) == 0xE0)
    {
      cp = *p & 0x0F;
      more = 2;
    }
    else if ((*p & 0xF8) == 0xF0)
    {
      cp = *p & 0x07;
      more = 3;
    }
    else
      return;
    // The pointer moves past the lead byte before the loop and past each continuation byte within
    // it, so the continue below already stands at the next character.
    ++p;
    for (int i = 0; i < more; ++i, ++p)
    {
      if ((*p & 0xC0) != 0x80)
        return;
      cp = (cp << 6) | (*p & 0x3F);
    }
    // A key carries one UTF-16 unit: a character beyond it cannot be typed.
    if (cp < 0x20 || cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      continue;
    // Scan code and extended flag keep their defaults, since no physical key is behind the
    // character. VK_PACKET tells the receiver to look at unicode instead.
    Event down;
    down.kind = EventKind::KeyDown;
    down.window = window;
    down.virtualKey = VK_PACKET;
    down.unicode = static_cast<uint16_t>(cp);
    Event up = down;
    up.kind = EventKind::KeyUp;
    // The character travels with the press alone; a receiver that reads unicode from both messages
    // would otherwise see it twice.
    up.unicode = 0;
    s_textKeys.push_back(down);
    s_textKeys.push_back(up);
  }
}

// Fast forward and rewind have no virtual key: a press of either reaches
// the window as an application command, as media keyboards send them.
int AppCommandOfKey(SDL_Scancode sdl)
{
  switch (sdl)
  {
    case SDL_SCANCODE_AUDIOFASTFORWARD:
      return APPCOMMAND_MEDIA_FAST_FORWARD;
    case SDL_SCANCODE_AUDIOREWIND:
      return APPCOMMAND_MEDIA_REWIND;
    default:
      return 0;
  }
}

bool TranslateKey(const SDL_KeyboardEvent& key, Event& event)
{
  // A key without a table row is refused before anything is changed, so it leaves both the event
  // and the key state as they were.
  const KeyPosition* position = FindPosition(key.keysym.scancode);
  if (position == nullptr)
    return false;
  const bool numLock = (key.keysym.mod & KMOD_NUM) != 0;
  int vk = LayoutVirtualKey(*position);
  // Overrides the layout's answer for the keypad. With Num Lock off, keypad 7 becomes VK_HOME, yet
  // its extended flag stays false, which still tells it from the separate Home key.
  if (position->virtualKeyNumLockOff != 0 && !numLock)
    vk = position->virtualKeyNumLockOff;
  event.kind = key.state == SDL_PRESSED ? EventKind::KeyDown : EventKind::KeyUp;
  event.window = WindowOf(key.windowID);
  event.virtualKey = vk;
  event.scanCode = position->scan;
  event.extended = position->extended;
  event.repeat = key.repeat != 0;
  // Must come before the message is handed out and before AttachText: ControlCharacter and callers
  // of GetKeyState expect the state to include this very key.
  ApplyToKeyState(key, vk);
  return true;
}

// The text that a key typed arrives as an event of its own right behind the
// key; it belongs to that key.
void AttachText(Event& event)
{
  SDL_Event next;
  // Peeks at the front of the queue without removing anything. Only text directly behind the key
  // is its own; text further back belongs to a later key and has to stay queued.
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
      next.type == SDL_TEXTINPUT)
  {
    // The first text event in the queue is the one just seen at the front, so asking by type
    // removes exactly that one. If it were left there, Translate would deliver the same text again
    // as packet keys.
    SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    event.unicode = FirstUtf16Unit(next.text.text);
    return;
  }
  event.unicode = ControlCharacter(event.virtualKey);
}

// When the active window closes, the desktop activates the one beneath it.
// An X session without a window manager leaves the input focus to no one
// instead, and a full-screen window that stopped drawing when it lost the
// focus would stay dark. Ours, shown again while no window holds the focus,
// takes it back.
void TakeAbandonedFocus(SDL_Window* window)
{
  if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0)
    return;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL compares this version with its own to know which layout of the structure the caller has,
  // so it must be filled in before the query.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr)
    return;
  Display* display = info.info.x11.display;
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  // Focus on the root window counts as held by no one. When another window has it, the focus is
  // left where it is.
  if (focus == None || focus == DefaultRootWindow(display))
    SDL_SetWindowInputFocus(window);
#endif
}

bool TranslateWindowEvent(const SDL_WindowEvent& window, Event& event)
{
  event.window = WindowOf(window.windowID);
  switch (window.event)
  {
    // The kinds without data of their own leave the numeric fields at the zeros that Translate
    // set.
    case SDL_WINDOWEVENT_MOVED:
      event.kind = EventKind::WindowMoved;
      event.x = window.data1;
      event.y = window.data2;
      return true;
    // SDL sends this for a change made by the program as well as by the user.
    // SDL_WINDOWEVENT_RESIZED, which can follow for the same change, falls to the default case, so
    // a resize is reported once.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      event.kind = EventKind::WindowResized;
      event.width = window.data1;
      event.height = window.data2;
      return true;
    case SDL_WINDOWEVENT_MINIMIZED:
      event.kind = EventKind::WindowMinimized;
      return true;
    case SDL_WINDOWEVENT_RESTORED:
      event.kind = EventKind::WindowRestored;
      // SDL sends no size with a restore, so it is asked for here; with a null window, width and
      // height stay 0.
      if (event.window != nullptr)
        SDL_GetWindowSize(event.window, &event.width, &event.height);
      return true;
    case SDL_WINDOWEVENT_SHOWN:
      event.kind = EventKind::WindowShown;
      return true;
    case SDL_WINDOWEVENT_HIDDEN:
      event.kind = EventKind::WindowHidden;
      return true;
    case SDL_WINDOWEVENT_EXPOSED:
      // Runs before the message is returned, so a focus change it causes is queued behind this
      // one.
      TakeAbandonedFocus(event.window);
      event.kind = EventKind::WindowExposed;
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      event.kind = EventKind::FocusGained;
      return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      event.kind = EventKind::FocusLost;
      return true;
    case SDL_WINDOWEVENT_CLOSE:
      event.kind = EventKind::WindowClose;
      return true;
    default:
      return false;
  }
}

// Touch positions come normalised to the window; the window is the finger's
// own, or the one with the keyboard focus.
HWND TouchWindow(Uint32 id)
{
  SDL_Window* window = id != 0 ? SDL_GetWindowFromID(id) : nullptr;
  return window != nullptr ? window : SDL_GetKeyboardFocus();
}

// Scales the 0..1 position by the window size: x = 0.5 in a window 1920 wide gives 960. Without a
// window the size is 0, so both coordinates become 0.
void PlaceTouch(HWND window, float x, float y, Event& event)
{
  int width = 0;
  int height = 0;
  if (window != nullptr)
    SDL_GetWindowSize(window, &width, &height);
  event.window = window;
  event.touchX = x * static_cast<float>(width);
  event.touchY = y * static_cast<float>(height);
}

bool Translate(const SDL_Event& sdl, Event& event)
{
  // Clears what the caller's event held before, so fields that a kind does not use read as
  // defaults. This happens for ignored events too, so the event means nothing when PollEvent
  // returns false.
  event = Event{};
  switch (sdl.type)
  {
    case SDL_KEYDOWN:
      // Tested before TranslateKey because these keys have no row in s_positions. For the same
      // reason their release is dropped below, and neither changes the key state.
      if (const int command = AppCommandOfKey(sdl.key.keysym.scancode); command != 0)
      {
        event.kind = EventKind::AppCommand;
        event.window = WindowOf(sdl.key.windowID);
        event.command = command;
        return true;
      }
      if (!TranslateKey(sdl.key, event))
        return false;
      AttachText(event);
      return true;
    case SDL_KEYUP:
      // A release gets no text, so unicode stays 0.
      return TranslateKey(sdl.key, event);
    case SDL_TEXTINPUT:
      // Text behind a key the layout knows was taken with that key.
      QueueTextKeys(sdl.text);
      // Returns false although text was taken: the characters wait in s_textKeys, and PollEvent
      // looks there on its next turn.
      return false;
    case SDL_MOUSEMOTION:
      // A touch screen also reports its fingers as a mouse: the touch
      // events carry them already.
      if (sdl.motion.which == SDL_TOUCH_MOUSEID)
        return false;
      event.kind = EventKind::MouseMotion;
      event.window = WindowOf(sdl.motion.windowID);
      event.x = sdl.motion.x;
      event.y = sdl.motion.y;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Buttons 1 to 3 pass through with SDL's own numbers; the extra side buttons are dropped.
      if (sdl.button.button < SDL_BUTTON_LEFT || sdl.button.button > SDL_BUTTON_RIGHT ||
          sdl.button.which == SDL_TOUCH_MOUSEID)
        return false;
      event.kind = sdl.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseButtonDown
                                                   : EventKind::MouseButtonUp;
      event.window = WindowOf(sdl.button.windowID);
      event.button = sdl.button.button;
      event.x = sdl.button.x;
      event.y = sdl.button.y;
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      event.kind = sdl.type == SDL_FINGERDOWN     ? EventKind::FingerDown
                   : sdl.type == SDL_FINGERMOTION ? EventKind::FingerMotion
                                                  : EventKind::FingerUp;
      PlaceTouch(TouchWindow(sdl.tfinger.windowID), sdl.tfinger.x, sdl.tfinger.y, event);
      event.finger = sdl.tfinger.fingerId;
      // SDL's timestamp is in milliseconds. It is widened before the multiplication because 5000
      // ms already makes 5,000,000,000 ns, more than 32 bits hold.
      event.time = static_cast<int64_t>(sdl.tfinger.timestamp) * 1000000;
      return true;
    case SDL_MOUSEWHEEL:
    {
      // Only the vertical wheel has a meaning here.
      int steps = sdl.wheel.y;
      // A flipped wheel reports its steps with the opposite sign, so they are negated to keep
      // positive values pointing away from the user.
      if (sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        steps = -steps;
      // A purely horizontal movement has no vertical steps and yields no message.
      if (steps == 0)
        return false;
      event.kind = EventKind::MouseWheel;
      event.window = WindowOf(sdl.wheel.windowID);
      event.wheel = steps;
      event.x = sdl.wheel.mouseX;
      event.y = sdl.wheel.mouseY;
      return true;
    }
    case SDL_WINDOWEVENT:
      return TranslateWindowEvent(sdl.window, event);
    case SDL_QUIT:
      event.kind = EventKind::Quit;
      return true;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
      event.kind = EventKind::DeviceChange;
      return true;
    default:
      return false;
  }
}
} // namespace

bool PollEvent(Event& event)
{
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
    return false;
  SDL_Event sdl;
  while (true)
  {
    // Checked on every turn, before SDL is asked again. Characters just queued by Translate thus
    // come out ahead of later events, each press directly followed by its release.
    if (!s_textKeys.empty())
    {
      event = s_textKeys.front();
      s_textKeys.pop_front();
      return true;
    }
    if (SDL_PollEvent(&sdl) != 1)
      return false;
    if (Translate(sdl, event))
      return true;
  }
}

// Puts a synthetic finger event in SDL's own queue, so it reaches PollEvent through the same
// translation as real touches. Kinds other than the three finger ones are refused.
bool PushTouchEvent(EventKind kind, HWND window, int64_t finger, float x, float y)
{
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
    return false;
  SDL_Event sdl{};
  switch (kind)
  {
    case EventKind::FingerDown:
      sdl.type = SDL_FINGERDOWN;
      break;
    case EventKind::FingerMotion:
      sdl.type = SDL_FINGERMOTION;
      break;
    case EventKind::FingerUp:
      sdl.type = SDL_FINGERUP;
      break;
    default:
      return false;
  }
  sdl.tfinger.touchId = 1;
  sdl.tfinger.fingerId = finger;
  sdl.tfinger.x = x;
  sdl.tfinger.y = y;
  sdl.tfinger.pressure = 1.0f;
  // With id 0, TouchWindow later picks the window that has the keyboard focus when the event is
  // translated, not when it is pushed.
  sdl.tfinger.windowID = window != nullptr ? SDL_GetWindowID(window) : 0;
  // SDL returns 1 when the event was queued; 0 means that an event filter dropped it, which is
  // reported as failure like an error.
  return SDL_PushEvent(&sdl) == 1;
}

// Scales SDL's milliseconds to nanoseconds exactly as finger events do, so the value advances in
// steps of 1,000,000.
int64_t EventClockNs()
{
  return static_cast<int64_t>(SDL_GetTicks64()) * 1000000;
}

float GetWindowDpi(HWND window)
{
  if (window == nullptr)
    return 0.0f;
  const int display = SDL_GetWindowDisplayIndex(window);
  float diagonal = 0.0f;
  if (display < 0 || SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) != 0)
    return 0.0f;
  return diagonal;
}

bool HasPendingEvents()
{
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
    return false;
  if (!s_textKeys.empty())
    return true;
  // SDL_HasEvents only looks at what is already queued, so the system's events are collected
  // first. True does not promise a message: the waiting events may be ones that Translate ignores.
  SDL_PumpEvents();
  return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

uint8_t GetKeyState(int virtualKey)
{
  if (virtualKey < 0 || virtualKey > 255)
    return 0;
  return s_keyState[virtualKey];
}

void GetKeyboardState(uint8_t state[256])
{
  // The size comes from the source array, 256 bytes; the parameter is really a pointer, so the
  // caller must provide that much room.
  std::memcpy(state, s_keyState, sizeof(s_keyState));
}

int ScanCodeToVirtualKey(uint8_t scanCode)
{
  // Help and Cancel are stored with scan code 0 and would otherwise match here.
  if (scanCode == 0)
    return 0;
  // The first position with the code is the navigation key where the keypad
  // shares it, as the scan code alone cannot tell them apart.
  for (const KeyPosition& position : s_positions)
  {
    if (position.scan == scanCode && position.virtualKeyNumLockOff == 0)
      return LayoutVirtualKey(position);
  }
  // Reached by codes found on the keypad alone. 0x4C, the keypad 5, has no navigation twin and
  // gives VK_CLEAR.
  for (const KeyPosition& position : s_positions)
  {
    if (position.scan == scanCode)
      return position.virtualKeyNumLockOff;
  }
  return 0;
}

uint8_t VirtualKeyToScanCode(int virtualKey)
{
  // The table stores the shared modifier codes, so the side-specific ones are answered here. Left
  // and right Ctrl both give 0x1D, as do the Alt keys with 0x38: their difference lies in the
  // extended flag, which is not returned.
  switch (virtualKey)
  {
    case VK_LSHIFT:
      return 0x2A;
    case VK_RSHIFT:
      return 0x36;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return 0x1D;
    case VK_LMENU:
    case VK_RMENU:
      return 0x38;
    default:
      break;
  }
  for (const KeyPosition& position : s_positions)
  {
    if (position.virtualKey == virtualKey)
      return position.scan;
  }
  return 0;
}

} // namespace compatwindow
