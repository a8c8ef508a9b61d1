/*
 * Runs one library scan as a job. The directory and flags are fixed at construction, RunOnDatabase
 * hands them to the job's own scanner, and RequestCancel stops that same scanner.
 */
#include "video/jobs/VideoLibraryScanningJob.h"

#include <cstring>

CVideoLibraryScanningJob::CVideoLibraryScanningJob(const std::string& directory,
                                                   bool scanAll /* = false */,
                                                   bool showProgress /* = true */)
    : m_directory(directory), m_showProgress(showProgress), m_scanAll(scanAll)
{}

CVideoLibraryScanningJob::~CVideoLibraryScanningJob() = default;

bool CVideoLibraryScanningJob::operator==(const CJob* job) const
{
  // Null and other kinds of job are ruled out by type name before the cast.
  if (job == nullptr || std::strcmp(job->GetType(), GetType()) != 0)
    return false;
  const auto* other = dynamic_cast<const CVideoLibraryScanningJob*>(job);
  return other != nullptr && m_directory == other->m_directory && m_scanAll == other->m_scanAll;
}

bool CVideoLibraryScanningJob::RequestCancel()
{
  // Also before the scan has begun: the scanner keeps the stop.
  m_scanner.Stop();
  return true;
}

bool CVideoLibraryScanningJob::RunOnDatabase(CVideoDatabase& db)
{
  // The scanner works through its own connection.
  (void)db;
  m_scanner.ShowDialog(m_showProgress);
  m_scanner.Start(m_directory, m_scanAll);
  // Nothing of the scan's outcome is looked at, so a stopped scan also gives true.
  return true;
}
