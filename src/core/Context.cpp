#include "core/Context.h"

#include "core/Exception.h"
#include "core/LogImplementation.h"

namespace VRIN
{

struct Context::LoggerCell
{
  std::unique_ptr<VrinUtils::LogImplementation> logger =
      std::make_unique<VrinUtils::LogImplementation>();
};

Context::Context() : m_cell(std::make_unique<LoggerCell>())
{
  VrinCommons::Exception::logger = m_cell->logger.get();
  VrinThreads::threadLogger = m_cell->logger.get();
}

Context::~Context()
{
  // Unhook before the logger goes, so no caller sees a dangling pointer.
  VrinThreads::threadLogger = nullptr;
  VrinCommons::Exception::logger = nullptr;
}

} // namespace VRIN
