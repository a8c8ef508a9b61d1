// The filter machine: the built-in filters on small worked cases, the
// interpreter on the standard programs themselves (as they appear in the
// filter archive) against the built-ins, jump targets, and programs that
// run too long or address outside the memory.

#include "filesystem/protocols/lib/FilterMachine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using RarPort::FilterCommand;
using RarPort::FilterMachine;
using RarPort::FilterOperand;
using RarPort::FilterProgram;

namespace
{

constexpr uint32_t GLOBAL = FilterMachine::GLOBAL_ADDRESS;

std::vector<uint8_t> Global(uint32_t length)
{
  std::vector<uint8_t> global(FilterMachine::FIXED_GLOBAL_SIZE, 0);
  for (int i = 0; i < 4; ++i)
    global[0x1C + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  return global;
}

std::vector<FilterCommand> Standard(RarPort::StandardFilter filter)
{
  FilterCommand run;
  run.opcode = RarPort::VM_STANDARD;
  run.op1.kind = FilterOperand::IMMEDIATE;
  run.op1.value = filter;
  return {run, FilterCommand()};
}

// Runs the commands over data with R0, R1 and R6 as given.
std::string RunFilter(FilterMachine& machine, std::vector<FilterCommand> commands,
                      const std::string& data, uint32_t r0 = 0, uint32_t r1 = 0, uint32_t r6 = 0)
{
  std::memcpy(machine.Memory(), data.data(), data.size());
  const uint32_t length = static_cast<uint32_t>(data.size());
  const uint32_t registers[7] = {r0, r1, 0, GLOBAL, length, 0, r6};
  machine.Execute(commands, registers, Global(length), {});
  return std::string(reinterpret_cast<const char*>(machine.Output()), machine.OutputSize());
}

std::string Bytes(std::initializer_list<int> values)
{
  std::string bytes;
  for (int v : values)
    bytes.push_back(static_cast<char>(v));
  return bytes;
}

// Writes the machine's byte code.
class CodeWriter
{
public:
  CodeWriter() { m_bytes.push_back(0); }

  void Bits(uint32_t value, int count)
  {
    for (int i = count - 1; i >= 0; --i)
    {
      if (m_bits % 8 == 0)
        m_bytes.push_back(0);
      if (((value >> i) & 1) != 0)
        m_bytes.back() |= static_cast<uint8_t>(0x80 >> (m_bits % 8));
      ++m_bits;
    }
  }
  void Number(uint32_t value)
  {
    if (value < 16)
      Bits(value, 6);
    else if (value < 256)
      Bits(0x100 | value, 10);
    else if (value < 65536)
      Bits(0x20000 | value, 18);
    else
    {
      Bits(3, 2);
      Bits(value, 32);
    }
  }
  void Opcode(int opcode)
  {
    if (opcode < 8)
      Bits(static_cast<uint32_t>(opcode), 4);
    else
      Bits(static_cast<uint32_t>(0x20 | (opcode - 8)), 6);
  }
  void Immediate(uint32_t value)
  {
    Bits(0, 2);
    Number(value);
  }
  void Register(int r) { Bits(static_cast<uint32_t>(8 | r), 4); }
  void Absolute(uint32_t address)
  {
    Bits(7, 4);
    Number(address);
  }
  // The first byte checks the others.
  std::vector<uint8_t> Code() const
  {
    std::vector<uint8_t> code = m_bytes;
    for (size_t i = 1; i < code.size(); ++i)
      code[0] ^= code[i];
    return code;
  }

private:
  std::vector<uint8_t> m_bytes;
  int m_bits = 8;
};

CodeWriter Program()
{
  CodeWriter w;
  w.Bits(0, 1); // no static data
  return w;
}

void MovAbsolute(CodeWriter& w, uint32_t address, uint32_t value)
{
  w.Opcode(RarPort::VM_MOV);
  w.Bits(0, 1);
  w.Absolute(address);
  w.Immediate(value);
}

} // namespace

TEST(RarFilterMachineTest, RunsTheBuiltInFilters)
{
  FilterMachine machine;
  ASSERT_TRUE(machine.Init());
  struct Case
  {
    const char* label;
    RarPort::StandardFilter filter;
    std::string in;
    std::string out;
    uint32_t r0 = 0;
  };
  const std::string e8Short = Bytes({0xE8, 5, 0, 0});
  const Case cases[] = {
      {"E8 of 4 bytes is left alone", RarPort::VMSF_E8, e8Short, e8Short},
      {"E8 makes an address relative", RarPort::VMSF_E8, Bytes({0xE8, 5, 0, 0, 0, 0x90}),
       Bytes({0xE8, 4, 0, 0, 0, 0x90})},
      {"E8 of -1 at 0 wraps into the file", RarPort::VMSF_E8,
       Bytes({0xE8, 0xFF, 0xFF, 0xFF, 0xFF, 0x90}), Bytes({0xE8, 0xFF, 0xFF, 0xFF, 0x00, 0x90})},
      {"E8E9 takes E9 too", RarPort::VMSF_E8E9, Bytes({0xE9, 5, 0, 0, 0, 0x90}),
       Bytes({0xE9, 4, 0, 0, 0, 0x90})},
      {"E8 leaves E9", RarPort::VMSF_E8, Bytes({0xE9, 5, 0, 0, 0, 0x90}),
       Bytes({0xE9, 5, 0, 0, 0, 0x90})},
      {"ITANIUM of 21 bytes is left alone", RarPort::VMSF_ITANIUM, std::string(21, '\x10'),
       std::string(21, '\x10')},
      {"DELTA of one channel", RarPort::VMSF_DELTA, Bytes({1, 1, 1}), Bytes({0xFF, 0xFE, 0xFD}), 1},
      // The source is read in order, a channel at a time.
      {"DELTA of two channels", RarPort::VMSF_DELTA, Bytes({1, 2, 3, 4}),
       Bytes({0xFF, 0xFD, 0xFD, 0xF9}), 2},
      // A width of 0 would predict from bytes not yet decoded: the left
      // neighbour alone predicts.
      {"RGB of width 0", RarPort::VMSF_RGB, Bytes({1, 2, 3, 4, 5, 6}),
       Bytes({0xFC, 0xFD, 0xF8, 0xF6, 0xF9, 0xEE}), 3},
      {"UPCASE", RarPort::VMSF_UPCASE, Bytes({0x02, 0x41, 0x02, 0x02, 0x61}),
       Bytes({0x21, 0x02, 0x61})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunFilter(machine, Standard(c.filter), c.in, c.r0), c.out) << c.label;

  // Blocks too large for the built-ins are left as they are.
  std::string large(GLOBAL, '\0');
  large[0] = static_cast<char>(0xE8);
  large[1] = 5;
  EXPECT_EQ(RunFilter(machine, Standard(RarPort::VMSF_E8), large), large);
}

TEST(RarFilterMachineTest, InterpretsTheStandardProgramsAsTheBuiltInsDo)
{
  // DELTA and E8E9 as an encoder sends them. A zero byte appended keeps
  // the check byte right but hides them from recognition, so the
  // interpreter runs their code.
  const std::vector<uint8_t> delta = {0x2f, 0x01, 0x9a, 0x41, 0x80, 0xec, 0x27, 0x48, 0x2f, 0x09,
                                      0x76, 0x6d, 0xd3, 0xea, 0x41, 0x5b, 0x59, 0x44, 0xe8, 0x17,
                                      0x5c, 0xe1, 0x6c, 0x91, 0x4c, 0x4e, 0x3f, 0x77, 0x00};
  const std::vector<uint8_t> e8e9 = {
      0x84, 0x1b, 0x01, 0x28, 0x11, 0x10, 0x69, 0x80, 0x80, 0x00, 0x00, 0x0d, 0x13, 0xa1, 0x01,
      0xc6, 0x89, 0xd2, 0x80, 0xac, 0x97, 0x62, 0x85, 0x5c, 0xc9, 0x05, 0xc9, 0x2f, 0x81, 0x48,
      0xc8, 0xaa, 0x98, 0x18, 0x95, 0x72, 0x88, 0x81, 0xaa, 0xc9, 0x5b, 0x00, 0x20, 0xab, 0x6a,
      0x03, 0x35, 0x58, 0x11, 0xa2, 0x48, 0x21, 0xb0, 0x12, 0x91, 0xf4, 0xb8};
  struct Case
  {
    const char* label;
    std::vector<uint8_t> code;
    RarPort::StandardFilter filter;
    uint32_t r0;
    uint32_t r6;
  };
  const Case cases[] = {
      {"DELTA, 3 channels", delta, RarPort::VMSF_DELTA, 3, 0},
      {"E8E9, written 70000", e8e9, RarPort::VMSF_E8E9, 0, 70000},
  };
  std::string data(5000, '\0');
  uint32_t x = 7;
  for (size_t i = 0; i < data.size(); ++i)
  {
    x = x * 1103515245u + 12345u;
    // Plenty of call opcodes among the noise.
    data[i] = (x >> 29) == 0   ? static_cast<char>(0xE8)
              : (x >> 29) == 1 ? static_cast<char>(0xE9)
                               : static_cast<char>(x >> 20);
  }
  for (const Case& c : cases)
  {
    FilterProgram standard;
    FilterMachine::Prepare(c.code.data(), c.code.size(), standard);
    ASSERT_EQ(standard.commands.front().opcode, RarPort::VM_STANDARD) << c.label;

    std::vector<uint8_t> hidden = c.code;
    hidden.push_back(0);
    FilterProgram program;
    FilterMachine::Prepare(hidden.data(), hidden.size(), program);
    ASSERT_GT(program.commands.size(), 2u) << c.label;

    FilterMachine machine;
    ASSERT_TRUE(machine.Init());
    const std::string expected = RunFilter(machine, Standard(c.filter), data, c.r0, 0, c.r6);
    EXPECT_EQ(RunFilter(machine, program.commands, data, c.r0, 0, c.r6), expected) << c.label;
    EXPECT_NE(expected, data) << c.label;
  }
}

TEST(RarFilterMachineTest, TurnsJumpImmediatesIntoCommandIndexes)
{
  struct Case
  {
    uint32_t immediate;
    uint32_t target;
  };
  const Case cases[] = {
      {300, 44}, {5, 15}, {20, 22}, {12, 6}, {140, static_cast<uint32_t>(10 + 140 - 264)}};
  for (const Case& c : cases)
  {
    CodeWriter w = Program();
    for (int i = 0; i < 10; ++i)
      w.Opcode(RarPort::VM_PRINT);
    w.Opcode(RarPort::VM_JMP);
    w.Immediate(c.immediate);
    const std::vector<uint8_t> code = w.Code();
    FilterProgram program;
    FilterMachine::Prepare(code.data(), code.size(), program);
    ASSERT_GE(program.commands.size(), 11u);
    EXPECT_EQ(program.commands[10].opcode, RarPort::VM_JMP);
    EXPECT_EQ(program.commands[10].op1.value, c.target) << c.immediate;
  }

  // A code whose check byte is wrong is a program that does nothing.
  std::vector<uint8_t> code = Program().Code();
  code[0] ^= 1;
  FilterProgram program;
  FilterMachine::Prepare(code.data(), code.size(), program);
  ASSERT_EQ(program.commands.size(), 1u);
  EXPECT_EQ(program.commands[0].opcode, RarPort::VM_RET);
}

TEST(RarFilterMachineTest, RunsArithmeticAndStopsSafely)
{
  FilterMachine machine;
  ASSERT_TRUE(machine.Init());

  // ADD byte [0], 1 over "abc", with the flags looked at by a jump.
  {
    CodeWriter w = Program();
    w.Opcode(RarPort::VM_ADD);
    w.Bits(1, 1);
    w.Absolute(0);
    w.Bits(0, 2);
    w.Bits(1, 8);
    w.Opcode(RarPort::VM_JNZ);
    w.Immediate(3); // skips the next command
    MovAbsolute(w, 1, 0x7A);
    const std::vector<uint8_t> code = w.Code();
    FilterProgram program;
    FilterMachine::Prepare(code.data(), code.size(), program);
    EXPECT_EQ(RunFilter(machine, program.commands, "abc"), "bbc");
  }

  // A program that never ends stops at its step budget, and its first
  // command becomes RET: the next run does nothing.
  {
    CodeWriter w = Program();
    w.Opcode(RarPort::VM_JMP);
    w.Immediate(0);
    const std::vector<uint8_t> code = w.Code();
    FilterProgram program;
    FilterMachine::Prepare(code.data(), code.size(), program);
    const uint32_t registers[7] = {0, 0, 0, GLOBAL, 3, 0, 0};
    EXPECT_FALSE(machine.Execute(program.commands, registers, Global(3), {}));
    EXPECT_EQ(program.commands[0].opcode, RarPort::VM_RET);
    EXPECT_TRUE(machine.Execute(program.commands, registers, Global(3), {}));
  }

  // Addresses wrap inside the memory; an output that does not fit is empty.
  {
    CodeWriter w = Program();
    MovAbsolute(w, 0x7FFFFFF0, 0x01020304);
    MovAbsolute(w, GLOBAL + 0x20, 0x3FFF0);
    MovAbsolute(w, GLOBAL + 0x1C, 0x100);
    const std::vector<uint8_t> code = w.Code();
    FilterProgram program;
    FilterMachine::Prepare(code.data(), code.size(), program);
    EXPECT_EQ(RunFilter(machine, program.commands, "abc"), "");
    EXPECT_EQ(machine.Get32(0x3FFF0), 0x01020304u);
  }
}
