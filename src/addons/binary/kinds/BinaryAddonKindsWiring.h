/*
 * Declares the call that connects the binary add-on kinds to their users.
 */
#pragma once

void WireBinaryAddonKinds();
