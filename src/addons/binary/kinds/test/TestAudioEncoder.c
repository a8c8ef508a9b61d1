/* An audio-encoder add-on library for the tests, in C: it writes the PCM it
 * gets into a WAV file through the caller's write and seek callbacks, with
 * the tags of Start in a LIST/INFO chunk. The environment variable
 * PEMTAR_TEST_ENCODER holds its switches: "nocontext" (Create gives none),
 * "failfinish" (Finish answers false). Every call is counted into
 * PEMTAR_TEST_ENCODER_LOG when that is set. */
#include "addons/binary/AddonInterface.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define TEST_OWN_DESTROY
#include "addons/binary/kinds/test/TestExports.h"

/* The written field counts every byte sent, so during Start it is also the file offset. sizeAt and
   dataSizeAt keep the places of the two sizes that Finish fills in. */
typedef struct Context
{
  AUDIOENC_CALLBACKS callbacks;
  int channels, rate, bits;
  unsigned int dataBytes;
  long sizeAt;
  long dataSizeAt;
  long written;
} Context;

/* A context a failed finish left goes with the library. */
static Context* live;

/* Searches for the name anywhere in the value, so one value can hold several switches. It is read
   on each call. */
static int Switch(const char* name)
{
  const char* value = getenv("PEMTAR_TEST_ENCODER");
  return value != NULL && strstr(value, name) != NULL;
}

static void Log(const char* call)
{
  const char* path = getenv("PEMTAR_TEST_ENCODER_LOG");
  FILE* file;
  if (path == NULL)
    return;
  file = fopen(path, "a");
  if (file == NULL)
    return;
  fprintf(file, "%s\n", call);
  fclose(file);
}

/* Also counts the bytes Finish writes over old ones, so written is the file's length only until
   then. */
static void Put(Context* c, const void* data, int length)
{
  c->callbacks.write(c->callbacks.opaque, (uint8_t*)data, length);
  c->written += length;
}

/* Least significant byte first, as RIFF requires, on any host. */
static void Put32(Context* c, unsigned int value)
{
  uint8_t b[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16),
                  (uint8_t)(value >> 24)};
  Put(c, b, 4);
}

static void Put16(Context* c, unsigned int value)
{
  uint8_t b[2] = {(uint8_t)value, (uint8_t)(value >> 8)};
  Put(c, b, 2);
}

/* The size of one tag as PutInfo writes it: 8 bytes of id and length, the text with its
   terminator, and a pad byte if that is odd. "abc" takes 8 + 4 = 12, "abcd" 8 + 5 + 1 = 14. The
   two functions must agree, or the LIST size is wrong. */
static unsigned int InfoSize(const char* text)
{
  unsigned int size = (unsigned int)strlen(text) + 1;
  return 8 + size + (size & 1);
}

static void PutInfo(Context* c, const char* id, const char* text)
{
  unsigned int size = (unsigned int)strlen(text) + 1;
  Put(c, id, 4);
  Put32(c, size);
  Put(c, text, (int)size);
  /* The pad byte keeps the next chunk at an even offset and is not part of the size written above. */
  if (size & 1)
    Put(c, "", 1);
}

static void* Create(void* raw)
{
  Context* c;
  Log("create");
  if (Switch("nocontext") || raw == NULL)
    return NULL;
  c = (Context*)calloc(1, sizeof(Context));
  /* Copied, so the caller's record need not outlive this call. */
  c->callbacks = *(AUDIOENC_CALLBACKS*)raw;
  live = c;
  return c;
}

static bool Start(void* context, int channels, int rate, int bits, const char* title,
                  const char* artist, const char* albumartist, const char* album, const char* year,
                  const char* track, const char* genre, const char* comment, int tracklength)
{
  Context* c = (Context*)context;
  const char* ids[] = {"INAM", "IART", "IPRD", "ICRD", "ITRK", "IGNR", "ICMT"};
  const char* texts[] = {title, artist, album, year, track, genre, comment};
  /* Begins with the 4 bytes of "INFO", which count towards the LIST size. */
  unsigned int list = 4;
  int i;
  (void)albumartist;
  (void)tracklength;
  Log("start");
  c->channels = channels;
  c->rate = rate;
  c->bits = bits;
  for (i = 0; i < 7; ++i)
    list += InfoSize(texts[i]);
  Put(c, "RIFF", 4);
  c->sizeAt = c->written;
  /* A placeholder, as is the data size below: neither length is known before the last Encode. */
  Put32(c, 0);
  Put(c, "WAVE", 4);
  Put(c, "fmt ", 4);
  Put32(c, 16);
  /* Format 1 is plain PCM. For 44100 Hz, 2 channels and 16 bits, the byte rate below is 176400 and
     the block size 4. */
  Put16(c, 1);
  Put16(c, (unsigned int)channels);
  Put32(c, (unsigned int)rate);
  Put32(c, (unsigned int)(rate * channels * bits / 8));
  Put16(c, (unsigned int)(channels * bits / 8));
  Put16(c, (unsigned int)bits);
  Put(c, "LIST", 4);
  Put32(c, list);
  Put(c, "INFO", 4);
  for (i = 0; i < 7; ++i)
    PutInfo(c, ids[i], texts[i]);
  Put(c, "data", 4);
  c->dataSizeAt = c->written;
  Put32(c, 0);
  return true;
}

static int Encode(void* context, int bytes, uint8_t* data)
{
  Context* c = (Context*)context;
  Put(c, data, bytes);
  /* Counted apart from written, which includes the headers. */
  c->dataBytes += (unsigned int)bytes;
  return bytes;
}

static bool Finish(void* context)
{
  Context* c = (Context*)context;
  /* Taken before the sizes are written, since Put would move it on. */
  long end = c->written;
  Log("finish");
  /* Leaves before any seek, so both sizes in the file remain zero. */
  if (Switch("failfinish"))
    return false;
  c->callbacks.seek(c->callbacks.opaque, c->sizeAt, SEEK_SET);
  /* The RIFF size leaves out its own id and size field, 8 bytes. */
  Put32(c, (unsigned int)(end - 8));
  c->callbacks.seek(c->callbacks.opaque, c->dataSizeAt, SEEK_SET);
  Put32(c, c->dataBytes);
  return true;
}

static void Free(void* context)
{
  Log("free");
  /* Forgets the context, so that ADDON_Destroy does not free it a second time. */
  if (context == live)
    live = NULL;
  free(context);
}

TEST_EXPORT void get_addon(void* raw)
{
  AudioEncoder* table = (AudioEncoder*)raw;
  table->Create = Create;
  table->Start = Start;
  table->Encode = Encode;
  table->Finish = Finish;
  table->Free = Free;
}

TEST_EXPORT ADDON_STATUS ADDON_Create(void* callbacks, void* props)
{
  (void)callbacks;
  /* The encoder gets no props record. */
  Log(props == NULL ? "addon-create" : "addon-create-with-props");
  return ADDON_STATUS_OK;
}

TEST_EXPORT void ADDON_Stop(void) {}

TEST_EXPORT void ADDON_Destroy(void)
{
  /* After a normal Free this is free(NULL), which does nothing. */
  free(live);
  live = NULL;
}
