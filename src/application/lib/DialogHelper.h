#pragma once

#include "core/Variant.h"

#include <cstdint>

namespace MIVO
{
namespace MESSAGING
{
namespace HELPERS
{

enum class DialogResponse
{
  CANCELLED = 0,
  YES = 1,
  NO = 2,
};

// The payload of AppMsgYesNoDialog, owned by the sender, which waits until
// the dialog has closed. A string is shown as it is, an integer is a
// localized string id, and an empty variant keeps the dialog's default.
struct DialogYesNoMessage
{
  CVariant heading;
  CVariant text;
  CVariant lines[3];
  CVariant yesLabel;
  CVariant noLabel;
  // 0: the dialog does not close by itself.
  uint32_t autoclose = 0;
};

DialogResponse ShowYesNoDialogText(CVariant heading, CVariant text, CVariant noLabel = CVariant(),
                                   CVariant yesLabel = CVariant(), uint32_t autoCloseTimeout = 0);

DialogResponse ShowYesNoDialogLines(CVariant heading, CVariant line0, CVariant line1 = CVariant(),
                                    CVariant line2 = CVariant(), CVariant noLabel = CVariant(),
                                    CVariant yesLabel = CVariant(), uint32_t autoCloseTimeout = 0);

} // namespace HELPERS
} // namespace MESSAGING
} // namespace MIVO
