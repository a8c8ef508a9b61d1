#pragma once

// The library windows open the information dialog through their services;
// a new video source goes on to its content settings.
void WireVideoInfo();
