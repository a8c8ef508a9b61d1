/*
 * Turns the options of a video library URL into SQL joins and conditions on a filter, and lets a
 * smart playlist named in the URL add conditions and sorting. GetFilter picks a branch by the URL
 * type and, for tvshows, by the item type, then hands person, genre, studio and similar options to
 * two helpers that join through link tables. Everything accumulates in the caller's filter, so a
 * false return can leave it partly filled. Playlists come last, after the plain options.
 */
#include "core/Log.h"
#include "items/SortUtils.h"
#include "items/VideoDbUrl.h"
#include "settings/Settings.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <string>

namespace
{

// The absent value covers a missing key only. An option that is present goes through asInteger
// with a fallback of 0, so callers that must tell "not given" from 0 pass -1.
int IntOption(const CUrlOptions::UrlOptions& options, const char* name, int absent = 0)
{
  const auto it = options.find(name);
  if (it == options.end())
    return absent;
  return static_cast<int>(it->second.asInteger(0));
}

} // namespace

// Ids from the options are read as integers and printed back; names only
// ever reach the SQL quoted by PrepareSQL; field and table names come from
// the fixed tables below, never from the URL.
void CVideoDatabase::FilterByLinkedId(const char* field, const char* table,
                                      const std::string& media, const char* view, const char* key,
                                      const CUrlOptions::UrlOptions& options, Filter& filter)
{
  // The option key is the field name plus "id", while the column takes the table name. Field
  // "director" with table "actor" reads "directorid" and tests director_link.actor_id.
  const auto it = options.find(std::string(field) + "id");
  if (it == options.end())
    return;
  const int id = static_cast<int>(it->second.asInteger(0));
  // Link tables are shared by several media types, so the id alone is ambiguous; the media_type
  // test keeps a movie from matching the links of a show with the same number.
  filter.AddJoin(
      PrepareSQL("JOIN %s_link ON %s_link.media_id=%s_view.%s AND %s_link.media_type='%s'", field,
                 field, view, key, field, media.c_str()));
  filter.AppendWhere(PrepareSQL("%s_link.%s_id = %i", field, table, id));
}

void CVideoDatabase::FilterByLinkedName(const char* field, const char* table,
                                        const std::string& media, const char* view, const char* key,
                                        const CUrlOptions::UrlOptions& options, Filter& filter)
{
  const auto it = options.find(field);
  if (it == options.end())
    return;
  const std::string name = it->second.asString();
  filter.AddJoin(
      PrepareSQL("JOIN %s_link ON %s_link.media_id=%s_view.%s AND %s_link.media_type='%s'", field,
                 field, view, key, field, media.c_str()));
  // This join refers to the link table, so it has to follow the one above. For directors it reads:
  // JOIN actor ON actor.actor_id=director_link.actor_id.
  filter.AddJoin(
      PrepareSQL("JOIN %s ON %s.%s_id=%s_link.%s_id", table, table, table, field, table));
  filter.AppendWhere(PrepareSQL("%s.name like '%s'", table, name.c_str()));
}

// Returns false for an invalid URL, an unknown type or a playlist that fails to load. Both url and
// sorting may be changed on the way.
bool CVideoDatabase::GetFilter(CDbUrl& url, Filter& filter, SortRequest& sorting)
{
  if (!url.IsValid())
    return false;
  const std::string type = url.GetType();
  // The pointer form of the cast yields null for another URL class instead of throwing. The item
  // type is then empty, and the tvshows branch adds no conditions.
  const auto* videoUrl = dynamic_cast<const CVideoDbUrl*>(&url);
  const std::string itemType = videoUrl != nullptr ? videoUrl->GetItemType() : std::string();
  const CUrlOptions::UrlOptions& options = url.GetOptions();

  const auto has = [&options](const char* name) { return options.find(name) != options.end(); };
  const auto text = [&options](const char* name) {
    const auto it = options.find(name);
    return it == options.end() ? std::string() : it->second.asString();
  };
  // Media names the owner of the links, view and key the row being listed; they differ when
  // seasons or episodes are filtered by their show's links. With byName false, only the id form of
  // the option is honoured.
  const auto link = [&](const char* field, const char* table, const char* media, const char* view,
                        const char* key, bool byName) {
    FilterByLinkedId(field, table, media, view, key, options, filter);
    if (byName)
      FilterByLinkedName(field, table, media, view, key, options, filter);
  };

  if (type == "movies")
  {
    const auto movie = [&](const char* field, const char* table) {
      link(field, table, "movie", "movie", "idMovie", true);
    };
    movie("genre", "genre");
    movie("country", "country");
    movie("studio", "studio");
    movie("director", "actor");
    // The column number is padded to two digits, so 7 gives movie_view.c07. The year must equal
    // the whole column here.
    if (has("year"))
      filter.AppendWhere(PrepareSQL("movie_view.c%02d = '%i'", 7, IntOption(options, "year")));
    movie("actor", "actor");
    if (has("setid"))
      filter.AppendWhere(PrepareSQL("movie_view.idSet = %i", IntOption(options, "setid")));
    if (has("set"))
      filter.AppendWhere(PrepareSQL("movie_view.strSet LIKE '%s'", text("set").c_str()));
    movie("tag", "tag");
  }
  else if (type == "tvshows")
  {
    if (itemType == "tvshows")
    {
      link("genre", "genre", "tvshow", "tvshow", "idShow", true);
      link("studio", "studio", "tvshow", "tvshow", "idShow", true);
      link("director", "actor", "tvshow", "tvshow", "idShow", false);
      // Doubled percent signs print as one, so 1999 becomes like '%1999%' and matches a year
      // anywhere inside the column's text.
      if (has("year"))
        filter.AppendWhere(
            PrepareSQL("tvshow_view.c%02d like '%%%i%%'", 5, IntOption(options, "year")));
      link("actor", "actor", "tvshow", "tvshow", "idShow", true);
      link("tag", "tag", "tvshow", "tvshow", "idShow", true);
    }
    else if (itemType == "seasons")
    {
      if (has("tvshowid"))
        filter.AppendWhere(PrepareSQL("season_view.idShow = %i", IntOption(options, "tvshowid")));
      // Joins season_view.idShow to links of media type tvshow, so a season matches through its
      // show's genres.
      link("genre", "genre", "tvshow", "season", "idShow", false);
      link("director", "actor", "tvshow", "season", "idShow", false);
      if (has("year"))
        filter.AppendWhere(
            PrepareSQL("season_view.premiered like '%%%i%%'", IntOption(options, "year")));
      link("actor", "actor", "tvshow", "season", "idShow", false);
    }
    else if (itemType == "episodes")
    {
      // With -1 as default, a missing tvshowid goes to the else branch, where season is not used,
      // while tvshowid=0 still counts as a show.
      const int idShow = IntOption(options, "tvshowid", -1);
      const int season = IntOption(options, "season", -1);
      if (idShow > -1)
      {
        link("genre", "genre", "tvshow", "episode", "idShow", true);
        link("director", "actor", "tvshow", "episode", "idShow", true);
        // The show condition is added once: together with the year if there is one, otherwise on
        // its own after the links.
        const bool year = has("year");
        if (year)
          filter.AppendWhere(
              PrepareSQL("episode_view.idShow = %i and episode_view.premiered like '%%%i%%'",
                         idShow, IntOption(options, "year")));
        link("actor", "actor", "tvshow", "episode", "idShow", true);
        if (!year)
          filter.AppendWhere(PrepareSQL("episode_view.idShow = %i", idShow));
        // Season 0 takes only rows with c12 = 0. Season 2 takes rows with c12 = 2, plus those with
        // c12 = 0 whose c15 is 0 or 2. Without a season, no condition is added.
        if (season == 0)
          filter.AppendWhere(PrepareSQL("episode_view.c%02d = %i", 12, 0));
        else if (season > 0)
          filter.AppendWhere(PrepareSQL("(episode_view.c%02d = %i or (episode_view.c%02d = 0 and "
                                        "(episode_view.c%02d = 0 or episode_view.c%02d = %i)))",
                                        12, season, 12, 15, 15, season));
      }
      else
      {
        if (has("year"))
          filter.AppendWhere(
              PrepareSQL("episode_view.premiered like '%%%i%%'", IntOption(options, "year")));
        link("director", "actor", "episode", "episode", "idEpisode", true);
      }
    }
  }
  else if (type == "musicvideos")
  {
    const auto video = [&](const char* field, const char* table) {
      link(field, table, "musicvideo", "musicvideo", "idMVideo", true);
    };
    video("genre", "genre");
    video("studio", "studio");
    video("director", "actor");
    if (has("year"))
      filter.AppendWhere(PrepareSQL("musicvideo_view.c%02d = '%i'", 7, IntOption(options, "year")));
    const bool albums = itemType == "albums";
    if (has("artistid"))
    {
      // For albums no join is added, so the query that receives this filter must already include
      // actor_link, and actor for the name test below.
      if (!albums)
        filter.AddJoin("JOIN actor_link ON actor_link.media_id=musicvideo_view.idMVideo AND "
                       "actor_link.media_type='musicvideo'");
      filter.AppendWhere(PrepareSQL("actor_link.actor_id = %i", IntOption(options, "artistid")));
    }
    if (has("artist"))
    {
      if (!albums)
      {
        filter.AddJoin("JOIN actor_link ON actor_link.media_id=musicvideo_view.idMVideo AND "
                       "actor_link.media_type='musicvideo'");
        filter.AddJoin("JOIN actor ON actor.actor_id=actor_link.actor_id");
      }
      filter.AppendWhere(PrepareSQL("actor.name LIKE '%s'", text("artist").c_str()));
    }
    // The id is that of a music video, not of an album: its c09 is looked up and every video
    // sharing that value matches.
    if (has("albumid"))
      filter.AppendWhere(
          PrepareSQL("musicvideo_view.c%02d = (select c%02d from musicvideo where idMVideo = %i)",
                     9, 9, IntOption(options, "albumid")));
    video("tag", "tag");
  }
  else
    return false;

  const auto services = GetServices<VideoDatabaseServices>();
  if (has("xsp"))
  {
    SmartPlaylistFilter playlist;
    if (!services->loadSmartPlaylist(*this, text("xsp"), playlist))
      return false;
    // A playlist that doesn't fit the listed items is skipped without an error, and the URL keeps
    // its option.
    if (playlist.type == itemType || (playlist.group == itemType && !playlist.groupMixed) ||
        (playlist.type == "episodes" && itemType == "tvshows"))
    {
      filter.AppendWhere(playlist.where);
      // A limit of 0, SortByNone and SortOrderNone mean the playlist sets nothing, so the caller's
      // values stay.
      if (playlist.limit != 0)
        sorting.limitEnd = static_cast<int>(playlist.limit);
      if (playlist.order != SortByNone)
        sorting.sortBy = playlist.order;
      if (playlist.direction != SortOrderNone)
        sorting.sortOrder = playlist.direction;
      if (CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING))
        sorting.sortAttributes = SortAttributeIgnoreArticle;
    }
  }
  if (has("filter"))
  {
    SmartPlaylistFilter playlist;
    if (!services->loadSmartPlaylist(*this, text("filter"), playlist))
      return false;
    // Unlike xsp, this contributes conditions only, no limit or sorting. On a type mismatch the
    // option is taken off the caller's URL, so the URL no longer names a filter that wasn't
    // applied.
    if (playlist.type == itemType)
      filter.AppendWhere(playlist.where);
    else
      url.RemoveOption("filter");
  }
  return true;
}
