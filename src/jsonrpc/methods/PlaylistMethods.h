/*
 * Declares the JSON-RPC handlers for the player's queues, all static, so the class holds no state
 * between calls. The eight handlers share one signature: the call's parameters come in through
 * parameterObject, the answer goes into result, and the returned CallStatus tells whether the call
 * was accepted. The helpers below them work on a plain playlist number, and each deals with a
 * single property or element.
 */
#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <string>

// Both types are used only by reference in these declarations, so forward declarations are enough
// and includers need not pull in the full headers.
class CFileItemList;
class CVariant;

namespace JSONRPC
{

// "Playlist" namespace: the music (0) and video (1) queues of the playlist
// player, changed only on the main thread, and the slideshow's slides (2),
// which only take reading, adding and clearing.
class PlaylistMethods
{
public:
  static CallStatus GetPlaylists(const std::string& method, ITransportLayer* transport,
                                 IClient* client, const CVariant& parameterObject,
                                 CVariant& result);
  static CallStatus GetProperties(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
  static CallStatus GetItems(const std::string& method, ITransportLayer* transport, IClient* client,
                             const CVariant& parameterObject, CVariant& result);
  static CallStatus Add(const std::string& method, ITransportLayer* transport, IClient* client,
                        const CVariant& parameterObject, CVariant& result);
  static CallStatus Insert(const std::string& method, ITransportLayer* transport, IClient* client,
                           const CVariant& parameterObject, CVariant& result);
  static CallStatus Remove(const std::string& method, ITransportLayer* transport, IClient* client,
                           const CVariant& parameterObject, CVariant& result);
  static CallStatus Clear(const std::string& method, ITransportLayer* transport, IClient* client,
                          const CVariant& parameterObject, CVariant& result);
  static CallStatus Swap(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);

  // The status is returned apart from the value, so a caller must look at it before using what is
  // in value.
  static CallStatus ReadPlaylistProperty(int playlist, const std::string& name, CVariant& value);
  // Whether any element gave items.
  static bool ItemsForPlaylist(int playlist, const CVariant& item, CFileItemList& items);
  static bool MediaMatchesPlaylist(int playlist, const CVariant& element);
};

} // namespace JSONRPC
