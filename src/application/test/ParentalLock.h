#pragma once

// The parent's locks as a profile's files hold them before the program
// starts: the master profile locked by a numeric master code, and video
// sources locked by codes of their own.

#include "application/test/VideoLibraryOnDisplay.h"
#include "core/PasswordHash.h"
#include "testsupport/TempFolder.h"
#include "video/VideoInfoTag.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace apptest
{

constexpr const char* MasterCode = "4321";
constexpr const char* SourceCode = "1111";

// profiles.xml of the master profile alone, locked by MasterCode with the
// locks given (<lockvideo>true</lockvideo> and the like). The code is
// written in clear: the program stores it salted at its start.
inline void WriteMasterLock(const std::filesystem::path& userData, const std::string& locks = "")
{
  std::filesystem::create_directories(userData);
  testsupport::WriteFile(userData / "profiles.xml",
                         "<profiles><lastloaded>0</lastloaded><useloginscreen>false"
                         "</useloginscreen><profile><id>0</id><name>Master user</name>"
                         "<directory>special://masterprofile/</directory><lockmode>1"
                         "</lockmode><lockcode>" +
                             std::string(MasterCode) + "</lockcode>" + locks +
                             "</profile></profiles>");
}

struct CVideoSource
{
  std::string name;
  // With its trailing slash.
  std::string folder;
  bool locked = false;
};

// sources.xml of the video and the music sources (a kind without any is
// left out), each locked one by SourceCode in the salted form the program
// stores.
inline void WriteSources(const std::filesystem::path& userData,
                         const std::vector<CVideoSource>& video,
                         const std::vector<CVideoSource>& music = {})
{
  const auto section = [](const char* kind, const std::vector<CVideoSource>& sources) {
    if (sources.empty())
      return std::string();
    std::string xml = std::string("<") + kind + ">";
    for (const CVideoSource& source : sources)
      xml += "<source><name>" + source.name + "</name><path pathversion=\"1\">" + source.folder +
             "</path>" +
             (source.locked ? "<lockmode>1</lockmode><lockcode>" +
                                  CPasswordHash::Create(SourceCode) + "</lockcode>"
                            : "") +
             "</source>";
    return xml + "</" + kind + ">";
  };
  std::filesystem::create_directories(userData);
  testsupport::WriteFile(userData / "sources.xml", "<sources>" + section("video", video) +
                                                       section("music", music) + "</sources>");
}
inline void WriteVideoSources(const std::filesystem::path& userData,
                              const std::vector<CVideoSource>& sources)
{
  WriteSources(userData, sources);
}

// Two video sources side by side below root, each with one film: "Kids",
// open, with Cartoon.mkv, and "Parents", locked, with Film.mkv. `film`
// makes a film of the colour and answers its file, which is copied in.
struct CKidsAndParents
{
  std::string kids;
  std::string parents;
};
inline CKidsAndParents
WriteKidsAndParents(const std::filesystem::path& root, const std::filesystem::path& userData,
                    const std::function<std::string(const std::string& colour)>& film)
{
  const CKidsAndParents folders{(root / "media/kids/").string(),
                                (root / "media/parents/").string()};
  std::filesystem::create_directories(folders.kids);
  std::filesystem::create_directories(folders.parents);
  std::filesystem::copy_file(film("red"), folders.kids + "Cartoon.mkv");
  std::filesystem::copy_file(film("blue"), folders.parents + "Film.mkv");
  WriteVideoSources(userData, {{"Kids", folders.kids}, {"Parents", folders.parents, true}});
  return folders;
}

// Both films as movies of the library: "Cartoon", and "Late Film", whose
// plot says it is not for the children; false when one was not stored.
struct CKidsAndParentsMovies
{
  int open = 0;
  int locked = 0;
};
inline bool AddKidsAndParentsToLibrary(const std::filesystem::path& userData,
                                       const CKidsAndParents& folders,
                                       CKidsAndParentsMovies& movies)
{
  CVideoDatabase db;
  if (!playbacktest::OpenVideoDatabase(userData, db))
    return false;
  CVideoInfoTag cartoon;
  cartoon.m_strTitle = "Cartoon";
  movies.open = db.SetDetailsForMovie(folders.kids + "Cartoon.mkv", cartoon, {});
  CVideoInfoTag film;
  film.m_strTitle = "Late Film";
  film.m_strPlot = "Not for the children.";
  movies.locked = db.SetDetailsForMovie(folders.parents + "Film.mkv", film, {});
  db.Close();
  return movies.open > 0 && movies.locked > 0;
}

} // namespace apptest
