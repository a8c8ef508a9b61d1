#pragma once

#include "jobs/Job.h"

#include <memory>
#include <string>
#include <vector>

class CFileItem;

// Takes a frame of each video a scan stored without art, after the scan:
// the scan stores its rows at full speed and the pictures follow. Each frame
// lands in the library as the item's thumb, with the file's stream details,
// and is announced as a library update and to the windows as it lands. A
// video stored with art of its own gets its stream details alone (no frame
// decoded), announced the same way. Cancelled with the other jobs at quit;
// what it did not take is taken when a window lists the item.
class CVideoFrameArtJob : public CJob
{
public:
  explicit CVideoFrameArtJob(std::vector<std::shared_ptr<CFileItem>> items);
  ~CVideoFrameArtJob() override;

  const char* GetType() const override { return "CVideoFrameArtJob"; }
  bool DoWork() override;

private:
  void Store(CFileItem& item, const std::string& frame, bool streamsFound);

  std::vector<std::shared_ptr<CFileItem>> m_items;
};
