#include "filesystem/protocols/DllLibbluray.h"

#include <libbluray/bluray.h>
#include <libbluray/filesystem.h>
#include <libbluray/log_control.h>

DllLibbluray::~DllLibbluray() = default;

bool DllLibbluray::Load()
{
  return true;
}

void DllLibbluray::bd_register_dir(DirOpener opener)
{
  ::bd_register_dir(opener);
}

void DllLibbluray::bd_register_file(FileOpener opener)
{
  ::bd_register_file(opener);
}

void DllLibbluray::bd_set_debug_handler(LogHandler handler)
{
  ::bd_set_debug_handler(handler);
}

void DllLibbluray::bd_set_debug_mask(uint32_t mask)
{
  ::bd_set_debug_mask(mask);
}

bluray* DllLibbluray::bd_open(const char* devicePath, const char* keyFile)
{
  return ::bd_open(devicePath, keyFile);
}

uint32_t DllLibbluray::bd_get_titles(bluray* disc, uint8_t flags, uint32_t minimumLength)
{
  return ::bd_get_titles(disc, flags, minimumLength);
}

bd_title_info* DllLibbluray::bd_get_title_info(bluray* disc, uint32_t title, unsigned angle)
{
  return ::bd_get_title_info(disc, title, angle);
}

void DllLibbluray::bd_free_title_info(bd_title_info* info)
{
  ::bd_free_title_info(info);
}

void DllLibbluray::bd_close(bluray* disc)
{
  ::bd_close(disc);
}
