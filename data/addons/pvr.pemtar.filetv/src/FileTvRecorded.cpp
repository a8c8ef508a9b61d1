/*
 * Serves one recording through a single shared file handle and reads cut marks from edit lists.
 * Each function that touches the handle takes the same lock, so a close cannot free it during a
 * read. ReadEdl uses its own file and needs no lock.
 */
#include "FileTvRecorded.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

namespace filetv::recorded
{

namespace
{

std::mutex g_lock;
std::FILE* g_file = nullptr;

} // namespace

bool Open(const std::string& path)
{
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_file != nullptr)
    std::fclose(g_file);
  g_file = std::fopen(path.c_str(), "rb");
  return g_file != nullptr;
}

void Close()
{
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_file != nullptr)
    std::fclose(g_file);
  g_file = nullptr;
}

bool IsOpen()
{
  std::lock_guard<std::mutex> lock(g_lock);
  return g_file != nullptr;
}

int32_t Read(unsigned char* buffer, uint32_t size)
{
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_file == nullptr)
    return -1;
  const size_t read = std::fread(buffer, 1, size, g_file);
  // Bytes read before an error are still delivered; -1 means an error with nothing read, and 0
  // means the end.
  return read == 0 && std::ferror(g_file) ? -1 : static_cast<int32_t>(read);
}

int64_t Seek(int64_t position, int32_t whence)
{
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_file == nullptr || (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END))
    return -1;
  if (fseeko(g_file, static_cast<off_t>(position), whence) != 0)
    return -1;
  return static_cast<int64_t>(ftello(g_file));
}

int64_t Position()
{
  std::lock_guard<std::mutex> lock(g_lock);
  return g_file != nullptr ? static_cast<int64_t>(ftello(g_file)) : -1;
}

int64_t Length()
{
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_file == nullptr)
    return -1;
  // Measuring moves the shared position, so it is put back before the lock is released; the next
  // Read depends on it.
  const off_t here = ftello(g_file);
  fseeko(g_file, 0, SEEK_END);
  const off_t end = ftello(g_file);
  fseeko(g_file, here, SEEK_SET);
  return static_cast<int64_t>(end);
}

bool ReadEdl(const std::string& path, PVR_CUT_MARK* marks, int32_t* count)
{
  std::ifstream in(path);
  if (!in)
    return false;
  // On entry count is the room in marks; it is overwritten only when the list could be opened.
  const int32_t room = *count;
  int32_t filled = 0;
  std::string line;
  while (filled < room && std::getline(in, line))
  {
    std::istringstream fields(line);
    double start = 0.0;
    double end = 0.0;
    int type = 0;
    // Lines that do not parse, start below zero or end before they start are skipped and use up no
    // mark.
    if (!(fields >> start >> end) || start < 0.0 || end < start)
      continue;
    // The type is optional: "12.5 30" gives 12500 to 30000 ms with type 0.
    fields >> type;
    marks[filled].start = static_cast<int64_t>(start * 1000.0);
    marks[filled].end = static_cast<int64_t>(end * 1000.0);
    marks[filled].type = type;
    ++filled;
  }
  *count = filled;
  return true;
}

} // namespace filetv::recorded
