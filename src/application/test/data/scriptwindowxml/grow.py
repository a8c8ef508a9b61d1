# A window shown first and filled after: items added from the script's
# thread while the window is on screen, with no key pressed. The first
# argument after the folders is how many items the list had before.
import json, os, sys, time, vrin, vringui

work, folder, before = sys.argv[1], sys.argv[2], int(sys.argv[3])


def write(name, value):
    path = os.path.join(work, name)
    with open(path + '.tmp', 'w') as f:
        json.dump(value, f)
    os.rename(path + '.tmp', path)


class Grow(vringui.WindowXML):
    def onInit(self):
        write('shown', {'size': self.getListSize()})

    def onAction(self, action):
        if action.getId() in (10, 92):
            self.close()


window = Grow('grow.xml', folder)
for i in range(before):
    window.addItem(vringui.ListItem('Before %d' % i))
window.show()
monitor = vrin.Monitor()
while not os.path.exists(os.path.join(work, 'shown')) and not monitor.abortRequested():
    monitor.waitForAbort(0.05)
for i in range(10):
    window.addItem(vringui.ListItem('After %d' % i))
write('added', {'size': window.getListSize(), 'at': time.monotonic()})
while not monitor.abortRequested() and not os.path.exists(os.path.join(work, 'done')):
    monitor.waitForAbort(0.1)
window.close()
del window
