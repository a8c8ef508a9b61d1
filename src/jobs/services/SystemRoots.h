#pragma once

#include <string>

// Where the kernel's and the distribution's description of the machine is
// read from; tests point these at a small tree of their own.
struct SystemRoots
{
  std::string proc = "/proc";
  std::string sys = "/sys";
  std::string etc = "/etc";
};
