# The window and modal dialog on top, from another script, and whether a
# script window is still registered under the first id of the range.
import json, sys, vringui

try:
    vringui.Window(13000)
    registered = True
except RuntimeError:
    registered = False
json.dump([vringui.getCurrentWindowId(), vringui.getCurrentWindowDialogId(), registered],
          open(sys.argv[1] + '/current-%s.json' % sys.argv[2], 'w'))
