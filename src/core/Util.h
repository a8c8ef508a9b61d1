#pragma once

#include <string>
#include <vector>

// Operations marked [coreutil] are built in core/util/ (pemtar_coreutil), above the
// item model, the URL and path helpers and the VFS: code in core cannot call them.
class CMediaSource;
class CURL;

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
};
