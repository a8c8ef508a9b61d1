#include "core/Util.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(UtilValidatePath, SlashesFollowThePathKind)
{
  const struct
  {
    const char* path;
    bool fixDoubled;
    const char* expected;
  } cases[] = {
      {"C:/Videos//film.avi", true, "C:\\Videos\\film.avi"},
      {"C:/Videos//film.avi", false, "C:\\Videos\\\\film.avi"},
      {"\\\\server\\share\\\\film.avi", true, "\\\\server\\share\\film.avi"},
      {"\\\\server/share", false, "\\\\server\\share"},
      {"smb://server//share", true, "smb://server/share"},
      {"smb://server//share", false, "smb://server//share"},
      {"smb://server\\share\\film.avi", false, "smb://server/share/film.avi"},
      {"file:///home//user", true, "file:///home/user"},
      {"x:\\\\y\\z", false, "x:\\\\y\\z"}, // a drive path stays DOS
      // URLs carrying nested or encoded paths keep every slash.
      {"zip://%2fa.zip//b\\c", true, "zip://%2fa.zip//b\\c"},
      {"ZIP://a.zip//b", true, "ZIP://a.zip//b"},
      {"Stack://a , b", true, "Stack://a , b"},
      {"multipath://a//", true, "multipath://a//"},
      {"smb://server/a%20b//c\\d", true, "smb://server/a%20b//c\\d"},
      // Plain Linux paths pass unchanged.
      {"/home/user//film.avi", true, "/home/user//film.avi"},
      {"relative\\name", true, "relative\\name"},
      {"", true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CUtil::ValidatePath(c.path, c.fixDoubled), c.expected)
        << c.path << " fix=" << c.fixDoubled;

  std::string text = "a\\b\\\\c/d";
  CUtil::ToForwardSlashes(text);
  EXPECT_EQ(text, "a/b//c/d");
}

TEST(UtilMakeLegalFileName, BasicAndWindowsRules)
{
  const struct
  {
    const char* name;
    int type;
    const char* expected;
  } cases[] = {
      {"AC/DC: Live?", CUtil::LegalWin32Compat, "AC_DC_ Live_"},
      {"AC/DC: Live?", CUtil::LegalBasic, "AC_DC: Live_"},
      {"a*b\"c<d>e|f\\g", CUtil::LegalWin32Compat, "a_b_c_d_e_f_g"},
      {"a*b\"c<d>e|f\\g", CUtil::LegalBasic, "a*b\"c<d>e|f_g"},
      {"The End. ", CUtil::LegalWin32Compat, "The End"},
      {"The End. ", CUtil::LegalBasic, "The End. "},
      {"Mr. Smith", CUtil::LegalWin32Compat, "Mr. Smith"},
      {".hidden", CUtil::LegalBasic, ".hidden"},
      {"16.1 Git:20161028", 7, "16.1 Git:20161028"}, // an unknown type is the basic rule
      // A name from media never names the folder or its parent.
      {"..", CUtil::LegalBasic, "__"},
      {".", CUtil::LegalBasic, "_"},
      {"..", CUtil::LegalWin32Compat, ""},
      {"...", CUtil::LegalBasic, "..."},
      {"", CUtil::LegalWin32Compat, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CUtil::MakeLegalFileName(c.name, c.type), c.expected) << c.name << " type " << c.type;
}

TEST(UtilShortenPath, FoldersGoFromTheRightThenTheTextIsCut)
{
  const struct
  {
    const char* path;
    unsigned maxLength;
    const char* expected;
  } cases[] = {
      {"smb://server/share/folder1/folder2/file.avi", 36, "smb://server/share/../../file.avi"},
      {"smb://server/share/folder1/folder2/file.avi", 30, "smb://server/../../../file.avi"},
      {"C:\\Music\\Artist\\Album\\Track01.mp3", 22, "C:\\..\\..\\Track01.mp3"},
      {"C:\\Music\\Artist\\Album\\Track01.mp3", 15, "C:\\..\\Track01.."},
      // Without room for "..", folding is all that happens.
      {"C:\\Music\\Artist\\Album\\Track01.mp3", 2, "C:\\..\\Track01.mp3"},
      // A trailing separator goes first.
      {"/media/music/albums/", 14, "/../../albums"},
  };
  for (const auto& c : cases)
  {
    std::string shortPath = "unchanged";
    EXPECT_TRUE(CUtil::ShortenPath(c.path, shortPath, c.maxLength)) << c.path << " " << c.maxLength;
    EXPECT_EQ(shortPath, c.expected) << c.path << " " << c.maxLength;
  }

  for (const auto& [path, maxLength] :
       {std::pair<const char*, unsigned>{"film.avi", 3}, {"/media/film.avi", 15}, {"", 0}})
  {
    std::string shortPath = "unchanged";
    EXPECT_FALSE(CUtil::ShortenPath(path, shortPath, maxLength)) << path;
    EXPECT_EQ(shortPath, "unchanged");
  }
}

} // namespace
