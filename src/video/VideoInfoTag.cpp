/*
 * Fills, clears, stores and exports the record of one video. Common values are plain members,
 * while rarer ones sit in separate blocks (rare, series, pictures, resume point) that are made
 * only when there is something to put in them; shared empty constants exist for records without
 * them. The setters trim their text before storing it. Archive writes and reads the members in one
 * fixed order, Serialize turns them into named values, and ToSortable hands out a single field for
 * sorting. Code that adds a member has to think of Reset and both halves of Archive.
 */
#include "video/VideoInfoTag.h"

#include "core/Archive.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "items/Field.h"
#include "items/MediaTypes.h"
#include "video/VideoInfoTagServices.h"

#include <iterator>
#include <utility>

namespace
{

// Takes its argument by value, so a setter that moves its text in has that text trimmed in place
// and moved on.
std::string Trimmed(std::string value)
{
  TextUtils::Trim(value);
  return value;
}

// Trims entry by entry and drops none: an entry of blanks stays in the list as an empty string.
std::vector<std::string> Trimmed(std::vector<std::string> values)
{
  for (std::string& value : values)
    TextUtils::Trim(value);
  return values;
}

// The archive's text of a moment: an unset date writes the zero moment,
// which reads back as unset.
std::string DateTimeText(const CDateTime& dateTime)
{
  return dateTime.IsValid() ? dateTime.GetAsDBDateTime() : std::string("1601-01-01 00:00:00");
}

// For output and sorting, where an unset date must be empty text; the archive uses DateTimeText
// instead.
std::string ValidDateTime(const CDateTime& dateTime)
{
  return dateTime.IsValid() ? dateTime.GetAsDBDateTime() : std::string();
}

// The day without the time, for premiere and air dates.
std::string ValidDate(const CDateTime& date)
{
  return date.IsValid() ? date.GetAsDBDate() : std::string();
}

// The flag lives for one Archive call. The first damaged part is named, and later checks on the
// same record add no further lines to the log.
void WarnDamaged(bool& warned, const char* what)
{
  if (warned)
    return;
  warned = true;
  CLog::Log(LOGWARNING, "CVideoInfoTag::Archive: damaged archive, %s cut short", what);
}

} // namespace

// Compares the text with a short list of fixed words and takes over the pooled copy on a match, so
// many records of one type share one text. The match is exact; another spelling is stored as
// given.
void CVideoMediaType::Assign(std::string_view text)
{
  // Each fixed word pooled once; a record copies the pool's pointer.
  static const std::vector<CSharedText> words = [] {
    // Runs once, on the first call; the language makes the setup of a function's static
    // thread-safe.
    std::vector<CSharedText> shared;
    for (const char* word :
         {MediaTypeMovie, MediaTypeTvShow, MediaTypeSeason, MediaTypeEpisode, MediaTypeMusicVideo,
          MediaTypeVideoCollection, MediaTypeTag, MediaTypeVideo, MediaTypeArtist, MediaTypeAlbum,
          MediaTypeSong, MediaTypeMusic})
      shared.emplace_back().Assign(word, true);
    return shared;
  }();
  for (const CSharedText& word : words)
  {
    if (word == text)
    {
      m_text = word;
      return;
    }
  }
  // Reached by a word outside the list. It is assigned with the flag the pool's own words do not
  // use.
  m_text.Assign(text, false);
}

// The members start as Reset leaves them; clearing them again would cost
// every listed row a pass over the whole record.
CVideoInfoTag::CVideoInfoTag() = default;

// Brings a used record back to its starting values so that it can be filled again. Ids and
// positions go to -1, counts and years to 0. The constructor does not call this, so a member's
// default and its value here must agree.
void CVideoInfoTag::Reset()
{
  m_basePath.clear();
  m_parentPathID = -1;
  m_director.clear();
  m_writingCredits.clear();
  m_genre.clear();
  m_country.clear();
  m_strTagLine.clear();
  m_strPlotOutline.clear();
  m_strTrailer.clear();
  m_strPlot.clear();
  // Get gives null when the block was never made; clearing must not be what makes it.
  if (CScraperUrl* pictures = m_pictures.Get())
    pictures->Clear();
  m_strTitle.clear();
  m_strSortTitle.clear();
  m_strVotes.clear();
  m_strSet.clear();
  // Has to be 0 or below: the set grouping takes an id above 0 as membership.
  m_iSetId = -1;
  m_strPath.clear();
  m_strIMDBNumber.clear();
  m_strMPAARating.clear();
  m_strFileNameAndPath.clear();
  m_strOriginalTitle.clear();
  m_studio.clear();
  m_lastPlayed.Reset();
  m_playCount = 0;
  m_iTop250 = 0;
  m_iYear = 0;
  m_iDbId = -1;
  m_iFileId = -1;
  m_fRating = 0.0f;
  m_iUserRating = 0;
  m_fanart.m_xml.clear();
  if (CBookmark* resume = m_resume.Get())
  {
    resume->Reset();
    // Needed after the line above, as a bookmark's own Reset makes it STANDARD.
    resume->type = CBookmark::RESUME;
  }
  m_dateAdded.Reset();
  m_type.clear();
  m_duration = 0;
  // The block stays, emptied: a record refilled from the next row would
  // only make it again.
  if (CRare* rare = m_rare.Get())
  {
    rare->file.clear();
    rare->setOverview.clear();
    rare->episodeGuide.clear();
    rare->status.clear();
    rare->productionCode.clear();
    rare->album.clear();
    rare->artist.clear();
    rare->showLink.clear();
    rare->tags.clear();
    rare->namedSeasons.clear();
    rare->cast.clear();
    rare->streamDetails.Reset();
    rare->track = -1;
  }
  // Like the rare block, it is emptied and kept. Season and episode numbers go to -1 rather than
  // 0, so an unset number differs from a season 0.
  if (CSeries* series = m_series.Get())
  {
    series->showTitle.clear();
    series->uniqueId.clear();
    series->premiered.Reset();
    series->firstAired.Reset();
    series->season = -1;
    series->episode = -1;
    series->specialSortSeason = -1;
    series->specialSortEpisode = -1;
    series->episodeBookmark = 0.0f;
    series->bookmarkId = -1;
    series->showId = -1;
    series->seasonId = -1;
  }
}

// One constant block for the whole process, made on first use. It can be returned by reference
// because it outlives the call, and being const it cannot pick up values from one record and show
// them in another.
const CVideoInfoTag::CRare& CVideoInfoTag::NoRare()
{
  static const CRare none;
  return none;
}

const CVideoInfoTag::CSeries& CVideoInfoTag::NoSeries()
{
  static const CSeries none;
  return none;
}

const CScraperUrl& CVideoInfoTag::NoPictureURL()
{
  static const CScraperUrl none;
  return none;
}

const CBookmark& CVideoInfoTag::NoResumePoint()
{
  // Typed RESUME like a bookmark made by EditResumePoint, so a reader sees the same type whether
  // or not the record has its own.
  static const CBookmark none = [] {
    CBookmark resume;
    resume.type = CBookmark::RESUME;
    return resume;
  }();
  return none;
}

// Empty text makes no block. If the block exists, empty text is written all the same, since it has
// to replace the older one.
void CVideoInfoTag::SetPictureXml(std::string xml)
{
  if (m_pictures.Get() != nullptr || !xml.empty())
    m_pictures.Make().m_xml = std::move(xml);
}

// The same rule as for the XML: only a title with text can be the reason for a new block.
void CVideoInfoTag::SetPictureTitle(std::string title)
{
  if (m_pictures.Get() != nullptr || !title.empty())
    m_pictures.Make().m_title = std::move(title);
}

// Gives write access and makes the bookmark if there is none. A new bookmark starts as STANDARD,
// hence the type set here; an existing one keeps the type it has. Call it only to write, as a mere
// look would leave a block behind.
CBookmark& CVideoInfoTag::EditResumePoint()
{
  if (m_resume.Get() == nullptr)
    m_resume.Make().type = CBookmark::RESUME;
  return *m_resume.Get();
}

void CVideoInfoTag::SetResumeTimes(double timeInSeconds, double totalTimeInSeconds)
{
  // Two zeros say nothing new to a record without a bookmark. With one they are written: 0 and 0
  // after 120 and 3600 make IsSet false again.
  if (m_resume.Get() == nullptr && timeInSeconds == 0.0 && totalTimeInSeconds == 0.0)
    return;
  CBookmark& resume = EditResumePoint();
  resume.timeInSeconds = timeInSeconds;
  resume.totalTimeInSeconds = totalTimeInSeconds;
  // Set again because a caller may have changed the type through EditResumePoint.
  resume.type = CBookmark::RESUME;
}

// Title, file and path decide alone: a record with just an id, or just m_strFileNameAndPath, still
// counts as empty.
bool CVideoInfoTag::IsEmpty() const
{
  return m_strTitle.empty() && GetFile().empty() && m_strPath.empty();
}

// A duration or language alone is not enough; at least one stream of some kind must be listed.
bool CVideoInfoTag::HasStreamDetails() const
{
  const CStreamDetails& streams = GetStreamDetails();
  return streams.GetVideoStreamCount() > 0 || streams.GetAudioStreamCount() > 0 ||
         streams.GetSubtitleStreamCount() > 0;
}

// Chooses between the duration found in the streams and the one in the record. The measured one
// wins when it is above 60 percent of the other: with m_duration 6000 the limit is 3600, so 3700
// is returned as it is while 3500 gives 6000. With m_duration 0 a measured length above 0 is
// taken.
int CVideoInfoTag::GetDuration() const
{
  const unsigned int measured = static_cast<unsigned int>(GetStreamDetails().GetVideoDuration());
  if (static_cast<double>(measured) > 0.6 * static_cast<double>(m_duration))
    return static_cast<int>(measured);
  return m_duration;
}

// The full file name goes before the path. The result refers to a member, so it holds only as long
// as the record lives and that member is not changed.
const std::string& CVideoInfoTag::GetEffectivePath() const
{
  return m_strFileNameAndPath.empty() ? m_strPath : m_strFileNameAndPath;
}

// Builds one line per cast member, in the order they are held.
std::string CVideoInfoTag::GetCast(bool includeRole) const
{
  std::string cast;
  for (const CastEntry& member : GetCastEntries())
  {
    // Without a role the line is the name alone, even if roles were asked for; otherwise the
    // joining word would hang at its end.
    if (includeRole && !member.role.empty())
    {
      const std::string as = GetServices<LocalizedStringServices>()->getLocalizedString(20347);
      cast += TextUtils::Format("%s %s %s\n", member.name.c_str(), as.c_str(), member.role.c_str());
    }
    else
      cast += member.name + "\n";
  }
  // Removes more than the last line break: members with empty names at the end leave only breaks,
  // so "Ann" followed by an empty name gives "Ann".
  while (!cast.empty() && cast.back() == '\n')
    cast.pop_back();
  return cast;
}

// The setters from here on share one pattern: argument by value, trimmed, moved into place. Code
// that writes a public member directly, as Archive does, skips the trimming.
void CVideoInfoTag::SetBasePath(std::string basePath)
{
  m_basePath = Trimmed(std::move(basePath));
}
void CVideoInfoTag::SetDirector(std::vector<std::string> director)
{
  m_director = Trimmed(std::move(director));
}
void CVideoInfoTag::SetWritingCredits(std::vector<std::string> writingCredits)
{
  m_writingCredits = Trimmed(std::move(writingCredits));
}
void CVideoInfoTag::SetGenre(std::vector<std::string> genre)
{
  m_genre = Trimmed(std::move(genre));
}
void CVideoInfoTag::SetCountry(std::vector<std::string> country)
{
  m_country = Trimmed(std::move(country));
}
void CVideoInfoTag::SetTagLine(std::string tagLine)
{
  m_strTagLine = Trimmed(std::move(tagLine));
}
void CVideoInfoTag::SetPlotOutline(std::string plotOutline)
{
  m_strPlotOutline = Trimmed(std::move(plotOutline));
}
void CVideoInfoTag::SetTrailer(std::string trailer)
{
  m_strTrailer = Trimmed(std::move(trailer));
}
void CVideoInfoTag::SetPlot(std::string plot)
{
  m_strPlot = Trimmed(std::move(plot));
}
void CVideoInfoTag::SetTitle(std::string title)
{
  m_strTitle = Trimmed(std::move(title));
}
void CVideoInfoTag::SetSortTitle(std::string sortTitle)
{
  m_strSortTitle = Trimmed(std::move(sortTitle));
}
void CVideoInfoTag::SetVotes(std::string votes)
{
  m_strVotes = Trimmed(std::move(votes));
}
// Goes through SetRare with a pointer to the member, so the setter need not know whether the block
// exists and an empty list does not make one.
void CVideoInfoTag::SetArtist(std::vector<std::string> artist)
{
  SetRare(&CRare::artist, Trimmed(std::move(artist)));
}
void CVideoInfoTag::SetSet(std::string set)
{
  m_strSet = Trimmed(std::move(set));
}
void CVideoInfoTag::SetSetOverview(std::string setOverview)
{
  SetRare(&CRare::setOverview, Trimmed(std::move(setOverview)));
}
void CVideoInfoTag::SetTags(std::vector<std::string> tags)
{
  SetRare(&CRare::tags, Trimmed(std::move(tags)));
}
// The file lives in the rare block, though IsEmpty and the sort by file name ask for it; both read
// it through GetFile.
void CVideoInfoTag::SetFile(std::string file)
{
  SetRare(&CRare::file, Trimmed(std::move(file)));
}
void CVideoInfoTag::SetPath(std::string path)
{
  m_strPath = Trimmed(std::move(path));
}
void CVideoInfoTag::SetIMDBNumber(std::string imdbNumber)
{
  m_strIMDBNumber = Trimmed(std::move(imdbNumber));
}
void CVideoInfoTag::SetMPAARating(std::string mpaaRating)
{
  m_strMPAARating = Trimmed(std::move(mpaaRating));
}
void CVideoInfoTag::SetFileNameAndPath(std::string fileNameAndPath)
{
  m_strFileNameAndPath = Trimmed(std::move(fileNameAndPath));
}
void CVideoInfoTag::SetOriginalTitle(std::string originalTitle)
{
  m_strOriginalTitle = Trimmed(std::move(originalTitle));
}
void CVideoInfoTag::SetEpisodeGuide(std::string episodeGuide)
{
  SetRare(&CRare::episodeGuide, Trimmed(std::move(episodeGuide)));
}
void CVideoInfoTag::SetStatus(std::string status)
{
  SetRare(&CRare::status, Trimmed(std::move(status)));
}
void CVideoInfoTag::SetProductionCode(std::string productionCode)
{
  SetRare(&CRare::productionCode, Trimmed(std::move(productionCode)));
}
// Kept in the series block, by the same scheme as the rare one. Archive uses the untrimmed variant
// to get back the text it stored.
void CVideoInfoTag::SetShowTitle(std::string showTitle)
{
  SetSeries(&CSeries::showTitle, Trimmed(std::move(showTitle)));
}
void CVideoInfoTag::SetStudio(std::vector<std::string> studio)
{
  m_studio = Trimmed(std::move(studio));
}
void CVideoInfoTag::SetAlbum(std::string album)
{
  SetRare(&CRare::album, Trimmed(std::move(album)));
}
void CVideoInfoTag::SetShowLink(std::vector<std::string> showLink)
{
  SetRare(&CRare::showLink, Trimmed(std::move(showLink)));
}
void CVideoInfoTag::SetUniqueId(std::string uniqueId)
{
  SetSeries(&CSeries::uniqueId, Trimmed(std::move(uniqueId)));
}

// Writes or reads the whole record, depending on the archive's direction. The stream carries no
// names, only values in order, so each change to the writing half needs its match at the same
// place in the reading half. Reading does not clear first: cast and named seasons are added to
// those already held, so a used record needs Reset before.
void CVideoInfoTag::Archive(CArchive& ar)
{
  if (ar.IsStoring())
  {
    ar << m_director << m_writingCredits << m_genre << m_country;
    ar << m_strTagLine << m_strPlotOutline << m_strPlot;
    // Of the pictures these two texts are stored; the title set by SetPictureTitle is not among
    // them.
    ar << GetPictureURL().m_spoof << GetPictureURL().m_xml << m_fanart.m_xml;
    ar << m_strTitle << m_strSortTitle << m_strVotes << m_studio << m_strTrailer;
    // The count goes first, since the reader has no other way to know where the cast ends.
    ar << static_cast<int>(GetCastEntries().size());
    for (const CastEntry& member : GetCastEntries())
      ar << member.name << member.role << member.order << member.thumb << member.thumbUrl.m_xml;
    ar << m_strSet << m_iSetId << GetSetOverview() << GetTags() << m_duration;
    ar << GetFile() << m_strPath << m_strIMDBNumber << m_strMPAARating << m_strFileNameAndPath;
    ar << m_strOriginalTitle << GetEpisodeGuide() << GetPremiered();
    ar << GetStatus() << GetProductionCode() << GetFirstAired() << GetShowTitle() << GetAlbum();
    ar << GetArtist() << m_playCount << m_lastPlayed << m_iTop250 << m_iYear << GetSeason();
    ar << GetEpisode() << GetUniqueId() << m_fRating << m_iUserRating << m_iDbId << m_iFileId;
    ar << GetSpecialSortSeason() << GetSpecialSortEpisode() << GetBookmarkId() << GetTrack();
    ar << GetStreamDetails() << GetShowLink();
    ar << static_cast<int>(GetNamedSeasons().size());
    for (const auto& [number, name] : GetNamedSeasons())
      ar << number << name;
    ar << GetEpisodeBookmark() << m_basePath << m_parentPathID;
    // Only the two times of the resume point are stored, not its player state, picture or part.
    // The show id directly after them fixes the order of reading below.
    ar << GetResumePoint().timeInSeconds << GetResumePoint().totalTimeInSeconds << GetShowId();
    ar << DateTimeText(m_dateAdded) << m_type.Text() << GetSeasonId();
    return;
  }

  // Shared by the three damage checks below.
  bool warned = false;
  ar >> m_director >> m_writingCredits >> m_genre >> m_country;
  ar >> m_strTagLine >> m_strPlotOutline >> m_strPlot;
  {
    // Through locals, as the block's members below: none read, none made.
    std::string spoof;
    std::string xml;
    ar >> spoof >> xml >> m_fanart.m_xml;
    // A block that exists is overwritten even with empty texts, or pictures of an earlier record
    // would stay.
    if (m_pictures.Get() != nullptr || !spoof.empty() || !xml.empty())
    {
      CScraperUrl& pictures = m_pictures.Make();
      pictures.m_spoof = std::move(spoof);
      pictures.m_xml = std::move(xml);
    }
  }
  ar >> m_strTitle >> m_strSortTitle >> m_strVotes >> m_studio >> m_strTrailer;
  int castCount = 0;
  ar >> castCount;
  // No reserve from the count: a damaged one would ask for gigabytes. Each
  // member is at least five counts long, so the loop ends with the bytes; a
  // count the bytes cannot hold is refused with what it read.
  std::vector<CastEntry> cast;
  // A count of 0 or below reads nothing.
  for (int i = 0; i < castCount && !ar.HasFailed(); ++i)
  {
    CastEntry member;
    std::string thumbXml;
    ar >> member.name >> member.role >> member.order >> member.thumb >> thumbXml;
    // Leaves before the member is parsed and added, so a half-read one never gets into the list.
    if (ar.HasFailed())
      break;
    member.thumbUrl.ParseString(thumbXml);
    cast.push_back(std::move(member));
  }
  if (ar.HasFailed())
    WarnDamaged(warned, "cast");
  else if (!cast.empty())
  {
    // Added behind the entries already there. The local list is not used again, so its strings are
    // moved, not copied.
    std::vector<CastEntry>& held = EditCastEntries();
    held.insert(held.end(), std::make_move_iterator(cast.begin()),
                std::make_move_iterator(cast.end()));
  }
  // The block's members go through locals, so a record without them makes
  // no block.
  const auto text = [&ar, this](std::string CRare::*member) {
    std::string value;
    ar >> value;
    SetRare(member, std::move(value));
  };
  const auto list = [&ar, this](std::vector<std::string> CRare::*member) {
    std::vector<std::string> value;
    ar >> value;
    SetRare(member, std::move(value));
  };
  ar >> m_strSet >> m_iSetId;
  // Each of these calls reads from the archive at once. Their order among the plain reads is part
  // of the format and must not be changed for looks.
  text(&CRare::setOverview);
  list(&CRare::tags);
  ar >> m_duration;
  text(&CRare::file);
  ar >> m_strPath >> m_strIMDBNumber >> m_strMPAARating >> m_strFileNameAndPath;
  ar >> m_strOriginalTitle;
  text(&CRare::episodeGuide);
  {
    CDateTime premiered;
    ar >> premiered;
    SetPremiered(premiered);
  }
  text(&CRare::status);
  text(&CRare::productionCode);
  {
    CDateTime firstAired;
    std::string showTitle;
    ar >> firstAired >> showTitle;
    SetFirstAired(firstAired);
    // Untrimmed, so that storing and reading give back the same text.
    SetShowTitleUntrimmed(std::move(showTitle));
  }
  text(&CRare::album);
  list(&CRare::artist);
  ar >> m_playCount >> m_lastPlayed >> m_iTop250 >> m_iYear;
  // Reads one number and passes it to a setter, which leaves the question of making a block to the
  // setter. The local starts at -1, the value Reset gives these numbers.
  const auto number = [&ar, this](void (CVideoInfoTag::*set)(int)) {
    int value = -1;
    ar >> value;
    (this->*set)(value);
  };
  number(&CVideoInfoTag::SetSeason);
  number(&CVideoInfoTag::SetEpisode);
  {
    std::string uniqueId;
    ar >> uniqueId;
    SetUniqueIdUntrimmed(std::move(uniqueId));
  }
  ar >> m_fRating >> m_iUserRating >> m_iDbId >> m_iFileId;
  number(&CVideoInfoTag::SetSpecialSortSeason);
  number(&CVideoInfoTag::SetSpecialSortEpisode);
  number(&CVideoInfoTag::SetBookmarkId);
  number(&CVideoInfoTag::SetTrack);
  // An existing block takes the details directly, which also replaces old ones. Otherwise they are
  // read into a local, and the block is made only if there is at least one stream. The read itself
  // must happen in both cases, or what follows would be read from the wrong place.
  if (CRare* rare = m_rare.Get())
    ar >> rare->streamDetails;
  else
  {
    CStreamDetails streams;
    ar >> streams;
    if (streams.GetVideoStreamCount() > 0 || streams.GetAudioStreamCount() > 0 ||
        streams.GetSubtitleStreamCount() > 0)
      EditStreamDetails() = streams;
  }
  list(&CRare::showLink);
  int seasonCount = 0;
  ar >> seasonCount;
  std::map<int, std::string> seasons;
  // Built like the cast loop: no trust in the count, and an end at the first failed read.
  for (int i = 0; i < seasonCount && !ar.HasFailed(); ++i)
  {
    int number = 0;
    std::string name;
    ar >> number >> name;
    // With emplace the first name wins: if season 2 comes twice, the second name is ignored.
    if (!ar.HasFailed())
      seasons.emplace(number, std::move(name));
  }
  // Seasons read before the failure are dropped as well. In the good case merge adds only numbers
  // the record does not have yet; a name already held stays.
  if (ar.HasFailed())
    WarnDamaged(warned, "named seasons");
  else if (!seasons.empty())
    EditNamedSeasons().merge(seasons);
  {
    float bookmark = 0.0f;
    ar >> bookmark >> m_basePath >> m_parentPathID;
    SetEpisodeBookmark(bookmark);
  }
  {
    double resumeTime = 0.0;
    double resumeTotal = 0.0;
    ar >> resumeTime >> resumeTotal;
    // Has to stand here, between reading the times and using them, because the show id is stored
    // right behind them.
    number(&CVideoInfoTag::SetShowId);
    // Two zeros make no bookmark but do overwrite one that exists. The comparison with 0.0 is
    // exact, as an unset time is written as exactly that.
    if (m_resume.Get() != nullptr || resumeTime != 0.0 || resumeTotal != 0.0)
    {
      CBookmark& resume = EditResumePoint();
      resume.timeInSeconds = resumeTime;
      resume.totalTimeInSeconds = resumeTotal;
    }
  }
  std::string dateAdded;
  ar >> dateAdded;
  // Cleared first, so the date from the text does not build on one the record held before.
  m_dateAdded.Reset();
  m_dateAdded.SetFromDBDateTime(dateAdded);
  {
    std::string type;
    ar >> type;
    m_type = type;
  }
  number(&CVideoInfoTag::SetSeasonId);
  // Catches a failure that began after the named seasons, or one not yet reported. Nothing is
  // undone: members read up to then stay, and since there is no return value the caller has to ask
  // the archive itself.
  if (ar.HasFailed())
    WarnDamaged(warned, "record");
}

// Writes the record under fixed names for use outside. Unset dates become empty text, while unset
// ids go out as -1. Base path, parent path id, named seasons, episode bookmark, picture URLs and
// fanart are not included.
void CVideoInfoTag::Serialize(CVariant& value) const
{
  value["director"] = m_director;
  value["writer"] = m_writingCredits;
  value["genre"] = m_genre;
  value["country"] = m_country;
  value["tagline"] = m_strTagLine;
  value["plotoutline"] = m_strPlotOutline;
  value["plot"] = m_strPlot;
  value["title"] = m_strTitle;
  value["votes"] = m_strVotes;
  value["studio"] = m_studio;
  value["trailer"] = m_strTrailer;
  // Made as an array before the loop, so a record without cast gives an empty array and not a
  // missing value.
  value["cast"] = CVariant(CVariant::VariantTypeArray);
  for (const CastEntry& member : GetCastEntries())
  {
    CVariant actor;
    actor["name"] = member.name;
    actor["role"] = member.role;
    actor["order"] = static_cast<int64_t>(member.order);
    // The key is left out when there is no picture, so a reader has to expect actors without it.
    if (!member.thumb.empty())
      actor["thumbnail"] = GetServices<VideoInfoTagServices>()->getWrappedImageUrl(member.thumb);
    value["cast"].push_back(std::move(actor));
  }
  value["set"] = m_strSet;
  value["setid"] = static_cast<int64_t>(m_iSetId);
  value["setoverview"] = GetSetOverview();
  value["tag"] = GetTags();
  // Uses the choice made by GetDuration, not m_duration itself. The step through unsigned int
  // keeps a negative value within 32 bits: -1 becomes 4294967295 instead of a 64-bit giant.
  value["runtime"] = static_cast<uint64_t>(static_cast<unsigned int>(GetDuration()));
  value["file"] = GetFile();
  value["path"] = m_strPath;
  value["imdbnumber"] = m_strIMDBNumber;
  value["mpaa"] = m_strMPAARating;
  value["filenameandpath"] = m_strFileNameAndPath;
  value["originaltitle"] = m_strOriginalTitle;
  value["sorttitle"] = m_strSortTitle;
  value["episodeguide"] = GetEpisodeGuide();
  value["premiered"] = ValidDate(GetPremiered());
  value["status"] = GetStatus();
  value["productioncode"] = GetProductionCode();
  value["firstaired"] = ValidDate(GetFirstAired());
  value["showtitle"] = GetShowTitle();
  value["album"] = GetAlbum();
  value["artist"] = GetArtist();
  value["playcount"] = static_cast<int64_t>(m_playCount);
  value["lastplayed"] = ValidDateTime(m_lastPlayed);
  value["top250"] = static_cast<int64_t>(m_iTop250);
  value["year"] = static_cast<int64_t>(m_iYear);
  value["season"] = static_cast<int64_t>(GetSeason());
  value["episode"] = static_cast<int64_t>(GetEpisode());
  // An object with one entry rather than plain text, present even when the id is empty.
  CVariant uniqueId(CVariant::VariantTypeObject);
  uniqueId["unknown"] = GetUniqueId();
  value["uniqueid"] = uniqueId;
  value["rating"] = static_cast<double>(m_fRating);
  value["userrating"] = static_cast<int64_t>(m_iUserRating);
  value["dbid"] = static_cast<int64_t>(m_iDbId);
  value["fileid"] = static_cast<int64_t>(m_iFileId);
  value["track"] = static_cast<int64_t>(GetTrack());
  value["showlink"] = GetShowLink();
  GetStreamDetails().Serialize(value["streamdetails"]);
  CVariant resume(CVariant::VariantTypeObject);
  const CBookmark& resumePoint = GetResumePoint();
  // The detour through float rounds the times to its precision: 5400.1 goes out as
  // 5400.10009765625. The resume point in the record keeps the full double.
  resume["position"] = static_cast<double>(static_cast<float>(resumePoint.timeInSeconds));
  resume["total"] = static_cast<double>(static_cast<float>(resumePoint.totalTimeInSeconds));
  value["resume"] = resume;
  value["tvshowid"] = static_cast<int64_t>(GetShowId());
  value["dateadded"] = ValidDateTime(m_dateAdded);
  value["type"] = m_type.Text();
  value["seasonid"] = static_cast<int64_t>(GetSeasonId());
  value["specialsortseason"] = static_cast<int64_t>(GetSpecialSortSeason());
  value["specialsortepisode"] = static_cast<int64_t>(GetSpecialSortEpisode());
}

// Puts one field of the record into the sort item, under the field as key. Numbers are stored as
// numbers and lists as lists. The caller asks field by field; values set earlier under other keys
// are not touched.
void CVideoInfoTag::ToSortable(SortItem& sortable, Field field) const
{
  switch (field)
  {
    case FieldMediaType:
      sortable[field] = m_type.Text();
      break;
    case FieldId:
      sortable[field] = static_cast<int64_t>(m_iDbId);
      break;
    case FieldGenre:
      sortable[field] = m_genre;
      break;
    case FieldAlbum:
      sortable[field] = GetAlbum();
      break;
    case FieldArtist:
      sortable[field] = GetArtist();
      break;
    case FieldTitle:
      // A label set from elsewhere (the item's own) beats an empty title.
      // An item without a music tag sorts by m_strTitle as it is
      // (CFileItem::ToTitleKey): keep the two alike.
      if (!m_strTitle.empty() || sortable.find(field) == sortable.end())
        sortable[field] = m_strTitle;
      break;
    case FieldSortTitle:
      // A season with a sort title sorts by a localized text made from its number, not by the
      // title itself. Without a sort title it takes the other branch and gets the empty text.
      if (m_type == "season" && !m_strSortTitle.empty())
      {
        const std::string format = GetServices<LocalizedStringServices>()->getLocalizedString(
            20358);
        sortable[field] = TextUtils::Format(format.c_str(), GetSeason());
      }
      else
        sortable[field] = m_strSortTitle;
      break;
    case FieldYear:
      sortable[field] = static_cast<int64_t>(m_iYear);
      break;
    case FieldTime:
      sortable[field] = static_cast<uint64_t>(static_cast<unsigned int>(GetDuration()));
      break;
    case FieldTrackNumber:
      sortable[field] = static_cast<int64_t>(GetTrack());
      break;
    case FieldFilename:
      sortable[field] = GetFile();
      break;
    case FieldPath:
      // The same care as with the title: an empty path does not replace one that is already there.
      if (!GetEffectivePath().empty() || sortable.find(field) == sortable.end())
        sortable[field] = GetEffectivePath();
      break;
    case FieldPlaycount:
      sortable[field] = static_cast<int64_t>(m_playCount);
      break;
    case FieldLastPlayed:
      // The database form starts with the year, so comparing as text gives the order in time. An
      // unset date is empty text and compares below the others.
      sortable[field] = ValidDateTime(m_lastPlayed);
      break;
    case FieldInProgress:
      // Both must be above 0: 600 of 3600 is in progress, 0 of 3600 is not, and a position without
      // a known total is not either.
      sortable[field] = GetResumePoint().totalTimeInSeconds > 0.0 &&
                        GetResumePoint().timeInSeconds > 0.0;
      break;
    case FieldRating:
      sortable[field] = static_cast<double>(m_fRating);
      break;
    case FieldDateAdded:
      sortable[field] = ValidDateTime(m_dateAdded);
      break;
    case FieldTvShowTitle:
      sortable[field] = GetShowTitle();
      break;
    case FieldPlot:
      sortable[field] = m_strPlot;
      break;
    case FieldPlotOutline:
      sortable[field] = m_strPlotOutline;
      break;
    case FieldTagline:
      sortable[field] = m_strTagLine;
      break;
    case FieldTvShowStatus:
      sortable[field] = GetStatus();
      break;
    case FieldVotes:
      sortable[field] = m_strVotes;
      break;
    case FieldDirector:
      sortable[field] = m_director;
      break;
    case FieldStudio:
      sortable[field] = m_studio;
      break;
    case FieldCountry:
      sortable[field] = m_country;
      break;
    case FieldMpaaRating:
      sortable[field] = m_strMPAARating;
      break;
    case FieldTop250:
      sortable[field] = static_cast<int64_t>(m_iTop250);
      break;
    case FieldSet:
      sortable[field] = m_strSet;
      break;
    // These three fields share one value, the episode number; no separate count of watched
    // episodes is used here.
    case FieldNumEpisodes:
    case FieldNumWatched:
    case FieldEpisodeNumber:
      sortable[field] = static_cast<int64_t>(GetEpisode());
      break;
    case FieldWriters:
      sortable[field] = m_writingCredits;
      break;
    case FieldAirDate:
      // The first air date goes before the premiere. With neither set the key is still written, as
      // empty text.
      if (GetFirstAired().IsValid())
        sortable[field] = GetFirstAired().GetAsDBDate();
      else
        sortable[field] = ValidDate(GetPremiered());
      break;
    case FieldSeason:
      sortable[field] = static_cast<int64_t>(GetSeason());
      break;
    case FieldSpecialSortEpisode:
      sortable[field] = static_cast<int64_t>(GetSpecialSortEpisode());
      break;
    case FieldSpecialSortSeason:
      sortable[field] = static_cast<int64_t>(GetSpecialSortSeason());
      break;
    case FieldTrailer:
      sortable[field] = m_strTrailer;
      break;
    case FieldVideoResolution:
      // The resolution is the height alone: a 1920 x 1080 picture sorts as 1080.
      sortable[field] = static_cast<int64_t>(GetStreamDetails().GetVideoHeight());
      break;
    case FieldVideoAspect:
      sortable[field] = static_cast<double>(GetStreamDetails().GetVideoAspect());
      break;
    case FieldVideoCodec:
      sortable[field] = GetStreamDetails().GetVideoCodec();
      break;
    case FieldAudioChannels:
      sortable[field] = static_cast<int64_t>(GetStreamDetails().GetAudioChannels());
      break;
    case FieldAudioCodec:
      sortable[field] = GetStreamDetails().GetAudioCodec();
      break;
    case FieldAudioLanguage:
      sortable[field] = GetStreamDetails().GetAudioLanguage();
      break;
    case FieldSubtitleLanguage:
      sortable[field] = GetStreamDetails().GetSubtitleLanguage();
      break;
    case FieldProductionCode:
      sortable[field] = GetProductionCode();
      break;
    case FieldTag:
      sortable[field] = GetTags();
      break;
    case FieldStereoMode:
      sortable[field] = GetStreamDetails().GetStereoMode();
      break;
    case FieldUserRating:
      sortable[field] = static_cast<int64_t>(m_iUserRating);
      break;
    // A field the record does not know adds no key, so the caller can tell it from an empty value.
    default:
      break;
  }
}
