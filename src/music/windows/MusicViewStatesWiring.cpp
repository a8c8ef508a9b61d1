#include "music/windows/MusicViewStatesWiring.h"

#include "music/windows/GUIViewStateMusic.h"

namespace
{

template<class ViewState>
void Register(ViewStateClass viewState)
{
  CGUIViewState::RegisterCreator(viewState, [](int, const CFileItemList& items) -> CGUIViewState* {
    return new ViewState(items);
  });
}

} // namespace

void WireMusicViewStates()
{
  Register<CGUIViewStateMusicDatabase>(ViewStateClass::MusicDatabase);
  Register<CGUIViewStateMusicSearch>(ViewStateClass::MusicSearch);
  Register<CGUIViewStateMusicSmartPlaylist>(ViewStateClass::MusicSmartPlaylist);
  Register<CGUIViewStateMusicPlaylist>(ViewStateClass::MusicPlaylist);
  Register<CGUIViewStateWindowMusicSongs>(ViewStateClass::WindowMusicSongs);
  Register<CGUIViewStateWindowMusicPlaylist>(ViewStateClass::WindowMusicPlaylist);
  Register<CGUIViewStateWindowMusicNav>(ViewStateClass::WindowMusicNav);
}
