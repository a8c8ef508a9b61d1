// Arbitrary bytes loaded through CArchive as a mix of types: each value is
// preceded by a selector byte that picks its type. Loaded variants must store
// to the same bytes after one more load.

#include "core/Archive.h"
#include "core/DateTime.h"
#include "core/Speed.h"
#include "core/Temperature.h"
#include "core/Variant.h"
#include "testsupport/MemoryArchiveFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Serves the fuzzer's bytes straight from its buffer without a copy, so it must not outlive the
// one LLVMFuzzerTestOneInput call that creates it.
class CInputFile : public IArchiveFile
{
public:
  CInputFile(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  // Since m_pos never passes m_size, the subtraction cannot wrap. With 2500 bytes and large
  // requests the results are 1000, 1000, 500 and then 0 for the end.
  ssize_t Read(void* buffer, size_t size) override
  {
    // Odd chunk sizes exercise the refill path.
    const size_t count = std::min({size, m_size - m_pos, size_t{1000}});
    std::memcpy(buffer, m_data + m_pos, count);
    m_pos += count;
    return static_cast<ssize_t>(count);
  }
  ssize_t Write(const void*, size_t) override { return -1; }

private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

std::string Store(const CVariant& variant)
{
  testsupport::CMemoryArchiveFile file;
  {
    // The inner scope destroys the archive, which writes out what it still buffers, before the
    // bytes are returned.
    CArchive ar(&file, CArchive::store);
    ar << variant;
  }
  return file.data;
}

// Starts from the loaded variant and not from the input, because damaged or unusual input, such as
// a repeated key, may store differently. Comparing bytes also works for nulls, which never compare
// equal as variants.
void CheckVariantRoundTrip(const CVariant& loaded)
{
  const std::string first = Store(loaded);
  testsupport::CMemoryArchiveFile file(first);
  CVariant again;
  {
    CArchive ar(&file, CArchive::load);
    ar >> again;
    if (ar.HasFailed())
      abort();
  }
  if (Store(again) != first)
    abort();
}

template<typename T>
T Load(CArchive& ar)
{
  T value{};
  ar >> value;
  return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  CInputFile file(data, size);
  CArchive ar(&file, CArchive::load);
  // The cap bounds the time spent on one input; usually the input runs out first and HasFailed
  // ends the loop.
  for (int values = 0; values < 10000 && !ar.HasFailed(); ++values)
  {
    char selector = 0;
    ar >> selector;
    if (ar.HasFailed())
      break;
    // Without the cast a signed char of 0xFB would be -5, and -5 % 16 matches no case; as 251 it
    // gives 11.
    switch (static_cast<unsigned char>(selector) % 16)
    {
      case 0:
        Load<bool>(ar);
        break;
      case 1:
        Load<char>(ar);
        break;
      case 2:
        Load<int>(ar);
        break;
      case 3:
        Load<unsigned int>(ar);
        break;
      case 4:
        Load<float>(ar);
        break;
      case 5:
        Load<int64_t>(ar);
        break;
      case 6:
        Load<uint64_t>(ar);
        break;
      case 7:
        Load<double>(ar);
        break;
      case 8:
        Load<std::string>(ar);
        break;
      case 9:
        Load<std::wstring>(ar);
        break;
      case 10:
        Load<std::vector<std::string>>(ar);
        break;
      case 11:
      {
        CVariant v;
        ar >> v;
        if (!ar.HasFailed())
          CheckVariantRoundTrip(v);
        break;
      }
      case 12:
        Load<SystemTime>(ar);
        break;
      case 13:
      {
        CDateTime v;
        ar >> v;
        // A date must not claim to be valid when its record could not be read in full.
        if (v.IsValid() && ar.HasFailed())
          abort();
        (void)v.GetAsDBDateTime();
        break;
      }
      case 14:
        Load<CSpeed>(ar).To(CSpeed::UnitBeaufort);
        break;
      default:
        Load<CTemperature>(ar).ToString(CTemperature::UnitCelsius);
        break;
    }
  }
  return 0;
}
