# The window and modal dialog on top, from another script.
import json, sys, vringui

json.dump([vringui.getCurrentWindowId(), vringui.getCurrentWindowDialogId()],
          open(sys.argv[1] + '/current-%s.json' % sys.argv[2], 'w'))
