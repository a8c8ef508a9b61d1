/*
 * Registers seven video view state classes with CGUIViewState, each under its own ViewStateClass
 * key. The key is the only link between the two, so a mismatched pair would give a window or
 * listing another one's view state.
 */
#include "video/windows/VideoViewStatesWiring.h"

#include "video/windows/GUIViewStateVideo.h"

void WireVideoViewStates()
{
  CGUIViewState::RegisterClass<CGUIViewStateWindowVideoFiles>(ViewStateClass::WindowVideoFiles);
  CGUIViewState::RegisterClass<CGUIViewStateWindowVideoNav>(ViewStateClass::WindowVideoNav);
  CGUIViewState::RegisterClass<CGUIViewStateWindowVideoPlaylist>(
      ViewStateClass::WindowVideoPlaylist);
  CGUIViewState::RegisterClass<CGUIViewStateVideoMovies>(ViewStateClass::VideoMovies);
  CGUIViewState::RegisterClass<CGUIViewStateVideoMusicVideos>(ViewStateClass::VideoMusicVideos);
  CGUIViewState::RegisterClass<CGUIViewStateVideoTVShows>(ViewStateClass::VideoTVShows);
  CGUIViewState::RegisterClass<CGUIViewStateVideoEpisodes>(ViewStateClass::VideoEpisodes);
}
