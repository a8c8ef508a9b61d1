#pragma once

#include "core/CopiedBlock.h"
#include "core/DateTime.h"
#include "core/IArchivable.h"
#include "core/ISerializable.h"
#include "core/ISortable.h"
#include "gui/controls/lib/SharedText.h"
#include "items/Fanart.h"
#include "items/ScraperUrl.h"
#include "items/StreamDetails.h"
#include "video/Bookmark.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TiXmlElement;
class TiXmlNode;

// One member of an item's cast.
struct CastEntry
{
  std::string name;
  std::string role;
  // Below 0 when unset.
  int order = -1;
  CScraperUrl thumbUrl;
  std::string thumb;
};

// A record's media type. Nearly always one of a few fixed words, shared
// rather than copied: a listing holds a record for each of thousands of
// rows. Other text is the record's own. Reads as its text.
class CVideoMediaType
{
public:
  CVideoMediaType& operator=(std::string_view text)
  {
    Assign(text);
    return *this;
  }

  const std::string& Text() const { return m_text.Get(); }
  operator const std::string&() const { return Text(); }
  bool empty() const { return m_text.empty(); }
  size_t size() const { return Text().size(); }
  const char* c_str() const { return Text().c_str(); }
  void clear() { m_text.clear(); }

  friend bool operator==(const CVideoMediaType& left, const CVideoMediaType& right)
  {
    return left.Text() == right.Text();
  }
  friend bool operator==(const CVideoMediaType& left, std::string_view right)
  {
    return left.Text() == right;
  }

private:
  void Assign(std::string_view text);

  CSharedText m_text;
};

// The metadata record of one library item: a movie, a show, a season, an
// episode, a music video or a set. A plain value without a lock: copying
// copies every field, so records cross threads as copies.
class CVideoInfoTag : public IArchivable, public ISerializable, public ISortable
{
public:
  CVideoInfoTag();

  // The fanart's parsed entries and the resume point's texts survive: the
  // database readers reset a record they are about to refill from the same row.
  void Reset();
  bool IsEmpty() const;
  bool HasStreamDetails() const;
  // Seconds: the measured length of the best video stream unless it is at
  // most 60 % of the stored one (a sample or a cut stream).
  int GetDuration() const;
  // The file when the tag names one, else its folder; the stored text.
  const std::string& GetEffectivePath() const;
  // One line a member, "name <as> role" when roles are asked for.
  std::string GetCast(bool includeRole = false) const;

  // Each trims its value (a list: each element), keeping order, empty
  // elements and duplicates.
  void SetBasePath(std::string basePath);
  void SetDirector(std::vector<std::string> director);
  void SetWritingCredits(std::vector<std::string> writingCredits);
  void SetGenre(std::vector<std::string> genre);
  void SetCountry(std::vector<std::string> country);
  void SetTagLine(std::string tagLine);
  void SetPlotOutline(std::string plotOutline);
  void SetTrailer(std::string trailer);
  void SetPlot(std::string plot);
  void SetTitle(std::string title);
  void SetSortTitle(std::string sortTitle);
  void SetVotes(std::string votes);
  void SetArtist(std::vector<std::string> artist);
  void SetSet(std::string set);
  void SetSetOverview(std::string setOverview);
  void SetTags(std::vector<std::string> tags);
  void SetFile(std::string file);
  void SetPath(std::string path);
  void SetIMDBNumber(std::string imdbNumber);
  void SetMPAARating(std::string mpaaRating);
  void SetFileNameAndPath(std::string fileNameAndPath);
  void SetOriginalTitle(std::string originalTitle);
  void SetEpisodeGuide(std::string episodeGuide);
  void SetStatus(std::string status);
  void SetProductionCode(std::string productionCode);
  void SetShowTitle(std::string showTitle);
  void SetStudio(std::vector<std::string> studio);
  void SetAlbum(std::string album);
  void SetShowLink(std::vector<std::string> showLink);
  void SetUniqueId(std::string uniqueId);

  // What library rows mostly leave empty lives in a block of its own, made
  // the first time one of these gets a value: a listing holds a tag for
  // each of thousands of films. No block reads as empty values.
  const std::string& GetFile() const { return Rare().file; }
  const std::string& GetSetOverview() const { return Rare().setOverview; }
  const std::string& GetEpisodeGuide() const { return Rare().episodeGuide; }
  const std::string& GetStatus() const { return Rare().status; }
  const std::string& GetProductionCode() const { return Rare().productionCode; }
  const std::string& GetAlbum() const { return Rare().album; }
  const std::vector<std::string>& GetArtist() const { return Rare().artist; }
  const std::vector<std::string>& GetShowLink() const { return Rare().showLink; }
  const std::vector<std::string>& GetTags() const { return Rare().tags; }
  const std::map<int, std::string>& GetNamedSeasons() const { return Rare().namedSeasons; }
  const std::vector<CastEntry>& GetCastEntries() const { return Rare().cast; }
  const CStreamDetails& GetStreamDetails() const { return Rare().streamDetails; }
  // As given, untrimmed: the stored forms (database rows, archives).
  void SetFileUntrimmed(std::string value) { SetRare(&CRare::file, std::move(value)); }
  void SetSetOverviewUntrimmed(std::string value)
  {
    SetRare(&CRare::setOverview, std::move(value));
  }
  void SetEpisodeGuideUntrimmed(std::string value)
  {
    SetRare(&CRare::episodeGuide, std::move(value));
  }
  void SetStatusUntrimmed(std::string value) { SetRare(&CRare::status, std::move(value)); }
  void SetProductionCodeUntrimmed(std::string value)
  {
    SetRare(&CRare::productionCode, std::move(value));
  }
  void SetAlbumUntrimmed(std::string value) { SetRare(&CRare::album, std::move(value)); }
  // A music video's; -1 when unset, which makes no block.
  const int& GetTrack() const { return Rare().track; }
  void SetTrack(int track)
  {
    if (m_rare.Get() != nullptr || track != -1)
      EditRare().track = track;
  }
  int& EditTrack() { return EditRare().track; }
  // Each makes the block.
  std::vector<std::string>& EditArtist() { return EditRare().artist; }
  std::vector<std::string>& EditShowLink() { return EditRare().showLink; }
  std::vector<std::string>& EditTags() { return EditRare().tags; }
  std::map<int, std::string>& EditNamedSeasons() { return EditRare().namedSeasons; }
  std::vector<CastEntry>& EditCastEntries() { return EditRare().cast; }
  CStreamDetails& EditStreamDetails() { return EditRare().streamDetails; }
  // Whether the block has been made; reads do not make it.
  bool HasRareBlock() const { return m_rare.Get() != nullptr; }

  // The picture URLs and the resume point: few listed rows have either,
  // and together they are a quarter of the record. Each lives in a block
  // of its own, made by its first edit; no block reads as a fresh value
  // (a resume point of type RESUME at 0 s).
  const CScraperUrl& GetPictureURL() const
  {
    return m_pictures.Get() != nullptr ? *m_pictures.Get() : NoPictureURL();
  }
  CScraperUrl& EditPictureURL() { return m_pictures.Make(); }
  // The stored forms; an empty value makes no block.
  void SetPictureXml(std::string xml);
  void SetPictureTitle(std::string title);
  const CBookmark& GetResumePoint() const
  {
    return m_resume.Get() != nullptr ? *m_resume.Get() : NoResumePoint();
  }
  CBookmark& EditResumePoint();
  // A position of type RESUME; zeros make no block.
  void SetResumeTimes(double timeInSeconds, double totalTimeInSeconds);
  bool HasPictureURLBlock() const { return m_pictures.Get() != nullptr; }
  bool HasResumePointBlock() const { return m_resume.Get() != nullptr; }

  // What the rows of shows, seasons and episodes fill and a film's row
  // never does: a block of its own, made by its first edit; no block reads
  // as empty texts and unset dates.
  const std::string& GetShowTitle() const { return Series().showTitle; }
  const std::string& GetUniqueId() const { return Series().uniqueId; }
  const CDateTime& GetPremiered() const { return Series().premiered; }
  const CDateTime& GetFirstAired() const { return Series().firstAired; }
  // The stored forms; an empty text or an unset date makes no block.
  void SetShowTitleUntrimmed(std::string value)
  {
    SetSeries(&CSeries::showTitle, std::move(value));
  }
  void SetUniqueIdUntrimmed(std::string value) { SetSeries(&CSeries::uniqueId, std::move(value)); }
  void SetPremiered(const CDateTime& date) { SetSeries(&CSeries::premiered, date); }
  void SetFirstAired(const CDateTime& date) { SetSeries(&CSeries::firstAired, date); }
  // -1 when unset (the bookmark: 0); an unset value makes no block.
  const int& GetSeason() const { return Series().season; }
  const int& GetEpisode() const { return Series().episode; }
  const int& GetSpecialSortSeason() const { return Series().specialSortSeason; }
  const int& GetSpecialSortEpisode() const { return Series().specialSortEpisode; }
  const float& GetEpisodeBookmark() const { return Series().episodeBookmark; }
  const int& GetBookmarkId() const { return Series().bookmarkId; }
  const int& GetShowId() const { return Series().showId; }
  const int& GetSeasonId() const { return Series().seasonId; }
  void SetSeason(int season) { SetSeriesNumber(&CSeries::season, season); }
  void SetEpisode(int episode) { SetSeriesNumber(&CSeries::episode, episode); }
  void SetSpecialSortSeason(int season) { SetSeriesNumber(&CSeries::specialSortSeason, season); }
  void SetSpecialSortEpisode(int episode)
  {
    SetSeriesNumber(&CSeries::specialSortEpisode, episode);
  }
  void SetEpisodeBookmark(float seconds) { SetSeriesNumber(&CSeries::episodeBookmark, seconds); }
  void SetBookmarkId(int id) { SetSeriesNumber(&CSeries::bookmarkId, id); }
  void SetShowId(int id) { SetSeriesNumber(&CSeries::showId, id); }
  void SetSeasonId(int id) { SetSeriesNumber(&CSeries::seasonId, id); }
  // Each makes the block.
  int& EditSeason() { return m_series.Make().season; }
  int& EditEpisode() { return m_series.Make().episode; }
  int& EditSpecialSortSeason() { return m_series.Make().specialSortSeason; }
  int& EditSpecialSortEpisode() { return m_series.Make().specialSortEpisode; }
  int& EditBookmarkId() { return m_series.Make().bookmarkId; }
  CDateTime& EditPremiered() { return m_series.Make().premiered; }
  CDateTime& EditFirstAired() { return m_series.Make().firstAired; }
  bool HasSeriesBlock() const { return m_series.Get() != nullptr; }

  // The item-list cache's form; the step order is a file format.
  void Archive(CArchive& ar) override;
  // The keys remote clients see.
  void Serialize(CVariant& value) const override;
  void ToSortable(SortItem& sortable, Field field) const override;

  // The NFO and scraper vocabulary: a new element `tag` under parent.
  bool Save(TiXmlNode* node, const std::string& tag, bool savePathInfo = true,
            const TiXmlElement* additionalNode = nullptr);
  bool Load(const TiXmlElement* element, bool append = false, bool prioritise = false);
  // Merges the known children of element into the record.
  void ParseDetails(const TiXmlElement* element, bool prioritise = false);
  static int GetDurationFromMinuteString(const std::string& runtime);

  std::string m_basePath;
  std::vector<std::string> m_director;
  std::vector<std::string> m_writingCredits;
  std::vector<std::string> m_genre;
  std::vector<std::string> m_country;
  std::string m_strTagLine;
  std::string m_strPlotOutline;
  std::string m_strTrailer;
  std::string m_strPlot;
  std::string m_strTitle;
  std::string m_strSortTitle;
  std::string m_strVotes;
  std::string m_strSet;
  std::string m_strPath;
  std::string m_strIMDBNumber;
  std::string m_strMPAARating;
  std::string m_strFileNameAndPath;
  std::string m_strOriginalTitle;
  std::vector<std::string> m_studio;
  CDateTime m_lastPlayed;
  int m_parentPathID = -1;
  int m_iSetId = -1;
  // Seconds.
  int m_duration = 0;
  int m_playCount = 0;
  int m_iTop250 = 0;
  int m_iYear = 0;
  int m_iDbId = -1;
  int m_iFileId = -1;
  float m_fRating = 0.0f;
  int m_iUserRating = 0;
  CFanart m_fanart;
  CDateTime m_dateAdded;
  CVideoMediaType m_type;

private:
  struct CRare
  {
    std::string file;
    std::string setOverview;
    std::string episodeGuide;
    std::string status;
    std::string productionCode;
    std::string album;
    std::vector<std::string> artist;
    std::vector<std::string> showLink;
    std::vector<std::string> tags;
    std::map<int, std::string> namedSeasons;
    std::vector<CastEntry> cast;
    CStreamDetails streamDetails;
    int track = -1;
  };

  struct CSeries
  {
    std::string showTitle;
    std::string uniqueId;
    CDateTime premiered;
    CDateTime firstAired;
    int season = -1;
    int episode = -1;
    int specialSortSeason = -1;
    // 4096 sorts a special after its season.
    int specialSortEpisode = -1;
    // Seconds into a file holding several episodes.
    float episodeBookmark = 0.0f;
    // The episode's bookmark row, -1 when none.
    int bookmarkId = -1;
    int showId = -1;
    int seasonId = -1;
  };

  static const CRare& NoRare();
  static const CSeries& NoSeries();
  static const CScraperUrl& NoPictureURL();
  static const CBookmark& NoResumePoint();
  const CRare& Rare() const { return m_rare.Get() != nullptr ? *m_rare.Get() : NoRare(); }
  CRare& EditRare() { return m_rare.Make(); }
  // An empty value needs no block when there is none.
  template<class Value>
  void SetRare(Value CRare::*member, Value value)
  {
    if (m_rare.Get() == nullptr && value.empty())
      return;
    EditRare().*member = std::move(value);
  }

  const CSeries& Series() const { return m_series.Get() != nullptr ? *m_series.Get() : NoSeries(); }
  static bool IsUnset(const std::string& value) { return value.empty(); }
  static bool IsUnset(const CDateTime& value) { return !value.IsValid(); }
  template<class Value>
  void SetSeries(Value CSeries::*member, Value value)
  {
    if (m_series.Get() == nullptr && IsUnset(value))
      return;
    m_series.Make().*member = std::move(value);
  }
  template<class Number>
  void SetSeriesNumber(Number CSeries::*member, Number value)
  {
    if (m_series.Get() == nullptr && value == NoSeries().*member)
      return;
    m_series.Make().*member = value;
  }

  void ParseNative(const TiXmlElement* element, bool prioritise);
  void ParseStreamDetails(const TiXmlElement* element);
  void SaveStreamDetails(TiXmlNode* node) const;

  // Copied with the tag.
  CCopiedBlock<CRare> m_rare;
  CCopiedBlock<CScraperUrl> m_pictures;
  CCopiedBlock<CBookmark> m_resume;
  CCopiedBlock<CSeries> m_series;
};
