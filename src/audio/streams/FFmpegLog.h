#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// FFmpeg's log lines in the program's log: each thread gathers its text
// until a line is complete, and URLs in it lose their user details.
void FFmpegLogCallback(void* context, int level, const char* format, va_list args);

// Removes the gathered text of threads that have none left; the demuxer
// calls it when it is destroyed, so that ended threads leave nothing.
void DropEmptyFFmpegLogBuffers();

// Installs the callback with FFmpeg, and puts FFmpeg's own back.
void RegisterFFmpegLog();
void UnregisterFFmpegLog();

// An unfinished line longer than this is logged as it stands, so that text
// without line feeds cannot grow for ever.
constexpr size_t FFmpegLogMaxPendingBytes = 4096;

// Every URL of a log line with its user name and password replaced.
std::string RedactFFmpegLogLine(const std::string& line);
