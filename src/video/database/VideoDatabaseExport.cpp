// Export of the library to XML: one document with copies of the art, or an
// NFO file beside each item's media.
#include "commands/AnnouncementManager.h"
#include "commands/Builtins.h"
#include "core/DateTime.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "core/XmlHelpers.h"
#include "database/Dataset.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/LocalLinks.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/ProgressJob.h"
#include "jobs/ProgressJobServices.h"
#include "paths/PathUtils.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr const char* kExportName = "CVideoDatabase::ExportToXML";
constexpr int kErrorToast = 3;
// "%s is a link: an export writes nothing through it"
constexpr int LinkRefusedText = 39970;

using ArtMap = std::map<std::string, std::string>;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// Joins artist names into the art file names of music videos. ImportFromXML builds those names
// with this same call, so an export read under another separator setting yields different art
// paths.
std::string VideoItemSeparator()
{
  const std::string& separator = CAdvancedSettings::GetInstance().videoItemSeparator;
  return separator.empty() ? " / " : separator;
}

// Empty for an unknown year (0 or less), so the name then ends with the title. Export and import
// both append it, and their art paths match only while they agree.
std::string YearSuffix(int year)
{
  return year > 0 ? "_" + std::to_string(year) : std::string();
}

// An NFO export uses one document for all items and calls this after each; without the Clear, an
// NFO would also hold the items before it.
void NewDocument(CVRINTinyXML& doc)
{
  doc.Clear();
  TiXmlDeclaration declaration("1.0", "UTF-8", "yes");
  doc.InsertEndChild(declaration);
}

// Written beside the target and renamed over it, so that a failed write
// never leaves half a file in place of a good one; never through a link.
bool SaveDocument(const CVRINTinyXML& doc, const std::string& path)
{
  return XFILE::CAtomicFileWriter::WriteXmlFile(path, doc, 0644,
                                                XFILE::CAtomicFileWriter::ExistingMode::Keep,
                                                XFILE::CAtomicFileWriter::LinkMode::Refuse);
}

// The day's folder of a single-file export. An export removes only what an
// earlier one wrote there, as the list it left says, writes into folders
// that are no links, and lists what it wrote for the next one.
class ExportFolder
{
public:
  // Beside the export's files; its entries are paths below the folder.
  static constexpr const char* ListName = ".vrin_export_files";
  // A list far longer than an export writes is not one of ours.
  static constexpr int64_t MaxListBytes = 16LL * 1024 * 1024;

  explicit ExportFolder(std::string root) : m_root(std::move(root))
  {
    // Wrote cuts entries off by the length of m_root and relies on this slash: it keeps the
    // entries relative, and keeps a sibling such as "/out/day2/" from passing as a place below
    // "/out/day/".
    PathUtils::AddSlashAtEnd(m_root);
  }

  // Removes what the last export listed and makes the folder; false (with
  // the reason in `why`) when a link stands in its place.
  bool Prepare(std::string& why)
  {
    if (XFILE::IsLocalLink(m_root))
    {
      why = m_root;
      PathUtils::RemoveSlashAtEnd(why);
      return false;
    }
    // Stands between the link test and the making of folders: earlier it could delete through a
    // link, later it could remove the empty folders just made for this export.
    RemoveListed();
    return MakeFolder(m_root, why);
  }

  // Makes a folder below the root, or takes the one there; false (with the
  // reason) when a link stands in its place or it cannot be made.
  bool MakeFolder(const std::string& folder, std::string& why)
  {
    if (XFILE::IsLocalLink(folder))
    {
      why = folder;
      PathUtils::RemoveSlashAtEnd(why);
      return false;
    }
    // Leaves `why` empty when the folder cannot be made. Callers tell the two failures apart by
    // that: a path in it means a link, nothing means creation failed.
    if (!XFILE::CDirectory::Exists(folder, false) && !XFILE::CDirectory::Create(folder))
      return false;
    std::string entry = folder;
    // The closing slash is what marks an entry as a folder in the list; RemoveListed would
    // otherwise try to delete it as a file.
    PathUtils::AddSlashAtEnd(entry);
    Wrote(entry);
    return true;
  }

  // A file or folder written, by its full path.
  void Wrote(const std::string& path)
  {
    // With the root "/out/day/", "/out/day/movies/" is kept as "movies/". The root itself and
    // paths outside it are dropped, so a later export is never told to remove them.
    if (!path.empty() && path.compare(0, m_root.size(), m_root) == 0 && path != m_root)
      m_written.insert(path.substr(m_root.size()));
  }

  // One entry per line, in the set's sorted order. The list does not name itself, and a failure to
  // write it is only logged: the export's result stays as it was.
  void SaveList() const
  {
    std::string text;
    for (const std::string& entry : m_written)
      text += entry + "\n";
    if (!XFILE::CAtomicFileWriter::WriteFile(PathUtils::AddFileToFolder(m_root, ListName), text,
                                             0644, XFILE::CAtomicFileWriter::ExistingMode::Keep,
                                             XFILE::CAtomicFileWriter::LinkMode::Refuse))
      CLog::Log(LOGERROR, "%s: could not list what was written in %s", kExportName, m_root.c_str());
  }

private:
  // A listed entry names a place below the root, as an export writes it.
  static bool IsBelow(const std::string& entry)
  {
    // The list is a file on disk and may hold anything, so each line must prove itself before it
    // is deleted. "movies/a.jpg" and "movies/" pass; "/a", "../a", "a//b" and the empty piece
    // after the last line break do not.
    if (entry.empty() || entry[0] == '/' || entry.find('\\') != std::string::npos)
      return false;
    for (const std::string& piece : TextUtils::Split(entry, '/'))
    {
      if (piece == "." || piece == "..")
        return false;
    }
    return entry.find("//") == std::string::npos;
  }

  // Whether no link stands on the way from the root to the entry.
  bool ReachedWithoutLinks(const std::string& entry) const
  {
    std::string path = m_root;
    for (const std::string& piece : TextUtils::Split(entry, '/'))
    {
      // The closing slash of a folder entry splits off an empty last piece, which names nothing to
      // test.
      if (piece.empty())
        continue;
      path = PathUtils::AddFileToFolder(path, piece);
      // The entry itself is tested as well as the folders above it, so a link is neither followed
      // nor removed.
      if (XFILE::IsLocalLink(path))
        return false;
    }
    return true;
  }

  // Files first, then the folders deepest first: a folder goes only once
  // it is empty.
  void RemoveListed() const
  {
    const std::string list = PathUtils::AddFileToFolder(m_root, ListName);
    struct stat info = {};
    // Without a usable list nothing is removed. That is the normal case for a folder no export has
    // written to yet, and files put there by others stay in any case.
    if (XFILE::IsLocalLink(list) || XFILE::CFile::Stat(list, &info) != 0 ||
        info.st_size > MaxListBytes)
      return;
    XFILE::CFile file;
    std::string text;
    if (!file.Open(list))
      return;
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    const ssize_t read = file.Read(bytes.data(), bytes.size());
    file.Close();
    if (read <= 0)
      return;
    // Only the bytes really read are used, which may be fewer than the size Stat gave.
    text.assign(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(read));
    std::vector<std::string> folders;
    for (const std::string& entry : TextUtils::Split(text, '\n'))
    {
      if (!IsBelow(entry) || !ReachedWithoutLinks(entry))
        continue;
      const std::string path = PathUtils::AddFileToFolder(m_root, entry);
      if (entry.back() == '/')
        folders.push_back(path);
      else
        XFILE::CFile::Delete(path);
    }
    // Length stands in for depth: a folder's path is longer than that of any folder above it, so
    // "tvshows/Lost/" goes before "tvshows/". The order between separate branches does not matter.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : folders)
      XFILE::CDirectory::Remove(folder);
  }

  // Ends in a slash from the constructor on.
  std::string m_root;
  // Paths relative to m_root, folders with a closing slash. As a set it takes a folder once, even
  // when two shows of the same title both ask for it.
  std::set<std::string> m_written;
};

// Gets the day's folder and its sub-folders ready; false, said on the
// screen when a link stands in the way, when the export must not go on.
bool PrepareExportFolder(ExportFolder& folder, const std::string& root)
{
  std::string refused;
  // After the first failure the && skips all further calls, so `refused` still describes that
  // failure and nothing more is created.
  bool ready = folder.Prepare(refused);
  for (const char* sub : {"actors", "movies", "musicvideos", "tvshows"})
    ready = ready && folder.MakeFolder(PathUtils::AddFileToFolder(root, sub), refused);
  if (ready)
    return true;
  if (refused.empty())
  {
    CLog::Log(LOGERROR, "%s: cannot make %s", kExportName, root.c_str());
    CBuiltins::SayWhyFailed(root + " cannot be made");
    return false;
  }
  // Said where the export was asked for: a link leads out of the folder
  // chosen, into one the export would have emptied or filled.
  CLog::Log(LOGERROR, "%s: refused: %s is a link, and an export writes nothing through one",
            kExportName, refused.c_str());
  // MakeFolder and Prepare took the closing slash off the refused path, so its file name is the
  // name of the link itself.
  const std::string why = TextUtils::Format(Localized(LinkRefusedText).c_str(),
                                            PathUtils::GetFileName(refused).c_str());
  CBuiltins::SayWhyFailed(why);
  GetServices<VideoDatabaseServices>()->queueNotification(kErrorToast, Localized(647), why, 8000,
                                                          true, 1000);
  return false;
}

// Where an item's art of that type goes, without extension: beside a file
// as "<name>-<type>", inside a folder as "<type>".
std::string LocalArtPath(const std::string& itemPath, const std::string& type, bool folderForm)
{
  if (folderForm)
    return PathUtils::AddFileToFolder(itemPath, type);
  // "/films/Alien.mkv" with type "poster" gives "/films/Alien-poster". Everything after the last
  // dot goes, so a path passed in file form must have an extension to lose.
  return PathUtils::ReplaceExtension(itemPath, "") + "-" + type;
}

// Each file written goes into `written`, when given.
void ExportArt(const ArtMap& art, const std::string& itemPath, bool folderForm, bool overwrite,
               std::vector<std::string>* written)
{
  const auto services = GetServices<VideoDatabaseServices>();
  for (const auto& [type, url] : art)
  {
    const std::string file = services->exportImage(url, LocalArtPath(itemPath, type, folderForm),
                                                   overwrite);
    // The name exportImage returns is the one recorded, since the path given to it has no
    // extension yet. An empty result counts as nothing written.
    if (written != nullptr && !file.empty())
      written->push_back(file);
  }
}

void AddArtChildren(TiXmlNode& parent, const ArtMap& art)
{
  for (const auto& [type, url] : art)
    XmlHelpers::SetString(&parent, type.c_str(), url);
}

// The progress dialog when the GUI lends one.
class ExportProgress
{
public:
  // The dialog may be null, as when no GUI lends one. Every method then does nothing and Step
  // always returns true, so such a run cannot be cancelled through it.
  explicit ExportProgress(IProgressDialog* dialog) : m_dialog(dialog) {}
  void Start(int heading, const std::string& line0)
  {
    if (m_dialog == nullptr)
      return;
    m_dialog->SetHeading(Localized(heading));
    m_dialog->SetText(line0);
    m_dialog->SetPercentage(0);
    m_dialog->Open("");
    m_dialog->ShowProgressBar(true);
  }
  // False once the user cancelled; the dialog is then closed.
  bool Step(const std::string& line0, const std::string& title, int current, int total)
  {
    if (m_dialog == nullptr)
      return true;
    m_dialog->SetText(line0 + "\n" + title);
    // Item 3 of 12 shows 25 percent; an empty total shows 0 and avoids the division by zero.
    m_dialog->SetPercentage(total > 0 ? current * 100 / total : 0);
    m_dialog->Progress();
    if (!m_dialog->IsCanceled())
      return true;
    Close();
    return false;
  }
  // Fills the bar but leaves the dialog open; Close is still needed afterwards.
  void Finish()
  {
    if (m_dialog == nullptr)
      return;
    m_dialog->SetPercentage(100);
    m_dialog->Progress();
  }
  void Close()
  {
    if (m_dialog != nullptr && m_dialog->IsDialogRunning())
      m_dialog->Close(false, 0, true, false);
  }

private:
  // Borrowed and never deleted here. As the only member, it lets ImportFromXML swap a dialog in
  // later by plain assignment.
  IProgressDialog* m_dialog;
};

// Counts, logs and toasts an NFO that could not be written.
class NfoWriter
{
public:
  void Write(const CVRINTinyXML& doc, const std::string& nfoPath, bool overwrite,
             const char* failureText)
  {
    // A file kept because overwriting is off is no failure: it is neither counted nor reported.
    if (!overwrite && XFILE::CFile::Exists(nfoPath, false))
      return;
    if (SaveDocument(doc, nfoPath))
      return;
    // The text is a format with two places, filled with the export's name and then the path; a new
    // caller must keep that number and order.
    CLog::Log(LOGERROR, failureText, kExportName, nfoPath.c_str());
    GetServices<VideoDatabaseServices>()->queueNotification(kErrorToast, Localized(20302), nfoPath,
                                                            5000, true, 1000);
    ++failures;
  }
  // Read after the export to decide on the closing message. ExportToXML also adds one when an
  // exception ends the run.
  int failures = 0;
};

// The NFO beside a media file, or empty when the file is gone.
std::string NfoPathFor(const std::string& file, bool opticalRule)
{
  // Callers take the empty result as a sign to skip the item's art as well, so that no images are
  // left beside media that is gone.
  if (!XFILE::CFile::Exists(file, false))
  {
    CLog::Log(LOGDEBUG, "%s - Not exporting item %s as it does not exist", kExportName,
              file.c_str());
    return std::string();
  }
  std::string nfo = PathUtils::ReplaceExtension(file, ".nfo");
  if (opticalRule && CFileItem(file, false).IsOpticalMediaFile())
    nfo = PathUtils::AddFileToFolder(PathUtils::GetParentPath(nfo), PathUtils::GetFileName(nfo));
  return nfo;
}

} // namespace

// Turns a title or a person's name into one path segment below the folder. ImportFromXML calls it
// to find the art again, so a change here parts it from exports already made. Names can fall
// together: "A B" and "A_B" both become "A_B".
std::string CVideoDatabase::SafeFilePath(const std::string& folder, const std::string& name)
{
  std::string legal = name;
  TextUtils::Replace(legal, " ", "_");
  legal = CUtil::MakeLegalFileName(legal, CUtil::LegalWin32Compat);
  // Whatever is left may not name the folder itself or a parent of it.
  TextUtils::Replace(legal, "/", "_");
  TextUtils::Replace(legal, "\\", "_");
  // Runs last because the replacements before it can themselves change what the name consists of.
  if (legal.empty() || legal == "." || legal == "..")
    legal = "_";
  return PathUtils::AddFileToFolder(folder, legal);
}

// With perItem set, thumbnails go into a ".actors" folder beside the media and actorsFolder is not
// used; otherwise all cast images share actorsFolder, where two members of the same name share one
// file name.
void CVideoDatabase::ExportCastThumbs(const std::string& actorsFolder, const CVideoInfoTag& tag,
                                      bool perItem, bool overwrite,
                                      std::vector<std::string>* written)
{
  std::string folder = actorsFolder;
  if (perItem)
  {
    folder = PathUtils::AddFileToFolder(tag.m_strPath, ".actors");
    // Tested before the folder is looked up or made. A link costs only this item's cast images;
    // the export itself goes on.
    if (XFILE::IsLocalLink(folder))
    {
      CLog::Log(LOGERROR, "%s: %s is a link: no thumbnail is written through it", kExportName,
                folder.c_str());
      return;
    }
    if (!XFILE::CDirectory::Exists(folder))
    {
      XFILE::CDirectory::Create(folder);
      // Only a folder made here is hidden; one that was already there keeps its state.
      XFILE::CFile::SetHidden(folder);
    }
  }
  const auto services = GetServices<VideoDatabaseServices>();
  for (const auto& member : tag.GetCastEntries())
  {
    if (member.thumb.empty())
      continue;
    const std::string file = services->exportImage(member.thumb, SafeFilePath(folder, member.name),
                                                   overwrite);
    if (written != nullptr && !file.empty())
      written->push_back(file);
  }
}

// Both modes share one walk over movies, music videos and shows with their episodes. A single-file
// export lets one document grow and saves it at the end; an NFO export writes the document beside
// each item and empties it again. False means it could not start, was cancelled or threw; NFOs
// that failed to be written are reported on screen but leave the result true.
bool CVideoDatabase::ExportToXML(const std::string& folder, bool singleFile, bool images,
                                 bool actorThumbs, bool overwrite)
{
  if (!IsOpenWithSecond())
    return false;
  // Two datasets are needed because the episodes of a show are queried while the cursor over the
  // shows is still open.
  std::unique_ptr<dbiplus::Dataset> items = m_connection->CreateDataset();
  std::unique_ptr<dbiplus::Dataset> episodes = m_connection->CreateDataset();
  if (items == nullptr || episodes == nullptr)
    return false;

  // The name holds the current date, so a second export on the same day meets the folder of the
  // first. That is the case the list of written files exists for.
  const std::string exportRoot = PathUtils::AddFileToFolder(
      folder, "vrin_videodb_" + CDateTime::GetCurrentDateTime().GetAsDBDate());
  ExportFolder written(exportRoot);
  std::vector<std::string> writtenFiles;
  // Null for an NFO export: art placed beside the media is not recorded, so no later export
  // removes it.
  std::vector<std::string>* artWritten = singleFile ? &writtenFiles : nullptr;
  if (singleFile && !PrepareExportFolder(written, exportRoot))
    return false;

  // Whatever was written, finished or not, is the next export's to remove.
  const auto listWritten = [&] {
    // Called on each way out once the folder is ready: cancelled, finished or failed. It captures
    // by reference and so sees the files written up to that moment.
    if (!singleFile)
      return;
    for (const std::string& file : writtenFiles)
      written.Wrote(file);
    written.SaveList();
  };
  ExportProgress progress(GetServices<ProgressJobServices>()->getProgressDialog());
  NfoWriter nfo;
  bool done = false;
  try
  {
    const std::string xmlFile = PathUtils::AddFileToFolder(exportRoot, "videodb.xml");
    const std::string actorsDir = PathUtils::AddFileToFolder(exportRoot, "actors");
    const std::string moviesDir = PathUtils::AddFileToFolder(exportRoot, "movies");
    const std::string musicvideosDir = PathUtils::AddFileToFolder(exportRoot, "musicvideos");
    const std::string tvshowsDir = PathUtils::AddFileToFolder(exportRoot, "tvshows");
    if (singleFile)
    {
      // The caller's three choices count only for an NFO export.
      images = true;
      actorThumbs = true;
      overwrite = false;
    }

    const std::string line0 = Localized(650);
    progress.Start(647, line0);

    CVRINTinyXML doc;
    NewDocument(doc);
    // In an NFO export items hang directly on the document, which lets several episodes stand side
    // by side at its top level.
    TiXmlNode* root = &doc;
    if (singleFile)
    {
      TiXmlElement rootElement("videodb");
      // InsertEndChild stores a copy and returns it; adding to rootElement after this would not
      // reach the document.
      root = doc.InsertEndChild(rootElement);
      XmlHelpers::SetInt(root, "version", ExportVersion());
    }

    // Movies and music videos differ only in a few names.
    struct FlatKind
    {
      const char* query;
      const char* element;
      const char* media;
      // Handed to NfoWriter::Write as its format, so it must take the export's name and then the
      // path.
      const char* failure;
      // Picks the loader and the art folder, and switches on what only movies have here: the
      // trailer rule, the optical rule and cast thumbnails.
      bool movies;
    };
    const FlatKind flatKinds[] = {
        {"select * from movie_view", "movie", "movie", "%s: Movie nfo export failed! ('%s')", true},
        {"select * from musicvideo_view", "musicvideo", "musicvideo",
         "%s: Musicvideo nfo export failed! ('%s')", false},
    };
    for (const FlatKind& kind : flatKinds)
    {
      items->Query(kind.query);
      const int total = items->GetRowCount();
      for (int current = 0; !items->IsEof(); ++current, items->Next())
      {
        CVideoInfoTag tag = kind.movies ? GetDetailsForMovie(items->GetCurrentRow(), true)
                                        : GetDetailsForMusicVideo(items->GetCurrentRow(), true);
        // A trailer inside the movie's own folder is stored relative to it: with the path
        // "/films/A/", "/films/A/t.mp4" becomes "t.mp4". Others keep their full path.
        if (kind.movies && !tag.m_strPath.empty() && tag.m_strTrailer.rfind(tag.m_strPath, 0) == 0)
          tag.m_strTrailer = tag.m_strTrailer.substr(tag.m_strPath.size());
        ArtMap art;
        GetArtForItem(tag.m_iDbId, kind.media, art);
        if (singleFile && !art.empty())
        {
          TiXmlElement artElement("art");
          AddArtChildren(artElement, art);
          tag.Save(root, kind.element, true, &artElement);
        }
        else
          tag.Save(root, kind.element, singleFile);

        // Asked before the item's NFO and art are written, so a cancel leaves no files for it. A
        // single-file export then ends without videodb.xml, but the art already copied is still
        // listed for removal.
        if (!progress.Step(line0, tag.m_strTitle, current, total))
        {
          items->Close();
          listWritten();
          return false;
        }

        std::string itemPath = tag.m_strFileNameAndPath;
        bool skip = false;
        if (!singleFile && CUtil::SupportsWriteFileOperations(itemPath))
        {
          const std::string nfoPath = NfoPathFor(itemPath, kind.movies);
          skip = nfoPath.empty();
          if (!skip)
            nfo.Write(doc, nfoPath, overwrite, kind.failure);
        }
        // Needed even when no NFO was written, because Save has already put this item into the
        // document.
        if (!singleFile)
          NewDocument(doc);

        if (images && !skip)
        {
          if (singleFile)
          {
            // ImportFromXML builds this path again from the same fields, so name, year and ending
            // must change in both places or the art is no longer found.
            std::string name = tag.m_strTitle;
            if (!kind.movies)
              name = TextUtils::Join(tag.GetArtist(), VideoItemSeparator()) + "." + tag.m_strTitle;
            // The ending only gives LocalArtPath an extension to cut off. Without it, "Mr._Right"
            // would lose everything after the dot and become "Mr-poster".
            itemPath = SafeFilePath(kind.movies ? moviesDir : musicvideosDir, name) +
                       YearSuffix(tag.m_iYear) + ".avi";
          }
          ExportArt(art, itemPath, false, overwrite, artWritten);
          if (actorThumbs && kind.movies)
            ExportCastThumbs(actorsDir, tag, !singleFile, overwrite, artWritten);
        }
      }
      items->Close();
    }

    items->Query("SELECT * FROM tvshow_view");
    const int totalShows = items->GetRowCount();
    for (int current = 0; !items->IsEof(); ++current, items->Next())
    {
      CVideoInfoTag show = GetDetailsForTvShow(items->GetCurrentRow(), true);
      std::map<int, ArtMap> seasonArt;
      GetTvShowSeasonArt(show.m_iDbId, seasonArt);
      ArtMap art;
      GetArtForItem(show.m_iDbId, "tvshow", art);
      if (singleFile && !art.empty())
      {
        TiXmlElement artElement("art");
        AddArtChildren(artElement, art);
        // Season images go into the show's own art element, one "season" child per number, after
        // the show's types.
        for (const auto& [number, types] : seasonArt)
        {
          TiXmlElement season("season");
          season.SetAttribute("num", number);
          AddArtChildren(season, types);
          artElement.InsertEndChild(season);
        }
        show.Save(root, "tvshow", true, &artElement);
      }
      else
        show.Save(root, "tvshow", singleFile);

      if (!progress.Step(line0, show.m_strTitle, current, totalShows))
      {
        items->Close();
        listWritten();
        return false;
      }

      std::string showPath = show.m_strPath;
      bool skip = false;
      if (!singleFile && CUtil::SupportsWriteFileOperations(showPath))
      {
        // A show is a folder, so the folder is tested here in place of NfoPathFor. A missing one
        // skips only the show's NFO and images; its episodes are still tried one by one.
        if (!XFILE::CDirectory::Exists(showPath, false))
        {
          CLog::Log(LOGDEBUG, "%s - Not exporting item %s as it does not exist", kExportName,
                    showPath.c_str());
          skip = true;
        }
        else
          nfo.Write(doc, PathUtils::AddFileToFolder(showPath, "tvshow.nfo"), overwrite,
                    "%s: TVShow nfo export failed! ('%s')");
      }
      if (!singleFile)
        NewDocument(doc);

      if (images && !skip)
      {
        std::string refused;
        // From here on showPath is the show's folder inside the export; the episode images further
        // down are placed in it too.
        if (singleFile)
          showPath = SafeFilePath(tvshowsDir, show.m_strTitle);
        // MakeFolder runs only for a single-file export, where it also puts the folder on the
        // list. Failing here costs the show's images, not its entry in the document.
        if (singleFile && !written.MakeFolder(showPath, refused))
          CLog::Log(LOGERROR, "%s: no art of %s is written: %s", kExportName,
                    show.m_strTitle.c_str(), refused.empty() ? "no folder" : "a link");
        else
        {
          ExportArt(art, showPath, true, overwrite, artWritten);
          if (actorThumbs)
            ExportCastThumbs(actorsDir, show, !singleFile, overwrite, artWritten);
          for (const auto& [number, types] : seasonArt)
          {
            // Season -1 stands for all seasons and 0 for the specials; season 3 with type "poster"
            // becomes "season03-poster" in the show's folder.
            const std::string base = number == -1  ? "season-all"
                                     : number == 0 ? "season-specials"
                                                   : TextUtils::Format("season%02i", number);
            ArtMap season;
            for (const auto& [type, url] : types)
              season[base + "-" + type] = url;
            ExportArt(season, showPath, true, overwrite, artWritten);
          }
        }
      }

      // The show just saved is the last child because nothing has been added to the root since.
      // Episodes are nested in it, where the import looks for them.
      TiXmlNode* showElement = singleFile ? root->LastChild() : nullptr;
      // Sorting by file name brings the episodes of one file together; the grouping below relies
      // on it, since it stops at the first row with another file.
      episodes->Query(
          PrepareSQL("select * from episode_view where idShow=%i order by strFileName, idEpisode",
                     show.m_iDbId));
      while (!episodes->IsEof())
      {
        bool advanced = false;
        CVideoInfoTag episode = GetDetailsForEpisode(episodes->GetCurrentRow(), true);
        ArtMap episodeArt;
        GetArtForItem(episode.m_iDbId, "episode", episodeArt);
        if (singleFile)
        {
          if (!episodeArt.empty())
          {
            TiXmlElement artElement("art");
            AddArtChildren(artElement, episodeArt);
            episode.Save(showElement, "episodedetails", true, &artElement);
          }
          else
            episode.Save(showElement, "episodedetails", true);
        }
        else
        {
          episode.Save(&doc, "episodedetails", false);
          // Every episode of one file goes into the same NFO.
          const int idFile = episode.m_iFileId;
          // With rows of files 7, 7 and 9, both episodes of file 7 go into one document and the
          // cursor stops at 9. The NFO path, art and cast used below are those of the first row.
          episodes->Next();
          while (!episodes->IsEof() && episodes->FieldValueByName("idFile").GetAsInt() == idFile)
          {
            GetDetailsForEpisode(episodes->GetCurrentRow(), true)
                .Save(&doc, "episodedetails", false);
            episodes->Next();
          }
          // The cursor already stands on the next file; another Next at the end of the loop would
          // lose an episode.
          advanced = true;
        }

        std::string episodePath = episode.m_strFileNameAndPath;
        bool skipEpisode = false;
        if (!singleFile && CUtil::SupportsWriteFileOperations(episodePath))
        {
          const std::string nfoPath = NfoPathFor(episodePath, false);
          skipEpisode = nfoPath.empty();
          if (!skipEpisode)
            nfo.Write(doc, nfoPath, overwrite, "%s: Episode nfo export failed! ('%s')");
        }
        if (!singleFile)
          NewDocument(doc);

        if (images && !skipEpisode)
        {
          // Season 1, episode 5 gives "s01e05.avi", and its images "s01e05-" plus the type. The
          // import forms the same name from the episode's numbers.
          if (singleFile)
            episodePath = PathUtils::AddFileToFolder(
                showPath,
                TextUtils::Format("s%02ie%02i.avi", episode.GetSeason(), episode.GetEpisode()));
          ExportArt(episodeArt, episodePath, false, overwrite, artWritten);
          if (actorThumbs)
            ExportCastThumbs(actorsDir, episode, !singleFile, overwrite, artWritten);
        }
        if (!advanced)
          episodes->Next();
      }
      episodes->Close();
    }
    items->Close();

    CVariant data;
    if (singleFile)
    {
      std::set<std::string> paths;
      GetPaths(paths);
      TiXmlElement pathsElement("paths");
      TiXmlNode* pathsNode = root->InsertEndChild(pathsElement);
      for (const std::string& path : paths)
      {
        ScanSettings settings;
        settings.recurse = 1;
        bool foundDirectly = false;
        const PathScraperPtr scraper = GetScraperForPath(path, settings, foundDirectly);
        // Folders whose scraper was not found directly on them are left out, so the import sets
        // scrapers only where the library had them set.
        if (scraper == nullptr || !foundDirectly)
          continue;
        TiXmlElement pathElement("path");
        TiXmlNode* node = pathsNode->InsertEndChild(pathElement);
        XmlHelpers::SetString(node, "url", path);
        XmlHelpers::SetInt(node, "scanrecursive", settings.recurse);
        XmlHelpers::SetBoolean(node, "usefoldernames", settings.parentName);
        XmlHelpers::SetString(node, "content", TranslateScraperContent(scraper->content));
        XmlHelpers::SetString(node, "scraperpath", scraper->addonId);
      }
      if (SaveDocument(doc, xmlFile))
        writtenFiles.push_back(xmlFile);
      else
        CLog::Log(LOGERROR, "%s: could not write %s", kExportName, xmlFile.c_str());
      // Comes after the save so that videodb.xml itself is on the list when it was written.
      listWritten();
      data["root"] = exportRoot;
      data["file"] = xmlFile;
      if (nfo.failures > 0)
        data["failcount"] = nfo.failures;
    }
    else
      progress.Finish();

    // Sent for both modes; after an NFO export the data is empty, as there is no single folder or
    // file to name.
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::VideoLibrary, "vrin",
                                                               "OnExport", data);
    done = true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", kExportName);
    // What was written before the exception is listed too, so the next export into this folder can
    // remove it. The extra failure makes the message below appear.
    listWritten();
    ++nfo.failures;
  }

  progress.Close();
  if (nfo.failures > 0)
  {
    std::string text = Localized(15011);
    // The count is put in by plain replacement, so any other percent sign in the translated text
    // stays untouched.
    TextUtils::Replace(text, "%i", std::to_string(nfo.failures));
    GetServices<VideoDatabaseServices>()->showOkDialog(647, text);
  }
  return done;
}

namespace
{
constexpr const char* kImportName = "CVideoDatabase::ImportFromXML";
// An export is text; anything far larger is not one of ours.
constexpr int64_t kMaxImportBytes = 512LL * 1024 * 1024;

// A prefix test that ignores case, so "Movies" counts as "movie". The import tells the kinds of
// entry apart by this.
bool NameStarts(const char* name, const char* prefix)
{
  return TextUtils::StartsWithNoCase(name, prefix);
}

// False also when no video sources are set up. The import uses it only to decide on a warning.
bool InVideoSources(const std::string& path)
{
  const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources("video");
  if (sources == nullptr)
    return false;
  bool isSourceName = false;
  return CUtil::GetMatchingSource(path, *sources, isSourceName) >= 0;
}
} // namespace

// Reads back what a single-file export wrote; `folder` is the export's own folder, with
// videodb.xml directly in it. Folders and scrapers come first, then the items in document order.
// Nothing is returned: a file that is missing, too large or unreadable ends the call before a
// dialog opens, and later failures are only logged.
void CVideoDatabase::ImportFromXML(const std::string& folder)
{
  if (!IsOpen())
    return;
  // Declared outside the try so that the Close at the end reaches it after an exception. It stays
  // without a dialog until the document has been parsed.
  ExportProgress progress(nullptr);
  try
  {
    const std::string xmlFile = PathUtils::AddFileToFolder(folder, "videodb.xml");
    struct stat info = {};
    if (XFILE::CFile::Stat(xmlFile, &info) != 0 || info.st_size > kMaxImportBytes)
      return;
    CVRINTinyXML doc;
    if (!doc.LoadFile(xmlFile))
      return;
    const TiXmlElement* root = doc.RootElement();
    if (root == nullptr)
      return;

    progress = ExportProgress(GetServices<ProgressJobServices>()->getProgressDialog());
    progress.Start(648, Localized(649) + "\n" + Localized(330));

    int version = 0;
    // Only logged: no step below depends on the version.
    XmlHelpers::GetInt(root, "version", version);
    CLog::Log(LOGDEBUG, "%s: Starting import (export version = %i)", kImportName, version);

    int total = 0;
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
      // Counts by the same prefixes the main loop acts on. Were they to differ, the progress bar
      // would stop short of 100 percent or run past it.
      if (NameStarts(child->Value(), "movie") || NameStarts(child->Value(), "tvshow") ||
          NameStarts(child->Value(), "musicvideo"))
        ++total;
    }

    const std::string actorsDir = PathUtils::AddFileToFolder(folder, "actors");
    const std::string moviesDir = PathUtils::AddFileToFolder(folder, "movies");
    const std::string musicvideosDir = PathUtils::AddFileToFolder(folder, "musicvideos");
    const std::string tvshowsDir = PathUtils::AddFileToFolder(folder, "tvshows");
    const auto services = GetServices<VideoDatabaseServices>();

    const TiXmlElement* paths = root->FirstChildElement("paths");
    // An export without a "paths" element simply skips this loop.
    for (const TiXmlElement* path = paths != nullptr ? paths->FirstChildElement() : nullptr;
         path != nullptr; path = path->NextSiblingElement())
    {
      std::string url;
      if (XmlHelpers::GetString(path, "url", url) && !url.empty())
      {
        // The export's word is kept, but a folder outside the sources is
        // worth a line in the log.
        if (!InVideoSources(url))
          CLog::Log(LOGWARNING, "%s: %s lies in no video source", kImportName, url.c_str());
        AddPath(url);
      }
      std::string content;
      // From here on only the scraper is at stake: an entry without content, or with a scraper
      // that is not enabled, has already had its folder added above.
      if (!XmlHelpers::GetString(path, "content", content) || content.empty())
        continue;
      std::string addonId;
      XmlHelpers::GetString(path, "scraperpath", addonId);
      if (addonId.empty() || !services->isScraperEnabled(addonId))
        continue;
      auto scraper = std::make_shared<PathScraper>();
      scraper->addonId = addonId;
      scraper->content = TranslateScraperContent(content);
      ScanSettings settings;
      settings.recurse = 1;
      XmlHelpers::GetInt(path, "scanrecursive", settings.recurse);
      XmlHelpers::GetBoolean(path, "usefoldernames", settings.parentName);
      SetScraperForPath(url, scraper, settings);
    }

    int current = 0;
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
      std::string title;
      const char* name = child->Value();
      if (NameStarts(name, "musicvideo") || NameStarts(name, "movie"))
      {
        const bool movie = !NameStarts(name, "musicvideo");
        CFileItem item;
        // A reference into the item, so what Load fills in is what importVideo receives.
        CVideoInfoTag& tag = *item.GetVideoInfoTag();
        tag.Load(child);
        item.SetPath(tag.m_strFileNameAndPath);
        title = tag.m_strTitle;
        // The library's folder setting is asked only when the entry brings no base path of its
        // own.
        const bool useFolders = tag.m_basePath.empty() && UsesFolderNames(tag.m_strPath, false);
        std::string artName = tag.m_strTitle;
        if (!movie)
          artName = TextUtils::Join(tag.GetArtist(), VideoItemSeparator()) + "." + tag.m_strTitle;
        // Must come out exactly as ExportToXML named it: same folder, separator, year and ending.
        const std::string artPath = SafeFilePath(movie ? moviesDir : musicvideosDir, artName) +
                                    YearSuffix(tag.m_iYear) + ".avi";
        services->importVideo(item, artPath,
                              movie ? ScraperContentMovies : ScraperContentMusicVideos, useFolders,
                              useFolders, true, actorsDir, nullptr);
        ++current;
      }
      else if (NameStarts(name, "tvshow"))
      {
        CFileItem item;
        item.m_bIsFolder = true;
        CVideoInfoTag& tag = *item.GetVideoInfoTag();
        tag.Load(child);
        // Added before the path is looked up or stored, so that one show is not known under two
        // spellings, with and without the slash.
        PathUtils::AddSlashAtEnd(tag.m_strPath);
        item.SetPath(tag.m_strPath);
        title = tag.m_strTitle;
        // A show already in the library under this path is deleted first, so the import replaces
        // it with its episodes and does not merge the two.
        const int existing = GetTvShowId(tag.m_strPath);
        if (existing > -1)
          DeleteTvShow(existing);
        const bool useFolders = tag.m_basePath.empty() && UsesFolderNames(tag.m_strPath, true);
        // A folder, not a file name: the show's images lie inside it, hence no ".avi" as with
        // movies.
        const std::string artPath = SafeFilePath(tvshowsDir, tag.m_strTitle);
        const long idShow = services->importVideo(item, artPath, ScraperContentTvShows, useFolders,
                                                  useFolders, true, actorsDir, nullptr);
        ++current;
        // Without a show id there is nothing to attach to, so seasons and episodes are passed
        // over; the show still counts towards the progress.
        if (idShow > -1)
        {
          // A copy, with its path turned to the export's art folder so that season images are
          // collected from there. The item itself keeps the show's real path.
          CVideoInfoTag artTag = *item.GetVideoInfoTag();
          artTag.m_strPath = artPath;
          std::map<int, ArtMap> seasonArt;
          services->collectSeasonArt(artTag, seasonArt);
          for (const auto& [season, art] : seasonArt)
          {
            const int idSeason = AddSeason(static_cast<int>(idShow), season);
            if (idSeason > -1)
              SetArtForItem(idSeason, "season", art);
          }
          // Taken after the show was imported, so it includes whatever that changed in the tag.
          // Each episode gets a pointer to it, and it outlives the loop.
          const CVideoInfoTag show = *item.GetVideoInfoTag();
          for (const TiXmlElement* episode = child->FirstChildElement("episodedetails");
               episode != nullptr; episode = episode->NextSiblingElement("episodedetails"))
          {
            CFileItem episodeItem;
            CVideoInfoTag& episodeTag = *episodeItem.GetVideoInfoTag();
            episodeTag.Load(episode);
            episodeItem.SetPath(episodeTag.m_strFileNameAndPath);
            const std::string episodeArt = SafeFilePath(
                artPath, TextUtils::Format("s%02ie%02i.avi", episodeTag.GetSeason(),
                                           episodeTag.GetEpisode()));
            services->importVideo(episodeItem, episodeArt, ScraperContentTvShows, useFolders, false,
                                  false, actorsDir, &show);
          }
        }
      }
      else
        continue;
      // Asked after the item is in, so a cancel keeps everything up to and including it. Step has
      // then closed the dialog, which is why returning at once is enough.
      if (total > 0 && !progress.Step(Localized(649), title, current, total))
        return;
    }
  }
  catch (...)
  {
    // Ends the import at the failing entry; nothing here takes back the items imported before it.
    CLog::Log(LOGERROR, "%s failed", kImportName);
  }
  progress.Close();
}
