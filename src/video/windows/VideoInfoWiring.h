#pragma once

// The library windows open the information dialog through their services.
void WireVideoInfo();
