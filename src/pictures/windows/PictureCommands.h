#pragma once

#include <string>

// What the application's messages ask of the pictures: one picture (or an
// archive's pictures), or a folder's pictures as a running slideshow. GUI
// thread.
namespace PictureCommands
{
void ShowPicture(const std::string& path);
void FolderSlideshow(const std::string& path, bool withThumbs);
} // namespace PictureCommands
