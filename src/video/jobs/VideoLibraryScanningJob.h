#pragma once

#include "video/jobs/VideoLibraryJob.h"
#include "video/scanner/VideoInfoScanner.h"

#include <string>

// Scans a source ("" every source) into the library with a scanner of its own.
class CVideoLibraryScanningJob : public CVideoLibraryJob
{
public:
  CVideoLibraryScanningJob(const std::string& directory, bool scanAll = false,
                           bool showProgress = true);
  ~CVideoLibraryScanningJob() override;

  const char* GetType() const override { return "VideoLibraryScanningJob"; }
  // The show-progress flag makes no other scan.
  bool operator==(const CJob* job) const override;

  bool IsCancellable() const override { return true; }
  // Any thread: stops the scan, also one not begun yet; true whether or not
  // one ran.
  bool RequestCancel() override;

  const std::string& GetDirectory() const { return m_directory; }

protected:
  bool RunOnDatabase(CVideoDatabase& db) override;

private:
  VIDEO::CVideoInfoScanner m_scanner;
  std::string m_directory;
  bool m_showProgress;
  bool m_scanAll;
};
