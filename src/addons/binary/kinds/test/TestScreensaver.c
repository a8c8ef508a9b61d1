/* A screensaver add-on library for the tests, in C over GLES. It reads
 * "colour R G B" (0-255) from the file "switch" in its profile folder at
 * creation, appends its props and calls to "got.txt" there, and clears the
 * GL viewport to that colour on every frame. */
#include "addons/binary/AddonInterface.h"

#include <GLES2/gl2.h>
#include <stdio.h>
#include <string.h>

#include "addons/binary/kinds/test/TestExports.h"

static char profile[1024];
static int red = 255, green = 0, blue = 255;
static int frames;

static void Got(const char* text)
{
  char path[1100];
  FILE* file;
  snprintf(path, sizeof(path), "%s/got.txt", profile);
  file = fopen(path, "a");
  if (file == NULL)
    return;
  fputs(text, file);
  fclose(file);
}

static void Start(void)
{
  frames = 0;
  Got("start\n");
}

static void Render(void)
{
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
  glClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  if (frames++ == 0)
    Got("render\n");
}

static void GetInfo(void* info)
{
  (void)info;
}

TEST_EXPORT void get_addon(void* raw)
{
  ScreenSaver* table = (ScreenSaver*)raw;
  table->Start = Start;
  table->Render = Render;
  table->GetInfo = GetInfo;
}

TEST_EXPORT ADDON_STATUS ADDON_Create(void* callbacks, void* raw)
{
  const SCR_PROPS* props = (const SCR_PROPS*)raw;
  char text[4096];
  FILE* file;
  (void)callbacks;
  if (props == NULL || props->profile == NULL)
    return ADDON_STATUS_UNKNOWN;
  snprintf(profile, sizeof(profile), "%s", props->profile);
  snprintf(text, sizeof(text), "%s/switch", profile);
  file = fopen(text, "r");
  if (file != NULL)
  {
    if (fscanf(file, "colour %d %d %d", &red, &green, &blue) != 3)
    {
      red = 255;
      green = 0;
      blue = 255;
    }
    fclose(file);
  }
  snprintf(text, sizeof(text), "props %d %d %d %d %g %s|%s|%s\n", props->x, props->y, props->width,
           props->height, props->pixelRatio, props->name, props->presets, props->profile);
  Got(text);
  return ADDON_STATUS_OK;
}

TEST_EXPORT void ADDON_Stop(void)
{
  Got("stop\n");
}
