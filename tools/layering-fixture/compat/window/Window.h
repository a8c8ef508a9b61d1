/*
 * Declares the call that starts SDL video while keeping SDL's own header away from includers.
 */
#pragma once

void OpenWindow();
