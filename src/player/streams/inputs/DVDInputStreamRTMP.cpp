#include "player/streams/inputs/DVDInputStreamRTMP.h"

#include "core/Log.h"

CDVDInputStreamRTMP::CDVDInputStreamRTMP() : CDVDInputStream(INPUT_TYPE_RTMP) {}

// The reader comes with live TV.
bool CDVDInputStreamRTMP::Open(const char* file, const std::string& content, bool contentLookup)
{
  (void)content;
  (void)contentLookup;
  CLog::Log(LOGERROR, "CDVDInputStreamRTMP::Open - no reader for %s yet",
            CURL::GetRedacted(file ? file : "").c_str());
  return false;
}

void CDVDInputStreamRTMP::Close()
{
  CDVDInputStream::Close();
}

int CDVDInputStreamRTMP::Read(uint8_t* buf, int bufSize)
{
  (void)buf;
  (void)bufSize;
  return -1;
}

int64_t CDVDInputStreamRTMP::Seek(int64_t offset, int whence)
{
  (void)offset;
  (void)whence;
  return -1;
}

bool CDVDInputStreamRTMP::Pause(double time)
{
  (void)time;
  return false;
}

int64_t CDVDInputStreamRTMP::GetLength()
{
  return 0;
}

bool CDVDInputStreamRTMP::IsEOF()
{
  return true;
}
