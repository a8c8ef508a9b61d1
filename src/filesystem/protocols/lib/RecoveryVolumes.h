#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace RarPort
{

class File;
struct RarCommandLine;

// Reed-Solomon over GF(2^8) (polynomial 0x11D, first root alpha), decoding
// erasures: the codeword's bytes at the erased positions are recomputed.
class ReedSolomon
{
public:
  void Init(int parityCount);
  // Corrects the codeword in place; false when more positions were found
  // than there are parity symbols.
  bool Decode(uint8_t* codeword, int length, const int* erasures, int count);

private:
  int m_parity = 0;
  std::vector<uint8_t> m_generator;
  // The erasure locator and its roots, from the first codeword that needs
  // them: they depend on the erasure positions only.
  bool m_locatorReady = false;
  std::vector<uint8_t> m_locator;
  std::vector<int> m_rootPositions;
};

// Rebuilds missing or damaged data volumes of a set from its ".rev" files.
// A damaged volume is kept under its name with ".bad" appended; a rebuilt
// one is written beside its place and renamed into it only when it is
// whole and reads as a volume.
class RecoveryVolumes
{
public:
  static constexpr int SLOTS = 256;
  static constexpr int CHUNK = 2048;

  RecoveryVolumes();
  ~RecoveryVolumes();
  RecoveryVolumes(const RecoveryVolumes&) = delete;
  RecoveryVolumes& operator=(const RecoveryVolumes&) = delete;

  // archiveName: a volume of the set or one of its ".rev" files. true when
  // volumes were rebuilt.
  bool Restore(RarCommandLine& options, const std::string& archiveName,
               const std::wstring& archiveNameW);

private:
  std::unique_ptr<File> m_slots[SLOTS];
  std::vector<uint8_t> m_buffer;
};

} // namespace RarPort
