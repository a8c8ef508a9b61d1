/*
 * Assembles DVD subpicture packets byte by byte for tests. Build encodes the lines into two
 * interlaced fields, appends one control sequence and fills in the header last, when the sizes are
 * known. Offsets and Area produce commands to put into that sequence.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace sputest
{

// Builds a DVD subpicture unit: run-length lines for both fields, then one
// control sequence of the given commands (the closing 0xFF is added).
class CSpuUnit
{
public:
  // A stretch of pixels in one colour. The colour takes the two lowest bits of the code, so it
  // must lie between 0 and 3.
  struct Run
  {
    int length; // 0: to the end of the line
    int colour;
  };
  using Line = std::vector<Run>;

  // Remembers the field offsets although it is const. They depend on the lines and not on the
  // commands, so a caller can build once, take Offsets, and build again with the same lines and
  // that command included.
  std::vector<uint8_t> Build(const std::vector<Line>& lines,
                             const std::vector<uint8_t>& commands) const
  {
    std::vector<uint8_t> top, bottom;
    // Even rows go to the top field, odd rows to the bottom one, counting from 0.
    for (size_t y = 0; y < lines.size(); ++y)
      Encode(lines[y], (y & 1) ? bottom : top);
    // Room for two big-endian numbers, the total size and the position of the control sequence,
    // filled in at the end.
    std::vector<uint8_t> unit(4);
    unit.insert(unit.end(), top.begin(), top.end());
    unit.insert(unit.end(), bottom.begin(), bottom.end());
    const int control = static_cast<int>(unit.size());
    Put16(unit, 0); // date
    Put16(unit, control); // the only sequence points at itself
    unit.insert(unit.end(), commands.begin(), commands.end());
    unit.push_back(0xFF);
    unit[0] = static_cast<uint8_t>(unit.size() >> 8);
    unit[1] = static_cast<uint8_t>(unit.size());
    unit[2] = static_cast<uint8_t>(control >> 8);
    unit[3] = static_cast<uint8_t>(control);
    topOffset = 4;
    bottomOffset = 4 + static_cast<int>(top.size());
    return unit;
  }

  // Field offsets of the last unit built, as command 0x06 wants them.
  std::vector<uint8_t> Offsets() const
  {
    return {0x06, static_cast<uint8_t>(topOffset >> 8), static_cast<uint8_t>(topOffset),
            static_cast<uint8_t>(bottomOffset >> 8), static_cast<uint8_t>(bottomOffset)};
  }

  static std::vector<uint8_t> Area(int x0, int x1, int y0, int y1)
  {
    // Packs two 12-bit numbers into three bytes: x0 = 0x123 and x1 = 0x456 give 12 34 56. Values
    // above 4095 do not fit.
    return {0x05,
            static_cast<uint8_t>(x0 >> 4),
            static_cast<uint8_t>((x0 & 15) << 4 | x1 >> 8),
            static_cast<uint8_t>(x1),
            static_cast<uint8_t>(y0 >> 4),
            static_cast<uint8_t>((y0 & 15) << 4 | y1 >> 8),
            static_cast<uint8_t>(y1)};
  }

  mutable int topOffset = 0;
  mutable int bottomOffset = 0;

private:
  static void Put16(std::vector<uint8_t>& out, int value)
  {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
  }

  static void Encode(const Line& line, std::vector<uint8_t>& out)
  {
    std::vector<int> nibbles;
    for (const Run& run : line)
    {
      const int value = run.length << 2 | run.colour;
      // Longer runs need more nibbles, and the leading zero bits tell the decoder how many to
      // read. Length 5 in colour 2 is 5 * 4 + 2 = 0x16, the two nibbles 1 and 6. Length 0 takes
      // the full four, such as 0002.
      const int count = run.length == 0   ? 4
                        : run.length < 4  ? 1
                        : run.length < 16 ? 2
                        : run.length < 64 ? 3
                                          : 4;
      for (int i = count - 1; i >= 0; --i)
        nibbles.push_back(value >> (4 * i) & 15);
    }
    // A line starts on a whole byte, so an odd number of nibbles is filled up with a zero.
    if (nibbles.size() & 1)
      nibbles.push_back(0);
    for (size_t i = 0; i < nibbles.size(); i += 2)
      out.push_back(static_cast<uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
  }
};

} // namespace sputest
