#pragma once

#include "jobs/Job.h"

#include <string>

// Asks the user which media window should open for newly attached storage.
class CAutorunMediaJob : public CJob
{
public:
  CAutorunMediaJob(const std::string& label, const std::string& path);
  bool DoWork() override;

private:
  std::string m_path;
  std::string m_label;
};
