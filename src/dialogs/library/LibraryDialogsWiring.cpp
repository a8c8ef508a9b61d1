#include "dialogs/library/LibraryDialogsWiring.h"

#include "dialogs/library/GUIDialogMediaFilter.h"
#include "dialogs/library/GUIDialogSmartPlaylistEditor.h"
#include "windows/MediaWindowServices.h"

void WireLibraryDialogs()
{
  CServiceStore<MediaWindowServices>::Update([](MediaWindowServices& windows) {
    windows.editSmartPlaylist = [](const std::string& path, const std::string& type) {
      return CGUIDialogSmartPlaylistEditor::EditPlaylist(path, type);
    };
    windows.createSmartPlaylist = [](const std::string& type) {
      return CGUIDialogSmartPlaylistEditor::NewPlaylist(type);
    };
    windows.editMediaFilter = [](const std::string& path, CSmartPlaylist& filter) {
      CGUIDialogMediaFilter::ShowAndEditFilter(path, filter);
    };
  });
}
