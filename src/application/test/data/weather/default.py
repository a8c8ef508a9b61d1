# A weather add-on: writes the arguments it was run with beside the file
# named by its first line, then leaves its raw values on the weather window.
import json, os, sys, vringui

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'work.txt')) as f:
    work = f.read().strip()
with open(os.path.join(work, 'argv-%s.tmp' % sys.argv[1]), 'w') as f:
    json.dump(sys.argv, f)
os.rename(os.path.join(work, 'argv-%s.tmp' % sys.argv[1]), os.path.join(work, 'argv-%s' % sys.argv[1]))

window = vringui.Window(12600)
values = {
    'Locations': '2',
    'Location1': 'Springfield',
    'Location2': 'Shelbyville',
    'Current.Location': 'Springfield' if sys.argv[1] == '1' else 'Shelbyville',
    'Current.Condition': 'Partly Cloudy',
    'Current.Temperature': '20',
    'Current.Wind': '36',
    'Current.WindDirection': 'NNW',
    'Current.Humidity': '80',
    'Current.OutlookIcon': '30.png',
}
for day in range(7):
    values['Day%i.Title' % day] = 'Monday'
    values['Day%i.HighTemp' % day] = str(20 + day)
    values['Day%i.LowTemp' % day] = str(10 + day)
    values['Day%i.Outlook' % day] = 'Sunny'
    values['Day%i.OutlookIcon' % day] = '32.png'
for key, value in values.items():
    window.setProperty(key, value)
