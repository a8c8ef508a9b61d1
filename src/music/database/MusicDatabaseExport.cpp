// The scraped part of the library as XML: one document, or an album.nfo
// and artist.nfo beside the music with its images; and such a document
// merged back into the albums and artists the library holds.
#include "commands/AnnouncementManager.h"
#include "commands/Builtins.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "core/XmlHelpers.h"
#include "database/Dataset.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/LocalLinks.h"
#include "jobs/ProgressJob.h"
#include "jobs/ProgressJobServices.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseServices.h"
#include "paths/PathUtils.h"
#include "settings/MediaSourceSettings.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr const char* kExportName = "CMusicDatabase::ExportToXML";
constexpr const char* kImportName = "CMusicDatabase::ImportFromXML";
constexpr int kErrorToast = 3;
// "%s is a link: an export writes nothing through it"
constexpr int LinkRefusedText = 39970;
constexpr int kProgressEvery = 50;
// Library exports of other machines: far beyond a real one, far below what
// a parse into memory can take.
constexpr size_t kMaxImportBytes = 64u * 1024 * 1024;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

void NewDocument(CVRINTinyXML& doc)
{
  doc.Clear();
  TiXmlDeclaration declaration("1.0", "UTF-8", "yes");
  doc.InsertEndChild(declaration);
}

// Written beside the target and renamed over it, so a failed write never
// leaves half a file in place of a good one; never through a link.
bool SaveDocument(const CVRINTinyXML& doc, const std::string& path)
{
  return XFILE::CAtomicFileWriter::WriteXmlFile(path, doc, 0644,
                                                XFILE::CAtomicFileWriter::ExistingMode::Keep,
                                                XFILE::CAtomicFileWriter::LinkMode::Refuse);
}

// The shared progress dialog, when the GUI lends one.
class Progress
{
public:
  Progress() : m_dialog(GetServices<ProgressJobServices>()->getProgressDialog()) {}
  bool Exists() const { return m_dialog != nullptr; }
  void Start(int heading, const std::string& line0, const std::string& line1)
  {
    if (m_dialog == nullptr)
      return;
    m_line0 = line0;
    m_line1 = line1;
    m_dialog->SetHeading(Localized(heading));
    m_dialog->SetText(line0 + "\n" + line1 + "\n");
    m_dialog->SetPercentage(0);
    m_dialog->Open("");
    m_dialog->ShowProgressBar(true);
  }
  // False once the user cancelled.
  bool Step(int line, const std::string& title, int percentage)
  {
    if (m_dialog == nullptr)
      return true;
    m_dialog->SetText(line == 1 ? m_line0 + "\n" + title + "\n"
                                : m_line0 + "\n" + m_line1 + "\n" + title);
    m_dialog->SetPercentage(percentage);
    m_dialog->Progress();
    return !m_dialog->IsCanceled();
  }
  // At once: a closing animation left to the next frame keeps the dialog
  // modal until an event wakes the idle main loop, and that event's key
  // goes to the dialog.
  void Close()
  {
    if (m_dialog != nullptr && m_dialog->IsDialogRunning())
      m_dialog->Close(true, 0, true, false);
  }

private:
  IProgressDialog* m_dialog;
  std::string m_line0;
  std::string m_line1;
};

// NFOs and images of one item in its folder. Only the four fixed names are
// written, only inside a folder the library stores, and an existing file
// stays unless overwrite.
class ItemFiles
{
public:
  ItemFiles(bool images, bool overwrite) : m_images(images), m_overwrite(overwrite) {}

  // False (logged) when the folder is not there: nothing is written.
  bool UseFolder(const std::string& folder)
  {
    m_folder = folder;
    if (!folder.empty() && XFILE::CDirectory::Exists(folder, true))
      return true;
    CLog::Log(LOGDEBUG, "%s - Not exporting item %s as it does not exist", kExportName,
              folder.c_str());
    return false;
  }

  void WriteNfo(const CVRINTinyXML& doc, const char* name, const char* failureText)
  {
    const std::string nfo = PathUtils::AddFileToFolder(m_folder, name);
    if (!m_overwrite && XFILE::CFile::Exists(nfo, false))
      return;
    if (SaveDocument(doc, nfo))
      return;
    CLog::Log(LOGERROR, failureText, kExportName, nfo.c_str());
    GetServices<MusicDatabaseServices>()->queueNotification(kErrorToast, Localized(20302), nfo,
                                                            5000, true, 1000);
    ++failures;
  }

  void WriteImage(const std::map<std::string, std::string>& art, const char* type, const char* name)
  {
    if (!m_images)
      return;
    const auto found = art.find(type);
    if (found == art.end() || found->second.empty())
      return;
    const std::string target = PathUtils::AddFileToFolder(m_folder, name);
    if (!m_overwrite && XFILE::CFile::Exists(target, false))
      return;
    GetServices<MusicDatabaseServices>()->exportImage(found->second, target);
  }

  int failures = 0;

private:
  bool m_images;
  bool m_overwrite;
  std::string m_folder;
};

// On SQLite the reads of one progress step share a read transaction: alone,
// each statement took and dropped the file's lock, a third of an export's
// time. Renewed at every step, so that a writer waits no longer than one.
class ReadBatch
{
public:
  ReadBatch(dbiplus::Database* connection, bool sqlite)
      : m_dataset(sqlite && connection != nullptr ? connection->CreateDataset() : nullptr)
  {
    Begin();
  }
  ~ReadBatch() { End(); }
  ReadBatch(const ReadBatch&) = delete;
  ReadBatch& operator=(const ReadBatch&) = delete;

  void Renew()
  {
    End();
    Begin();
  }

private:
  void Begin()
  {
    if (m_dataset == nullptr)
      return;
    try
    {
      m_dataset->Exec("BEGIN DEFERRED");
      m_open = true;
    }
    catch (...)
    {
      m_open = false;
    }
  }

  void End()
  {
    if (!m_open)
      return;
    m_open = false;
    try
    {
      m_dataset->Exec("COMMIT");
    }
    catch (...)
    {
      CLog::Log(LOGERROR, "%s: could not end a read", kExportName);
    }
  }

  std::unique_ptr<dbiplus::Dataset> m_dataset;
  bool m_open = false;
};

// An artist's folder is derived, the common start of its albums' folders:
// with music sources set it gets files only inside one of them, so that
// albums on two sources put no artist.nfo into the folder above both.
bool InsideMusicSources(const std::string& folder)
{
  const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources("music");
  if (sources == nullptr || sources->empty())
    return true;
  for (const CMediaSource& source : *sources)
  {
    std::vector<std::string> paths = source.paths;
    if (paths.empty())
      paths.push_back(source.path);
    for (std::string path : paths)
    {
      if (path.empty())
        continue;
      if (!PathUtils::HasSlashAtEnd(path))
        PathUtils::AddSlashAtEnd(path);
      if (folder.compare(0, path.size(), path) == 0)
        return true;
    }
  }
  return false;
}

std::vector<int> ScrapedIds(dbiplus::Dataset& dataset, const char* sql, const char* column)
{
  std::vector<int> ids;
  dataset.Query(sql);
  for (; !dataset.IsEof(); dataset.Next())
    ids.push_back(dataset.FieldValueByName(column).GetAsInt());
  dataset.Close();
  return ids;
}

} // namespace

bool CMusicDatabase::ExportToXML(const std::string& xmlFile, bool singleFile, bool images,
                                 bool overwrite)
{
  if (m_connection == nullptr || m_dataset == nullptr)
    return false;
  if (!xmlFile.empty() && XFILE::IsLocalLink(xmlFile))
  {
    // Said where the export was asked for: the link leads out of the folder
    // chosen, to a file the export would replace.
    CLog::Log(LOGERROR, "%s: refused: %s is a link, and an export writes nothing through one",
              kExportName, xmlFile.c_str());
    const std::string why = TextUtils::Format(Localized(LinkRefusedText).c_str(),
                                              PathUtils::GetFileName(xmlFile).c_str());
    CBuiltins::SayWhyFailed(why);
    GetServices<MusicDatabaseServices>()->queueNotification(kErrorToast, Localized(20196), why,
                                                            8000, true, 1000);
    return false;
  }

  Progress progress;
  ItemFiles files(images && !singleFile, overwrite);
  bool done = false;
  try
  {
    ReadBatch reads(m_connection.get(), m_sqlite);
    const std::vector<int> albums = ScrapedIds(
        *m_dataset, "select idAlbum FROM album WHERE lastScraped IS NOT NULL", "idAlbum");
    progress.Start(20196, Localized(650), "");

    CVRINTinyXML doc;
    NewDocument(doc);
    TiXmlNode* root = &doc;
    if (singleFile)
    {
      TiXmlElement rootElement("musicdb");
      root = doc.InsertEndChild(rootElement);
    }

    const int albumTotal = static_cast<int>(albums.size());
    for (int current = 0; current < albumTotal; ++current)
    {
      CAlbum album;
      GetAlbum(albums[current], album, true);
      std::string folder;
      GetAlbumPath(albums[current], folder);
      album.Save(root, "album", folder);
      if (!singleFile)
      {
        if (files.UseFolder(folder))
        {
          files.WriteNfo(doc, "album.nfo", "%s: Album nfo export failed! ('%s')");
          std::map<std::string, std::string> art;
          if (images)
            GetArtForItem(album.idAlbum, "album", art);
          files.WriteImage(art, "thumb", "folder.jpg");
        }
        NewDocument(doc);
      }
      if (current % kProgressEvery == 0)
        reads.Renew();
      if (current % kProgressEvery == 0 && progress.Exists() &&
          !progress.Step(1, album.strAlbum, current * 100 / albumTotal))
      {
        progress.Close();
        return false;
      }
    }

    const std::vector<int> artists = ScrapedIds(
        *m_dataset, "SELECT idArtist FROM artist where lastScraped IS NOT NULL", "idArtist");
    const int artistTotal = static_cast<int>(artists.size());
    for (int current = 0; current < artistTotal; ++current)
    {
      CArtist artist;
      GetArtist(artists[current], artist, true);
      std::string folder;
      GetArtistPath(artists[current], folder);
      artist.Save(root, "artist", folder);

      std::map<std::string, std::string> art;
      GetArtForItem(artist.idArtist, "artist", art);
      if (singleFile && !art.empty())
      {
        TiXmlElement artElement("art");
        for (const auto& [type, url] : art)
          XmlHelpers::SetString(&artElement, type.c_str(), url);
        root->LastChild()->InsertEndChild(artElement);
      }
      if (!singleFile)
      {
        if (!InsideMusicSources(folder))
          CLog::Log(LOGDEBUG, "%s - Not exporting item %s as it lies outside the music sources",
                    kExportName, folder.c_str());
        else if (files.UseFolder(folder))
        {
          files.WriteNfo(doc, "artist.nfo", "%s: Artist nfo export failed! ('%s')");
          files.WriteImage(art, "thumb", "folder.jpg");
          files.WriteImage(art, "fanart", "fanart.jpg");
        }
        NewDocument(doc);
      }
      if (current % kProgressEvery == 0)
        reads.Renew();
      if (current % kProgressEvery == 0 && progress.Exists() &&
          !progress.Step(1, artist.strArtist, current * 100 / artistTotal))
      {
        progress.Close();
        return false;
      }
    }

    if (!xmlFile.empty() && !SaveDocument(doc, xmlFile))
      CLog::Log(LOGERROR, "%s: could not write %s", kExportName, xmlFile.c_str());

    CVariant data;
    if (singleFile)
    {
      data["file"] = xmlFile;
      if (files.failures > 0)
        data["failcount"] = files.failures;
    }
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::AudioLibrary, "vrin",
                                                               "OnExport", data);
    done = true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", kExportName);
    ++files.failures;
  }

  progress.Close();
  if (files.failures > 0)
    GetServices<MusicDatabaseServices>()->showOkDialog(
        20196, TextUtils::Format(Localized(15011).c_str(), files.failures));
  return done;
}

void CMusicDatabase::ImportFromXML(const std::string& xmlFile)
{
  if (m_connection == nullptr || m_dataset == nullptr)
    return;

  Progress progress;
  CVRINTinyXML doc;
  if (!doc.LoadFile(xmlFile, kMaxImportBytes) || doc.RootElement() == nullptr)
  {
    // From another machine or a user's folder: said, never half read.
    CLog::Log(LOGERROR, "%s: %s %s; nothing imported", kImportName, xmlFile.c_str(),
              doc.IsTooLarge() ? "is too large" : "does not load as XML");
    return;
  }
  const TiXmlElement* root = doc.RootElement();
  progress.Start(20197, Localized(649), Localized(330));

  auto isArtist = [](const TiXmlElement& e) {
    return TextUtils::StartsWithNoCase(e.ValueStr(), "artist");
  };
  auto isAlbum = [](const TiXmlElement& e) {
    return TextUtils::StartsWithNoCase(e.ValueStr(), "album");
  };
  int total = 0;
  for (const TiXmlElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
  {
    if (isArtist(*e) || isAlbum(*e))
      ++total;
  }

  bool inTransaction = false;
  try
  {
    BeginTransaction();
    inTransaction = true;
    // The record writers commit their own work; here the whole file is one
    // transaction, so that a cancel takes every merge back.
    m_holdCommits = true;
    int done = 0;
    for (const TiXmlElement* e = root->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement())
    {
      std::string title;
      if (isArtist(*e))
      {
        CArtist imported;
        imported.Load(e, false, false);
        title = imported.strArtist;
        const int id = GetArtistByName(imported.strArtist);
        if (id > -1)
        {
          CArtist stored;
          GetArtist(id, stored, true);
          stored.MergeScrapedArtist(imported, true);
          UpdateArtist(stored);
        }
        ++done;
      }
      else if (isAlbum(*e))
      {
        CAlbum imported;
        imported.Load(e, false, false);
        title = imported.strAlbum;
        const int id = GetAlbumByName(imported.strAlbum, imported.GetAlbumArtistString());
        if (id > -1)
        {
          CAlbum stored;
          GetAlbum(id, stored, true);
          stored.MergeScrapedAlbum(imported, true);
          UpdateAlbum(stored, true);
        }
        ++done;
      }
      else
      {
        continue;
      }
      if (progress.Exists() && total != 0 && !progress.Step(2, title, done * 100 / total))
      {
        progress.Close();
        m_holdCommits = false;
        RollbackTransaction();
        return;
      }
    }
    m_holdCommits = false;
    inTransaction = false;
    CommitTransaction();
    GetServices<MusicDatabaseServices>()->resetLibraryBools();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", kImportName);
    m_holdCommits = false;
    if (inTransaction)
      RollbackTransaction();
  }
  progress.Close();
}
