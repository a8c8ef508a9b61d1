# Focus moved by the script and by the Down key along the navigation it set.
import json, os, sys, time, vringui

work = sys.argv[1]


def mark(name, value=None):
    with open(os.path.join(work, name + '.tmp'), 'w') as f:
        json.dump(value, f)
    os.rename(os.path.join(work, name + '.tmp'), os.path.join(work, name))


def wait_for(name):
    while not os.path.exists(os.path.join(work, name)):
        time.sleep(0.05)


def error(call):
    try:
        call()
        return None
    except Exception as e:
        return [type(e).__name__, str(e)]


def focus_id(window):
    try:
        return window.getFocusId()
    except RuntimeError:
        return 0


def focused(window, wanted):
    for _ in range(100):
        if focus_id(window) == wanted:
            break
        time.sleep(0.05)
    return focus_id(window)


w = vringui.Window()
top = vringui.ControlEdit(100, 100, 600, 60, 'Top')
bottom = vringui.ControlEdit(100, 300, 600, 60, 'Bottom')
slider = vringui.ControlSlider(100, 500, 600, 30)
w.addControls([top, bottom, slider])
top.controlDown(bottom)
bottom.setNavigation(top, slider, bottom, bottom)
out = {'noFocus': error(w.getFocusId),
       'noneTarget': [error(lambda: top.controlUp(None)),
                      error(lambda: top.setNavigation(None, bottom, bottom, bottom))]}
w.show()
w.setFocus(top)
out['first'] = focused(w, top.getId())
mark('ready')
wait_for('down1')
out['afterDown'] = focused(w, bottom.getId())
mark('step')
wait_for('down2')
out['afterSecondDown'] = focused(w, slider.getId())
out['focusType'] = type(w.getFocus()).__name__
w.setFocusId(top.getId())
out['byId'] = focused(w, top.getId())
out['focusTypeById'] = type(w.getFocus()).__name__
out['unknownId'] = error(lambda: w.setFocusId(9999))
w.close()
mark('focus.json', out)
