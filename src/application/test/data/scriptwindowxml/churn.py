# Adds items to a shown window without end, until it is stopped.
import os, sys, vringui

work, folder = sys.argv[1], sys.argv[2]
window = vringui.WindowXML('probe.xml', folder)
window.show()
open(os.path.join(work, 'churn.ready'), 'w').write('1')
count = 0
while True:
    window.addItem('Item %d' % count)
    count += 1
    if window.getListSize() > 300:
        window.clearList()
