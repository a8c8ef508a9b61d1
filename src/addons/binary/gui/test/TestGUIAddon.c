/* A binary add-on library for the tests, in C, that draws its own window.
 * At creation it registers the GUI group through the root table, makes the
 * window "AddonWindow.xml" of its default skin and shows it. The window's
 * init fills the list (id 50) with three items and sets the spin (51), the
 * radio button (52), the progress bar (53), the slider (54) and the
 * settings slider (55); the rendering control (60) is cleared to a green
 * of its own with GLES inside its rectangle. Clicks are appended to
 * "clicks.txt" in the profile folder its props name as "click ID POSITION";
 * Back closes the window. Destruction deletes what it made. The export
 * gui_addon_fill empties the list and adds that many items to it.
 * Built with TEST_GUI_ADDON_DSP it is an audio DSP add-on instead: creation
 * registers one menu entry of the miscellaneous menu (hook 1), and its call
 * opens the same window as a modal dialog; clicks go to "clicks.txt" in its
 * user folder. */
#include "addons/binary/AddonInterface.h"
#ifdef TEST_GUI_ADDON_DSP
#include "audio/dsp/AudioDSPTypes.h"
#endif

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#define LINE 1024

typedef void (*GlClearColor)(float, float, float, float);
typedef void (*GlClear)(unsigned int);
typedef void (*GlScissor)(int, int, int, int);
typedef void (*GlToggle)(unsigned int);

static char profile[LINE];
static AddonCB* root;
static CB_GUILib* gui;
static void* window;
static void* render;
static int rect[4];
#ifndef TEST_GUI_ADDON_DSP
static ScreenSaver* table;
#endif

static void Note(const char* text)
{
  char path[LINE + 16];
  FILE* file;
  snprintf(path, sizeof(path), "%s/clicks.txt", profile);
  file = fopen(path, "a");
  if (file == NULL)
    return;
  fprintf(file, "%s\n", text);
  fclose(file);
}

static bool RenderCreate(void* client, int x, int y, int w, int h, void* device)
{
  (void)client;
  (void)device;
  rect[0] = x;
  rect[1] = y;
  rect[2] = w;
  rect[3] = h;
  return true;
}

/* The GL functions of the program's own context, found at run time. */
static void RenderDraw(void* client)
{
  GlClearColor clearColor = (GlClearColor)dlsym(RTLD_DEFAULT, "glClearColor");
  GlClear clear = (GlClear)dlsym(RTLD_DEFAULT, "glClear");
  GlScissor scissor = (GlScissor)dlsym(RTLD_DEFAULT, "glScissor");
  GlToggle enable = (GlToggle)dlsym(RTLD_DEFAULT, "glEnable");
  GlToggle disable = (GlToggle)dlsym(RTLD_DEFAULT, "glDisable");
  int height = gui->GetScreenHeight();
  (void)client;
  if (clearColor == NULL || clear == NULL || scissor == NULL || enable == NULL || disable == NULL)
    return;
  enable(0x0C11); /* GL_SCISSOR_TEST */
  scissor(rect[0], height - rect[1] - rect[3], rect[2], rect[3]);
  clearColor(0.0f, 0.8f, 0.2f, 1.0f);
  clear(0x4000); /* GL_COLOR_BUFFER_BIT */
  disable(0x0C11);
}

static void RenderStop(void* client)
{
  (void)client;
}

static bool RenderDirty(void* client)
{
  (void)client;
  return true;
}

static bool OnInit(void* client)
{
  void* h = root->addonData;
  const char* labels[] = {"Bass boost", "Room size", "Late reverb"};
  int i;
  void* control;
  (void)client;
  gui->Lock();
  gui->Window_ClearList(h, window);
  for (i = 0; i < 3; ++i)
  {
    void* item = gui->ListItem_Create(h, labels[i], "dsp", NULL, NULL, NULL);
    gui->Window_AddItem(h, window, item, -1);
  }
  control = gui->Window_GetControl_Spin(h, window, 51);
  gui->Control_Spin_Clear(h, control);
  gui->Control_Spin_AddLabel(h, control, "Small", 1);
  gui->Control_Spin_AddLabel(h, control, "Large", 2);
  gui->Control_Spin_SetValue(h, control, 2);
  gui->Control_RadioButton_SetSelected(h, gui->Window_GetControl_RadioButton(h, window, 52), true);
  gui->Control_Progress_SetPercentage(h, gui->Window_GetControl_Progress(h, window, 53), 40.0f);
  control = gui->Window_GetControl_Slider(h, window, 54);
  gui->Control_Slider_SetIntRange(h, control, 0, 10);
  gui->Control_Slider_SetIntValue(h, control, 7);
  control = gui->Window_GetControl_SettingsSlider(h, window, 55);
  gui->Control_SettingsSlider_SetText(h, control, "Gain");
  gui->Control_SettingsSlider_SetPercentage(h, control, 25.0f);
  gui->Window_SetControlLabel(h, window, 2, "Test DSP modes");
  gui->Window_SetFocusId(h, window, 50);
  if (render == NULL)
  {
    render = gui->Window_GetControl_RenderAddon(h, window, 60);
    gui->Unlock();
    gui->RenderAddon_SetCallbacks(h, render, NULL, RenderCreate, RenderDraw, RenderStop,
                                  RenderDirty);
    return true;
  }
  gui->Unlock();
  return true;
}

static bool OnClick(void* client, int controlId)
{
  char text[64];
  (void)client;
  snprintf(text, sizeof(text), "click %d %d", controlId,
           gui->Window_GetCurrentListPosition(root->addonData, window));
  Note(text);
  return true;
}

static bool OnFocus(void* client, int controlId)
{
  (void)client;
  (void)controlId;
  return true;
}

static bool OnAction(void* client, int actionId)
{
  (void)client;
  /* Back and the previous menu close the window. */
  if (actionId == 92 || actionId == 10)
  {
    gui->Window_Close(root->addonData, window);
    return true;
  }
  return false;
}

__attribute__((visibility("default"))) int gui_addon_fill(int count)
{
  void* h;
  char label[32];
  int i;
  if (gui == NULL || window == NULL)
    return -1;
  h = root->addonData;
  gui->Window_ClearList(h, window);
  for (i = 0; i < count; ++i)
  {
    snprintf(label, sizeof(label), "Item %d", i);
    gui->Window_AddItem(h, window, gui->ListItem_Create(h, label, NULL, NULL, NULL, NULL), -1);
  }
  return gui->Window_GetListSize(h, window);
}

#ifdef TEST_GUI_ADDON_DSP
static CB_ADSPLib* dsp;

static const char* DspApi(void)
{
  return "0.1.8";
}
static const char* GuiApi(void)
{
  return "5.10.0";
}
static const char* NoText(void)
{
  return "";
}
static int32_t Capabilities(AEDSPAddonFeatures* features)
{
  memset(features, 0, sizeof(*features));
  return AE_DSP_ERROR_NO_ERROR;
}
static const char* DspName(void)
{
  return "GUI DSP";
}
static const char* DspVersion(void)
{
  return "1.0.0";
}
/* No processing: every stream is declined. */
static int32_t StreamCreate(const AEDSPStreamSetup* setup, const AEDSPStreamInfo* info,
                            AEDSPStreamHandle* handle)
{
  (void)setup;
  (void)info;
  (void)handle;
  return AE_DSP_ERROR_IGNORE_ME;
}

static int32_t CallMenuHook(const AEDSPMenuHook* menu, const AEDSPMenuCallData* item)
{
  char text[64];
  (void)item;
  snprintf(text, sizeof(text), "menu %d", menu->hookId);
  Note(text);
  if (gui == NULL)
    return AE_DSP_ERROR_FAILED;
  if (window == NULL)
  {
    window = gui->Window_New(root->addonData, "AddonWindow.xml", "Default", false, true);
    if (window == NULL)
      return AE_DSP_ERROR_FAILED;
    gui->Window_SetCallbacks(root->addonData, window, NULL, OnInit, OnClick, OnFocus, OnAction);
  }
  gui->Window_DoModal(root->addonData, window);
  return AE_DSP_ERROR_NO_ERROR;
}

__attribute__((visibility("default"))) void get_addon(void* pointer)
{
  AudioDSP* functions = (AudioDSP*)pointer;
  functions->GetAudioDSPAPIVersion = DspApi;
  functions->Reserved1 = NoText;
  functions->GetGUIAPIVersion = GuiApi;
  functions->Reserved3 = NoText;
  functions->GetAddonCapabilities = Capabilities;
  functions->GetDSPName = DspName;
  functions->GetDSPVersion = DspVersion;
  functions->CallMenuHook = CallMenuHook;
  functions->StreamCreate = StreamCreate;
}

__attribute__((visibility("default"))) ADDON_STATUS ADDON_Create(void* callbacks, void* props)
{
  AE_DSP_PROPERTIES* record = (AE_DSP_PROPERTIES*)props;
  AEDSPMenuHook hook;
  root = (AddonCB*)callbacks;
  if (root == NULL || record == NULL || record->strUserPath == NULL)
    return ADDON_STATUS_UNKNOWN;
  snprintf(profile, sizeof(profile), "%s", record->strUserPath);
  dsp = (CB_ADSPLib*)root->ADSPLib_RegisterMe(root->addonData);
  if (dsp == NULL)
    return ADDON_STATUS_PERMANENT_FAILURE;
  /* Without the GUI group the entry opens nothing. */
  gui = (CB_GUILib*)root->GUILib_RegisterMe(root->addonData);
  memset(&hook, 0, sizeof(hook));
  hook.hookId = 1;
  hook.labelId = 30001;
  hook.category = 5;
  dsp->AddMenuHook(root->addonData, &hook);
  return ADDON_STATUS_OK;
}
#else
static void Start(void) {}
static void Draw(void) {}

__attribute__((visibility("default"))) void get_addon(void* pointer)
{
  table = (ScreenSaver*)pointer;
  table->Start = Start;
  table->Render = Draw;
  table->GetInfo = NULL;
}

__attribute__((visibility("default"))) ADDON_STATUS ADDON_Create(void* callbacks, void* props)
{
  SCR_PROPS* record = (SCR_PROPS*)props;
  root = (AddonCB*)callbacks;
  if (root == NULL || record == NULL || record->profile == NULL)
    return ADDON_STATUS_UNKNOWN;
  snprintf(profile, sizeof(profile), "%s", record->profile);
  gui = (CB_GUILib*)root->GUILib_RegisterMe(root->addonData);
  if (gui == NULL)
    return ADDON_STATUS_PERMANENT_FAILURE;
  window = gui->Window_New(root->addonData, "AddonWindow.xml", "Default", false, false);
  if (window == NULL)
    return ADDON_STATUS_PERMANENT_FAILURE;
  gui->Window_SetCallbacks(root->addonData, window, NULL, OnInit, OnClick, OnFocus, OnAction);
  gui->Window_Show(root->addonData, window);
  return ADDON_STATUS_OK;
}

#endif

__attribute__((visibility("default"))) void ADDON_Stop(void) {}

__attribute__((visibility("default"))) void ADDON_Destroy(void)
{
#ifdef TEST_GUI_ADDON_DSP
  if (dsp != NULL)
    root->ADSPLib_UnRegisterMe(root->addonData);
  dsp = NULL;
#endif
  if (gui == NULL)
    return;
  if (render != NULL)
    gui->RenderAddon_Delete(root->addonData, render);
  if (window != NULL)
    gui->Window_Delete(root->addonData, window);
  root->GUILib_UnRegisterMe(root->addonData);
  gui = NULL;
  window = NULL;
  render = NULL;
}

__attribute__((visibility("default"))) ADDON_STATUS ADDON_GetStatus(void)
{
  return ADDON_STATUS_OK;
}

__attribute__((visibility("default"))) bool ADDON_HasSettings(void)
{
  return false;
}

__attribute__((visibility("default"))) unsigned int
ADDON_GetSettings(ADDON_StructSetting*** settings)
{
  (void)settings;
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
