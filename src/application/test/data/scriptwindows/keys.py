# A window of the script's own taking the keys: each action's values and
# the thread that saw it; "x" closes it, Return once raises in the override.
import json, sys, threading, vringui

work = sys.argv[1]
seen = []
raised = []


class Probe(vringui.Window):
    def onAction(self, action):
        seen.append([action.getId(), action.getButtonCode(), action.getAmount1(),
                     action.getAmount2(), threading.get_ident()])
        if action.getId() == 7 and not raised:
            raised.append(True)
            raise ValueError('override failed on purpose')
        if action.getButtonCode() & 0xFF == ord('X'):
            self.close()


w = Probe()
w.doModal()
after = vringui.getCurrentWindowId()
del w
json.dump({'seen': seen, 'thread': threading.get_ident(), 'after': after},
          open(work + '/keys.json', 'w'))
