# A dialog whose first onAction takes two seconds: the keys typed meanwhile
# wait for the script, none is lost.
import json, sys, time, vringui

work = sys.argv[1]
seen = []


class Slow(vringui.WindowDialog):
    def onAction(self, action):
        if action.getId() == 122:
            return
        seen.append([action.getId(), time.time()])
        if len(seen) == 1:
            time.sleep(2)
        vringui.WindowDialog.onAction(self, action)


d = Slow()
d.doModal()
json.dump(seen, open(work + '/slow.json', 'w'))
