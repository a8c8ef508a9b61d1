/* A screensaver-kind add-on library for the tests, in C. It reads its
 * switches at creation from the file "switch" in the profile folder its
 * props name, one per line:
 *   create N          ADDON_Create answers N
 *   set ID N          ADDON_SetSetting answers N for ID (else 0)
 *   saved ID VALUE    a saved setting handed out, in order
 *   savedfail         the saved-settings exchange answers 4
 *   unterminated      saved settings fill both buffers without terminator
 *   settings          ADDON_GetSettings gives a bool and an enum of a|b
 *   callbacks         creation calls every callback of the add-on library
 *                     group and writes what it got to "callbacks.txt"
 *   get ID KIND       GetAddonSetting of ID as t(ext), i(nt), f(loat), b(ool)
 *   url URL           read through OpenFile
 *   folder PATH       handed to RemoveDirectory
 * Every value ADDON_SetSetting receives is appended to "received" as
 * ID=VALUE, typed by the first letter of the id (t, i, f, b). Built without
 * ADDON_HasSettings when TEST_ADDON_NO_HAS_SETTINGS is defined. */
#include "addons/binary/AddonInterface.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Lines past the 64th are left unread. LINE counts the terminator, so fgets takes at most 1023
   characters and the rest of a longer line becomes an entry of its own. */
#define MAX_LINES 64
#define LINE 1024

static char profile[LINE];
/* The switches as read at the last creation, without line ends. Switch returns pointers into this
   array, so they hold until the next ADDON_Create. */
static char lines[MAX_LINES][LINE];
static int lineCount;
static ADDON_STATUS createStatus = ADDON_STATUS_OK;
static int created;
static ScreenSaver* table;

static void Render(void) {}
static void Start(void) {}

/* Resets the count and the status first, so a second creation keeps nothing of the one before. A
   missing file means no switches and creation answering OK. */
static void ReadSwitches(void)
{
  /* Large enough for the longest profile: 1023 characters, 7 for "/switch" and the terminator make
     1031 of 1040 bytes. */
  char path[LINE + 16];
  FILE* file;
  lineCount = 0;
  createStatus = ADDON_STATUS_OK;
  snprintf(path, sizeof(path), "%s/switch", profile);
  file = fopen(path, "r");
  if (file == NULL)
    return;
  while (lineCount < MAX_LINES && fgets(lines[lineCount], LINE, file) != NULL)
  {
    /* Cuts at the first CR or LF; a last line without a line end stays whole. */
    lines[lineCount][strcspn(lines[lineCount], "\r\n")] = '\0';
    /* Every "create" line overwrites the status, so the last one counts, whereas Switch takes the
       first line with its key. */
    if (strncmp(lines[lineCount], "create ", 7) == 0)
      createStatus = (ADDON_STATUS)atoi(lines[lineCount] + 7);
    ++lineCount;
  }
  fclose(file);
}

/* The text after "key " of the first line with that key, or NULL. */
static const char* Switch(const char* key)
{
  size_t length = strlen(key);
  int i;
  for (i = 0; i < lineCount; ++i)
  {
    /* The key must be followed by a space or the end of the line, so a longer word that starts
       with it does not match. A bare key such as "settings" gives an empty string rather than
       NULL, which is why callers test flags against NULL. */
    if (strncmp(lines[i], key, length) == 0 && (lines[i][length] == ' ' || lines[i][length] == 0))
      return lines[i][length] == ' ' ? lines[i] + length + 1 : lines[i] + length;
  }
  return NULL;
}

/* The file lies in the profile folder, so ADDON_Create must have stored that path first. NULL when
   it cannot be opened; otherwise the caller closes it. */
static FILE* OpenOut(const char* name, const char* mode)
{
  char path[LINE + 32];
  snprintf(path, sizeof(path), "%s/%s", profile, name);
  return fopen(path, mode);
}

/* Calls the group's functions one after another and writes each result as name=value. It needs the
   switches already read, for the "get", "url" and "folder" lines. */
static void Callbacks(AddonCB* root)
{
  void* h = root->addonData;
  CB_AddOnLib* lib;
  FILE* out = OpenOut("callbacks.txt", "w");
  char buffer[ADDON_SETTING_TEXT_MAX];
  char* text;
  void* file;
  char path[LINE + 32];
  int i;
  if (out == NULL)
    return;
  fprintf(out, "libBasePath=%s\n", root->libBasePath);
  /* The == NULL results are written as 1 when the call gave nothing and 0 when it gave something. */
  fprintf(out, "nullRegister=%d\n", root->GUILib_RegisterMe(NULL) == NULL);
  fprintf(out, "guiRegister=%d\n", root->GUILib_RegisterMe(h) == NULL);
  lib = root->AddOnLib_RegisterMe(h);
  if (lib == NULL)
  {
    fprintf(out, "register=null\n");
    fclose(out);
    return;
  }

  /* The text holds %s and %d with no arguments behind them, so the log shows whether it is passed
     on unformatted. */
  lib->AddOnLog(h, 3, "an error line %s %d");
  lib->AddOnLog(h, 7, "a debug line");
  lib->AddOnLog(h, 4, "a warning line");
  lib->AddOnLog(NULL, 1, "no handle");
  lib->QueueNotification(h, 0, "note info");
  lib->QueueNotification(h, 1, "note warning");
  lib->QueueNotification(h, 2, "note error");
  fprintf(out, "wol=%d\n", lib->WakeOnLan(NULL));

  memset(buffer, 0, sizeof(buffer));
  fprintf(out, "addonpath=%d:", lib->GetAddonSetting(h, "__ADDONPATH__", buffer));
  fprintf(out, "%s\n", buffer);
  for (i = 0; i < lineCount; ++i)
  {
    char id[LINE];
    char kind = 0;
    /* Both the id and the kind letter must be there; "get t_name t" gives t_name and t, while
       other switches and a "get" without a kind are skipped. */
    if (sscanf(lines[i], "get %1000s %c", id, &kind) != 2)
      continue;
    /* A filler that shows when a value was reported found but not written: a bool would print 127
       and an int 2139062143. */
    memset(buffer, 0x7f, sizeof(buffer));
    {
      const int found = lib->GetAddonSetting(h, id, buffer);
      if (!found)
        fprintf(out, "get %s=false\n", id);
      else if (kind == 't')
        fprintf(out, "get %s=%s\n", id, buffer);
      else if (kind == 'i')
      {
        int32_t value;
        /* Copied out because a char array need not be aligned for an int32_t. */
        memcpy(&value, buffer, sizeof(value));
        fprintf(out, "get %s=%d\n", id, value);
      }
      else if (kind == 'f')
      {
        float value;
        memcpy(&value, buffer, sizeof(value));
        fprintf(out, "get %s=%g\n", id, value);
      }
      else
        fprintf(out, "get %s=%d\n", id, buffer[0]);
    }
  }

  /* Strings obtained from the group go back through its FreeString, not through free. "(null)" is
     written by hand since %s must not be given a null pointer. */
  text = lib->GetLocalizedString(h, 30010);
  fprintf(out, "s30010=%s\n", text != NULL ? text : "(null)");
  lib->FreeString(h, text);
  text = lib->GetLocalizedString(h, 31000);
  fprintf(out, "s31000=%s\n", text != NULL ? text : "(null)");
  lib->FreeString(h, text);
  fprintf(out, "snull=%d\n", lib->GetLocalizedString(NULL, 30010) == NULL);
  text = lib->UnknownToUTF8("gr\xc3\xbc\xc3\x9f");
  fprintf(out, "utf8=%s\n", text);
  lib->FreeString(h, text);
  text = lib->UnknownToUTF8(NULL);
  fprintf(out, "utf8null=[%s]\n", text);
  lib->FreeString(h, text);
  text = lib->GetRegionLanguageCode(h);
  fprintf(out, "region=%s\n", text != NULL ? text : "(null)");
  lib->FreeString(h, text);

  if (Switch("url") != NULL)
  {
    file = lib->OpenFile(h, Switch("url"), 0);
    if (file != NULL)
    {
      char content[256];
      int32_t got;
      /* Zeroed, and read one byte short of its size, so the content stays terminated; a longer
         answer is cut at 255 bytes. */
      memset(content, 0, sizeof(content));
      got = lib->ReadFile(h, file, content, sizeof(content) - 1);
      fprintf(out, "http=%d:%s\n", got, content);
      fprintf(out, "httplength=%lld\n", (long long)lib->GetFileLength(h, file));
      lib->CloseFile(h, file);
    }
    else
      fprintf(out, "http=open failed\n");
  }

  snprintf(path, sizeof(path), "%s/written.txt", profile);
  file = lib->OpenFileForWrite(h, path, true);
  if (file != NULL)
  {
    /* With all 12 bytes written the position is 12. After the seek to the start, truncating to 8
       leaves "hello\nwo", which the reading below then meets as its first line and length. */
    fprintf(out, "write=%d\n", lib->WriteFile(h, file, "hello\nworld\n", 12));
    lib->FlushFile(h, file);
    fprintf(out, "position=%lld\n", (long long)lib->GetFilePosition(h, file));
    fprintf(out, "seek=%lld\n", (long long)lib->SeekFile(h, file, 0, SEEK_SET));
    fprintf(out, "truncate=%d\n", lib->TruncateFile(h, file, 8));
    lib->CloseFile(h, file);
  }
  fprintf(out, "exists=%d\n", lib->FileExists(h, path, false));
  {
    struct
    {
      char bytes[256];
    } record;
    fprintf(out, "stat=%d\n", lib->StatFile(h, path, &record));
  }
  file = lib->OpenFile(h, path, 0);
  if (file != NULL)
  {
    char line[64];
    memset(line, 0, sizeof(line));
    /* The call fills line before fprintf runs, so one statement can print both the result and the
       text. */
    fprintf(out, "readline=%d:%s\n", lib->ReadFileString(h, file, line, sizeof(line)), line);
    fprintf(out, "length=%lld\n", (long long)lib->GetFileLength(h, file));
    /* Only whether the size is non-negative is written, which keeps the output independent of its
       exact value. */
    fprintf(out, "chunk=%d\n", lib->GetFileChunkSize(h, file) >= 0);
    lib->CloseFile(h, file);
  }
  fprintf(out, "delete=%d\n", lib->DeleteFile(h, path));
  fprintf(out, "existsafter=%d\n", lib->FileExists(h, path, false));

  snprintf(path, sizeof(path), "%s/made", profile);
  fprintf(out, "mkdir=%d\n", lib->CreateDirectory(h, path));
  fprintf(out, "direxists=%d\n", lib->DirectoryExists(h, path));
  fprintf(out, "canopen=%d\n", lib->CanOpenDirectory(h, path));
  if (Switch("folder") != NULL)
    fprintf(out, "rmdir=%d\n", lib->RemoveDirectory(h, Switch("folder")));

  fprintf(out, "nullread=%d\n", lib->ReadFile(h, NULL, buffer, 4));
  fprintf(out, "nullwrite=%d\n", lib->WriteFile(h, NULL, buffer, 4));
  fprintf(out, "nullopen=%d\n", lib->OpenFile(NULL, path, 0) == NULL);
  fprintf(out, "nullstat=%d\n", lib->StatFile(h, NULL, buffer));
  fprintf(out, "nullsetting=%d\n", lib->GetAddonSetting(h, NULL, buffer));

  /* Comes last because lib belongs to the registration and is not used once that is given up. */
  root->AddOnLib_UnRegisterMe(h);
  fclose(out);
}

__attribute__((visibility("default"))) void get_addon(void* pTable)
{
  table = (ScreenSaver*)pTable;
  table->Start = Start;
  table->Render = Render;
  table->GetInfo = NULL;
}

/* The order matters: the profile path locates the switch file, and the switches decide whether the
   callbacks run. Null props or a null profile are answered before any state changes, so earlier
   switches stay as they were. */
__attribute__((visibility("default"))) ADDON_STATUS ADDON_Create(void* callbacks, void* props)
{
  const SCR_PROPS* properties = (const SCR_PROPS*)props;
  if (properties == NULL || properties->profile == NULL)
    return ADDON_STATUS_UNKNOWN;
  /* Copied, so the library does not depend on the caller's string after creation. */
  snprintf(profile, sizeof(profile), "%s", properties->profile);
  ReadSwitches();
  if (Switch("callbacks") != NULL)
    Callbacks((AddonCB*)callbacks);
  /* Set whatever createStatus is: after "create 2" ADDON_GetStatus still answers OK until
     ADDON_Destroy. */
  created = 1;
  return createStatus;
}

__attribute__((visibility("default"))) void ADDON_Stop(void) {}

__attribute__((visibility("default"))) void ADDON_Destroy(void)
{
  created = 0;
}

__attribute__((visibility("default"))) ADDON_STATUS ADDON_GetStatus(void)
{
  return created ? ADDON_STATUS_OK : ADDON_STATUS_UNKNOWN;
}

#ifndef TEST_ADDON_NO_HAS_SETTINGS
__attribute__((visibility("default"))) bool ADDON_HasSettings(void)
{
  return Switch("settings") != NULL;
}
#endif

/* The first letters of the two ids matter, as ADDON_SetSetting reads the value's type from them. */
static char boolId[] = "b_flag";
static char boolLabel[] = "Flag";
static char enumId[] = "i_choice";
static char enumLabel[] = "Choice";
static char choiceA[] = "a";
static char choiceB[] = "b";
static char* choices[] = {choiceA, choiceB};
static ADDON_StructSetting boolSetting = {1, boolId, boolLabel, 1, NULL, 0};
static ADDON_StructSetting enumSetting = {2, enumId, enumLabel, 0, choices, 2};
static ADDON_StructSetting* settings[] = {&boolSetting, &enumSetting};

/* Hands out static data that the library keeps, so ADDON_FreeSettings has nothing to release.
   Without the switch, out is left untouched. */
__attribute__((visibility("default"))) unsigned int ADDON_GetSettings(ADDON_StructSetting*** out)
{
  if (Switch("settings") == NULL)
    return 0;
  *out = settings;
  /* Must equal the number of entries in settings. */
  return 2;
}

__attribute__((visibility("default"))) void ADDON_FreeSettings(void) {}

/* One step of the exchange: value arrives holding an index as text and both buffers are
   overwritten with the answer. With "saved a 1" and "saved b 2", index 0 gives a and 1, index 1
   gives b and 2, and index 2 gives the end marker. */
static ADDON_STATUS SavedSetting(char* id, char* value)
{
  int index = atoi(value);
  int seen = 0;
  int i;
  if (Switch("savedfail") != NULL)
    return ADDON_STATUS_UNKNOWN;
  /* Just index 0 is answered this way; later indexes go on to the saved lines or the end marker,
     so the exchange can finish. */
  if (Switch("unterminated") != NULL && index == 0)
  {
    memset(id, 'x', ADDON_SAVED_ID_SIZE);
    memset(value, 'y', ADDON_SAVED_VALUE_SIZE);
    return ADDON_STATUS_OK;
  }
  for (i = 0; i < lineCount; ++i)
  {
    char name[ADDON_SAVED_ID_SIZE];
    char text[ADDON_SAVED_VALUE_SIZE];
    /* %s stops at white space, so a saved value cannot contain any. The line "savedfail" yields
       one field and is skipped. */
    if (sscanf(lines[i], "saved %63s %1023s", name, text) != 2)
      continue;
    if (seen++ == index)
    {
      strcpy(id, name);
      strcpy(value, text);
      return ADDON_STATUS_OK;
    }
  }
  strcpy(id, ADDON_SAVED_END);
  return ADDON_STATUS_OK;
}

__attribute__((visibility("default"))) ADDON_STATUS ADDON_SetSetting(const char* id,
                                                                     const void* value)
{
  FILE* out;
  int i;
  /* The exchange writes into both arguments, hence the casts, and leaves no trace in "received". */
  if (strcmp(id, ADDON_SAVED_SETTINGS_ID) == 0)
    return SavedSetting((char*)id, (char*)value);
  out = OpenOut("received", "a");
  if (out != NULL)
  {
    /* The letter decides how many bytes are read through value: four for i and f, one for b, and
       text up to its terminator otherwise. */
    if (id[0] == 'i')
      fprintf(out, "%s=%d\n", id, *(const int32_t*)value);
    else if (id[0] == 'f')
      fprintf(out, "%s=%g\n", id, *(const float*)value);
    else if (id[0] == 'b')
      fprintf(out, "%s=%d\n", id, *(const unsigned char*)value);
    else
      fprintf(out, "%s=%s\n", id, (const char*)value);
    fclose(out);
  }
  for (i = 0; i < lineCount; ++i)
  {
    char name[LINE];
    int answer;
    /* The value is already recorded when a failing answer is chosen. The whole id must match and
       the first such line wins: "set b_flag 3" answers 3 for b_flag alone. */
    if (sscanf(lines[i], "set %1000s %d", name, &answer) == 2 && strcmp(name, id) == 0)
      return (ADDON_STATUS)answer;
  }
  return ADDON_STATUS_OK;
}

__attribute__((visibility("default"))) void ADDON_Announce(const char* flag, const char* sender,
                                                           const char* message, const void* data)
{
  /* Appended, so several announcements stay in the order they came. */
  FILE* out = OpenOut("announced", "a");
  (void)data;
  if (out == NULL)
    return;
  fprintf(out, "%s|%s|%s\n", flag, sender, message);
  fclose(out);
}
