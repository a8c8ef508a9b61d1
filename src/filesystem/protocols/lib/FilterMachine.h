#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace RarPort
{

// Reads bits most significant first from a byte buffer; reads past its end
// see zeros.
class BitInput
{
public:
  BitInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  uint32_t PeekBits16() const
  {
    uint32_t bits = 0;
    for (size_t i = 0; i < 3; ++i)
      bits = (bits << 8) | (m_pos + i < m_size ? m_data[m_pos + i] : 0u);
    return (bits >> (8 - m_bit)) & 0xFFFF;
  }
  void SkipBits(int bits)
  {
    bits += m_bit;
    m_pos += static_cast<size_t>(bits >> 3);
    m_bit = bits & 7;
  }
  uint32_t GetBits(int bits)
  {
    const uint32_t value = PeekBits16() >> (16 - bits);
    SkipBits(bits);
    return value;
  }
  // The filter machine's variable-length number.
  uint32_t ReadNumber();
  size_t BytePos() const { return m_pos; }
  bool AtEnd() const { return m_pos >= m_size; }

private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
  int m_bit = 0;
};

enum FilterOpcode : uint8_t
{
  VM_MOV,
  VM_CMP,
  VM_ADD,
  VM_SUB,
  VM_JZ,
  VM_JNZ,
  VM_INC,
  VM_DEC,
  VM_JMP,
  VM_XOR,
  VM_AND,
  VM_OR,
  VM_TEST,
  VM_JS,
  VM_JNS,
  VM_JB,
  VM_JBE,
  VM_JA,
  VM_JAE,
  VM_PUSH,
  VM_POP,
  VM_CALL,
  VM_RET,
  VM_NOT,
  VM_SHL,
  VM_SHR,
  VM_SAR,
  VM_NEG,
  VM_PUSHA,
  VM_POPA,
  VM_PUSHF,
  VM_POPF,
  VM_MOVZX,
  VM_MOVSX,
  VM_XCHG,
  VM_MUL,
  VM_DIV,
  VM_ADC,
  VM_SBB,
  VM_PRINT,
  VM_MOVB,
  VM_MOVD,
  VM_CMPB,
  VM_CMPD,
  VM_ADDB,
  VM_ADDD,
  VM_SUBB,
  VM_SUBD,
  VM_INCB,
  VM_INCD,
  VM_DECB,
  VM_DECD,
  VM_NEGB,
  VM_NEGD,
  VM_STANDARD,
};

enum StandardFilter : uint8_t
{
  VMSF_NONE,
  VMSF_E8,
  VMSF_E8E9,
  VMSF_ITANIUM,
  VMSF_RGB,
  VMSF_AUDIO,
  VMSF_DELTA,
  VMSF_UPCASE,
};

struct FilterOperand
{
  enum Kind : uint8_t
  {
    NONE,
    REGISTER,
    IMMEDIATE,
    MEMORY, // [register + displacement], or [displacement] without a register
  };
  Kind kind = NONE;
  int8_t reg = -1;
  uint32_t value = 0; // the immediate, or the displacement
};

struct FilterCommand
{
  uint8_t opcode = VM_RET;
  bool byteMode = false;
  FilterOperand op1;
  FilterOperand op2;
};

// A prepared program: its commands and static data.
struct FilterProgram
{
  std::vector<FilterCommand> commands;
  std::vector<uint8_t> staticData;
};

// The machine that runs filter programs over a block of the window.
class FilterMachine
{
public:
  static constexpr uint32_t MEMORY_SIZE = 0x40000;
  static constexpr uint32_t MEMORY_MASK = MEMORY_SIZE - 1;
  static constexpr uint32_t GLOBAL_ADDRESS = 0x3C000;
  static constexpr uint32_t GLOBAL_SIZE = 0x2000;
  static constexpr uint32_t FIXED_GLOBAL_SIZE = 0x40;
  static constexpr uint32_t STEP_BUDGET = 25000000;

  FilterMachine();
  ~FilterMachine();
  FilterMachine(const FilterMachine&) = delete;
  FilterMachine& operator=(const FilterMachine&) = delete;

  // Allocates the memory; false when it cannot.
  bool Init();
  bool HasMemory() const { return m_memory != nullptr; }
  uint8_t* Memory() { return m_memory.get(); }

  static void Prepare(const uint8_t* code, size_t size, FilterProgram& program);
  // Runs the commands with the seven initial registers, the global data and
  // the static data; a program that fails has its first command made RET.
  // The output is a stretch of the memory.
  bool Execute(std::vector<FilterCommand>& commands, const uint32_t* initRegisters,
               const std::vector<uint8_t>& globalData, const std::vector<uint8_t>& staticData);
  const uint8_t* Output() const { return m_memory.get() + m_outputPos; }
  uint32_t OutputSize() const { return m_outputSize; }

  uint32_t Get32(uint32_t address) const;
  void Set32(uint32_t address, uint32_t value);

private:
  bool Interpret(const std::vector<FilterCommand>& commands);
  void RunStandard(int filter);
  uint32_t Read(const FilterOperand& op, bool byteMode);
  void Write(const FilterOperand& op, bool byteMode, uint32_t value);

  std::unique_ptr<uint8_t[]> m_memory;
  uint32_t m_r[8] = {};
  uint32_t m_flags = 0;
  uint32_t m_outputPos = 0;
  uint32_t m_outputSize = 0;
};

} // namespace RarPort
