/*
 * Checks that keys and actions hold what their constructors are given. The key tests look at how
 * virtual key and modifiers join in the button code, and at the state a reset leaves. The action
 * tests look at how a key's trigger and stick values become amounts, and at what the other
 * constructors fill in by themselves.
 */
#include "input/lib/Action.h"
#include "input/lib/Key.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{

TEST(KeyTest, KeyboardKeysCarryTheirModifiersInTheButtonCode)
{
  struct Case
  {
    uint8_t vkey;
    uint32_t modifiers;
    uint32_t code;
  };
  // The expected codes are written as numbers, so a changed constant fails here. 0x60000 is Shift
  // 0x20000 plus Alt 0x40000; 0x300000 is Super 0x100000 plus Meta 0x200000.
  const Case cases[] = {
      {0x41, 0, 0xF041},
      {0x41, CKey::ModifierCtrl, 0xF041 | 0x10000},
      {0x41, CKey::ModifierShift | CKey::ModifierAlt, 0xF041 | 0x60000},
      {0, 0, 0xF200},
      {0, CKey::ModifierLongpress, 0xF200 | 0x1000000},
      {0xFF, CKey::ModifierSuper | CKey::ModifierMeta, 0xF0FF | 0x300000},
  };
  for (const Case& c : cases)
  {
    const CKey key(c.vkey, 'a', 'a', c.modifiers, 120);
    EXPECT_EQ(c.code, key.GetButtonCode()) << int(c.vkey) << " " << c.modifiers;
    EXPECT_EQ(c.modifiers, key.GetModifiers());
    EXPECT_EQ(c.vkey, key.GetVKey());
    EXPECT_EQ(120u, key.GetHeld());
  }
}

TEST(KeyTest, DefaultAndResetKeyIsNoButton)
{
  CKey key(0x41, 'a', 'a', CKey::ModifierCtrl, 30);
  // Marked before the reset, because a new key is unmarked and the last check would otherwise
  // prove nothing.
  key.SetFromService(true);
  EXPECT_EQ(0xFFFFu, CKey().GetButtonCode());
  key.Reset();
  EXPECT_EQ(0xFFFFu, key.GetButtonCode());
  EXPECT_EQ(0u, key.GetModifiers());
  EXPECT_EQ(0u, key.GetHeld());
  EXPECT_EQ(0, key.GetUnicode());
  EXPECT_FALSE(key.GetFromService());
}

// Sticks -0.6/0.25 (left), 0.4/-0.8 (right), triggers 255/0, repeat 0.02 s.
TEST(ActionTest, AnActionFromAKeyTakesTheAmountsOfItsButton)
{
  struct Case
  {
    uint32_t button;
    float amount1;
    float amount2;
  };
  // The whole-stick buttons 264 and 265 give X and Y. A direction button gives one signed amount:
  // with the left Y at 0.25, up (280) gives 0.25 and down (281) gives -0.25, not zero.
  const Case cases[] = {
      {264, -0.6f, 0.25f},
      {265, 0.4f, -0.8f},
      {266, -0.8f, 0},
      {267, 0.8f, 0},
      {268, -0.4f, 0},
      {269, 0.4f, 0},
      {278, 1.0f, 0},
      {279, 0.0f, 0},
      {280, 0.25f, 0},
      {281, -0.25f, 0},
      {282, 0.6f, 0},
      {283, -0.6f, 0},
      // Any other button: full strength.
      {11, 1.0f, 0},
      {256, 1.0f, 0},
      {0xF041, 1.0f, 0},
      {0xE000, 1.0f, 0},
  };
  for (const Case& c : cases)
  {
    // The analog values are the same in each case, so the amounts show which field the button
    // selects; trigger 255 becomes 1.0.
    const CKey key(c.button, 255, 0, -0.6f, 0.25f, 0.4f, -0.8f, 0.02f);
    const CAction action(7, "Select", key);
    EXPECT_FLOAT_EQ(c.amount1, action.GetAmount(0)) << c.button;
    EXPECT_FLOAT_EQ(c.amount2, action.GetAmount(1)) << c.button;
    EXPECT_EQ(0.0f, action.GetAmount(2));
    EXPECT_EQ(0.0f, action.GetAmount(3));
    EXPECT_EQ(c.button, action.GetButtonCode());
    EXPECT_FLOAT_EQ(0.02f, action.GetRepeat());
    EXPECT_EQ("Select", action.GetName());
    EXPECT_EQ(7, action.GetID());
    EXPECT_EQ(0, action.GetUnicode());
  }
}

TEST(ActionTest, TheOtherConstructorsFillWhatTheyAreGiven)
{
  // An id alone means full strength in the first amount; the typed and named actions below leave
  // it at 0.
  const CAction plain(ActionNavBack);
  EXPECT_EQ(1.0f, plain.GetAmount(0));
  EXPECT_EQ(0.0f, plain.GetAmount(1));
  EXPECT_EQ(0u, plain.GetButtonCode());
  EXPECT_TRUE(plain.GetName().empty());

  const CAction pointer(ActionMouseDrag, 5u, 10.0f, 20.0f, 1.5f, -2.5f, "mousedrag");
  EXPECT_EQ(5u, pointer.GetHoldTime());
  const std::array<float, 4> amounts = {10.0f, 20.0f, 1.5f, -2.5f};
  for (unsigned int i = 0; i < 4; ++i)
    EXPECT_EQ(amounts[i], pointer.GetAmount(i));
  // Index 4 lies past the four amounts and must answer 0.
  EXPECT_EQ(0.0f, pointer.GetAmount(4)) << "past the last amount";

  const CAction typed(ActionTypedCharacter | 'x', uint16_t('x'));
  EXPECT_EQ('x', typed.GetUnicode());
  EXPECT_EQ(0.0f, typed.GetAmount(0));
  EXPECT_TRUE(typed.GetName().empty());

  const CAction named(ActionBuiltinFunction, "ActivateWindow(Home)");
  EXPECT_EQ(0.0f, named.GetAmount(0));
  EXPECT_EQ("ActivateWindow(Home)", named.GetName());
  EXPECT_TRUE(named.GetText().empty());
}

} // namespace
