#include "filesystem/util/SubtitleServices.h"
#include "filesystem/util/Util.h"
#include "filesystem/util/UtilServices.h"
#include "paths/PathServices.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/lib/test/RarBuilder.h"
#include "filesystem/test/VfsTestSupport.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{

// The advanced settings' subtitle extensions.
constexpr const char* SubtitleExtensions = ".utf|.utf8|.utf-8|.sub|.srt|.smi|.rt|.txt|.ssa|.text|"
                                           ".ssa|.aqt|.jss|.ass|.idx|.ifo|.rar|.zip";

// Stand-ins for the settings, media settings, network and player.
struct Doubles
{
  std::map<std::string, std::string> settings;
  int folderState = CUtil::SubtitleFolderUnchecked;
  bool network = true;
  std::map<std::string, std::vector<std::string>> samiClasses; // file name -> classes
};

// One object for the whole process, which lets the service lambdas reach it without capturing
// anything. It outlives a test, so SetUp overwrites it with a fresh Doubles.
Doubles& Fakes()
{
  static Doubles doubles;
  return doubles;
}

class UtilSubtitles : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    Fakes() = Doubles();

    m_paths.Update([](PathServices& paths) {
      paths.getVideoExtensions = []() -> const std::string& {
        static const std::string list(".mkv|.avi");
        return list;
      };
      paths.getSubtitleExtensions = []() -> const std::string& {
        static const std::string list(SubtitleExtensions);
        return list;
      };
    });

    m_util.Update([](UtilServices& util) {
      util.getSettingString = [](const std::string& key) {
        const auto it = Fakes().settings.find(key);
        return it == Fakes().settings.end() ? std::string() : it->second;
      };
    });

    SubtitleServices subtitles;
    subtitles.isNetworkAvailable = [] { return Fakes().network; };
    subtitles.getSubtitleFolderState = [] { return Fakes().folderState; };
    subtitles.setSubtitleFolderState = [](int state) { Fakes().folderState = state; };
    subtitles.readSamiLanguageClasses = [](const std::string& path,
                                           std::vector<std::string>& classes) {
      // Matched by file name without folder, so tests can fill the table without knowing where the
      // tree lies.
      const auto it = Fakes().samiClasses.find(PathUtils::GetFileName(path));
      if (it == Fakes().samiClasses.end())
        return false;
      classes = it->second;
      return true;
    };
    CServiceStore<SubtitleServices>::Install(subtitles);

    // Read before SetTemp replaces it, or TearDown would restore the test's own folder.
    m_savedTemp = CSpecialPaths::GetPath("temp");
    SetTemp("temp/");
  }

  void TearDown() override { CSpecialPaths::SetTempPath(m_savedTemp); }

  // relative must end in a slash: tests append file names straight to m_temp and compare it with a
  // parent path plus a slash.
  void SetTemp(const std::string& relative)
  {
    m_temp = m_tree.Path(relative);
    std::filesystem::create_directories(m_temp);
    CSpecialPaths::SetTempPath(m_temp);
  }

  std::string Write(const std::string& relative) { return m_tree.Write(relative, "x"); }

  std::vector<std::string> Scan(const std::string& video)
  {
    std::vector<std::string> found;
    CUtil::ScanForExternalSubtitles(video, found);
    return found;
  }

  // Takes its list by value, so the caller's order is kept. Comparing sorted lists leaves the scan
  // order open but still notices a missing, extra or repeated path.
  static std::vector<std::string> Sorted(std::vector<std::string> paths)
  {
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  // The result can be passed in again as archive, which gives the path of an entry in a nested
  // archive.
  static std::string Rar(const std::string& archive, const std::string& entry)
  {
    return PathUtils::CreateArchivePath("rar", CURL(archive), entry).Get();
  }

  vfstest::TempTree m_tree;
  std::string m_temp;

private:
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("#")};
  testsupport::CScopedServices<PathServices> m_paths{*GetServices<PathServices>()};
  testsupport::CScopedServices<UtilServices> m_util{*GetServices<UtilServices>()};
  testsupport::CScopedServices<SubtitleServices> m_subtitles;
  std::string m_savedTemp;
};

TEST_F(UtilSubtitles, ScanFindsFilesBesideInSubfoldersAndInTheUserFolder)
{
  vfstest::CapturedLog log;
  const std::string video = Write("films/movie.mkv");
  // Building the expected list also creates the files. They cover the places searched: beside the
  // video, its subs and Subtitles folders, and the custom folder.
  const std::vector<std::string> expected = Sorted({
      Write("films/movie.srt"),
      Write("films/movie.en.forced.srt"),
      Write("films/movie.idx"),
      Write("films/movie.sub"),
      Write("films/subs/movie.ger.srt"),
      Write("films/Subtitles/movie.ass"),
      Write("custom/movie.custom.srt"),
  });
  // Decoys, each failing one condition: another base name, an extension outside the list, a
  // subfolder that is not searched, a level below the custom folder, and another name in the
  // custom folder.
  Write("films/other.srt");
  Write("films/movie.nfo");
  Write("films/extras/movie.srt");
  Write("custom/deeper/movie.deep.srt");
  Write("custom/other.srt");
  // A ZIP archive beside the video: its members named after the video count.
  const std::string zipped = m_tree.Path("films/subs.zip");
  // With -j the members are stored without their folder, as movie.srt and other.srt. The loose
  // originals lie in zipin, outside the folders searched, so a hit can come from the archive
  // alone.
  ASSERT_EQ(testsupport::RunTool(
                {"zip", "-q", "-j", zipped, Write("zipin/movie.srt"), Write("zipin/other.srt")}),
            0);
  const std::string zippedSubtitle =
      PathUtils::CreateArchivePath("zip", CURL(zipped), "movie.srt").Get();
  Fakes().settings["subtitles.custompath"] = m_tree.Path("custom");

  std::vector<std::string> withArchive = expected;
  withArchive.push_back(zippedSubtitle);
  EXPECT_EQ(Sorted(Scan(video)), Sorted(withArchive));
  EXPECT_EQ(Fakes().folderState, CUtil::SubtitleFolderUsable);
  EXPECT_TRUE(log.Has("CUtil::ScanForExternalSubtitles: Searching for subtitles..."));
  EXPECT_TRUE(log.Has("CUtil::ScanForExternalSubtitles: END (total time: "));
  EXPECT_TRUE(log.Has("CUtil::ScanPathsForAssociatedItems: found associated file " +
                      m_tree.Path("films/movie.srt")));
  EXPECT_TRUE(log.Has("CUtil::ScanArchiveForAssociatedItems: Scanning archive " + zipped));
  EXPECT_TRUE(
      log.Has("CUtil::ScanArchiveForAssociatedItems: found associated file " + zippedSubtitle));
  EXPECT_FALSE(log.Has("unsupported protocol(zip)"));

  // Only videos are searched.
  EXPECT_TRUE(Scan(m_tree.Path("films/movie.srt")).empty());
  EXPECT_TRUE(Scan("http://example.com/films/movie.mkv").empty());
}

TEST_F(UtilSubtitles, ArchivesYieldMatchingEntriesOrAllWhenNamedAfterTheVideo)
{
  vfstest::CapturedLog log;
  const std::string video = Write("films/movie.mkv");
  const std::string subs = m_tree.Write(
      "films/subs.rar",
      rartest::Archive(
          {{"movie.srt", "1"},
           {"other.srt", "2"},
           {"inner.rar", rartest::Archive({{"movie.nested.ass", "3"}, {"other.ass", "4"}})}}));
  // This archive carries the video's own name, so its subtitles count whatever they are called,
  // even in a subfolder. notes.nfo is still left out by its extension.
  const std::string named = m_tree.Write(
      "films/movie.rar",
      rartest::Archive({{"Any Name.srt", "5"}, {"notes.nfo", "6"}, {"sub/forced.ssa", "7"}}));
  // Archives nested deeper than the search goes.
  std::string nested = rartest::Archive({{"movie.loop.srt", "8"}});
  // Built from the inside out. The first archive and ten wrappers make 11 copies of
  // movie.loop.srt, one on each level.
  for (int level = 0; level < 10; ++level)
    nested = rartest::Archive({{"again.rar", nested}, {"movie.loop.srt", "8"}});
  const std::string looping = m_tree.Write("films/again.rar", nested);

  const std::vector<std::string> found = Scan(video);
  const std::string inner = Rar(subs, "inner.rar");
  for (const std::string& path :
       {Rar(subs, "movie.srt"), Rar(inner, "movie.nested.ass"), Rar(named, "Any Name.srt"),
        Rar(named, "sub/forced.ssa"), Rar(looping, "movie.loop.srt")})
    EXPECT_EQ(std::count(found.begin(), found.end(), path), 1) << path;
  for (const std::string& path :
       {Rar(subs, "other.srt"), Rar(inner, "other.ass"), Rar(named, "notes.nfo")})
    EXPECT_EQ(std::count(found.begin(), found.end(), path), 0) << path;
  EXPECT_TRUE(log.Has("CUtil::ScanArchiveForAssociatedItems: found associated file " +
                      Rar(subs, "movie.srt")));

  // The count is of this level only.
  std::vector<std::string> direct;
  // Returns 1 for movie.srt, while the list also receives movie.nested.ass from inner.rar and so
  // holds 2 paths.
  EXPECT_EQ(CUtil::ScanArchiveForAssociatedItems(subs, "movie", {".srt", ".ass"}, direct), 1);
  EXPECT_EQ(direct.size(), 2u);

  // The nested archives are searched down to a limit, not to the innermost.
  const auto loops = std::count_if(found.begin(), found.end(), [](const std::string& path) {
    return path.find("movie.loop.srt") != std::string::npos;
  });
  // More than one of the 11 copies shows that nesting is followed; fewer than 11 shows that the
  // descent stops.
  EXPECT_GT(loops, 1);
  EXPECT_LT(loops, 11);

  // A file that is no archive contributes nothing.
  const std::string broken = m_tree.Write("films/broken.rar", "no archive");
  std::vector<std::string> none;
  EXPECT_EQ(CUtil::ScanArchiveForAssociatedItems(broken, "", {".srt"}, none), 0);
  EXPECT_TRUE(none.empty());
}

TEST_F(UtilSubtitles, NamesGiveLanguageFlagsAndName)
{
  const struct
  {
    const char* file;
    const char* language;
    // Bits that combine: forced gives 0x40, default gives 0x1, and both give 0x41.
    unsigned int flags;
    // Words that are neither language nor flag, followed by a localized text. That text reads as #
    // and its id here, so Director.Commentary.default gives "Director Commentary #21602".
    const char* name;
  } cases[] = {
      {"/films/movie.en.forced.srt", "eng", 0x40, "#21602"},
      {"/films/movie.Director.Commentary.default.srt", "", 0x1, "Director Commentary #21602"},
      {"/films/subs/MOVIE.ger.srt", "ger", 0, "#21602"},
      {"/films/movie - English - SDH.srt", "eng", 0, "SDH #21602"},
      {"/films/movie.fr.none.Forced.DEFAULT.srt", "fre", 0x41, "#21602"},
      {"/films/movie.srt", "", 0, "#21602"},
      // Another name is parsed whole; an archived VobSub under another name is not.
      {"/films/de.srt", "ger", 0, "#21602"},
      {"rar://%2ffilms%2fsubs.rar/de.sub", "", 0, "#21602"},
  };
  for (const auto& c : cases)
  {
    const CUtil::ExternalStreamDetails details = CUtil::GetExternalStreamDetailsFromFilename(
        "/films/movie.mkv", c.file);
    EXPECT_EQ(details.language, c.language) << c.file;
    EXPECT_EQ(details.flags, c.flags) << c.file;
    EXPECT_EQ(details.name, c.name) << c.file;
  }
}

TEST_F(UtilSubtitles, VobSubHalvesFindEachOther)
{
  // The index is the one file that exists at first. movie.sub is written later and the ZIP not at
  // all, so the lookups in the table have to work on names alone.
  const std::string idx = Write("films/movie.idx");
  const std::string sub = m_tree.Path("films/movie.sub");
  const std::string zipped =
      PathUtils::CreateArchivePath("zip", CURL(m_tree.Path("films/movie.zip")), "movie.sub").Get();
  const struct
  {
    std::vector<std::string> subtitles;
    std::string partner; // "" for none
  } cases[] = {
      {{m_tree.Path("films/other.sub"), sub}, sub},
      {{zipped}, zipped},
      {{m_tree.Path("films/other.sub"), m_tree.Path("films/movie.srt")}, ""},
  };
  for (const auto& c : cases)
  {
    std::string found;
    // An empty partner stands for no match: the call must return false and leave found empty.
    EXPECT_EQ(CUtil::FindSubForIdx(c.subtitles, idx, found), !c.partner.empty()) << c.partner;
    EXPECT_EQ(found, c.partner);
    if (!c.partner.empty())
    {
      EXPECT_TRUE(CUtil::HasIdxPartner({idx}, c.partner)) << c.partner;
    }
  }
  std::string unused;
  EXPECT_FALSE(CUtil::FindSubForIdx({sub}, sub, unused));
  EXPECT_FALSE(CUtil::HasIdxPartner({idx}, m_tree.Path("films/other.sub")));

  // The data file beside the index; the archive members need their protocols.
  EXPECT_EQ(CUtil::FindVobSubData(idx), "");
  // Written after the check above, which needs the file to be absent: the lookup returns an empty
  // path until the data file exists on disk.
  Write("films/movie.sub");
  EXPECT_EQ(CUtil::FindVobSubData(idx), sub);
  EXPECT_EQ(CUtil::FindVobSubIndex(sub), idx);
  EXPECT_EQ(CUtil::FindVobSubIndex(m_tree.Path("films/lonely.sub")), "");
  // For a member of movie.zip the index is found beside the archive.
  EXPECT_EQ(CUtil::FindVobSubIndex(zipped), idx);
}

TEST_F(UtilSubtitles, UnreachableUserFolderIsDisabledForTheSession)
{
  const std::string video = Write("films/movie.mkv");
  const struct
  {
    const char* folder;
    bool network;
    const char* reason;
  } cases[] = {
      {"smb://server/subtitles/", false, "it's nonaccessible"},
      {"/nonexistent/subtitles/", true, "it's nonexistant"},
  };
  for (const auto& c : cases)
  {
    vfstest::CapturedLog log;
    // The row before leaves the state disabled, which would carry over into this one.
    Fakes().folderState = CUtil::SubtitleFolderUnchecked;
    Fakes().network = c.network;
    Fakes().settings["subtitles.custompath"] = c.folder;
    Scan(video);
    // The second scan meets the disabled state and must not log again, hence the count of 1 below.
    Scan(video);
    EXPECT_EQ(Fakes().folderState, CUtil::SubtitleFolderDisabled) << c.folder;
    EXPECT_EQ(log.Count(std::string("CUtil::CacheSubtitles: disabling alternate subtitle "
                                    "directory for this session, ") +
                        c.reason),
              1u)
        << c.folder;
  }
}

TEST_F(UtilSubtitles, SamiLanguagesAreCopiedIntoTheTemporaryFolderOnly)
{
  vfstest::CapturedLog log;
  const std::string video = Write("films/movie.mkv");
  const std::string sami = Write("films/movie.smi");
  Write("films/movie.single.smi");
  // Two classes make two copies. The second name holds path separators, which must end up in a
  // plain file name.
  Fakes().samiClasses["movie.smi"] = {"ENUSCC", "../../../escape"};
  // A single class leads to no copy, which is why 4 paths are expected: 2 originals and 2 copies
  // of movie.smi.
  Fakes().samiClasses["movie.single.smi"] = {"ENUSCC"};

  const std::vector<std::string> found = Scan(video);
  ASSERT_EQ(found.size(), 4u);
  // The copies carry the position of their original in the list. The order of the two originals is
  // left open, so it is looked up; both come before the copies, hence the limit of 2.
  const size_t index = std::find(found.begin(), found.end(), sami) - found.begin();
  ASSERT_LT(index, 2u);
  const std::string prefix = "special://temp/subtitle.";
  const std::string suffix = "." + std::to_string(index) + ".smi";
  EXPECT_EQ(found[2], prefix + "ENUSCC" + suffix);
  // The slashes became underscores: ../../../escape turns into .._.._.._escape.
  EXPECT_EQ(found[3], prefix + ".._.._.._escape" + suffix);
  for (size_t i = 2; i < found.size(); ++i)
    EXPECT_TRUE(std::filesystem::exists(m_temp + found[i].substr(15))) << found[i];
  EXPECT_TRUE(log.Has(" cached subtitle " + sami + "->" + found[3]));

  // Nothing was written anywhere else in the tree.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_tree.Root()))
  {
    if (entry.path().filename().string().find("escape") == std::string::npos)
      continue;
    EXPECT_EQ(entry.path().parent_path().string() + "/", m_temp) << entry.path();
  }
}

TEST_F(UtilSubtitles, ClearingDeletesOnlyTheProgramsTemporarySubtitles)
{
  // A temporary folder whose own path holds the word keeps its other files.
  SetTemp("my subtitles/cache/");
  // Three names that begin neither with subtitle nor with vobsub, and one that does but lies in a
  // subfolder.
  const std::vector<std::string> kept = {"mdb-0000002a.fi", "r-0000002b.fi", "notes.txt",
                                         "fonts/subtitle.ttf"};
  for (const std::string& name : kept)
    Write("my subtitles/cache/" + name);
  const std::vector<std::string> deleted = {"subtitle.ENUSCC.0.smi", "vobsub_queue.sub"};
  for (const std::string& name : deleted)
    Write("my subtitles/cache/" + name);

  vfstest::CapturedLog log;
  CUtil::ClearSubtitles();
  for (const std::string& name : kept)
    EXPECT_TRUE(std::filesystem::exists(m_temp + name)) << name;
  for (const std::string& name : deleted)
    EXPECT_FALSE(std::filesystem::exists(m_temp + name)) << name;
  EXPECT_TRUE(log.Has("CUtil::ClearSubtitles - Deleting temporary subtitle "
                      "special://temp/subtitle.ENUSCC.0.smi"));
}

// The extension decides, in upper or lower case; an empty setting counts as not TrueType.
TEST_F(UtilSubtitles, TrueTypeFontSetting)
{
  const struct
  {
    const char* font;
    bool trueType;
  } cases[] = {{"arial.ttf", true}, {"DejaVuSans.TTF", true}, {"teletext.fnt", false}, {"", false}};
  for (const auto& c : cases)
  {
    Fakes().settings["subtitles.font"] = c.font;
    EXPECT_EQ(CUtil::IsTrueTypeSubtitleFont(), c.trueType) << c.font;
  }
}

} // namespace
