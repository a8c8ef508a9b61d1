/*
 * Checks that a format text is filled only with arguments that fit its conversions, and that
 * conversions with nothing to fill them are copied out as they stand. Texts come either directly
 * or by id from a string table, which the second test replaces with a lambda.
 */
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Arguments = std::vector<CLocalizedFormat::Argument>;

// A translated text may hold any conversion; only those the code supplies,
// in order and of the right type, are filled.
TEST(LocalizedFormat, FillsOnlyWhatTheCodeSupplies)
{
  struct Case
  {
    const char* format;
    Arguments arguments;
    const char* expected;
  };
  // In "%n%s" the refused %n leaves %s unfilled too, although a string is among the arguments.
  // Huge widths and precisions such as 99999 are refused as well, and 5000000000 shows that %lld
  // keeps more than 32 bits.
  const Case cases[] = {
      {"View: %s", {std::string("List")}, "View: List"},
      {"%s and %s", {std::string("one")}, "one and %s"},
      {"%d items", {std::string("text")}, "%d items"},
      {"%s", {int64_t{7}}, "%s"},
      {"%i %s", {int64_t{3}, std::string("x")}, "3 x"},
      {"%ld/%lld/%hhu", {int64_t{-4}, int64_t{5000000000}, int64_t{9}}, "-4/5000000000/9"},
      {"%05.1f%%", {2.5}, "002.5%"},
      {"%-4s|", {std::string("ab")}, "ab  |"},
      {"%x %X %o %c", {int64_t{255}, int64_t{255}, int64_t{8}, int64_t{65}}, "ff FF 10 A"},
      {"%ls", {std::string("wide")}, "wide"},
      {"%n%s", {int64_t{1}, std::string("a")}, "%n%s"},
      {"%*d", {int64_t{5}, int64_t{6}}, "%*d"},
      {"%1$s", {std::string("a")}, "%1$s"},
      {"%99999s", {std::string("a")}, "%99999s"},
      {"%.99999f", {1.0}, "%.99999f"},
      {"100%", {}, "100%"},
      {"%s", {}, "%s"},
      {"plain", {std::string("unused")}, "plain"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, CLocalizedFormat::Format(c.format, c.arguments)) << c.format;
}

TEST(LocalizedFormat, ReadsTheStringTable)
{
  testsupport::CScopedServices<LocalizedStringServices> strings;
  strings.Update([](LocalizedStringServices& table) {
    // Just id 534 has a text; other ids give an empty one, which formats to an empty result even
    // with an argument given.
    table.getLocalizedString = [](uint32_t id) {
      return id == 534 ? std::string("Ansicht: %s %s") : std::string();
    };
  });
  EXPECT_EQ("Ansicht: Liste %s", CLocalizedFormat::Format(534, {std::string("Liste")}));
  EXPECT_EQ("", CLocalizedFormat::Format(535, {std::string("Liste")}));
}

} // namespace
