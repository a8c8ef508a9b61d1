#pragma once

// Fills the dialogs' network address slot with the network setup dialog.
void WireNetworkDialogs();
