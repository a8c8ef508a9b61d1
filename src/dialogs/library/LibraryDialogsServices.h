#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <string>

class CDbUrl;
class CFileItemList;

// One listing of library values that the rule and filter dialogs offer:
// which listing, under which library URL, restricted by a where clause.
struct LibraryListing
{
  enum class Kind
  {
    Common, // a linked value ("genre", "studio", "tag", "country")
    Actors, // actors, or the artists of music videos
    People, // a role ("director", "writer")
    Years,
    MusicVideoAlbums,
    MusicVideoArtists,
    Movies,
    Episodes,
    MusicVideos,
    TvShows,
    Sets,
    Genres, // the music library's
    Albums,
    Artists,
    Songs,
    AlbumTypes,
    Labels,
  };
  Kind kind = Kind::Common;
  std::string url;
  std::string column;
  int contentKind = 1;
  bool albumArtistsOnly = false;
  // Without WHERE; empty lists everything.
  std::string where;
  // One item with the property "total" in place of the values.
  bool countOnly = false;
};

// What the smart playlist and media filter dialogs ask of the libraries'
// listings. GUI thread, under the GUI lock, no lock of the dialogs held.
struct LibraryDialogsServices
{
  // Filled by: dialogs/library (WireLibraryDialogs).
  // Appends the items of the video library listing; false when the
  // database could not be read. Empty: false, no values.
  CServiceSlot<bool(const LibraryListing& listing, CFileItemList& items)> listVideoLibrary;
  // Filled by: application (WireMusicLibraryLinks).
  // The same for the music library. Empty: false, no values.
  CServiceSlot<bool(const LibraryListing& listing, CFileItemList& items)> listMusicLibrary;
  // Filled by: dialogs/library (WireLibraryDialogs).
  // A fresh, empty "videodb://" URL. Empty: none, and the media filter
  // does not open over a video listing.
  CServiceSlot<std::unique_ptr<CDbUrl>()> createVideoDbUrl;
  // Filled by: application (WireMusicLibraryLinks).
  // A fresh, empty "musicdb://" URL. Empty: none.
  CServiceSlot<std::unique_ptr<CDbUrl>()> createMusicDbUrl;
};
