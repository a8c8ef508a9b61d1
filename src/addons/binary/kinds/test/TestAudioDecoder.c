/* An audio-decoder add-on library for the tests, in C, for a made-up ".tone"
 * format: "TONE", channels (u16), rate (u32), tracks (u16), flags (u16),
 * title and artist (32 bytes each, zero-padded), then 16-bit PCM. Flag 1:
 * ReadTag fills both 256-byte buffers without a terminator. Flag 2: Init
 * reports a channel list (front left, front right). Every path it is handed
 * is appended to the file named by PEMTAR_TEST_DECODER_LOG when set. */
#include "addons/binary/AddonInterface.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "addons/binary/kinds/test/TestExports.h"

/* The bytes before the PCM: 4 + 2 + 4 + 2 + 2 + 32 + 32 = 78. */
#define HEADER 78

/* Both texts have one byte more than in the file, for the terminator. */
typedef struct Header
{
  int channels, rate, tracks, flags;
  char title[33], artist[33];
} Header;

/* The bytes field is the PCM length without the header and limits Seek. frameBytes is one sample
   of every channel, so 4 for stereo. */
typedef struct Context
{
  FILE* file;
  long bytes;
  long done;
  int frameBytes;
  int rate;
} Context;

/* Ends with -1. Static, since Init hands out its address. */
static const int channelList[] = {1, 2, -1};

static void Log(const char* call, const char* path)
{
  const char* name = getenv("PEMTAR_TEST_DECODER_LOG");
  FILE* file;
  if (name == NULL)
    return;
  file = fopen(name, "a");
  if (file == NULL)
    return;
  fprintf(file, "%s %s\n", call, path);
  fclose(file);
}

/* Little-endian whatever the host: the bytes 02 01 give 0x0102, which is 258. */
static int U16(const unsigned char* p)
{
  return p[0] | (p[1] << 8);
}

/* On success the caller owns the file, placed at the first PCM byte; on NULL nothing stays open. */
static FILE* OpenTone(const char* path, Header* header, long* bytes)
{
  unsigned char raw[HEADER];
  FILE* file = fopen(path, "rb");
  if (file == NULL)
    return NULL;
  if (fread(raw, 1, HEADER, file) != HEADER || memcmp(raw, "TONE", 4) != 0)
  {
    fclose(file);
    return NULL;
  }
  header->channels = U16(raw + 4);
  header->rate = (int)(raw[6] | (raw[7] << 8) | (raw[8] << 16) | ((unsigned)raw[9] << 24));
  header->tracks = U16(raw + 10);
  header->flags = U16(raw + 12);
  memcpy(header->title, raw + 14, 32);
  /* A title that fills all 32 bytes has no zero in the file. */
  header->title[32] = 0;
  memcpy(header->artist, raw + 46, 32);
  header->artist[32] = 0;
  fseek(file, 0, SEEK_END);
  *bytes = ftell(file) - HEADER;
  fseek(file, HEADER, SEEK_SET);
  return file;
}

static void* Init(const char* path, unsigned int cache, int* channels, int* rate, int* bits,
                  int64_t* total, int* bitrate, int* format, const int** info)
{
  Header header;
  Context* c;
  long bytes = 0;
  FILE* file;
  (void)cache;
  Log("init", path);
  file = OpenTone(path, &header, &bytes);
  /* Zero channels or a zero rate would make the length calculation below divide by zero. */
  if (file == NULL || header.channels <= 0 || header.rate <= 0)
  {
    if (file != NULL)
      fclose(file);
    return NULL;
  }
  c = (Context*)calloc(1, sizeof(Context));
  c->file = file;
  c->bytes = bytes;
  /* Two bytes a sample. For stereo at 44100 Hz a frame is 4 bytes, so 176400 bytes are 44100
     frames or 1000 ms, and the bit rate is 44100 * 4 * 8 = 1411200. */
  c->frameBytes = 2 * header.channels;
  c->rate = header.rate;
  *channels = header.channels;
  *rate = header.rate;
  *bits = 16;
  *total = (int64_t)bytes / c->frameBytes * 1000 / header.rate;
  *bitrate = header.rate * c->frameBytes * 8;
  *format = 3; /* AE_FMT_S16NE */
  *info = (header.flags & 2) ? channelList : NULL;
  return c;
}

/* Returns 0 while there is data, -1 when nothing was read and 1 without a context. A short last
   block still gives 0; the call after it gives -1. */
static int ReadPCM(void* context, uint8_t* buffer, int size, int* actual)
{
  Context* c = (Context*)context;
  size_t got;
  if (c == NULL)
    return 1;
  got = fread(buffer, 1, (size_t)size, c->file);
  *actual = (int)got;
  c->done += (long)got;
  return got == 0 ? -1 : 0;
}

static int64_t Seek(void* context, int64_t time)
{
  Context* c = (Context*)context;
  /* Milliseconds become whole frames before they become bytes, so a seek never lands inside a
     frame: 1500 ms of 44100 Hz stereo is frame 66150, byte 264600. */
  long offset = (long)(time * c->rate / 1000) * c->frameBytes;
  /* A time past the end goes to the end, where the next ReadPCM gives -1. */
  if (offset > c->bytes)
    offset = c->bytes;
  fseek(c->file, HEADER + offset, SEEK_SET);
  return time;
}

static bool ReadTag(const char* path, char* title, char* artist, int* length)
{
  Header header;
  long bytes = 0;
  FILE* file;
  Log("tag", path);
  file = OpenTone(path, &header, &bytes);
  if (file == NULL)
    return false;
  /* OpenTone has already copied all that is needed into header. */
  fclose(file);
  if (header.flags & 1)
  {
    memset(title, 'T', 256);
    memset(artist, 'A', 256);
  }
  else
  {
    /* OpenTone terminated both texts, at most 33 bytes each, so they fit the 256-byte buffers. */
    strcpy(title, header.title);
    strcpy(artist, header.artist);
  }
  *length = (int)(bytes / (2 * header.channels) / header.rate);
  return true;
}

static int TrackCount(const char* path)
{
  Header header;
  long bytes = 0;
  FILE* file;
  Log("tracks", path);
  file = OpenTone(path, &header, &bytes);
  if (file == NULL)
    return 0;
  fclose(file);
  return header.tracks;
}

/* Releases the file and the memory Init took; the context is invalid afterwards. */
static bool DeInit(void* context)
{
  Context* c = (Context*)context;
  if (c == NULL)
    return false;
  fclose(c->file);
  free(c);
  return true;
}

TEST_EXPORT void get_addon(void* raw)
{
  AudioDecoder* table = (AudioDecoder*)raw;
  table->Init = Init;
  table->ReadPCM = ReadPCM;
  table->Seek = Seek;
  table->ReadTag = ReadTag;
  table->TrackCount = TrackCount;
  table->DeInit = DeInit;
}

TEST_EXPORT ADDON_STATUS ADDON_Create(void* callbacks, void* props)
{
  (void)callbacks;
  (void)props;
  return ADDON_STATUS_OK;
}

TEST_EXPORT void ADDON_Stop(void) {}
