#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <string>

class CFileItem;
class CJob;

// What the picture thumb loader asks of the video art loader for videos in
// picture folders. Called on the loader's thread ("BackgroundLoader") or, for
// a finished job, on a job worker; no lock held.
struct PictureThumbServices
{
  // Filled by: video/thumbs (WireVideoThumbs).
  // Fills the item's "thumb" from its art, the texture database or a local
  // thumbnail; true when it has one afterwards. Empty: false.
  CServiceSlot<bool(CFileItem& item)> fillVideoThumb;
  // Filled by: video/thumbs (WireVideoThumbs).
  // The "video" image URL under which a thumbnail extracted from the item's
  // file is cached. Empty: "", so nothing is looked up or extracted.
  CServiceSlot<std::string(const CFileItem& item)> getEmbeddedThumbURL;
  // Filled by: video/thumbs (WireVideoThumbs).
  // A new thumbnail extraction job for a copy of the item, caching under
  // target; two are equal when their list paths and targets are. Empty: null,
  // nothing is queued.
  CServiceSlot<CJob*(const CFileItem& item, const std::string& listPath, const std::string& target)>
      createThumbExtractor;
  // Filled by: video/thumbs (WireVideoThumbs).
  // The item of a finished extraction job, with the job's list path as its
  // path. Empty: null, no listing is told.
  CServiceSlot<std::shared_ptr<CFileItem>(CJob& job)> extractedItem;
};
