/*
 * Checks how a code such as "1234" is turned into a salted stored form, verified later and flagged
 * for replacement. Verify answers two questions at once, whether the entered text matches and
 * whether the stored form should be rewritten; in these cases a rewrite is asked for only together
 * with a match.
 */
#include "core/PasswordHash.h"

#include <gtest/gtest.h>

namespace
{
// "1234" hashed with the smallest argon2id parameters libsodium accepts.
constexpr const char* WeakHashOf1234 =
    "$argon2id$v=19$m=8,t=1,p=1$IhXUsxjBax1dmNQPaSI/3Q$uqwOaUu5jFxcLgxHNwOsOkpjUxkso+FM5cnuudR6zhE";

TEST(PasswordHash, NewFormIsSaltedAndVerifies)
{
  const std::string first = CPasswordHash::Create("1234");
  const std::string second = CPasswordHash::Create("1234");
  EXPECT_EQ(first.rfind("$argon2id$", 0), 0u) << "argon2id form";
  // Because equal codes give different forms, a stored form can't be checked by hashing the entry
  // again and comparing strings; it has to go through Verify.
  EXPECT_NE(first, second) << "a fresh salt each time";
  EXPECT_EQ(first.find("1234"), std::string::npos);

  const auto right = CPasswordHash::Verify(first, "1234");
  EXPECT_TRUE(right.matches);
  // A form Create has just made already has today's parameters, so a match leaves it as it is.
  EXPECT_FALSE(right.rewrite);
  const auto wrong = CPasswordHash::Verify(first, "1235");
  EXPECT_FALSE(wrong.matches);
  EXPECT_FALSE(wrong.rewrite);
}

TEST(PasswordHash, StoredFormsOfEveryKind)
{
  struct Case
  {
    const char* stored;
    const char* entered;
    bool matches;
    bool rewrite;
  };
  const Case cases[] = {
      // older digests, either case: accepted once, then rewritten
      {"81dc9bdb52d04dc20036dbd8313ed055", "1234", true, true},
      {"81DC9BDB52D04DC20036DBD8313ED055", "1234", true, true},
      {"81dc9bdb52d04dc20036dbd8313ed055", "4321", false, false},
      // weaker parameters than today's: rewritten too
      {WeakHashOf1234, "1234", true, true},
      {WeakHashOf1234, "12345", false, false},
      // nothing stored, or a form that is neither
      {"", "", false, false},
      {"", "1234", false, false},
      {"-", "-", false, false},
      {"81dc9bdb52d04dc20036dbd8313ed05", "1234", false, false},
      {"81dc9bdb52d04dc20036dbd8313ed05g", "1234", false, false},
      {"1234", "1234", false, false},
  };
  // The last rows guard the shape test: 31 hex digits, or 32 characters ending in g, are no
  // digest, and a stored "1234" doesn't match merely by being the same text.
  for (const Case& c : cases)
  {
    const auto result = CPasswordHash::Verify(c.stored, c.entered);
    EXPECT_EQ(result.matches, c.matches) << c.stored << " / " << c.entered;
    EXPECT_EQ(result.rewrite, c.rewrite) << c.stored << " / " << c.entered;
  }
}

TEST(PasswordHash, EmptyCodeHasNoStoredForm)
{
  EXPECT_EQ(CPasswordHash::Create(""), "");
  EXPECT_TRUE(CPasswordHash::IsLegacyDigest("0123456789abcdefABCDEF0123456789"));
  EXPECT_FALSE(CPasswordHash::IsLegacyDigest("$argon2id$v=19$m=8,t=1,p=1$"));
}
} // namespace
