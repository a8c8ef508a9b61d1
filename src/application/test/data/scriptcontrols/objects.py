# What needs no key and no look at the screen: ids, membership, wrappers of
# skin controls, window properties and the control objects' own cases.
import json, os, sys, time, vrin, vringui

work = sys.argv[1]
out = {}


def error(call):
    try:
        call()
        return None
    except Exception as e:
        return [type(e).__name__, str(e)]


def label(text='x'):
    return vringui.ControlLabel(10, 10, 200, 30, text)


# Ids and membership.
fresh = vringui.Window()
three = [label(), label(), label()]
for control in three:
    fresh.addControl(control)
out['ids'] = [c.getId() for c in three]

w = vringui.Window()
a, b = label(), label()
w.addControls((a, b))
w.removeControl(a)
out['removed'] = a.getId()
# The same window through a second object: its count starts again, 3001 is
# free now and 3002 is taken.
again = vringui.Window(13001)
c, d = label(), label()
again.addControl(c)
again.addControl(d)
out['skipsTaken'] = [c.getId(), d.getId()]
w.addControl(a)
out['readded'] = a.getId()
out['alreadyUsed'] = error(lambda: w.addControl(a))
out['notAList'] = error(lambda: w.addControls(b))
out['noneControl'] = [error(lambda: w.addControl(None)), error(lambda: w.removeControl(None)),
                      error(lambda: w.setFocus(None))]
out['notInWindow'] = error(lambda: w.removeControl(label()))
first = w.getControl(b.getId())
first.setWidth(77)
out['sameWrapper'] = [w.getControl(b.getId()).getWidth(), type(first).__name__]
out['missing'] = error(lambda: w.getControl(4242))
w.removeControls([a, b])
out['removedAll'] = [a.getId(), b.getId()]

# Controls of a program window come as wrappers of their own types.
home = vringui.Window(10000)
out['skin'] = [type(home.getControl(i)).__name__ for i in (93, 94, 100)]
title = home.getControl(93)
out['skinFields'] = [title.getId(), title.getX() >= 0, title.getWidth()]

# Window properties, read by skins as info labels.
home.setProperty('Probe', u'\u00e9')
time.sleep(0.2)
out['property'] = [vrin.getInfoLabel('Window(Home).Property(probe)'), home.getProperty('PROBE'),
                   home.getProperty('neverSet')]
home.setProperty('other', 'x')
home.clearProperty('probe')
out['cleared'] = [home.getProperty('probe'), home.getProperty('other')]
home.clearProperty('')
home.clearProperties()
out['clearedAll'] = home.getProperty('other')
out['resolution'] = [error(lambda: w.setCoordinateResolution(14)),
                     error(lambda: w.setCoordinateResolution(15)),
                     error(lambda: w.setCoordinateResolution(-1))]
out['screen'] = [w.getWidth(), w.getHeight(), w.getResolution()]

# The control objects' own cases.
cases = {}
cases['position'] = vringui.ControlLabel(100, 200, 50, 20, 'p').getPosition()
moved = label()
moved.setPosition(30, 40)
moved.setWidth(300)
cases['beforeAdding'] = [moved.getX(), moved.getY(), moved.getWidth(), moved.getLabel()]
w.addControl(moved)
moved.setLabel('set')
cases['afterAdding'] = [moved.getX(), moved.getY(), moved.getWidth(), moved.getLabel()]
spare = label()
cases['navigationFirst'] = [error(lambda: spare.setNavigation(moved, moved, moved, moved)),
                            error(lambda: spare.controlUp(moved))]
cases['navigationKeywords'] = [error(lambda: moved.controlDown(control=moved)),
                               error(lambda: moved.controlUp(up=moved)),
                               error(lambda: moved.controlDown(up=moved))[0],
                               error(lambda: moved.setNavigation(moved, moved, moved))[0]]
cases['animations'] = [error(lambda: moved.setAnimations([('WindowOpen', 'effect=fade  time=200')])),
                       error(lambda: moved.setAnimations([('WindowOpen', 'effect=fade', 'x')])),
                       error(lambda: moved.setAnimations([('WindowOpen',)])),
                       error(lambda: moved.setAnimations('effect=fade')),
                       error(lambda: moved.setAnimations([]))]
cases['unaddedAnimations'] = error(lambda: spare.setAnimations([('a', 'b', 'c')]))
progress = vringui.ControlProgress(10, 10, 200, 20)
slider = vringui.ControlSlider(10, 10, 200, 20)
cases['percentBefore'] = [progress.getPercent(), slider.getPercent()]
slider.setPercent(30)
w.addControls([progress, slider])
seen = []
for pct in (150, -5, 42.5):
    progress.setPercent(pct)
    slider.setPercent(pct)
    seen.append([progress.getPercent(), slider.getPercent()])
cases['percent'] = seen
fade = vringui.ControlFadeLabel(10, 10, 200, 20)
box = vringui.ControlTextBox(10, 10, 200, 100)
cases['beforeAddingText'] = [error(lambda: fade.setScrolling(True)), error(lambda: box.scroll(3)),
                             error(lambda: box.autoScroll(1, 2, 3)), box.getText()]
w.addControls([fade, box])
# A text box lays its text out as its window draws it.
w.show()
for text in ('one', 'two', 'three'):
    fade.addLabel(text)
fade.reset()
box.setText('first\nsecond')
time.sleep(0.3)
cases['textBox'] = box.getText()
box.reset()
time.sleep(0.3)
cases['textBoxReset'] = box.getText()
cases['group'] = vringui.ControlGroup(10, 10, 300, 200).getWidth()
cases['labelNotText'] = error(lambda: vringui.ControlLabel(10, 10, 200, 30, label=5))
cases['imageNoFile'] = error(lambda: vringui.ControlImage(10, 10, 20, 20))[0]
cases['canAccept'] = [moved.canAcceptMessages(7), moved.canAcceptMessages(100)]
cases['emptySetLabel'] = error(moved.setLabel)
del fresh, w, again
# Each value as JSON text, the form the test's table is written in.
out = {key: json.dumps(value) for key, value in out.items()}
out.update({'cases.' + key: json.dumps(value) for key, value in cases.items()})

with open(os.path.join(work, 'objects.json.tmp'), 'w') as f:
    json.dump(out, f)
os.rename(os.path.join(work, 'objects.json.tmp'), os.path.join(work, 'objects.json'))
