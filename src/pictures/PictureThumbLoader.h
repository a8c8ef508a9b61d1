#pragma once

#include "jobs/JobQueue.h"
#include "pictures/ThumbLoader.h"

#include <atomic>

class CFileItem;

// Gives the items of a picture listing their "thumb": a cached small copy
// of each picture, the embedded or extracted thumbnail of each video, and
// the remembered art of everything else. MakeFolderThumb, which the owner
// runs for every reported item, gives folders and comic archives theirs.
class CPictureThumbLoader : public CThumbLoader, public CJobQueue
{
public:
  CPictureThumbLoader();
  ~CPictureThumbLoader() override;

  bool LoadItem(CFileItem* item) override;
  bool LoadItemCached(CFileItem* item) override;
  bool LoadItemLookup(CFileItem*) override { return false; }

  // The next pass rebuilds the thumbs items already have.
  void SetRegenerateThumbs(bool regenerate) { m_regenerateThumbs = regenerate; }

  // On the loader's thread; opens a texture database of its own.
  static void MakeFolderThumb(CFileItem* item);

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;

protected:
  void OnLoaderFinish() override;

private:
  std::atomic<bool> m_regenerateThumbs{false};
};
