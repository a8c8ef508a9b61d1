// The browser's foreign-language filter: which language lists a user of a
// locale keeps.
#include "addons/windows/GUIWindowAddonBrowser.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(AddonBrowserLanguageTest, EnglishTheUsersLanguageAndNorwegianAreNotForeign)
{
  struct Case
  {
    const char* languages;
    const char* locale;
    bool foreign;
  };
  // Each row pins one rule: one match in a list is enough ("fr de"), a region must match ("de_AT"
  // fails for de_DE), a modifier such as "@euro" is ignored, and "no" covers nb_NO but not nn_NO.
  const Case cases[] = {
      {"", "de_DE", false},           {"en", "de_DE", false},   {"fr it", "de_DE", true},
      {"fr de", "de_DE", false},      {"de_AT", "de_DE", true}, {"de_DE", "de_DE", false},
      {"pt_BR", "pt_BR@euro", false}, {"no", "nb_NO", false},   {"no", "nn_NO", true},
      {"nb", "nb_NO", false},         {"sv", "nb_NO", true},
  };
  // EXPECT lets later rows run after a mismatch.
  for (const Case& c : cases)
    EXPECT_EQ(c.foreign, CGUIWindowAddonBrowser::IsForeignLanguage(c.languages, c.locale))
        << c.languages << " / " << c.locale;
}

} // namespace
