#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class CAlbum;
class CFileItem;
class CFileItemList;
class CMusicDatabase;
class CVariant;

namespace JSONRPC
{

// The AudioLibrary namespace over the music database: artists, albums,
// songs and genres as item objects, edits of one record, and scans, exports
// and clean-ups handed to the application thread as built-in commands. Each
// call opens a database object of its own on the request thread.
class AudioLibraryMethods
{
public:
  static CallStatus GetArtists(const std::string& method, ITransportLayer* transport,
                               IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus GetArtistDetails(const std::string& method, ITransportLayer* transport,
                                     IClient* client, const CVariant& parameterObject,
                                     CVariant& result);
  static CallStatus GetAlbums(const std::string& method, ITransportLayer* transport,
                              IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus GetAlbumDetails(const std::string& method, ITransportLayer* transport,
                                    IClient* client, const CVariant& parameterObject,
                                    CVariant& result);
  static CallStatus GetSongs(const std::string& method, ITransportLayer* transport, IClient* client,
                             const CVariant& parameterObject, CVariant& result);
  static CallStatus GetSongDetails(const std::string& method, ITransportLayer* transport,
                                   IClient* client, const CVariant& parameterObject,
                                   CVariant& result);
  static CallStatus GetRecentlyAddedAlbums(const std::string& method, ITransportLayer* transport,
                                           IClient* client, const CVariant& parameterObject,
                                           CVariant& result);
  static CallStatus GetRecentlyAddedSongs(const std::string& method, ITransportLayer* transport,
                                          IClient* client, const CVariant& parameterObject,
                                          CVariant& result);
  static CallStatus GetRecentlyPlayedAlbums(const std::string& method, ITransportLayer* transport,
                                            IClient* client, const CVariant& parameterObject,
                                            CVariant& result);
  static CallStatus GetRecentlyPlayedSongs(const std::string& method, ITransportLayer* transport,
                                           IClient* client, const CVariant& parameterObject,
                                           CVariant& result);
  static CallStatus GetGenres(const std::string& method, ITransportLayer* transport,
                              IClient* client, const CVariant& parameterObject, CVariant& result);

  static CallStatus SetArtistDetails(const std::string& method, ITransportLayer* transport,
                                     IClient* client, const CVariant& parameterObject,
                                     CVariant& result);
  static CallStatus SetAlbumDetails(const std::string& method, ITransportLayer* transport,
                                    IClient* client, const CVariant& parameterObject,
                                    CVariant& result);
  static CallStatus SetSongDetails(const std::string& method, ITransportLayer* transport,
                                   IClient* client, const CVariant& parameterObject,
                                   CVariant& result);
  static CallStatus Scan(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus Export(const std::string& method, ITransportLayer* transport, IClient* client,
                           const CVariant& parameterObject, CVariant& result);
  static CallStatus Clean(const std::string& method, ITransportLayer* transport, IClient* client,
                          const CVariant& parameterObject, CVariant& result);

  // The built-in command texts the job methods send; client paths are
  // quoted so that they stay one argument.
  static std::string ScanCommand(const CVariant& parameterObject);
  static std::string ExportCommand(const CVariant& parameterObject);
  static std::string CleanCommand(const CVariant& parameterObject);

  // The names of `wanted` that the "properties" array holds; false when it
  // holds none (or is no array).
  static bool SelectExtraFields(const std::set<std::string>& wanted, const CVariant& fields,
                                std::set<std::string>& found);
  static void SetArtistIdProperty(const std::vector<int>& ids,
                                  const std::shared_ptr<CFileItem>& item);
  static std::shared_ptr<CFileItem> MakeAlbumItem(const CAlbum& album, const std::string& path);
  // The extra fields the request names that only further queries give.
  static CallStatus AddAlbumDetails(const CVariant& parameters, CFileItemList& items,
                                    CMusicDatabase& database);
  static CallStatus AddSongDetails(const CVariant& parameters, CFileItemList& items,
                                   CMusicDatabase& database);

  // True when the library knows the path (an album folder or a song file)
  // and the item received its tag; the item has a label in any case.
  static bool CompleteItemFromLibrary(const std::string& path,
                                      const std::shared_ptr<CFileItem>& item,
                                      const CVariant& parameters);
  // The same through the caller's database, which may be open already.
  static bool CompleteItemFromLibrary(const std::string& path,
                                      const std::shared_ptr<CFileItem>& item,
                                      const CVariant& parameters, CMusicDatabase& database);
  // Adds the songs the parameters name ("file", "songid", "albumid",
  // "artistid", "genreid") and sorts the list; whether anything was found.
  // A caller with many elements keeps the database open across them.
  static bool CollectParameterSongs(const CVariant& parameters, CFileItemList& list);
  static bool CollectParameterSongs(const CVariant& parameters, CFileItemList& list,
                                    CMusicDatabase& database);
  // Library details for an album or song listing; Success when nothing failed.
  static CallStatus AddLibraryDetails(CFileItemList& list, const CVariant& parameters);
};

} // namespace JSONRPC
