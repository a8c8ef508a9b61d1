#pragma once

class CGUIWindowManager;

// The built-in windows and dialogs, each bound to its window id and skin
// file. Only the rows whose classes exist are made; the owners of the other
// screens add theirs here as they arrive. Main thread, under the GUI lock.
namespace BuiltinWindows
{
void Create(CGUIWindowManager& manager);
// Deletes them by id; ids without a window are skipped.
void Destroy(CGUIWindowManager& manager);
} // namespace BuiltinWindows
