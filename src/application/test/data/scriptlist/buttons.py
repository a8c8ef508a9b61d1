# A window with a button, a check mark, a radio button and a list of 30;
# the test presses the keys, clicks and looks. Every onControl is written
# down as it comes.
import json, os, sys, time, vringui

work = sys.argv[1]


def write(name, value):
    path = os.path.join(work, name)
    with open(path + '.tmp', 'w') as f:
        json.dump(value, f)
    os.rename(path + '.tmp', path)


def picture(name):
    return os.path.join(work, name)


class Panel(vringui.Window):
    def __init__(self):
        self.events = []
        self.button = vringui.ControlButton(100, 60, 400, 60, 'Play', picture('grey.png'),
                                            picture('grey.png'))
        self.check = vringui.ControlCheckMark(100, 160, 400, 60, 'Check')
        self.radio = vringui.ControlRadioButton(100, 260, 400, 60, 'Radio',
                                                focusOnTexture=picture('lime.png'),
                                                noFocusOnTexture=picture('lime.png'),
                                                focusOffTexture=picture('red.png'),
                                                noFocusOffTexture=picture('red.png'),
                                                focusTexture=picture('grey.png'),
                                                noFocusTexture=picture('grey.png'))
        self.list = vringui.ControlList(700, 80, 500, 600, buttonTexture=picture('grey.png'),
                                        buttonFocusTexture=picture('blue.png'))
        self.addControls([self.button, self.check, self.radio, self.list])
        entries = []
        for i in range(30):
            if i % 2:
                item = vringui.ListItem('Item %02d' % i)
                item.setArt({'icon': picture('lime.png')})
                entries.append(item)
            else:
                entries.append('Entry %02d' % i)
        self.list.addItems(entries)
        self.button.controlDown(self.check)
        self.check.controlDown(self.radio)
        self.radio.controlDown(self.list)
        self.list.controlUp(self.radio)

    def onControl(self, control):
        event = {'type': type(control).__name__, 'id': control.getId()}
        if isinstance(control, vringui.ControlCheckMark):
            event['selected'] = control.getSelected()
        elif isinstance(control, vringui.ControlRadioButton):
            event['selected'] = control.isSelected()
        elif isinstance(control, vringui.ControlList):
            event['position'] = control.getSelectedPosition()
            event['label'] = control.getSelectedItem().getLabel()
        self.events.append(event)
        write('events', self.events)

    def onAction(self, action):
        if action.getId() == 117:
            # The context menu key asks for the highlight to move.
            self.list.selectItem(10)
            write('moved', self.list.size())
        elif action.getId() in (10, 92):
            self.close()


panel = Panel()
panel.show()
for _ in range(200):
    if vringui.getCurrentWindowId() == 13000:
        break
    time.sleep(0.05)
panel.setFocus(panel.button)
time.sleep(0.3)
write('ready', {'button': panel.button.getId(), 'size': panel.list.size()})
panel.doModal()
write('closed', len(panel.events))
del panel
