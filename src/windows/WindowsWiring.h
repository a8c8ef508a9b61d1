#pragma once

// Fills the slots the view states and the view-state settings answer.
void WireWindows();
