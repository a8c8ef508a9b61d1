/*
 * Builds an action from plain numbers, a pointer event, a typed character or a pressed key, and
 * reads its analog amounts back. Members that a constructor does not list keep the defaults of the
 * class, so what GetAmount returns depends on which constructor ran.
 */
#include "input/lib/Action.h"

#include "input/lib/Key.h"

CAction::CAction(int actionID, float amount1, float amount2, const std::string& name)
    : m_id(actionID), m_name(name), m_amount{amount1, amount2, 0.0f, 0.0f}
{}

CAction::CAction(int actionID, unsigned int state, float posX, float posY, float offsetX,
                 float offsetY, const std::string& name)
    : m_id(actionID), m_name(name), m_amount{posX, posY, offsetX, offsetY}, m_holdTime(state)
{}

CAction::CAction(int actionID, uint16_t unicode) : m_id(actionID), m_unicode(unicode) {}

// The first amount starts at 1, and a button with no case below keeps it.
CAction::CAction(int actionID, const std::string& name, const CKey& key)
    : m_id(actionID), m_name(name), m_amount{1.0f, 0.0f, 0.0f, 0.0f}, m_repeat(key.GetRepeat()),
      m_holdTime(key.GetHeld()), m_buttonCode(key.GetButtonCode())
{
  switch (key.GetButtonCode())
  {
    case KeyButtonLeftThumbStick:
      m_amount[0] = key.GetLeftThumbX();
      m_amount[1] = key.GetLeftThumbY();
      break;
    case KeyButtonRightThumbStick:
      m_amount[0] = key.GetRightThumbX();
      m_amount[1] = key.GetRightThumbY();
      break;
    case KeyButtonRightThumbStickUp:
      m_amount[0] = key.GetRightThumbY();
      break;
    // Negated so that a push in the button's own direction gives a positive amount: a vertical
    // reading of -0.8 becomes 0.8.
    case KeyButtonRightThumbStickDown:
      m_amount[0] = -key.GetRightThumbY();
      break;
    case KeyButtonRightThumbStickLeft:
      m_amount[0] = -key.GetRightThumbX();
      break;
    case KeyButtonRightThumbStickRight:
      m_amount[0] = key.GetRightThumbX();
      break;
    // Scales the trigger reading by 255, so 51 gives 0.2.
    case KeyButtonLeftAnalogTrigger:
      m_amount[0] = key.GetLeftTrigger() / 255.0f;
      break;
    case KeyButtonRightAnalogTrigger:
      m_amount[0] = key.GetRightTrigger() / 255.0f;
      break;
    case KeyButtonLeftThumbStickUp:
      m_amount[0] = key.GetLeftThumbY();
      break;
    case KeyButtonLeftThumbStickDown:
      m_amount[0] = -key.GetLeftThumbY();
      break;
    case KeyButtonLeftThumbStickLeft:
      m_amount[0] = -key.GetLeftThumbX();
      break;
    case KeyButtonLeftThumbStickRight:
      m_amount[0] = key.GetLeftThumbX();
      break;
    default:
      break;
  }
}

// Leaves all four amounts at 0, unlike the constructor with default amounts, where the first is 1.
CAction::CAction(int actionID, const std::string& name) : m_id(actionID), m_name(name) {}

float CAction::GetAmount(unsigned int index) const
{
  // The index is unsigned, so a negative argument turns into a huge value and also gives 0.
  return index < MaxAmounts ? m_amount[index] : 0.0f;
}
