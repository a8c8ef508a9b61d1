# Compares what the add-on's script saw with Python's own answers and with
# the add-on's description, read here with ElementTree. Prints each
# mismatch, or "ok".
import json, subprocess, sys
import xml.etree.ElementTree as ET

probe, addon_dir, profile, settings_file, owned, secret, autoexec = sys.argv[1:8]
d = json.load(open(probe))
bad = []


def check(what, got, want):
    if got != want:
        bad.append('%s: %r, not %r' % (what, got, want))


root = ET.parse(addon_dir + '/addon.xml').getroot()
meta = root.find("extension[@point='vrin.addon.metadata']")
want = {
    'id': root.get('id'), 'name': root.get('name'), 'version': root.get('version'),
    'author': root.get('provider-name'), 'path': addon_dir, 'profile': profile,
    'type': root.find('extension').get('point'), 'stars': '0',
    'summary': meta.findtext('summary'), 'description': meta.findtext('description'),
    'disclaimer': meta.findtext('disclaimer'),
    # What the add-on system makes of a description without them.
    'changelog': addon_dir + '/changelog.txt', 'icon': addon_dir + '/icon.png',
    'fanart': addon_dir + '/fanart.jpg',
}
for key, value in want.items():
    check('getAddonInfo(%s)' % key, d['info'][key], value)
check('NAME', d['NAME'], d['info']['name'])
check('invalid key', d['badkey'], ['raised', 'RuntimeError', "'x' is an invalid Id"])
check('strings', d['strings'], ['Probe text', 'bad \ufffd\ufffd bytes', ''])
check('unknown setting', d['unknownSetting'], '')
check('default setting', d['defaultSetting'], 'default')
check('after setSetting', d['afterSet'], ['v', 'v'])
check('saved through another object', d['reloaded'], 'w')
check('saved after the first objects went', d['after release'], ['w', 'u'])
check('disabled add-on', d['disabled'],
      ['raised', 'RuntimeError', "Unknown addon id '%s'." % 'script.off'])
check('unknown add-on', d['unknown'], ['raised', 'RuntimeError', "Unknown addon id 'no.such.addon'."])
check('openSettings on a second thread', d['openSettings'], [10140, False, [None]])
check('autoexec', json.load(open(autoexec)),
      ['raised', 'RuntimeError', "No valid addon id could be obtained. None was passed and the "
       "script wasn't executed in a normal vrin manner."])
check('other threads run while a read waits', d.get('while reading'), [True, True])
check('the slow read', d.get('slow read'), [48 << 10])
for name, (got, want) in d['pairs'].items():
    check(name, got, want)


def xpath(expr):
    return subprocess.run(['xmllint', '--xpath', expr, settings_file], capture_output=True,
                          text=True).stdout.strip()


check('stored k', xpath("string(//setting[@id='k']/@value)"), 'u')
check('stored secret', xpath("string(//setting[@id='secret']/@value)"), secret)
ino, uid, gid = (int(v) for v in subprocess.run(['stat', '-c', '%i %u %g', owned],
                                                 capture_output=True, text=True).stdout.split())
check('wide fields', [d['owned'][5], d['owned'][6], d['owned'][7]], [ino, uid, gid])
check('windows', d['gui'], {'home': 10000, 'no dialog': 9999, 'videos': 10025, 'yes/no': 10100,
                            'closed': 9999})
print('\n'.join(bad) or 'ok')
