#pragma once

#include <cstdint>

// libbluray's own types, opaque here.
struct bluray;
struct bd_title_info;
struct bd_dir_s;
struct bd_file_s;

// The calls of libbluray that the Blu-ray folder makes, one object per
// listing. The program links the library directly; each call is virtual so
// that tests can stand in for the disc's title calls.
class DllLibbluray
{
public:
  using DirOpener = bd_dir_s* (*)(const char* dirname);
  using FileOpener = bd_file_s* (*)(const char* filename, const char* mode);
  using LogHandler = void (*)(const char* message);

  DllLibbluray() = default;
  virtual ~DllLibbluray();
  DllLibbluray(const DllLibbluray&) = delete;
  DllLibbluray& operator=(const DllLibbluray&) = delete;

  // Whether the library can be used; linked directly, it always can.
  virtual bool Load();

  virtual void bd_register_dir(DirOpener opener);
  virtual void bd_register_file(FileOpener opener);
  virtual void bd_set_debug_handler(LogHandler handler);
  virtual void bd_set_debug_mask(uint32_t mask);
  // Null when the disc root cannot be opened.
  virtual bluray* bd_open(const char* devicePath, const char* keyFile);
  virtual uint32_t bd_get_titles(bluray* disc, uint8_t flags, uint32_t minimumLength);
  // Null when the title cannot be read.
  virtual bd_title_info* bd_get_title_info(bluray* disc, uint32_t title, unsigned angle);
  virtual void bd_free_title_info(bd_title_info* info);
  virtual void bd_close(bluray* disc);
};
