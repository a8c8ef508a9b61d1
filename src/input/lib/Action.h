#pragma once

#include <cstdint>
#include <string>

class CKey;

// Action ids with fixed meanings across the system. The named actions 1..999
// are in the key maps' action table; these are the ones code tests by number.
constexpr int ActionNone = 0;
constexpr int ActionMoveLeft = 1;
constexpr int ActionMoveRight = 2;
constexpr int ActionMoveUp = 3;
constexpr int ActionMoveDown = 4;
constexpr int ActionPageUp = 5;
constexpr int ActionPageDown = 6;
constexpr int ActionPreviousMenu = 10;
constexpr int ActionNavBack = 92;
// 100..109: pointer actions; their amounts carry the pointer position.
constexpr int ActionMouseStart = 100;
constexpr int ActionMouseLeftClick = 100;
constexpr int ActionMouseRightClick = 101;
constexpr int ActionMouseMiddleClick = 102;
constexpr int ActionMouseDoubleClick = 103;
constexpr int ActionMouseWheelUp = 104;
constexpr int ActionMouseWheelDown = 105;
constexpr int ActionMouseDrag = 106;
constexpr int ActionMouseMove = 107;
constexpr int ActionMouseLongClick = 108;
constexpr int ActionMouseEnd = 109;
// An analog stick's scroll; the amount is how far it is pushed.
constexpr int ActionScrollUp = 111;
constexpr int ActionScrollDown = 112;
// The action's name is a built-in command text.
constexpr int ActionBuiltinFunction = 122;
constexpr int ActionPasteClipboard = 180;
constexpr int ActionReloadKeymaps = 203;
// 401..599: touch gestures; 501 and 599 bracket a gesture.
constexpr int ActionTouchTap = 401;
constexpr int ActionTouchLongpress = 411;
constexpr int ActionGestureNotify = 500;
constexpr int ActionGestureBegin = 501;
constexpr int ActionGestureZoom = 502;
constexpr int ActionGestureRotate = 503;
constexpr int ActionGesturePan = 504;
constexpr int ActionGestureSwipeLeft = 511;
constexpr int ActionGestureSwipeRight = 521;
constexpr int ActionGestureSwipeUp = 531;
constexpr int ActionGestureSwipeDown = 541;
constexpr int ActionGestureEnd = 599;
constexpr int ActionError = 998;
// A mapping to nothing.
constexpr int ActionNoop = 999;
// Raw keyboard key v (ActionVirtualKey | v) and typed character c
// (ActionTypedCharacter | c) for typing dialogs when no mapping applies.
constexpr int ActionVirtualKey = 0xF000;
constexpr int ActionTypedCharacter = 0xF100;

// What a key becomes after translation through the key maps: an action id
// with its name, four analog amounts and the button code it came from.
// Copied freely by value.
class CAction
{
public:
  static constexpr int MaxAmounts = 4;

  CAction(int actionID, float amount1 = 1.0f, float amount2 = 0.0f, const std::string& name = "");
  // Pointer actions: the amounts are x, y, offset x and offset y; the hold
  // time carries the pointer state.
  CAction(int actionID, unsigned int state, float posX, float posY, float offsetX, float offsetY,
          const std::string& name = "");
  // A typed character.
  CAction(int actionID, uint16_t unicode);
  // From a key: the analog buttons carry their stick or trigger values.
  CAction(int actionID, const std::string& name, const CKey& key);
  CAction(int actionID, const std::string& name);
  CAction(const CAction& other) = default;
  CAction& operator=(const CAction& other) = default;

  int GetID() const { return m_id; }
  const std::string& GetName() const { return m_name; }
  const std::string& GetText() const { return m_text; }
  void SetText(const std::string& text) { m_text = text; }
  // 0 for an index outside 0..3.
  float GetAmount(unsigned int index = 0) const;
  float GetRepeat() const { return m_repeat; }
  unsigned int GetHoldTime() const { return m_holdTime; }
  uint32_t GetButtonCode() const { return m_buttonCode; }
  uint16_t GetUnicode() const { return m_unicode; }

private:
  int m_id = ActionNone;
  std::string m_name;
  float m_amount[MaxAmounts] = {};
  float m_repeat = 0.0f;
  unsigned int m_holdTime = 0;
  uint32_t m_buttonCode = 0;
  uint16_t m_unicode = 0;
  std::string m_text;
};
