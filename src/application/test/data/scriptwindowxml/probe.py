# A window from the script's own skin file: its list filled with twenty
# items, each callback written to "events" as it comes.
import json, os, sys, vrin, vringui

work, folder = sys.argv[1], sys.argv[2]
events = []


def write(name, value):
    path = os.path.join(work, name)
    with open(path + '.tmp', 'w') as f:
        json.dump(value, f)
    os.rename(path + '.tmp', path)


class Probe(vringui.WindowXML):
    def onInit(self):
        write('ready', {'size': self.getListSize(), 'position': self.getCurrentListPosition(),
                        'windowProperty': self.getProperty('k'),
                        'containerProperty': vrin.getInfoLabel('Container.Property(k)'),
                        'id': vringui.getCurrentWindowId()})
        events.append(['init'])
        write('events', events)

    def onClick(self, controlId):
        events.append(['click', controlId, self.getCurrentListPosition()])
        write('events', events)

    def onFocus(self, controlId):
        events.append(['focus', controlId])
        write('events', events)

    def onAction(self, action):
        if action.getId() == 117:
            events.append(['action', 117])
            write('events', events)
        if action.getId() in (10, 92):
            self.close()


window = Probe('probe.xml', folder)
for i in range(20):
    window.addItem(vringui.ListItem('Entry %02d' % i))
window.setProperty('k', 'v')
window.doModal()
events.append(['closed'])
write('events', events)
del window
