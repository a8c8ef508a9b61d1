/*
 * Answers format questions from one table and from ranges in the enum's order, and turns a
 * device's delay stamp into a present value by comparing it with the monotonic clock. The table
 * and range checks both lean on the declaration order of AEDataFormat, so the two must change
 * together.
 */
#include "audio/streams/AEAudioFormat.h"

#include <algorithm>
#include <time.h>

namespace
{

struct FormatRow
{
  const char* name;
  unsigned bits;
};

// Indexed directly by the enum value, so rows must stay in enum order. An enumerator without a row
// here would get a null name and 0 bits.
constexpr FormatRow Formats[AE_FMT_MAX] = {
    {"AE_FMT_U8", 8},          {"AE_FMT_S16BE", 16},     {"AE_FMT_S16LE", 16},
    {"AE_FMT_S16NE", 16},      {"AE_FMT_S32BE", 32},     {"AE_FMT_S32LE", 32},
    {"AE_FMT_S32NE", 32},      {"AE_FMT_S24BE4", 32},    {"AE_FMT_S24LE4", 32},
    {"AE_FMT_S24NE4", 32},     {"AE_FMT_S24NE4MSB", 32}, {"AE_FMT_S24BE3", 24},
    {"AE_FMT_S24LE3", 24},     {"AE_FMT_S24NE3", 24},    {"AE_FMT_DOUBLE", 64},
    {"AE_FMT_FLOAT", 32},      {"AE_FMT_AAC", 16},       {"AE_FMT_AC3", 16},
    {"AE_FMT_DTS", 16},        {"AE_FMT_EAC3", 16},      {"AE_FMT_TRUEHD", 16},
    {"AE_FMT_DTSHD", 16},      {"AE_FMT_LPCM", 32},      {"AE_FMT_U8P", 8},
    {"AE_FMT_S16NEP", 16},     {"AE_FMT_S32NEP", 32},    {"AE_FMT_S24NE4P", 32},
    {"AE_FMT_S24NE4MSBP", 32}, {"AE_FMT_S24NE3P", 24},   {"AE_FMT_DOUBLEP", 64},
    {"AE_FMT_FLOATP", 32},
};

bool IsKnown(AEDataFormat format)
{
  return format >= 0 && format < AE_FMT_MAX;
}

} // namespace

unsigned FormatBits(AEDataFormat format)
{
  return IsKnown(format) ? Formats[format].bits : 0;
}

unsigned FormatUsedBits(AEDataFormat format)
{
  // Four-byte containers holding 24-bit samples: AE_FMT_S24LE4 occupies 32 bits but yields 24
  // here.
  return format >= AE_FMT_S24BE4 && format <= AE_FMT_S24NE4MSB ? 24 : FormatBits(format);
}

int FormatAlignShift(AEDataFormat format)
{
  if (format == AE_FMT_S24NE4MSB)
    return 8;
  if (format == AE_FMT_S24NE3)
    return -8;
  return 0;
}

const char* FormatName(AEDataFormat format)
{
  return IsKnown(format) ? Formats[format].name : "UNKNOWN";
}

bool IsRawFormat(AEDataFormat format)
{
  return format >= AE_FMT_AAC && format < AE_FMT_U8P;
}

bool IsPlanarFormat(AEDataFormat format)
{
  return format >= AE_FMT_U8P && format <= AE_FMT_FLOATP;
}

int64_t AEPerformanceCounter()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened before multiplying, so a 32-bit tv_sec cannot overflow; 2 s and 5 ns give 2000000005.
  return static_cast<int64_t>(now.tv_sec) * AEPerformanceFrequency + now.tv_nsec;
}

double AEDelayInfo::CurrentDelay() const
{
  if (tick == 0)
    return delay;
  const double elapsed = static_cast<double>(AEPerformanceCounter() - tick) /
                         AEPerformanceFrequency;
  // With delay 0.200, maxCorrection 0.050 and 0.080 s elapsed, the result is 0.150.
  return delay - std::min(elapsed, maxCorrection);
}
