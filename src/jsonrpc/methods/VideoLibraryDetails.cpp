// The VideoLibrary edits of one item: the client's fields applied to the
// stored details, written back with the artwork in one transaction, then
// play state and resume point.

#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "jsonrpc/methods/ListResultHelpers.h"
#include "jsonrpc/methods/VideoLibraryMethods.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "video/Bookmark.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace JSONRPC
{

namespace
{

using namespace ListResultHelpers;
using ArtMap = std::map<std::string, std::string>;
using NameSet = std::set<std::string>;

// Narrows the variant's wider integer to the int the tag's fields and the database calls take; a
// value beyond int's range does not survive the cast.
int Int(const CVariant& value)
{
  return static_cast<int>(value.asInteger());
}

// An empty string clears the date, while a value that is no string leaves the loaded one alone.
// With withTime set the text is read as date and time, as for "2012-03-04 20:15:00"; otherwise as
// a date only, as for "2012-03-04".
void SetDate(const CVariant& value, CDateTime& date, bool withTime)
{
  if (!value.isString())
    return;
  const std::string text = value.asString();
  if (text.empty())
    date.Reset();
  else if (withTime)
    date.SetFromDBDateTime(text);
  else
    date.SetFromDBDate(text);
}

// The client's fields over the loaded details. List fields given replace
// the list whole; art given null is deleted, given "" left alone.
void ApplyDetails(CVideoInfoTag& details, const CVariant& p, ArtMap& artwork, NameSet& removedArt,
                  NameSet& changed)
{
  // A member that is absent or null counts as not given, so the loaded value stays and is written
  // back as it was.
  const auto given = [&p](const char* key) { return HasNonNullMember(key, p); };
  // Takes the tag's setter as a member pointer, so that one line per field below is enough.
  const auto text = [&](const char* key, void (CVideoInfoTag::*set)(std::string)) {
    if (given(key))
      (details.*set)(p[key].asString());
  };
  const auto number = [&](const char* key, int& field) {
    if (given(key))
      field = Int(p[key]);
  };
  // Works on a copy because current usually refers to a field of the same tag the setter is about
  // to replace. The setter runs even when the client gave nothing, then with the loaded values;
  // only a list really given has its key put into changed. With genres "Drama" and "War" loaded
  // and "Comedy" given, "Comedy" alone remains.
  const auto list = [&](const char* key, const std::vector<std::string>& current,
                        void (CVideoInfoTag::*set)(std::vector<std::string>)) {
    std::vector<std::string> copy = current;
    if (given(key))
    {
      ReadStringList(p[key], copy);
      changed.insert(key);
    }
    (details.*set)(copy);
  };
  // Maps a top-level parameter to an artwork type. Trim works on the string it is handed, hence
  // the local copy.
  const auto art = [&](const char* key, const char* type) {
    if (!given(key))
      return;
    std::string url = p[key].asString();
    artwork[type] = TextUtils::Trim(url);
    changed.insert("art.altered");
  };

  text("title", &CVideoInfoTag::SetTitle);
  number("playcount", details.m_playCount);
  // For kinds with a runtime query RunEdit has already put the stored runtime into this field, so
  // an edit that leaves "runtime" out writes the same number back.
  number("runtime", details.m_duration);
  list("director", details.m_director, &CVideoInfoTag::SetDirector);
  list("studio", details.m_studio, &CVideoInfoTag::SetStudio);
  number("year", details.m_iYear);
  text("plot", &CVideoInfoTag::SetPlot);
  text("album", &CVideoInfoTag::SetAlbum);
  list("artist", details.GetArtist(), &CVideoInfoTag::SetArtist);
  list("genre", details.m_genre, &CVideoInfoTag::SetGenre);
  if (given("track"))
    details.SetTrack(Int(p["track"]));
  if (given("rating"))
    details.m_fRating = p["rating"].asFloat();
  number("userrating", details.m_iUserRating);
  text("mpaa", &CVideoInfoTag::SetMPAARating);
  text("imdbnumber", &CVideoInfoTag::SetIMDBNumber);
  // The premiere and first-aired dates carry no time of day; last played does, and is compared
  // with its loaded value later in ApplyPlayState.
  if (given("premiered"))
    SetDate(p["premiered"], details.EditPremiered(), false);
  text("votes", &CVideoInfoTag::SetVotes);
  if (given("lastplayed"))
    SetDate(p["lastplayed"], details.m_lastPlayed, true);
  if (given("firstaired"))
    SetDate(p["firstaired"], details.EditFirstAired(), false);
  text("productioncode", &CVideoInfoTag::SetProductionCode);
  if (given("season"))
    details.SetSeason(Int(p["season"]));
  if (given("episode"))
    details.SetEpisode(Int(p["episode"]));
  text("originaltitle", &CVideoInfoTag::SetOriginalTitle);
  text("trailer", &CVideoInfoTag::SetTrailer);
  text("tagline", &CVideoInfoTag::SetTagLine);
  text("plotoutline", &CVideoInfoTag::SetPlotOutline);
  list("writer", details.m_writingCredits, &CVideoInfoTag::SetWritingCredits);
  list("country", details.m_country, &CVideoInfoTag::SetCountry);
  number("top250", details.m_iTop250);
  text("sorttitle", &CVideoInfoTag::SetSortTitle);
  text("episodeguide", &CVideoInfoTag::SetEpisodeGuide);
  // The set's name goes into changed as well. Of the six edits only the movie one passes these
  // names on to its writer; the others ignore them.
  if (given("set"))
  {
    details.SetSet(p["set"].asString());
    changed.insert("set");
  }
  list("showlink", details.GetShowLink(), &CVideoInfoTag::SetShowLink);
  list("tag", details.GetTags(), &CVideoInfoTag::SetTags);
  // These two come before the "art" object, so the object wins when both name one type:
  // "thumbnail" with a.jpg and "art" with "thumb" as b.jpg leaves b.jpg in the map.
  art("thumbnail", "thumb");
  art("fanart", "fanart");
  if (given("art") && p["art"].type() == CVariant::VariantTypeObject)
  {
    const CVariant& members = p["art"];
    for (auto it = members.memberBegin(); it != members.memberEnd(); ++it)
    {
      // Members are handled one by one, and types the client does not name keep their loaded
      // artwork. A value that is neither a filled string nor null, such as a number, changes
      // nothing.
      if (it->second.isString() && !it->second.asString().empty())
      {
        // Clients are given artwork in wrapped form; the library keeps the address inside.
        artwork[it->first] = CImageUrlUtils::UnwrapImageURL(it->second.asString());
        changed.insert("art.altered");
      }
      else if (it->second.isNull())
      {
        // Both steps are needed: the erase keeps the writer from storing the loaded artwork again,
        // and the name in removedArt makes RunEdit clear what the database already holds.
        artwork.erase(it->first);
        removedArt.insert(it->first);
      }
    }
  }
}

// The play count and last-played date the client gave, written for the
// item's file when either differs from what was loaded.
void ApplyPlayState(CVideoDatabase& database, CVideoInfoTag& details, int playCount,
                    const CDateTime& lastPlayed)
{
  // The details hold the values after the edit, the parameters those from before it. Equal pairs
  // mean there is nothing to write.
  if (details.m_playCount == playCount && details.m_lastPlayed == lastPlayed)
    return;
  // The item is built with the loaded count while the new count travels as an argument. With 2
  // loaded and 0 given, the item says 2 and SetPlayCount receives 0. The new values are then put
  // back, because the details may still be broadcast after this.
  const int newCount = details.m_playCount;
  const CDateTime newDate = details.m_lastPlayed;
  details.m_playCount = playCount;
  CFileItem item;
  item.SetFromVideoInfoTag(details);
  database.SetPlayCount(item, newCount, newDate);
  details.m_playCount = newCount;
  details.m_lastPlayed = newDate;
}

void ApplyResume(CVideoDatabase& database, const CVideoInfoTag& details, const CVariant& p)
{
  // Without a "resume" member the stored point stays as it is.
  const CVariant& resume = p["resume"];
  if (resume.isNull())
    return;
  const std::string& file = details.m_strFileNameAndPath;
  // Seconds as the type gives them, a number: half a second is a point.
  const double position = resume["position"].asDouble();
  // Position zero means no resume point: the stored one is removed instead of a bookmark at the
  // start being added. A negative file id means the database does not know the file, so there is
  // nothing to clear.
  if (position == 0.0)
  {
    const int idFile = database.GetFileId(file);
    if (idFile >= 0)
      database.ClearBookMarksOfFile(idFile, CBookmark::RESUME);
    return;
  }
  CBookmark bookmark;
  bookmark.timeInSeconds = position;
  CBookmark stored;
  // The total is taken from the first source that has one: the client, the stored resume point,
  // then the stream's duration. Given position 600 without a total, and a stored point with total
  // 5400, the new bookmark reads 600 of 5400.
  const double total = resume["total"].asDouble();
  if (total > 0.0)
    bookmark.totalTimeInSeconds = total;
  else if (database.GetResumeBookMark(file, stored))
    bookmark.totalTimeInSeconds = stored.totalTimeInSeconds;
  else
    bookmark.totalTimeInSeconds = details.GetStreamDetails().GetVideoDuration();
  database.AddBookMarkToFile(file, bookmark, CBookmark::RESUME);
}

void BroadcastItemChanged(const CVideoInfoTag& details)
{
  // The message gets an item of its own, since the details belong to the running request and are
  // gone when it returns.
  auto item = std::make_shared<CFileItem>();
  item->SetFromVideoInfoTag(details);
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  const CGUIMessage message(GuiMsgNotifyAll, windows.GetActiveWindow(), 0, GuiMsgUpdateItem, 0,
                            item);
  windows.SendThreadMessage(message, 0);
}

// What differs between the edits of one kind.
struct Edit
{
  // The request's member that holds the item's library id.
  const char* idKey;
  // The media type under which artwork and tags are stored and the update is announced.
  const char* artType;
  // Fills the details; false when the item is not in the library.
  bool (*load)(CVideoDatabase& database, int id, CVideoInfoTag& details, int& showId);
  // Writes details and artwork; false on failure.
  bool (*write)(CVideoDatabase& database, int id, int showId, const CVideoInfoTag& details,
                const ArtMap& artwork, const NameSet& changed);
  // Whether the item has a play state and a resume point to edit; sets, shows and seasons do not.
  bool playable;
  // Tags the writer adds again, dropped first, so that they become the
  // details' own.
  bool replacesTags;
  // The stored runtime column; the loaded details carry the stream's
  // duration instead, which is no edit of the client's.
  const char* runtimeQuery;
  // Found through a listing (sets, seasons), which leaves out what the
  // caller may not reach; an item of its own file or folder is asked for.
  bool listed;
};

// Loads, applies, writes in one transaction (a failed step leaves the item
// as it was), then play state and resume point for playable items.
CallStatus RunEdit(const Edit& edit, const CVariant& parameterObject, CVariant& result)
{
  const int id = Int(parameterObject[edit.idKey]);
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  CVideoInfoTag details;
  int showId = -1;
  // A load that succeeds but leaves no library id is refused too. An item the caller may not reach
  // gets the same answer as a missing one, so the reply does not tell them apart.
  if (!edit.load(database, id, details, showId) || details.m_iDbId <= 0 ||
      (!edit.listed && !CVideoDatabase::MayReach(details)))
    return InvalidParams;

  // Must come before ApplyDetails, or it would overwrite the client's own runtime. The lower bound
  // turns a negative result of the query into 0.
  if (edit.runtimeQuery != nullptr)
    details.m_duration = std::max(0,
                                  database.GetSingleId(database.PrepareSQL(edit.runtimeQuery, id)));
  ArtMap artwork;
  // The stored artwork is the base the client's changes are laid over, so the writer receives the
  // full map and not just the changed types.
  database.GetArtForItem(details.m_iDbId, edit.artType, artwork);
  // Kept before ApplyDetails overwrites both fields; ApplyPlayState needs them to see whether the
  // client changed anything.
  const int playCount = details.m_playCount;
  const CDateTime lastPlayed = details.m_lastPlayed;
  NameSet removedArt;
  NameSet changed;
  ApplyDetails(details, parameterObject, artwork, removedArt, changed);

  database.BeginTransaction();
  // Inside the transaction, so that a failed write brings the old tags back with the rollback.
  if (edit.replacesTags)
    database.RemoveItemTags(id, edit.artType);
  // The order matters: artwork is cleared only after the writer has succeeded, and only when the
  // client asked for a removal. Failure of either step rolls back everything since the transaction
  // began.
  if (!edit.write(database, id, showId, details, artwork, changed) ||
      (!removedArt.empty() && !database.ClearArtForItem(details.m_iDbId, edit.artType, removedArt)))
  {
    database.RollbackTransaction();
    return InternalError;
  }
  if (!database.CommitTransaction())
    return InternalError;
  // Announced after the commit, so listeners do not hear of an edit that was undone.
  database.AnnounceUpdate(edit.artType, details.m_iDbId);

  if (edit.playable)
  {
    // Both run after the commit, so an edit that was rolled back leaves play state and resume
    // point alone.
    ApplyPlayState(database, details, playCount, lastPlayed);
    ApplyResume(database, details, parameterObject);
  }
  // The windows list library items under their videodb:// paths, which the
  // changed item does not carry: the active one reloads as well.
  if (std::string(edit.artType) == "movie")
    BroadcastItemChanged(details);
  // Sent for every kind of item, whereas the message above is for movies only.
  BroadcastLibraryUpdate();
  return Acknowledged;
}

bool FindSetDetails(CVideoDatabase& database, int id, CVideoInfoTag& details, int& /*showId*/)
{
  std::shared_ptr<CFileItem> set;
  if (!VideoLibraryMethods::FindSet(database, id, set))
    return false;
  // Copied out of the listed item, so the edit does not work on the listing's own tag.
  details = *set->GetVideoInfoTag();
  return true;
}

// Also hands back the show's id, which the season's writer needs. A title from the client still
// gets through although the title may be cleared here, because ApplyDetails runs after the load.
bool FindSeasonDetails(CVideoDatabase& database, int id, CVideoInfoTag& details, int& showId)
{
  std::shared_ptr<CFileItem> season;
  if (!VideoLibraryMethods::FindSeason(database, id, season))
    return false;
  details = *season->GetVideoInfoTag();
  showId = details.GetShowId();
  // A season without a name of its own is labelled by its number; that
  // label is no name to store.
  if (details.m_strSortTitle.empty())
    details.m_strTitle.clear();
  return true;
}

// The values follow the order of Edit's members, so a new member there must be added at the same
// place in all six tables. The empty path makes the id the key of the look-up, and PrepareSQL puts
// the same id into the runtime query.
const Edit MovieEdit = {
    "movieid",
    "movie",
    [](CVideoDatabase& db, int id, CVideoInfoTag& details, int&) {
      return db.GetMovieInfo("", details, id);
    },
    [](CVideoDatabase& db, int id, int, const CVideoInfoTag& details, const ArtMap& art,
       const NameSet& changed) { return db.UpdateDetailsForMovie(id, details, art, changed) >= 1; },
    true,
    false,
    "SELECT c11 FROM movie WHERE idMovie = %i",
    false};

// Sets come from a listing, so RunEdit makes no reach check of its own. No runtime query either:
// the loaded duration stays.
const Edit SetEdit = {
    "setid",
    "set",
    &FindSetDetails,
    [](CVideoDatabase& db, int id, int, const CVideoInfoTag& details, const ArtMap& art,
       const NameSet&) { return db.SetDetailsForMovieSet(details, art, id) >= 1; },
    false,
    false,
    nullptr,
    true};

// The one writer whose result is used as it stands instead of being compared with 1. Tags are
// dropped before it runs.
const Edit ShowEdit = {"tvshowid",
                       "tvshow",
                       [](CVideoDatabase& db, int id, CVideoInfoTag& details, int&) {
                         return db.GetTvShowInfo("", details, id);
                       },
                       [](CVideoDatabase& db, int id, int, const CVideoInfoTag& details,
                          const ArtMap& art, const NameSet&) {
                         // The seasons' stored artwork is read and passed along with the show's,
                         // since the writer takes both and the client edits only the show's.
                         std::map<int, ArtMap> seasonArt;
                         db.GetTvShowSeasonArt(id, seasonArt);
                         return db.UpdateDetailsForTvShow(id, details, art, seasonArt);
                       },
                       false,
                       true,
                       nullptr,
                       false};

// The show id that FindSeasonDetails filled in reaches the writer here.
const Edit SeasonEdit = {
    "seasonid",
    "season",
    &FindSeasonDetails,
    [](CVideoDatabase& db, int id, int show, const CVideoInfoTag& details, const ArtMap& art,
       const NameSet&) { return db.SetDetailsForSeason(details, art, show, id) >= 1; },
    false,
    false,
    nullptr,
    true};

// The episode's show is looked up first, because the writer needs its id. An episode without a
// show counts as not found, even if its own details load.
const Edit EpisodeEdit = {"episodeid",
                          "episode",
                          [](CVideoDatabase& db, int id, CVideoInfoTag& details, int& show) {
                            show = db.GetTvShowForEpisode(id);
                            return db.GetEpisodeInfo("", details, id) && show > 0;
                          },
                          [](CVideoDatabase& db, int id, int show, const CVideoInfoTag& details,
                             const ArtMap& art, const NameSet&) {
                            return db.SetDetailsForEpisode(details.m_strFileNameAndPath, details,
                                                           art, show, id) >= 1;
                          },
                          true,
                          false,
                          "SELECT c09 FROM episode WHERE idEpisode = %i",
                          false};

// The writer takes the file's path from the loaded details together with the id. This is the one
// kind that is playable and also has its tags replaced.
const Edit MusicVideoEdit = {"musicvideoid",
                             "musicvideo",
                             [](CVideoDatabase& db, int id, CVideoInfoTag& details, int&) {
                               return db.GetMusicVideoInfo("", details, id);
                             },
                             [](CVideoDatabase& db, int id, int, const CVideoInfoTag& details,
                                const ArtMap& art, const NameSet&) {
                               return db.SetDetailsForMusicVideo(details.m_strFileNameAndPath,
                                                                 details, art, id) >= 1;
                             },
                             true,
                             true,
                             "SELECT c04 FROM musicvideo WHERE idMVideo = %i",
                             false};

} // namespace

// Transport and client go unused here and in the five handlers below: all six differ only in the
// table they pass to RunEdit.
CallStatus VideoLibraryMethods::SetMovieDetails(const std::string& /*method*/,
                                                ITransportLayer* /*transport*/, IClient* /*client*/,
                                                const CVariant& parameterObject, CVariant& result)
{
  return RunEdit(MovieEdit, parameterObject, result);
}

// A "resume" member has no effect for a set, which is not playable.
CallStatus VideoLibraryMethods::SetMovieSetDetails(const std::string& /*method*/,
                                                   ITransportLayer* /*transport*/,
                                                   IClient* /*client*/,
                                                   const CVariant& parameterObject,
                                                   CVariant& result)
{
  return RunEdit(SetEdit, parameterObject, result);
}

CallStatus VideoLibraryMethods::SetTVShowDetails(const std::string& /*method*/,
                                                 ITransportLayer* /*transport*/,
                                                 IClient* /*client*/,
                                                 const CVariant& parameterObject, CVariant& result)
{
  return RunEdit(ShowEdit, parameterObject, result);
}

// Seasons without a name stay nameless unless the request carries a title.
CallStatus VideoLibraryMethods::SetSeasonDetails(const std::string& /*method*/,
                                                 ITransportLayer* /*transport*/,
                                                 IClient* /*client*/,
                                                 const CVariant& parameterObject, CVariant& result)
{
  return RunEdit(SeasonEdit, parameterObject, result);
}

CallStatus VideoLibraryMethods::SetEpisodeDetails(const std::string& /*method*/,
                                                  ITransportLayer* /*transport*/,
                                                  IClient* /*client*/,
                                                  const CVariant& parameterObject, CVariant& result)
{
  return RunEdit(EpisodeEdit, parameterObject, result);
}

// Play state and resume point are applied here as for movies, but no message with the changed item
// is sent to the active window.
CallStatus VideoLibraryMethods::SetMusicVideoDetails(const std::string& /*method*/,
                                                     ITransportLayer* /*transport*/,
                                                     IClient* /*client*/,
                                                     const CVariant& parameterObject,
                                                     CVariant& result)
{
  return RunEdit(MusicVideoEdit, parameterObject, result);
}

} // namespace JSONRPC
