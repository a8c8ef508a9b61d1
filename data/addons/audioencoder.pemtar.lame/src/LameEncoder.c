/* Rips to MP3 with libmp3lame at a constant bit rate, with an ID3v2 tag
 * in front and the encoder's information frame written over the first
 * frame at the end, so that players know the exact length. Its one setting
 * is the bit rate (a choice of 128 to 320 kbit/s). */
#include "addons/binary/AddonInterface.h"

#include <lame/lame.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static const int bitrates[] = {128, 160, 192, 224, 256, 320};
/* Shared by all encoders of this library and read in Start, so a new choice takes effect with the
   next track. */
static int bitrate = 192;

/* One track being encoded. tagBytes, the length of the ID3v2 tag, doubles as the offset of the
   first MP3 frame, which Finish overwrites. out is a single scratch buffer for the tags and the
   encoded data; its contents last only until the next use. */
typedef struct Context
{
  AUDIOENC_CALLBACKS callbacks;
  lame_global_flags* lame;
  int channels;
  int64_t tagBytes;
  unsigned char* out;
  size_t outCapacity;
} Context;

static bool Put(Context* c, const unsigned char* data, int length)
{
  /* Nothing to write counts as success. That is common, as LAME holds samples back and often
     returns 0 bytes. Callers must sort out negative error codes first, since those would pass here
     too. */
  return length <= 0 || c->callbacks.write(c->callbacks.opaque, (uint8_t*)data, length) == length;
}

static bool Reserve(Context* c, size_t bytes)
{
  unsigned char* grown;
  if (bytes <= c->outCapacity)
    return true;
  /* The old buffer stays in place when realloc fails, so the context remains valid for Free. */
  grown = (unsigned char*)realloc(c->out, bytes);
  if (grown == NULL)
    return false;
  c->out = grown;
  c->outCapacity = bytes;
  return true;
}

static void* Create(void* raw)
{
  Context* c;
  if (raw == NULL)
    return NULL;
  c = (Context*)calloc(1, sizeof(Context));
  if (c == NULL)
    return NULL;
  c->callbacks = *(AUDIOENC_CALLBACKS*)raw;
  return c;
}

static bool Start(void* context, int channels, int rate, int bits, const char* title,
                  const char* artist, const char* albumartist, const char* album, const char* year,
                  const char* track, const char* genre, const char* comment, int tracklength)
{
  Context* c = (Context*)context;
  size_t size;
  (void)tracklength;
  /* Encode hands the data to LAME as 16-bit samples, so no other width can be taken. */
  if (c == NULL || bits != 16 || channels < 1 || channels > 2)
    return false;
  c->channels = channels;
  c->lame = lame_init();
  if (c->lame == NULL)
    return false;
  lame_set_in_samplerate(c->lame, rate);
  lame_set_num_channels(c->lame, channels);
  lame_set_brate(c->lame, bitrate);
  /* LAME's scale runs from 0, best and slowest, to 9. */
  lame_set_quality(c->lame, 2);
  /* Makes LAME put a silent placeholder frame at the front, whose place the information frame
     takes in Finish. */
  lame_set_bWriteVbrTag(c->lame, 1);
  /* LAME would otherwise put the ID3 tags into its own output. Fetching them by hand keeps them
     from appearing twice and tells Start the exact tag size. */
  lame_set_write_id3tag_automatic(c->lame, 0);
  id3tag_init(c->lame);
  id3tag_add_v2(c->lame);
  id3tag_set_title(c->lame, title);
  id3tag_set_artist(c->lame, artist);
  id3tag_set_album(c->lame, album);
  id3tag_set_year(c->lame, year);
  id3tag_set_track(c->lame, track);
  id3tag_set_comment(c->lame, comment);
  if (genre != NULL && genre[0] != '\0')
    id3tag_set_genre(c->lame, genre);
  if (albumartist != NULL && albumartist[0] != '\0')
    id3tag_set_textinfo_latin1(c->lame, "TPE2", albumartist);
  /* Fixes the settings made above, so it has to come after them and before anything is encoded. On
     failure the LAME handle stays in the context for Free to close. */
  if (lame_init_params(c->lame) < 0)
    return false;

  /* With no buffer the call just gives the size needed. The extra byte reserved below means that a
     buffer exists even if the tag is empty. */
  size = lame_get_id3v2_tag(c->lame, NULL, 0);
  if (!Reserve(c, size + 1))
    return false;
  c->tagBytes = (int64_t)lame_get_id3v2_tag(c->lame, c->out, c->outCapacity);
  return Put(c, c->out, (int)c->tagBytes);
}

static int Encode(void* context, int bytes, uint8_t* data)
{
  Context* c = (Context*)context;
  const int samples = bytes / (2 * c->channels);
  int written;
  if (c == NULL || c->lame == NULL || bytes < 0)
    return -1;
  /* LAME's documented worst case, 1.25 times the samples plus 7200 bytes: for 1152 samples that is
     1440 + 7200 = 8640. */
  if (!Reserve(c, (size_t)samples * 5 / 4 + 7200))
    return -1;
  /* Stereo arrives as alternating left and right samples; mono has its own call, with no right
     channel to pass. */
  if (c->channels == 2)
    written = lame_encode_buffer_interleaved(c->lame, (short*)data, samples, c->out,
                                             (int)c->outCapacity);
  else
    written = lame_encode_buffer(c->lame, (short*)data, NULL, samples, c->out, (int)c->outCapacity);
  if (written < 0 || !Put(c, c->out, written))
    return -1;
  return bytes;
}

static bool Finish(void* context)
{
  Context* c = (Context*)context;
  int written;
  size_t frame;
  /* 7200 bytes is what LAME asks for when flushing its last frames. */
  if (c == NULL || c->lame == NULL || !Reserve(c, 7200))
    return false;
  written = lame_encode_flush(c->lame, c->out, (int)c->outCapacity);
  if (written < 0 || !Put(c, c->out, written))
    return false;
  /* The ID3v1 tag belongs at the very end of the file, so it follows the flushed frames and must
     be written before the seek back. */
  written = (int)lame_get_id3v1_tag(c->lame, c->out, c->outCapacity);
  if (!Put(c, c->out, written))
    return false;
  /* The information frame takes the place of the first, silent frame. */
  frame = lame_get_lametag_frame(c->lame, NULL, 0);
  /* Asked for after the flush, because the frame records totals that are final only then. A size
     of 0 means there is none to write. */
  if (frame > 0 && Reserve(c, frame))
  {
    frame = lame_get_lametag_frame(c->lame, c->out, c->outCapacity);
    /* With a tag of 2048 bytes the first frame starts at offset 2048. This must be the last write,
       as the output position is left near the front of the file. */
    if (c->callbacks.seek(c->callbacks.opaque, c->tagBytes, SEEK_SET) != c->tagBytes ||
        !Put(c, c->out, (int)frame))
      return false;
  }
  return true;
}

static void Free(void* context)
{
  Context* c = (Context*)context;
  if (c == NULL)
    return;
  /* Reached after a failed Start as well, hence the check; out may be NULL, which free accepts. */
  if (c->lame != NULL)
    lame_close(c->lame);
  free(c->out);
  free(c);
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
  return 0;
}
EXPORT void ADDON_FreeSettings(void) {}

EXPORT ADDON_STATUS ADDON_SetSetting(const char* id, const void* value)
{
  if (id != NULL && value != NULL && strcmp(id, "bitrate") == 0)
  {
    /* The value is an index into bitrates, not a rate: 2 selects 192 and 5 selects 320. Anything
       outside 0 to 5 leaves the rate as it was, and the call still reports OK. */
    const int chosen = *(const int*)value;
    if (chosen >= 0 && chosen < (int)(sizeof(bitrates) / sizeof(bitrates[0])))
      bitrate = bitrates[chosen];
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
