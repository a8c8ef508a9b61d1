# The default callbacks: a plain window closes on Escape and on BackSpace,
# a subclass reaches them through the base method, a dialog takes the keys
# over the window below.
import json, sys, vringui

work = sys.argv[1]
calls = []


def mark(name):
    open(work + '/' + name, 'w').write('1')


w = vringui.Window()
w.doModal()
mark('plain1')
w.doModal()
mark('plain2')
del w


class Base(vringui.Window):
    def onAction(self, action):
        calls.append(action.getId())
        vringui.Window.onAction(self, action)


b = Base()
b.doModal()
del b
mark('base')


class Dialog(vringui.WindowDialog):
    def onAction(self, action):
        # The RunScript key that asks for the dialog's id is an action too.
        if action.getId() != 122:
            calls.append(['dialog', action.getId(), vringui.getCurrentWindowId()])
        vringui.WindowDialog.onAction(self, action)


d = Dialog()
d.doModal()
json.dump(calls, open(work + '/plain.json', 'w'))
