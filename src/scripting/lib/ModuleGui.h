#pragma once

// The plain functions of the "vringui" module: which window and which modal
// dialog are on top. 9999 for none.
namespace VRINAddon::vringui
{

int getCurrentWindowId();
// Closing dialogs included.
int getCurrentWindowDialogId();

} // namespace VRINAddon::vringui
