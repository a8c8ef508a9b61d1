/* Rips to FLAC with libFLAC: the PCM the program hands over, losslessly,
 * with the track's tags as Vorbis comments. Its one setting is the
 * compression level (0 fastest to 8 smallest). */
#include "addons/binary/AddonInterface.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

/* Shared by all encoders of this library. Start reads it, so a change applies to tracks started
   afterwards and not to one in progress. */
static int level = 5;

/* One track being encoded. Create zeroes it, Start fills in the format and the libFLAC objects,
   Encode grows the sample buffer, and Release frees the lot. The zeroed pointers let Release work
   at any stage, including after a Start that failed halfway. */
typedef struct Context
{
  AUDIOENC_CALLBACKS callbacks;
  FLAC__StreamEncoder* encoder;
  FLAC__StreamMetadata* comments;
  int channels;
  int bytesPerSample;
  /* Where the next write lands in the output, in bytes from its start. Write and Seek keep it,
     because Tell has no callback of the program to ask. */
  int64_t position;
  FLAC__int32* samples;
  size_t sampleCapacity;
} Context;

static FLAC__StreamEncoderWriteStatus Write(const FLAC__StreamEncoder* encoder,
                                            const FLAC__byte buffer[], size_t bytes,
                                            uint32_t samples, uint32_t frame, void* client)
{
  Context* c = (Context*)client;
  (void)encoder;
  (void)samples;
  (void)frame;
  /* A short write counts as failure: libFLAC gets the fatal status and position stays as it was. */
  if (c->callbacks.write(c->callbacks.opaque, (uint8_t*)buffer, (int)bytes) != (int)bytes)
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  c->position += (int64_t)bytes;
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

static FLAC__StreamEncoderSeekStatus Seek(const FLAC__StreamEncoder* encoder, FLAC__uint64 offset,
                                          void* client)
{
  /* libFLAC seeks back when the stream is finished, to fill in stream header values known only
     then, such as the sample total and the checksum. The program's seek must return the new
     absolute offset; anything else is an error. */
  Context* c = (Context*)client;
  (void)encoder;
  if (c->callbacks.seek(c->callbacks.opaque, (int64_t)offset, SEEK_SET) != (int64_t)offset)
    return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
  c->position = (int64_t)offset;
  return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

static FLAC__StreamEncoderTellStatus Tell(const FLAC__StreamEncoder* encoder, FLAC__uint64* offset,
                                          void* client)
{
  (void)encoder;
  *offset = (FLAC__uint64)((Context*)client)->position;
  return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

static void AddComment(Context* c, const char* name, const char* value)
{
  FLAC__StreamMetadata_VorbisComment_Entry entry;
  if (value == NULL || value[0] == '\0')
    return;
  /* The entry's text is allocated by the first call. Passing false to append hands that memory
     over to the comment block instead of copying it, so it must not be freed here. */
  if (FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name, value))
    FLAC__metadata_object_vorbiscomment_append_comment(c->comments, entry, false);
}

/* The encoder goes first, since it still refers to the comment block and to the context itself. */
static void Release(Context* c)
{
  if (c->encoder != NULL)
    FLAC__stream_encoder_delete(c->encoder);
  if (c->comments != NULL)
    FLAC__metadata_object_delete(c->comments);
  free(c->samples);
  free(c);
}

static void* Create(void* raw)
{
  Context* c;
  if (raw == NULL)
    return NULL;
  c = (Context*)calloc(1, sizeof(Context));
  if (c == NULL)
    return NULL;
  /* The callback table is copied, so the caller's structure need not outlive this call; what
     opaque points to must. */
  c->callbacks = *(AUDIOENC_CALLBACKS*)raw;
  return c;
}

static bool Start(void* context, int channels, int rate, int bits, const char* title,
                  const char* artist, const char* albumartist, const char* album, const char* year,
                  const char* track, const char* genre, const char* comment, int tracklength)
{
  Context* c = (Context*)context;
  FLAC__StreamMetadata* metadata[1];
  /* These are the sample widths Encode can unpack. A false return from here on leaves what was
     allocated in the context, for Free to release. */
  if (c == NULL || channels <= 0 || (bits != 16 && bits != 8 && bits != 24))
    return false;
  c->channels = channels;
  c->bytesPerSample = bits / 8;
  c->encoder = FLAC__stream_encoder_new();
  c->comments = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
  if (c->encoder == NULL || c->comments == NULL)
    return false;
  AddComment(c, "TITLE", title);
  AddComment(c, "ARTIST", artist);
  AddComment(c, "ALBUMARTIST", albumartist);
  AddComment(c, "ALBUM", album);
  AddComment(c, "DATE", year);
  AddComment(c, "TRACKNUMBER", track);
  AddComment(c, "GENRE", genre);
  AddComment(c, "COMMENT", comment);
  metadata[0] = c->comments;

  FLAC__stream_encoder_set_verify(c->encoder, false);
  /* The level sets a group of libFLAC's tuning options at once. This and the other settings must
     come before the init call, after which libFLAC refuses changes. */
  FLAC__stream_encoder_set_compression_level(c->encoder, (uint32_t)level);
  FLAC__stream_encoder_set_channels(c->encoder, (uint32_t)channels);
  FLAC__stream_encoder_set_bits_per_sample(c->encoder, (uint32_t)bits);
  FLAC__stream_encoder_set_sample_rate(c->encoder, (uint32_t)rate);
  /* tracklength is in bytes, libFLAC wants samples per channel: 17640000 bytes of 16-bit stereo
     are 17640000 / (2 * 2) = 4410000. Without a length no estimate is set. */
  if (tracklength > 0)
    FLAC__stream_encoder_set_total_samples_estimate(
        c->encoder, (FLAC__uint64)tracklength / (FLAC__uint64)(channels * c->bytesPerSample));
  FLAC__stream_encoder_set_metadata(c->encoder, metadata, 1);
  /* Writing starts here: the stream header and tags go out through Write during this call, so the
     callbacks must already work. The context is passed as the client pointer the three callbacks
     cast back. */
  return FLAC__stream_encoder_init_stream(c->encoder, Write, Seek, Tell, NULL, c) ==
         FLAC__STREAM_ENCODER_INIT_STATUS_OK;
}

static int Encode(void* context, int bytes, uint8_t* data)
{
  Context* c = (Context*)context;
  const size_t count = (size_t)bytes / (size_t)c->bytesPerSample;
  size_t i;
  if (c == NULL || c->encoder == NULL || bytes < 0)
    return -1;
  /* The buffer only grows and is reused between calls. The result of realloc is checked before it
     replaces samples, so on failure the old buffer stays owned and Free can release it. */
  if (count > c->sampleCapacity)
  {
    FLAC__int32* grown = (FLAC__int32*)realloc(c->samples, count * sizeof(FLAC__int32));
    if (grown == NULL)
      return -1;
    c->samples = grown;
    c->sampleCapacity = count;
  }
  for (i = 0; i < count; ++i)
  {
    const uint8_t* s = data + i * (size_t)c->bytesPerSample;
    /* Little-endian, with the cast to int16_t restoring the sign: bytes 00 80 make 0x8000, which
       becomes -32768. */
    if (c->bytesPerSample == 2)
      c->samples[i] = (int16_t)(s[0] | (s[1] << 8));
    else if (c->bytesPerSample == 3)
      c->samples[i] =
          ((int32_t)((uint32_t)s[0] << 8 | (uint32_t)s[1] << 16 | (uint32_t)s[2] << 24)) >> 8;
    else
      c->samples[i] = (int32_t)s[0] - 128;
  }
  /* libFLAC counts samples per channel: 4096 bytes of 16-bit stereo are 2048 values but 1024
     samples. */
  if (!FLAC__stream_encoder_process_interleaved(c->encoder, c->samples,
                                                (uint32_t)(count / (size_t)c->channels)))
    return -1;
  return bytes;
}

static bool Finish(void* context)
{
  Context* c = (Context*)context;
  /* Flushes the last, partly filled block and completes the header through Seek and Write, so the
     program's output must still be open. Memory is left to Free. */
  return c != NULL && c->encoder != NULL && FLAC__stream_encoder_finish(c->encoder);
}

static void Free(void* context)
{
  if (context != NULL)
    Release((Context*)context);
}

EXPORT void get_addon(void* raw)
{
  AudioEncoder* table = (AudioEncoder*)raw;
  table->Create = Create;
  table->Start = Start;
  table->Encode = Encode;
  table->Finish = Finish;
  table->Free = Free;
}

EXPORT ADDON_STATUS ADDON_Create(void* callbacks, void* props)
{
  (void)callbacks;
  (void)props;
  return ADDON_STATUS_NEED_SETTINGS;
}

EXPORT void ADDON_Stop(void) {}
EXPORT void ADDON_Destroy(void) {}
EXPORT ADDON_STATUS ADDON_GetStatus(void)
{
  return ADDON_STATUS_OK;
}
EXPORT bool ADDON_HasSettings(void)
{
  return true;
}
EXPORT unsigned int ADDON_GetSettings(ADDON_StructSetting*** settings)
{
  (void)settings;
  /* Offers no descriptions and leaves the pointer untouched; the setting is known here by its id
     alone. */
  return 0;
}
EXPORT void ADDON_FreeSettings(void) {}

EXPORT ADDON_STATUS ADDON_SetSetting(const char* id, const void* value)
{
  if (id != NULL && value != NULL && strcmp(id, "level") == 0)
  {
    /* The value is read as an int. A level outside 0 to 8 or an unknown id changes nothing, and
       the call still reports OK. */
    const int chosen = *(const int*)value;
    if (chosen >= 0 && chosen <= 8)
      level = chosen;
  }
  return ADDON_STATUS_OK;
}

EXPORT void ADDON_Announce(const char* flag, const char* sender, const char* message,
                           const void* data)
{
  (void)flag;
  (void)sender;
  (void)message;
  (void)data;
}
