/*
 * Finds a usable display device by waiting for one blank on each card node in turn, and keeps that
 * descriptor for later waits, so a successful Open itself blocks until a blank.
 */
#include "compat/render/DrmVBlank.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <xf86drm.h>

namespace
{

bool WaitOne(int fd)
{
  drmVBlank request{};
  request.request.type = DRM_VBLANK_RELATIVE;
  // Counted from the current blank: 1 is the next one, 0 would return at once.
  request.request.sequence = 1;
  return drmWaitVBlank(fd, &request) == 0;
}

} // namespace

CDrmVBlank::~CDrmVBlank()
{
  Close();
}

bool CDrmVBlank::Open()
{
  Close();
  for (int card = 0; card < 8; ++card)
  {
    char path[32];
    std::snprintf(path, sizeof(path), "/dev/dri/card%d", card);
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
      continue;
    // A render-only or unpowered device opens but never reports a blank.
    if (WaitOne(fd))
    {
      m_fd = fd;
      return true;
    }
    close(fd);
  }
  return false;
}

void CDrmVBlank::Close()
{
  if (m_fd < 0)
    return;
  close(m_fd);
  m_fd = -1;
}

bool CDrmVBlank::WaitForVBlank()
{
  return m_fd >= 0 && WaitOne(m_fd);
}
