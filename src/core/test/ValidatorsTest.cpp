#include "core/Validators.h"

#include <gtest/gtest.h>

TEST(Validators, DurationInput)
{
  const struct
  {
    const char* input;
    bool valid;
  } cases[] = {
      {"90 min", true},   {"90 MIN", true},   {" 90  min ", true}, {"1:30", true},
      {"01:02:03", true}, {"45", true},       {" 1 : 30 ", true},  {"", true},
      {"1:2:3:4", false}, {"1.5 min", false}, {":30", false},      {"-5", false},
      {"   ", false},     {"min", false},     {"1:", false},       {"x min", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.valid, IsDurationInput(c.input, nullptr)) << "'" << c.input << "'";
}

TEST(Validators, NaturalNumberInput)
{
  EXPECT_TRUE(IsNaturalNumberInput("2015", nullptr));
  EXPECT_FALSE(IsNaturalNumberInput("20a5", nullptr));
  EXPECT_FALSE(IsNaturalNumberInput("-3", nullptr));
  EXPECT_FALSE(IsNaturalNumberInput("", nullptr));
}
