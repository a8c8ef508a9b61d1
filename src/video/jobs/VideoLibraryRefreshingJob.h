#pragma once

#include "video/jobs/VideoLibraryJob.h"

#include <memory>
#include <string>

class CFileItem;

// Fetches the library information of one item again: a movie, a tv show
// (with its episodes when refreshAll is on), an episode or a music video.
// Run modally, it asks the user to choose among the matches.
class CVideoLibraryRefreshingJob : public CVideoLibraryProgressJob
{
public:
  CVideoLibraryRefreshingJob(const std::shared_ptr<CFileItem>& item, bool forceRefresh,
                             bool refreshAll, bool ignoreNfo = false,
                             const std::string& searchTitle = "");
  ~CVideoLibraryRefreshingJob() override;

  const char* GetType() const override { return "VideoLibraryRefreshingJob"; }
  bool operator==(const CJob* job) const override;

protected:
  bool RunOnDatabase(CVideoDatabase& db) override;

private:
  std::shared_ptr<CFileItem> m_item;
  bool m_forceRefresh;
  bool m_refreshAll;
  bool m_ignoreNfo;
  std::string m_searchTitle;
};
