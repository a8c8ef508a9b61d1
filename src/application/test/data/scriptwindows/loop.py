# Shows and closes windows (or dialogs) for ten seconds.
import json, sys, time, vringui

work, kind = sys.argv[1], sys.argv[2]
made = vringui.WindowDialog if kind == 'dialog' else vringui.Window
rounds = 0
errors = []
end = time.time() + 10
while time.time() < end:
    try:
        w = made()
        w.show()
        w.close()
        del w
        rounds += 1
    except Exception as e:
        errors.append(str(e))
json.dump({'rounds': rounds, 'errors': errors[:5]}, open(work + '/loop-%s.json' % kind, 'w'))
