#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CEvent;

namespace MIVO
{
namespace MESSAGING
{

// A request for the main thread. Copies share the completion event and the
// result; a waiting sender keeps its own references to both.
struct AppMessage
{
  explicit AppMessage(uint32_t message) : dwMessage(message) {}
  AppMessage(uint32_t message, int p1, int p2, void* payload)
      : dwMessage(message), param1(p1), param2(p2), lpVoid(payload)
  {}
  AppMessage(uint32_t message, int p1, int p2, void* payload, std::string str)
      : dwMessage(message), param1(p1), param2(p2), lpVoid(payload), strParam(std::move(str))
  {}
  AppMessage(uint32_t message, int p1, int p2, void* payload, std::string str,
             std::vector<std::string> list)
      : dwMessage(message), param1(p1), param2(p2), lpVoid(payload), strParam(std::move(str)),
        params(std::move(list))
  {}

  AppMessage(const AppMessage&) = default;
  AppMessage(AppMessage&&) = default;
  AppMessage& operator=(const AppMessage&) = default;
  AppMessage& operator=(AppMessage&&) = default;

  // Writes an answer for a sender that waits; ignored when nobody does.
  void SetResult(int value) const
  {
    if (result)
      *result = value;
  }

  uint32_t dwMessage;
  int param1 = -1;
  int param2 = -1;
  // Who owns it depends on the message id.
  void* lpVoid = nullptr;
  std::string strParam;
  std::vector<std::string> params;
  std::shared_ptr<CEvent> waitEvent;
  std::shared_ptr<int> result;
  // AppMsgCallback's work when the message owns it (its sender may be gone
  // before it ends); the payload then stays empty.
  std::function<void()> work;
  // Set, and the waiting sender released, when the main thread, still
  // carrying this message out, runs its queues again: the message waits in
  // a modal loop (a dialog it opened waits for the user).
  std::shared_ptr<std::atomic<bool>> releasedWhenModal;
};

// The payload of AppMsgCallback: the main thread calls callback(userptr).
struct AppMessageCallback
{
  void (*callback)(void* userptr) = nullptr;
  void* userptr = nullptr;
};

} // namespace MESSAGING
} // namespace MIVO
