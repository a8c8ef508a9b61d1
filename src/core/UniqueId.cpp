#include "core/UniqueId.h"

#include <iomanip>

#include <uuid/uuid.h>

UniqueIdBytes NewUniqueIdBytes()
{
  uuid_t raw{};
  uuid_generate_random(raw);
  UniqueIdBytes bytes{};
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = raw[i];
  return bytes;
}

std::ostream& WriteUniqueId(std::ostream& out, const UniqueIdBytes& bytes)
{
  out << std::hex << std::nouppercase << std::setfill('0');
  for (size_t i = 0; i < bytes.size(); ++i)
  {
    // An int, or a byte would be written as a character.
    out << std::setw(2) << static_cast<unsigned>(bytes[i]);
    if (i == 3 || i == 5 || i == 7 || i == 9)
      out << '-';
  }
  return out;
}
