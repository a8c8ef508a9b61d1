#pragma once

// The list items' layouts.
void WireGuiControls();
