/*
 * Sorts item lists by making one text per item and comparing these texts in natural order. A
 * method table gives each sort method the function that makes the text and the fields it needs;
 * KeyOf turns an item into a key, CodesOf gives keys numeric codes where it can, and
 * SortedPointers or, for a page, a partial sort puts them in order. Sort then moves the items and
 * stores their texts, while the Order functions return positions and texts. A CSortTokens object
 * on the stack of a sorting call keeps the article tokens for its thread. Further tables turn view
 * ids and names into methods, and methods into names and labels.
 */
#include "items/SortUtils.h"

#include "core/CharsetConverter.h"
#include "core/NaturalOrder.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "items/SortUtilsServices.h"
#include "paths/URL.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <sys/random.h>

namespace
{

const CVariant& Value(const SortItem& item, Field field)
{
  // One shared null stands in for a missing field, so a reference can be returned in both cases
  // and nothing is copied. A reference to a present field lives only as long as its entry in the
  // item.
  static const CVariant null;
  const auto it = item.find(field);
  return it != item.end() ? it->second : null;
}

std::string Text(const SortItem& item, Field field)
{
  return Value(item, field).asString();
}

int Int(const SortItem& item, Field field)
{
  // Values outside the range of int do not survive this cast; sizes and offsets are read through
  // Int64 instead.
  return static_cast<int>(Value(item, field).asInteger());
}

long long Int64(const SortItem& item, Field field)
{
  return static_cast<long long>(Value(item, field).asInteger());
}

bool IsNull(const SortItem& item, Field field)
{
  return Value(item, field).isNull();
}

// The bytes of the first token that starts the label (any case) and is
// shorter than it; 0 when none does.
size_t ArticleLength(const std::string& label, const std::set<std::string>& tokens)
{
  // tolower is defined for unsigned char values only, and the bytes of non-ASCII UTF-8 text can be
  // negative as char.
  const auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  // Tokens match as they stand, with no check for a word boundary: the token "the " takes 4 bytes
  // from "The Wall" and none from "Theory". The set's order decides which of several matching
  // tokens counts, not their length.
  for (const std::string& token : tokens)
  {
    // A label that is no longer than the token keeps its text, so removal never leaves it empty.
    // The test also keeps std::equal, which is bounded by the token alone, from reading past the
    // label.
    if (token.size() >= label.size())
      continue;
    if (std::equal(token.begin(), token.end(), label.begin(),
                   [&lower](char a, char b) { return lower(a) == lower(b); }))
      return token.size();
  }
  return 0;
}

// While a sort runs on this thread, the language's sort tokens, asked for
// once on first use rather than once an item.
class CSortTokens
{
public:
  // Objects of this class nest: each one puts itself in front and the destructor brings back the
  // one before. They have to be scoped locals, destroyed in reverse order on the thread that made
  // them.
  CSortTokens() : m_previous(s_current) { s_current = this; }
  ~CSortTokens() { s_current = m_previous; }
  CSortTokens(const CSortTokens&) = delete;
  CSortTokens& operator=(const CSortTokens&) = delete;

  static std::string RemoveArticles(const std::string& text)
  {
    // Outside a sort there is nowhere to keep the tokens, so they are asked for on each call.
    if (s_current == nullptr)
      return SortUtils::RemoveArticles(text);
    if (!s_current->m_asked)
    {
      s_current->m_tokens = ::GetServices<SortUtilsServices>()->getSortTokens();
      s_current->m_asked = true;
    }
    return SortUtils::RemoveArticles(text, s_current->m_tokens);
  }

  // What RemoveArticles would drop from the front of the text.
  static size_t ArticleLength(const std::string& text)
  {
    if (s_current == nullptr)
      return ::ArticleLength(text, ::GetServices<SortUtilsServices>()->getSortTokens());
    if (!s_current->m_asked)
    {
      s_current->m_tokens = ::GetServices<SortUtilsServices>()->getSortTokens();
      s_current->m_asked = true;
    }
    return ::ArticleLength(text, s_current->m_tokens);
  }

private:
  // One per thread, so sorts running at the same time on different threads do not see each other's
  // tokens and need no lock.
  static thread_local CSortTokens* s_current;
  // The object that was current on this thread before this one, null for the outermost.
  CSortTokens* m_previous;
  std::set<std::string> m_tokens;
  // Kept apart from the set because a language may have no tokens; testing for an empty set would
  // ask again for each item.
  bool m_asked = false;
};

thread_local CSortTokens* CSortTokens::s_current = nullptr;

std::string Articled(SortAttribute attributes, const std::string& text)
{
  if (attributes & SortAttributeIgnoreArticle)
    return CSortTokens::RemoveArticles(text);
  return text;
}

using SortPreparator = std::function<std::string(SortAttribute, const SortItem&)>;

std::string ByLabel(SortAttribute attributes, const SortItem& item)
{
  return Articled(attributes, Text(item, FieldLabel));
}

// "<value text> <label text>" for the many methods that break ties by label.
SortPreparator TextThenLabel(Field field)
{
  // A codec text "h264" and the label "Film" give "h264 Film". The article leaves only the label
  // part, and only when the attributes ask for it.
  return [field](SortAttribute attributes, const SortItem& item) {
    return Text(item, field) + " " + ByLabel(attributes, item);
  };
}

SortPreparator IntThenLabel(Field field)
{
  // The number is written without padding, as natural order compares digit runs by value: "9 Film"
  // comes before "10 Film".
  return [field](SortAttribute attributes, const SortItem& item) {
    return TextUtils::Format("%d %s", Int(item, field), ByLabel(attributes, item).c_str());
  };
}

SortPreparator PlainText(Field field)
{
  return [field](SortAttribute, const SortItem& item) { return Text(item, field); };
}

SortPreparator PlainInt(Field field)
{
  return [field](SortAttribute, const SortItem& item) {
    return TextUtils::Format("%i", Int(item, field));
  };
}

SortPreparator PlainInt64(Field field)
{
  // For values that can exceed an int, such as a file size over 2147483647 bytes. No label
  // follows, so items with equal numbers keep their input order.
  return [field](SortAttribute, const SortItem& item) {
    return TextUtils::Format("%lld", Int64(item, field));
  };
}

SortPreparator List(Field field)
{
  // The field may hold an array or a single string; ArrayToString takes the article off each
  // element before joining them.
  return [field](SortAttribute attributes, const SortItem& item) {
    return SortUtils::ArrayToString(attributes, Value(item, field));
  };
}

// Album and track tails shared by the artist and year methods; the album's
// article goes whatever the attributes say.
std::string AlbumAndTrack(const SortItem& item)
{
  std::string text;
  // Each part brings its own leading space and is left out when its field is null, so the result
  // can be appended directly to the artist or year text.
  if (!IsNull(item, FieldAlbum))
    text += " " + CSortTokens::RemoveArticles(Text(item, FieldAlbum));
  if (!IsNull(item, FieldTrackNumber))
    text += TextUtils::Format(" %i", Int(item, FieldTrackNumber));
  return text;
}

std::string ByArtist(SortAttribute attributes, const SortItem& item)
{
  return SortUtils::ArrayToString(attributes, Value(item, FieldArtist)) + AlbumAndTrack(item);
}

std::string ByArtistThenYear(SortAttribute attributes, const SortItem& item)
{
  // Artist "Band", year 2001, album "Songs" and track 3 give "Band 2001 Songs 3", which puts an
  // artist's albums in order of year and each album in order of track.
  std::string text = SortUtils::ArrayToString(attributes, Value(item, FieldArtist));
  if (!IsNull(item, FieldYear))
    text += TextUtils::Format(" %i", Int(item, FieldYear));
  return text + AlbumAndTrack(item);
}

std::string ByAlbum(SortAttribute attributes, const SortItem& item)
{
  // The artist follows the album title so that two albums of the same name do not mix their
  // tracks: "Hits Band 1", "Hits Band 2", "Hits Other 1".
  std::string text = TextUtils::Format(
      "%s %s", Articled(attributes, Text(item, FieldAlbum)).c_str(),
      SortUtils::ArrayToString(attributes, Value(item, FieldArtist)).c_str());
  if (!IsNull(item, FieldTrackNumber))
    text += TextUtils::Format(" %i", Int(item, FieldTrackNumber));
  return text;
}

std::string ByYear(SortAttribute attributes, const SortItem& item)
{
  // Built in one text: a listing sorted by year makes one a row, and a
  // format call costs more than the rest of it.
  std::string text;
  const CVariant& airDate = Value(item, FieldAirDate);
  if (!airDate.isNull())
  {
    // The air date leads when there is one, so episodes of the same year follow their dates; an
    // empty date adds no stray space in front of the year.
    text = airDate.asString();
    if (!text.empty())
      text += ' ';
  }
  text += std::to_string(Int(item, FieldYear));
  text += AlbumAndTrack(item);
  text += ' ';
  text += ByLabel(attributes, item);
  return text;
}

std::string ByTime(SortAttribute, const SortItem& item)
{
  const CVariant& time = Value(item, FieldTime);
  // An integer is written as a number; a time of another type is taken as the text it converts to.
  if (time.type() == CVariant::VariantTypeInteger)
    return TextUtils::Format("%i", static_cast<int>(time.asInteger()));
  return time.asString();
}

std::string ByFile(SortAttribute, const SortItem& item)
{
  // Only the file name counts, not its folder. The start offset separates items that are parts of
  // the same file and puts them in playing order.
  const CURL url(Text(item, FieldPath));
  return TextUtils::Format("%s %lld", url.GetFileNameWithoutPath().c_str(),
                           Int64(item, FieldStartOffset));
}

std::string ByPath(SortAttribute, const SortItem& item)
{
  // Unlike ByFile this keeps the whole path, so items of one folder stay together.
  return TextUtils::Format("%s %lld", Text(item, FieldPath).c_str(), Int64(item, FieldStartOffset));
}

std::string ByTitle(SortAttribute attributes, const SortItem& item)
{
  return Articled(attributes, Text(item, FieldTitle));
}

std::string BySortTitle(SortAttribute attributes, const SortItem& item)
{
  // An item without a sort title is placed by its title, so both kinds mix in one list.
  std::string title = Text(item, FieldSortTitle);
  if (title.empty())
    title = Text(item, FieldTitle);
  return Articled(attributes, title);
}

std::string ByEpisode(SortAttribute attributes, const SortItem& item)
{
  // Unsigned arithmetic: the key wraps modulo 2^64 as stored view states expect.
  uint64_t key = 0;
  // Both special fields must be present and at least one of them above zero; otherwise the item is
  // placed by its own season and episode.
  const bool hasSpecial = !IsNull(item, FieldSpecialSortEpisode) &&
                          !IsNull(item, FieldSpecialSortSeason) &&
                          (Value(item, FieldSpecialSortEpisode).asInteger() > 0 ||
                           Value(item, FieldSpecialSortSeason).asInteger() > 0);
  // The season is cut to 32 bits before it is shifted into the upper half of the key, which also
  // keeps a negative number from sign-extending.
  const auto low32 = [&item](Field field) {
    return static_cast<uint64_t>(static_cast<uint32_t>(Value(item, field).asInteger()));
  };
  const auto raw = [&item](Field field) {
    return static_cast<uint64_t>(Value(item, field).asInteger());
  };
  // Season 2, episode 5 gives 2 * 4294967296 + 5 * 65536 = 8590262272. A special with episode
  // number 1 placed at season 2, episode 5 gives that value - 65536 + 1 = 8590196737, one more
  // than episode 4 of the season has. So it comes after episode 4 and before episode 5, and
  // several specials at one place follow their own numbers.
  if (hasSpecial)
    key = (low32(FieldSpecialSortSeason) << 32) + (raw(FieldSpecialSortEpisode) << 16) - 65536 +
          raw(FieldEpisodeNumber);
  else
    key = (low32(FieldSeason) << 32) + (raw(FieldEpisodeNumber) << 16);

  std::string title;
  // Only movies use their sort title; other items, and movies without any title, fall back to the
  // label.
  if (Text(item, FieldMediaType) == "movie")
    title = BySortTitle(attributes, item);
  if (title.empty())
    title = ByLabel(attributes, item);
  return TextUtils::Format("%llu %s", static_cast<unsigned long long>(key), title.c_str());
}

std::string BySeason(SortAttribute attributes, const SortItem& item)
{
  // A special that names a season to appear in is listed with that season instead of its own.
  const Field field = IsNull(item, FieldSpecialSortSeason) ? FieldSeason : FieldSpecialSortSeason;
  return TextUtils::Format("%i %s", Int(item, field), ByLabel(attributes, item).c_str());
}

std::string ByRating(SortAttribute attributes, const SortItem& item)
{
  // The fixed six decimals give all ratings fractions of equal length, so 7.5 becomes "7.500000"
  // and 7.25 becomes "7.250000", and the fractions compare correctly digit by digit.
  return TextUtils::Format("%f %s", static_cast<double>(Value(item, FieldRating).asFloat()),
                           ByLabel(attributes, item).c_str());
}

std::string ByVideoAspect(SortAttribute attributes, const SortItem& item)
{
  // Three decimals make nearly equal ratios equal: 1.7777 and 1.7782 both become "1.778", and the
  // label then decides between them.
  return TextUtils::Format("%.03f %s", static_cast<double>(Value(item, FieldVideoAspect).asFloat()),
                           ByLabel(attributes, item).c_str());
}

std::string ByDateAdded(SortAttribute, const SortItem& item)
{
  // Items added at the same moment, as in one library scan, are told apart by their id.
  return TextUtils::Format("%s %d", Text(item, FieldDateAdded).c_str(), Int(item, FieldId));
}

std::string ByRandom(SortAttribute, const SortItem&)
{
  // Drawn once per item while its key is made and not during comparisons, which must give the same
  // answer each time. GRND_NONBLOCK returns an error rather than waiting for the system's random
  // source, and rand then serves instead.
  uint32_t number = 0;
  if (getrandom(&number, sizeof(number), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(number)))
    number = static_cast<uint32_t>(std::rand());
  return TextUtils::Format("%i", static_cast<int>(number));
}

// How one sort method works: the function that makes an item's text, and the fields that KeyOf
// adds as null when they are missing and GetFieldsForSorting reports.
struct MethodInfo
{
  // Must depend on the item and attributes alone, as it runs once per item, in input order and
  // before any comparison.
  SortPreparator preparator;
  Fields fields;
};

const std::map<SortBy, MethodInfo>& Methods()
{
  // Built on first use and read-only from then on. A method without a row, such as SortByNone,
  // leaves a list in its given order. The field lists do not name FieldLabel where the label only
  // breaks ties; ReadsLabel answers that, and has to be kept in step when a row changes.
  static const std::map<SortBy, MethodInfo> methods = {
      {SortByLabel, {ByLabel, {FieldLabel}}},
      {SortByDate, {TextThenLabel(FieldDate), {FieldDate}}},
      {SortBySize, {PlainInt64(FieldSize), {FieldSize}}},
      {SortByFile, {ByFile, {FieldPath, FieldStartOffset}}},
      {SortByPath, {ByPath, {FieldPath, FieldStartOffset}}},
      {SortByDriveType, {IntThenLabel(FieldDriveType), {FieldDriveType}}},
      {SortByTitle, {ByTitle, {FieldTitle}}},
      {SortByTrack, {PlainInt(FieldTrackNumber), {FieldTrackNumber}}},
      {SortByTime, {ByTime, {FieldTime}}},
      {SortByArtist, {ByArtist, {FieldArtist, FieldYear, FieldAlbum, FieldTrackNumber}}},
      {SortByArtistYear,
       {ByArtistThenYear, {FieldArtist, FieldYear, FieldAlbum, FieldTrackNumber}}},
      {SortByAlbum, {ByAlbum, {FieldAlbum, FieldArtist, FieldTrackNumber}}},
      {SortByAlbumType, {TextThenLabel(FieldAlbumType), {FieldAlbumType}}},
      {SortByGenre, {List(FieldGenre), {FieldGenre}}},
      {SortByCountry, {List(FieldCountry), {FieldCountry}}},
      {SortByYear, {ByYear, {FieldYear, FieldAirDate, FieldAlbum, FieldTrackNumber}}},
      {SortByRating, {ByRating, {FieldRating}}},
      {SortByUserRating, {IntThenLabel(FieldUserRating), {FieldUserRating}}},
      {SortByVotes, {IntThenLabel(FieldVotes), {FieldVotes}}},
      {SortByTop250, {IntThenLabel(FieldTop250), {FieldTop250}}},
      {SortByProgramCount, {PlainInt(FieldProgramCount), {FieldProgramCount}}},
      {SortByPlaylist, {PlainInt(FieldProgramCount), {FieldProgramCount}}},
      {SortByEpisode,
       {ByEpisode,
        {FieldEpisodeNumber, FieldSeason, FieldSpecialSortEpisode, FieldSpecialSortSeason,
         FieldTitle, FieldSortTitle}}},
      {SortBySeason, {BySeason, {FieldSeason, FieldSpecialSortSeason}}},
      {SortByTotalEpisodes, {IntThenLabel(FieldNumEpisodes), {FieldNumEpisodes}}},
      {SortByWatchedEpisodes, {IntThenLabel(FieldNumWatched), {FieldNumWatched}}},
      {SortByTvShowStatus, {TextThenLabel(FieldTvShowStatus), {FieldTvShowStatus}}},
      {SortByTvShowTitle, {TextThenLabel(FieldTvShowTitle), {FieldTvShowTitle}}},
      {SortBySortTitle, {BySortTitle, {FieldSortTitle, FieldTitle}}},
      {SortByProductionCode, {PlainText(FieldProductionCode), {FieldProductionCode}}},
      {SortByMpaa, {TextThenLabel(FieldMpaaRating), {FieldMpaaRating}}},
      {SortByVideoResolution, {IntThenLabel(FieldVideoResolution), {FieldVideoResolution}}},
      {SortByVideoCodec, {TextThenLabel(FieldVideoCodec), {FieldVideoCodec}}},
      {SortByVideoAspectRatio, {ByVideoAspect, {FieldVideoAspect}}},
      {SortByAudioChannels, {IntThenLabel(FieldAudioChannels), {FieldAudioChannels}}},
      {SortByAudioCodec, {TextThenLabel(FieldAudioCodec), {FieldAudioCodec}}},
      {SortByAudioLanguage, {TextThenLabel(FieldAudioLanguage), {FieldAudioLanguage}}},
      {SortBySubtitleLanguage, {TextThenLabel(FieldSubtitleLanguage), {FieldSubtitleLanguage}}},
      {SortByStudio, {List(FieldStudio), {FieldStudio}}},
      {SortByDateAdded, {ByDateAdded, {FieldDateAdded, FieldId}}},
      {SortByLastPlayed, {TextThenLabel(FieldLastPlayed), {FieldLastPlayed}}},
      {SortByPlaycount, {IntThenLabel(FieldPlaycount), {FieldPlaycount}}},
      {SortByListeners, {PlainInt64(FieldListeners), {FieldListeners}}},
      {SortByBitrate, {PlainInt64(FieldBitrate), {FieldBitrate}}},
      {SortByRandom, {ByRandom, {}}},
      {SortByChannel, {PlainText(FieldChannelName), {FieldChannelName}}},
      {SortByChannelNumber, {PlainInt(FieldChannelNumber), {FieldChannelNumber}}},
      {SortByDateTaken, {PlainText(FieldDateTaken), {FieldDateTaken}}},
  };
  return methods;
}

const std::map<std::string, SortBy>& MethodNames()
{
  // Read in both directions: by key for a name and by a search through the values for a method. A
  // method must therefore have one name only, or SortMethodToString would return whichever comes
  // first alphabetically.
  static const std::map<std::string, SortBy> names = {
      {"label", SortByLabel},
      {"date", SortByDate},
      {"size", SortBySize},
      {"file", SortByFile},
      {"path", SortByPath},
      {"drivetype", SortByDriveType},
      {"title", SortByTitle},
      {"track", SortByTrack},
      {"time", SortByTime},
      {"artist", SortByArtist},
      {"artistyear", SortByArtistYear},
      {"album", SortByAlbum},
      {"albumtype", SortByAlbumType},
      {"genre", SortByGenre},
      {"country", SortByCountry},
      {"year", SortByYear},
      {"rating", SortByRating},
      {"userrating", SortByUserRating},
      {"votes", SortByVotes},
      {"top250", SortByTop250},
      {"programcount", SortByProgramCount},
      {"playlist", SortByPlaylist},
      {"episode", SortByEpisode},
      {"season", SortBySeason},
      {"totalepisodes", SortByTotalEpisodes},
      {"watchedepisodes", SortByWatchedEpisodes},
      {"tvshowstatus", SortByTvShowStatus},
      {"tvshowtitle", SortByTvShowTitle},
      {"sorttitle", SortBySortTitle},
      {"productioncode", SortByProductionCode},
      {"mpaa", SortByMpaa},
      {"videoresolution", SortByVideoResolution},
      {"videocodec", SortByVideoCodec},
      {"videoaspectratio", SortByVideoAspectRatio},
      {"audiochannels", SortByAudioChannels},
      {"audiocodec", SortByAudioCodec},
      {"audiolanguage", SortByAudioLanguage},
      {"subtitlelanguage", SortBySubtitleLanguage},
      {"studio", SortByStudio},
      {"dateadded", SortByDateAdded},
      {"lastplayed", SortByLastPlayed},
      {"playcount", SortByPlaycount},
      {"listeners", SortByListeners},
      {"bitrate", SortByBitrate},
      {"random", SortByRandom},
      {"channel", SortByChannel},
      {"channelnumber", SortByChannelNumber},
      {"datetaken", SortByDateTaken},
  };
  return names;
}

// One pairing of a sort method and its attributes with a view's sort id and the number of its
// label. The enum values are held as plain ints and cast back on the way out.
struct SortMethodRow
{
  int sortBy;
  // 0 in the rows of methods that have no view id of their own.
  int viewSortMethod;
  int attributes;
  int label;
};

constexpr int kNone = SortAttributeNone;
constexpr int kArticle = SortAttributeIgnoreArticle;
constexpr int kFolders = SortAttributeIgnoreFolders;

// Both lookups take the first matching row, so the order matters. The SortByNone row must stay
// ahead of the other rows with id 0, or id 0 would select a real method; for a method with several
// rows, such as SortByChannel, the first one gives the label. The array size has to grow with the
// rows.
constexpr std::array<SortMethodRow, 61> kSortMethods = {{
    {SortByLabel, 1, kNone, 551},
    {SortByLabel, 2, kArticle, 551},
    {SortByLabel, 35, kFolders, 551},
    {SortByDate, 3, kNone, 552},
    {SortBySize, 4, kNone, 553},
    {SortByBitrate, 42, kNone, 623},
    {SortByDriveType, 6, kNone, 564},
    {SortByTrack, 7, kNone, 554},
    {SortByEpisode, 24, kNone, 20359},
    {SortByTime, 8, kNone, 180},
    {SortByTime, 31, kNone, 180},
    {SortByTitle, 9, kNone, 556},
    {SortByTitle, 10, kArticle, 556},
    {SortByTitle, 25, kNone, 556},
    {SortByArtist, 11, kNone, 557},
    {SortByArtistYear, 12, kNone, 578},
    {SortByArtist, 13, kArticle, 557},
    {SortByAlbum, 14, kNone, 558},
    {SortByAlbum, 15, kArticle, 558},
    {SortByGenre, 16, kNone, 515},
    {SortByCountry, 17, kNone, 574},
    {SortByDateAdded, 21, kFolders, 570},
    {SortByFile, 5, kFolders, 561},
    {SortByRating, 29, kNone, 563},
    {SortByRating, 19, kFolders, 563},
    {SortByUserRating, 20, kFolders, 38018},
    {SortBySortTitle, 26, kFolders, 171},
    {SortBySortTitle, 27, kArticle | kFolders, 171},
    {SortByYear, 18, kFolders, 562},
    {SortByProductionCode, 28, kNone, 20368},
    {SortByProgramCount, 22, kNone, 567},
    {SortByPlaylist, 23, kFolders, 559},
    {SortByMpaa, 30, kNone, 20074},
    {SortByStudio, 32, kNone, 572},
    {SortByStudio, 33, kArticle, 572},
    {SortByPath, 34, kNone, 573},
    {SortByLastPlayed, 36, kFolders, 568},
    {SortByPlaycount, 37, kFolders, 567},
    {SortByListeners, 38, kNone, 20455},
    {SortByChannel, 40, kNone, 19029},
    {SortByChannel, 41, kNone, 549},
    {SortByDateTaken, 43, kFolders, 577},
    {SortByNone, 0, kNone, 16018},
    {SortByAlbumType, 0, kNone, 564},
    {SortByVotes, 0, kNone, 205},
    {SortByTop250, 0, kNone, 13409},
    {SortByMpaa, 0, kNone, 20074},
    {SortByDateAdded, 0, kNone, 570},
    {SortByTvShowTitle, 0, kNone, 20364},
    {SortByTvShowStatus, 0, kNone, 126},
    {SortBySeason, 0, kNone, 20373},
    {SortByTotalEpisodes, 0, kNone, 20360},
    {SortByWatchedEpisodes, 0, kNone, 21441},
    {SortByVideoResolution, 0, kNone, 21443},
    {SortByVideoCodec, 0, kNone, 21445},
    {SortByVideoAspectRatio, 0, kNone, 21374},
    {SortByAudioChannels, 0, kNone, 21444},
    {SortByAudioCodec, 0, kNone, 21446},
    {SortByAudioLanguage, 0, kNone, 21447},
    {SortBySubtitleLanguage, 0, kNone, 21448},
    {SortByRandom, 0, kNone, 590},
}};

// Out-of-range values count as none: a value that compared as a distinct
// position without being top or bottom would make the order inconsistent.
int SpecialOf(const SortItem& item)
{
  const auto it = item.find(FieldSortSpecial);
  if (it == item.end())
    return SortSpecialNone;
  // Compared at full width before the cast, so a huge value cannot be cut down to one that looks
  // valid.
  const int64_t special = it->second.asInteger();
  return special >= SortSpecialNone && special <= SortSpecialOnBottom ? static_cast<int>(special)
                                                                      : SortSpecialNone;
}

// What the sorters compare, taken out of an item once so that the
// comparisons neither search maps nor copy texts.
// The flags last, together: a listing's keys are thousands of these.
struct SortKey
{
  // Later handed out as the item's sort text, so it is kept even when the comparisons use codes
  // only.
  std::wstring text;
  // The item's position in the input; it leads back to the item after sorting and breaks ties in a
  // partial sort.
  size_t index = 0;
  // The text's natural-order codes in the sort's code list; none when it
  // has no such form and is compared as text.
  size_t codeStart = 0;
  // May be nonzero for a key that is not coded; such codes are not used.
  size_t codeCount = 0;
  // With textIsLabel: the text is the ASCII label without its first
  // `article` bytes, and the caller makes it from there.
  size_t article = 0;
  // Checked to be in range before it is stored here, as the comparisons rely on it.
  int special = SortSpecialNone;
  int folder = -1; // -1 when the item has no FieldFolder
  bool hasSort = false;
  bool coded = false;
  bool textIsLabel = false;
};

// The method's missing fields are added as null; bad sequences are dropped
// from the text, so an item always has one.
SortKey KeyOf(const MethodInfo& method, SortAttribute attributes, SortItem& item, size_t index)
{
  // try_emplace leaves a field that is already there untouched. The item itself is changed, so the
  // caller's items hold these null fields afterwards.
  for (Field field : method.fields)
    item.try_emplace(field, CVariant());
  SortKey key;
  key.index = index;
  key.hasSort = true;
  CCharsetConverter::Utf8ToWide(method.preparator(attributes, item), key.text, false);
  key.special = SpecialOf(item);
  const auto folder = item.find(FieldFolder);
  if (folder != item.end())
    key.folder = folder->second.asBoolean() ? 1 : 0;
  return key;
}

// The comes-before test of the four sorters (order x folder rule).
bool ComesBefore(const SortKey& left, const SortKey& right, bool descending, bool folders,
                 const CNaturalOrder& natural, const std::vector<uint64_t>& codes)
{
  if (!left.hasSort)
    return false;
  if (!right.hasSort)
    return true;

  // Settled before the direction is looked at: an item on top stays on top in a descending list as
  // well, and one at the bottom stays at the bottom.
  if (left.special != right.special)
    return left.special == SortSpecialOnTop || right.special == SortSpecialOnBottom;
  // Two items with the same special position count as equal, whatever their texts are, so a stable
  // sort keeps their input order.
  if (left.special != SortSpecialNone)
    return false;

  // Folders come first in either direction. The rule applies only when both items say whether they
  // are folders; otherwise the texts decide.
  if (folders && left.folder >= 0 && right.folder >= 0 && left.folder != right.folder)
    return left.folder == 1;

  // Codes can be compared only with codes. If one of the two keys has none, both are compared by
  // text, which is why a key needs its text as soon as the list holds an uncoded key.
  const int64_t order = left.coded && right.coded
                            ? CNaturalOrder::CompareCodes(
                                  codes.data() + left.codeStart, left.codeCount,
                                  codes.data() + right.codeStart, right.codeCount)
                            : natural.Compare(left.text.c_str(), right.text.c_str());
  // Descending tests for greater rather than negating the ascending answer; equal keys are before
  // each other in neither direction, as the sort algorithms require.
  return descending ? order > 0 : order < 0;
}

SortItem& Deref(SortItem& item)
{
  return item;
}

// Together with the overload above this lets the same templates sort lists of items and lists of
// shared pointers to items.
SortItem& Deref(const std::shared_ptr<SortItem>& item)
{
  return *item;
}

template<class List>
void ApplyLimits(List& items, int limitEnd, int limitStart)
{
  // The tail goes first, so that erasing it does not shift the positions at the front.
  // LimitedRange takes start before end, the other way round from this function.
  const auto [first, end] = SortUtils::LimitedRange(limitStart, limitEnd, items.size());
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(end), items.end());
  items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(first));
}

// Each text put in its code form once, so that the many comparisons of a
// sort neither read numbers nor look at letters again.
std::vector<uint64_t> CodesOf(std::vector<SortKey>& keys, const CNaturalOrder& natural)
{
  std::vector<uint64_t> codes;
  for (SortKey& key : keys)
  {
    // The start is kept as an offset and not as a pointer, because the shared vector may move its
    // memory while codes of later keys are added.
    key.codeStart = codes.size();
    key.coded = natural.AppendCodes(key.text.c_str(), codes);
    key.codeCount = codes.size() - key.codeStart;
  }
  return codes;
}

// The keys in stable sorted order; the merges move pointers rather than
// keys with their texts.
std::vector<SortKey*> SortedPointers(std::vector<SortKey>& keys, SortOrder sortOrder,
                                     SortAttribute attributes, const CNaturalOrder& natural,
                                     const std::vector<uint64_t>& codes)
{
  // An order of none sorts ascending.
  const bool descending = sortOrder == SortOrderDescending;
  const bool folders = (attributes & SortAttributeIgnoreFolders) == 0;
  std::vector<SortKey*> sorted(keys.size());

  // Keys that all have codes, as a listing's mostly do, are ordered by
  // their group (on top, folders first, the rest, at the bottom) and then
  // their codes alone: what ComesBefore gives them, without its other tests
  // and without walking the prefix their group shares. Keys on top or at
  // the bottom keep their order among themselves, as there.
  bool knownFolder = false;
  bool unknownFolder = false;
  // The search stops at the first key without codes and may leave the two folder flags incomplete;
  // they are only looked at when it ran to the end.
  const bool allCoded = std::all_of(keys.begin(), keys.end(), [&](const SortKey& key) {
    (key.folder < 0 ? unknownFolder : knownFolder) = true;
    return key.hasSort && key.coded;
  });
  // Folders next to items that may or may not be one have no group.
  if (allCoded && !(folders && knownFolder && unknownFolder) &&
      keys.size() <= std::numeric_limits<uint32_t>::max())
  {
    // The values are array indexes and give the order of the groups in the result.
    enum Group : int
    {
      OnTop,
      Folders,
      Rest,
      OnBottom,
    };
    // The keys are put in their groups, then each group is ordered one code
    // place at a time: by the first code at which its keys differ, then each
    // run of keys equal there from the next place on. No comparison walks a
    // prefix that the keys it compares share, as titles numbered alike or
    // labels led by a track number do; short runs compare what is left.
    struct Suffix
    {
      const uint64_t* codes;
      size_t count;
    };
    // What the sorting moves about: small, and with the code of the current place at hand, so that
    // most comparisons do not reach into the codes.
    struct Entry
    {
      uint64_t head; // the code at the place being ordered
      uint32_t index;
      uint32_t hasHead; // 0 for a key that ends before that place
    };
    std::vector<Suffix> suffixes(keys.size());
    // One slot more than there are groups: sizes are counted one place to the right, so the
    // running sum turns them into start positions. With 1 key on top, 2 folders and 3 others it
    // becomes 0, 1, 3, 6, 6, and group g covers starts[g] up to starts[g + 1].
    std::array<size_t, 5> starts{};
    std::vector<uint8_t> groups(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
      const SortKey& key = keys[i];
      groups[i] = key.special == SortSpecialOnTop      ? OnTop
                  : key.special == SortSpecialOnBottom ? OnBottom
                  : folders && key.folder == 1         ? Folders
                                                       : Rest;
      suffixes[i] = {codes.data() + key.codeStart, key.codeCount};
      ++starts[groups[i] + 1];
    }
    for (size_t g = 1; g < starts.size(); ++g)
      starts[g] += starts[g - 1];
    std::vector<Entry> entries(keys.size());
    {
      // A copy serves as the next free place of each group, since the start positions are needed
      // again below. Going through the keys in input order keeps that order inside each group.
      std::array<size_t, 5> next = starts;
      for (size_t i = 0; i < keys.size(); ++i)
        entries[next[groups[i]]++] = {0, static_cast<uint32_t>(i), 1};
    }

    // A stretch of entries still to be ordered, whose keys all have at least depth codes and agree
    // in them.
    struct Range
    {
      size_t begin;
      size_t end;
      size_t depth;
    };
    // The groups on top and at the bottom are not listed, so they stay in input order. The list
    // replaces recursion, which could go as deep as the longest shared text.
    std::vector<Range> pending = {{starts[Folders], starts[Folders + 1], 0},
                                  {starts[Rest], starts[Rest + 1], 0}};
    const auto after = [descending](int order) { return descending ? order > 0 : order < 0; };
    std::vector<Entry> dealt;
    while (!pending.empty())
    {
      const Range range = pending.back();
      pending.pop_back();
      if (range.end - range.begin < 2)
        continue;
      const auto first = entries.begin() + static_cast<std::ptrdiff_t>(range.begin);
      const auto last = entries.begin() + static_cast<std::ptrdiff_t>(range.end);
      // Every key of a range has its codes up to depth in common.
      const Suffix& lead = suffixes[first->index];
      // Finds how many more codes the whole range shares by comparing each key with the first. For
      // 5 7 9, 5 7 2 and 5 7 from depth 0 the result is 2, and the next place to order is 2, where
      // the third key has already ended. The subtractions cannot wrap, as no key in the range is
      // shorter than its depth.
      size_t common = lead.count - range.depth;
      for (auto it = first + 1; it != last && common > 0; ++it)
      {
        const Suffix& suffix = suffixes[it->index];
        common = std::min(common, suffix.count - range.depth);
        size_t same = 0;
        while (same < common && suffix.codes[range.depth + same] == lead.codes[range.depth + same])
          ++same;
        common = same;
      }
      const size_t depth = range.depth + common;
      // The comparison covers all codes that are left, so a short range is finished here and adds
      // nothing to the list.
      if (range.end - range.begin <= 16)
      {
        std::stable_sort(first, last, [&](const Entry& left, const Entry& right) {
          const Suffix& l = suffixes[left.index];
          const Suffix& r = suffixes[right.index];
          return after(CNaturalOrder::CompareCodes(l.codes + depth, l.count - depth,
                                                   r.codes + depth, r.count - depth));
        });
        continue;
      }
      // Few different codes at this place, as first letters or track
      // numbers have: the keys are dealt out to them in input order.
      constexpr size_t MaxKinds = 32;
      std::array<uint64_t, MaxKinds> kinds;
      size_t kindCount = 0;
      bool few = true;
      for (auto it = first; it != last; ++it)
      {
        const Suffix& suffix = suffixes[it->index];
        it->hasHead = suffix.count > depth ? 1 : 0;
        it->head = suffix.count > depth ? suffix.codes[depth] : 0;
        // Head and hasHead are set before this test and for all keys, even after the kinds have
        // run out, because the fallback sort and the search for runs below need them.
        if (!few || it->hasHead == 0 ||
            std::find(kinds.begin(), kinds.begin() + kindCount, it->head) !=
                kinds.begin() + kindCount)
          continue;
        // The 33rd different code ends the attempt to deal the keys out; the range is then sorted
        // by comparison.
        if (kindCount == kinds.size())
          few = false;
        else
          kinds[kindCount++] = it->head;
      }
      if (few)
      {
        const auto kindsEnd = kinds.begin() + kindCount;
        std::sort(kinds.begin(), kindsEnd);
        // Bucket 0 holds the keys that end here, first when ascending.
        std::array<size_t, MaxKinds + 3> starts{};
        // With the codes 3 and 8, ascending gives bucket 0 to ended keys, 1 to code 3 and 2 to
        // code 8. Descending gives 1 to code 8, 2 to code 3 and 3 to ended keys, so the shorter of
        // two otherwise equal keys comes last.
        const auto bucketOf = [&](const Entry& entry) -> size_t {
          const size_t place = entry.hasHead == 0
                                   ? 0
                                   : 1 + static_cast<size_t>(
                                             std::lower_bound(kinds.begin(), kindsEnd, entry.head) -
                                             kinds.begin());
          return descending && entry.hasHead != 0 ? kindCount + 1 - place
                 : descending                     ? kindCount + 1
                                                  : place;
        };
        for (auto it = first; it != last; ++it)
          ++starts[bucketOf(*it) + 1];
        for (size_t b = 1; b < starts.size(); ++b)
          starts[b] += starts[b - 1];
        // Each bucket's start moves on as it takes an entry, so entries with the same code keep
        // their order. The buffer is shared by all ranges to save allocations.
        dealt.resize(range.end - range.begin);
        for (auto it = first; it != last; ++it)
          dealt[starts[bucketOf(*it)]++] = *it;
        std::copy(dealt.begin(), dealt.end(), first);
      }
      else
        std::stable_sort(first, last, [&after](const Entry& left, const Entry& right) {
          // A key that has ended counts as smaller than one that goes on, the same rule the
          // buckets follow.
          if (left.hasHead != right.hasHead)
            return after(left.hasHead < right.hasHead ? -1 : 1);
          return left.head != right.head && after(left.head < right.head ? -1 : 1);
        });
      for (auto run = first; run != last;)
      {
        auto end = run + 1;
        while (end != last && end->hasHead == run->hasHead && end->head == run->head)
          ++end;
        // Only keys that share a code at this place and go on can still differ. Those that ended
        // here are equal and keep their order. The depth grows with each range added, so the loop
        // ends at the latest with the longest key.
        if (run->hasHead != 0 && end - run > 1)
          pending.push_back({static_cast<size_t>(run - entries.begin()),
                             static_cast<size_t>(end - entries.begin()), depth + 1});
        run = end;
      }
    }
    for (size_t i = 0; i < entries.size(); ++i)
      sorted[i] = &keys[entries[i].index];
    return sorted;
  }

  for (size_t i = 0; i < keys.size(); ++i)
    sorted[i] = &keys[i];
  // Here keys without codes, or items that do not say whether they are folders, are possible, so
  // each comparison makes all the tests of ComesBefore.
  std::stable_sort(
      sorted.begin(), sorted.end(),
      [descending, folders, &natural, &codes](const SortKey* left, const SortKey* right) {
        return ComesBefore(*left, *right, descending, folders, natural, codes);
      });
  return sorted;
}

std::vector<SortKey*> SortedPointers(std::vector<SortKey>& keys, SortOrder sortOrder,
                                     SortAttribute attributes)
{
  const CNaturalOrder natural;
  const std::vector<uint64_t> codes = CodesOf(keys, natural);
  return SortedPointers(keys, sortOrder, attributes, natural, codes);
}

// The keys in sorted order; a page (limitEnd inside the list) keeps only
// the keys up to limitEnd.
void SortKeys(std::vector<SortKey>& keys, SortOrder sortOrder, SortAttribute attributes,
              int limitEnd, int limitStart)
{
  // A page of a long list: only its items are put in order; the original
  // position breaks ties, which gives the stable sort's page.
  const bool page = limitEnd > 0 && static_cast<size_t>(limitEnd) < keys.size() &&
                    limitStart < limitEnd;
  // With limits 10 to 20 on 5000 items only the first 20 are put in order. They include the 10
  // before the page, which ApplyLimits cuts off afterwards.
  if (page)
  {
    const bool descending = sortOrder == SortOrderDescending;
    const bool folders = (attributes & SortAttributeIgnoreFolders) == 0;
    const CNaturalOrder natural;
    const std::vector<uint64_t> codes = CodesOf(keys, natural);
    std::partial_sort(
        keys.begin(), keys.begin() + limitEnd, keys.end(),
        [descending, folders, &natural, &codes](const SortKey& left, const SortKey& right) {
          if (ComesBefore(left, right, descending, folders, natural, codes))
            return true;
          // partial_sort is not stable, so keys that neither come before the other are ordered by
          // input position.
          return !ComesBefore(right, left, descending, folders, natural, codes) &&
                 left.index < right.index;
        });
    keys.resize(static_cast<size_t>(limitEnd));
  }
  else
  {
    // The pointers refer into keys, so the keys are moved to a new vector and the two are swapped
    // only when all have been moved.
    const std::vector<SortKey*> sorted = SortedPointers(keys, sortOrder, attributes);
    std::vector<SortKey> ordered;
    ordered.reserve(keys.size());
    for (SortKey* key : sorted)
      ordered.push_back(std::move(*key));
    keys.swap(ordered);
  }
}

// The whole list's order, taken from the sorted keys without moving them.
std::vector<SortUtils::Ordered> OrderOf(std::vector<SortKey>& keys, SortOrder sortOrder,
                                        SortAttribute attributes)
{
  const std::vector<SortKey*> sorted = SortedPointers(keys, sortOrder, attributes);
  std::vector<SortUtils::Ordered> order(sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i)
  {
    order[i].index = sorted[i]->index;
    // Takes the text out of the key, so the keys are of no use after this call.
    order[i].text = std::move(sorted[i]->text);
  }
  return order;
}

// The items' keys in sorted order.
template<class List>
std::vector<SortKey> SortedKeys(const MethodInfo& method, SortOrder sortOrder,
                                SortAttribute attributes, List& items, int limitEnd, int limitStart)
{
  std::vector<SortKey> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    keys.push_back(KeyOf(method, attributes, Deref(items[i]), i));
  SortKeys(keys, sortOrder, attributes, limitEnd, limitStart);
  return keys;
}

template<class List>
void SortList(SortBy sortBy, SortOrder sortOrder, SortAttribute attributes, List& items,
              int limitEnd, int limitStart)
{
  // Must exist before the keys are made, as the preparators look for the thread's tokens.
  const CSortTokens tokens;
  const auto method = Methods().find(sortBy);
  if (method != Methods().end())
  {
    std::vector<SortKey> keys = SortedKeys(method->second, sortOrder, attributes, items, limitEnd,
                                           limitStart);
    // Only the items kept receive their sort text; the others are dropped.
    List sorted;
    sorted.reserve(keys.size());
    for (SortKey& key : keys)
    {
      // The text is stored before the item is moved, while its old position still holds it. Each
      // index occurs in one key only, so no item is moved twice.
      Deref(items[key.index])[FieldSort] = CVariant(std::move(key.text));
      sorted.push_back(std::move(items[key.index]));
    }
    items.swap(sorted);
  }
  // Also applies to a method without a row, where the items are cut in the order they came.
  ApplyLimits(items, limitEnd, limitStart);
}

} // namespace

void SortUtils::Sort(SortBy sortBy, SortOrder sortOrder, SortAttribute attributes,
                     DatabaseResults& items, int limitEnd, int limitStart)
{
  SortList(sortBy, sortOrder, attributes, items, limitEnd, limitStart);
}

void SortUtils::Sort(SortBy sortBy, SortOrder sortOrder, SortAttribute attributes, SortItems& items,
                     int limitEnd, int limitStart)
{
  SortList(sortBy, sortOrder, attributes, items, limitEnd, limitStart);
}

std::vector<SortUtils::Ordered> SortUtils::Order(SortBy sortBy, SortOrder sortOrder,
                                                 SortAttribute attributes, DatabaseResults& items)
{
  const auto method = Methods().find(sortBy);
  if (method == Methods().end())
  {
    // Without a known method the order is the input order, and the texts stay empty.
    std::vector<Ordered> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
      order[i].index = i;
    return order;
  }
  const CSortTokens tokens;
  std::vector<SortKey> keys;
  keys.reserve(items.size());
  // The items stay where they are, but KeyOf adds the method's missing fields to them as null.
  for (size_t i = 0; i < items.size(); ++i)
    keys.push_back(KeyOf(method->second, attributes, items[i], i));
  return OrderOf(keys, sortOrder, attributes);
}

bool SortUtils::OrderEach(SortBy sortBy, SortOrder sortOrder, SortAttribute attributes,
                          size_t count, const std::function<bool(size_t, SortItem&)>& fill,
                          std::vector<Ordered>& order)
{
  // Emptied at the start, so the caller gets no partial order when fill fails.
  order.clear();
  const auto method = Methods().find(sortBy);
  // One item serves all rows, so fill finds in it what the row before left, null fields added by
  // KeyOf included, and has to replace or clear it.
  SortItem item;
  if (method == Methods().end())
  {
    // The rows are still asked for although nothing is sorted, so a failing row is reported in
    // this case too.
    for (size_t i = 0; i < count; ++i)
      if (!fill(i, item))
        return false;
    order.resize(count);
    for (size_t i = 0; i < count; ++i)
      order[i].index = i;
    return true;
  }
  const CSortTokens tokens;
  std::vector<SortKey> keys;
  keys.reserve(count);
  for (size_t i = 0; i < count; ++i)
  {
    if (!fill(i, item))
      return false;
    keys.push_back(KeyOf(method->second, attributes, item, i));
  }
  order = OrderOf(keys, sortOrder, attributes);
  return true;
}

std::vector<SortUtils::Ordered>
SortUtils::OrderByLabel(SortOrder sortOrder, SortAttribute attributes, size_t count,
                        const std::function<void(size_t, LabelKey&)>& fill, LabelTexts texts)
{
  const CSortTokens tokens;
  const CNaturalOrder natural;
  std::vector<SortKey> keys(count);
  std::vector<uint64_t> codes;
  // Room for labels of a few dozen characters, reserved and not touched: a
  // list of thousands grown by copies would fault in twice the memory.
  codes.reserve(std::min<size_t>(count, size_t{1} << 20) * 32);
  LabelKey item;
  // Each text is widened here and coded once; a key keeps its own copy
  // only when the caller wants it or the comparisons need it.
  std::wstring wide;
  // Leaves the label without its article in the shared buffer, reports the article's length in
  // bytes and returns whether the remaining text is ASCII. The buffer keeps its memory from label
  // to label.
  const auto widen = [&wide, attributes](const std::string& label, size_t& article) {
    article = (attributes & SortAttributeIgnoreArticle) ? CSortTokens::ArticleLength(label) : 0;
    // Most labels are ASCII and need no decoding: copied and checked in one
    // pass, decoded only when a byte says otherwise.
    const size_t size = label.size() - article;
    wide.resize(size);
    unsigned char bits = 0;
    for (size_t i = 0; i < size; ++i)
    {
      const auto c = static_cast<unsigned char>(label[article + i]);
      // Gathers the bits of all bytes, so one test after the loop shows whether any byte was 0x80
      // or above.
      bits |= c;
      wide[i] = static_cast<wchar_t>(c);
    }
    const bool ascii = bits < 0x80;
    // The bytes copied so far are no characters then, and the decoder replaces them. The substring
    // is made only when there is an article to leave out.
    if (!ascii && article == 0)
      CCharsetConverter::Utf8ToWide(label, wide, false);
    else if (!ascii)
      CCharsetConverter::Utf8ToWide(label.substr(article), wide, false);
    return ascii;
  };
  bool allCoded = true;
  for (size_t i = 0; i < count; ++i)
  {
    fill(i, item);
    SortKey& key = keys[i];
    key.index = i;
    key.hasSort = true;
    size_t article = 0;
    const bool ascii = widen(item.label, article);
    key.codeStart = codes.size();
    key.coded = natural.AppendCodes(wide.c_str(), codes);
    key.codeCount = codes.size() - key.codeStart;
    allCoded = allCoded && key.coded;
    // Such a text can be rebuilt byte by byte from the label, so no copy is kept. An empty label
    // keeps its empty text instead.
    if (texts == LabelTexts::FromLabel && ascii && !item.label.empty())
    {
      key.textIsLabel = true;
      key.article = article;
    }
    else
      key.text = wide;
    // The same range rule as in SpecialOf, applied to a label that does not come from an item.
    key.special = item.special >= SortSpecialNone && item.special <= SortSpecialOnBottom
                      ? item.special
                      : SortSpecialNone;
    key.folder = item.folder ? 1 : 0;
  }
  // Keys without codes are compared by their texts, with every other key.
  if (!allCoded)
  {
    for (SortKey& key : keys)
    {
      if (!key.textIsLabel)
        continue;
      // Asks for the label a second time, so fill must give the same label for an index on each
      // call.
      fill(key.index, item);
      size_t article = 0;
      widen(item.label, article);
      key.text = wide;
      // The key now carries its text, and the caller is told to take it from there.
      key.textIsLabel = false;
    }
  }

  const std::vector<SortKey*> sorted = SortedPointers(keys, sortOrder, attributes, natural, codes);
  std::vector<Ordered> order(sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i)
  {
    order[i].index = sorted[i]->index;
    order[i].text = std::move(sorted[i]->text);
    order[i].textIsLabel = sorted[i]->textIsLabel;
    order[i].article = sorted[i]->article;
  }
  return order;
}

std::pair<size_t, size_t> SortUtils::LimitedRange(int limitStart, int limitEnd, size_t size)
{
  size_t first = 0;
  size_t end = size;
  // A start at or past the end of the list is ignored and the range begins at 0.
  if (limitStart > 0 && static_cast<size_t>(limitStart) < size)
  {
    first = static_cast<size_t>(limitStart);
    // Turns the end position into a number of items. Limits 10 and 30 on 100 items give 20, and
    // with it the range 10 to 30; an end that does not lie after the start leaves zero or less,
    // which sets no upper limit.
    limitEnd -= limitStart;
  }
  if (limitEnd > 0 && static_cast<size_t>(limitEnd) < end - first)
    end = first + static_cast<size_t>(limitEnd);
  return {first, end};
}

bool SortUtils::ReadsLabel(SortBy sortBy)
{
  // The methods whose preparator does not touch the label. One missing from this list counts as
  // reading it, which costs the caller a label but does not spoil the order.
  switch (sortBy)
  {
    case SortByNone:
    case SortBySize:
    case SortByFile:
    case SortByPath:
    case SortByTitle:
    case SortByTrack:
    case SortByTime:
    case SortByArtist:
    case SortByArtistYear:
    case SortByAlbum:
    case SortByGenre:
    case SortByCountry:
    case SortByProgramCount:
    case SortByPlaylist:
    case SortBySortTitle:
    case SortByProductionCode:
    case SortByStudio:
    case SortByDateAdded:
    case SortByListeners:
    case SortByBitrate:
    case SortByRandom:
    case SortByChannel:
    case SortByChannelNumber:
    case SortByDateTaken:
      return false;
    default:
      return true;
  }
}

const Fields& SortUtils::GetFieldsForSorting(SortBy sortBy)
{
  // A lasting empty set, so that a reference can also be returned for a method without a row.
  static const Fields none;
  const auto it = Methods().find(sortBy);
  return it != Methods().end() ? it->second.fields : none;
}

std::string SortUtils::RemoveArticles(const std::string& label)
{
  return RemoveArticles(label, ::GetServices<SortUtilsServices>()->getSortTokens());
}

std::string SortUtils::RemoveArticles(const std::string& label, const std::set<std::string>& tokens)
{
  const size_t article = ArticleLength(label, tokens);
  return article > 0 ? label.substr(article) : label;
}

std::string SortUtils::ArrayToString(SortAttribute attributes, const CVariant& value,
                                     const std::string& separator)
{
  // Each element loses its own article before joining: "The Band" and "The Others" become "Band"
  // and "Others". A value that is neither array nor string gives "".
  if (value.isArray())
  {
    std::vector<std::string> texts;
    for (auto it = value.arrayBegin(); it != value.arrayEnd(); ++it)
      texts.push_back(Articled(attributes, it->asString()));
    return TextUtils::Join(texts, separator);
  }
  if (value.isString())
    return Articled(attributes, value.asString());
  return "";
}

SortRequest SortUtils::FromViewSortMethod(ViewSortMethod id)
{
  SortRequest request;
  // An id that no row has returns the request as it is constructed.
  for (const SortMethodRow& row : kSortMethods)
  {
    if (row.viewSortMethod != id)
      continue;
    request.sortBy = static_cast<SortBy>(row.sortBy);
    request.sortAttributes = static_cast<SortAttribute>(row.attributes);
    return request;
  }
  return request;
}

int SortUtils::GetSortLabel(SortBy sortBy)
{
  for (const SortMethodRow& row : kSortMethods)
  {
    if (row.sortBy == sortBy)
      return row.label;
  }
  // The label of the SortByNone row, also given for a method without a row, such as
  // SortByChannelNumber.
  return 16018;
}

SortBy SortUtils::SortMethodFromString(const std::string& name)
{
  // Set beforehand because the lookup leaves it alone when the name is unknown.
  SortBy sortBy = SortByNone;
  SortMethodFromName(name, sortBy);
  return sortBy;
}

bool SortUtils::SortMethodFromName(const std::string& name, SortBy& sortBy)
{
  // The name must match exactly, in lower case.
  const auto it = MethodNames().find(name);
  if (it == MethodNames().end())
    return false;
  sortBy = it->second;
  return true;
}

std::string SortUtils::SortMethodToString(SortBy sortBy)
{
  for (const auto& [name, value] : MethodNames())
  {
    if (value == sortBy)
      return name;
  }
  // Not in the name table, so SortMethodFromString turns it back into SortByNone.
  return "none";
}

SortOrder SortUtils::SortOrderFromString(const std::string& name)
{
  SortOrder order = SortOrderNone;
  SortOrderFromName(name, order);
  return order;
}

bool SortUtils::SortOrderFromName(const std::string& name, SortOrder& order)
{
  // Any other name leaves order as the caller set it, which SortOrderFromString relies on for its
  // default.
  if (name == "ascending")
    order = SortOrderAscending;
  else if (name == "descending")
    order = SortOrderDescending;
  else
    return false;
  return true;
}
