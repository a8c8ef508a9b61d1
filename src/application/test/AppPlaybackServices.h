// What a test of the application's own playback swaps in: the test thread
// is the application thread, and the players are the test's.
#pragma once

#include "application/Application.h"
#include "application/ApplicationPlayerServices.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <thread>

namespace apptest
{

class CAppPlaybackServices
{
public:
  // make(callback) gives the player the application asks for.
  template<class Make>
  void Start(Make make)
  {
    const std::thread::id main = std::this_thread::get_id();
    m_messenger.Update([main](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [main] { return std::this_thread::get_id() == main; };
    });
    m_players.Update([make](ApplicationPlayerServices& table) {
      table.createPlayer = [make](int, IPlayerCallback& callback) -> std::shared_ptr<IPlayer> {
        return make(callback);
      };
    });
  }

  // The application outlives the test: playback messages still queued are
  // dropped and the messenger goes back to the application alone.
  static void ForgetPlaybackMessages()
  {
    const int playback[] = {GuiMsgPlaybackStarted, GuiMsgPlaybackEnded, GuiMsgPlaybackStopped,
                            GuiMsgNotifyAll, 0};
    CGUIWindowManager::GetInstance().RemoveThreadMessageByMessageIds(playback);
    MIVO::MESSAGING::CAppMessenger::Get().Cleanup();
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&CApplication::GetInstance());
  }

private:
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger{
      MIVO::MESSAGING::MessengerServices(
          *CServiceStore<MIVO::MESSAGING::MessengerServices>::Get())};
  testsupport::CScopedServices<ApplicationPlayerServices> m_players{
      ApplicationPlayerServices(*CServiceStore<ApplicationPlayerServices>::Get())};
};

} // namespace apptest
