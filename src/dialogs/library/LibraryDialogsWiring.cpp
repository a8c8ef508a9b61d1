/*
 * Connects the smart playlist and filter dialogs with their callers and with the video database.
 * WireLibraryDialogs fills two service stores: through one the media windows open the dialogs,
 * through the other the dialogs get their video listings and URLs. ListVideoLibrary turns each
 * listing request into a query on a database opened for that call.
 */
#include "dialogs/library/LibraryDialogsWiring.h"

#include "dialogs/library/GUIDialogMediaFilter.h"
#include "dialogs/library/GUIDialogSmartPlaylistEditor.h"
#include "dialogs/library/LibraryDialogsServices.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "items/VideoDbUrl.h"
#include "playlists/smart/SmartPlaylistDirectory.h"
#include "video/database/VideoDatabase.h"
#include "windows/MediaWindowServices.h"

#include <memory>

namespace
{

// Answers false when the database does not open or the kind belongs to the music library; most
// other answers are the query's own. The kind decides which members of the request count: column,
// for instance, is read for Common and People only.
bool ListVideoLibrary(const LibraryListing& listing, CFileItemList& items)
{
  using Kind = LibraryListing::Kind;
  CVideoDatabase db;
  if (!db.Open())
    return false;
  CDatabase::Filter filter;
  filter.where = listing.where;
  const std::string& url = listing.url;
  const int content = listing.contentKind;
  switch (listing.kind)
  {
    case Kind::Common:
      return db.GetNavCommon(url, items, listing.column.c_str(), content, filter,
                             listing.countOnly);
    case Kind::Actors:
      return db.GetActorsNav(url, items, content, filter, listing.countOnly);
    case Kind::People:
      return db.GetPeopleNav(url, items, listing.column.c_str(), content, filter,
                             listing.countOnly);
    case Kind::Years:
      return db.GetYearsNav(url, items, content, filter);
    case Kind::MusicVideoAlbums:
      // Without a URL, every album of the music videos.
      if (url.empty())
      {
        db.GetMusicVideoAlbumsByName("", items);
        return true;
      }
      return db.GetMusicVideoAlbumsNav(url, items, filter, listing.countOnly);
    // The lookup by name takes neither the URL nor the filter, so both are ignored, and the answer
    // is true even if no artist was found.
    case Kind::MusicVideoArtists:
      db.GetMusicVideoArtistsByName("", items);
      return true;
    case Kind::Movies:
      return db.GetMoviesByWhere(url, filter, items, SortRequest());
    case Kind::Episodes:
      return db.GetEpisodesByWhere(url, filter, items, true, SortRequest());
    case Kind::MusicVideos:
      return db.GetMusicVideosByWhere(url, filter, items, SortRequest());
    case Kind::TvShows:
      return db.GetTvShowsByWhere(url, filter, items, SortRequest());
    case Kind::Sets:
      return db.GetSetsByWhere(url, filter, items);
    default:
      // The rest are music listings.
      return false;
  }
}

} // namespace

// Sets only the slots named here. listMusicLibrary and createMusicDbUrl are left alone, since the
// application fills them.
void WireLibraryDialogs()
{
  CServiceStore<MediaWindowServices>::Update([](MediaWindowServices& windows) {
    windows.editSmartPlaylist = [](const std::string& path, const std::string& type) {
      return CGUIDialogSmartPlaylistEditor::EditPlaylist(path, type);
    };
    windows.createSmartPlaylist = [](const std::string& type) {
      return CGUIDialogSmartPlaylistEditor::NewPlaylist(type);
    };
    windows.editMediaFilter = [](const std::string& path, CSmartPlaylist& filter) {
      CGUIDialogMediaFilter::ShowAndEditFilter(path, filter);
    };
    windows.advancedFilterItems = [](const std::string& filterPath, const CSmartPlaylist& filter,
                                     CFileItemList& results) {
      return XFILE::CSmartPlaylistDirectory::GetDirectory(filter, results, filterPath, true);
    };
  });
  CServiceStore<LibraryDialogsServices>::Update([](LibraryDialogsServices& dialogs) {
    dialogs.listVideoLibrary = ListVideoLibrary;
    // The declared return type lets the CVideoDbUrl be handed out as a pointer to its base class,
    // which is the slot's type.
    dialogs.createVideoDbUrl = []() -> std::unique_ptr<CDbUrl> {
      return std::make_unique<CVideoDbUrl>();
    };
  });
}
