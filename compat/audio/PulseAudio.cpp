/*
 * Asks a PulseAudio server for its sinks, and plays float samples through the blocking simple API.
 * The listing runs its own main loop on the calling thread, so the callback that collects sinks
 * needs no lock, and a deadline bounds the polling. Playback is separate: opening a stream
 * connects it and primes it with silence, after which writes, latency queries and draining use the
 * same handle. Both halves share the table that turns speaker indices into channel positions and
 * back.
 */
#include "compat/audio/PulseAudio.h"

#include <chrono>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

namespace compataudio
{

namespace
{

// Speaker bit index to PulseAudio's position.
constexpr pa_channel_position_t Positions[] = {
    PA_CHANNEL_POSITION_FRONT_LEFT,
    PA_CHANNEL_POSITION_FRONT_RIGHT,
    PA_CHANNEL_POSITION_FRONT_CENTER,
    PA_CHANNEL_POSITION_LFE,
    PA_CHANNEL_POSITION_REAR_LEFT,
    PA_CHANNEL_POSITION_REAR_RIGHT,
    PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER,
    PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER,
    PA_CHANNEL_POSITION_REAR_CENTER,
    PA_CHANNEL_POSITION_SIDE_LEFT,
    PA_CHANNEL_POSITION_SIDE_RIGHT,
    PA_CHANNEL_POSITION_TOP_CENTER,
    PA_CHANNEL_POSITION_TOP_FRONT_LEFT,
    PA_CHANNEL_POSITION_TOP_FRONT_CENTER,
    PA_CHANNEL_POSITION_TOP_FRONT_RIGHT,
    PA_CHANNEL_POSITION_TOP_REAR_LEFT,
    PA_CHANNEL_POSITION_TOP_REAR_CENTER,
    PA_CHANNEL_POSITION_TOP_REAR_RIGHT,
};
constexpr int PositionCount = static_cast<int>(sizeof(Positions) / sizeof(Positions[0]));

// The table read backwards: LFE gives 3. Mono has no entry and is reported as front centre, index
// 2; other positions outside the table, such as the AUX ones, give -1.
int SpeakerIndex(pa_channel_position_t position)
{
  for (int i = 0; i < PositionCount; ++i)
  {
    if (Positions[i] == position)
      return i;
  }
  if (position == PA_CHANNEL_POSITION_MONO)
    return 2;
  return -1;
}

// Lives on the stack of ListPulseSinks and points at the caller's vector, so no callback may run
// after that function returns.
struct ListState
{
  std::vector<PulseSink>* sinks;
  bool done = false;
};

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* userdata)
{
  auto* state = static_cast<ListState*>(userdata);
  // PulseAudio calls once for each sink and then once more with eol set and no info, which ends
  // the list.
  if (eol || !info)
  {
    state->done = true;
    return;
  }
  PulseSink sink;
  sink.name = info->name ? info->name : "";
  sink.description = info->description ? info->description : sink.name;
  sink.rate = info->sample_spec.rate;
  for (unsigned c = 0; c < info->channel_map.channels; ++c)
    sink.positions.push_back(SpeakerIndex(info->channel_map.map[c]));
  state->sinks->push_back(sink);
}

} // namespace

bool ListPulseSinks(std::vector<PulseSink>& sinks, unsigned timeoutMs)
{
  // True with an empty list means that the server answered and has no sinks. On false the list may
  // hold the sinks that arrived before the wait ended.
  sinks.clear();
  pa_mainloop* loop = pa_mainloop_new();
  if (!loop)
    return false;
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "pemtar-devices");
  bool answered = false;
  // NOAUTOSPAWN keeps a mere listing from starting a server.
  if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0)
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ListState state{&sinks};
    pa_operation* operation = nullptr;
    while (std::chrono::steady_clock::now() < deadline)
    {
      const pa_context_state_t contextState = pa_context_get_state(context);
      // A failed or terminated context will not recover, so there is no point in waiting for the
      // deadline.
      if (!PA_CONTEXT_IS_GOOD(contextState))
        break;
      // The query is valid only once the context is ready; the null test sends it a single time
      // although the loop comes by again.
      if (contextState == PA_CONTEXT_READY && !operation)
        operation = pa_context_get_sink_info_list(context, OnSink, &state);
      if (state.done)
      {
        answered = true;
        break;
      }
      // A bounded wait, so that a silent server cannot hold the caller.
      pa_mainloop_prepare(loop, 50 * 1000);
      // The timeout set above is in microseconds: after at most 50 ms without events the loop
      // looks at the deadline again.
      pa_mainloop_poll(loop);
      pa_mainloop_dispatch(loop);
    }
    if (operation)
    {
      // After a timeout the query may still be pending; cancelling it keeps OnSink from being
      // called with a state that is about to go out of scope.
      pa_operation_cancel(operation);
      pa_operation_unref(operation);
    }
    pa_context_disconnect(context);
  }
  // The context uses the loop's API, so it is released before the loop is freed.
  if (context)
    pa_context_unref(context);
  pa_mainloop_free(loop);
  return answered;
}

CPulseOutput::~CPulseOutput()
{
  Close();
}

bool CPulseOutput::Open(const std::string& sink, const std::string& streamName, unsigned rate,
                        const std::vector<int>& positions, unsigned periodFrames,
                        unsigned bufferFrames)
{
  Close();
  pa_sample_spec spec{};
  // Floats in the machine's own byte order: Write expects interleaved samples of this kind, in the
  // order of the positions given.
  spec.format = PA_SAMPLE_FLOAT32NE;
  spec.rate = rate;
  spec.channels = static_cast<uint8_t>(positions.size());
  pa_channel_map map{};
  map.channels = spec.channels;
  int aux = 0;
  for (size_t c = 0; c < positions.size() && c < PA_CHANNELS_MAX; ++c)
  {
    const int index = positions[c];
    // An index outside the table gets the next free AUX position, so that no two unknown channels
    // share one: 0, 1, -1, -1 become front left, front right, AUX0 and AUX1.
    map.map[c] = index >= 0 && index < PositionCount
                     ? Positions[index]
                     : static_cast<pa_channel_position_t>(PA_CHANNEL_POSITION_AUX0 + aux++);
  }
  if (!pa_sample_spec_valid(&spec) || !pa_channel_map_valid(&map))
  {
    m_error = "invalid sample format or channel map";
    return false;
  }
  const size_t frameBytes = pa_frame_size(&spec);
  pa_buffer_attr attributes{};
  // The value -1 leaves a limit to the server. The others are in bytes: in stereo a frame has 8,
  // so a buffer of 4096 frames asks for 32768.
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.tlength = static_cast<uint32_t>(bufferFrames * frameBytes);
  attributes.prebuf = static_cast<uint32_t>(-1);
  attributes.minreq = static_cast<uint32_t>(periodFrames * frameBytes);
  attributes.fragsize = static_cast<uint32_t>(-1);

  int error = 0;
  // A null server means the default one, and an empty sink name lets the server choose the sink.
  m_stream = pa_simple_new(nullptr, "Pemtar", PA_STREAM_PLAYBACK,
                           sink.empty() ? nullptr : sink.c_str(), streamName.c_str(), &spec, &map,
                           &attributes, &error);
  if (!m_stream)
  {
    m_error = pa_strerror(error);
    return false;
  }
  // A sink that was idle takes the first samples of a new stream only at
  // its next wake-up, which may be seconds away: the stream is filled with
  // silence and one period more is written, which returns once the server
  // plays, so that the caller's first write is heard at once.
  const std::vector<float> silence(static_cast<size_t>(periodFrames) * spec.channels, 0.0f);
  // With periods of 1024 frames and a buffer of 4096 this writes at 0, 1024, 2048, 3072 and 4096:
  // five periods, one more than the buffer holds.
  for (unsigned written = 0; written <= bufferFrames; written += periodFrames)
  {
    if (pa_simple_write(m_stream, silence.data(), silence.size() * sizeof(float), &error) < 0)
    {
      m_error = pa_strerror(error);
      Close();
      return false;
    }
  }
  return true;
}

bool CPulseOutput::Write(const void* data, size_t bytes)
{
  int error = 0;
  // Blocks until the server has taken all the bytes, so there is no partial count to report.
  if (!m_stream || pa_simple_write(m_stream, data, bytes, &error) < 0)
  {
    m_error = m_stream ? pa_strerror(error) : "not open";
    return false;
  }
  return true;
}

double CPulseOutput::Latency()
{
  int error = 0;
  if (!m_stream)
    return -1.0;
  const pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
  // The simple API reports failure as -1 in an unsigned type, hence the cast. Otherwise
  // microseconds become seconds: 250000 gives 0.25.
  if (latency == static_cast<pa_usec_t>(-1))
    return -1.0;
  return static_cast<double>(latency) / 1e6;
}

bool CPulseOutput::Drain()
{
  int error = 0;
  // Waits until everything written has been played; it has to come before Close, which discards
  // what is still queued.
  return m_stream && pa_simple_drain(m_stream, &error) >= 0;
}

void CPulseOutput::Close()
{
  // Harmless when nothing is open, so Open, its failure path and the destructor can all call it.
  if (!m_stream)
    return;
  pa_simple_free(m_stream);
  m_stream = nullptr;
}

} // namespace compataudio
