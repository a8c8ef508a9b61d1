#pragma once

#include <array>
#include <cstdint>

// Caption decoders for the cc_data triplets of ATSC A/53: EIA-608 (line 21,
// field 1) and the CEA-708 services. They model the caption screen and hand
// its text to a callback whenever the visible caption changes.

// Called with the service (0: EIA-608, 1-6: CEA-708) once its text buffer
// holds new text.
using CaptionOutputCallback = void (*)(int service, void* userData);

constexpr int EIA608Rows = 15;
constexpr int EIA608Columns = 32;
// Rows of 32 cells plus a line feed each, the closing line feed and the zero.
constexpr int EIA608TextSize = EIA608Rows * (EIA608Columns + 1) + 2;

constexpr int CEA708ScreenRows = 75;
constexpr int CEA708ScreenColumns = 210;
constexpr int CEA708TextSize = CEA708ScreenRows * (CEA708ScreenColumns + 2) + 3;
constexpr int CEA708WindowRows = 16;
constexpr int CEA708WindowColumns = 42;
constexpr int DTVCCPacketSize = 128;

struct EIA608Row
{
  uint8_t cells[EIA608Columns];
  int cursor;
};

struct EIA608Channel
{
  EIA608Row rows[EIA608Rows];
  int currentRow;
};

struct EIA608Memory
{
  EIA608Channel channels[2];
  int currentChannel;
};

enum class EIA608Mode
{
  None = 0,
  RollUp = 1,
  PaintOn = 2,
  PopOn = 3,
};

struct EIA608Decoder
{
  EIA608Memory memories[2];
  int displayed = 0; // index of the displayed memory
  int active = 0; // index of the memory the commands write into
  uint8_t lastPair[2] = {};
  int rollUpRows = 2;
  EIA608Mode mode = EIA608Mode::None;
  char text[EIA608TextSize] = {};
  int textLength = 0; // counts the terminating zero
  CaptionOutputCallback callback = nullptr;
  void* userData = nullptr;
};

struct CEA708Window
{
  bool defined = false;
  int priority = 0;
  bool visible = false;
  int anchorVertical = 0;
  int anchorHorizontal = 0;
  int rowCount = 1;
  int anchorPoint = 0;
  int columnCount = 1; // as defined, up to 64; the rows hold 42
  uint8_t definition[6] = {};
  int printDirection = 0;
  int penRow = 0;
  int penColumn = 0;
  char rows[CEA708WindowRows][CEA708WindowColumns + 1] = {};
  bool empty = true;
};

struct CEA708ServiceDecoder
{
  CEA708Window windows[8];
  int currentWindow = -1;
  int service = 0;
  bool initialised = false;
  char screen[CEA708ScreenRows][CEA708ScreenColumns + 1] = {};
  char text[CEA708TextSize] = {};
  int textLength = 0; // without the terminating zero
  CaptionOutputCallback callback = nullptr;
  void* userData = nullptr;
};

class CDecoderCC708
{
public:
  CDecoderCC708(CaptionOutputCallback callback, void* userData);
  virtual ~CDecoderCC708();
  CDecoderCC708(const CDecoderCC708&) = delete;
  CDecoderCC708& operator=(const CDecoderCC708&) = delete;

  void DecodeCCData(const uint8_t* data, int length);

  // The text the callback announced for a service and its length (the
  // EIA-608 length counts the zero, the CEA-708 one does not).
  const char* GetText(int service, int& length) const;

  bool has708Stream = false;
  bool has608Stream = false;

private:
  void ProcessPacket();
  void ResetAll();

  std::array<CEA708ServiceDecoder, 8> m_services;
  EIA608Decoder m_eia608;
  uint8_t m_packet[DTVCCPacketSize] = {};
  int m_packetLength = 0;
  int m_lastSequence = -1;
};

// The parity and character tables built when a decoder is created.
bool CCOddParity(uint8_t byte);
uint8_t CCCharacter(uint8_t code);

void DecodeCCData(const uint8_t* data, int length, CDecoderCC708* decoder);
