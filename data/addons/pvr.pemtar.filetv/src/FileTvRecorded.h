#pragma once

#include "pvr/addons/lib/PVRClientInterface.h"

#include <cstdint>
#include <string>

// The recordings' own files served as recorded streams, and their edit
// lists from the .edl beside them. One recording plays at a time.
namespace filetv::recorded
{

bool Open(const std::string& path);
void Close();
bool IsOpen();
int32_t Read(unsigned char* buffer, uint32_t size);
int64_t Seek(int64_t position, int32_t whence);
int64_t Position();
int64_t Length();

// Lines "start end [type]" in seconds; at most count marks, count set to
// what was read. False when there is no list.
bool ReadEdl(const std::string& path, PVR_CUT_MARK* marks, int32_t* count);

} // namespace filetv::recorded
