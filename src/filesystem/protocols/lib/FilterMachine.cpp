/*
 * Runs small bytecode programs that transform a block of bytes inside the machine's own memory.
 * Init must have allocated that memory; Prepare decodes a program into a command list, or swaps
 * one of seven known programs for a native filter. Execute then loads registers and data,
 * interprets the list and reads the place and size of the result from two words of the global
 * area. Commands, stack and native filters share m_memory and m_r, where m_r[7] is the stack
 * pointer. A step budget, checked at jumps, stops programs that loop too long.
 */
#include "filesystem/protocols/lib/FilterMachine.h"

#include "filesystem/protocols/lib/RarCrc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace RarPort
{

namespace
{

// The values matter to the arithmetic: ADC adds FLAG_C as the number 1, and FLAG_S is bit 31, so
// masking a result with it gives the sign flag directly.
constexpr uint32_t FLAG_C = 0x00000001;
constexpr uint32_t FLAG_Z = 0x00000002;
constexpr uint32_t FLAG_S = 0x80000000;
// Prepare looks at no more than this many bytes of a program.
constexpr size_t CODE_BUFFER = 0x8000;

// Per opcode: operand count, byte mode allowed, and how it touches control
// and flags.
enum CommandFlag : uint8_t
{
  OPS_0 = 0,
  OPS_1 = 1,
  OPS_2 = 2,
  // The low two bits form a number, the operand count; the values after it are single bits that
  // can be combined.
  OPS_MASK = 3,
  BYTE_MODE = 4,
  JUMP = 8,
  PROC = 16,
  USES_FLAGS = 32,
  CHANGES_FLAGS = 64,
};

// Indexed by opcode, so the order has to follow the opcode values. Prepare takes the operand
// layout from it, FlagsObserved the effect on flags.
constexpr uint8_t COMMAND_FLAGS[] = {
    /* MOV   */ OPS_2 | BYTE_MODE,
    /* CMP   */ OPS_2 | BYTE_MODE | CHANGES_FLAGS,
    /* ADD   */ OPS_2 | BYTE_MODE | CHANGES_FLAGS,
    /* SUB   */ OPS_2 | BYTE_MODE | CHANGES_FLAGS,
    /* JZ    */ OPS_1 | JUMP | USES_FLAGS,
    /* JNZ   */ OPS_1 | JUMP | USES_FLAGS,
    /* INC   */ OPS_1 | BYTE_MODE | CHANGES_FLAGS,
    /* DEC   */ OPS_1 | BYTE_MODE | CHANGES_FLAGS,
    /* JMP   */ OPS_1 | JUMP,
    /* XOR   */ OPS_2 | BYTE_MODE | CHANGES_FLAGS,
    /* AND   */ OPS_2 | BYTE_MODE | CHANGES_FLAGS,
    /* OR    */ OPS_2 | BYTE_MODE | CHANGES_FLAGS,
    /* TEST  */ OPS_2 | BYTE_MODE | CHANGES_FLAGS,
    /* JS    */ OPS_1 | JUMP | USES_FLAGS,
    /* JNS   */ OPS_1 | JUMP | USES_FLAGS,
    /* JB    */ OPS_1 | JUMP | USES_FLAGS,
    /* JBE   */ OPS_1 | JUMP | USES_FLAGS,
    /* JA    */ OPS_1 | JUMP | USES_FLAGS,
    /* JAE   */ OPS_1 | JUMP | USES_FLAGS,
    /* PUSH  */ OPS_1,
    /* POP   */ OPS_1,
    /* CALL  */ OPS_1 | PROC,
    /* RET   */ OPS_0 | PROC,
    /* NOT   */ OPS_1 | BYTE_MODE,
    /* SHL   */ OPS_2 | BYTE_MODE | CHANGES_FLAGS,
    /* SHR   */ OPS_2 | BYTE_MODE | CHANGES_FLAGS,
    /* SAR   */ OPS_2 | BYTE_MODE | CHANGES_FLAGS,
    /* NEG   */ OPS_1 | BYTE_MODE | CHANGES_FLAGS,
    /* PUSHA */ OPS_0,
    /* POPA  */ OPS_0,
    /* PUSHF */ OPS_0 | USES_FLAGS,
    /* POPF  */ OPS_0 | CHANGES_FLAGS,
    /* MOVZX */ OPS_2,
    /* MOVSX */ OPS_2,
    /* XCHG  */ OPS_2 | BYTE_MODE,
    /* MUL   */ OPS_2 | BYTE_MODE,
    /* DIV   */ OPS_2 | BYTE_MODE,
    /* ADC   */ OPS_2 | BYTE_MODE | USES_FLAGS | CHANGES_FLAGS,
    /* SBB   */ OPS_2 | BYTE_MODE | USES_FLAGS | CHANGES_FLAGS,
    /* PRINT */ OPS_0,
};
static_assert(sizeof(COMMAND_FLAGS) == VM_PRINT + 1, "one entry per opcode");

// A program counts as known only when both its length and its CRC match.
struct StandardProgram
{
  uint32_t length;
  uint32_t crc;
  StandardFilter filter;
};

constexpr StandardProgram STANDARD_PROGRAMS[] = {
    {53, 0xAD576887, VMSF_E8},     {57, 0x3CD7E57E, VMSF_E8E9},   {120, 0x3769893F, VMSF_ITANIUM},
    {149, 0x1C2C5DC8, VMSF_RGB},   {216, 0xBC85E701, VMSF_AUDIO}, {29, 0x0E06077D, VMSF_DELTA},
    {40, 0x46B9C560, VMSF_UPCASE},
};

// Puts the value together from single bytes, lowest first, so neither alignment nor the byte order
// of the host matters.
uint32_t Load32(const uint8_t* p)
{
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Store32(uint8_t* p, uint32_t value)
{
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

// Carry is clear in the answer; the shifts add theirs afterwards.
uint32_t ResultFlags(uint32_t result)
{
  return result == 0 ? FLAG_Z : (result & FLAG_S);
}

// The leading bits choose the form: 1 and three register bits; 00 and an immediate; 010 and three
// register bits for memory at that register; 0110, three register bits and a number for register
// plus offset; 0111 and a number for a fixed address.
void ReadOperand(BitInput& in, bool byteMode, FilterOperand& op)
{
  const uint32_t bits = in.PeekBits16();
  if ((bits & 0x8000) != 0)
  {
    op.kind = FilterOperand::REGISTER;
    op.reg = static_cast<int8_t>((bits >> 12) & 7);
    in.SkipBits(4);
    return;
  }
  if ((bits & 0xC000) == 0)
  {
    op.kind = FilterOperand::IMMEDIATE;
    // A byte immediate is stored as 8 plain bits after the prefix, 10 bits in all; a wide one uses
    // the variable-length form of ReadNumber.
    if (byteMode)
    {
      op.value = (bits >> 6) & 0xFF;
      in.SkipBits(10);
      return;
    }
    in.SkipBits(2);
    op.value = in.ReadNumber();
    return;
  }
  op.kind = FilterOperand::MEMORY;
  if ((bits & 0x2000) == 0)
  {
    op.reg = static_cast<int8_t>((bits >> 10) & 7);
    op.value = 0;
    in.SkipBits(6);
    return;
  }
  if ((bits & 0x1000) != 0)
  {
    // -1 stands for no base register; Read and Write then use the offset alone.
    op.reg = -1;
    in.SkipBits(4);
    op.value = in.ReadNumber();
    return;
  }
  op.reg = static_cast<int8_t>((bits >> 9) & 7);
  in.SkipBits(7);
  op.value = in.ReadNumber();
}

// Whether a flag-setting command's flags can be seen by any later command.
bool FlagsObserved(const std::vector<FilterCommand>& commands, size_t index)
{
  // The nearest later command that touches flags decides. Jumps, calls and returns are not
  // followed, so they count as readers. That test has to come first: ADC and SBB both use and
  // change flags, and the use comes before the change.
  for (size_t j = index + 1; j < commands.size(); ++j)
  {
    const uint8_t flags = COMMAND_FLAGS[commands[j].opcode];
    if ((flags & (JUMP | PROC | USES_FLAGS)) != 0)
      return true;
    if ((flags & CHANGES_FLAGS) != 0)
      return false;
  }
  return false;
}

// Picks specialised opcodes so that Interpret has less to do per command. It walks forward and
// FlagsObserved looks only at later commands, which still have their table opcodes; the
// specialised ones have no entry in COMMAND_FLAGS.
void Optimize(std::vector<FilterCommand>& commands)
{
  for (size_t i = 0; i < commands.size(); ++i)
  {
    FilterCommand& cmd = commands[i];
    const bool byteMode = cmd.byteMode;
    switch (cmd.opcode)
    {
      case VM_MOV:
        cmd.opcode = byteMode ? VM_MOVB : VM_MOVD;
        continue;
      case VM_CMP:
        cmd.opcode = byteMode ? VM_CMPB : VM_CMPD;
        continue;
      default:
        break;
    }
    // An ADD followed by CMP can drop its flag work, as CMP overwrites the flags; an ADD followed
    // by JZ keeps it.
    if ((COMMAND_FLAGS[cmd.opcode] & CHANGES_FLAGS) == 0 || FlagsObserved(commands, i))
      continue;
    switch (cmd.opcode)
    {
      case VM_ADD:
        cmd.opcode = byteMode ? VM_ADDB : VM_ADDD;
        break;
      case VM_SUB:
        cmd.opcode = byteMode ? VM_SUBB : VM_SUBD;
        break;
      case VM_INC:
        cmd.opcode = byteMode ? VM_INCB : VM_INCD;
        break;
      case VM_DEC:
        cmd.opcode = byteMode ? VM_DECB : VM_DECD;
        break;
      case VM_NEG:
        cmd.opcode = byteMode ? VM_NEGB : VM_NEGD;
        break;
      default:
        break;
    }
  }
}

} // namespace

// Two prefix bits choose the size: 00 is followed by 4 bits, 01 by 8, 10 by 16 and 11 by 32.
uint32_t BitInput::ReadNumber()
{
  const uint32_t bits = PeekBits16();
  switch (bits & 0xC000)
  {
    case 0:
      SkipBits(6);
      return (bits >> 10) & 0x0F;
    case 0x4000:
      // An 8-bit value below 16 would fit the 4-bit form, so four zero bits here mark a small
      // negative number instead: the 8 bits after them fill the low byte, and 0xFE gives
      // 0xFFFFFFFE, which is -2.
      if ((bits & 0x3C00) == 0)
      {
        SkipBits(14);
        return 0xFFFFFF00 | ((bits >> 2) & 0xFF);
      }
      SkipBits(10);
      return (bits >> 6) & 0xFF;
    case 0x8000:
      SkipBits(2);
      return GetBits(16);
    default:
    {
      SkipBits(2);
      // Read in a statement of its own, because C++ does not fix which operand of | is evaluated
      // first.
      const uint32_t high = GetBits(16);
      return (high << 16) | GetBits(16);
    }
  }
}

FilterMachine::FilterMachine() = default;

FilterMachine::~FilterMachine() = default;

bool FilterMachine::Init()
{
  // The memory starts zeroed and is kept by later calls. The 4 spare bytes take the overhang of a
  // 32-bit access, since only the address of its first byte is masked.
  if (!m_memory)
    m_memory.reset(new (std::nothrow) uint8_t[MEMORY_SIZE + 4]());
  return m_memory != nullptr;
}

uint32_t FilterMachine::Get32(uint32_t address) const
{
  return Load32(m_memory.get() + (address & MEMORY_MASK));
}

void FilterMachine::Set32(uint32_t address, uint32_t value)
{
  Store32(m_memory.get() + (address & MEMORY_MASK), value);
}

// Fills program with commands that end in a RET. Damaged code gives a lone RET, a known program
// gives VM_STANDARD and RET, and other code is decoded bit by bit and then optimized.
void FilterMachine::Prepare(const uint8_t* code, size_t size, FilterProgram& program)
{
  program.commands.clear();
  program.staticData.clear();
  // Checksum and CRC cover just the bytes that remain after this cut.
  size = std::min(size, CODE_BUFFER);
  FilterCommand ret;
  ret.opcode = VM_RET;
  uint8_t check = 0;
  for (size_t i = 1; i < size; ++i)
    check ^= code[i];
  // The first byte has to equal the XOR of all the others. The size is tested first, so empty code
  // is not read.
  if (size == 0 || check != code[0])
  {
    program.commands.push_back(ret);
    return;
  }
  // RarCrc32 is started with all ones; the complement gives the finished CRC that the table holds.
  const uint32_t crc = ~RarCrc32(0xFFFFFFFF, code, size);
  for (const StandardProgram& standard : STANDARD_PROGRAMS)
  {
    if (standard.length != size || standard.crc != crc)
      continue;
    FilterCommand run;
    run.opcode = VM_STANDARD;
    run.op1.kind = FilterOperand::IMMEDIATE;
    // The filter number travels as the first operand, where Interpret picks it up for RunStandard.
    run.op1.value = standard.filter;
    program.commands.push_back(run);
    program.commands.push_back(ret);
    return;
  }

  BitInput in(code, size);
  // The checksum byte is no part of the program.
  in.SkipBits(8);
  if (in.GetBits(1) != 0)
  {
    // The count is stored less one, so 0 means one byte. Input that ends early simply leaves the
    // data shorter.
    const uint32_t count = in.ReadNumber() + 1;
    for (uint32_t i = 0; i < count && !in.AtEnd(); ++i)
      program.staticData.push_back(static_cast<uint8_t>(in.GetBits(8)));
  }
  while (!in.AtEnd())
  {
    FilterCommand cmd;
    const uint32_t bits = in.PeekBits16();
    if ((bits & 0x8000) != 0)
    {
      // Short opcodes take 4 bits and give 0 to 7. Long ones take 6 bits with the top bit set, so
      // 32 to 63 less 24 gives 8 to 39, the last entry of COMMAND_FLAGS.
      cmd.opcode = static_cast<uint8_t>((bits >> 10) - 24);
      in.SkipBits(6);
    }
    else
    {
      cmd.opcode = static_cast<uint8_t>(bits >> 12);
      in.SkipBits(4);
    }
    const uint8_t flags = COMMAND_FLAGS[cmd.opcode];
    if ((flags & BYTE_MODE) != 0)
      cmd.byteMode = in.GetBits(1) != 0;
    const int operands = flags & OPS_MASK;
    if (operands >= 1)
      ReadOperand(in, cmd.byteMode, cmd.op1);
    if (operands == 2)
      ReadOperand(in, cmd.byteMode, cmd.op2);
    // Only immediate targets can be resolved here; those in a register or in memory are read when
    // the jump runs.
    if ((flags & (JUMP | PROC)) != 0 && cmd.op1.kind == FilterOperand::IMMEDIATE)
    {
      uint32_t target = cmd.op1.value;
      // From 256 on, the number less 256 is an absolute command index. Smaller ones are distances
      // from this command: 0 to 7 stand as they are, 8 to 15 mean -8 to -1, 16 to 135 mean 8 to
      // 127, and 136 to 255 mean -128 to -9.
      if (target >= 256)
      {
        target -= 256;
      }
      else
      {
        if (target >= 136)
          target -= 264;
        else if (target >= 16)
          target -= 8;
        else if (target >= 8)
          target -= 16;
        // This command is not in the list yet, so the list's size is its own index. A negative
        // distance works through unsigned wrap-around: at index 20, the code 15 gives -1 and so
        // 19.
        target += static_cast<uint32_t>(program.commands.size());
      }
      cmd.op1.value = target;
    }
    program.commands.push_back(cmd);
  }
  // Makes the list end in a return even if the code has none. Optimize needs the finished list
  // because it looks ahead.
  program.commands.push_back(ret);
  Optimize(program.commands);
}

// Memory addresses wrap at the mask, so a register plus offset beyond the end comes out at the
// start again. An operand of another kind reads as 0.
uint32_t FilterMachine::Read(const FilterOperand& op, bool byteMode)
{
  switch (op.kind)
  {
    case FilterOperand::REGISTER:
      return byteMode ? m_r[op.reg] & 0xFF : m_r[op.reg];
    case FilterOperand::IMMEDIATE:
      return byteMode ? op.value & 0xFF : op.value;
    case FilterOperand::MEMORY:
    {
      const uint32_t address = ((op.reg >= 0 ? m_r[op.reg] : 0) + op.value) & MEMORY_MASK;
      return byteMode ? m_memory[address] : Load32(m_memory.get() + address);
    }
    default:
      return 0;
  }
}

// A write to an immediate is dropped.
void FilterMachine::Write(const FilterOperand& op, bool byteMode, uint32_t value)
{
  switch (op.kind)
  {
    case FilterOperand::REGISTER:
      // A byte write keeps the upper 24 bits: 0xAB into 0x12345678 gives 0x123456AB.
      m_r[op.reg] = byteMode ? (m_r[op.reg] & ~0xFFu) | (value & 0xFF) : value;
      return;
    case FilterOperand::MEMORY:
    {
      const uint32_t address = ((op.reg >= 0 ? m_r[op.reg] : 0) + op.value) & MEMORY_MASK;
      if (byteMode)
        m_memory[address] = static_cast<uint8_t>(value);
      else
        Store32(m_memory.get() + address, value);
      return;
    }
    default:
      return;
  }
}

// True when the program returned or ran past its last command, false when the budget was used up.
bool FilterMachine::Interpret(const std::vector<FilterCommand>& commands)
{
  int64_t steps = STEP_BUDGET;
  uint32_t ip = 0;
  const auto jump = [&](uint32_t target) {
    // Straight code comes to an end by itself, so checking the budget at jumps is enough to stop a
    // loop. A target behind the last command ends the outer loop as a normal finish.
    if (steps <= 0)
      return false;
    ip = target;
    return true;
  };
  while (ip < commands.size())
  {
    const FilterCommand& cmd = commands[ip];
    const bool b = cmd.byteMode;
    --steps;
    switch (cmd.opcode)
    {
      case VM_MOV:
      case VM_MOVB:
      case VM_MOVD:
        Write(cmd.op1, cmd.opcode == VM_MOVB || (cmd.opcode == VM_MOV && b),
              Read(cmd.op2, cmd.opcode == VM_MOVB || (cmd.opcode == VM_MOV && b)));
        break;
      case VM_CMP:
      case VM_CMPB:
      case VM_CMPD:
      {
        // The specialised opcodes fix the width themselves; only the plain one asks byteMode.
        const bool bm = cmd.opcode == VM_CMPB || (cmd.opcode == VM_CMP && b);
        const uint32_t x = Read(cmd.op1, bm);
        const uint32_t r = x - Read(cmd.op2, bm);
        // A difference larger than x means a borrow: 3 - 5 wraps to 0xFFFFFFFE and sets carry and
        // sign.
        m_flags = r == 0 ? FLAG_Z : ((r > x ? FLAG_C : 0) | (r & FLAG_S));
        break;
      }
      case VM_ADD:
      case VM_ADDB:
      case VM_ADDD:
      {
        const bool bm = cmd.opcode == VM_ADDB || (cmd.opcode == VM_ADD && b);
        const uint32_t x = Read(cmd.op1, bm);
        const uint32_t r = x + Read(cmd.op2, bm);
        // The specialised forms leave m_flags alone; Optimize chose them where the flags are
        // overwritten before they can be read.
        if (cmd.opcode == VM_ADD)
          m_flags = r == 0 ? FLAG_Z : ((r < x ? FLAG_C : 0) | (r & FLAG_S));
        Write(cmd.op1, bm, r);
        break;
      }
      case VM_SUB:
      case VM_SUBB:
      case VM_SUBD:
      {
        const bool bm = cmd.opcode == VM_SUBB || (cmd.opcode == VM_SUB && b);
        const uint32_t x = Read(cmd.op1, bm);
        const uint32_t r = x - Read(cmd.op2, bm);
        if (cmd.opcode == VM_SUB)
          m_flags = r == 0 ? FLAG_Z : ((r > x ? FLAG_C : 0) | (r & FLAG_S));
        Write(cmd.op1, bm, r);
        break;
      }
      case VM_INC:
      case VM_INCB:
      case VM_INCD:
      case VM_DEC:
      case VM_DECB:
      case VM_DECD:
      {
        const bool inc = cmd.opcode == VM_INC || cmd.opcode == VM_INCB || cmd.opcode == VM_INCD;
        const bool bm = cmd.opcode == VM_INCB || cmd.opcode == VM_DECB ||
                        ((cmd.opcode == VM_INC || cmd.opcode == VM_DEC) && b);
        // Adding 0xFFFFFFFF is subtracting 1 in 32-bit arithmetic.
        const uint32_t r = Read(cmd.op1, bm) + (inc ? 1u : 0xFFFFFFFFu);
        if (cmd.opcode == VM_INC || cmd.opcode == VM_DEC)
          m_flags = ResultFlags(r);
        Write(cmd.op1, bm, r);
        break;
      }
      case VM_NEG:
      case VM_NEGB:
      case VM_NEGD:
      {
        const bool bm = cmd.opcode == VM_NEGB || (cmd.opcode == VM_NEG && b);
        const uint32_t x = Read(cmd.op1, bm);
        const uint32_t r = 0u - x;
        if (cmd.opcode == VM_NEG)
          m_flags = x == 0 ? FLAG_Z : (FLAG_C | (r & FLAG_S));
        Write(cmd.op1, bm, r);
        break;
      }
      case VM_XOR:
      case VM_AND:
      case VM_OR:
      case VM_TEST:
      {
        const uint32_t x = Read(cmd.op1, b);
        const uint32_t y = Read(cmd.op2, b);
        // TEST takes the AND branch and keeps only the flags.
        const uint32_t r = cmd.opcode == VM_XOR ? x ^ y : cmd.opcode == VM_OR ? x | y : x & y;
        m_flags = ResultFlags(r);
        if (cmd.opcode != VM_TEST)
          Write(cmd.op1, b, r);
        break;
      }
      case VM_JMP:
      case VM_JZ:
      case VM_JNZ:
      case VM_JS:
      case VM_JNS:
      case VM_JB:
      case VM_JBE:
      case VM_JA:
      case VM_JAE:
      {
        bool taken = true;
        switch (cmd.opcode)
        {
          case VM_JZ:
            taken = (m_flags & FLAG_Z) != 0;
            break;
          case VM_JNZ:
            taken = (m_flags & FLAG_Z) == 0;
            break;
          case VM_JS:
            taken = (m_flags & FLAG_S) != 0;
            break;
          case VM_JNS:
            taken = (m_flags & FLAG_S) == 0;
            break;
          // After a CMP, carry means below and zero means equal, so JB, JBE, JA and JAE compare
          // unsigned values.
          case VM_JB:
            taken = (m_flags & FLAG_C) != 0;
            break;
          case VM_JBE:
            taken = (m_flags & (FLAG_C | FLAG_Z)) != 0;
            break;
          case VM_JA:
            taken = (m_flags & (FLAG_C | FLAG_Z)) == 0;
            break;
          case VM_JAE:
            taken = (m_flags & FLAG_C) == 0;
            break;
          default:
            break;
        }
        if (taken)
        {
          if (!jump(Read(cmd.op1, false)))
            return false;
          // Skips the ++ip at the end of the loop, which would step past the target.
          continue;
        }
        break;
      }
      case VM_PUSH:
        // The stack grows downwards, and the operand is read after the move: pushing register 7
        // stores the lowered value.
        m_r[7] -= 4;
        Set32(m_r[7], Read(cmd.op1, false));
        break;
      case VM_POP:
        Write(cmd.op1, false, Get32(m_r[7]));
        m_r[7] += 4;
        break;
      case VM_CALL:
      {
        const uint32_t target = Read(cmd.op1, false);
        m_r[7] -= 4;
        // The return address is an index into the command list, not a byte position.
        Set32(m_r[7], ip + 1);
        if (!jump(target))
          return false;
        continue;
      }
      case VM_RET:
      {
        // Execute starts the stack pointer at MEMORY_SIZE, so a return with nothing on the stack
        // ends the program.
        if (m_r[7] >= MEMORY_SIZE)
          return true;
        const uint32_t target = Get32(m_r[7]);
        m_r[7] += 4;
        if (!jump(target))
          return false;
        continue;
      }
      case VM_NOT:
        Write(cmd.op1, b, ~Read(cmd.op1, b));
        break;
      case VM_SHL:
      case VM_SHR:
      case VM_SAR:
      {
        const uint32_t x = Read(cmd.op1, b);
        // Only the low five bits count, since shifting a 32-bit value by 32 or more is undefined
        // in C++.
        const uint32_t count = Read(cmd.op2, b) & 31;
        // Shifting by one less leaves the last bit to fall out at the edge, where it becomes the
        // carry: 5 >> 1 gives 2, and the 1 that dropped out sets it. The mask keeps a count of 0
        // from turning into a negative shift.
        const uint32_t before = (count - 1) & 31;
        uint32_t r = 0;
        uint32_t carry = 0;
        if (cmd.opcode == VM_SHL)
        {
          r = x << count;
          carry = (x << before) & FLAG_S ? FLAG_C : 0;
        }
        else
        {
          r = cmd.opcode == VM_SHR ? x >> count
                                   : static_cast<uint32_t>(static_cast<int32_t>(x) >> count);
          carry = (x >> before) & 1 ? FLAG_C : 0;
        }
        m_flags = ResultFlags(r) | carry;
        Write(cmd.op1, b, r);
        break;
      }
      case VM_PUSHA:
        // Register 0 lands highest and register 7 lowest. Register 7 moves only after the loop, so
        // the addresses hold still and its old value is what gets saved.
        for (uint32_t i = 0; i < 8; ++i)
          Set32(m_r[7] - 4 * (i + 1), m_r[i]);
        m_r[7] -= 32;
        break;
      case VM_POPA:
      {
        // The first round already overwrites register 7, hence the copy. Nothing is added to it
        // afterwards, because the value PUSHA saved is the pointer from before the push.
        const uint32_t sp = m_r[7];
        for (uint32_t i = 0; i < 8; ++i)
          m_r[7 - i] = Get32(sp + 4 * i);
        break;
      }
      case VM_PUSHF:
        m_r[7] -= 4;
        Set32(m_r[7], m_flags);
        break;
      case VM_POPF:
        m_flags = Get32(m_r[7]);
        m_r[7] += 4;
        break;
      case VM_MOVZX:
        Write(cmd.op1, false, Read(cmd.op2, true));
        break;
      case VM_MOVSX:
        // The byte's sign fills the upper bits: 0x80 becomes 0xFFFFFF80.
        Write(
            cmd.op1, false,
            static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(Read(cmd.op2, true)))));
        break;
      case VM_XCHG:
      {
        // The first write destroys the old value that the second one needs.
        const uint32_t x = Read(cmd.op1, b);
        Write(cmd.op1, b, Read(cmd.op2, b));
        Write(cmd.op2, b, x);
        break;
      }
      case VM_MUL:
        Write(cmd.op1, b, Read(cmd.op1, b) * Read(cmd.op2, b));
        break;
      case VM_DIV:
      {
        const uint32_t divisor = Read(cmd.op2, b);
        // Division by zero leaves the target as it was.
        if (divisor != 0)
          Write(cmd.op1, b, Read(cmd.op1, b) / divisor);
        break;
      }
      case VM_ADC:
      case VM_SBB:
      {
        const uint32_t x = Read(cmd.op1, b);
        const uint32_t y = Read(cmd.op2, b);
        const uint32_t carry = m_flags & FLAG_C;
        const uint32_t r = cmd.opcode == VM_ADC ? x + y + carry : x - y - carry;
        // With a carry coming in, a full wrap ends where it began: 5 + 0xFFFFFFFF + 1 is 5 again.
        // The second test catches that case, which r < x or r > x alone would miss.
        const bool carryOut = cmd.opcode == VM_ADC ? (r < x || (r == x && carry != 0))
                                                   : (r > x || (r == x && carry != 0));
        m_flags = r == 0 ? FLAG_Z : ((carryOut ? FLAG_C : 0) | (r & FLAG_S));
        Write(cmd.op1, b, r);
        break;
      }
      case VM_STANDARD:
        RunStandard(static_cast<int>(cmd.op1.value));
        break;
      case VM_PRINT:
      default:
        break;
    }
    ++ip;
  }
  return true;
}

// Loads the machine, runs the commands and notes where the result lies. Registers 0 to 6 come from
// initRegisters, which must hold at least seven values; the memory is not cleared between runs.
bool FilterMachine::Execute(std::vector<FilterCommand>& commands, const uint32_t* initRegisters,
                            const std::vector<uint8_t>& globalData,
                            const std::vector<uint8_t>& staticData)
{
  // Cleared first, so a call without memory reports an empty result.
  m_outputPos = m_outputSize = 0;
  if (!m_memory)
    return false;
  for (int i = 0; i < 7; ++i)
    m_r[i] = initRegisters[i];
  m_r[7] = MEMORY_SIZE;
  m_flags = 0;
  const size_t globalSize = std::min<size_t>(globalData.size(), GLOBAL_SIZE);
  if (globalSize > 0)
    std::memcpy(m_memory.get() + GLOBAL_ADDRESS, globalData.data(), globalSize);
  // The static data follows the global data directly and gets only the room that is left in the
  // global area.
  const size_t staticSize = std::min<size_t>(staticData.size(), GLOBAL_SIZE - globalSize);
  if (staticSize > 0)
    std::memcpy(m_memory.get() + GLOBAL_ADDRESS + globalSize, staticData.data(), staticSize);

  const bool done = Interpret(commands);
  if (!done && !commands.empty())
    commands[0] = FilterCommand();

  // The program or native filter leaves the result's position at offset 0x20 and its size at 0x1C.
  // A block that would reach the end of the memory counts as empty.
  uint32_t position = Get32(GLOBAL_ADDRESS + 0x20) & MEMORY_MASK;
  uint32_t size = Get32(GLOBAL_ADDRESS + 0x1C) & MEMORY_MASK;
  if (position + size >= MEMORY_SIZE)
    position = size = 0;
  m_outputPos = position;
  m_outputSize = size;
  return done;
}

// Does natively what the known programs do. The block starts at address 0 with its length in
// register 4. The E8 and Itanium filters change it in place; the others write the result right
// behind it and point the position word there.
void FilterMachine::RunStandard(int filter)
{
  uint8_t* mem = m_memory.get();
  const uint32_t length = m_r[4];
  const uint32_t written = m_r[6];
  switch (filter)
  {
    case VMSF_E8:
    case VMSF_E8E9:
    {
      // The block must end before the global area, and an opcode with its 4 address bytes needs 5
      // bytes. The lower limit also keeps length - 4 from wrapping.
      if (length < 5 || length >= GLOBAL_ADDRESS)
        return;
      constexpr uint32_t FILE_SIZE = 0x1000000;
      const bool e9 = filter == VMSF_E8E9;
      for (uint32_t i = 0; i < length - 4;)
      {
        const uint8_t byte = mem[i++];
        if (byte != 0xE8 && !(e9 && byte == 0xE9))
          continue;
        // 32-bit arithmetic that wraps, as the encoder's.
        const uint32_t offset = i + written;
        const uint32_t raw = Load32(mem + i);
        const auto address = static_cast<int32_t>(raw);
        if (address < 0)
        {
          // Example: -0x11 at offset 0x1011 adds up to 0x1000, which is not negative, so the field
          // becomes 0x1000000 - 0x11 = 0xFFFFEF.
          if (static_cast<int32_t>(raw + offset) >= 0)
            Store32(mem + i, raw + FILE_SIZE);
        }
        else if (raw < FILE_SIZE)
        {
          // Turns an absolute target back into a relative one: 0x1511 at offset 0x1011 becomes
          // 0x500.
          Store32(mem + i, raw - offset);
        }
        // The address bytes are passed over, so an E8 among them is not taken for an opcode.
        i += 4;
      }
      return;
    }
    case VMSF_ITANIUM:
    {
      if (length < 22 || length >= GLOBAL_ADDRESS)
        return;
      static constexpr uint8_t MASKS[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
      // Bit 0 is the lowest bit of the first byte, and fields may cross byte borders.
      const auto getBits = [](const uint8_t* data, uint32_t pos, int count) {
        uint32_t value = 0;
        for (int k = 0; k < count; ++k, ++pos)
          value |= static_cast<uint32_t>((data[pos / 8] >> (pos % 8)) & 1) << k;
        return value;
      };
      const auto setBits = [](uint8_t* data, uint32_t pos, int count, uint32_t value) {
        for (int k = 0; k < count; ++k, ++pos)
        {
          const uint8_t bit = static_cast<uint8_t>(1u << (pos % 8));
          data[pos / 8] = static_cast<uint8_t>(((value >> k) & 1) != 0 ? data[pos / 8] | bit
                                                                       : data[pos / 8] & ~bit);
        }
      };
      // Counts 16-byte bundles from the start of the output, so it moves on with pos, even for
      // bundles that are left alone.
      uint32_t counter = written >> 4;
      for (uint32_t pos = 0; pos < length - 21; pos += 16, ++counter)
      {
        uint8_t* bundle = mem + pos;
        const int kind = (bundle[0] & 0x1F) - 16;
        if (kind < 0)
          continue;
        const uint8_t mask = MASKS[kind];
        for (uint32_t slot = 0; slot < 3; ++slot)
        {
          // Bit n of the mask says whether slot n is looked at.
          if (((mask >> slot) & 1) == 0)
            continue;
          // Slots are 41 bits wide and start after a 5-bit field; the 20-bit address begins 13
          // bits into the slot, hence 18, 59 and 100.
          const uint32_t bit = 18 + 41 * slot;
          if (getBits(bundle, bit + 24, 4) != 5)
            continue;
          const uint32_t field = getBits(bundle, bit, 20);
          // The address is counted in bundles, so the bundle's own number comes off, modulo 2^20.
          setBits(bundle, bit, 20, (field - counter) & 0xFFFFF);
        }
      }
      return;
    }
    case VMSF_DELTA:
    {
      const uint32_t channels = m_r[0];
      // Source and result lie one behind the other and both have to fit below the global area.
      if (length >= GLOBAL_ADDRESS / 2)
        return;
      Set32(GLOBAL_ADDRESS + 0x20, length);
      uint32_t source = 0;
      for (uint32_t c = 0; c < channels && c < length; ++c)
      {
        uint8_t previous = 0;
        // The source holds one channel after the other, the result mixes them: with 6 bytes and 2
        // channels, bytes 0 to 2 go to 6, 8 and 10, bytes 3 to 5 to 7, 9 and 11. Each byte is
        // subtracted from the one before in its channel, so 0xFE, 0xFF give 2, 3.
        for (uint32_t i = length + c; i < 2 * length; i += channels)
          mem[i] = previous = static_cast<uint8_t>(previous - mem[source++]);
      }
      return;
    }
    case VMSF_RGB:
    {
      const int64_t width = static_cast<int64_t>(m_r[0]) - 3;
      const uint32_t redPos = m_r[1];
      if (length >= GLOBAL_ADDRESS / 2)
        return;
      Set32(GLOBAL_ADDRESS + 0x20, length);
      uint8_t* out = mem + length;
      uint32_t source = 0;
      for (uint32_t c = 0; c < 3; ++c)
      {
        int previous = 0;
        for (uint32_t i = c; i < length; i += 3)
        {
          int predicted = previous;
          // The pixel above in the result; the one to its left is 3 bytes earlier, hence the test
          // for at least 3.
          const int64_t up = static_cast<int64_t>(i) - width;
          // Only bytes already decoded predict: a width that points
          // elsewhere leaves the row above out.
          if (width > 0 && up >= 3)
          {
            const int upper = out[up];
            const int upperLeft = out[up - 3];
            // The Paeth predictor known from PNG: of left, upper and upper left, the one closest
            // to left + upper - upper left wins. With 10, 20 and 12 the sum is 18, the distances
            // are 8, 2 and 6, and upper is taken.
            predicted = previous + upper - upperLeft;
            const int pa = std::abs(predicted - previous);
            const int pb = std::abs(predicted - upper);
            const int pc = std::abs(predicted - upperLeft);
            if (pa <= pb && pa <= pc)
              predicted = previous;
            else if (pb <= pc)
              predicted = upper;
            else
              predicted = upperLeft;
          }
          previous = (predicted - mem[source++]) & 0xFF;
          out[i] = static_cast<uint8_t>(previous);
        }
      }
      // Red and blue were stored as differences from green. This pass has to wait until all three
      // channels are decoded.
      for (uint32_t i = redPos; length >= 2 && i < length - 2; i += 3)
      {
        const uint8_t green = out[i + 1];
        out[i] = static_cast<uint8_t>(out[i] + green);
        out[i + 2] = static_cast<uint8_t>(out[i + 2] + green);
      }
      return;
    }
    case VMSF_AUDIO:
    {
      const uint32_t channels = m_r[0];
      if (length >= GLOBAL_ADDRESS / 2)
        return;
      Set32(GLOBAL_ADDRESS + 0x20, length);
      uint8_t* out = mem + length;
      uint32_t source = 0;
      for (uint32_t c = 0; c < channels && c < length; ++c)
      {
        uint32_t previousByte = 0;
        int previousDelta = 0;
        int d1 = 0;
        int d2 = 0;
        int d3 = 0;
        int k1 = 0;
        int k2 = 0;
        int k3 = 0;
        uint32_t dif[7] = {};
        uint32_t count = 0;
        for (uint32_t i = c; i < length; i += channels, ++count)
        {
          // The order matters: d3 takes the old d2, d2 the change between the last two deltas, and
          // d1 the last delta.
          d3 = d2;
          d2 = previousDelta - d1;
          d1 = previousDelta;
          // The weights count in eighths: after byte 100 with d1 = 4, k1 = 6 and the other weights
          // 0, (800 + 24) >> 3 predicts 103.
          uint32_t predicted = static_cast<uint32_t>((8 * static_cast<int>(previousByte) + k1 * d1 +
                                                      k2 * d2 + k3 * d3) >>
                                                     3) &
                               0xFF;
          const uint32_t current = mem[source++];
          predicted -= current;
          out[i] = static_cast<uint8_t>(predicted);
          previousDelta = static_cast<int8_t>(static_cast<uint8_t>(predicted - previousByte));
          previousByte = predicted & 0xFF;
          // The stored byte is the prediction error. Scaled by 8 it is on the scale of the
          // weights, where one step of k1 shifts the prediction by d1.
          const int d = static_cast<int8_t>(static_cast<uint8_t>(current)) * 8;
          // Sums up how large the error would have been with the weights as they are (0) or with
          // one weight a step lower (1, 3, 5) or higher (2, 4, 6).
          dif[0] += static_cast<uint32_t>(std::abs(d));
          dif[1] += static_cast<uint32_t>(std::abs(d - d1));
          dif[2] += static_cast<uint32_t>(std::abs(d + d1));
          dif[3] += static_cast<uint32_t>(std::abs(d - d2));
          dif[4] += static_cast<uint32_t>(std::abs(d + d2));
          dif[5] += static_cast<uint32_t>(std::abs(d - d3));
          dif[6] += static_cast<uint32_t>(std::abs(d + d3));
          // The weights are adjusted after the first byte and then every 32 bytes. The first time
          // all sums are equal, because the deltas are still 0, so nothing changes.
          if ((count & 0x1F) != 0)
            continue;
          uint32_t minDif = dif[0];
          int numMin = 0;
          dif[0] = 0;
          for (int j = 1; j < 7; ++j)
          {
            // Strictly less, so a tie keeps the earlier candidate, and with it the present weights
            // where they do as well.
            if (dif[j] < minDif)
            {
              minDif = dif[j];
              numMin = j;
            }
            dif[j] = 0;
          }
          switch (numMin)
          {
            case 1:
              // The comparison counts as 0 or 1, so a weight moves by one step at most and stays
              // between -17 and 16.
              k1 -= k1 >= -16;
              break;
            case 2:
              k1 += k1 < 16;
              break;
            case 3:
              k2 -= k2 >= -16;
              break;
            case 4:
              k2 += k2 < 16;
              break;
            case 5:
              k3 -= k3 >= -16;
              break;
            case 6:
              k3 += k3 < 16;
              break;
            default:
              break;
          }
        }
      }
      return;
    }
    case VMSF_UPCASE:
    {
      if (length >= GLOBAL_ADDRESS / 2)
        return;
      uint32_t source = 0;
      uint32_t dest = length;
      while (source < length)
      {
        uint8_t byte = mem[source++];
        // A 2 marks the next byte as lowered by 32 on output: 2, 'a' gives 'A'. A doubled 2 stands
        // for a single one.
        if (byte == 2 && (byte = mem[source++]) != 2)
          byte = static_cast<uint8_t>(byte - 32);
        mem[dest++] = byte;
      }
      // Escapes make the result shorter than the block, so this filter sets the size word too;
      // delta, RGB and audio set only the position.
      Set32(GLOBAL_ADDRESS + 0x1C, dest - length);
      Set32(GLOBAL_ADDRESS + 0x20, length);
      return;
    }
    default:
      return;
  }
}

} // namespace RarPort
