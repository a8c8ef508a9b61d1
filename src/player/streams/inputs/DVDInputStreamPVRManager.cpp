#include "player/streams/inputs/DVDInputStreamPVRManager.h"

#include "core/Log.h"

CDVDInputStreamPVRManager::CDVDInputStreamPVRManager(IDVDPlayer* player)
    : CDVDInputStream(INPUT_TYPE_PVRMANAGER)
{
  (void)player;
}

// The reader comes with live TV.
bool CDVDInputStreamPVRManager::Open(const char* file, const std::string& content,
                                     bool contentLookup)
{
  (void)content;
  (void)contentLookup;
  CLog::Log(LOGERROR, "CDVDInputStreamPVRManager::Open - no reader for %s yet",
            CURL::GetRedacted(file ? file : "").c_str());
  return false;
}

void CDVDInputStreamPVRManager::Close()
{
  CDVDInputStream::Close();
}

int CDVDInputStreamPVRManager::Read(uint8_t* buf, int bufSize)
{
  (void)buf;
  (void)bufSize;
  return -1;
}

int64_t CDVDInputStreamPVRManager::Seek(int64_t offset, int whence)
{
  (void)offset;
  (void)whence;
  return -1;
}

bool CDVDInputStreamPVRManager::Pause(double time)
{
  (void)time;
  return false;
}

int64_t CDVDInputStreamPVRManager::GetLength()
{
  return 0;
}

bool CDVDInputStreamPVRManager::IsEOF()
{
  return true;
}
