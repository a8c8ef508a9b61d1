/*
 * Looks up the details of one album or artist and merges them into the music database. The update
 * methods call the download methods, which pick a source: a full NFO file ends the look-up at
 * once, an NFO URL or a resolved MusicBrainz id stands in for the search, and otherwise the
 * scraper searches by name. Search and details are two separate requests, each started on a
 * CMusicInfoScraper and then polled by WaitForScraper. Only an InfoAdded result is merged and
 * stored; the other results leave the database's details as they were.
 */
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogExtendedProgressBar.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "filesystem/File.h"
#include "filesystem/scrapers/NfoFile.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "music/database/MusicScraperServices.h"
#include "music/scanner/MusicInfoScanner.h"
#include "music/scanner/MusicInfoScraper.h"
#include "music/scanner/MusicScannerServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/lib/TextureCache.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <chrono>
#include <thread>

using MUSIC_GRABBER::CMusicAlbumInfo;
using MUSIC_GRABBER::CMusicArtistInfo;
using MUSIC_GRABBER::CMusicInfoScraper;

namespace MUSIC_INFO
{

namespace
{

// A hit must score at least this to be taken without asking; above the
// second one the search for a better album stops.
constexpr float MatchThreshold = 0.95f;
constexpr float CertainMatch = 0.99f;

std::string Localized(uint32_t id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

std::string Redacted(const std::string& path)
{
  return CURL::GetRedacted(path);
}

const MusicScraperServices& Scrapers()
{
  return *GetServices<MusicScraperServices>();
}

CGUIDialogSelect* SelectDialog()
{
  return CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
}

// The folder's NFO file read into nfo; one naming a scraper URL makes the
// thread that scraper's, with that URL as its only result.
template<typename Info>
NfoResult ReadNfo(CNfoFile& nfo, const std::string& nfoPath, NfoKind kind,
                  const ADDON::ScraperPtr& scraper, std::unique_ptr<CMusicInfoScraper>& thread,
                  std::vector<Info>& (CMusicInfoScraper::*results)())
{
  // No path and no file are the ordinary case and give NfoNone without a log line, so the caller
  // goes on with its other sources.
  if (nfoPath.empty() || !XFILE::CFile::Exists(nfoPath))
    return NfoNone;
  CLog::Log(LOGDEBUG, "Found matching nfo file: %s", Redacted(nfoPath).c_str());
  const NfoResult result = nfo.Create(nfoPath, scraper, -1, kind);
  if (result == NfoUrl || result == NfoCombined)
  {
    const CScraperUrl& nfoUrl = nfo.ScraperUrl();
    const ADDON::ScraperPtr& named = nfo.GetScraperInfo();
    CLog::Log(LOGDEBUG, "-- nfo-scraper: %s",
              named != nullptr ? Scrapers().scraperName(*named).c_str() : "");
    CLog::Log(LOGDEBUG, "-- nfo url: %s",
              nfoUrl.m_url.empty() ? "" : nfoUrl.m_url.front().m_url.c_str());
    // The new object replaces the caller's, and with it any hit put there from a MusicBrainz id,
    // so a URL in the NFO file outranks the id. The scraper the NFO names is preferred to the one
    // configured.
    thread = std::make_unique<CMusicInfoScraper>(named != nullptr ? named : scraper);
    ((*thread).*results)().assign(1, Info("nfo", nfoUrl));
  }
  else if (result != NfoFull)
    CLog::Log(LOGERROR, "Unable to find an url in nfo file: %s", Redacted(nfoPath).c_str());
  return result;
}

} // namespace

// Polls until the request is done. False means that the scanner was stopped or the user cancelled,
// and that the request was told to cancel; the callers return InfoCancelled then. A request that
// failed still returns true, so Succeeded() has to be asked afterwards.
bool CMusicInfoScanner::WaitForScraper(CMusicInfoScraper& scraper, CGUIDialogProgress* dialog)
{
  while (!scraper.Completed())
  {
    // On the GUI thread the dialog is drawn and takes its keys meanwhile,
    // so that the user's cancel ends a slow look-up at once.
    if (dialog != nullptr)
      dialog->Progress();
    if (Stopping() || (dialog != nullptr && dialog->IsCanceled()))
    {
      scraper.Cancel();
      return false;
    }
    // Keeps the poll from taking a whole processor while the answer is awaited.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs the look-up, asking for another title and artist each time nothing is found, then merges
// and stores the result. Names the user types are written into the caller's album.
CMusicInfoScanner::InfoRet
CMusicInfoScanner::UpdateDatabaseAlbumInfo(CAlbum& album, const ADDON::ScraperPtr& scraper,
                                           bool allowSelection, CGUIDialogProgress* dialog)
{
  CMusicAlbumInfo info;
  InfoRet result = InfoError;
  while (true)
  {
    CLog::Log(LOGDEBUG, "%s downloading info for: %s",
              "MUSIC_INFO::CMusicInfoScanner::UpdateDatabaseAlbumInfo", album.strAlbum.c_str());
    // Starts each attempt empty, so that nothing of a failed one is merged later.
    info = CMusicAlbumInfo();
    result = DownloadAlbumInfo(album, scraper, info, dialog);
    // Only "not found" is worth asking about, and only with a dialog and leave to select. The
    // scanner's own calls pass false for allowSelection and so make one attempt.
    if (result != InfoNotFound || dialog == nullptr || !allowSelection)
      break;
    if (!CKeyboardDialogs::ShowAndGetInput(album.strAlbum, CVariant(Localized(16011)), false,
                                           false))
      return InfoCancelled;
    std::string artist = album.GetAlbumArtistString();
    if (!CKeyboardDialogs::ShowAndGetInput(artist, CVariant(Localized(16025)), false, false))
      return InfoCancelled;
    album.strArtistDesc = artist;
  }

  if (result == InfoNotFound)
  {
    GetServices<MusicScannerServices>()->addLibraryEvent(
        "album", album.strPath, Localized(24146),
        TextUtils::Format(Localized(24147).c_str(), "album", album.strAlbum.c_str()),
        CScraperUrl::GetThumbURL(album.thumbURL.GetFirstThumb()), Redacted(album.strPath));
    return InfoNotFound;
  }
  // A cancelled or failed look-up ends here without an event and before anything is merged.
  if (result != InfoAdded)
    return result;

  const bool override = CSettings::Get().GetBool(CSettings::SETTING_MUSICLIBRARY_OVERRIDETAGS);
  album.MergeScrapedAlbum(info.GetAlbum(), override);
  CMusicDatabase db;
  if (db.Open())
  {
    db.UpdateAlbum(album, override);
    StoreAlbumThumb(db, album.idAlbum, album);
    db.Close();
  }
  info.SetLoaded(true);
  return InfoAdded;
}

// The artist's counterpart of UpdateDatabaseAlbumInfo, with one name to ask for. It also gathers
// the artist's art once the details are stored.
CMusicInfoScanner::InfoRet
CMusicInfoScanner::UpdateDatabaseArtistInfo(CArtist& artist, const ADDON::ScraperPtr& scraper,
                                            bool allowSelection, CGUIDialogProgress* dialog)
{
  CMusicArtistInfo info;
  InfoRet result = InfoError;
  while (true)
  {
    CLog::Log(LOGDEBUG, "%s downloading info for: %s",
              "MUSIC_INFO::CMusicInfoScanner::UpdateDatabaseArtistInfo", artist.strArtist.c_str());
    info = CMusicArtistInfo();
    result = DownloadArtistInfo(artist, scraper, info, dialog);
    if (result != InfoNotFound || dialog == nullptr || !allowSelection)
      break;
    // The typed name replaces the caller's strArtist and is what the next attempt searches for.
    if (!CKeyboardDialogs::ShowAndGetInput(artist.strArtist, CVariant(Localized(16025)), false,
                                           false))
      return InfoCancelled;
  }

  if (result == InfoNotFound)
  {
    GetServices<MusicScannerServices>()->addLibraryEvent(
        "artist", artist.strPath, Localized(24146),
        TextUtils::Format(Localized(24147).c_str(), "artist", artist.strArtist.c_str()),
        CScraperUrl::GetThumbURL(artist.thumbURL.GetFirstThumb()), Redacted(artist.strPath));
    return InfoNotFound;
  }
  if (result != InfoAdded)
    return result;

  const bool override = CSettings::Get().GetBool(CSettings::SETTING_MUSICLIBRARY_OVERRIDETAGS);
  artist.MergeScrapedArtist(info.GetArtist(), override);
  CMusicDatabase db;
  if (db.Open())
  {
    db.UpdateArtist(artist);
    // Has to come before CollectArtistArt, which climbs from strPath and has only the scraper's
    // images to offer without it.
    db.GetArtistPath(artist.idArtist, artist.strPath);
    const std::map<std::string, std::string> art = CollectArtistArt(artist);
    // An empty map is not written, so art stored earlier is left alone.
    if (!art.empty())
      db.SetArtForItem(artist.idArtist, "artist", art);
    db.Close();
  }
  info.SetLoaded(true);
  return InfoAdded;
}

// Fills info from the first source that serves, without touching the database's details. Returns
// InfoNotFound if no hit is good enough, InfoCancelled on a stop or the user's cancel, and
// InfoError if there is no scraper to ask or loading the details fails.
CMusicInfoScanner::InfoRet CMusicInfoScanner::DownloadAlbumInfo(const CAlbum& album,
                                                                const ADDON::ScraperPtr& scraper,
                                                                CMusicAlbumInfo& info,
                                                                CGUIDialogProgress* dialog)
{
  if (scraper != nullptr && m_handle != nullptr)
  {
    m_handle->SetTitle(
        TextUtils::Format(Localized(20321).c_str(), Scrapers().scraperName(*scraper).c_str()));
    m_handle->SetText(album.GetAlbumArtistString() + " - " + album.strAlbum);
  }

  if (scraper != nullptr)
    Scrapers().clearCache(*scraper);
  auto thread = std::make_unique<CMusicInfoScraper>(scraper);
  bool identified = false;

  CScraperUrl url;
  if (scraper != nullptr && !album.strMusicBrainzAlbumID.empty() &&
      ResolveExternalId(album.strMusicBrainzAlbumID, scraper, url))
  {
    // The id names the album exactly, so its URL becomes the only hit, at index 0, and both the
    // search and the scoring are skipped.
    thread->GetAlbums().assign(1, CMusicAlbumInfo("nfo", url));
    identified = true;
  }

  std::string folder = album.strPath;
  // The album may come without its folder; the database is then asked for it, since the NFO file
  // is looked for there.
  if (folder.empty())
  {
    CMusicDatabase db;
    if (db.Open())
    {
      db.GetAlbumPath(album.idAlbum, folder);
      db.Close();
    }
  }
  CNfoFile nfo;
  const std::string nfoPath = folder.empty() ? "" : PathUtils::AddFileToFolder(folder, "album.nfo");
  const NfoResult nfoResult = ReadNfo(nfo, nfoPath, NfoKind::Album, scraper, thread,
                                      &CMusicInfoScraper::GetAlbums);
  if (nfoResult == NfoFull)
  {
    CLog::Log(LOGDEBUG, "%s Got details from nfo",
              "MUSIC_INFO::CMusicInfoScanner::DownloadAlbumInfo");
    nfo.GetDetails(info.GetAlbum());
    return InfoAdded;
  }
  // Without a scraper only a full NFO beside the music informs.
  if (scraper == nullptr)
    return InfoError;

  // The list is empty only if neither the id nor the NFO file supplied a URL, and only then is a
  // search by name needed.
  if (thread->GetAlbumCount() == 0)
  {
    thread->FindAlbumInfo(album.strAlbum, album.GetAlbumArtistString());
    if (!WaitForScraper(*thread, dialog))
      return InfoCancelled;
  }

  // Index 0 is right as it stands for a hit supplied by id or NFO; the block below replaces it for
  // search results.
  int selected = 0;
  const bool fromNfo = nfoResult == NfoUrl || nfoResult == NfoCombined;
  if (!fromNfo && !identified)
  {
    if (!thread->Succeeded() || thread->GetAlbumCount() == 0)
      return InfoNotFound;

    // A negative relevance means that the scraper gave no score; title and artist are then
    // compared here instead.
    const auto relevanceOf = [&album](const CMusicAlbumInfo& hit) {
      float relevance = hit.GetRelevance();
      if (relevance < 0)
        relevance = static_cast<float>(CUtil::AlbumMatchScore(
            hit.GetAlbum().strAlbum, album.strAlbum, hit.GetAlbum().GetAlbumArtistString(),
            album.GetAlbumArtistString()));
      return relevance;
    };

    selected = -1;
    // A lone hit gets no dialog: one scoring 0.97 is taken, one scoring 0.90 counts as not found,
    // which lets UpdateDatabaseAlbumInfo ask for other names.
    if (thread->GetAlbumCount() == 1)
    {
      if (relevanceOf(thread->GetAlbum(0)) < MatchThreshold)
        return InfoNotFound;
      selected = 0;
    }
    else
    {
      CGUIDialogSelect* select = dialog != nullptr ? SelectDialog() : nullptr;
      if (select != nullptr)
      {
        select->SetHeading(CVariant(181));
        select->Reset();
        select->EnableButton(true, 413);
      }
      float best = 0;
      for (int i = 0; i < thread->GetAlbumCount(); ++i)
      {
        const CMusicAlbumInfo& hit = thread->GetAlbum(i);
        const float relevance = relevanceOf(hit);
        // With best at 0 a hit needs the threshold; after that it must equal or beat the best so
        // far. Scores 0.90, 0.96, 0.96 select the third, as a tie goes to the later hit.
        if (relevance >= std::max(MatchThreshold, best))
        {
          best = relevance;
          selected = i;
        }
        if (select != nullptr)
        {
          CFileItem item(TextUtils::Format("[%0.2f]  %s", relevance, hit.GetLabel().c_str()));
          // Carries the hit's index, so that the choice leads back to the right hit however the
          // dialog arranges its rows.
          item.m_idepth = i;
          select->Add(item);
        }
        if (relevance > CertainMatch)
          break;
      }

      // The user is asked only if no hit reached the threshold. The early break above cannot leave
      // this list short, since it needs a score beyond the threshold.
      if (select != nullptr && best < MatchThreshold)
      {
        select->Sort(false);
        select->Open();
        const std::shared_ptr<CFileItem> chosen = select->GetSelectedFileItem();
        // No row was chosen: closing the dialog cancels, while its button asks for title and
        // artist by hand.
        if (select->GetSelectedIndex() < 0)
        {
          if (!select->IsButtonPressed())
            return InfoCancelled;
          std::string name = album.strAlbum;
          if (!CKeyboardDialogs::ShowAndGetInput(name, CVariant(Localized(16011)), false, false))
            return InfoCancelled;
          std::string artist = album.GetAlbumArtistString();
          if (!CKeyboardDialogs::ShowAndGetInput(artist, CVariant(Localized(16025)), false, false))
            return InfoCancelled;
          // dialog is not null here, as select is only set when there is one.
          dialog->SetLine(0, CVariant(name));
          dialog->SetLine(1, CVariant(artist));
          dialog->Progress();
          // Searches again on a copy with the typed names, so the caller's album keeps its own.
          // The path and ids are copied along, and the NFO file is therefore consulted again too.
          CAlbum retry(album);
          retry.strAlbum = name;
          retry.strArtistDesc = artist;
          return DownloadAlbumInfo(retry, scraper, info, dialog);
        }
        selected = chosen->m_idepth;
      }
    }
    // Reached with no dialog when several hits were found and none scored high enough.
    if (selected < 0)
      return InfoNotFound;
  }

  // The search gave only a list of hits; this second request fetches the details of the one
  // selected.
  thread->LoadAlbumInfo(selected);
  if (!WaitForScraper(*thread, dialog))
    return InfoCancelled;
  if (!thread->Succeeded())
    return InfoError;
  info = thread->GetAlbum(selected);
  // A combined NFO holds details as well as a URL; they are applied last, over what the scraper
  // returned.
  if (nfoResult == NfoCombined)
    nfo.GetDetails(info.GetAlbum(), true);
  return InfoAdded;
}

// Takes the same path through the sources as DownloadAlbumInfo, but hits are not scored. With
// several hits the user chooses if there is a dialog; otherwise the first hit is taken, however
// well it fits.
CMusicInfoScanner::InfoRet CMusicInfoScanner::DownloadArtistInfo(const CArtist& artist,
                                                                 const ADDON::ScraperPtr& scraper,
                                                                 CMusicArtistInfo& info,
                                                                 CGUIDialogProgress* dialog)
{
  if (scraper != nullptr && m_handle != nullptr)
  {
    m_handle->SetTitle(
        TextUtils::Format(Localized(20320).c_str(), Scrapers().scraperName(*scraper).c_str()));
    m_handle->SetText(artist.strArtist);
  }

  if (scraper != nullptr)
    Scrapers().clearCache(*scraper);
  auto thread = std::make_unique<CMusicInfoScraper>(scraper);
  bool identified = false;

  CScraperUrl url;
  if (scraper != nullptr && !artist.strMusicBrainzArtistID.empty() &&
      ResolveExternalId(artist.strMusicBrainzArtistID, scraper, url))
  {
    thread->GetArtists().assign(1, CMusicArtistInfo("nfo", url));
    identified = true;
  }

  std::string folder = artist.strPath;
  if (folder.empty())
  {
    CMusicDatabase db;
    if (db.Open())
    {
      db.GetArtistPath(artist.idArtist, folder);
      db.Close();
    }
  }
  CNfoFile nfo;
  const std::string nfoPath = folder.empty() ? ""
                                             : PathUtils::AddFileToFolder(folder, "artist.nfo");
  const NfoResult nfoResult = ReadNfo(nfo, nfoPath, NfoKind::Artist, scraper, thread,
                                      &CMusicInfoScraper::GetArtists);
  if (nfoResult == NfoFull)
  {
    CLog::Log(LOGDEBUG, "%s Got details from nfo",
              "MUSIC_INFO::CMusicInfoScanner::DownloadArtistInfo");
    nfo.GetDetails(info.GetArtist());
    return InfoAdded;
  }
  // Without a scraper only a full NFO beside the music informs.
  if (scraper == nullptr)
    return InfoError;

  if (thread->GetArtistCount() == 0)
  {
    thread->FindArtistInfo(artist.strArtist);
    if (!WaitForScraper(*thread, dialog))
      return InfoCancelled;
  }

  int selected = 0;
  const bool fromNfo = nfoResult == NfoUrl || nfoResult == NfoCombined;
  if (!fromNfo && !identified)
  {
    if (!thread->Succeeded() || thread->GetArtistCount() == 0)
      return InfoNotFound;
    CGUIDialogSelect* select = dialog != nullptr ? SelectDialog() : nullptr;
    if (select != nullptr && thread->GetArtistCount() > 1)
    {
      select->SetHeading(CVariant(21890));
      select->Reset();
      select->EnableButton(true, 413);
      const std::string& separator = CAdvancedSettings::GetInstance().musicItemSeparator;
      for (int i = 0; i < thread->GetArtistCount(); ++i)
      {
        const CArtist& hit = thread->GetArtist(i).GetArtist();
        // Tells artists of the same name apart by genre and birth: genre Rock and born 1950 give
        // "[Rock] Name (1950)". Parts the scraper left empty are dropped.
        std::string label = hit.strArtist;
        if (!hit.strBorn.empty())
          label += " (" + hit.strBorn + ")";
        if (!hit.genre.empty())
          label = TextUtils::Format("[%s] %s", TextUtils::Join(hit.genre, separator).c_str(),
                                    label.c_str());
        CFileItem item(label);
        item.m_idepth = i;
        select->Add(item);
      }
      select->Open();
      if (select->GetSelectedIndex() < 0)
      {
        if (!select->IsButtonPressed())
          return InfoCancelled;
        std::string name = artist.strArtist;
        if (!CKeyboardDialogs::ShowAndGetInput(name, CVariant(Localized(16025)), false, false))
          return InfoCancelled;
        dialog->SetLine(0, CVariant(name));
        dialog->Progress();
        // Unlike the album's retry this starts from a fresh CArtist with just the typed name, so
        // the MusicBrainz id of the artist first asked for does not steer the new search.
        CArtist retry;
        retry.strArtist = name;
        return DownloadArtistInfo(retry, scraper, info, dialog);
      }
      selected = select->GetSelectedFileItem()->m_idepth;
    }
  }

  thread->LoadArtistInfo(selected, artist.strArtist);
  if (!WaitForScraper(*thread, dialog))
    return InfoCancelled;
  if (!thread->Succeeded())
    return InfoError;
  info = thread->GetArtist(selected);
  if (nfoResult == NfoCombined)
    nfo.GetDetails(info.GetArtist(), true);
  return InfoAdded;
}

// Turns a MusicBrainz id into a scraper URL. Returns false if the scraper aborted or knew no URL,
// and the caller then falls back to the NFO file or a search. scraper must not be null; both
// callers test it first. The pause of two seconds applies only after a success.
bool CMusicInfoScanner::ResolveExternalId(const std::string& id, const ADDON::ScraperPtr& scraper,
                                          CScraperUrl& url)
{
  const ScraperIdResult resolved = Scrapers().resolveIdToUrl(*scraper, id);
  if (resolved.aborted)
    return false;
  if (!resolved.url.m_url.empty())
    url = resolved.url;
  if (url.m_url.empty())
    return false;
  // Spares the scraper's site: ids resolve fast, details come next.
  if (CThread::GetCurrentThread() == this)
    CThread::Sleep(2000);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  CLog::Log(LOGDEBUG, "-- nfo-scraper: %s", Scrapers().scraperName(*scraper).c_str());
  CLog::Log(LOGDEBUG, "-- nfo url: %s", url.m_url.front().m_url.c_str());
  return true;
}

// Gives the album the scraper's first thumb, but only if it has none yet, so art from the folder
// or the songs is not replaced.
void CMusicInfoScanner::StoreAlbumThumb(CMusicDatabase& db, int idAlbum, const CAlbum& album)
{
  if (album.thumbURL.m_url.empty())
    return;
  if (!db.GetArtForItem(idAlbum, "album", "thumb").empty())
    return;
  // Only queued for the texture cache, whose HTTP client fetches it.
  const std::string thumb = CScraperUrl::GetThumbURL(album.thumbURL.GetFirstThumb());
  if (thumb.empty())
    return;
  CTextureCache::GetInstance().BackgroundCacheImage(thumb);
  db.SetArtForItem(idAlbum, "album", "thumb", thumb);
}

} // namespace MUSIC_INFO
