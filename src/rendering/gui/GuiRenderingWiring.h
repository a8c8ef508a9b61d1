#pragma once

// The icons the folder listings ask the skin's textures for.
void WireGuiRendering();
