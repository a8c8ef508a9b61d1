// 100,000 BUTTON datagrams parsed and filed with a client record as the
// server files each one it reads, against a plain C parse of the same header
// and payload fields into a struct: both check the magic, version, type,
// sizes and the map name's end.

#include "network/eventserver/EventClient.h"
#include "network/eventserver/EventPacket.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

// Builds 64 ready-made datagrams once and sends both sides through the same list 100,000 times per
// run. The plain side calls PlainParse; the other builds a CEventPacket and files it with one
// CEventClient. Each side counts the datagrams it accepts.
constexpr int Datagrams = 100000;

// Each datagram is a 32-byte header and a 9-byte payload, 41 bytes in all. The button codes run
// from 0x20 to 0x5F, so none is zero and the plain side's count takes in each one that parses.
std::vector<std::vector<uint8_t>> Buttons()
{
  std::vector<std::vector<uint8_t>> list;
  for (int i = 0; i < 64; ++i)
  {
    std::vector<uint8_t> d = {'V', 'R', 'I', 'N', 2, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<uint8_t> payload = {
        0, static_cast<uint8_t>(0x20 + i), 0x00, 0x42 /* down, virtual key */, 0, 0, 'K', 'B', 0};
    // The payload size as a 16-bit number, high byte first. The high byte is fixed at 0, so a
    // payload must stay below 256 bytes.
    d.push_back(0);
    d.push_back(static_cast<uint8_t>(payload.size()));
    // Fills the rest of the header with zeros, the token included, so that the payload starts at
    // byte 32.
    d.resize(32, 0);
    d.insert(d.end(), payload.begin(), payload.end());
    list.push_back(d);
  }
  return list;
}

// The fields of one button in the host's byte order, with the map name in a fixed array so that
// parsing allocates nothing.
struct PlainButton
{
  uint32_t sequence;
  uint32_t count;
  uint32_t token;
  uint16_t type;
  uint16_t code;
  uint16_t flags;
  uint16_t amount;
  char map[16];
};

// The fields a parser must check and keep, read with memcpy and ntohs.
bool PlainParse(const uint8_t* data, size_t length, PlainButton& out)
{
  if (length < 32 || length > 1024 || std::memcmp(data, "VRIN", 4) != 0)
    return false;
  if (data[4] != 2 && data[5] != 0)
    return false;
  uint16_t u16;
  uint32_t u32;
  // Copied out with memcpy because the buffer promises no alignment; the token, for one, sits at
  // byte 18.
  std::memcpy(&u16, data + 6, 2);
  out.type = ntohs(u16);
  if (out.type < 1 || out.type > 255)
    return false;
  std::memcpy(&u32, data + 8, 4);
  out.sequence = ntohl(u32);
  std::memcpy(&u32, data + 12, 4);
  out.count = ntohl(u32);
  std::memcpy(&u16, data + 16, 2);
  // The stated payload size must fit the datagram exactly: 9 + 32 = 41.
  if (ntohs(u16) + 32U != length)
    return false;
  std::memcpy(&u32, data + 18, 4);
  out.token = ntohl(u32);
  const uint8_t* payload = data + 32;
  const size_t left = length - 32;
  // Three 16-bit fields and at least the closing zero of the map name make 7 bytes.
  if (left < 7)
    return false;
  std::memcpy(&u16, payload, 2);
  out.code = ntohs(u16);
  std::memcpy(&u16, payload + 2, 2);
  out.flags = ntohs(u16);
  std::memcpy(&u16, payload + 4, 2);
  out.amount = ntohs(u16);
  // The search stops at the end of the payload, so a name without its zero is refused and not read
  // past the buffer.
  const void* end = std::memchr(payload + 6, 0, left - 6);
  if (end == nullptr)
    return false;
  // The length without the zero, so "KB" gives 2 and three bytes are copied.
  const size_t name = static_cast<const uint8_t*>(end) - (payload + 6);
  std::memcpy(out.map, payload + 6, std::min(name + 1, sizeof(out.map)));
  return true;
}

double g_ratio = 0;

void BM_Buttons(benchmark::State& state)
{
  const auto buttons = Buttons();
  sockaddr_in from{};
  from.sin_family = AF_INET;
  // One client record takes all the packets, over every iteration.
  EVENTCLIENT::CEventClient client(from);
  const auto plain = [&] {
    long codes = 0;
    PlainButton button{};
    for (int i = 0; i < Datagrams; ++i)
    {
      const auto& d = buttons[i % buttons.size()];
      if (PlainParse(d.data(), d.size(), button))
        codes += button.code != 0;
      // Makes the compiler keep the stores into button, as only its code is read afterwards.
      benchmark::DoNotOptimize(button);
    }
    return codes;
  };
  const auto ours = [&] {
    long codes = 0;
    for (int i = 0; i < Datagrams; ++i)
    {
      const auto& d = buttons[i % buttons.size()];
      EVENTPACKET::CEventPacket packet;
      // AddPacket runs only for a packet that parsed, and both must succeed to count.
      if (packet.Parse(d.size(), d.data()) && client.AddPacket(packet))
        ++codes;
    }
    return codes;
  };
  g_ratio = bench::TimeSideBySide(state, plain, ours, "event_server_over_plain_parse");
}
BENCHMARK(BM_Buttons)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("BUTTON datagrams: %.2f x a plain parse (goal <= 2)\n", g_ratio);
  });
}
