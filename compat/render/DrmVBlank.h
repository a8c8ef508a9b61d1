#pragma once

// The vertical blanks of the display, from the first KMS device that
// reports them. Opened, waited on and closed by one thread.
class CDrmVBlank
{
public:
  CDrmVBlank() = default;
  ~CDrmVBlank();
  CDrmVBlank(const CDrmVBlank&) = delete;
  CDrmVBlank& operator=(const CDrmVBlank&) = delete;

  // False when no device under /dev/dri answers a vertical-blank wait (no
  // KMS driver, no permission, a headless machine).
  bool Open();
  void Close();
  bool IsOpen() const { return m_fd >= 0; }

  // Blocks until the next vertical blank of the first CRTC; false when the
  // device stopped answering (mode change, device gone).
  bool WaitForVBlank();

private:
  int m_fd = -1;
};
