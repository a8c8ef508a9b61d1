#pragma once

namespace MIVO
{
namespace MESSAGING
{

struct AppMessage;

// A receiver of application messages: it serves every id whose high 16 bits
// equal its mask, always on the main thread.
class IMessageTarget
{
public:
  virtual ~IMessageTarget() = default;
  virtual int GetMessageMask() = 0;
  virtual void OnApplicationMessage(AppMessage* pMsg) = 0;
};

} // namespace MESSAGING
} // namespace MIVO
