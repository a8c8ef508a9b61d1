/*
 * Forwards a disc event to IDVDPlayer::OnDVDNavResult and returns its answer.
 */
#include "player/streams/inputs/DiscPlayerCallback.h"

#include "player/IDVDPlayer.h"

int SendToDiscPlayer(IDVDPlayer* player, void* data, int message)
{
  return player ? player->OnDVDNavResult(data, message) : 0;
}
