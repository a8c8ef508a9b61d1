# Every kind of control a script makes, drawn in a window of its own; the
# test looks at the screen between the steps and says when to go on.
import json, os, sys, time, vringui

work = sys.argv[1]


def mark(name, value=None):
    with open(os.path.join(work, name + '.tmp'), 'w') as f:
        json.dump(value, f)
    os.rename(os.path.join(work, name + '.tmp'), os.path.join(work, name))


def wait_for(name):
    while not os.path.exists(os.path.join(work, name)):
        time.sleep(0.05)


def picture(name):
    return os.path.join(work, name)


w = vringui.Window()
w.setCoordinateResolution(5)
image = vringui.ControlImage(608, 328, 64, 64, picture('red.png'))
bar = vringui.ControlProgress(100, 600, 400, 20, picture('grey.png'), '', picture('lime.png'), '', '')
label = vringui.ControlLabel(100, 40, 400, 40, 'Hello')
box = vringui.ControlTextBox(800, 40, 400, 200)
fade = vringui.ControlFadeLabel(100, 120, 400, 40)
slider = vringui.ControlSlider(100, 660, 400, 20)
edit = vringui.ControlEdit(800, 600, 400, 40, 'Edit')
group = vringui.ControlGroup(10, 10, 300, 200)
w.addControls([image, bar, label, box, fade, slider, edit, group])
bar.setPercent(50)
box.setText('\n'.join('Line %d' % i for i in range(50)))
for text in ('one', 'two', 'three'):
    fade.addLabel(text)
w.show()
time.sleep(0.5)
mark('shown', {'percent': bar.getPercent(), 'lines': box.getText().count('\n') + 1,
               'ids': [c.getId() for c in (image, bar, label, box, fade, slider, edit, group)]})
wait_for('go1')
image.setVisible(False)
box.scroll(10)
fade.reset()
mark('hidden')
wait_for('go2')
w.setCoordinateResolution(0)
image.setVisible(True)
mark('moved')
wait_for('go3')
w.close()
del w
mark('closed')
