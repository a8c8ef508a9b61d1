#include "video/jobs/VideoLibraryRefreshingJob.h"

#include "items/FileItem.h"

#include <cstring>

CVideoLibraryRefreshingJob::CVideoLibraryRefreshingJob(const std::shared_ptr<CFileItem>& item,
                                                       bool forceRefresh, bool refreshAll,
                                                       bool ignoreNfo /* = false */,
                                                       const std::string& searchTitle /* = "" */)
    : CVideoLibraryProgressJob(nullptr), m_item(item), m_forceRefresh(forceRefresh),
      m_refreshAll(refreshAll), m_ignoreNfo(ignoreNfo), m_searchTitle(searchTitle)
{}

CVideoLibraryRefreshingJob::~CVideoLibraryRefreshingJob() = default;

bool CVideoLibraryRefreshingJob::operator==(const CJob* job) const
{
  if (job == nullptr || std::strcmp(job->GetType(), GetType()) != 0)
    return false;
  const auto* other = dynamic_cast<const CVideoLibraryRefreshingJob*>(job);
  if (other == nullptr)
    return false;
  if (m_item == nullptr || other->m_item == nullptr)
    return m_item == other->m_item;
  return m_item->GetPath() == other->m_item->GetPath();
}

bool CVideoLibraryRefreshingJob::RunOnDatabase(CVideoDatabase& db)
{
  (void)db;
  // Not built yet: no refresh is made.
  return false;
}
