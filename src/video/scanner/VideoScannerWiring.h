#pragma once

// Gives the scanner the video art loader and the texture cache.
void WireVideoScanner();
