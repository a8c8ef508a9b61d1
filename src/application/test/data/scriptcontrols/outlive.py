# Controls kept after their window went: they act on nothing.
import json, os, sys, time, vrin, vringui

work = sys.argv[1]


def error(call):
    try:
        return [None, call()]
    except Exception as e:
        return [type(e).__name__, str(e)]


w = vringui.Window()
label = vringui.ControlLabel(10, 10, 200, 30, 'kept')
box = vringui.ControlTextBox(10, 60, 200, 100)
edit = vringui.ControlEdit(10, 200, 200, 40, 'e')
progress = vringui.ControlProgress(10, 300, 200, 20)
w.addControls([label, box, edit, progress])
box.setText('text')
w.show()
time.sleep(0.5)
w.close()
del w
time.sleep(0.5)
out = [error(lambda: label.setLabel('after')), error(lambda: label.setPosition(5, 6)),
       error(label.getLabel), error(box.getText), error(lambda: box.scroll(2)),
       error(edit.getText), error(lambda: progress.setPercent(10)), error(progress.getPercent),
       error(label.getId), error(lambda: label.setVisible(False))]
fresh = vringui.Window()
fresh.addControl(label)
out.append(label.getId())
del fresh


def wait_for_window(id):
    for _ in range(200):
        if vringui.getCurrentWindowId() == id:
            return
        time.sleep(0.05)


# A program window that loads again each time it opens builds new controls
# and deletes the old ones.
vrin.executebuiltin('ActivateWindow(skinsettings)')
wait_for_window(10035)
time.sleep(0.5)
skin = vringui.Window(10035)
background = skin.getControl(90)
vrin.executebuiltin('ActivateWindow(home)')
wait_for_window(10000)
time.sleep(0.5)
vrin.executebuiltin('ActivateWindow(skinsettings)')
wait_for_window(10035)
time.sleep(0.5)
out.append([type(background).__name__,
            error(lambda: background.setVisible(False)),
            error(lambda: background.setPosition(1, 2)),
            error(lambda: background.setAnimations([])),
            error(lambda: background.setImage('x.png')),
            error(lambda: background.setColorDiffuse('FF00FF00'))])
vrin.executebuiltin('ActivateWindow(home)')
wait_for_window(10000)
with open(os.path.join(work, 'outlive.json.tmp'), 'w') as f:
    json.dump(out, f)
os.rename(os.path.join(work, 'outlive.json.tmp'), os.path.join(work, 'outlive.json'))
