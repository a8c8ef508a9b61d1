#pragma once

#include "core/Util.h"

// The CUtil operations that work on media items, URLs, sources and the
// virtual file system. They build above those subsystems, so code below the
// file system cannot call them.
class CFileItem;
class CFileItemList;
class CMediaSource;
class CURL;

namespace CUtil
{
// ---- Media titles and name cleaning (UtilTitles.cpp) ----
// The display title of a path: its last component, or a name for the roots of
// some protocols; without "filelists.showextensions" a file loses a known
// extension, otherwise the title is URL-decoded.
std::string GetTitleFromPath(const std::string& path, bool isFolder = false);
std::string GetTitleFromPath(const CURL& url, bool isFolder = false);
// Title and year out of a video file name through the video clean
// expressions (UtilServices). The outputs are overwritten; year only when one is found.
void CleanString(const std::string& fileName, std::string& title, std::string& titleAndYear,
                 std::string& year, bool removeExtension = false, bool cleanChars = true);

// ---- Paths (UtilPaths.cpp) ----
// A relative playlist entry made absolute against basePath, "." and ".." resolved.
void QualifyFilename(const std::string& basePath, std::string& fileName);
// Local, SMB and NFS paths only; the first component stays as it is.
std::string MakeLegalPath(const std::string& path, int legalType);
// The folder and all its parents; local, SMB and NFS paths only.
bool CreateDirectoryExA(const std::string& path);
// Whether files at the path may be written, renamed and deleted.
bool SupportsWriteFileOperations(const std::string& path);
// The first name, "%03d" replaced by 000 to max, that the folder does not
// hold; "" without "%03d" or when all are taken.
std::string GetNextFilename(const std::string& fileNameTemplate, int max);
// The first of "%04d" = 0000 to 9999 that is neither a file nor a folder.
std::string GetNextFolderName(const std::string& folderNameTemplate);

// ---- Exclusion rules, source matching, source placeholders (UtilSources.cpp) ----
// Whether one of the expressions (case-less) matches anywhere in the path.
bool ExcludeFileOrFolder(const std::string& path, const std::vector<std::string>& regexps);
// The index of the source that holds the path (its name, or the longest
// prefix among its paths), -1 for none; isSourceName when the path names
// the source itself.
int GetMatchingSource(const std::string& path, const std::vector<CMediaSource>& sources,
                      bool& isSourceName);
// "$home/...", "$playlists/..." and the like as real source paths.
std::string TranslateSourcePlaceholder(const std::string& path);
// Multi-paths over the "music" (or "video") and "mixed" playlist folders.
std::string MusicPlaylistsPath();
std::string VideoPlaylistsPath();

// ---- External subtitles and associated files (UtilSubtitles.cpp) ----
// What the name of a subtitle or audio file says about its stream.
struct ExternalStreamDetails
{
  // The demux stream flags.
  static constexpr unsigned int FlagNone = 0;
  static constexpr unsigned int FlagDefault = 0x1;
  static constexpr unsigned int FlagForced = 0x40;

  std::string name;
  // ISO 639-2, or empty.
  std::string language;
  unsigned int flags = FlagNone;
};
// Appends the video's subtitle files: beside it, in its subtitle subfolders,
// in the user's subtitle folder and inside archives found there, then one
// temporary copy per language of each multi-language SAMI file.
void ScanForExternalSubtitles(const std::string& videoPath, std::vector<std::string>& subtitles);
void GetVideoBaseAndName(const std::string& videoPath, std::string& basePath,
                         std::string& videoName);
// The base folder's files, then those of its subfolders named in subFolders.
void CollectScanItems(const std::string& basePath, const std::string& extensions,
                      const std::vector<std::string>& subFolders, CFileItemList& items);
void ScanPathsForAssociatedItems(const std::string& videoName, const CFileItemList& items,
                                 const std::vector<std::string>& extensions,
                                 std::vector<std::string>& associatedFiles);
// The number of paths added at this level, not those of nested archives.
// An empty video name takes every file with a listed extension.
int ScanArchiveForAssociatedItems(const std::string& archivePath, const std::string& videoName,
                                  const std::vector<std::string>& extensions,
                                  std::vector<std::string>& associatedFiles);
ExternalStreamDetails GetExternalStreamDetailsFromFilename(const std::string& videoPath,
                                                           const std::string& associatedFile);
// VobSub pairs: an ".idx" and its ".sub", beside each other or the ".sub"
// inside an archive named like the ".idx".
bool FindSubForIdx(const std::vector<std::string>& subtitles, const std::string& idxPath,
                   std::string& subPath);
bool HasIdxPartner(const std::vector<std::string>& subtitles, const std::string& subPath);
// "" when there is none.
std::string FindVobSubData(const std::string& idxPath);
std::string FindVobSubIndex(const std::string& subPath);
// Deletes the temporary subtitle files this program wrote into "special://temp/".
void ClearSubtitles();
bool IsTrueTypeSubtitleFont();

// States of the user subtitle folder ("subtitles.custompath") for the life of the process.
inline constexpr int SubtitleFolderUnchecked = 0;
inline constexpr int SubtitleFolderUsable = 1;
inline constexpr int SubtitleFolderDisabled = -1;

// ---- Program folders, temporary files and file utilities (UtilFolders.cpp) ----
// The installation folder, without a trailing separator: $MIVO_HOME (or the
// named variable) when set, made absolute when it holds "..", else the
// program file's folder. Setting MIVO_HOME stays with the start-up.
void ResolveHomePath(std::string& path, const std::string& variableName = "");
// "" when the program file cannot be found.
std::string GetExecutablePath();
// Always "": this platform has no frameworks folder.
std::string GetFrameworksFolder();
// The ".tmp" files of the current profile's database folder.
void DeleteDatabaseTempFiles();
void DeleteTempFonts();
// The item-list cache files whose name begins with the prefix; "" deletes them all.
void DeleteDirectoryCache(const std::string& prefix = "");
void DeleteMusicDatabaseDirectoryCache();
void DeleteVideoDatabaseDirectoryCache();
// Depth first: each folder is descended into where it stands in the listing.
void ListFilesRecursively(const std::string& path, CFileItemList& items, const std::string& mask,
                          int flags);
void ListFoldersRecursively(const std::string& path, CFileItemList& items, int flags);
// 32 upper-case hexadecimal digits; "" when the file cannot be read.
std::string FileMd5(const std::string& path);
// The advanced settings' picture extensions, ".tbn" and ".dds".
bool IsPicture(const std::string& path);
// Leaves the icon as it is for a path that is no disc path.
void GetDriveIcon(const std::string& path, std::string& icon);
// Appends the current skin's theme names and sorts the whole list, case-less.
void ListSkinThemes(std::vector<std::string>& names);

// The C runtime's file-status layouts. Sizes are signed.
template<typename Size, typename Time>
struct StatRecord
{
  unsigned int dev = 0;
  unsigned short ino = 0;
  unsigned short mode = 0;
  short nlink = 0;
  short uid = 0;
  short gid = 0;
  unsigned int rdev = 0;
  Size size = 0;
  Time atime = 0;
  Time mtime = 0;
  Time ctime = 0;
};
using Stat32 = StatRecord<int, int>;
using Stat64 = StatRecord<long long, long long>;
using Stat64i32 = StatRecord<int, long long>;
void WidenStat(Stat64& wide, const Stat32& narrow);
// A size beyond 32 bits becomes 0 (with a warning); times keep their low 32 bits.
void NarrowStat(Stat32& narrow, const Stat64& wide);
void NarrowStatSize(Stat64i32& narrow, const Stat64& wide);

} // namespace CUtil
