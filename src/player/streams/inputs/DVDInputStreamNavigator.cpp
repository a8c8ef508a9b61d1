#include "player/streams/inputs/DVDInputStreamNavigator.h"

#include "core/Log.h"

CDVDInputStreamNavigator::CDVDInputStreamNavigator(IDVDPlayer* player)
    : CDVDInputStream(INPUT_TYPE_DVD)
{
  (void)player;
}

// The reader comes with the disc player.
bool CDVDInputStreamNavigator::Open(const char* file, const std::string& content,
                                    bool contentLookup)
{
  (void)content;
  (void)contentLookup;
  CLog::Log(LOGERROR, "CDVDInputStreamNavigator::Open - no reader for %s yet",
            CURL::GetRedacted(file ? file : "").c_str());
  return false;
}

void CDVDInputStreamNavigator::Close()
{
  CDVDInputStream::Close();
}

int CDVDInputStreamNavigator::Read(uint8_t* buf, int bufSize)
{
  (void)buf;
  (void)bufSize;
  return -1;
}

int64_t CDVDInputStreamNavigator::Seek(int64_t offset, int whence)
{
  (void)offset;
  (void)whence;
  return -1;
}

bool CDVDInputStreamNavigator::Pause(double time)
{
  (void)time;
  return false;
}

int64_t CDVDInputStreamNavigator::GetLength()
{
  return 0;
}

bool CDVDInputStreamNavigator::IsEOF()
{
  return true;
}
