#pragma once

#include "core/ServiceStore.h"

class CFileItem;

// What the directory provider's listing job asks of the media libraries'
// art loaders.
struct DirectoryProviderServices
{
  // Filled by: pictures (WirePictureInfo).
  // Fills the item's art as the kind's loader does; called on a job worker
  // thread, no lock held, once for each listed item. Pictures (2) and
  // programs and folders (3) are filled; videos (0) and music (1) keep the
  // art they were listed with until their libraries' loaders exist. Empty:
  // the item keeps the art it was listed with.
  CServiceSlot<void(int kind, CFileItem& item)> loadArt;
};
