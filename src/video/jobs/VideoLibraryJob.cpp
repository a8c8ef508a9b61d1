/*
 * Opens a fresh database connection for each run; the progress variant finishes its bar even when
 * opening fails.
 */
#include "video/jobs/VideoLibraryJob.h"

#include "video/database/VideoDatabase.h"

bool CVideoLibraryJob::DoWork()
{
  CVideoDatabase db;
  if (!db.Open())
    return false;
  return RunOnDatabase(db);
}

bool CVideoLibraryProgressJob::DoWork()
{
  const bool result = CVideoLibraryJob::DoWork();
  MarkFinished();
  return result;
}
