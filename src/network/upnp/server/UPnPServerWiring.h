/*
 * Declares the call that registers the media server's factory.
 */
#pragma once

void WireUPnPServer();
