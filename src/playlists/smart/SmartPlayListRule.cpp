#include "playlists/smart/SmartPlayListRule.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Database.h"
#include "items/DatabaseUtils.h"
#include "items/MediaTypes.h"
#include "playlists/smart/SmartPlayList.h"
#include "playlists/smart/SmartPlaylistServices.h"
#include "video/database/VideoDbNode.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace
{

enum Validator
{
  NoValidator,
  NaturalNumber,
  TimeValue,
  RatingValue,
};

using Kind = CDatabaseQueryRule::FIELD_KIND;
// The group names are the library listings' own.
using XFILE::VIDEODATABASEDIRECTORY::GroupByField;
using XFILE::VIDEODATABASEDIRECTORY::GroupByName;

struct FieldEntry
{
  const char* name;
  Field field;
  Kind kind;
  Validator validator;
  bool browseable;
  uint32_t label;
};

// Playlists naming playlists: each is followed once, and only so many.
constexpr size_t MaxPlaylistNesting = 16;

constexpr Kind Text = CDatabaseQueryRule::FIELD_KIND_TEXT;
constexpr Kind Number = CDatabaseQueryRule::FIELD_KIND_NUMBER;
constexpr Kind Date = CDatabaseQueryRule::FIELD_KIND_DATE;
constexpr Kind Playlist = CDatabaseQueryRule::FIELD_KIND_PLAYLIST;
constexpr Kind Seconds = CDatabaseQueryRule::FIELD_KIND_DURATION;
constexpr Kind Flag = CDatabaseQueryRule::FIELD_KIND_FLAG;
constexpr Kind TextList = CDatabaseQueryRule::FIELD_KIND_TEXT_LIST;

// Files carry these names; the first match wins.
const FieldEntry FieldRows[] = {
    {"none", FieldNone, Text, NoValidator, false, 231},
    {"filename", FieldFilename, Text, NoValidator, false, 561},
    {"path", FieldPath, Text, NoValidator, true, 573},
    {"album", FieldAlbum, Text, NoValidator, true, 558},
    {"albumartist", FieldAlbumArtist, Text, NoValidator, true, 566},
    {"artist", FieldArtist, Text, NoValidator, true, 557},
    {"tracknumber", FieldTrackNumber, Number, NaturalNumber, false, 554},
    {"comment", FieldComment, Text, NoValidator, false, 569},
    {"review", FieldReview, Text, NoValidator, false, 183},
    {"themes", FieldThemes, Text, NoValidator, false, 21895},
    {"moods", FieldMoods, Text, NoValidator, false, 175},
    {"styles", FieldStyles, Text, NoValidator, false, 176},
    {"type", FieldAlbumType, Text, NoValidator, false, 564},
    {"label", FieldMusicLabel, Text, NoValidator, false, 21899},
    {"title", FieldTitle, Text, NoValidator, true, 556},
    {"sorttitle", FieldSortTitle, Text, NoValidator, false, 171},
    {"year", FieldYear, Number, NaturalNumber, true, 562},
    {"time", FieldTime, Seconds, TimeValue, false, 180},
    {"playcount", FieldPlaycount, Number, NaturalNumber, false, 567},
    {"lastplayed", FieldLastPlayed, Date, NoValidator, false, 568},
    {"inprogress", FieldInProgress, Flag, NoValidator, false, 575},
    {"rating", FieldRating, Number, RatingValue, false, 563},
    {"votes", FieldVotes, Text, NaturalNumber, false, 205},
    {"top250", FieldTop250, Number, NoValidator, false, 13409},
    {"mpaarating", FieldMpaaRating, Text, NoValidator, false, 20074},
    {"dateadded", FieldDateAdded, Date, NoValidator, false, 570},
    {"genre", FieldGenre, Text, NoValidator, true, 515},
    {"plot", FieldPlot, Text, NoValidator, false, 207},
    {"plotoutline", FieldPlotOutline, Text, NoValidator, false, 203},
    {"tagline", FieldTagline, Text, NoValidator, false, 202},
    {"set", FieldSet, Text, NoValidator, true, 20457},
    {"director", FieldDirector, Text, NoValidator, true, 20339},
    {"actor", FieldActor, Text, NoValidator, true, 20337},
    {"writers", FieldWriters, Text, NoValidator, true, 20417},
    {"airdate", FieldAirDate, Date, NoValidator, false, 20416},
    {"hastrailer", FieldTrailer, Flag, NoValidator, false, 20423},
    {"studio", FieldStudio, Text, NoValidator, true, 572},
    {"country", FieldCountry, Text, NoValidator, true, 574},
    {"tvshow", FieldTvShowTitle, Text, NoValidator, true, 20364},
    {"status", FieldTvShowStatus, Text, NoValidator, false, 126},
    {"season", FieldSeason, Number, NaturalNumber, false, 20373},
    {"episode", FieldEpisodeNumber, Number, NaturalNumber, false, 20359},
    {"numepisodes", FieldNumEpisodes, Number, NaturalNumber, false, 20360},
    {"numwatched", FieldNumWatched, Number, NaturalNumber, false, 21457},
    {"videoresolution", FieldVideoResolution, Number, NoValidator, false, 21443},
    {"videocodec", FieldVideoCodec, TextList, NoValidator, false, 21445},
    {"videoaspect", FieldVideoAspect, Number, NoValidator, false, 21374},
    {"audiochannels", FieldAudioChannels, Number, NoValidator, false, 21444},
    {"audiocodec", FieldAudioCodec, TextList, NoValidator, false, 21446},
    {"audiolanguage", FieldAudioLanguage, TextList, NoValidator, false, 21447},
    {"subtitlelanguage", FieldSubtitleLanguage, TextList, NoValidator, false, 21448},
    {"random", FieldRandom, Text, NoValidator, false, 590},
    {"playlist", FieldPlaylist, Playlist, NoValidator, true, 559},
    {"virtualfolder", FieldVirtualFolder, Playlist, NoValidator, true, 614},
    {"tag", FieldTag, Text, NoValidator, true, 20459},
    {"instruments", FieldInstruments, Text, NoValidator, false, 21892},
    {"biography", FieldBiography, Text, NoValidator, false, 21887},
    {"born", FieldBorn, Text, NoValidator, false, 21893},
    {"bandformed", FieldBandFormed, Text, NoValidator, false, 21894},
    {"disbanded", FieldDisbanded, Text, NoValidator, false, 21896},
    {"died", FieldDied, Text, NoValidator, false, 21897},
};

constexpr uint32_t UnknownFieldLabel = 16018;

const FieldEntry* FindField(Field field)
{
  for (const FieldEntry& row : FieldRows)
  {
    if (row.field == field)
      return &row;
  }
  return nullptr;
}

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

bool IsNaturalNumber(const std::string& text)
{
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  const size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    ++i;
  if (i == digits)
    return false;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  return i == text.size();
}

bool IsValidTime(std::string text)
{
  TextUtils::Trim(text);
  if (TextUtils::EndsWith(text, " min"))
    return IsNaturalNumber(text.substr(0, text.size() - 4));
  const std::vector<std::string> parts = TextUtils::Split(text, ':');
  if (parts.size() > 3)
    return false;
  return std::all_of(parts.begin(), parts.end(), IsNaturalNumber);
}

bool IsValidRating(std::string text)
{
  TextUtils::Trim(text);
  if (text.empty())
    return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' && value >= 0.0 && value <= 10.0;
}

const char* ViewOf(const std::string& type)
{
  if (type == "songs")
    return "songview";
  if (type == "albums")
    return "albumview";
  if (type == "artists")
    return "artistview";
  if (type == "movies")
    return "movie_view";
  if (type == "tvshows")
    return "tvshow_view";
  if (type == "episodes")
    return "episode_view";
  if (type == "musicvideos")
    return "musicvideo_view";
  return "";
}

bool IsOneOf(Field field, std::initializer_list<Field> fields)
{
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

struct Link
{
  Field field;
  const char* link;
  const char* table;
};

const Link Links[] = {
    {FieldGenre, "genre", "genre"},
    {FieldDirector, "director", "actor"},
    {FieldActor, "actor", "actor"},
    {FieldWriters, "writer", "actor"},
    {FieldStudio, "studio", "studio"},
    {FieldCountry, "country", "country"},
    {FieldTag, "tag", "tag"},
    {FieldArtist, "actor", "actor"},
    {FieldAlbumArtist, "actor", "actor"},
};

const Link* FindLink(Field field)
{
  for (const Link& link : Links)
  {
    if (link.field == field)
      return &link;
  }
  return nullptr;
}

bool HasResolutionComparison(int op)
{
  return op == CDatabaseQueryRule::OPERATOR_EQUALS ||
         op == CDatabaseQueryRule::OPERATOR_DOES_NOT_EQUAL ||
         op == CDatabaseQueryRule::OPERATOR_GREATER_THAN ||
         op == CDatabaseQueryRule::OPERATOR_LESS_THAN;
}

} // namespace

// ---- Tables ----

Field CSmartPlaylistRule::FieldFromName(const std::string& name)
{
  for (const FieldEntry& row : FieldRows)
  {
    if (TextUtils::EqualsNoCase(name, row.name))
      return row.field;
  }
  return FieldNone;
}

std::string CSmartPlaylistRule::FieldToName(Field field)
{
  const FieldEntry* row = FindField(field);
  return row != nullptr ? row->name : "none";
}

int CSmartPlaylistRule::GetFieldType(Field field)
{
  const FieldEntry* row = FindField(field);
  return row != nullptr ? row->kind : FIELD_KIND_TEXT;
}

std::string CSmartPlaylistRule::GetLocalizedField(Field field)
{
  const FieldEntry* row = FindField(field);
  return Localized(row != nullptr ? row->label : UnknownFieldLabel);
}

bool CSmartPlaylistRule::IsFieldBrowseable(Field field)
{
  const FieldEntry* row = FindField(field);
  return row != nullptr && row->browseable;
}

std::vector<Field> CSmartPlaylistRule::GetFields(const std::string& type)
{
  std::vector<Field> fields;
  if (type == "songs")
    fields = {FieldGenre,     FieldAlbum,      FieldArtist,      FieldAlbumArtist, FieldTitle,
              FieldYear,      FieldTime,       FieldTrackNumber, FieldFilename,    FieldPath,
              FieldPlaycount, FieldLastPlayed, FieldRating,      FieldComment,     FieldMoods};
  else if (type == "albums")
    fields = {FieldGenre,      FieldAlbum,  FieldArtist,   FieldAlbumArtist, FieldYear,
              FieldReview,     FieldThemes, FieldMoods,    FieldStyles,      FieldAlbumType,
              FieldMusicLabel, FieldRating, FieldPlaycount};
  else if (type == "artists")
    fields = {FieldArtist,    FieldGenre, FieldMoods,      FieldStyles,    FieldInstruments,
              FieldBiography, FieldBorn,  FieldBandFormed, FieldDisbanded, FieldDied};
  else if (type == "tvshows")
    fields = {FieldTitle,      FieldPlot,       FieldTvShowStatus, FieldVotes,  FieldRating,
              FieldYear,       FieldGenre,      FieldDirector,     FieldActor,  FieldNumEpisodes,
              FieldNumWatched, FieldPlaycount,  FieldPath,         FieldStudio, FieldMpaaRating,
              FieldDateAdded,  FieldLastPlayed, FieldInProgress,   FieldTag};
  else if (type == "episodes")
    fields = {FieldTitle,
              FieldTvShowTitle,
              FieldPlot,
              FieldVotes,
              FieldRating,
              FieldTime,
              FieldWriters,
              FieldAirDate,
              FieldPlaycount,
              FieldLastPlayed,
              FieldInProgress,
              FieldGenre,
              FieldYear,
              FieldDirector,
              FieldActor,
              FieldEpisodeNumber,
              FieldSeason,
              FieldFilename,
              FieldPath,
              FieldStudio,
              FieldMpaaRating,
              FieldDateAdded,
              FieldTag,
              FieldVideoResolution,
              FieldAudioChannels,
              FieldVideoCodec,
              FieldAudioCodec,
              FieldAudioLanguage,
              FieldSubtitleLanguage,
              FieldVideoAspect};
  else if (type == "movies")
    fields = {FieldTitle,
              FieldPlot,
              FieldPlotOutline,
              FieldTagline,
              FieldVotes,
              FieldRating,
              FieldTime,
              FieldWriters,
              FieldPlaycount,
              FieldLastPlayed,
              FieldInProgress,
              FieldGenre,
              FieldCountry,
              FieldYear,
              FieldDirector,
              FieldActor,
              FieldMpaaRating,
              FieldTop250,
              FieldStudio,
              FieldTrailer,
              FieldFilename,
              FieldPath,
              FieldSet,
              FieldTag,
              FieldDateAdded,
              FieldVideoResolution,
              FieldAudioChannels,
              FieldVideoCodec,
              FieldAudioCodec,
              FieldAudioLanguage,
              FieldSubtitleLanguage,
              FieldVideoAspect};
  else if (type == "musicvideos")
    fields = {FieldTitle,
              FieldGenre,
              FieldAlbum,
              FieldYear,
              FieldArtist,
              FieldFilename,
              FieldPath,
              FieldPlaycount,
              FieldLastPlayed,
              FieldTime,
              FieldDirector,
              FieldStudio,
              FieldPlot,
              FieldTag,
              FieldDateAdded,
              FieldVideoResolution,
              FieldAudioChannels,
              FieldVideoCodec,
              FieldAudioCodec,
              FieldAudioLanguage,
              FieldSubtitleLanguage,
              FieldVideoAspect};
  else if (type == "mixed")
    fields = {FieldGenre,    FieldAlbum, FieldArtist,    FieldAlbumArtist,
              FieldTitle,    FieldYear,  FieldTime,      FieldTrackNumber,
              FieldFilename, FieldPath,  FieldPlaycount, FieldLastPlayed};
  fields.push_back(FieldPlaylist);
  fields.push_back(FieldVirtualFolder);
  return fields;
}

std::vector<SortBy> CSmartPlaylistRule::GetOrders(const std::string& type)
{
  std::vector<const char*> names;
  if (type == "songs")
    names = {"genre", "album", "artist", "title",     "year",       "time",
             "track", "file",  "path",   "playcount", "lastplayed", "rating"};
  else if (type == "albums")
    names = {"genre", "album", "artist", "year", "albumtype", "rating", "playcount"};
  else if (type == "artists")
    names = {"artist"};
  else if (type == "tvshows")
    names = {"sorttitle", "tvshowstatus",  "votes",           "rating", "year",
             "genre",     "totalepisodes", "watchedepisodes", "path",   "studio",
             "mpaa",      "dateadded",     "lastplayed"};
  else if (type == "episodes")
    names = {"title",     "tvshowtitle", "votes",  "rating",  "time",
             "playcount", "lastplayed",  "year",   "episode", "season",
             "file",      "path",        "studio", "mpaa",    "dateadded"};
  else if (type == "movies")
    names = {"sorttitle",  "votes",  "rating",  "time", "playcount",
             "lastplayed", "genre",  "country", "year", "mpaa",
             "top250",     "studio", "file",    "path", "dateadded"};
  else if (type == "musicvideos")
    names = {"title", "genre",     "album",      "year", "artist", "file",
             "path",  "playcount", "lastplayed", "time", "studio", "dateadded"};

  std::vector<SortBy> orders{SortByNone};
  for (const char* name : names)
    orders.push_back(TranslateOrder(name));
  orders.push_back(TranslateOrder("random"));
  return orders;
}

std::vector<Field> CSmartPlaylistRule::GetGroups(const std::string& type)
{
  std::vector<Field> groups{FieldUnknown};
  if (type == "artists")
    groups.push_back(FieldGenre);
  else if (type == "albums")
    groups.push_back(FieldYear);
  else if (type == "movies")
    groups.insert(groups.end(), {FieldNone, FieldSet, FieldGenre, FieldYear, FieldActor,
                                 FieldDirector, FieldWriters, FieldStudio, FieldCountry, FieldTag});
  else if (type == "tvshows")
    groups.insert(groups.end(),
                  {FieldGenre, FieldYear, FieldActor, FieldDirector, FieldStudio, FieldTag});
  else if (type == "musicvideos")
    groups.insert(groups.end(), {FieldArtist, FieldAlbum, FieldGenre, FieldYear, FieldDirector,
                                 FieldStudio, FieldTag});
  return groups;
}

SortBy CSmartPlaylistRule::TranslateOrder(const std::string& order)
{
  return SortUtils::SortMethodFromString(order);
}

std::string CSmartPlaylistRule::TranslateOrder(SortBy order)
{
  return SortUtils::SortMethodToString(order);
}

Field CSmartPlaylistRule::TranslateGroup(const std::string& group)
{
  return static_cast<Field>(GroupByName(group).field);
}

std::string CSmartPlaylistRule::TranslateGroup(Field group)
{
  return GroupByField(group).name;
}

std::string CSmartPlaylistRule::GetLocalizedGroup(Field group)
{
  return Localized(GroupByField(group).label);
}

bool CSmartPlaylistRule::CanGroupMix(Field group)
{
  return GroupByField(group).canMix;
}

bool CSmartPlaylistRule::Validate(const std::string& input, const CSmartPlaylistRule& rule)
{
  const FieldEntry* row = FindField(static_cast<Field>(rule.m_field));
  if (row == nullptr || row->validator == NoValidator)
    return true;
  for (const std::string& part : TextUtils::Split(input, " / "))
  {
    bool valid = false;
    switch (row->validator)
    {
      case NaturalNumber:
        valid = IsNaturalNumber(part);
        break;
      case TimeValue:
        valid = IsValidTime(part);
        break;
      case RatingValue:
        valid = IsValidRating(part);
        break;
      case NoValidator:
        valid = true;
        break;
    }
    if (!valid)
      return false;
  }
  return true;
}

std::string CSmartPlaylistRule::GetLocalizedRule() const
{
  return TextUtils::Format("%s %s %s", GetLocalizedField(static_cast<Field>(m_field)).c_str(),
                           OperatorLabel(m_operator).c_str(), ValuesText().c_str());
}

// ---- SQL ----

std::string CSmartPlaylistRule::ColumnFor(int field, const std::string& type) const
{
  if (field < FieldUnknown || field > FieldMax)
    return std::string();
  return DatabaseUtils::GetField(static_cast<Field>(field), MediaTypes::ToMediaType(type));
}

int CSmartPlaylistRule::OperatorFor(const std::string& type) const
{
  if ((type == "tvshows" || type == "episodes") && m_field == FieldYear)
  {
    // A show's or episode's year is matched inside its date text.
    if (m_operator == OPERATOR_EQUALS)
      return OPERATOR_CONTAINS;
    if (m_operator == OPERATOR_DOES_NOT_EQUAL)
      return OPERATOR_DOES_NOT_CONTAIN;
  }
  return m_operator;
}

std::string CSmartPlaylistRule::BuildWhere(CDatabase& db, const std::string& type) const
{
  if (m_field == FieldNone)
    return std::string();
  // Without a width comparison the condition would end in "iVideoWidth ",
  // which breaks the whole statement.
  if (m_field == FieldVideoResolution && !HasResolutionComparison(m_operator))
    return std::string();
  // Durations are written as times ("3:20"), which are no numbers to SQL.
  if (m_field == FieldTime && m_operator == OPERATOR_BETWEEN)
  {
    if (m_values.size() != 2)
      return std::string();
    return db.PrepareSQL("CAST(%s as INTEGER) BETWEEN %i AND %i", ColumnFor(m_field, type).c_str(),
                         TextUtils::TimeStringToSeconds(m_values[0]),
                         TextUtils::TimeStringToSeconds(m_values[1]));
  }
  return CDatabaseQueryRule::BuildWhere(db, type);
}

std::string CSmartPlaylistRule::FormatValue(const std::string& operatorFormat,
                                            const std::string& value, CDatabase& db,
                                            const std::string& type) const
{
  if (m_field == FieldTime)
  {
    const long seconds = TextUtils::TimeStringToSeconds(value);
    return db.PrepareSQL(operatorFormat.c_str(), std::to_string(seconds).c_str());
  }
  return CDatabaseQueryRule::FormatValue(operatorFormat, value, db, type);
}

std::string CSmartPlaylistRule::FormatLinkQuery(const char* link, const char* table,
                                                const char* mediaType, const std::string& mediaId,
                                                const std::string& parameter)
{
  return TextUtils::Format(
      " EXISTS (SELECT 1 FROM %s_link         JOIN %s ON %s.%s_id=%s_link.%s_id "
      "        WHERE %s_link.media_id=%s AND %s.name %s AND %s_link.media_type "
      "= '%s')",
      link, table, table, table, link, table, link, mediaId.c_str(), table, parameter.c_str(), link,
      mediaType);
}

std::string CSmartPlaylistRule::GetVideoResolutionQuery(const std::string& value, int op)
{
  const int width = std::atoi(value.c_str());
  int low = 0;
  int high = 720;
  if (width >= 1080)
  {
    low = 1281;
    high = 2147483647;
  }
  else if (width >= 720)
  {
    low = 961;
    high = 1280;
  }
  else if (width >= 540)
  {
    low = 721;
    high = 960;
  }

  std::string comparison;
  switch (op)
  {
    case OPERATOR_EQUALS:
      comparison = TextUtils::Format(">= %i AND iVideoWidth <= %i", low, high);
      break;
    case OPERATOR_DOES_NOT_EQUAL:
      comparison = TextUtils::Format("< %i OR iVideoWidth > %i", low, high);
      break;
    case OPERATOR_GREATER_THAN:
      comparison = TextUtils::Format("> %i", high);
      break;
    case OPERATOR_LESS_THAN:
      comparison = TextUtils::Format("< %i", low);
      break;
    default:
      return std::string();
  }
  return " IN (SELECT DISTINCT idFile FROM streamdetails WHERE iVideoWidth " + comparison + ")";
}

std::string CSmartPlaylistRule::BooleanCondition(const std::string& negation,
                                                 const std::string& type) const
{
  const std::string column = ColumnFor(m_field, type);
  if (type == "movies" && m_field == FieldInProgress)
    return "movie_view.idFile " + negation +
           " IN (SELECT DISTINCT idFile FROM bookmark WHERE type = 1)";
  if (type == "movies" && m_field == FieldTrailer)
    return negation + " " + column + "!= ''";
  if (type == "episodes" && m_field == FieldInProgress)
    return "episode_view.idFile " + negation +
           " IN (SELECT DISTINCT idFile FROM bookmark WHERE type = 1)";
  if (type == "tvshows" && m_field == FieldInProgress)
    return negation +
           " ((tvshow_view.watchedcount > 0 AND tvshow_view.watchedcount < "
           "tvshow_view.totalCount) OR (tvshow_view.watchedcount = 0 AND EXISTS (SELECT 1 FROM "
           "episode_view WHERE episode_view.idShow = " +
           ColumnFor(::FieldId, type) + " AND episode_view.resumeTimeInSeconds > 0)))";
  return std::string();
}

std::string CSmartPlaylistRule::BaseCondition(const std::string& negation,
                                              const std::string& parameter,
                                              const std::string& value,
                                              const std::string& type) const
{
  const std::string condition = ColumnCondition(negation, parameter, value, type);
  // No column for the type: the rule selects everything.
  if (condition == negation + parameter)
    return "1";
  return condition;
}

std::string CSmartPlaylistRule::BuildCondition(const std::string& negation,
                                               const std::string& operatorFormat,
                                               const std::string& value, CDatabase& db,
                                               const std::string& type) const
{
  const std::string parameter = FormatValue(operatorFormat, value, db, type);
  const std::string& p = parameter;
  const std::string& n = negation;
  const Field field = static_cast<Field>(m_field);
  const std::string id = ColumnFor(::FieldId, type);
  const std::string column = ColumnFor(m_field, type);
  const std::string view = ViewOf(type);
  const bool beforeLike = m_operator == OPERATOR_LESS_THAN || m_operator == OPERATOR_BEFORE ||
                          m_operator == OPERATOR_NOT_IN_THE_LAST;

  std::string query;
  if (type == "songs")
  {
    if (field == FieldGenre)
      query = n + " EXISTS (SELECT 1 FROM song_genre, genre WHERE song_genre.idSong = " + id +
              " AND song_genre.idGenre = genre.idGenre AND genre.strGenre" + p + ")";
    else if (field == FieldArtist)
      query = n + " EXISTS (SELECT 1 FROM song_artist, artist WHERE song_artist.idSong = " + id +
              " AND song_artist.idArtist = artist.idArtist AND artist.strArtist" + p + ")";
    else if (field == FieldAlbumArtist)
      query = n +
              " EXISTS (SELECT 1 FROM album_artist, artist WHERE album_artist.idAlbum = " + view +
              ".idAlbum AND album_artist.idArtist = artist.idArtist AND artist.strArtist" + p + ")";
    else if (field == FieldLastPlayed && beforeLike)
      query = column + " is NULL or " + column + p;
  }
  else if (type == "albums")
  {
    if (field == FieldGenre)
      query = n + " EXISTS (SELECT 1 FROM song, song_genre, genre WHERE song.idAlbum = " + id +
              " AND song.idSong = song_genre.idSong AND song_genre.idGenre = genre.idGenre AND "
              "genre.strGenre" +
              p + ")";
    else if (field == FieldArtist)
      query = n + " EXISTS (SELECT 1 FROM song, song_artist, artist WHERE song.idAlbum = " + id +
              " AND song.idSong = song_artist.idSong AND song_artist.idArtist = artist.idArtist "
              "AND artist.strArtist" +
              p + ")";
    else if (field == FieldAlbumArtist)
      query = n + " EXISTS (SELECT 1 FROM album_artist, artist WHERE album_artist.idAlbum = " + id +
              " AND album_artist.idArtist = artist.idArtist AND artist.strArtist" + p + ")";
  }
  else if (type == "artists")
  {
    if (field == FieldGenre)
      query = n +
              " (EXISTS (SELECT DISTINCT song_artist.idArtist FROM song_artist, song_genre, genre "
              "WHERE song_artist.idArtist = " +
              id +
              " AND song_artist.idSong = song_genre.idSong AND song_genre.idGenre = "
              "genre.idGenre AND genre.strGenre" +
              p +
              ") OR EXISTS (SELECT DISTINCT album_artist.idArtist FROM album_artist, "
              "album_genre, genre WHERE album_artist.idArtist = " +
              id +
              " AND album_artist.idAlbum = album_genre.idAlbum AND album_genre.idGenre = "
              "genre.idGenre AND genre.strGenre" +
              p + "))";
  }
  else if (type == "movies")
  {
    if (IsOneOf(field, {FieldGenre, FieldDirector, FieldActor, FieldWriters, FieldStudio,
                        FieldCountry, FieldTag}))
    {
      const Link* link = FindLink(field);
      query = n + FormatLinkQuery(link->link, link->table, MediaTypeMovie, id, p);
    }
  }
  else if (type == "musicvideos")
  {
    if (IsOneOf(field,
                {FieldGenre, FieldArtist, FieldAlbumArtist, FieldDirector, FieldStudio, FieldTag}))
    {
      const Link* link = FindLink(field);
      query = n + FormatLinkQuery(link->link, link->table, MediaTypeMusicVideo, id, p);
    }
  }
  else if (type == "tvshows")
  {
    if (IsOneOf(field, {FieldGenre, FieldDirector, FieldActor, FieldStudio, FieldTag}))
    {
      const Link* link = FindLink(field);
      query = n + FormatLinkQuery(link->link, link->table, MediaTypeTvShow, id, p);
    }
    else if (field == FieldMpaaRating)
      query = n + " (" + column + p + ")";
    else if (field == FieldPlaycount)
      query = "CASE WHEN COALESCE(" + ColumnFor(FieldNumEpisodes, type) + " - " +
              ColumnFor(FieldNumWatched, type) + ", 0) > 0 THEN 0 ELSE 1 END " + p;
  }
  else if (type == "episodes")
  {
    if (IsOneOf(field, {FieldGenre, FieldStudio, FieldTag}))
    {
      const Link* link = FindLink(field);
      query = n + FormatLinkQuery(link->link, link->table, MediaTypeTvShow, view + ".idShow", p);
    }
    else if (IsOneOf(field, {FieldDirector, FieldActor, FieldWriters}))
    {
      const Link* link = FindLink(field);
      query = n + FormatLinkQuery(link->link, link->table, MediaTypeEpisode, id, p);
    }
    else if (field == FieldMpaaRating)
      query = n + " (" + column + p + ")";
  }
  if ((type == "movies" || type == "musicvideos" || type == "tvshows" || type == "episodes") &&
      (field == FieldLastPlayed || field == FieldDateAdded) && beforeLike)
    query = column + " IS NULL OR " + column + p;

  const char* streamColumn = nullptr;
  switch (field)
  {
    case FieldVideoResolution:
      query = view + ".idFile" + n + GetVideoResolutionQuery(value, m_operator);
      break;
    case FieldVideoAspect:
      streamColumn = "fVideoAspect";
      break;
    case FieldVideoCodec:
      streamColumn = "strVideoCodec";
      break;
    case FieldAudioChannels:
      streamColumn = "iAudioChannels";
      break;
    case FieldAudioCodec:
      streamColumn = "strAudioCodec";
      break;
    case FieldAudioLanguage:
      streamColumn = "strAudioLanguage";
      break;
    case FieldSubtitleLanguage:
      streamColumn = "strSubtitleLanguage";
      break;
    default:
      break;
  }
  if (streamColumn != nullptr)
    query = n + " EXISTS (SELECT 1 FROM streamdetails WHERE streamdetails.idFile = " + view +
            ".idFile AND " + streamColumn + " " + p + ")";

  if (field == FieldPlaycount && type != "songs" && type != "albums" && type != "tvshows")
  {
    // An item never played has no play count.
    if ((m_operator == OPERATOR_EQUALS && value == "0") ||
        (m_operator == OPERATOR_DOES_NOT_EQUAL && value != "0") || m_operator == OPERATOR_LESS_THAN)
      query = column + " IS NULL OR " + column + p;
  }

  if (query.empty())
    query = BaseCondition(n, p, value, type);
  return query;
}

// ---- Combinations ----

void CSmartPlaylistRuleCombination::AddRule(const CSmartPlaylistRule& rule)
{
  m_rules.push_back(std::make_shared<CSmartPlaylistRule>(rule));
}

std::string
CSmartPlaylistRuleCombination::GetWhereClause(CDatabase& db, const std::string& type,
                                              std::set<std::string>& referencedPlaylists) const
{
  const std::string joiner = m_type == COMBINE_AND ? " AND " : " OR ";
  // What an empty part stands for: nothing that changes the result.
  const std::string neutral = m_type == COMBINE_AND ? "'1'" : "'0'";

  std::string where;
  bool first = true;
  for (const auto& child : m_combinations)
  {
    if (!first)
      where += joiner;
    first = false;
    const auto* combination = dynamic_cast<const CSmartPlaylistRuleCombination*>(child.get());
    std::string condition = combination != nullptr
                                ? combination->GetWhereClause(db, type, referencedPlaylists)
                                : child->BuildWhere(db, type);
    // "()" would make the whole statement fail.
    if (condition.empty())
      condition = neutral;
    where += "(" + condition + ")";
  }

  for (const auto& rule : m_rules)
  {
    if (rule->m_field == FieldVirtualFolder)
      continue;
    if (!where.empty())
      where += joiner;

    std::string condition;
    if (rule->m_field == FieldPlaylist)
    {
      const std::string file = rule->m_values.empty()
                                   ? std::string()
                                   : GetServices<SmartPlaylistServices>()->getPlaylistByName(
                                         rule->m_values[0], type);
      CSmartPlaylist playlist;
      bool refused = false;
      if (!file.empty() && referencedPlaylists.size() >= MaxPlaylistNesting)
      {
        CLog::Log(LOGWARNING,
                  "A smart playlist query draws on more than %zu playlists, not following %s",
                  MaxPlaylistNesting, file.c_str());
        refused = true;
      }
      else if (!file.empty() && !referencedPlaylists.insert(file).second)
      {
        CLog::Log(LOGWARNING, "Smart playlist %s is already part of this query (a cycle), ignored",
                  file.c_str());
        refused = true;
      }
      if (!refused && !file.empty() && playlist.Load(file))
      {
        const std::string playlistType = playlist.GetType();
        if (playlistType == type || playlistType.empty() ||
            (playlistType == "mixed" && (type == "songs" || type == "musicvideos")))
        {
          playlist.SetType(type);
          condition = playlist.GetWhereClause(db, referencedPlaylists);
          if (!condition.empty() && rule->m_operator == CDatabaseQueryRule::OPERATOR_DOES_NOT_EQUAL)
            condition = "NOT (" + condition + ")";
        }
      }
    }
    else
    {
      condition = rule->BuildWhere(db, type);
    }
    if (condition.empty())
      condition = neutral;
    where += "(" + condition + ")";
  }
  return where;
}

void CSmartPlaylistRuleCombination::GetVirtualFolders(const std::string& type,
                                                      std::vector<std::string>& folders) const
{
  std::set<std::string> visited;
  GetVirtualFolders(type, folders, visited);
}

void CSmartPlaylistRuleCombination::GetVirtualFolders(const std::string& type,
                                                      std::vector<std::string>& folders,
                                                      std::set<std::string>& visited) const
{
  for (const auto& child : m_combinations)
  {
    if (const auto* combination = dynamic_cast<const CSmartPlaylistRuleCombination*>(child.get()))
      combination->GetVirtualFolders(type, folders, visited);
  }
  for (const auto& rule : m_rules)
  {
    if ((rule->m_field != FieldVirtualFolder && rule->m_field != FieldPlaylist) ||
        rule->m_operator != CDatabaseQueryRule::OPERATOR_EQUALS || rule->m_values.empty())
      continue;
    const std::string file = GetServices<SmartPlaylistServices>()->getPlaylistByName(
        rule->m_values[0], type);
    if (file.empty())
      continue;
    if (rule->m_field == FieldVirtualFolder)
    {
      folders.push_back(file);
      continue;
    }
    // Playlists that name each other are walked once.
    if (!visited.insert(file).second)
      continue;
    CSmartPlaylist playlist;
    if (playlist.Load(file) && CSmartPlaylist::CheckTypeCompatibility(type, playlist.GetType()))
      playlist.GetRuleCombination().GetVirtualFolders(playlist.GetType(), folders, visited);
  }
}
