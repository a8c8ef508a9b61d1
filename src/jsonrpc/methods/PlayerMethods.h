#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <cstdint>
#include <string>

class CVariant;

namespace JSONRPC
{

// Which players play: a bit set.
enum PlayerTypeFlag : int
{
  PlayerNone = 0,
  PlayerVideo = 1,
  PlayerAudio = 2,
  PlayerPicture = 4,
};

// "Player" namespace: player 0 plays audio from the music playlist, 1 video
// from the video playlist, 2 pictures in the slideshow. The handlers never
// touch a window or the playlist player from the request's thread: they
// send to the main thread and wait.
class PlayerMethods
{
public:
  static CallStatus GetActivePlayers(const std::string& method, ITransportLayer* transport,
                                     IClient* client, const CVariant& parameterObject,
                                     CVariant& result);
  static CallStatus GetPlayers(const std::string& method, ITransportLayer* transport,
                               IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus GetProperties(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
  static CallStatus GetItem(const std::string& method, ITransportLayer* transport, IClient* client,
                            const CVariant& parameterObject, CVariant& result);
  static CallStatus Open(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus PlayPause(const std::string& method, ITransportLayer* transport,
                              IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus Stop(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus SetSpeed(const std::string& method, ITransportLayer* transport, IClient* client,
                             const CVariant& parameterObject, CVariant& result);
  static CallStatus Seek(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus Move(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus Zoom(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus Rotate(const std::string& method, ITransportLayer* transport, IClient* client,
                           const CVariant& parameterObject, CVariant& result);
  static CallStatus GoTo(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus SetShuffle(const std::string& method, ITransportLayer* transport,
                               IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus SetRepeat(const std::string& method, ITransportLayer* transport,
                              IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus SetPartymode(const std::string& method, ITransportLayer* transport,
                                 IClient* client, const CVariant& parameterObject,
                                 CVariant& result);
  static CallStatus SetAudioStream(const std::string& method, ITransportLayer* transport,
                                   IClient* client, const CVariant& parameterObject,
                                   CVariant& result);
  static CallStatus SetSubtitle(const std::string& method, ITransportLayer* transport,
                                IClient* client, const CVariant& parameterObject, CVariant& result);

  static int ActivePlayerTypes();
  static int PlaylistOfPlayerType(int type);
  static int PlayerTypeOfId(const CVariant& playerId);
  static CallStatus ReadPlayerProperty(int type, const std::string& name, CVariant& value);
  static bool IsLiveChannelPlaying();
  // "one" 1, "all" 2, anything else 0.
  static int RepeatStateFromText(const CVariant& value);
  static double SecondsFromTimeObject(const CVariant& time);
  // Hours are not wrapped at 24.
  static void TimeObjectFromMilliseconds(int64_t milliseconds, CVariant& time);
  static void SendActionToSlideshow(int actionId);
  static CallStatus StartPictureSlideshow(const std::string& folder, bool recursive, bool random,
                                          const std::string& firstPicture = std::string());
};

} // namespace JSONRPC
