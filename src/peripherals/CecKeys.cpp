/*
 * Buffers remote keys and volume steps between the threads that deliver them and the one that
 * polls. PushCecCode translates a code into one or two buttons and queues them; GetButton and
 * GetHoldTime then look at the same current key until ResetButton lets go of it. CCecVolumeSteps
 * is polled through Take, which turns queued steps into spaced presses and a closing release. Each
 * class guards its state with its own mutex.
 */
#include "peripherals/CecKeys.h"

#include "core/Log.h"

namespace PERIPHERALS
{
namespace
{
struct KeyRow
{
  int cec;
  int first;
  int second;
};

// User-control code to the program's remote button codes.
constexpr KeyRow KeyTable[] = {
    {0x00, 11, 0},    {0x01, 166, 0},   {0x02, 167, 0},   {0x03, 169, 0},   {0x04, 168, 0},
    {0x05, 168, 166}, {0x06, 168, 167}, {0x07, 169, 166}, {0x08, 169, 167}, {0x09, 237, 0},
    {0x0A, 229, 0},   {0x0B, 236, 0},   {0x0C, 247, 0},   {0x0D, 216, 0},   {0x10, 238, 0},
    {0x11, 239, 0},   {0x2A, 229, 0},   {0x2B, 22, 0},    {0x2C, 249, 0},   {0x2F, 229, 0},
    {0x30, 210, 0},   {0x31, 211, 0},   {0x32, 250, 0},   {0x33, 45, 0},    {0x35, 195, 0},
    {0x37, 210, 0},   {0x38, 211, 0},   {0x40, 196, 0},   {0x41, 208, 0},   {0x42, 209, 0},
    {0x43, 192, 0},   {0x44, 234, 0},   {0x45, 224, 0},   {0x46, 230, 0},   {0x47, 232, 0},
    {0x48, 226, 0},   {0x49, 227, 0},   {0x4A, 235, 0},   {0x4B, 223, 0},   {0x4C, 221, 0},
    {0x51, 44, 0},    {0x53, 50, 0},    {0x65, 192, 0},   {0x66, 192, 0},   {0x6B, 196, 0},
    {0x6C, 196, 0},   {0x71, 254, 0},   {0x72, 251, 0},   {0x73, 252, 0},   {0x74, 253, 0},
    {0x76, 250, 0},   {0x91, 229, 0},   {0x96, 24, 0},
};
} // namespace

int TranslateCecKeyCode(int cecCode, int buttons[2])
{
  // Numbers 0-9: zero is 207 counting down to nine at 198.
  if (cecCode >= 0x20 && cecCode <= 0x29)
  {
    // 0x25 gives 207 - 5 = 202. buttons[1] is not written here, so callers must go by the returned
    // count.
    buttons[0] = 207 - (cecCode - 0x20);
    return 1;
  }
  for (const KeyRow& row : KeyTable)
  {
    if (row.cec != cecCode)
      continue;
    buttons[0] = row.first;
    buttons[1] = row.second;
    return row.second != 0 ? 2 : 1;
  }
  return 0;
}

void CCecKeyQueue::PushCecCode(int cecCode, unsigned duration)
{
  int buttons[2] = {0, 0};
  const int count = TranslateCecKeyCode(cecCode, buttons);
  for (int i = 0; i < count; ++i)
    Push(CecKeyEvent{buttons[i], duration});
}

void CCecKeyQueue::Push(const CecKeyEvent& key)
{
  CLog::Log(LOGDEBUG, "%s - received key %2x duration %d",
            "PERIPHERALS::CPeripheralCecAdapter::PushCecKeypress", key.button,
            static_cast<int>(key.duration));
  std::lock_guard lock(m_lock);
  auto append = [this](const CecKeyEvent& event) {
    // At the limit the oldest key gives way to the new one.
    if (m_queue.size() >= MaxQueued)
      m_queue.pop_front();
    m_queue.push_back(event);
  };
  if (key.duration == 0)
  {
    append(key);
    return;
  }
  if (m_current.button == key.button && m_current.duration == 0)
  {
    // The release of the key being handed out; nothing to hold it when the
    // key was already reset.
    if (m_hasCurrent)
      m_current.duration = key.duration;
    return;
  }
  // Searching from the back finds the newest entry of this button. If that one is still held, the
  // release ends it in place; if it already has a duration, this is a separate press and is queued
  // by itself.
  for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it)
  {
    if (it->button != key.button)
      continue;
    if (it->duration == 0)
    {
      it->duration = key.duration;
      return;
    }
    break;
  }
  append(key);
}

void CCecKeyQueue::SetReady(bool ready)
{
  std::lock_guard lock(m_lock);
  m_ready = ready;
}

bool CCecKeyQueue::IsReady() const
{
  std::lock_guard lock(m_lock);
  return m_ready;
}

// The caller holds m_lock, which is not recursive and must not be locked again here.
void CCecKeyQueue::TakeNextKey()
{
  m_hasCurrent = false;
  if (!m_ready || m_queue.empty())
    return;
  m_current = m_queue.front();
  m_queue.pop_front();
  m_hasCurrent = true;
}

int CCecKeyQueue::GetButton()
{
  std::lock_guard lock(m_lock);
  if (!m_hasCurrent)
    TakeNextKey();
  return m_hasCurrent ? m_current.button : 0;
}

unsigned CCecKeyQueue::GetHoldTime()
{
  std::lock_guard lock(m_lock);
  if (!m_hasCurrent)
    TakeNextKey();
  return m_hasCurrent ? m_current.duration : 0;
}

void CCecKeyQueue::ResetButton()
{
  std::lock_guard lock(m_lock);
  m_hasCurrent = false;
  // A held key stays current so that its release finds it.
  if (m_current.duration > 0)
    m_current = CecKeyEvent{};
}

void CCecKeyQueue::Clear()
{
  // Readiness is dropped too, so keys pushed afterwards wait in the queue until SetReady(true).
  std::lock_guard lock(m_lock);
  m_queue.clear();
  m_current = CecKeyEvent{};
  m_hasCurrent = false;
  m_ready = false;
}

void CCecVolumeSteps::Add(CecVolumeStep step)
{
  std::lock_guard lock(m_lock);
  m_queue.push_back(step);
}

CCecVolumeSteps::Due CCecVolumeSteps::Take(unsigned nowMs)
{
  std::lock_guard lock(m_lock);
  Due due;
  // 0 means no press waits for its release.
  if (nowMs == 0)
    nowMs = 1;
  if (!m_queue.empty())
  {
    const CecVolumeStep step = m_queue.front();
    // A run of equal steps counts as one: Up, Up, Down leaves Down for the next pass.
    while (!m_queue.empty() && m_queue.front() == step)
      m_queue.pop_front();
    // A repeat within 100 ms is dropped, not postponed, while a different step goes out at once.
    // After an Up sent at 1000, another at 1060 is lost and one at 1101 is sent.
    if (step != m_last || nowMs - m_lastKeyMs > 100)
    {
      due.press = step;
      m_lastKeyMs = nowMs;
      m_last = step;
    }
  }
  // A press sent above has just set m_lastKeyMs to nowMs, so one pass does not return both a press
  // and a release. After a press at 1000 the release comes at 1251 at the earliest.
  if (m_queue.empty() && m_lastKeyMs != 0 && nowMs - m_lastKeyMs > 250)
  {
    m_lastKeyMs = 0;
    m_last = CecVolumeStep::None;
    due.release = true;
  }
  return due;
}

void CCecVolumeSteps::Clear()
{
  std::lock_guard lock(m_lock);
  m_queue.clear();
  m_lastKeyMs = 0;
  m_last = CecVolumeStep::None;
}

} // namespace PERIPHERALS
