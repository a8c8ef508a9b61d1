/*
 * Declares the call that gives the subtitle services their teletext palette.
 */
#pragma once

void WireTeletext();
