#pragma once

#include "jobs/Job.h"

#include <string>

// Turns the disc in a drive into an automatic media source.
class CDetectDisc : public CJob
{
public:
  CDetectDisc(const std::string& path, bool autorun);
  bool DoWork() override;

private:
  std::string m_path;
  bool m_autorun = false;
};
