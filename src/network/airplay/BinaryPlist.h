#pragma once

#include <cstddef>
#include <string>

// The members of a binary "/play" property list the receiver acts on. The
// library is only reached from BinaryPlist.cpp.
struct AirPlayPlayList
{
  bool hasStartPosition = false;
  double startPosition = 0.0;
  bool hasRate = false;
  double rate = 1.0;
  std::string location;
  bool hasHost = false;
  std::string host;
  bool hasPath = false;
  std::string path;
};

// False when the bytes do not decode to a dict with at least one member.
bool ReadBinaryPlayList(const char* bytes, size_t length, AirPlayPlayList& out);
