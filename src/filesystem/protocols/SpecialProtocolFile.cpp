/*
 * Supplies COverrideFile with the real path behind a special one, worked out from the roots that
 * CSpecialPaths holds.
 */
#include "filesystem/protocols/SpecialProtocolFile.h"

#include "filesystem/protocols/SpecialProtocol.h"

namespace XFILE
{

CSpecialProtocolFile::CSpecialProtocolFile() : COverrideFile(true) {}

CSpecialProtocolFile::~CSpecialProtocolFile() = default;

std::string CSpecialProtocolFile::TranslatePath(const CURL& url)
{
  return CSpecialPaths::TranslatePathCore(url);
}

} // namespace XFILE
