/*
 * Opens pictures from a path in two ways. A single path goes to the pictures window when it is an
 * archive or comic book, and otherwise travels as a message to the slideshow window. A folder is
 * listed here instead: its plain pictures are added to the slideshow one by one, the show is
 * started, and the window is activated last.
 */
#include "pictures/windows/PictureCommands.h"

#include "filesystem/Directory.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/PictureThumbLoader.h"
#include "pictures/windows/GUIViewStateWindowPictures.h"
#include "pictures/windows/GUIWindowPictures.h"
#include "pictures/windows/GUIWindowSlideShow.h"

namespace PictureCommands
{

void ShowPicture(const std::string& path)
{
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  const CFileItem item(path, false);
  if (item.IsCBZ() || item.IsCBR() || PathUtils::IsZIP(path) || PathUtils::IsRAR(path))
  {
    const bool rar = item.IsCBR() || PathUtils::IsRAR(path);
    const CURL archive = PathUtils::CreateArchivePath(rar ? "rar" : "zip", CURL(path), "");
    if (auto* pictures = windows.GetWindow<CGUIWindowPictures>(WindowPictures))
      pictures->OnShowPictureRecursive(archive.Get());
    return;
  }
  CGUIMessage message(GuiMsgShowPicture, 0, 0);
  message.SetStringParam(path);
  windows.SendMessage(message, WindowSlideshow);
}

void FolderSlideshow(const std::string& path, bool withThumbs)
{
  auto* slideshow = CGUIWindowManager::GetInstance().GetWindow<CGUIWindowSlideShow>(
      WindowSlideshow);
  if (slideshow == nullptr)
    return;
  CFileItemList items;
  if (!XFILE::CDirectory::GetDirectory(path, items, CGUIViewStateWindowPictures::Extensions()))
    return;
  // Reset waits until the listing has succeeded, so a folder that can't be read leaves the slides
  // already in the window as they were.
  slideshow->Reset();
  CPictureThumbLoader thumbs;
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto entry = items.Get(i);
    // Archives and comic books are folders of pictures, not pictures.
    if (entry->m_bIsFolder || entry->IsCBZ() || entry->IsCBR() ||
        PathUtils::IsZIP(entry->GetPath()) || PathUtils::IsRAR(entry->GetPath()))
      continue;
    if (withThumbs)
      thumbs.LoadItem(entry.get());
    slideshow->Add(entry.get());
  }
  // With no plain picture in the folder, the window is not opened on an empty show.
  if (slideshow->NumSlides() == 0)
    return;
  slideshow->StartSlideShow();
  CGUIWindowManager::GetInstance().ActivateWindow(WindowSlideshow);
}

} // namespace PictureCommands
