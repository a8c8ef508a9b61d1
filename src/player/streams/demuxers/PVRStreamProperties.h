#pragma once

#include <cstddef>
#include <cstdint>

// The stream list a PVR add-on fills in. Binary add-ons write it, so its
// layout is fixed: a 32-bit count, then 20 entries of 60 bytes.
constexpr int PVR_STREAM_MAX_STREAMS = 20;

// Codec types of an entry.
constexpr int PVR_CODEC_TYPE_VIDEO = 0;
constexpr int PVR_CODEC_TYPE_AUDIO = 1;
constexpr int PVR_CODEC_TYPE_DATA = 2;
constexpr int PVR_CODEC_TYPE_SUBTITLE = 3;
constexpr int PVR_CODEC_TYPE_RDS = 4;

// Stream id of a packet that only says the stream list is ready or changed.
constexpr int DMX_SPECIALID_STREAMINFO = -10;

extern "C" struct PVRStreamProperties
{
  struct Stream
  {
    uint32_t physicalId;
    int32_t codecType;
    uint32_t codecId; // an AVCodecID
    char language[4]; // not terminated
    int32_t identifier;
    int32_t fpsScale;
    int32_t fpsRate;
    int32_t height;
    int32_t width;
    float aspect;
    int32_t channels;
    int32_t sampleRate;
    int32_t blockAlign;
    int32_t bitRate;
    int32_t bitsPerSample;
  };

  int32_t streamCount;
  Stream stream[PVR_STREAM_MAX_STREAMS];
};

static_assert(sizeof(PVRStreamProperties::Stream) == 60);
static_assert(offsetof(PVRStreamProperties::Stream, codecId) == 8);
static_assert(offsetof(PVRStreamProperties::Stream, language) == 12);
static_assert(offsetof(PVRStreamProperties::Stream, identifier) == 16);
static_assert(offsetof(PVRStreamProperties::Stream, aspect) == 36);
static_assert(offsetof(PVRStreamProperties::Stream, bitsPerSample) == 56);
static_assert(offsetof(PVRStreamProperties, stream) == 4);
static_assert(sizeof(PVRStreamProperties) == 1204);
