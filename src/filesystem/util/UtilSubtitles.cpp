/*
 * Finds the external subtitles of a video, pairs the two halves of VobSub subtitles and reads
 * language and flags out of file names. A scan derives the video's folder and base name, lists
 * that folder, its known subtitle subfolders and the user's own folder, then filters the items by
 * name and looks into archives. SAMI files with several languages are afterwards split into copies
 * in the temporary folder, and ClearSubtitles later finds those by their name prefix. The result
 * of checking the user's folder is kept in SubtitleServices and shared by later scans.
 */
#include "filesystem/util/SubtitleServices.h"
#include "filesystem/util/Util.h"
#include "filesystem/util/UtilServices.h"

#include "core/ServiceStore.h"

#include "core/LanguageCodes.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/RarManager.h"
#include "items/FileItemList.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

namespace
{
// Archives stay files: they are searched by name here. 0x08 is passed on
// for the protocols that act on it; none built so far does.
constexpr int ScanListingFlags = XFILE::LIST_NO_FILE_FOLDERS | 0x08;

// A crafted archive may hold itself; deeper nesting than this is not searched.
constexpr int MaxArchiveNesting = 8;

// The temporary files this program writes for subtitles: split SAMI files
// ("subtitle.<class>.<n>.smi") and the player's VobSub queue files.
constexpr const char* TempSubtitlePrefix = "subtitle.";
constexpr const char* TempVobSubQueuePrefix = "vobsub_queue";

// Compared without regard to case with the labels of the items in the video's folder.
const char* const SubtitleFolderNames[] = {"subs", "subtitles", "vobsubs",
                                           "sub",  "vobsub",    "subtitle"};

std::string SubtitleExtensions()
{
  return ::GetServices<PathServices>()->getSubtitleExtensions();
}

std::string SettingString(const char* key)
{
  return ::GetServices<UtilServices>()->getSettingString(key);
}

std::string NameWithoutExtension(const std::string& path)
{
  std::string name = PathUtils::GetFileName(path);
  PathUtils::RemoveExtension(name);
  return name;
}

// Compares whole extensions with their dot, so ".srt" matches ".SRT" but "srt" does not.
bool HasListedExtension(const std::string& extension, const std::vector<std::string>& extensions)
{
  for (const std::string& listed : extensions)
  {
    if (TextUtils::EqualsNoCase(extension, listed))
      return true;
  }
  return false;
}

// Plain ranges keep the answer independent of the locale; the bytes of a non-ASCII UTF-8 letter
// count as neither letter nor digit.
bool IsAsciiLetterOrDigit(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsArchiveExtension(const std::string& extension)
{
  static const char* const archives[] = {".zip", ".rar", ".apk", ".cbz", ".cbr"};
  for (const char* archive : archives)
  {
    if (TextUtils::EqualsNoCase(extension, archive))
      return true;
  }
  return false;
}

std::string RarUrl(const std::string& archivePath, const std::string& pathInArchive)
{
  return PathUtils::CreateArchivePath("rar", CURL(archivePath), pathInArchive).Get();
}

// The user subtitle folder's state, checked on first use; -1 stays until the program ends.
int CheckUserSubtitleFolder(const SubtitleServices& services, const std::string& folder)
{
  int state = services.getSubtitleFolderState();
  // With no folder set the state stays unchecked, so a folder set later in the session still gets
  // its check.
  if (state != CUtil::SubtitleFolderUnchecked || folder.empty())
    return state;

  const bool network = services.isNetworkAvailable();
  // Without a network, a folder that is not on a local disk is ruled out before Exists would have
  // to reach for it.
  if (!network && !PathUtils::IsHD(folder))
  {
    CLog::Log(LOGINFO, "CUtil::CacheSubtitles: disabling alternate subtitle directory for this "
                       "session, it's nonaccessible");
    state = CUtil::SubtitleFolderDisabled;
  }
  else if (!XFILE::CDirectory::Exists(folder, true))
  {
    CLog::Log(LOGINFO, "CUtil::CacheSubtitles: disabling alternate subtitle directory for this "
                       "session, it's nonexistant");
    state = CUtil::SubtitleFolderDisabled;
  }
  else
  {
    state = CUtil::SubtitleFolderUsable;
  }
  services.setSubtitleFolderState(state);
  return state;
}

// One temporary copy per declared language of a SAMI file, so that the
// player can offer each language as a stream of its own.
void SplitSamiFile(const SubtitleServices& services, const std::string& path, int index,
                   std::vector<std::string>& subtitles)
{
  std::vector<std::string> classes;
  // With fewer than two classes there is nothing to choose between, and the original file already
  // in the list is enough.
  if (!services.readSamiLanguageClasses(path, classes) || classes.size() < 2)
    return;

  for (const std::string& name : classes)
  {
    // The class name comes from the file: it must stay one name inside the temporary folder.
    const std::string legalName = CUtil::MakeLegalFileName(name, CUtil::LegalWin32Compat);
    // The index keeps apart copies of two files that declare the same class: class ENCC of the
    // file at position 3 becomes "subtitle.ENCC.3.smi". The name must keep the "subtitle." prefix,
    // or ClearSubtitles would leave the copy behind.
    const std::string destination = TextUtils::Format("special://temp/subtitle.%s.%d.smi",
                                                      legalName.c_str(), index);
    // A failed copy costs just this language; the original stays in the list.
    if (!XFILE::CFile::Copy(path, destination))
      continue;
    CLog::Log(LOGINFO, " cached subtitle %s->%s\n", CURL::GetRedacted(path).c_str(),
              destination.c_str());
    subtitles.push_back(destination);
  }
}

bool ListArchive(const std::string& archivePath, bool isZip, CFileItemList& items)
{
  if (isZip)
  {
    const CURL zipUrl = PathUtils::CreateArchivePath("zip", CURL(archivePath), "");
    return XFILE::CDirectory::GetDirectory(zipUrl, items, "", XFILE::LIST_NO_FILE_FOLDERS);
  }
  return CRarManager::GetInstance().ListMembers(items, archivePath, false, "");
}

// Appends matches to found and descends into nested archives. The returned count covers this
// archive's own members; matches from nested archives go into found without being counted. An
// archive that cannot be listed gives 0.
int ScanArchive(const std::string& archivePath, const std::string& videoName,
                const std::vector<std::string>& extensions, std::vector<std::string>& found,
                int depth)
{
  CLog::LogFunction(LOGDEBUG, "CUtil::ScanArchiveForAssociatedItems", "Scanning archive %s",
                    CURL::GetRedacted(archivePath).c_str());
  // The outermost archive has depth 0, so depths 0 to 7 are listed and an archive at depth 8 is
  // passed over.
  if (depth >= MaxArchiveNesting)
    return 0;

  const bool isZip = TextUtils::EndsWithNoCase(archivePath, ".zip");
  CFileItemList items;
  if (!ListArchive(archivePath, isZip, items))
    return 0;

  int count = 0;
  for (const CFileItemPtr& item : items.GetList())
  {
    // A RAR listing holds paths inside the archive, which name nothing on
    // their own; a ZIP listing holds full URLs already.
    std::string path = item->GetPath();
    if (!isZip)
      path = RarUrl(archivePath, path);
    const std::string extension = PathUtils::GetExtension(item->GetPath());

    if (IsArchiveExtension(extension))
    {
      // The name filter goes down unchanged, so an empty videoName accepts members of any name at
      // every level.
      ScanArchive(path, videoName, extensions, found, depth + 1);
      continue;
    }
    // The test uses the member's file name alone, so folders inside the archive do not matter.
    if (!videoName.empty() &&
        !TextUtils::StartsWithNoCase(PathUtils::GetFileName(item->GetPath()), videoName.c_str()))
      continue;
    if (!HasListedExtension(extension, extensions))
      continue;

    found.push_back(path);
    CLog::Log(LOGINFO, "%s: found associated file %s\n", "CUtil::ScanArchiveForAssociatedItems",
              CURL::GetRedacted(path).c_str());
    ++count;
  }
  return count;
}

// Whether partner, the path of one half of a VobSub pair, belongs to the
// other half (withoutExtension, its path without extension). A half inside an
// archive pairs with a file next to the archive that bears the archive's name:
// its decoded folder less "zip://" or "rar://" and ".zip/" or ".rar/".
bool IsVobSubPartner(const std::string& partnerFolder, const std::string& partnerWithoutExtension,
                     const std::string& withoutExtension)
{
  if (PathUtils::PathEquals(partnerWithoutExtension, withoutExtension))
    return true;
  // The fixed parts take 6 characters in front and 5 behind. A shorter folder would make the
  // unsigned subtraction wrap around.
  if (partnerFolder.size() < 11)
    return false;
  return TextUtils::EqualsNoCase(partnerFolder.substr(6, partnerFolder.size() - 11),
                                 withoutExtension);
}

std::string FolderOf(const std::string& path)
{
  std::string folder;
  std::string file;
  PathUtils::Split(path, folder, file);
  // An archive URL carries the archive's own path encoded; undecoded, it would not equal the plain
  // path of a file beside the archive.
  if (PathUtils::IsInArchive(path))
    folder = CURL::Decode(folder);
  return folder;
}
} // namespace

// Appends to subtitles without clearing it. Internet streams, playlists, live TV and items that
// are not video return at once, before any folder is listed.
void CUtil::ScanForExternalSubtitles(const std::string& videoPath,
                                     std::vector<std::string>& subtitles)
{
  const unsigned int start = VrinThreads::SystemClockMillis();
  const auto services = ::GetServices<SubtitleServices>();

  const CFileItem item(videoPath, false);
  const bool isPlaylist = services->isPlaylist(item);
  if (item.IsInternetStream() || isPlaylist || PathUtils::IsLiveTV(item.GetPath()) ||
      !item.IsVideo())
    return;

  CLog::Log(LOGDEBUG, "%s: Searching for subtitles...", "CUtil::ScanForExternalSubtitles");

  std::string basePath;
  std::string videoName;
  GetVideoBaseAndName(videoPath, basePath, videoName);

  const std::string subtitleExtensions = SubtitleExtensions();
  CFileItemList items;
  const std::vector<std::string> subFolders(std::begin(SubtitleFolderNames),
                                            std::end(SubtitleFolderNames));
  CollectScanItems(basePath, subtitleExtensions, subFolders, items);

  std::string userFolder = SettingString("subtitles.custompath");
  // The state may be usable from an earlier scan although the setting has been emptied since,
  // hence the second test.
  if (CheckUserSubtitleFolder(*services, userFolder) == SubtitleFolderUsable && !userFolder.empty())
  {
    PathUtils::AddSlashAtEnd(userFolder);
    CFileItemList userItems;
    XFILE::CDirectory::GetDirectory(userFolder, userItems, subtitleExtensions, ScanListingFlags);
    items.Append(userItems);
  }

  // Archives are searched by the archive step, not matched as subtitles themselves.
  std::vector<std::string> archiveExtensions;
  for (const std::string& extension : TextUtils::Split(subtitleExtensions, '|'))
  {
    if (extension != ".zip" && extension != ".rar")
      archiveExtensions.push_back(extension);
  }
  ScanPathsForAssociatedItems(videoName, items, archiveExtensions, subtitles);

  // Fixed before splitting: the copies are appended as .smi files with all the classes of their
  // source, so a loop up to the growing size would split them again.
  const size_t before = subtitles.size();
  for (size_t i = 0; i < before; ++i)
  {
    // A copy: splitting appends to the vector.
    const std::string path = subtitles[i];
    if (TextUtils::EndsWithNoCase(path, ".smi"))
      SplitSamiFile(*services, path, static_cast<int>(i), subtitles);
  }

  CLog::Log(LOGDEBUG, "%s: END (total time: %i ms)", "CUtil::ScanForExternalSubtitles",
            static_cast<int>(VrinThreads::SystemClockMillis() - start));
}

// Gives the folder to search and the name that subtitles must begin with: "/media/Film.mkv" yields
// "Film" and its folder. For Blu-ray URLs both come from the disc, since the name of a file inside
// it says nothing about the title.
void CUtil::GetVideoBaseAndName(const std::string& videoPath, std::string& basePath,
                                std::string& videoName)
{
  videoName = PathUtils::ReplaceExtension(PathUtils::GetFileName(videoPath), "");
  basePath.clear();
  // The video tag's base path and the local metadata folder of disc files
  // come first once the item model carries them.

  const CURL url(videoPath);
  if (url.IsProtocol("bluray"))
  {
    basePath = url.GetHostName();
    videoName = PathUtils::ReplaceExtension(GetTitleFromPath(url.GetHostName()), "");
    const CURL host(url.GetHostName());
    // For a disc image the host is itself a udf URL whose host is the image, so "/media/film.iso"
    // leads to the folder that holds the image, where its subtitles lie.
    if (host.IsProtocol("udf"))
      basePath = PathUtils::GetParentPath(host.GetHostName());
  }
  if (basePath.empty())
    basePath = PathUtils::GetBasePath(videoPath);
}

// Lists the base folder with extensions, then adds the contents of its matching subfolders. Those
// are listed with the subtitle extensions, whatever the caller passed. The search goes one level
// down: a "subs" inside "subs" is not opened.
void CUtil::CollectScanItems(const std::string& basePath, const std::string& extensions,
                             const std::vector<std::string>& subFolders, CFileItemList& items)
{
  if (!basePath.empty())
    XFILE::CDirectory::GetDirectory(basePath, items, extensions, ScanListingFlags);

  // Collected first, because appending to items while walking its list could invalidate the
  // iteration.
  std::vector<std::string> folders;
  for (const CFileItemPtr& item : items.GetList())
  {
    for (const std::string& name : subFolders)
    {
      if (TextUtils::EqualsNoCase(item->GetLabel(), name))
        folders.push_back(item->GetPath());
    }
  }

  const std::string subtitleExtensions = SubtitleExtensions();
  for (const std::string& folder : folders)
  {
    CFileItemList folderItems;
    XFILE::CDirectory::GetDirectory(folder, folderItems, subtitleExtensions, ScanListingFlags);
    items.Append(folderItems);
  }
}

// A file is taken when its name begins with videoName, so "Film" accepts "Film.en.srt" and also
// "Film 2.srt". The extensions filter applies to archive members alone; plain files must have been
// filtered when items was listed.
void CUtil::ScanPathsForAssociatedItems(const std::string& videoName, const CFileItemList& items,
                                        const std::vector<std::string>& extensions,
                                        std::vector<std::string>& associatedFiles)
{
  for (const CFileItemPtr& item : items.GetList())
  {
    if (item->m_bIsFolder)
      continue;
    const std::string& path = item->GetPath();
    const bool isArchive = PathUtils::IsRAR(path) || PathUtils::IsZIP(path);
    const bool matches = TextUtils::StartsWithNoCase(NameWithoutExtension(path), videoName.c_str());
    if (!matches)
    {
      // An archive with another name may still hold a fitting file, so its members are checked
      // against videoName one by one.
      if (isArchive)
        ScanArchiveForAssociatedItems(path, videoName, extensions, associatedFiles);
      continue;
    }
    // An archive named after the video holds its subtitles whatever their names.
    if (isArchive)
    {
      ScanArchiveForAssociatedItems(path, "", extensions, associatedFiles);
      continue;
    }
    associatedFiles.push_back(path);
    CLog::Log(LOGINFO, "%s: found associated file %s\n", "CUtil::ScanPathsForAssociatedItems",
              CURL::GetRedacted(path).c_str());
  }
}

// Starts the recursive search at depth 0, from which the nesting limit counts.
int CUtil::ScanArchiveForAssociatedItems(const std::string& archivePath,
                                         const std::string& videoName,
                                         const std::vector<std::string>& extensions,
                                         std::vector<std::string>& associatedFiles)
{
  return ScanArchive(archivePath, videoName, extensions, associatedFiles, 0);
}

// Takes the video's name off the front of the file name and sorts the remaining words into
// language, flags and title. With "Film.mkv" and "Film.en.forced.Directors.Cut.srt" the words are
// en, forced, Directors and Cut: the first sets the language, the second a flag, and the title
// starts with "Directors Cut". A file name that does not begin with the video's name is parsed
// whole.
CUtil::ExternalStreamDetails
CUtil::GetExternalStreamDetailsFromFilename(const std::string& videoPath,
                                            const std::string& associatedFile)
{
  ExternalStreamDetails details;
  const std::string videoName = NameWithoutExtension(videoPath);
  std::string toParse = NameWithoutExtension(associatedFile);

  if (TextUtils::StartsWithNoCase(toParse, videoName.c_str()))
  {
    toParse.erase(0, videoName.size());
  }
  else if (PathUtils::GetExtension(associatedFile) == ".sub" &&
           PathUtils::IsInArchive(associatedFile))
  {
    CLog::Log(LOGDEBUG, "%s - skipping archived vobsub filename parsing: %s",
              "CUtil::GetExternalStreamDetailsFromFilename",
              CURL::GetRedacted(associatedFile).c_str());
    // Such a file may bear a name unrelated to the video, whose words would be misread as language
    // or title; cleared, it gets the default title and no language.
    toParse.clear();
  }

  size_t first = 0;
  // Tokenize below splits at blanks, dots and hyphens, so other leading characters must go here:
  // "Film_en.srt" leaves "_en", which would not be recognised as "en".
  while (first < toParse.size() && !IsAsciiLetterOrDigit(toParse[first]))
    ++first;
  toParse.erase(0, first);

  const CLanguageCodes& codes = CLanguageCodes::GetInstance();
  for (const std::string& token : TextUtils::Tokenize(toParse, " .-"))
  {
    // The first word that converts to a language code wins. In "Film.en.fr.srt" the word "fr" is
    // no longer tried and ends up in the title.
    if (details.language.empty())
    {
      std::string code;
      if (codes.ConvertToISO6392(token, code))
      {
        details.language = code;
        continue;
      }
    }
    std::string lower = token;
    TextUtils::ToLower(lower);
    // The word "none" is dropped: it sets no flag and does not reach the title.
    if (lower == "none")
      continue;
    if (lower == "default")
      details.flags |= ExternalStreamDetails::FlagDefault;
    else if (lower == "forced")
      details.flags |= ExternalStreamDetails::FlagForced;
    else
      details.name += " " + token;
  }
  // Appended in any case, so the title has this text even when no words were left over. The
  // leading blank that this or the loop leaves is trimmed next.
  details.name += " " + ::GetServices<LocalizedStringServices>()->getLocalizedString(21602);
  TextUtils::Trim(details.name);
  TextUtils::CollapseBlanks(details.name);

  CLog::Log(LOGDEBUG, "%s - Language = '%s' / Name = '%s' / Flag = '%u' from %s",
            "CUtil::GetExternalStreamDetailsFromFilename", details.language.c_str(),
            details.name.c_str(), details.flags, CURL::GetRedacted(associatedFile).c_str());
  return details;
}

// Searches the given list without touching the disk; the first fitting .sub wins. Without one,
// subPath keeps its value.
bool CUtil::FindSubForIdx(const std::vector<std::string>& subtitles, const std::string& idxPath,
                          std::string& subPath)
{
  if (!PathUtils::HasExtension(idxPath, ".idx"))
    return false;
  const std::string idxWithoutExtension = PathUtils::ReplaceExtension(idxPath, "");
  for (const std::string& subtitle : subtitles)
  {
    if (!PathUtils::HasExtension(PathUtils::GetFileName(subtitle), ".sub"))
      continue;
    // The .sub is passed as the half that may lie in an archive, as HasIdxPartner does too. So
    // "/media/film.idx" finds a .sub inside "/media/film.rar" whatever that member is called.
    if (IsVobSubPartner(FolderOf(subtitle), PathUtils::ReplaceExtension(subtitle, ""),
                        idxWithoutExtension))
    {
      subPath = subtitle;
      return true;
    }
  }
  return false;
}

// The reverse question to FindSubForIdx with the same pairing rule, so both agree on what belongs
// together.
bool CUtil::HasIdxPartner(const std::vector<std::string>& subtitles, const std::string& subPath)
{
  if (!PathUtils::HasExtension(subPath, ".sub"))
    return false;
  // Worked out once, since the .sub stays the same while the list is walked.
  const std::string subFolder = FolderOf(subPath);
  const std::string subWithoutExtension = PathUtils::ReplaceExtension(subPath, "");
  for (const std::string& subtitle : subtitles)
  {
    if (!PathUtils::HasExtension(subtitle, ".idx"))
      continue;
    if (IsVobSubPartner(subFolder, subWithoutExtension, PathUtils::ReplaceExtension(subtitle, "")))
      return true;
  }
  return false;
}

// Checks for existing files rather than a list. For "/media/film.idx" it tries "/media/film.sub",
// then film.sub inside "/media/film.rar", then inside "/media/film.zip", and answers "" if none
// exists. Unlike the list search, the archive member must bear the index's own name.
std::string CUtil::FindVobSubData(const std::string& idxPath)
{
  const std::string subPath = PathUtils::ReplaceExtension(idxPath, ".sub");
  if (XFILE::CFile::Exists(subPath))
    return subPath;

  for (const char* protocol : {"rar", "zip"})
  {
    const std::string archive = PathUtils::ReplaceExtension(idxPath, std::string(".") + protocol);
    const std::string member = PathUtils::CreateArchivePath(protocol, CURL(archive),
                                                            PathUtils::GetFileName(subPath))
                                   .Get();
    if (XFILE::CFile::Exists(member))
      return member;
  }
  return "";
}

// Looks first beside the .sub, which for an archived one means inside the same archive, then in
// the folder that holds the archive.
std::string CUtil::FindVobSubIndex(const std::string& subPath)
{
  const std::string idxPath = PathUtils::ReplaceExtension(subPath, ".idx");
  if (XFILE::CFile::Exists(idxPath))
    return idxPath;
  if (!PathUtils::IsInArchive(subPath))
    return "";

  const std::string archiveFolder = PathUtils::GetDirectory(CURL(subPath).GetHostName());
  if (archiveFolder.empty())
    return "";
  // The index is named after the .sub and not after the archive: film.sub in "/media/pack.rar"
  // leads to "/media/film.idx".
  const std::string besideArchive = PathUtils::AddFileToFolder(archiveFolder,
                                                               PathUtils::GetFileName(idxPath));
  return XFILE::CFile::Exists(besideArchive) ? besideArchive : "";
}

// Deletes by name prefix from the top level of the temporary folder, whichever scan or playback
// wrote the files, so subtitles still in use there must be closed before the call. Subfolders are
// left alone.
void CUtil::ClearSubtitles()
{
  CFileItemList items;
  XFILE::CDirectory::GetDirectory("special://temp/", items, "", XFILE::LIST_NO_FILE_FOLDERS);
  for (const CFileItemPtr& item : items.GetList())
  {
    if (item->m_bIsFolder)
      continue;
    // By name only: the temporary folder's own path may hold these words too.
    const std::string name = PathUtils::GetFileName(item->GetPath());
    if (!TextUtils::StartsWith(name, TempSubtitlePrefix) &&
        !TextUtils::StartsWith(name, TempVobSubQueuePrefix))
      continue;
    CLog::Log(LOGDEBUG, "%s - Deleting temporary subtitle %s", "CUtil::ClearSubtitles",
              item->GetPath().c_str());
    // The result is not looked at: a file that cannot be deleted stays, and the loop goes on with
    // the next.
    XFILE::CFile::Delete(item->GetPath());
  }
}

// Judges by the ending of the configured name without opening the font; an empty setting answers
// false.
bool CUtil::IsTrueTypeSubtitleFont()
{
  return TextUtils::EndsWithNoCase(SettingString("subtitles.font"), ".ttf");
}
