#include "core/Context.h"

#include "core/Exception.h"
#include "core/LogImplementation.h"

namespace VRIN
{

namespace
{
// Stateless and never freed: a thread that read the pointer just before
// the context went may still call it.
VrinUtils::LogImplementation* Logger()
{
  static auto* const logger = new VrinUtils::LogImplementation;
  return logger;
}
} // namespace

Context::Context()
{
  VrinCommons::Exception::logger = Logger();
  VrinThreads::threadLogger = Logger();
}

Context::~Context()
{
  // The classes log only while a context lives.
  VrinThreads::threadLogger = nullptr;
  VrinCommons::Exception::logger = nullptr;
}

} // namespace VRIN
