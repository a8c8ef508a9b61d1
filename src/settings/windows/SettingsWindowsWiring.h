#pragma once

// Fills the slots the lock and profile settings dialogs answer.
void WireSettingsWindows();
