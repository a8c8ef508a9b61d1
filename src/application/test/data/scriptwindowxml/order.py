# Two dialogs at a time: a lime one with its file's render order, then the
# probe, whose file sets none; each pair stays until the test moves on.
import os, sys, time, vringui

work, folder = sys.argv[1], sys.argv[2]


def wait_for(name):
    while not os.path.exists(os.path.join(work, name)):
        time.sleep(0.05)


for order in ('2', '1'):
    lime = vringui.WindowXMLDialog('lime%s.xml' % order, folder)
    lime.show()
    probe = vringui.WindowXMLDialog('probe.xml', folder)
    probe.show()
    open(os.path.join(work, 'shown-' + order), 'w').write('1')
    wait_for('next-' + order)
    probe.close()
    lime.close()
    del probe, lime
open(os.path.join(work, 'order-done'), 'w').write('1')
