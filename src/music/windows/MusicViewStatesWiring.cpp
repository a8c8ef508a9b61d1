/*
 * Ties each music view-state class to the key it is registered under in the view-state factory,
 * one registration per class. The template argument names the class and the function argument its
 * key, so the two must be kept in step.
 */
#include "music/windows/MusicViewStatesWiring.h"

#include "music/windows/GUIViewStateMusic.h"

void WireMusicViewStates()
{
  CGUIViewState::RegisterClass<CGUIViewStateMusicDatabase>(ViewStateClass::MusicDatabase);
  CGUIViewState::RegisterClass<CGUIViewStateMusicSearch>(ViewStateClass::MusicSearch);
  CGUIViewState::RegisterClass<CGUIViewStateMusicSmartPlaylist>(ViewStateClass::MusicSmartPlaylist);
  CGUIViewState::RegisterClass<CGUIViewStateMusicPlaylist>(ViewStateClass::MusicPlaylist);
  CGUIViewState::RegisterClass<CGUIViewStateWindowMusicSongs>(ViewStateClass::WindowMusicSongs);
  CGUIViewState::RegisterClass<CGUIViewStateWindowMusicPlaylist>(
      ViewStateClass::WindowMusicPlaylist);
  CGUIViewState::RegisterClass<CGUIViewStateWindowMusicNav>(ViewStateClass::WindowMusicNav);
}
