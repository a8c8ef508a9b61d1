# What needs no key: actions, ids, proxies, the id range, dialogs shown
# and closed, a shown window dropped.
import json, sys, time, vringui

work = sys.argv[1]
out = {}


def error(call):
    try:
        call()
        return None
    except Exception as e:
        return [type(e).__name__, str(e)]


a = vringui.Action()
out['action'] = [a.getId(), a.getAmount1(), a.getAmount2(), a.getButtonCode(), a == -1,
                 a == 11, a == '-1', a == vringui.Action(), error(lambda: a < 5)]

out['missing'] = [error(lambda: vringui.Window(0)), error(lambda: vringui.Window(9999))]

home = vringui.Window(10000)
started = time.time()
home.doModal()
out['proxyModal'] = time.time() - started
home.show()
out['proxyShow'] = vringui.getCurrentWindowId()

# The keyword is not read: a new window of the script range.
w = vringui.Window(existingWindowId=10000)
w.show()
out['keywordShown'] = vringui.getCurrentWindowId()
w.close()
out['keywordClosed'] = vringui.getCurrentWindowId()
w.show()
del w
out['dropped'] = vringui.getCurrentWindowId()
time.sleep(0.5)
out['droppedGone'] = error(lambda: vringui.Window(13000))

# The callbacks of a plain window: nothing happens, a None action included.
plain = vringui.Window()
out['callbacks'] = [error(lambda: plain.onControl(None)), error(lambda: plain.onClick(1)),
                    error(lambda: plain.onDoubleClick(1)), error(lambda: plain.onFocus(2)),
                    error(plain.onInit), error(lambda: plain.onAction(None)),
                    error(lambda: plain.onAction(5))]
del plain

windows = [vringui.Window() for _ in range(100)]
out['full'] = error(vringui.Window)
del windows[3]
out['fullAfterFree'] = error(vringui.Window)
del windows
time.sleep(0.5)


class Dialog(vringui.WindowDialog):
    pass


d = Dialog()
d.show()
d.show()
out['dialog'] = [vringui.getCurrentWindowId(), vringui.getCurrentWindowDialogId()]
d.close()
out['dialogClosed'] = [vringui.getCurrentWindowId(), vringui.getCurrentWindowDialogId()]
never = vringui.WindowDialog()
never.close()
out['neverShown'] = vringui.getCurrentWindowDialogId()

# A proxy of a dialog that its owner deletes.
d.show()
proxy = vringui.Window(vringui.getCurrentWindowDialogId())
d.close()
del d
time.sleep(0.5)
out['proxyGone'] = error(proxy.show)
json.dump(out, open(work + '/objects.json', 'w'))
