#pragma once

// Fills the slots that the application's objects answer: the current skin
// and the application object. Fills only; safe to call again.
void WireApplication();
