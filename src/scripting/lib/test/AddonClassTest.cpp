/*
 * Checks two building blocks of the script classes: Alternative, which holds one of two kinds of
 * value and throws on access as the wrong one, and AddonClass::Ref, which counts references to an
 * object and destroys it with the last. Both tests walk a table of cases, each on fresh objects
 * and under its own trace name, so a failure shows which case it came from.
 */
#include "scripting/lib/AddonClass.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace
{
using Value = VRINAddon::Alternative<std::string, const int*>;

// Each line: a value as it stands, an access, and whether it is refused.
TEST(AlternativeTest, AKindIsReadAndStoredOnlyWhileTheOtherIsNotHeld)
{
  // Static, so the lambdas can name it without capturing it.
  static const int object = 7;
  const std::function<void(Value&)> holdText = [](Value& v) { v = std::string("text"); };
  const std::function<void(Value&)> holdObject = [](Value& v) { v = &object; };
  const std::function<void(Value&)> nothing = [](Value&) {};
  struct Case
  {
    const char* what;
    std::function<void(Value&)> before;
    std::function<void(Value&)> access;
    bool refused;
  };
  const Case cases[] = {
      {"empty, read as text", nothing, [](Value& v) { EXPECT_EQ(v.Former(), ""); }, false},
      {"empty, read as object", nothing, [](Value& v) { (void)v.Later(); }, true},
      {"text, read as text", holdText, [](Value& v) { EXPECT_EQ(v.Former(), "text"); }, false},
      {"text, read as object", holdText, [](Value& v) { (void)v.Later(); }, true},
      {"text, stored an object", holdText, [](Value& v) { v = &object; }, true},
      {"object, read as object", holdObject, [](Value& v) { EXPECT_EQ(*v.Later(), 7); }, false},
      {"object, read as text", holdObject, [](Value& v) { (void)v.Former(); }, true},
      {"object, stored a text", holdObject, [](Value& v) { v = std::string("x"); }, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Value value;
    // Outside the try block: a refusal while preparing the value is a failure of the test, not an
    // expected result.
    c.before(value);
    std::string refusal;
    try
    {
      c.access(value);
    }
    catch (const VRINAddon::WrongTypeException& e)
    {
      refusal = e.GetMessage();
    }
    // The text stays empty when nothing is thrown, so one comparison covers both whether the
    // access was refused and with what message.
    EXPECT_EQ(refusal, c.refused ? "Access of VRINAddon::Alternative as incorrect type" : "");
  }
  Value empty;
  // Reading an empty value as text is more than a look: it settles the value on the first kind.
  empty.Former();
  EXPECT_EQ(empty.Which(), Value::Kind::First);
}
// Counts its destruction: the holder's drops are seen.
class CCounted : public VRINAddon::AddonClass
{
public:
  explicit CCounted(int& gone) : m_gone(gone) {}
  ~CCounted() override { ++m_gone; }

private:
  // A reference to the test's own counter, which can still be read once the object is gone.
  int& m_gone;
};

using CountedRef = VRINAddon::AddonClass::Ref<CCounted>;

// Each line: what is done with holders of one new object, the references
// left on it while the holders live, and whether it is gone at the end.
TEST(AddonClassRefTest, HoldersCountTheirReferencesAndDropTheLast)
{
  struct Case
  {
    const char* what;
    std::function<void(CCounted*, CountedRef&, CountedRef&)> use;
    int references;
  };
  const Case cases[] = {
      {"one holder", [](CCounted* o, CountedRef& a, CountedRef&) { a = o; }, 1},
      {"a copy", [](CCounted* o, CountedRef& a, CountedRef& b) { a = o, b = a; }, 2},
      {"assigned to itself",
       [](CCounted* o, CountedRef& a, CountedRef&) {
         a = o;
         CountedRef& same = a;
         // Self-assignment through an alias. Dropping the old reference before taking the new one
         // would bring the count from 1 to 0 and destroy the object still in use.
         a = same;
       },
       1},
      {"moved", [](CCounted* o, CountedRef& a, CountedRef& b) { a = o, b = std::move(a); }, 1},
      {"reset", [](CCounted* o, CountedRef& a, CountedRef&) { a = o, a.reset(); }, 0},
      {"given another",
       [](CCounted* o, CountedRef& a, CountedRef& b) { a = o, b = a, b = nullptr; }, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    int gone = 0;
    auto* object = new CCounted(gone);
    // A new object starts without references, so the first holder brings the count to 1.
    EXPECT_EQ(object->References(), 0);
    {
      CountedRef a;
      CountedRef b;
      c.use(object, a, b);
      // With no reference left the object is already destroyed, so only the counter may be read,
      // not References().
      if (c.references > 0)
      {
        EXPECT_EQ(object->References(), c.references);
        EXPECT_EQ(gone, 0);
      }
      else
        EXPECT_EQ(gone, 1);
    }
    // Both holders have ended with the block. Exactly 1 is wanted: 0 would mean a leaked object, 2
    // a second destruction.
    EXPECT_EQ(gone, 1);
  }
}

} // namespace
