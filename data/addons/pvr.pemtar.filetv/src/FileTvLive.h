// File TV's live-TV entries of the back-end table: the stream of the open
// channel, its pause and time shift, and its signal.
#pragma once

#include "FileTvSource.h"
#include "pvr/addons/lib/PVRClientInterface.h"

#include <functional>
#include <optional>
#include <string>

namespace filetv::live
{

// The lineup channel of a unique id, under the back-end's lock.
using FindChannel = std::function<std::optional<Channel>(uint32_t uid)>;
// A packet from the program's allocator.
using AllocatePacket = std::function<DemuxPacket*(int size)>;

void Configure(const std::string& profile, FindChannel find, AllocatePacket allocate, Logger log);
// True for the settings that are the stream's ("pacing", "timeshift",
// "demux").
bool SetSetting(const char* id, const void* value);
// With "demux" on, the back-end hands packets, not bytes.
void AddCapabilities(PVR_CAPABILITIES& capabilities);
void Fill(PVRClient* table);
// Closes the open stream and removes its time-shift file.
void Stop();
// Stop, and what Configure kept is let go: the library may be unloaded.
void Release();

} // namespace filetv::live
