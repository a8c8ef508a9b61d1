#pragma once

#include "jobs/services/SystemRoots.h"
#include "testsupport/TempFolder.h"

namespace jobs_test
{

// A folder of fake /proc, /sys and /etc files, removed at the end.
class TempTree : public testsupport::CTempFolder
{
public:
  TempTree() : CTempFolder("pemtar-jobs") {}

  SystemRoots Roots() const
  {
    return SystemRoots{(Root() / "proc").string(), (Root() / "sys").string(),
                       (Root() / "etc").string()};
  }
};

} // namespace jobs_test
