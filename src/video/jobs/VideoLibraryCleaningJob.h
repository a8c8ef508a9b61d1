#pragma once

#include "video/jobs/VideoLibraryJob.h"

#include <set>

// Removes from the library what is gone from the sources: the paths of the
// path table's ids given, or every path when none is given.
class CVideoLibraryCleaningJob : public CVideoLibraryProgressJob
{
public:
  // Reports in the bar (may be null); shows no dialog of its own.
  CVideoLibraryCleaningJob(const std::set<int>& paths = {},
                           IProgressBarHandle* progressBar = nullptr);
  // The cleaning's own progress dialog when showDialog is on; no bar.
  CVideoLibraryCleaningJob(const std::set<int>& paths, bool showDialog);
  ~CVideoLibraryCleaningJob() override = default;

  const char* GetType() const override { return "VideoLibraryCleaningJob"; }
  bool operator==(const CJob* job) const override;

protected:
  // True whatever the cleaning did: it reports and logs its own failures.
  bool RunOnDatabase(CVideoDatabase& db) override;

private:
  std::set<int> m_paths;
  bool m_showDialog;
};
