# The list's and the buttons' cases that need no key, and wrappers of the
# controls of program windows.
import json, os, sys, time, vrin, vringui

work = sys.argv[1]
out = {}


def error(call):
    try:
        call()
        return None
    except Exception as e:
        return [type(e).__name__, str(e)]


def wait_for_window(id):
    for _ in range(200):
        if vringui.getCurrentWindowId() == id:
            return
        time.sleep(0.05)
    time.sleep(0.5)


w = vringui.Window()
lst = vringui.ControlList(10, 10, 300, 200)
w.addControl(lst)
lst.addItem('first')
out['added'] = [lst.size(), lst.getListItem(0).getLabel(), type(lst.getListItem(0).getLabel()).__name__]
lst.addItem(None)
out['none'] = [lst.size(), lst.getListItem(1).getLabel()]
out['notText'] = error(lambda: lst.addItem(5))
out['dict'] = error(lambda: lst.addItems({}))
out['badMember'] = [error(lambda: lst.addItems(['ok', 5]))[0], lst.size()]
lst.addItems(('text', vringui.ListItem('item')))
out['tuple'] = [lst.size(), lst.getListItem(3).getLabel()]
lst.removeItem(0)
out['ranges'] = [error(lambda: lst.removeItem(lst.size())), error(lambda: lst.getListItem(lst.size())),
                 error(lambda: lst.removeItem(-1)), error(lambda: lst.selectItem(-1))]
lst.setItemHeight(50)
lst.setImageDimensions(1, 2)
out['itemHeight'] = [lst.getItemHeight(), lst.getSpace()]
spin = lst.getSpinControl()
out['spin'] = [type(spin).__name__, spin.getX(), spin.getY(), spin.getWidth(),
               error(lambda: spin.setTextures('u', 'd', 'uf', 'df', 'ud', 'dd')),
               error(lambda: w.addControl(spin))]
shared = vringui.ListItem('before')
lst.addItem(shared)
shared.setLabel('after')
out['shared'] = lst.getListItem(lst.size() - 1).getLabel()
empty = vringui.ControlList(10, 10, 300, 200)
out['emptyBefore'] = [empty.getSelectedItem(), empty.getSelectedPosition()]
w.addControl(empty)
empty.setStaticContent([vringui.ListItem('static one'), vringui.ListItem('static two')])
time.sleep(0.3)
out['static'] = [empty.getSelectedPosition(), empty.getSelectedItem(), empty.size()]
out['staticNone'] = error(lambda: empty.setStaticContent([vringui.ListItem('x'), None]))
out['staticNotList'] = error(lambda: empty.setStaticContent('x'))[0]
lst.reset()
out['reset'] = [lst.size(), lst.getSelectedPosition()]

# Buttons.
button = vringui.ControlButton(10, 300, 300, 50, b'ok\xff')
mark = vringui.ControlCheckMark(10, 360, 300, 50, 'mark')
radio = vringui.ControlRadioButton(10, 420, 300, 50, 'radio')
out['beforeAdding'] = [button.getLabel(), button.getLabel2(), mark.getSelected(), radio.isSelected()]
mark.setSelected(True)
w.addControls([button, mark, radio])
out['utf8'] = [button.getLabel(), type(button.getLabel()).__name__]
button.setLabel('Play')
button.setLabel(label2='two')
out['label2'] = [button.getLabel(), button.getLabel2()]
button.setLabel(font='font30')
out['fontOnly'] = [button.getLabel(), button.getLabel2()]
out['markAfterAdding'] = mark.getSelected()
mark.setSelected(True)
mark.setLabel('changed', textColor='FF00FF00')
radio.setSelected(True)
out['selected'] = [mark.getSelected(), radio.isSelected()]
radio.setRadioDimension(10, 5, 20, 20)
out['radioDimension'] = [radio.getX(), radio.getY(), radio.getWidth(), radio.getHeight()]
out['labelNotText'] = error(lambda: vringui.ControlButton(1, 2, 3, 4, 5))
out['canAccept'] = [button.canAcceptMessages(1), lst.canAcceptMessages(7),
                    lst.canAcceptMessages(100), lst.canAcceptMessages(1)]
del w

# Wrappers of the program's own controls.
home = vringui.Window(10000)
menu = home.getControl(101)
out['homeButton'] = [type(menu).__name__, menu.getLabel(), menu.getX(), menu.getY()]
title = home.getControl(93)
out['homeLabel'] = title.getLabel()
del home
out['cutLoose'] = [menu.getLabel(), error(lambda: menu.setLabel('x'))]

vrin.executebuiltin('ActivateWindow(videos)')
wait_for_window(10025)
videos = vringui.Window(10025)
view = videos.getControl(50)
vspin = view.getSpinControl()
out['skinList'] = [type(view).__name__, view.size(), view.getSelectedPosition(), type(vspin).__name__,
                   vspin.getX(), vspin.getY()]
view.addItem('Scripted entry')
time.sleep(0.5)
out['skinListShows'] = [vrin.getInfoLabel('Container(50).NumItems'),
                        vrin.getInfoLabel('Container(50).ListItem(0).Label')]
out['kinds'] = [type(videos.getControl(52)).__name__, type(videos.getControl(14)).__name__,
                type(videos.getControl(2)).__name__, error(lambda: videos.getControl(4))]
del videos

# A window the program deletes when it closes: the wrapper is left with
# nothing to act on.
vrin.executebuiltin('ActivateWindow(skinsettings)')
wait_for_window(10035)
settings = vringui.Window(10035)
back = settings.getControl(201)
out['settingsButton'] = [type(back).__name__, back.getLabel() != '']
vrin.executebuiltin('ActivateWindow(home)')
wait_for_window(10000)
vrin.executebuiltin('ActivateWindow(skinsettings)')
wait_for_window(10035)
out['afterReload'] = [error(lambda: back.setLabel('gone', label2='gone')), back.getLabel(),
                      back.getLabel2(), error(lambda: back.setDisabledColor('FF000000'))]
vrin.executebuiltin('ActivateWindow(home)')
wait_for_window(10000)
del settings

# A scroll bar has no script type.
vrin.executebuiltin('ActivateWindow(textviewer)')
for _ in range(200):
    if vringui.getCurrentWindowDialogId() == 10147:
        break
    time.sleep(0.05)
time.sleep(0.5)
viewer = vringui.Window(10147)
out['scrollbar'] = error(lambda: viewer.getControl(60))
vrin.executebuiltin('Dialog.Close(all,true)')
del viewer

out = {key: json.dumps(value) for key, value in out.items()}
with open(os.path.join(work, 'cases.json.tmp'), 'w') as f:
    json.dump(out, f)
os.rename(os.path.join(work, 'cases.json.tmp'), os.path.join(work, 'cases.json'))
