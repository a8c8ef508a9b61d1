# Entries added and removed as fast as the script can while the user
# scrolls the same list.
import json, os, sys, time, vringui

work = sys.argv[1]
w = vringui.Window()
lst = vringui.ControlList(100, 60, 600, 600)
w.addControl(lst)
lst.addItems(['Row %d' % i for i in range(40)])
w.show()
for _ in range(200):
    if vringui.getCurrentWindowId() == 13000:
        break
    time.sleep(0.05)
w.setFocus(lst)
time.sleep(0.3)
with open(os.path.join(work, 'churning'), 'w') as f:
    f.write('')
end = time.time() + 10
rounds = 0
while time.time() < end:
    item = vringui.ListItem('Added %d' % rounds)
    lst.addItem(item)
    item.setLabel('Changed %d' % rounds)
    if lst.size() > 60:
        lst.removeItem(0)
    if rounds % 50 == 0:
        lst.addItems(['Batch %d' % rounds, vringui.ListItem('Batch item')])
        lst.getSelectedItem()
    if rounds % 500 == 0:
        lst.reset()
        lst.addItems(['Row %d' % i for i in range(40)])
    rounds += 1
size = lst.size()
focused = w.getFocusId() == lst.getId()
w.close()
del w
with open(os.path.join(work, 'churn.json.tmp'), 'w') as f:
    json.dump({'rounds': rounds, 'size': size, 'focused': focused}, f)
os.rename(os.path.join(work, 'churn.json.tmp'), os.path.join(work, 'churn.json'))
