#include "video/windows/VideoViewStatesWiring.h"

#include "video/windows/GUIViewStateVideo.h"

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

void WireVideoViewStates()
{
  Register<CGUIViewStateWindowVideoFiles>(ViewStateClass::WindowVideoFiles);
  Register<CGUIViewStateWindowVideoNav>(ViewStateClass::WindowVideoNav);
  Register<CGUIViewStateWindowVideoPlaylist>(ViewStateClass::WindowVideoPlaylist);
  Register<CGUIViewStateVideoMovies>(ViewStateClass::VideoMovies);
  Register<CGUIViewStateVideoMusicVideos>(ViewStateClass::VideoMusicVideos);
  Register<CGUIViewStateVideoTVShows>(ViewStateClass::VideoTVShows);
  Register<CGUIViewStateVideoEpisodes>(ViewStateClass::VideoEpisodes);
}
