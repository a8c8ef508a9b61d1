# A weather add-on that reports less than it could: the current conditions
# without the felt temperature or the dew point, and three days of the
# seven.
import sys, vringui

window = vringui.Window(12600)
values = {
    'Locations': '1',
    'Location1': 'Springfield',
    'Current.Location': 'Springfield',
    'Current.Condition': 'Sunny',
    'Current.Temperature': '20',
    'Current.OutlookIcon': '32.png',
}
for day in range(3):
    values['Day%i.Title' % day] = 'Monday'
    values['Day%i.HighTemp' % day] = str(20 + day)
    values['Day%i.LowTemp' % day] = str(10 + day)
    values['Day%i.Outlook' % day] = 'Sunny'
for key, value in values.items():
    window.setProperty(key, value)
