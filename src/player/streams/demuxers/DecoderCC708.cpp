#include "player/streams/demuxers/DecoderCC708.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{

uint8_t parityTable[256];
uint8_t characterTable[128];

void BuildTables()
{
  static std::once_flag once;
  std::call_once(once, [] {
    for (int b = 0; b < 256; ++b)
      parityTable[b] = static_cast<uint8_t>(__builtin_popcount(static_cast<unsigned>(b)) & 1);
    for (int c = 0; c < 128; ++c)
      characterTable[c] = static_cast<uint8_t>(c);
    const uint8_t replaced[][2] = {{0x2A, 0xA1}, {0x5C, 0xA9}, {0x5E, 0xAD}, {0x5F, 0xB3},
                                   {0x60, 0xAA}, {0x7B, 0xA7}, {0x7C, 0xB7}, {0x7D, 0x91},
                                   {0x7E, 0xB1}, {0x7F, 0xA4}};
    for (const auto& entry : replaced)
      characterTable[entry[0]] = entry[1];
  });
}

constexpr uint8_t specialCharacters[16] = {0xAE, 0xB0, 0xBD, 0xBF, 0x54, 0xA2, 0xA3, 0xB6,
                                           0xA0, 0x19, 0xA8, 0xA2, 0xAA, 0xAE, 0xB4, 0xBB};
// -1 is the entry a preamble of first byte 0x10 with a second byte of 0x60
// or more would reach; such preambles are refused before the look-up.
constexpr int preambleRows[16] = {10, -1, 0, 1, 2, 3, 11, 12, 13, 14, 4, 5, 6, 7, 8, 9};

// ---- EIA-608 -------------------------------------------------------------

void ClearMemory(EIA608Memory& memory)
{
  for (EIA608Channel& channel : memory.channels)
    for (EIA608Row& row : channel.rows)
      std::memset(row.cells, 0x20, sizeof(row.cells));
}

void ResetEIA608(EIA608Decoder& decoder)
{
  for (EIA608Memory& memory : decoder.memories)
  {
    ClearMemory(memory);
    memory.currentChannel = 0;
    for (EIA608Channel& channel : memory.channels)
    {
      channel.currentRow = EIA608Rows - 1;
      for (EIA608Row& row : channel.rows)
        row.cursor = 0;
    }
  }
  decoder.displayed = 0;
  decoder.active = 1;
}

EIA608Channel& ActiveChannel(EIA608Decoder& decoder)
{
  EIA608Memory& memory = decoder.memories[decoder.active];
  return memory.channels[memory.currentChannel];
}

void WriteEIA608Char(EIA608Decoder& decoder, uint8_t character)
{
  EIA608Channel& channel = ActiveChannel(decoder);
  EIA608Row& row = channel.rows[channel.currentRow];
  if (row.cursor >= EIA608Columns)
    return;
  row.cells[row.cursor++] = character;
}

// Appends the cells from the first to the last non-blank one; false when
// all are blank.
template<typename Cell>
bool AppendTrimmedRow(const Cell* cells, int count, char* out, int& length)
{
  int first = 0;
  while (first < count && (cells[first] == 0x20 || cells[first] == 0))
    ++first;
  if (first == count)
    return false;
  int last = count - 1;
  while (cells[last] == 0x20 || cells[last] == 0)
    --last;
  for (int i = first; i <= last; ++i)
    out[length++] = cells[i] == 0 ? ' ' : static_cast<char>(cells[i]);
  return true;
}

void OutputDisplayed(EIA608Decoder& decoder)
{
  const EIA608Memory& memory = decoder.memories[decoder.displayed];
  const EIA608Channel& channel = memory.channels[memory.currentChannel];
  int length = 0;
  bool any = false;
  for (const EIA608Row& row : channel.rows)
  {
    if (AppendTrimmedRow(row.cells, EIA608Columns, decoder.text, length))
    {
      decoder.text[length++] = '\n';
      any = true;
    }
  }
  if (!any)
    return;
  decoder.text[length++] = '\n';
  decoder.text[length++] = 0;
  decoder.textLength = length;
  if (decoder.callback)
    decoder.callback(0, decoder.userData);
}

void RollUp(EIA608Decoder& decoder)
{
  EIA608Channel& channel = ActiveChannel(decoder);
  const int current = channel.currentRow;
  for (int row = current - decoder.rollUpRows + 1; row < current; ++row)
  {
    if (row < 0)
      continue;
    channel.rows[row] = channel.rows[row + 1];
  }
  std::memset(channel.rows[current].cells, 0x20, EIA608Columns);
  channel.rows[current].cursor = 0;
}

void SelectChannel(EIA608Decoder& decoder, int channel)
{
  decoder.memories[decoder.active].currentChannel = channel;
}

void MiscellaneousCommand(EIA608Decoder& decoder, uint8_t c2)
{
  switch (c2)
  {
    case 0x20: // resume caption loading
      decoder.mode = EIA608Mode::PopOn;
      decoder.active = 1 - decoder.displayed;
      break;
    case 0x24: // delete to end of row
    {
      EIA608Channel& channel = ActiveChannel(decoder);
      EIA608Row& row = channel.rows[channel.currentRow];
      for (int i = row.cursor; i < EIA608Columns; ++i)
        row.cells[i] = 0x20;
      break;
    }
    case 0x25:
    case 0x26:
    case 0x27:
      decoder.rollUpRows = c2 - 0x25 + 2;
      decoder.mode = EIA608Mode::RollUp;
      decoder.active = decoder.displayed;
      break;
    case 0x29: // resume direct captioning
      decoder.mode = EIA608Mode::PaintOn;
      decoder.active = decoder.displayed;
      break;
    case 0x2C:
      ClearMemory(decoder.memories[decoder.displayed]);
      break;
    case 0x2D:
      if (decoder.mode == EIA608Mode::RollUp)
        RollUp(decoder);
      break;
    case 0x2E:
      ClearMemory(decoder.memories[1 - decoder.displayed]);
      break;
    case 0x2F: // end of caption
      decoder.displayed = 1 - decoder.displayed;
      decoder.mode = EIA608Mode::PopOn;
      decoder.active = 1 - decoder.displayed;
      OutputDisplayed(decoder);
      break;
    default:
      break;
  }
}

void RememberPair(EIA608Decoder& decoder, uint8_t c1, uint8_t c2)
{
  decoder.lastPair[0] = c1;
  decoder.lastPair[1] = c2;
}

void DecodeEIA608Pair(EIA608Decoder& decoder, uint8_t c1, uint8_t c2)
{
  c1 &= 0x7F;
  c2 &= 0x7F;
  if (c1 >= 0x20)
  {
    if (decoder.mode == EIA608Mode::None)
      return;
    WriteEIA608Char(decoder, characterTable[c1]);
    if (c2 >= 0x20)
      WriteEIA608Char(decoder, characterTable[c2]);
    if (decoder.mode == EIA608Mode::RollUp)
      OutputDisplayed(decoder);
    RememberPair(decoder, c1, c2);
    return;
  }
  if (c1 < 0x10)
  {
    RememberPair(decoder, c1, c2);
    return;
  }
  if (decoder.lastPair[0] == c1 && decoder.lastPair[1] == c2)
    return;
  const int channel = (c1 >> 3) & 1;
  const uint8_t code = c1 & 0x77;
  if (c2 >= 0x40)
  {
    if (!(code == 0x10 && c2 >= 0x60))
    {
      SelectChannel(decoder, channel);
      EIA608Channel& target = ActiveChannel(decoder);
      const int row = preambleRows[((code & 7) * 2) + ((c2 >> 5) & 1)];
      if (row >= 0)
      {
        target.currentRow = row;
        target.rows[row].cursor = (c2 & 0x10) ? ((c2 >> 1) & 7) * 4 : 0;
      }
    }
  }
  else if (code == 0x10)
  {
    SelectChannel(decoder, channel);
  }
  else if (code == 0x11)
  {
    if (decoder.mode == EIA608Mode::None)
      return;
    SelectChannel(decoder, channel);
    if (c2 >= 0x30)
    {
      WriteEIA608Char(decoder, specialCharacters[c2 & 0x0F]);
      if (decoder.mode == EIA608Mode::RollUp)
        OutputDisplayed(decoder);
    }
    else if (c2 >= 0x20)
    {
      WriteEIA608Char(decoder, 0x20);
    }
  }
  else if (code == 0x14)
  {
    SelectChannel(decoder, channel);
    MiscellaneousCommand(decoder, c2);
  }
  else if (code == 0x17 && c2 >= 0x21 && c2 <= 0x23)
  {
    EIA608Channel& target = ActiveChannel(decoder);
    EIA608Row& row = target.rows[target.currentRow];
    row.cursor = std::min(row.cursor + (c2 & 3), EIA608Columns);
  }
  RememberPair(decoder, c1, c2);
}

// ---- CEA-708 -------------------------------------------------------------

void ClearWindow(CEA708Window& window)
{
  for (int row = 0; row < CEA708WindowRows - 1; ++row)
  {
    std::memset(window.rows[row], 0x20, CEA708WindowColumns);
    window.rows[row][CEA708WindowColumns] = 0;
  }
  std::memset(window.rows[CEA708WindowRows - 1], 0, CEA708WindowColumns + 1);
  window.empty = true;
}

void ResetService(CEA708ServiceDecoder& decoder)
{
  for (CEA708Window& window : decoder.windows)
  {
    window.defined = false;
    window.visible = false;
    window.empty = true;
    std::memset(window.definition, 0, sizeof(window.definition));
  }
  decoder.currentWindow = -1;
  for (auto& row : decoder.screen)
  {
    std::memset(row, 0x20, CEA708ScreenColumns);
    row[CEA708ScreenColumns] = 0;
  }
  decoder.initialised = true;
}

void UpdateScreen(CEA708ServiceDecoder& decoder)
{
  for (auto& row : decoder.screen)
    std::memset(row, 0x20, CEA708ScreenColumns);

  int order[8];
  int count = 0;
  for (int i = 0; i < 8; ++i)
  {
    const CEA708Window& window = decoder.windows[i];
    if (window.defined && window.visible && !window.empty)
      order[count++] = i;
  }
  std::stable_sort(order, order + count, [&decoder](int a, int b) {
    return decoder.windows[a].priority < decoder.windows[b].priority;
  });

  for (int n = 0; n < count; ++n)
  {
    const CEA708Window& window = decoder.windows[order[n]];
    const int h = window.anchorHorizontal;
    const int v = window.anchorVertical;
    const int rows = window.rowCount;
    const int columns = window.columnCount;
    int x = 0;
    int y = 0;
    switch (window.anchorPoint)
    {
      case 0:
        x = h;
        y = v;
        break;
      case 1:
        x = h - columns / 2;
        y = v;
        break;
      case 2:
        x = h - columns;
        y = v;
        break;
      case 3:
        x = h;
        y = v - rows / 2;
        break;
      case 4:
        x = h - columns / 2;
        y = v - rows / 2;
        break;
      case 5:
        x = h - columns;
        y = v - rows / 2;
        break;
      case 6:
        x = h;
        y = v - rows;
        break;
      case 7:
        x = h - columns / 2;
        y = v - rows;
        break;
      case 8:
        x = h - columns;
        y = v - rows;
        break;
      default:
        continue;
    }
    x = std::max(x, 0);
    y = std::max(y, 0);
    // Horizontal anchors reach 255 on a screen of 210 columns.
    if (x >= CEA708ScreenColumns || y >= CEA708ScreenRows)
      continue;
    const int copyRows = std::min(rows, CEA708ScreenRows - y);
    // The row buffers hold 42 characters, whatever the window says.
    const int copyColumns = std::min({columns, CEA708WindowColumns, CEA708ScreenColumns - x});
    for (int r = 0; r < copyRows; ++r)
      std::memcpy(&decoder.screen[y + r][x], window.rows[r], std::max(copyColumns, 0));
  }

  int length = 0;
  for (const auto& row : decoder.screen)
  {
    if (AppendTrimmedRow(row, CEA708ScreenColumns, decoder.text, length))
    {
      decoder.text[length++] = '\r';
      decoder.text[length++] = '\n';
    }
  }
  decoder.text[length++] = '\r';
  decoder.text[length++] = '\n';
  decoder.text[length] = 0;
  decoder.textLength = length;
  if (decoder.callback)
    decoder.callback(decoder.service, decoder.userData);
}

CEA708Window* CurrentWindow(CEA708ServiceDecoder& decoder)
{
  if (decoder.currentWindow < 0)
    return nullptr;
  CEA708Window& window = decoder.windows[decoder.currentWindow];
  return window.defined ? &window : nullptr;
}

void WriteCEA708Char(CEA708ServiceDecoder& decoder, uint8_t character)
{
  CEA708Window* window = CurrentWindow(decoder);
  if (!window)
    return;
  // Pens may point beyond the 16 x 42 buffers (column counts go to 64):
  // such characters are dropped, the pen still moves.
  if (window->penRow >= 0 && window->penRow < CEA708WindowRows && window->penColumn >= 0 &&
      window->penColumn < CEA708WindowColumns)
  {
    window->rows[window->penRow][window->penColumn] = static_cast<char>(character);
    window->empty = false;
  }
  switch (window->printDirection)
  {
    case 0:
      if (window->penColumn < window->columnCount)
        ++window->penColumn;
      break;
    case 1:
      if (window->penColumn > 0)
        --window->penColumn;
      break;
    case 2:
      if (window->penRow < window->rowCount)
        ++window->penRow;
      break;
    case 3:
      if (window->penRow > 0)
        --window->penRow;
      break;
    default:
      break;
  }
}

void CarriageReturn(CEA708ServiceDecoder& decoder)
{
  CEA708Window* window = CurrentWindow(decoder);
  if (!window)
    return;
  switch (window->printDirection)
  {
    case 0:
    case 1:
      window->penColumn = window->printDirection == 0 ? 0 : window->columnCount;
      if (window->penRow < window->rowCount)
        ++window->penRow;
      break;
    default:
      window->penRow = window->printDirection == 2 ? 0 : window->rowCount;
      if (window->penColumn < window->columnCount)
        ++window->penColumn;
      break;
  }
  if (window->anchorPoint == 6 || window->anchorPoint == 7)
  {
    for (int row = 0; row < CEA708WindowRows - 1; ++row)
      std::memcpy(window->rows[row], window->rows[row + 1], CEA708WindowColumns + 1);
    std::memset(window->rows[CEA708WindowRows - 1], 0x20, CEA708WindowColumns);
    window->rows[CEA708WindowRows - 1][CEA708WindowColumns] = 0;
    UpdateScreen(decoder);
  }
}

int CommandLength(uint8_t code)
{
  if (code <= 0x87)
    return 1;
  if (code <= 0x8D)
    return 2;
  if (code <= 0x8F)
    return 1;
  if (code == 0x90)
    return 3;
  if (code == 0x91)
    return 4;
  if (code == 0x92)
    return 3;
  if (code <= 0x96)
    return 1;
  if (code == 0x97)
    return 5;
  return 7;
}

void DefineWindow(CEA708ServiceDecoder& decoder, int n, const uint8_t* b)
{
  CEA708Window& window = decoder.windows[n];
  if (window.defined && std::memcmp(window.definition, b, 6) == 0)
    return;
  window.priority = b[0] & 7;
  window.visible = (b[0] & 0x20) != 0;
  window.anchorVertical = std::min(b[1] & 0x7F, 75);
  window.anchorHorizontal = b[2];
  window.rowCount = (b[3] & 0x0F) + 1;
  window.anchorPoint = b[3] >> 4;
  window.columnCount = (b[4] & 0x3F) + 1;
  if (!window.defined)
  {
    window.penRow = 0;
    window.penColumn = 0;
    window.defined = true;
    window.printDirection = 0;
    ClearWindow(window);
  }
  decoder.currentWindow = n;
  std::memcpy(window.definition, b, 6);
}

// Runs the C1 command at data[0]; the caller checked its length.
void C1Command(CEA708ServiceDecoder& decoder, const uint8_t* data)
{
  const uint8_t code = data[0];
  const uint8_t bitmap = data[1];
  bool changed = false;
  if (code <= 0x87)
  {
    if (decoder.windows[code - 0x80].defined)
      decoder.currentWindow = code - 0x80;
    return;
  }
  if (code >= 0x98)
  {
    DefineWindow(decoder, code - 0x98, data + 1);
    return;
  }
  switch (code)
  {
    case 0x88: // ClearWindows
      for (int i = 0; i < 8; ++i)
        if ((bitmap & (1 << i)) && decoder.windows[i].defined)
          ClearWindow(decoder.windows[i]);
      break;
    case 0x89: // DisplayWindows
      for (int i = 0; i < 8; ++i)
      {
        if ((bitmap & (1 << i)) && !decoder.windows[i].visible)
        {
          decoder.windows[i].visible = true;
          changed = true;
        }
      }
      if (changed)
        UpdateScreen(decoder);
      break;
    case 0x8A: // HideWindows
      for (int i = 0; i < 8; ++i)
      {
        CEA708Window& window = decoder.windows[i];
        if ((bitmap & (1 << i)) && window.defined && window.visible && !window.empty)
        {
          window.visible = false;
          changed = true;
        }
      }
      if (changed)
        UpdateScreen(decoder);
      break;
    case 0x8B: // ToggleWindows
      for (int i = 0; i < 8; ++i)
        if (bitmap & (1 << i))
          decoder.windows[i].visible = !decoder.windows[i].visible;
      UpdateScreen(decoder);
      break;
    case 0x8C: // DeleteWindows
      for (int i = 0; i < 8; ++i)
      {
        if (!(bitmap & (1 << i)))
          continue;
        CEA708Window& window = decoder.windows[i];
        if (window.defined && window.visible && !window.empty)
          changed = true;
        if (decoder.currentWindow == i)
          decoder.currentWindow = -1;
        if (window.defined)
          ClearWindow(window);
        window.defined = false;
      }
      if (changed)
        UpdateScreen(decoder);
      break;
    case 0x8F: // Reset
      ResetService(decoder);
      break;
    case 0x92: // SetPenLocation
      if (CEA708Window* window = CurrentWindow(decoder))
      {
        window->penRow = data[1] & 0x0F;
        window->penColumn = data[2] & 0x3F;
      }
      break;
    case 0x97: // SetWindowAttributes
      if (CEA708Window* window = CurrentWindow(decoder))
        window->printDirection = (data[3] >> 4) & 3;
      break;
    default: // delays, pen attributes and colours, reserved codes
      break;
  }
}

int SkippedLength(uint8_t code)
{
  if (code <= 0x0F)
    return 1;
  if (code <= 0x17)
    return 2;
  return 3;
}

void ProcessServiceBlock(CEA708ServiceDecoder& decoder, const uint8_t* data, int size)
{
  int pos = 0;
  while (pos < size)
  {
    const uint8_t code = data[pos];
    const int left = size - pos;
    if (code == 0x0D)
    {
      CarriageReturn(decoder);
      ++pos;
    }
    else if (code == 0x10)
    {
      if (left < 2)
      {
        ResetService(decoder);
        return;
      }
      const uint8_t next = data[pos + 1];
      int consumed = 2;
      if (next <= 0x07)
        consumed = 3;
      else if (next <= 0x0F)
        consumed = 4;
      else if (next <= 0x17)
        consumed = 5;
      else if (next <= 0x1F)
        consumed = 6;
      else if (next <= 0x7F)
        WriteCEA708Char(decoder, 0x20);
      else if (next <= 0x87)
        consumed = 7;
      else if (next <= 0x8F)
        consumed = 8;
      else if (next <= 0x9F)
        consumed = 1;
      else
        WriteCEA708Char(decoder, next == 0xA0 ? 0x06 : 0x20);
      if (consumed > left)
      {
        ResetService(decoder);
        return;
      }
      pos += consumed;
    }
    else if (code < 0x20)
    {
      const int skipped = SkippedLength(code);
      if (skipped > left)
      {
        ResetService(decoder);
        return;
      }
      pos += skipped;
    }
    else if (code >= 0x80 && code <= 0x9F)
    {
      const int length = CommandLength(code);
      if (length > left)
      {
        ResetService(decoder);
        return;
      }
      C1Command(decoder, data + pos);
      pos += length;
    }
    else
    {
      WriteCEA708Char(decoder, code);
      ++pos;
    }
  }
  for (const CEA708Window& window : decoder.windows)
  {
    if (window.defined && window.visible && (window.anchorPoint == 6 || window.anchorPoint == 7))
    {
      UpdateScreen(decoder);
      break;
    }
  }
}

} // namespace

bool CCOddParity(uint8_t byte)
{
  BuildTables();
  return parityTable[byte] != 0;
}

uint8_t CCCharacter(uint8_t code)
{
  BuildTables();
  return characterTable[code & 0x7F];
}

CDecoderCC708::CDecoderCC708(CaptionOutputCallback callback, void* userData)
{
  BuildTables();
  m_eia608.callback = callback;
  m_eia608.userData = userData;
  ResetEIA608(m_eia608);
  for (int i = 0; i < static_cast<int>(m_services.size()); ++i)
  {
    m_services[i].service = i;
    m_services[i].callback = callback;
    m_services[i].userData = userData;
    ResetService(m_services[i]);
  }
}

CDecoderCC708::~CDecoderCC708() = default;

const char* CDecoderCC708::GetText(int service, int& length) const
{
  if (service == 0)
  {
    length = m_eia608.textLength;
    return m_eia608.text;
  }
  if (service < 0 || service >= static_cast<int>(m_services.size()))
  {
    length = 0;
    return "";
  }
  length = m_services[service].textLength;
  return m_services[service].text;
}

void CDecoderCC708::ResetAll()
{
  for (CEA708ServiceDecoder& service : m_services)
    ResetService(service);
  m_packetLength = 0;
  m_lastSequence = -1;
}

void CDecoderCC708::ProcessPacket()
{
  if (m_packetLength == 0)
    return;
  const int declared = (m_packet[0] & 0x3F) ? (m_packet[0] & 0x3F) * 2 : DTVCCPacketSize;
  const int sequence = m_packet[0] >> 6;
  if (m_packetLength != declared || (m_lastSequence != -1 && sequence != (m_lastSequence + 1) % 4))
  {
    ResetAll();
    return;
  }
  m_lastSequence = sequence;
  int pos = 1;
  while (pos < m_packetLength)
  {
    const uint8_t header = m_packet[pos];
    if (header >= 0xE0)
      break;
    const int service = header >> 5;
    const int size = header & 0x1F;
    if (service == 0)
    {
      if (size != 0)
        break;
      ++pos;
      continue;
    }
    if (pos + 1 + size > m_packetLength)
      break;
    if (m_services[service].initialised)
      ProcessServiceBlock(m_services[service], m_packet + pos + 1, size);
    pos += 1 + size;
  }
  const bool complete = pos == m_packetLength;
  m_packetLength = 0;
  if (!complete)
    ResetAll();
}

void CDecoderCC708::DecodeCCData(const uint8_t* data, int length)
{
  for (int i = 0; i + 3 <= length; i += 3)
  {
    const bool valid = (data[i] & 0x04) != 0;
    const int type = data[i] & 0x03;
    const uint8_t d1 = data[i + 1];
    const uint8_t d2 = data[i + 2];
    switch (type)
    {
      case 0:
        if (has708Stream)
          break;
        if (!parityTable[d1] || !parityTable[d2])
        {
          printf("Bad parity in EIA-608 data (%x)\n", d2 * 256 + d1);
          break;
        }
        DecodeEIA608Pair(m_eia608, d1, d2);
        break;
      case 1:
        break;
      case 2:
        if (!valid)
        {
          if (m_packetLength > 0 &&
              m_packetLength == ((m_packet[0] & 0x3F) ? (m_packet[0] & 0x3F) * 2 : DTVCCPacketSize))
            ProcessPacket();
          break;
        }
        // Continuation bytes past the buffer are dropped; the packet is then
        // longer than any header declares and resets when processed.
        for (uint8_t byte : {d1, d2})
        {
          if (m_packetLength < DTVCCPacketSize)
            m_packet[m_packetLength] = byte;
          if (m_packetLength <= DTVCCPacketSize)
            ++m_packetLength;
        }
        break;
      default:
        ProcessPacket();
        if (valid)
        {
          m_packet[0] = d1;
          m_packet[1] = d2;
          m_packetLength = 2;
        }
        break;
    }
  }
}

void DecodeCCData(const uint8_t* data, int length, CDecoderCC708* decoder)
{
  decoder->DecodeCCData(data, length);
}
