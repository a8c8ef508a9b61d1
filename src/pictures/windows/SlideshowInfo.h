#pragma once

#include <string>

class CFileItem;

// The picture the info labels 900-980 speak of: the slide on screen, or the
// item the pictures window asks information about. Set and read on the GUI
// thread; its own lock lets other threads read it too.
class CSlideshowInfo
{
public:
  // Has the item's picture tag read on a worker when it has none loaded
  // yet and readTag (the slideshow's loader reads it itself). The position
  // (from 1) and count are the picture's place among those it is shown
  // with (the slideshow's slides, or the pictures of its folder); a count
  // of 0 leaves the slide index empty.
  static void SetCurrentSlide(const CFileItem& item, int position, int count, bool readTag = true);
  static void ResetCurrentSlide();
  // Changes with every new slide, index or tag read: the labels are read
  // again when it has changed.
  static unsigned int CurrentSlideChanges();
  // The text of a picture label for the current slide; "" without one.
  static std::string GetLabel(int info);
  // The slideshow states 990-992 of window 12007; false without it.
  static bool GetCondition(int info);
};
