/*
 * Declares the call that installs the video thumbnail hooks.
 */
#pragma once

void WireVideoThumbs();
