# Sits in doModal with nothing queued until the program ends.
import sys, vringui

open(sys.argv[1] + '/modal.ready', 'w').write('1')
vringui.Window().doModal()
