# Run by the program as an add-on's script: asks the add-on and file modules
# and, for each question, Python's own answer on the same files. The test's
# checker compares the two.
import json, os, threading, time
import vrin, vrinaddon, vrinvfs, vringui

here = os.path.dirname(os.path.abspath(__file__))
cfg = json.load(open(os.path.join(here, 'config.json')))
work = cfg['work']
out = {}


def enc(value):
    if isinstance(value, (bytes, bytearray)):
        return {type(value).__name__: value.hex()}
    if isinstance(value, (list, tuple)):
        return [enc(v) for v in value]
    if isinstance(value, bool):
        return int(value)
    return value


def attempt(fn):
    try:
        return enc(fn())
    except Exception as e:
        return ['raised', type(e).__name__, str(e)]


def pair(name, got, want):
    out.setdefault('pairs', {})[name] = [attempt(got), attempt(want)]


def step(state):
    # The test takes a picture of each state, then lets the script go on.
    open(os.path.join(work, state + '.ready'), 'w').close()
    done = os.path.join(work, state + '.done')
    for _ in range(200):
        if os.path.exists(done):
            return
        vrin.sleep(100)


# ---- the add-on object ----
addon = vrinaddon.Addon()
keys = ['author', 'changelog', 'description', 'disclaimer', 'fanart', 'icon', 'id', 'name',
        'path', 'profile', 'stars', 'summary', 'type', 'version']
out['info'] = {k: attempt(lambda k=k: addon.getAddonInfo(k)) for k in keys}
out['NAME'] = attempt(lambda: addon.getAddonInfo('NAME'))
out['badkey'] = attempt(lambda: addon.getAddonInfo('x'))
out['strings'] = [attempt(lambda i=i: addon.getLocalizedString(i)) for i in (30000, 30001, 31999)]
out['unknownSetting'] = attempt(lambda: addon.getSetting('nosuch'))
out['defaultSetting'] = attempt(lambda: addon.getSetting('k'))
addon.setSetting('k', 'v')
addon.setSetting('secret', cfg['secret'])
out['afterSet'] = [addon.getSetting('k'), vrinaddon.Addon(cfg['id']).getSetting('k')]
# A save through another object reaches the ones in use: the manager
# reloads the first it holds of the id.
other = vrinaddon.Addon()
other.setSetting('k', 'w')
out['reloaded'] = addon.getSetting('k')
out['disabled'] = attempt(lambda: vrinaddon.Addon(cfg['disabled']))
out['unknown'] = attempt(lambda: vrinaddon.Addon('no.such.addon'))
# The settings dialog opens on the GUI thread and holds the caller until it
# closes; closing it lets the second thread go on.
opened = []
worker = threading.Thread(target=lambda: opened.append(attempt(addon.openSettings)))
worker.start()
shown = 0
for _ in range(100):
    shown = vringui.getCurrentWindowDialogId()
    if shown == 10140:
        break
    vrin.sleep(100)
vrin.executebuiltin('Dialog.Close(10140)')
worker.join(10)
out['openSettings'] = [shown, worker.is_alive(), opened]

# ---- files: each case through the module and through Python ----
ten = os.path.join(work, 'ten.bin')
with open(ten, 'wb') as f:
    f.write(b'0123456789')
missing = os.path.join(work, 'missing.bin')
F = vrinvfs.File


def py(path, n=-1, mode='rb'):
    with open(path, mode) as f:
        return f.read(n)


def vfs_seq(f, ops):
    return [getattr(f, name)(*args) for name, args in ops]


def py_seq(path, ops):
    with open(path, 'rb') as f:
        return [getattr(f, {'readBytes': 'read'}.get(name, name))(*args) for name, args in ops]


pair('read()', lambda: F(ten).read(), lambda: py(ten))
pair('read(4)', lambda: F(ten).read(4), lambda: py(ten, 4))
pair('read(20)', lambda: F(ten).read(20), lambda: py(ten, 20))
pair('readBytes(100)', lambda: F(ten).readBytes(100), lambda: bytearray(py(ten, 100)))
pair('readBytes()', lambda: F(ten).readBytes(), lambda: bytearray(py(ten)))
for mode in ('r', 'a', 'W', None):
    pair('mode %s reads' % mode, lambda m=mode: F(ten, m).read() if m else F(ten).read(),
         lambda: py(ten))


def created(mode):
    path = os.path.join(work, 'created-%s.bin' % mode)
    f = F(path, mode)
    f.write(b'abc')
    f.close()
    return py(path)


def truncated(opener):
    path = os.path.join(work, 'truncated.bin')
    with open(path, 'wb') as f:
        f.write(b'0123456789')
    opener(path).close()
    return os.path.getsize(path)


pair('mode wb creates', lambda: created('wb'), lambda: b'abc')
pair('mode wb truncates', lambda: truncated(lambda p: F(p, 'wb')),
     lambda: truncated(lambda p: open(p, 'wb')))
pair('write empty', lambda: F(os.path.join(work, 'empty.bin'), 'wb').write(b''), lambda: True)
pair('write bytearray', lambda: [F(os.path.join(work, 'ba.bin'), 'wb').write(bytearray(b'xy')),
                                 py(os.path.join(work, 'ba.bin'))], lambda: [True, b'xy'])
pair('write str', lambda: F(os.path.join(work, 's.bin'), 'wb').write('text'),
     lambda: ['raised', 'TypeError', 'argument "buffer" for "write" must be a string or a bytearray'])
ops = [('seek', (3, 0)), ('read', (2,)), ('seek', (2, 1)), ('read', (1,)), ('seek', (-3, 2)),
       ('read', ()), ('seek', (20, 0)), ('read', ())]
pair('seek 0 1 2 and past the end', lambda: vfs_seq(F(ten), ops), lambda: py_seq(ten, ops))
pair('size', lambda: F(ten).size(), lambda: os.path.getsize(ten))
pair('failed open', lambda: [F(missing).size(), F(missing).read(), F(missing).readBytes(5)],
     lambda: [0, b'', bytearray()])


def closed_read():
    f = F(ten)
    f.close()
    return f.read()


pair('close then read', closed_read, lambda: b'')
sparse = cfg['sparse']
size = os.path.getsize(sparse)
ops = [('seek', (size - 4, 0)), ('read', (10,)), ('seek', (size - 6, 0)), ('read', ())]
pair('sparse file near its end', lambda: [F(sparse).size()] + vfs_seq(F(sparse), ops),
     lambda: [size] + py_seq(sparse, ops))

# ---- the same reads through the protocols ----
ops = [('read', ()), ('seek', (5, 0)), ('read', (7,)), ('seek', (0, 0)), ('readBytes', (100,)),
       ('size', ())]


def py_ops(path):
    with open(path, 'rb') as f:
        data = f.read()
        f.seek(5)
        return [data, 5, f.read(7), 0, bytearray(data[:100]), len(data)]


for name, url in cfg['urls'].items():
    pair('%s reads' % name, lambda u=url: vfs_seq(F(u), ops), lambda: py_ops(cfg['source']))

# A read that waits on the network lets the script's other threads run:
# while it lasts, this thread goes round its loop without long gaps.
if 'slow' in cfg:
    got = []
    opened = threading.Event()

    def slow():
        f = F(cfg['slow'])
        opened.set()
        got.append(len(f.read()))

    reader = threading.Thread(target=slow)
    reader.start()
    opened.wait(10)
    last = start = time.time()
    gap = 0
    while time.time() < start + 1:
        now = time.time()
        gap = max(gap, now - last)
        last = now
    out['while reading'] = [reader.is_alive(), gap < 0.5]
    reader.join(30)
    out['slow read'] = got

# ---- folders and files ----
def listing(path):
    names = os.listdir(path)
    return [[n for n in names if os.path.isdir(os.path.join(path, n))],
            [n for n in names if not os.path.isdir(os.path.join(path, n))]]


tree = os.path.join(work, 'tree')
pair('listdir', lambda: vrinvfs.listdir(tree), lambda: listing(tree))
if 'share' in cfg:
    pair('listdir of the share', lambda: vrinvfs.listdir(cfg['share']),
         lambda: listing(cfg['shareFolder']))
pair('listdir of nothing', lambda: vrinvfs.listdir(missing), lambda: [[], []])
pair('exists', lambda: [vrinvfs.exists(p) for p in (ten, missing, tree + '/', tree)],
     lambda: [os.path.isfile(ten), False, os.path.isdir(tree), os.path.isfile(tree)])
made = os.path.join(work, 'made')
pair('mkdir', lambda: [vrinvfs.mkdir(made), os.path.isdir(made)], lambda: [True, True])
deep = os.path.join(work, 'a', 'b', 'c')
pair('mkdirs', lambda: [vrinvfs.mkdirs(deep), os.path.isdir(deep)], lambda: [True, True])
with open(os.path.join(deep, 'f.txt'), 'w') as f:
    f.write('x')
outside = os.path.join(work, 'outside')
os.makedirs(outside)
with open(os.path.join(outside, 'keep.txt'), 'w') as f:
    f.write('keep')
os.symlink(outside, os.path.join(work, 'a', 'b', 'link'))
top = os.path.join(work, 'a')
pair('rmdir of a full folder', lambda: [vrinvfs.rmdir(top), os.path.isdir(deep)], lambda: [False, True])
pair('rmdir with force', lambda: [vrinvfs.rmdir(top + '/', True), os.path.lexists(top),
                                   os.listdir(outside)], lambda: [True, False, ['keep.txt']])
copied = os.path.join(work, 'copied.bin')
renamed = os.path.join(work, 'renamed.bin')
pair('copy', lambda: [vrinvfs.copy(ten, copied), py(copied)], lambda: [True, py(ten)])
pair('rename', lambda: [vrinvfs.rename(copied, renamed), os.path.exists(copied), py(renamed)],
     lambda: [True, False, py(ten)])
pair('delete', lambda: [vrinvfs.delete(renamed), os.path.exists(renamed)], lambda: [True, False])


def vstat(path):
    s = vrinvfs.Stat(path)
    return [s.st_mode(), s.st_size(), s.st_atime(), s.st_mtime(), s.st_ctime(), s.st_ino(),
            s.st_uid(), s.st_gid(), s.st_nlink(), s.st_dev()]


def pstat(path):
    if not os.path.exists(path):
        return [0] * 10
    s = os.stat(path)
    return [s.st_mode, s.st_size, int(s.st_atime), int(s.st_mtime), int(s.st_ctime), s.st_ino,
            s.st_uid, s.st_gid, s.st_nlink, s.st_dev]


for name, path in (('file', ten), ('folder', tree), ('missing', missing), ('owned', cfg['owned'])):
    pair('Stat of the %s' % name, lambda p=path: vstat(p), lambda p=path: pstat(p))
pair('st_mtime type', lambda: type(vrinvfs.Stat(ten).st_mtime()).__name__, lambda: 'int')
out['owned'] = vstat(cfg['owned'])

# ---- which window is on top ----
def wait_for(fn, want):
    for _ in range(100):
        if fn() == want:
            break
        vrin.sleep(100)
    return fn()


gui = out['gui'] = {}
gui['home'] = vringui.getCurrentWindowId()
gui['no dialog'] = vringui.getCurrentWindowDialogId()
vrin.executebuiltin('ActivateWindow(Videos)')
gui['videos'] = wait_for(vringui.getCurrentWindowId, 10025)
step('videos')
vrin.executebuiltin('ActivateWindow(yesnodialog)')
gui['yes/no'] = wait_for(vringui.getCurrentWindowDialogId, 10100)
step('yesno')
vrin.executebuiltin('Dialog.Close(yesnodialog)')
gui['closed'] = wait_for(vringui.getCurrentWindowDialogId, 9999)
vrin.executebuiltin('ActivateWindow(Home)')

# Released objects leave the manager's list: a save reaches the next one.
del addon, other
first = vrinaddon.Addon()
out['after release'] = [first.getSetting('k')]
vrinaddon.Addon().setSetting('k', 'u')
out['after release'].append(first.getSetting('k'))

with open(os.path.join(work, 'probe.json.part'), 'w') as f:
    json.dump(out, f)
os.rename(os.path.join(work, 'probe.json.part'), os.path.join(work, 'probe.json'))
