#pragma once

// Fills the slots that the concrete controls answer: the list items'
// layouts and the info manager's container infos. Fills only; safe to call
// again.
void WireGuiControls();
