# The item list's and the look-up's cases that need no key.
import json, os, sys, time, vringui

work, folder = sys.argv[1], sys.argv[2]
out = {}


def error(call):
    try:
        call()
        return None
    except Exception as e:
        return [type(e).__name__, str(e)]


def labels(window):
    return [window.getListItem(i).getLabel() for i in range(window.getListSize())]


w = vringui.WindowXML('probe.xml', folder)
w.addItem('a')
w.addItem('b', 0)
out['front'] = labels(w)
w.addItem('c', -2)
out['farBack'] = labels(w)
w.addItem('d', 100)
w.addItem(None)
out['beyond'] = labels(w)
out['outside'] = [w.getListItem(-1).getLabel(), w.getListItem(w.getListSize()).getLabel(),
                  type(w.getListItem(-1)).__name__]
out['notText'] = error(lambda: w.addItem(5))
shared = vringui.ListItem('shared')
w.addItem(shared, 0)
shared.setLabel('changed')
out['shared'] = w.getListItem(0).getLabel()
w.removeItem(100)
w.removeItem(0)
out['removed'] = labels(w)
out['position'] = w.getCurrentListPosition()
w.setProperty('k', 'v')
vringui.Window.setProperty(w, 'k2', 'v2')
out['properties'] = [w.getProperty('k'), w.getProperty('k2')]
w.clearList()
out['cleared'] = w.getListSize()
out['missing'] = error(lambda: vringui.WindowXML('nothere.xml', folder))
out['keywords'] = error(lambda: vringui.WindowXML(xmlFilename='probe.xml', scriptPath=folder))[0]
out['notTextPath'] = error(lambda: vringui.WindowXML('probe.xml', 5))
out['ownFile'] = w.getProperty('xmlfile')
out['skinWins'] = vringui.WindowXML('DialogOK.xml', folder).getProperty('xmlfile')
out['lowerRes'] = vringui.WindowXML('probe.xml', folder, 'Default', 'PAL16x9').getProperty('xmlfile')

dialog = vringui.WindowXMLDialog('probe.xml', folder)
dialog.addItem('in the dialog')
dialog.show()
for _ in range(100):
    if vringui.getCurrentWindowDialogId() != 9999:
        break
    time.sleep(0.05)
out['dialog'] = [vringui.getCurrentWindowId(), vringui.getCurrentWindowDialogId(),
                 dialog.getListSize()]
time.sleep(1)
with open(os.path.join(work, 'dialog-shown'), 'w') as f:
    f.write('1')
for _ in range(100):
    if os.path.exists(os.path.join(work, 'close-dialog')):
        break
    time.sleep(0.05)
dialog.close()
out['dialogClosed'] = [vringui.getCurrentWindowDialogId(), dialog.getListSize()]
with open(os.path.join(work, 'cases.tmp'), 'w') as f:
    json.dump(out, f)
os.rename(os.path.join(work, 'cases.tmp'), os.path.join(work, 'cases'))
