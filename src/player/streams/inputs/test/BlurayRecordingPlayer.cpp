/*
 * Implements an IDVDPlayer that appends each disc event to a vector owned by the caller, which has
 * to outlive the player.
 */
#include "BlurayRecordingPlayer.h"

#include "player/IDVDPlayer.h"

namespace
{

class CBlurayRecordingPlayer : public IDVDPlayer
{
public:
  explicit CBlurayRecordingPlayer(std::vector<BlurayMessage>& messages) : m_messages(messages) {}

  int OnDVDNavResult(void* data, int message) override
  {
    BlurayMessage m;
    m.message = message;
    // An overlay event carries a group, the others an int or null; reading one as the other would
    // be invalid.
    if (message == BD_EVENT_OVERLAY)
      m.images = static_cast<BlurayOverlayGroup*>(data)->images;
    else if (data)
      m.value = *static_cast<int*>(data);
    m_messages.push_back(m);
    return 0;
  }

private:
  std::vector<BlurayMessage>& m_messages;
};

} // namespace

std::shared_ptr<IDVDPlayer> MakeBlurayRecordingPlayer(std::vector<BlurayMessage>& messages)
{
  return std::make_shared<CBlurayRecordingPlayer>(messages);
}
