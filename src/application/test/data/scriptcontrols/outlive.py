# Controls kept after their window went: they act on nothing.
import json, os, sys, time, vringui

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
with open(os.path.join(work, 'outlive.json.tmp'), 'w') as f:
    json.dump(out, f)
os.rename(os.path.join(work, 'outlive.json.tmp'), os.path.join(work, 'outlive.json'))
