/* Rips to Ogg Vorbis with libvorbis at an average bit rate, the track's
 * tags as Vorbis comments. Its one setting is the bit rate (a choice of
 * 128 to 320 kbit/s). */
#include "addons/binary/AddonInterface.h"

#include <vorbis/vorbisenc.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Turns interleaved 16-bit PCM into an Ogg Vorbis stream and sends each finished page out through
   the write callback given to Create. A track runs through Create, Start, Encode for each chunk of
   samples, Finish and then Free, by way of the table that get_addon fills. Start sets up the
   encoder and writes the headers; Encode and Finish feed the analysis and leave the packing to
   Drain. The bit rate is shared by all contexts and read in Start, so a new setting leaves a track
   under way as it is. */
#define EXPORT __attribute__((visibility("default")))

static const int bitrates[] = {128, 160, 192, 224, 256, 320};
static int bitrate = 192;

typedef struct Context
{
  AUDIOENC_CALLBACKS callbacks;
  int channels;
  /* True once Start has initialised the five libvorbis and libogg states below; Free clears them
     only then. */
  bool started;
  ogg_stream_state stream;
  vorbis_info info;
  vorbis_comment comment;
  /* Holds a pointer to info, as block does to dsp, so a started Context must stay at its address. */
  vorbis_dsp_state dsp;
  vorbis_block block;
} Context;

static bool PutPage(Context* c, const ogg_page* page)
{
  /* A short write counts as a failure, and a failed header leaves the body unsent. */
  return c->callbacks.write(c->callbacks.opaque, page->header, (int)page->header_len) ==
             (int)page->header_len &&
         c->callbacks.write(c->callbacks.opaque, page->body, (int)page->body_len) ==
             (int)page->body_len;
}

/* Hands the analysed blocks to the stream and writes the pages made. */
static bool Drain(Context* c)
{
  ogg_packet packet;
  ogg_page page;
  while (vorbis_analysis_blockout(&c->dsp, &c->block) == 1)
  {
    /* The bit rate is managed, so no packet is asked for here; finished packets come from
       vorbis_bitrate_flushpacket. */
    vorbis_analysis(&c->block, NULL);
    vorbis_bitrate_addblock(&c->block);
    while (vorbis_bitrate_flushpacket(&c->dsp, &packet))
    {
      ogg_stream_packetin(&c->stream, &packet);
      /* A page comes out only when enough data has gathered; the rest waits in stream for a later
         call or the flush in Finish. */
      while (ogg_stream_pageout(&c->stream, &page))
      {
        if (!PutPage(c, &page))
          return false;
      }
    }
  }
  return true;
}

static void* Create(void* raw)
{
  Context* c;
  if (raw == NULL)
    return NULL;
  /* The zeroed memory leaves started false, so Free also works on a context that never got through
     Start. */
  c = (Context*)calloc(1, sizeof(Context));
  if (c == NULL)
    return NULL;
  c->callbacks = *(AUDIOENC_CALLBACKS*)raw;
  return c;
}

static void Comment(Context* c, const char* name, const char* value)
{
  if (value != NULL && value[0] != '\0')
    vorbis_comment_add_tag(&c->comment, name, value);
}

static bool Start(void* context, int channels, int rate, int bits, const char* title,
                  const char* artist, const char* albumartist, const char* album, const char* year,
                  const char* track, const char* genre, const char* comment, int tracklength)
{
  Context* c = (Context*)context;
  ogg_packet header, commentHeader, codeHeader;
  ogg_page page;
  (void)tracklength;
  if (c == NULL || bits != 16 || channels < 1)
    return false;
  c->channels = channels;
  vorbis_info_init(&c->info);
  /* Only the average is set, 192 giving 192000 bit/s; -1 leaves the maximum and minimum open. */
  if (vorbis_encode_init(&c->info, channels, rate, -1, bitrate * 1000, -1) != 0)
  {
    vorbis_info_clear(&c->info);
    return false;
  }
  vorbis_comment_init(&c->comment);
  Comment(c, "TITLE", title);
  Comment(c, "ARTIST", artist);
  Comment(c, "ALBUMARTIST", albumartist);
  Comment(c, "ALBUM", album);
  Comment(c, "DATE", year);
  Comment(c, "TRACKNUMBER", track);
  Comment(c, "GENRE", genre);
  Comment(c, "COMMENT", comment);
  vorbis_analysis_init(&c->dsp, &c->info);
  vorbis_block_init(&c->dsp, &c->block);
  ogg_stream_init(&c->stream, rand());
  /* Set before the headers go out, so that Free still clears the states when a write below fails. */
  c->started = true;

  vorbis_analysis_headerout(&c->dsp, &c->comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&c->stream, &header);
  ogg_stream_packetin(&c->stream, &commentHeader);
  ogg_stream_packetin(&c->stream, &codeHeader);
  /* The headers end a page of their own, before any audio. */
  while (ogg_stream_flush(&c->stream, &page))
  {
    if (!PutPage(c, &page))
      return false;
  }
  return true;
}

static int Encode(void* context, int bytes, uint8_t* data)
{
  Context* c = (Context*)context;
  const int frames = bytes / (2 * c->channels);
  const int16_t* pcm = (const int16_t*)data;
  float** buffer;
  int i, channel;
  if (c == NULL || !c->started || bytes < 0)
    return -1;
  buffer = vorbis_analysis_buffer(&c->dsp, frames);
  for (i = 0; i < frames; ++i)
  {
    /* From interleaved samples to one float array per channel: in stereo, frame 3 of channel 1 is
       pcm[7], and -32768 becomes -1.0. */
    for (channel = 0; channel < c->channels; ++channel)
      buffer[channel][i] = pcm[i * c->channels + channel] / 32768.0f;
  }
  vorbis_analysis_wrote(&c->dsp, frames);
  return Drain(c) ? bytes : -1;
}

static bool Finish(void* context)
{
  Context* c = (Context*)context;
  ogg_page page;
  if (c == NULL || !c->started)
    return false;
  /* Zero frames mark the end of the stream, which lets Drain take out the last, partly filled
     blocks. */
  vorbis_analysis_wrote(&c->dsp, 0);
  if (!Drain(c))
    return false;
  while (ogg_stream_flush(&c->stream, &page))
  {
    if (!PutPage(c, &page))
      return false;
  }
  return true;
}

static void Free(void* context)
{
  Context* c = (Context*)context;
  if (c == NULL)
    return;
  if (c->started)
  {
    /* The block goes before the dsp state it points to, and that before info. */
    ogg_stream_clear(&c->stream);
    vorbis_block_clear(&c->block);
    vorbis_dsp_clear(&c->dsp);
    vorbis_comment_clear(&c->comment);
    vorbis_info_clear(&c->info);
  }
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
    /* The value is an index into bitrates, not a rate: 0 selects 128 and 5 selects 320. Any other
       index keeps the present rate. */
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
