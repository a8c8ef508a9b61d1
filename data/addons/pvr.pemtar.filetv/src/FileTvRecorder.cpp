/*
 * Runs timers as recordings. One scheduler thread wakes about every 250 ms, reaps finished
 * recordings, lets the rules refresh, cancels what is no longer wanted and starts a thread for
 * each timer that is due. A recording thread copies the channel into a .ts file, then writes an
 * .xml sidecar and reports the result through the hooks. Both kinds of thread poll g_stop under
 * g_lock, while g_running belongs to the scheduler thread until Stop has joined it. Start installs
 * the hooks, so it has to come before anything that calls them.
 */
#include "FileTvRecorder.h"

#include "FileTvSchedule.h"
#include "FileTvStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace filetv::recorder
{

namespace
{

std::mutex g_lock;
std::condition_variable g_wake;
std::thread g_thread;
bool g_stop = true;
Hooks g_hooks;
std::atomic<int> g_tuners{2};
// When the rules last looked; only the recorder's thread touches it.
time_t g_scheduled = 0;

// One recording in progress. Its thread keeps a raw pointer to this object, so the entry may be
// erased only after the thread is joined.
struct Running
{
  std::thread thread;
  std::atomic<bool> done{false};
  // The timer was deleted or changed while it recorded.
  std::atomic<bool> cancel{false};
};
// By timer index; only the recorder's thread touches it.
std::map<uint32_t, std::unique_ptr<Running>> g_running;

// Quotes stay as they are, because the result goes between tags and not into attributes.
std::string Escape(const std::string& text)
{
  std::string out;
  for (const char c : text)
  {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

std::string XmltvTime(time_t time)
{
  char text[32] = {};
  tm fields{};
  gmtime_r(&time, &fields);
  std::strftime(text, sizeof(text), "%Y%m%d%H%M%S +0000", &fields);
  return text;
}

// Copies the channel paced as live until end; false when the source or the
// target failed. What was written stays, closed.
bool Copy(const Channel& channel, const std::string& target, time_t end, const Running& running)
{
  CLiveStream stream;
  if (!stream.Open(channel.file, CLiveStream::Options{true, 0.0, "", 0}))
    return false;
  std::FILE* out = std::fopen(target.c_str(), "wb");
  if (out == nullptr)
    return false;
  bool ok = true;
  // Room for 64 transport stream packets of 188 bytes, 12032 bytes in all.
  unsigned char buffer[188 * 64];
  // Reaching the end, a cancel and a stop all leave ok true, so a recording cut short this way
  // still counts as completed.
  while (std::time(nullptr) < end && !running.cancel)
  {
    {
      std::lock_guard<std::mutex> lock(g_lock);
      if (g_stop)
        break;
    }
    const int32_t read = stream.Read(buffer, sizeof(buffer));
    if (read < 0)
    {
      ok = false;
      break;
    }
    if (read == 0)
    {
      // The file ends: the broadcast starts over, as the live stream does.
      stream.Close();
      if (!stream.Open(channel.file, CLiveStream::Options{true, 0.0, "", 0}))
      {
        ok = false;
        break;
      }
      continue;
    }
    if (std::fwrite(buffer, 1, static_cast<size_t>(read), out) != static_cast<size_t>(read))
    {
      ok = false;
      break;
    }
  }
  // fclose comes first so that the file is closed even after an error; it also flushes, so a full
  // disk may show only here.
  return std::fclose(out) == 0 && ok;
}

// Runs on its own thread. The timer, channel and folder are taken by value because the locals of
// Pass are gone while this still copies.
void Record(PVR_TIMER_INFO timer, Channel channel, std::string folder, Running* running)
{
  const time_t start = std::time(nullptr);
  const std::string title(timer.strTitle, strnlen(timer.strTitle, sizeof(timer.strTitle)));
  const std::string name = FileName(title, channel.name, start);
  const std::string base = folder + "/recordings/" + name;
  ::mkdir((folder + "/recordings").c_str(), 0755);
  // The margin is in minutes: an iMarginEnd of 5 records 300 seconds past endTime.
  const bool ok = Copy(channel, base + ".ts", timer.endTime + timer.iMarginEnd * 60, *running);
  const time_t stop = std::time(nullptr);
  // A source that never opened leaves no file: nothing to list.
  struct stat written
  {};
  // Written under a name the recordings list does not pick up, then renamed to .xml, so the list
  // cannot meet a half-written sidecar.
  std::FILE* sidecar = ::stat((base + ".ts").c_str(), &written) == 0
                           ? std::fopen((base + ".xml.tmp").c_str(), "w")
                           : nullptr;
  if (sidecar != nullptr)
  {
    std::fprintf(sidecar,
                 "<recording><title>%s</title><channel>%s</channel><start>%s</start>"
                 "<duration>%ld</duration><playcount>0</playcount><lastposition>0</lastposition>"
                 "</recording>\n",
                 Escape(title).c_str(), Escape(channel.name).c_str(), XmltvTime(start).c_str(),
                 static_cast<long>(stop - start));
    if (std::fclose(sidecar) == 0)
      std::rename((base + ".xml.tmp").c_str(), (base + ".xml").c_str());
  }
  g_hooks.log(ok ? 1 : 3, (ok ? "recorded " : "recording failed: ") + base + ".ts");
  g_hooks.setState(timer.iClientIndex, ok ? PVR_TIMER_STATE_COMPLETED : PVR_TIMER_STATE_ERROR);
  g_hooks.changed();
  // Has to stay last: once this is set, Pass may join the thread and erase the object.
  running->done = true;
}

// The order matters: reaping first frees tuners for this same pass, and the timers are fetched
// after the rules ran, so a freshly scheduled one can start at once.
void Pass()
{
  const std::string folder = g_hooks.source();
  if (folder.empty())
    return;
  for (auto it = g_running.begin(); it != g_running.end();)
  {
    if (it->second->done)
    {
      it->second->thread.join();
      it = g_running.erase(it);
    }
    else
      ++it;
  }
  const time_t now = std::time(nullptr);
  if (g_hooks.schedule && now - g_scheduled >= ScheduleSeconds)
  {
    g_scheduled = now;
    g_hooks.schedule();
  }
  const std::vector<PVR_TIMER_INFO> timers = g_hooks.timers();
  for (auto& entry : g_running)
  {
    const auto index = entry.first;
    const bool recording = std::any_of(timers.begin(), timers.end(), [&](const auto& timer) {
      return timer.iClientIndex == index && timer.state == PVR_TIMER_STATE_RECORDING;
    });
    // The thread sees this at its next loop check; until it is done and reaped, the entry still
    // takes up a tuner.
    if (!recording)
      entry.second->cancel = true;
  }
  for (const PVR_TIMER_INFO& timer : timers)
  {
    // A rule records through what it schedules.
    if (timer.state != PVR_TIMER_STATE_SCHEDULED || schedule::IsRule(timer) ||
        g_running.count(timer.iClientIndex) != 0)
      continue;
    const time_t begin = static_cast<time_t>(timer.startTime) - timer.iMarginStart * 60;
    if (now < begin)
      continue;
    if (now >= static_cast<time_t>(timer.endTime))
      continue;
    // With two tuners and two entries running, a third due timer gets the conflict state, and
    // later passes skip it unless it is set back to scheduled.
    if (static_cast<int>(g_running.size()) >= g_tuners)
    {
      g_hooks.setState(timer.iClientIndex, PVR_TIMER_STATE_CONFLICT_NOK);
      g_hooks.changed();
      continue;
    }
    const std::optional<Channel> channel = g_hooks.channel(timer.iClientChannelUid);
    if (!channel || channel->file.empty())
    {
      g_hooks.setState(timer.iClientIndex, PVR_TIMER_STATE_ERROR);
      g_hooks.changed();
      continue;
    }
    // Set before the thread exists, so it cannot overwrite the final state Record reports; the
    // next pass would also cancel an entry whose timer is not recording.
    g_hooks.setState(timer.iClientIndex, PVR_TIMER_STATE_RECORDING);
    g_hooks.changed();
    auto running = std::make_unique<Running>();
    running->thread = std::thread(Record, timer, *channel, folder, running.get());
    g_running.emplace(timer.iClientIndex, std::move(running));
  }
}

void Loop()
{
  std::unique_lock<std::mutex> lock(g_lock);
  while (!g_stop)
  {
    // Pass runs unlocked, so Stop can set g_stop and the copying threads can check it meanwhile.
    lock.unlock();
    Pass();
    lock.lock();
    g_wake.wait_for(lock, std::chrono::milliseconds(250), [] { return g_stop; });
  }
}

} // namespace

void Start(Hooks hooks)
{
  // The old threads must be gone before the hooks are replaced, and assigning to a std::thread
  // that is still joinable would end the program.
  Stop();
  std::lock_guard<std::mutex> lock(g_lock);
  g_hooks = std::move(hooks);
  g_scheduled = 0;
  g_stop = false;
  g_thread = std::thread(Loop);
}

// May be called repeatedly or before Start. It must not be called from a hook, since hooks run on
// the threads joined here. The scheduler is joined first, so nothing else adds to g_running while
// it is emptied.
void Stop()
{
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_stop = true;
  }
  g_wake.notify_all();
  if (g_thread.joinable())
    g_thread.join();
  for (auto& [index, running] : g_running)
    running->thread.join();
  g_running.clear();
}

void SetTuners(int tuners)
{
  g_tuners = std::max(1, tuners);
}

int Tuners()
{
  return g_tuners;
}

// The date is in UTC. Title "a/b.c" on channel "One" at time 0 gives "a_b_c (One) 1970-01-01
// 00-00-00".
std::string FileName(const std::string& title, const std::string& channel, time_t start)
{
  char date[32] = {};
  tm fields{};
  gmtime_r(&start, &fields);
  std::strftime(date, sizeof(date), "%Y-%m-%d %H-%M-%S", &fields);
  std::string name = (title.empty() ? std::string("Recording") : title) + " (" + channel + ") " +
                     date;
  // No separator, no NUL, no dots that could climb: the name stays one
  // file inside recordings/.
  for (char& c : name)
    if (c == '/' || c == '\\' || c == '\0' || c == '.' || static_cast<unsigned char>(c) < 0x20)
      c = '_';
  return name;
}

} // namespace filetv::recorder
