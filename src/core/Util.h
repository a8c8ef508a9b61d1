#pragma once

#include <string>
#include <vector>

// Operations marked [coreutil] are built in core/util/ (pemtar_coreutil), above the
// item model, the URL and path helpers and the VFS: code in core cannot call them.
class CMediaSource;
class CURL;

// Subtitles, program folders and file utilities (built in core/util/ too).
class CFileItem;
class CFileItemList;

// Static utility operations shared across the system.
class CUtil
{
public:
  // ---- Built-in command strings (UtilCommands.cpp) ----
  // Splits "Name(param, param, ...)" into the name, trimmed and without a
  // leading "vrin." (any case), and its parameters. Without a bracket pair
  // the whole text is the name and there are no parameters. Any thread.
  static void SplitExecFunction(const std::string& execString, std::string& function,
                                std::vector<std::string>& parameters);
  // Splits a comma-separated parameter list; parameters is cleared first.
  // Commas inside double quotes or brackets do not split; blanks around a
  // parameter go; \" and \\ are escapes; enclosing quotes, and the quotes
  // of name="value", are removed. An empty text gives no parameter, a
  // trailing comma a last, empty one.
  static void SplitParams(const std::string& paramString, std::vector<std::string>& parameters);
  // ---- end of built-in command strings ----

  // ---- Media titles and name cleaning (UtilTitles.cpp, core/util/UtilTitles.cpp) ----
  // The display title of a path: its last component, or a name for the roots of
  // some protocols; without "filelists.showextensions" a file loses a known
  // extension, otherwise the title is URL-decoded.
  // [coreutil]
  static std::string GetTitleFromPath(const std::string& path, bool isFolder = false);
  static std::string GetTitleFromPath(const CURL& url, bool isFolder = false);
  // Title and year out of a video file name through the video clean
  // expressions (below). The outputs are overwritten; year only when one is found. [coreutil]
  static void CleanString(const std::string& fileName, std::string& title,
                          std::string& titleAndYear, std::string& year,
                          bool removeExtension = false, bool cleanChars = true);
  // 0..1: half the album similarity plus half the artist similarity (0
  // without a wanted artist).
  static double AlbumMatchScore(const std::string& albumFound, const std::string& albumWanted,
                                const std::string& artistFound, const std::string& artistWanted);
  // 0 for a character that is no Roman digit.
  static int RomanDigitValue(char digit);
  // -1 for no text, an empty one or a malformed numeral.
  static int RomanNumeralToInt(const char* text);
  // ---- end of media titles ----

  // ---- Path normalisation and legal names (UtilPaths.cpp, core/util/UtilPaths.cpp) ----
  // Legal types: the basic rule, and the rule that also satisfies Windows file systems.
  static constexpr int LegalBasic = 0;
  static constexpr int LegalWin32Compat = 1;
  // A relative playlist entry made absolute against basePath, "." and ".." resolved. [coreutil]
  static void QualifyFilename(const std::string& basePath, std::string& fileName);
  // DOS paths get backslashes, URLs forward slashes (URLs carrying encoded or
  // nested paths stay as they are); other paths are returned unchanged.
  static std::string ValidatePath(const std::string& path, bool fixDoubledSlashes = false);
  static void ToForwardSlashes(std::string& text);
  // "/", "\\" and "?" become "_"; the Windows rule also turns ":*\"<>|" into "_" and cuts
  // trailing dots and blanks. "." and ".." become underscores.
  static std::string MakeLegalFileName(const std::string& name, int legalType);
  // Local, SMB and NFS paths only; the first component stays as it is. [coreutil]
  static std::string MakeLegalPath(const std::string& path, int legalType);
  // A drive letter and colon, or a UNC path (PathUtils::IsDOSPath forwards here).
  static bool IsDOSPath(const std::string& path);
  // Folders replaced by ".." from the right, then cut; false when nothing had to be done.
  static bool ShortenPath(const std::string& path, std::string& shortPath, unsigned int maxLength);
  // The folder and all its parents; local, SMB and NFS paths only. [coreutil]
  static bool CreateDirectoryExA(const std::string& path);
  // [coreutil]
  static bool SupportsWriteFileOperations(const std::string& path);
  // The first name, "%03d" replaced by 000 to max, that the folder does not
  // hold; "" without "%03d" or when all are taken. [coreutil]
  static std::string GetNextFilename(const std::string& fileNameTemplate, int max);
  // The first of "%04d" = 0000 to 9999 that is neither a file nor a folder. [coreutil]
  static std::string GetNextFolderName(const std::string& folderNameTemplate);
  // ---- end of paths ----

  // ---- Exclusion rules, source matching, source placeholders (core/util/UtilSources.cpp) ----
  // All [coreutil].
  // Whether one of the expressions (case-less) matches anywhere in the path.
  static bool ExcludeFileOrFolder(const std::string& path, const std::vector<std::string>& regexps);
  // The index of the source that holds the path (its name, or the longest
  // prefix among its paths), -1 for none; isSourceName when the path names
  // the source itself.
  static int GetMatchingSource(const std::string& path, const std::vector<CMediaSource>& sources,
                               bool& isSourceName);
  // "$home/...", "$playlists/..." and the like as real source paths.
  static std::string TranslateSourcePlaceholder(const std::string& path);
  // Multi-paths over the "music" (or "video") and "mixed" playlist folders.
  static std::string MusicPlaylistsPath();
  static std::string VideoPlaylistsPath();
  // ---- end of sources ----

  // ---- What the title, path and source operations read from other subsystems (UtilServices.cpp) ----
  // The video clean expressions of the advanced settings ("cleandatetime" and
  // "cleanstrings"): constructed with their defaults; the advanced settings
  // replace them when they load.
  struct VideoCleanExpressions
  {
    VideoCleanExpressions();
    // Group 1 the title, group 2 the year.
    std::string dateTime;
    // Applied in order; each cuts the name where it matches.
    std::vector<std::string> strings;
  };
  static void SetVideoCleanExpressions(const VideoCleanExpressions& expressions);
  static VideoCleanExpressions GetVideoCleanExpressions();

  // Set at start-up by their owners. An empty entry means its owner is not
  // there yet: settings then answer as missing ones do (false, ""), no UPnP
  // name is known and no PVR recording accepts write operations.
  struct Services
  {
    // Settings: a boolean setting ("filelists.showextensions").
    bool (*getSettingBool)(const std::string& key) = nullptr;
    // Settings: a string setting ("system.playlistspath").
    std::string (*getSettingString)(const std::string& key) = nullptr;
    // UPnP directory: the friendly name of a server or folder.
    std::string (*getUPnPFriendlyName)(const CURL& url) = nullptr;
    // PVR directory: whether the path names a recording.
    bool (*pvrSupportsWriteFileOperations)(const std::string& path) = nullptr;
  };
  static void SetServices(const Services& services);
  static Services GetServices();
  // ---- end of services ----

  // ---- External subtitles and associated files (core/util/UtilSubtitles.cpp) ----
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
  static void ScanForExternalSubtitles(const std::string& videoPath,
                                       std::vector<std::string>& subtitles);
  static void GetVideoBaseAndName(const std::string& videoPath, std::string& basePath,
                                  std::string& videoName);
  // The base folder's files, then those of its subfolders named in subFolders.
  static void CollectScanItems(const std::string& basePath, const std::string& extensions,
                               const std::vector<std::string>& subFolders, CFileItemList& items);
  static void ScanPathsForAssociatedItems(const std::string& videoName, const CFileItemList& items,
                                          const std::vector<std::string>& extensions,
                                          std::vector<std::string>& associatedFiles);
  // The number of paths added at this level, not those of nested archives.
  // An empty video name takes every file with a listed extension.
  static int ScanArchiveForAssociatedItems(const std::string& archivePath,
                                           const std::string& videoName,
                                           const std::vector<std::string>& extensions,
                                           std::vector<std::string>& associatedFiles);
  static ExternalStreamDetails GetExternalStreamDetailsFromFilename(
      const std::string& videoPath, const std::string& associatedFile);
  // VobSub pairs: an ".idx" and its ".sub", beside each other or the ".sub"
  // inside an archive named like the ".idx".
  static bool FindSubForIdx(const std::vector<std::string>& subtitles, const std::string& idxPath,
                            std::string& subPath);
  static bool HasIdxPartner(const std::vector<std::string>& subtitles, const std::string& subPath);
  // "" when there is none.
  static std::string FindVobSubData(const std::string& idxPath);
  static std::string FindVobSubIndex(const std::string& subPath);
  // Deletes the temporary subtitle files this program wrote into "special://temp/".
  static void ClearSubtitles();
  static bool IsTrueTypeSubtitleFont();

  // States of the user subtitle folder ("subtitles.custompath") for the life of the process.
  static constexpr int SubtitleFolderUnchecked = 0;
  static constexpr int SubtitleFolderUsable = 1;
  static constexpr int SubtitleFolderDisabled = -1;

  // Set at start-up by their owners. An empty entry means its owner is not
  // there yet: the network counts as down, the folder state is checked on
  // every search, nothing is a playlist, SAMI files are not split and RAR
  // archives cannot be searched. Settings come through CUtil::Services.
  struct SubtitleServices
  {
    // Network: whether a network interface is up.
    bool (*isNetworkAvailable)() = nullptr;
    // Media settings: the user subtitle folder's state.
    int (*getSubtitleFolderState)() = nullptr;
    void (*setSubtitleFolderState)(int state) = nullptr;
    // Playlist loaders: whether the item is a playlist.
    bool (*isPlaylist)(const CFileItem& item) = nullptr;
    // Player: opens the subtitle file and reads its SAMI head; the declared
    // language class names in order. False when the file cannot be opened.
    bool (*readSamiLanguageClasses)(const std::string& path, std::vector<std::string>& classNames) =
        nullptr;
    // RAR manager: the file entries of the archive (paths inside it); false on failure.
    bool (*getFilesInRar)(CFileItemList& items, const std::string& archivePath, bool useMask,
                          const std::string& pathInArchive) = nullptr;
  };
  static void SetSubtitleServices(const SubtitleServices& services);
  static SubtitleServices GetSubtitleServices();
  // ---- end of subtitles ----

  // ---- Program folders, temporary files and file utilities (core/util/UtilFolders.cpp) ----
  // The installation folder, without a trailing separator: $MIVO_HOME (or the
  // named variable) when set, made absolute when it holds "..", else the
  // program file's folder. Setting MIVO_HOME stays with the start-up.
  static void ResolveHomePath(std::string& path, const std::string& variableName = "");
  // "" when the program file cannot be found.
  static std::string GetExecutablePath();
  // Always "": this platform has no frameworks folder.
  static std::string GetFrameworksFolder();
  // The ".tmp" files of the current profile's database folder.
  static void DeleteDatabaseTempFiles();
  static void DeleteTempFonts();
  // The item-list cache files whose name begins with the prefix; "" deletes them all.
  static void DeleteDirectoryCache(const std::string& prefix = "");
  static void DeleteMusicDatabaseDirectoryCache();
  static void DeleteVideoDatabaseDirectoryCache();
  // Depth first: each folder is descended into where it stands in the listing.
  static void ListFilesRecursively(const std::string& path, CFileItemList& items,
                                   const std::string& mask, int flags);
  static void ListFoldersRecursively(const std::string& path, CFileItemList& items, int flags);
  // 32 upper-case hexadecimal digits; "" when the file cannot be read.
  static std::string FileMd5(const std::string& path);
  // The advanced settings' picture extensions, ".tbn" and ".dds".
  static bool IsPicture(const std::string& path);
  // Leaves the icon as it is for a path that is no disc path.
  static void GetDriveIcon(const std::string& path, std::string& icon);
  // Appends the current skin's theme names and sorts the whole list, case-less.
  static void ListSkinThemes(std::vector<std::string>& names);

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
  static void WidenStat(Stat64& wide, const Stat32& narrow);
  // A size beyond 32 bits becomes 0 (with a warning); times keep their low 32 bits.
  static void NarrowStat(Stat32& narrow, const Stat64& wide);
  static void NarrowStatSize(Stat64i32& narrow, const Stat64& wide);

  // Set at start-up by the media manager. Empty: no disc information is known.
  struct DriveServices
  {
    // Whether disc information is known for the optical drive.
    bool (*hasCdInfo)() = nullptr;
    // Whether the first track of the disc in the optical drive is a Video CD.
    bool (*isFirstTrackVideoCD)() = nullptr;
  };
  static void SetDriveServices(const DriveServices& services);
  static DriveServices GetDriveServices();
  // ---- end of program folders ----
};
