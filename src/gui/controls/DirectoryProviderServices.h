#pragma once

#include "core/ServiceStore.h"

class CFileItem;

// What the directory provider's listing job asks of the media libraries'
// art loaders, which are not built yet.
struct DirectoryProviderServices
{
  // Waits for: the thumb loaders.
  // Fills the item's art as the kind's loader does; called on a job worker
  // thread, no lock held, once for each listed item, the job's first call for
  // a kind starting that kind's loader. Empty: the item keeps the art it was
  // listed with.
  CServiceSlot<void(int kind, CFileItem& item)> loadArt;
};
