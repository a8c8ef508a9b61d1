#pragma once

#include <string>

class CFileItem;

// The picture the info labels 900-980 speak of: the slide on screen, or the
// item the pictures window asks information about. Set and read on the GUI
// thread; its own lock lets other threads read it too.
class CSlideshowInfo
{
public:
  // Reads the item's picture tag when it has none loaded yet and readTag
  // (the slideshow's loader has read it, off this thread). The position
  // (from 1) and count are the picture's place among those it is shown
  // with (the slideshow's slides, or the pictures of its folder); a count
  // of 0 leaves the slide index empty.
  static void SetCurrentSlide(const CFileItem& item, int position, int count, bool readTag = true);
  static void ResetCurrentSlide();
  // "" when there is no current slide.
  static std::string CurrentSlidePath();
  // The text of a picture label for the current slide; "" without one.
  static std::string GetLabel(int info);
  // The slideshow states 990-992 of window 12007; false without it.
  static bool GetCondition(int info);
};
