#include "player/streams/inputs/DVDInputStreamBluray.h"

#include "core/Log.h"

CDVDInputStreamBluray::CDVDInputStreamBluray(IDVDPlayer* player)
    : CDVDInputStream(INPUT_TYPE_BLURAY)
{
  (void)player;
}

// The reader comes with the disc player.
bool CDVDInputStreamBluray::Open(const char* file, const std::string& content, bool contentLookup)
{
  (void)content;
  (void)contentLookup;
  CLog::Log(LOGERROR, "CDVDInputStreamBluray::Open - no reader for %s yet",
            CURL::GetRedacted(file ? file : "").c_str());
  return false;
}

void CDVDInputStreamBluray::Close()
{
  CDVDInputStream::Close();
}

int CDVDInputStreamBluray::Read(uint8_t* buf, int bufSize)
{
  (void)buf;
  (void)bufSize;
  return -1;
}

int64_t CDVDInputStreamBluray::Seek(int64_t offset, int whence)
{
  (void)offset;
  (void)whence;
  return -1;
}

bool CDVDInputStreamBluray::Pause(double time)
{
  (void)time;
  return false;
}

int64_t CDVDInputStreamBluray::GetLength()
{
  return 0;
}

bool CDVDInputStreamBluray::IsEOF()
{
  return true;
}
