// Where an add-on's change log is kept: a name of the program's own, from
// an id the indexer would accept, whatever the repository's URL says.
#include "addons/windows/GUIDialogAddonInfo.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{

TEST(AddonChangelogTest, TheFileIsNamedAfterASafeIdOnly)
{
  const std::pair<const char*, const char*> cases[] = {
      {"script.info.base", "special://temp/script.info.base-changelog.txt"},
      {"../../home/evil", ""},
      {"a/b", ""},
      {"", ""},
  };
  for (const auto& [id, file] : cases)
    EXPECT_EQ(file, CGUIDialogAddonInfo::ChangelogFile(id)) << id;
}

} // namespace
