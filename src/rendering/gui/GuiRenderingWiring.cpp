/*
 * Fills the service slots through which other parts of the program reach the GUI's textures and
 * subtitle fonts. One lookup, answered by the texture manager, goes into four stores; the video
 * renderer's store gets the functions that create a subtitle layout and unload its fonts. The
 * slots hold these functions only once WireGuiRendering has run.
 */
#include "rendering/gui/GuiRenderingWiring.h"

#include "filesystem/addons/AddonsDirectoryServices.h"
#include "filesystem/library/LibraryServices.h"
#include "filesystem/sources/SourcesDirectoryServices.h"
#include "player/video/VideoRenderServices.h"
#include "rendering/gui/SubtitleTextLayout.h"
#include "rendering/gui/TextureManager.h"
#include "video/database/VideoDatabaseServices.h"

// Category, node, library-folder and removable-disk icons exist when the
// skin's textures hold them.
void WireGuiRendering()
{
  // The instance is fetched inside the lambda, so wiring alone does not construct the texture
  // manager.
  const auto hasTexture = [](const std::string& name) {
    return CGUITextureManager::GetInstance().HasTexture(name);
  };
  CServiceStore<AddonsDirectoryServices>::Update(
      [hasTexture](AddonsDirectoryServices& addons) { addons.hasTexture = hasTexture; });
  CServiceStore<SourcesDirectoryServices>::Update(
      [hasTexture](SourcesDirectoryServices& sources) { sources.hasTexture = hasTexture; });
  CServiceStore<LibraryServices>::Update(
      [hasTexture](LibraryServices& library) { library.hasTexture = hasTexture; });
  CServiceStore<VideoDatabaseServices>::Update(
      [hasTexture](VideoDatabaseServices& videos) { videos.hasTexture = hasTexture; });
  CServiceStore<VideoRenderServices>::Update([](VideoRenderServices& video) {
    video.createSubtitleLayout = &CSubtitleTextLayout::Create;
    video.unloadSubtitleFonts = &CSubtitleTextLayout::UnloadFonts;
  });
}
