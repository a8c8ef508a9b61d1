# Edit fields: one takes the typed text, two show "abc", one of them masked.
import json, os, sys, time, vringui

work = sys.argv[1]


def mark(name, value=None):
    with open(os.path.join(work, name + '.tmp'), 'w') as f:
        json.dump(value, f)
    os.rename(os.path.join(work, name + '.tmp'), os.path.join(work, name))


def wait_for(name):
    while not os.path.exists(os.path.join(work, name)):
        time.sleep(0.05)


w = vringui.Window()
typed = vringui.ControlEdit(100, 100, 800, 60, 'Name')
plain = vringui.ControlEdit(100, 300, 800, 60, 'Field')
masked = vringui.ControlEdit(100, 500, 800, 60, 'Field', isPassword=True)
w.addControls([typed, plain, masked])
plain.setText('abc')
masked.setText('abc')
w.show()
time.sleep(0.3)
w.setFocus(typed)
focused = 0
for _ in range(100):
    try:
        focused = w.getFocusId()
    except RuntimeError:
        focused = 0
    if focused == typed.getId():
        break
    time.sleep(0.05)
mark('ready', focused == typed.getId())
wait_for('typed')
out = {'typed': typed.getText()}
typed.setText('abc')
time.sleep(0.3)
out['set'] = typed.getText()
out['plain'] = plain.getText()
out['masked'] = masked.getText()
mark('edit.json', out)
wait_for('done')
w.close()
