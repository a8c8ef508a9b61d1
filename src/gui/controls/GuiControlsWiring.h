#pragma once

// The list items' layouts, and the news ticker's feeds.
void WireGuiControls();
