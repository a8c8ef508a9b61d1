/*
 * Asks a yes/no question from any thread and returns the user's choice as a value. Both public
 * helpers move their arguments into a DialogYesNoMessage on their own stack, and Show sends its
 * address and maps the answer.
 */
#include "application/lib/DialogHelper.h"

#include "application/lib/ApplicationMessenger.h"

#include <utility>

namespace MIVO
{
namespace MESSAGING
{
namespace HELPERS
{

namespace
{

DialogResponse Show(DialogYesNoMessage& options)
{
  // A pointer to the caller's stack record will do, because the send returns only when nobody will
  // use the payload any more.
  const int answer = CAppMessenger::Get().SendMsg(AppMsgYesNoDialog, -1, -1,
                                                  static_cast<void*>(&options));
  switch (answer)
  {
    // The answer cannot be cast: 0 means NO, whose enum value is 2.
    case 0:
      return DialogResponse::NO;
    case 1:
      return DialogResponse::YES;
    // Covers -1, as when the application is stopping, and unlisted numbers such as 5.
    default:
      return DialogResponse::CANCELLED;
  }
}

} // namespace

DialogResponse ShowYesNoDialogText(CVariant heading, CVariant text, CVariant noLabel,
                                   CVariant yesLabel, uint32_t autoCloseTimeout)
{
  DialogYesNoMessage options;
  options.heading = std::move(heading);
  options.text = std::move(text);
  options.noLabel = std::move(noLabel);
  options.yesLabel = std::move(yesLabel);
  options.autoclose = autoCloseTimeout;
  return Show(options);
}

DialogResponse ShowYesNoDialogLines(CVariant heading, CVariant line0, CVariant line1,
                                    CVariant line2, CVariant noLabel, CVariant yesLabel,
                                    uint32_t autoCloseTimeout)
{
  DialogYesNoMessage options;
  options.heading = std::move(heading);
  options.lines[0] = std::move(line0);
  options.lines[1] = std::move(line1);
  options.lines[2] = std::move(line2);
  options.noLabel = std::move(noLabel);
  options.yesLabel = std::move(yesLabel);
  options.autoclose = autoCloseTimeout;
  return Show(options);
}

} // namespace HELPERS
} // namespace MESSAGING
} // namespace MIVO
