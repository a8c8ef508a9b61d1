/* A visualisation add-on library for the tests, in C over GLES. At creation
 * it reads the file "switch" in the profile folder its props name, one
 * switch a line:
 *   delay N        the sync delay it asks for
 *   freq           it wants spectrum data
 *   presets A B    its preset names (at most 8); "-" is a missing entry
 *   count N        the preset count it reports, -1 too (default: the names given)
 *   current N      the current preset index it reports
 *   modules A      its first sub-module
 *   noaction       its table has no on-action entry
 *   locked         its current preset is locked
 *   quiet          audio data is not written out (for the benchmark)
 * It appends to "got.txt" in that folder one line a call:
 *   props X Y W H RATIO NAME|PATH|PROFILE|SUBMODULE     (at the first start)
 *   start CHANNELS RATE BITS SONG
 *   data COUNT FIRST FREQLENGTH                     (FIRST: the first sample)
 *   action ID TEXT      (8: the art text; 9: the track record's fields;
 *                        3: the preset index loaded, which becomes current)
 * and writes the last spectrum to "freq.bin" as raw floats. Render clears
 * the GL viewport to a colour made from the loudest frequency bin of the
 * last spectrum (or the last block's level without one). */
#include "addons/binary/AddonInterface.h"

#include <GLES2/gl2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define LINE 1024

static VIS_PROPS props;
static char profile[LINE];
static int syncDelay;
static int wantsFreq;
static char* presetNames[8];
static int presetCount;
static int countGiven;
static int givenPresets;
static int currentPreset;
static char* modules[1];
static int moduleCount;
static int noAction;
static int quiet;
static int locked;
static Visualisation* table;
static float red = 0.2f, green = 0.2f, blue = 0.2f;

typedef struct VisTrack
{
  const char* title;
  const char* artist;
  const char* album;
  const char* albumArtist;
  const char* genre;
  const char* comment;
  const char* lyrics;
  const char* reserved1;
  const char* reserved2;
  int trackNumber;
  int discNumber;
  int duration;
  int year;
  char rating;
  int reserved3;
  int reserved4;
} VisTrack;

static FILE* Out(const char* name, const char* mode)
{
  char path[LINE + 32];
  snprintf(path, sizeof(path), "%s/%s", profile, name);
  return fopen(path, mode);
}

static void Got(const char* format, const char* a, double b, double c, double d)
{
  FILE* file = Out("got.txt", "a");
  if (file == NULL)
    return;
  fprintf(file, format, a, b, c, d);
  fclose(file);
}

static void FreeNames(void)
{
  int i;
  for (i = 0; i < givenPresets; ++i)
    free(presetNames[i]);
  givenPresets = 0;
  if (moduleCount > 0)
    free(modules[0]);
  moduleCount = 0;
}

static void ReadSwitches(void)
{
  char line[LINE];
  FILE* file = Out("switch", "r");
  syncDelay = 0;
  wantsFreq = 0;
  countGiven = 0;
  FreeNames();
  currentPreset = 0;
  noAction = 0;
  quiet = 0;
  locked = 0;
  if (file == NULL)
    return;
  while (fgets(line, sizeof(line), file) != NULL)
  {
    line[strcspn(line, "\r\n")] = '\0';
    if (strncmp(line, "delay ", 6) == 0)
      syncDelay = atoi(line + 6);
    else if (strcmp(line, "freq") == 0)
      wantsFreq = 1;
    else if (strncmp(line, "count ", 6) == 0)
    {
      presetCount = atoi(line + 6);
      countGiven = 1;
    }
    else if (strncmp(line, "current ", 8) == 0)
      currentPreset = atoi(line + 8);
    else if (strcmp(line, "noaction") == 0)
      noAction = 1;
    else if (strcmp(line, "quiet") == 0)
      quiet = 1;
    else if (strcmp(line, "locked") == 0)
      locked = 1;
    else if (strncmp(line, "modules ", 8) == 0)
    {
      modules[0] = strdup(line + 8);
      moduleCount = 1;
    }
    else if (strncmp(line, "presets ", 8) == 0)
    {
      char* word = strtok(line + 8, " ");
      while (word != NULL && givenPresets < 8)
      {
        presetNames[givenPresets++] = strcmp(word, "-") == 0 ? NULL : strdup(word);
        word = strtok(NULL, " ");
      }
    }
  }
  fclose(file);
}

static void Start(int channels, int rate, int bits, const char* song)
{
  char text[LINE];
  snprintf(text, sizeof(text), "start %d %d %d %s\n", channels, rate, bits, song);
  Got("%s", text, 0, 0, 0);
}

static void AudioData(const float* data, int length, float* freq, int freqLength)
{
  FILE* file;
  if (!quiet)
    Got("data %s%g %g %g\n", "", length, length > 0 ? data[0] : 0.0, freqLength);
  if (freq != NULL && freqLength > 0)
  {
    int best = 1, k;
    file = quiet ? NULL : Out("freq.bin", "wb");
    if (file != NULL)
    {
      fwrite(freq, sizeof(float), (size_t)freqLength * 2, file);
      fclose(file);
    }
    /* Left bins at even places; bin 0 is the offset, not a tone. */
    for (k = 1; k < freqLength / 2; ++k)
    {
      if (freq[2 * k] > freq[2 * best])
        best = k;
    }
    red = (float)(best % 16) / 15.0f;
    green = (float)((best / 16) % 8) / 7.0f;
    blue = 1.0f - red;
  }
  else if (length > 0)
  {
    red = data[0] < 0 ? -data[0] : data[0];
    green = 0.5f;
    blue = 0.5f;
  }
}

static void Render(void)
{
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
  glClearColor(red, green, blue, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

static void GetInfo(VIS_INFO* info)
{
  info->bWantsFreq = wantsFreq;
  info->iSyncDelay = syncDelay;
}

static bool OnAction(long action, const void* param)
{
  char text[LINE * 2];
  if (action == 8)
    snprintf(text, sizeof(text), "action 8 %s\n", param ? (const char*)param : "(null)");
  else if (action == 9 && param != NULL)
  {
    const VisTrack* t = (const VisTrack*)param;
    snprintf(text, sizeof(text), "action 9 %s|%s|%s|%s|%s|%s|%s|%d|%d|%d|%d|%d\n", t->title,
             t->artist, t->album, t->albumArtist, t->genre, t->comment, t->lyrics, t->trackNumber,
             t->discNumber, t->duration, t->year, t->rating);
  }
  else if (action == 3 && param != NULL)
  {
    /* Loading a preset makes it the current one. */
    currentPreset = *(const int*)param;
    snprintf(text, sizeof(text), "action 3 %d\n", currentPreset);
  }
  else
    snprintf(text, sizeof(text), "action %ld\n", action);
  Got("%s", text, 0, 0, 0);
  return true;
}

static int HasPresets(void)
{
  return givenPresets > 0;
}

static unsigned int GetPresets(char*** presets)
{
  *presets = givenPresets > 0 ? presetNames : NULL;
  return (unsigned int)(countGiven ? presetCount : givenPresets);
}

static unsigned GetPreset(void)
{
  return (unsigned)currentPreset;
}

static unsigned int GetSubModules(char*** names)
{
  *names = moduleCount > 0 ? modules : NULL;
  return (unsigned int)moduleCount;
}

static bool IsLocked(void)
{
  return locked != 0;
}

__attribute__((visibility("default"))) void get_addon(void* raw)
{
  table = (Visualisation*)raw;
  table->Start = Start;
  table->AudioData = AudioData;
  table->Render = Render;
  table->GetInfo = GetInfo;
  table->OnAction = OnAction;
  table->HasPresets = HasPresets;
  table->GetPresets = GetPresets;
  table->GetPreset = GetPreset;
  table->GetSubModules = GetSubModules;
  table->IsLocked = IsLocked;
}

__attribute__((visibility("default"))) ADDON_STATUS ADDON_Create(void* callbacks, void* raw)
{
  char text[LINE * 4];
  (void)callbacks;
  if (raw == NULL)
    return ADDON_STATUS_UNKNOWN;
  props = *(VIS_PROPS*)raw;
  snprintf(profile, sizeof(profile), "%s", props.profile ? props.profile : ".");
  ReadSwitches();
  /* The table was handed out before the switches were read. */
  if (noAction && table != NULL)
    table->OnAction = NULL;
  snprintf(text, sizeof(text), "props %d %d %d %d %g %s|%s|%s|%s\n", props.x, props.y, props.width,
           props.height, props.pixelRatio, props.name, props.presets, props.profile,
           props.submodule ? props.submodule : "(null)");
  Got("%s", text, 0, 0, 0);
  return ADDON_STATUS_OK;
}

__attribute__((visibility("default"))) void ADDON_Stop(void)
{
  Got("%s", "stop\n", 0, 0, 0);
}
__attribute__((visibility("default"))) void ADDON_Destroy(void)
{
  FreeNames();
}
__attribute__((visibility("default"))) ADDON_STATUS ADDON_GetStatus(void)
{
  return ADDON_STATUS_OK;
}
__attribute__((visibility("default"))) bool ADDON_HasSettings(void)
{
  return false;
}
__attribute__((visibility("default"))) unsigned int ADDON_GetSettings(ADDON_StructSetting*** s)
{
  (void)s;
  return 0;
}
__attribute__((visibility("default"))) void ADDON_FreeSettings(void) {}
__attribute__((visibility("default"))) ADDON_STATUS ADDON_SetSetting(const char* id,
                                                                     const void* value)
{
  (void)id;
  (void)value;
  return ADDON_STATUS_OK;
}
__attribute__((visibility("default"))) void ADDON_Announce(const char* flag, const char* sender,
                                                           const char* message, const void* data)
{
  (void)flag;
  (void)sender;
  (void)message;
  (void)data;
}
