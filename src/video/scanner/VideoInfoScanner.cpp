// Not built yet: every operation answers failure.
#include "video/scanner/VideoInfoScanner.h"

#include "items/FileItem.h"
#include "items/FileItemList.h"

namespace VIDEO
{

CVideoInfoScanner::CVideoInfoScanner() = default;
CVideoInfoScanner::~CVideoInfoScanner() = default;

void CVideoInfoScanner::Start(const std::string& /*directory*/, bool /*scanAll*/) {}

void CVideoInfoScanner::Stop() {}

bool CVideoInfoScanner::ScanFolder(const std::string& /*directory*/)
{
  return false;
}

bool CVideoInfoScanner::RetrieveVideoInfo(CFileItemList& /*items*/, bool /*useFolderNames*/,
                                          ScraperContent /*content*/, bool /*useLocal*/,
                                          CScraperUrl* /*url*/, bool /*fetchEpisodes*/,
                                          CGUIDialogProgress* /*progress*/)
{
  return false;
}

bool CVideoInfoScanner::HasNoMediaMarker(const std::string& /*directory*/)
{
  return false;
}

int CVideoInfoScanner::HashListing(const CFileItemList& /*items*/, std::string& /*hash*/)
{
  return -1;
}

bool CVideoInfoScanner::CanUseFastHash(const CFileItemList& /*items*/,
                                       const std::vector<std::string>& /*excludes*/)
{
  return false;
}

std::string CVideoInfoScanner::FastFolderHash(const std::string& /*directory*/,
                                              const std::vector<std::string>& /*excludes*/)
{
  return {};
}

std::string CVideoInfoScanner::FastTreeHash(const std::string& /*directory*/,
                                            const std::vector<std::string>& /*excludes*/)
{
  return {};
}

bool CVideoInfoScanner::ReportProgressStep(CGUIDialogProgress& /*progress*/, int /*heading*/,
                                           const std::string& /*line*/)
{
  return false;
}

void CVideoInfoScanner::NotifyFolderScanned(const std::string& /*directory*/) {}

InfoResult CVideoInfoScanner::RetrieveMovieInfo(CFileItem& /*item*/, bool /*useFolderNames*/,
                                                ADDON::ScraperPtr& /*scraper*/, bool /*useLocal*/,
                                                CScraperUrl* /*url*/,
                                                CGUIDialogProgress* /*progress*/)
{
  return InfoError;
}

InfoResult CVideoInfoScanner::RetrieveMusicVideoInfo(CFileItem& /*item*/, bool /*useFolderNames*/,
                                                     ADDON::ScraperPtr& /*scraper*/,
                                                     bool /*useLocal*/, CScraperUrl* /*url*/,
                                                     CGUIDialogProgress* /*progress*/)
{
  return InfoError;
}

InfoResult CVideoInfoScanner::RetrieveTvShowInfo(CFileItem& /*item*/, bool /*useFolderNames*/,
                                                 ADDON::ScraperPtr& /*scraper*/, bool /*useLocal*/,
                                                 CScraperUrl* /*url*/, bool /*fetchEpisodes*/,
                                                 CGUIDialogProgress* /*progress*/)
{
  return InfoError;
}

int CVideoInfoScanner::SearchScraper(const std::string& /*title*/,
                                     const ADDON::ScraperPtr& /*scraper*/, CScraperUrl& /*url*/,
                                     CGUIDialogProgress* /*progress*/)
{
  return -1;
}

bool CVideoInfoScanner::ContinueAfterScraperFailure(CGUIDialogProgress* /*progress*/)
{
  return false;
}

bool CVideoInfoScanner::FetchItemDetails(CFileItem& /*item*/, const CScraperUrl& /*url*/,
                                         const ADDON::ScraperPtr& /*scraper*/, CNfoFile* /*nfo*/,
                                         CGUIDialogProgress* /*progress*/)
{
  return false;
}

long CVideoInfoScanner::StoreVideo(CFileItem& /*item*/, ScraperContent /*content*/,
                                   bool /*videoFolder*/, bool /*useLocal*/,
                                   const CVideoInfoTag* /*showDetails*/, bool /*libraryImport*/)
{
  return -1;
}

NfoResult CVideoInfoScanner::ReadNfoForItem(CFileItem& /*item*/, bool /*grabAny*/,
                                            ADDON::ScraperPtr& /*scraper*/, CScraperUrl& /*url*/)
{
  return NfoNone;
}

std::string CVideoInfoScanner::FindNfoFile(const CFileItem& /*item*/, bool /*grabAny*/)
{
  return {};
}

void CVideoInfoScanner::CollectArtwork(CFileItem& /*item*/, ScraperContent /*content*/,
                                       bool /*applyToFolder*/, bool /*useLocal*/,
                                       const std::string& /*actorArtPath*/)
{}

void CVideoInfoScanner::CollectSeasonArt(const CVideoInfoTag& /*show*/, SeasonArtMap& /*seasonArt*/,
                                         const std::vector<std::string>& /*artTypes*/,
                                         bool /*useLocal*/)
{}

void CVideoInfoScanner::FindActorThumbs(std::vector<CastEntry>& /*cast*/,
                                        const std::string& /*folder*/)
{}

void CVideoInfoScanner::SetFolderThumb(const std::string& /*folder*/, const std::string& /*image*/)
{}

std::string CVideoInfoScanner::OnlineImageForType(const CFileItem& /*item*/,
                                                  const std::string& /*type*/)
{
  return {};
}

std::string CVideoInfoScanner::FindFanart(const CFileItem& /*item*/, bool /*useLocal*/)
{
  return {};
}

std::string CVideoInfoScanner::ArtTypeForSize(unsigned int /*width*/, unsigned int /*height*/)
{
  return {};
}

std::string CVideoInfoScanner::MediaTypeForContent(ScraperContent /*content*/, bool /*folder*/)
{
  return {};
}

InfoResult CVideoInfoScanner::RetrieveEpisodesInfo(CFileItem& /*item*/, int /*showId*/,
                                                   const ADDON::ScraperPtr& /*scraper*/,
                                                   bool /*useLocal*/,
                                                   CGUIDialogProgress* /*progress*/)
{
  return InfoError;
}

bool CVideoInfoScanner::CollectShowEpisodes(CFileItem& /*item*/, EpisodeList& /*records*/)
{
  return false;
}

bool CVideoInfoScanner::ProcessItemByVideoInfoTag(const CFileItem& /*item*/,
                                                  EpisodeList& /*records*/)
{
  return false;
}

bool CVideoInfoScanner::MatchEpisodeByName(const CFileItem& /*item*/, EpisodeList& /*records*/)
{
  return false;
}

bool CVideoInfoScanner::ReadSeasonAndEpisode(const CRegExp& /*expression*/,
                                             EpisodeRecord& /*record*/, int /*defaultSeason*/)
{
  return false;
}

bool CVideoInfoScanner::ReadAirDate(const CRegExp& /*expression*/, EpisodeRecord& /*record*/)
{
  return false;
}

InfoResult CVideoInfoScanner::OnProcessSeriesFolder(EpisodeList& /*records*/,
                                                    const ADDON::ScraperPtr& /*scraper*/,
                                                    bool /*useLocal*/,
                                                    const CVideoInfoTag& /*show*/,
                                                    CGUIDialogProgress* /*progress*/)
{
  return InfoError;
}

void CVideoInfoScanner::Process() {}

bool CVideoInfoScanner::IsCancelled(CGUIDialogProgress* /*progress*/, int /*heading*/,
                                    const std::string& /*line*/) const
{
  return false;
}

void CVideoInfoScanner::AddPathToClean(const std::string& /*path*/) {}

InfoResult CVideoInfoScanner::RetrieveFileInfo(CFileItem& /*item*/, bool /*useFolderNames*/,
                                               ADDON::ScraperPtr& /*scraper*/, bool /*useLocal*/,
                                               CScraperUrl* /*url*/,
                                               CGUIDialogProgress* /*progress*/, int /*heading*/,
                                               bool /*musicVideo*/)
{
  return InfoError;
}

void CVideoInfoScanner::AnnounceUpdate(const CFileItem& /*item*/) const {}

} // namespace VIDEO
