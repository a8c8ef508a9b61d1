/*
 * Runs one library cleaning on the connection its base class opens, for a set of path ids and with
 * either a caller's progress bar or the cleaning's own dialog, never both.
 */
#include "video/jobs/VideoLibraryCleaningJob.h"

#include "video/database/VideoDatabase.h"

#include <cstring>

CVideoLibraryCleaningJob::CVideoLibraryCleaningJob(const std::set<int>& paths /* = {} */,
                                                   IProgressBarHandle* progressBar /* = nullptr */)
    : CVideoLibraryProgressJob(progressBar), m_paths(paths), m_showDialog(false)
{}

CVideoLibraryCleaningJob::CVideoLibraryCleaningJob(const std::set<int>& paths, bool showDialog)
    : CVideoLibraryProgressJob(nullptr), m_paths(paths), m_showDialog(showDialog)
{}

bool CVideoLibraryCleaningJob::operator==(const CJob* job) const
{
  if (job == nullptr || std::strcmp(job->GetType(), GetType()) != 0)
    return false;
  const auto* other = dynamic_cast<const CVideoLibraryCleaningJob*>(job);
  // The progress bar is not compared. Ids {3, 5} equal {5, 3}, since a set is ordered, but not
  // {3}; the empty set equals only another empty one.
  return other != nullptr && m_paths == other->m_paths && m_showDialog == other->m_showDialog;
}

bool CVideoLibraryCleaningJob::RunOnDatabase(CVideoDatabase& db)
{
  db.CleanDatabase(GetProgressBar(), m_paths, m_showDialog);
  return true;
}
