# A dialog shown over a window that waits in doModal: the dialog's
# callbacks run inside that wait, each as soon as it is queued.
import json, sys, time, vringui

work = sys.argv[1]
seen = []
w = vringui.Window()


class Over(vringui.WindowDialog):
    def onAction(self, action):
        if action.getId() == 122:
            return
        seen.append([action.getId(), time.time()])
        if action.getId() == 10:
            self.close()
            w.close()


w.show()
d = Over()
d.show()
open(work + '/nested.ready', 'w').write('1')
w.doModal()
del d
json.dump(seen, open(work + '/nested.json', 'w'))
