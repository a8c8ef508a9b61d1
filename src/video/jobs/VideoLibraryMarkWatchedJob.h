#pragma once

#include "video/jobs/VideoLibraryJob.h"

#include <memory>

class CFileItem;

// Marks an item watched or unwatched in the library; a folder item together
// with every file below it.
class CVideoLibraryMarkWatchedJob : public CVideoLibraryJob
{
public:
  CVideoLibraryMarkWatchedJob(const std::shared_ptr<CFileItem>& item, bool mark);
  ~CVideoLibraryMarkWatchedJob() override;

  const char* GetType() const override { return "CVideoLibraryMarkWatchedJob"; }
  bool operator==(const CJob* job) const override;

protected:
  // False without the current profile's right to write databases.
  bool RunOnDatabase(CVideoDatabase& db) override;

private:
  std::shared_ptr<CFileItem> m_item;
  bool m_mark;
};
